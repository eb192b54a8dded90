#include "opengl/layers/g4/state/state_words.h"

#include "opengl/lwp/library/state_set.h"

namespace zrv::gl {

using namespace g4;

void G4SetStateWord(LwpStateSet& set, uint32_t word, uint32_t value) { LwpWriteStateWord(set, word, value); }

uint32_t G4GetStateWord(const LwpStateSet& set, uint32_t word) { return set.words[word]; }

void G4SetStateSetDefaults(LwpStateSet& set) {
  struct Default {
    uint32_t word;
    uint32_t value;
  };
  constexpr Default kDefaults[] = {
      {word::kWord1055, 0},          {word::kWord1054, 1},         {word::kWord1012, 1},
      {word::kWord1011, 0},          {word::kWord957, 1},          {word::kAuxDepthA, 0},
      {word::kDepthTestEnable, 0},   {word::kDepthWriteEnable, 0}, {word::kWord28, 0},
      {word::kDepthFunction, 7},     {word::kWord31, 0},           {word::kAuxDepthC, 0},
      {word::kStencilEnable, 0},     {word::kStencilFunction, 7},  {word::kWord49, 7},
      {word::kColorTargetsTiled, 0}, {word::kAuxDepthAddress, 0},  {word::kAlphaTestEnable, 0},
      {word::kBlendEnable, 0},       {word::kBlendSourceColor, 1}, {word::kBlendSourceColor + 1, 1},
  };
  for (uint32_t w = word::kPipelineOn; w <= word::kViewportTransform; ++w) G4SetStateWord(set, w, 0);
  for (uint32_t w = 0; w < 4; ++w) G4SetStateFloat(set, word::kWord124 + w, 1.0f);
  for (const Default& row : kDefaults) G4SetStateWord(set, row.word, row.value);
  for (uint32_t w = word::kBlendSourceColor + 2; w <= word::kBlendEquationAlpha; ++w) G4SetStateWord(set, w, 0);
  for (uint32_t k = 0; k < word::kStreamCount; ++k) G4SetStateWord(set, word::Stream(k) + stream_word::kEnable, 0);
}

}  // namespace zrv::gl
