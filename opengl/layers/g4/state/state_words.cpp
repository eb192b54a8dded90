#include "opengl/layers/g4/state/state_words.h"

#include "opengl/lwp/library/state_set.h"

namespace zrv::gl {

void G4SetStateWord(LwpStateSet& set, uint32_t word, uint32_t value) { LwpWriteStateWord(set, word, value); }

uint32_t G4GetStateWord(const LwpStateSet& set, uint32_t word) { return set.words[word]; }

void G4KeepStateWords(LwpStateSet& set, uint32_t first, std::span<const uint32_t> values) {
  for (uint32_t i = 0; i < values.size(); ++i) {
    if (set.words[first + i] != values[i]) LwpWriteStateWord(set, first + i, values[i]);
  }
}

void G4KeepStateWordEvery(LwpStateSet& set, uint32_t first, uint32_t step, uint32_t count, uint32_t value) {
  for (uint32_t i = 0, word = first; i < count; ++i, word += step) {
    if (set.words[word] != value) LwpWriteStateWord(set, word, value);
  }
}

void G4SetStateSetDefaults(LwpStateSet& set) {
  struct Default {
    uint32_t word;
    uint32_t value;
  };
  constexpr Default kDefaults[] = {
      {lwp_word::kWord1055, 0},          {lwp_word::kWord1054, 1},         {lwp_word::kWord1012, 1},
      {lwp_word::kWord1011, 0},          {lwp_word::kWord957, 1},          {lwp_word::kAuxDepthA, 0},
      {lwp_word::kDepthTestEnable, 0},   {lwp_word::kDepthWriteEnable, 0}, {lwp_word::kWord28, 0},
      {lwp_word::kDepthFunction, 7},     {lwp_word::kWord31, 0},           {lwp_word::kAuxDepthC, 0},
      {lwp_word::kStencilEnable, 0},     {lwp_word::kStencilFunction, 7},  {lwp_word::kWord49, 7},
      {lwp_word::kColorTargetsTiled, 0}, {lwp_word::kAuxDepthAddress, 0},  {lwp_word::kAlphaTestEnable, 0},
      {lwp_word::kBlendEnable, 0},       {lwp_word::kBlendSourceColor, 1}, {lwp_word::kBlendSourceColor + 1, 1},
  };
  for (uint32_t w = lwp_word::kPipelineOn; w <= lwp_word::kViewportTransform; ++w) G4SetStateWord(set, w, 0);
  for (uint32_t w = 0; w < 4; ++w) G4SetStateFloat(set, lwp_word::kWord124 + w, 1.0f);
  for (const Default& row : kDefaults) G4SetStateWord(set, row.word, row.value);
  for (uint32_t w = lwp_word::kBlendSourceColor + 2; w <= lwp_word::kBlendEquationAlpha; ++w) G4SetStateWord(set, w, 0);
  for (uint32_t k = 0; k < lwp_word::kStreamCount; ++k)
    G4SetStateWord(set, lwp_word::Stream(k) + lwp_stream_word::kEnable, 0);
}

}  // namespace zrv::gl
