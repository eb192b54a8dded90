#include "opengl/layers/g4/surface/blit_sets.h"

#include <array>
#include <span>

#include "opengl/layers/g4/state/state_words.h"

namespace zrv::gl {
namespace {

using namespace g4;

// Position from input 0, then colour or texture coordinates from input 1.
constexpr std::array<uint32_t, 13> kColorPassVertex{1,          0x00000001, 0x00000014, 0x00050000, 0x00010014,
                                                    0x00050001, 0x0000003E, 0x00080000, 0x00050000, 0x0000003E,
                                                    0x00140000, 0x00050001, 0x00000020};
constexpr std::array<uint32_t, 13> kTexturePassVertex{1,          0x00000001, 0x00000014, 0x00050000, 0x00010014,
                                                      0x00050001, 0x0000003E, 0x00080000, 0x00050000, 0x0000003E,
                                                      0x000C0000, 0x00050001, 0x00000020};
constexpr std::array<uint32_t, 6> kColorPixel{1, 0x00010001, 0x0000003E, 0x000D0000, 0x00140000, 0x00000020};
constexpr std::array<uint32_t, 10> kSampleByColorPixel{1,          0x00010001, 0x00020013, 0x00000054, 0x00040000,
                                                       0x00140000, 0x0000003E, 0x000D0000, 0x00040000, 0x00000020};
constexpr std::array<uint32_t, 10> kSampleByCoordinatePixel{1,          0x00010001, 0x00020013, 0x00000054, 0x00040000,
                                                            0x000C0000, 0x0000003E, 0x000D0000, 0x00040000, 0x00000020};
constexpr std::array<uint32_t, 10> kDrawableCopyPixel{1,          0x00010001, 0x00050013, 0x00000054, 0x00040000,
                                                      0x000C0000, 0x0000003E, 0x000D0000, 0x00040000, 0x00000020};

struct StreamLayout {
  uint32_t positionComponents;
  uint32_t secondComponents;
  uint32_t stride;
  uint32_t size;
};

constexpr uint32_t kAllOnes = 0xFFFFFF;
constexpr uint32_t kStencilAlways = 7;
constexpr uint32_t kStencilReplace = 2;
constexpr uint32_t kFullValueMask = 255;

uint32_t Intern(const LwpClient& client, std::span<const uint32_t> words) {
  return KifLwpInternBlock(client, words.data(), static_cast<uint32_t>(words.size_bytes()));
}

// The words that every blit set shares: window coordinates through an identity viewport, nothing culled or stippled.
void SetBlitWords(LwpStateSet& set) {
  G4SetStateSetDefaults(set);
  for (uint32_t i = 0; i < 6; ++i) {
    if (i % 2 == 0) {
      G4SetStateFloat(set, word::kViewport + i, 1.0f);
    } else {
      G4SetStateWord(set, word::kViewport + i, 0);
    }
  }
  for (uint32_t w = word::kPipelineOn; w < word::kPipelineOn + 6; ++w) G4SetStateWord(set, w, 1);
  G4SetStateWord(set, word::kWindowCoordinatesX, 1);
  G4SetStateWord(set, word::kWindowCoordinatesY, 1);
  G4SetStateWord(set, word::kViewportTransform, 0);
  G4SetStateWord(set, word::kWord955, kAllOnes);
  G4SetStateWord(set, word::kWord954, 0);
  G4SetStateWord(set, word::kBlitMode, 1);
  G4SetStateWord(set, word::kPolygonModeNotFill, 0);
  G4SetStateWord(set, word::kPolygonStippleEnable, 0);
  G4SetStateWord(set, word::kScissorEnable, 0);
  G4SetStateWord(set, word::kCullFront, 0);
  G4SetStateWord(set, word::kCullBack, 0);
  G4SetStateWord(set, word::kWord1012, 1);
  G4SetStateWord(set, word::kWord1011, 0);
}

void SetStencilReplace(LwpStateSet& set) {
  G4SetStateWord(set, word::kStencilFunction, kStencilAlways);
  G4SetStateWord(set, word::kStencilValueMask, kFullValueMask);
  for (uint32_t w = word::kStencilFailOp; w <= word::kStencilDepthPassOp; ++w) G4SetStateWord(set, w, kStencilReplace);
}

void SetStreams(LwpStateSet& set, const StreamLayout& layout) {
  const std::array<uint32_t, 2> components{layout.positionComponents, layout.secondComponents};
  for (uint32_t k = 0; k < components.size(); ++k) {
    const uint32_t base = word::Stream(k);
    G4SetStateWord(set, base + stream_word::kEnable, 1);
    G4SetStateWord(set, base + stream_word::kOffset, 0);
    G4SetStateWord(set, base + stream_word::kStride, layout.stride);
    G4SetStateWord(set, base + stream_word::kType, stream_word::kFloatType);
    G4SetStateWord(set, base + stream_word::kComponents, components[k]);
    G4SetStateWord(set, base + stream_word::kSigned, 1);
    G4SetStateWord(set, base + stream_word::kFetch, 0);
    G4SetStateWord(set, base + stream_word::kSize, layout.size);
  }
}

// Registers both programs, then makes the set; on any failure gives back what it made.
template <typename Fill>
bool Build(const LwpClient& client, G4BlitSet& blit, std::span<const uint32_t> vertex, std::span<const uint32_t> pixel,
           Fill fill) {
  blit.vertexProgram = Intern(client, vertex);
  if (blit.vertexProgram != 0) blit.pixelProgram = Intern(client, pixel);
  if (blit.pixelProgram != 0) blit.set = KifLwpCreateStateSet(client, kBlitSetKind);
  if (!blit.Complete()) {
    G4ReleaseBlitSet(client, blit);
    return false;
  }
  LwpStateSet& set = *blit.set;
  SetBlitWords(set);
  G4SetStateWord(set, word::kVertexProgram, blit.vertexProgram);
  G4SetStateWord(set, word::kPixelProgram, blit.pixelProgram);
  fill(set);
  return true;
}

}  // namespace

bool G4BuildFillStateSet(const LwpClient& client, G4BlitSet& blit, uint32_t colorPitch, uint32_t colorHeight) {
  return Build(client, blit, kColorPassVertex, kColorPixel, [&](LwpStateSet& set) {
    SetStencilReplace(set);
    G4SetStateWord(set, word::kColorPitch, colorPitch);
    G4SetStateWord(set, word::kColorHeight, colorHeight);
    G4SetStateWord(set, word::TextureUnit(0) + unit_word::kDimension, 1);
    SetStreams(set, {4, 4, 32, 128});
  });
}

bool G4BuildSurfaceCopyStateSet(const LwpClient& client, G4BlitSet& blit) {
  return Build(client, blit, kColorPassVertex, kSampleByColorPixel, [](LwpStateSet& set) {
    SetStencilReplace(set);
    G4SetStateWord(set, word::TextureUnit(0) + unit_word::kDimension, 1);
    G4SetStateWord(set, word::kColorWord1015, 0);
    G4SetStateWord(set, word::kDepthTestEnable, 0);
    G4SetStateWord(set, word::kDepthWriteEnable, 0);
    G4SetStateWord(set, word::kStencilEnable, 0);
    for (uint32_t i = 0; i < 4; ++i) G4SetStateWord(set, word::kColorMask + i, 1);
    SetStreams(set, {4, 2, 24, 72});
  });
}

bool G4BuildRectStateSet(const LwpClient& client, G4BlitSet& blit) {
  return Build(client, blit, kTexturePassVertex, kSampleByCoordinatePixel, [](LwpStateSet& set) {
    G4SetStateWord(set, word::TextureUnit(0) + unit_word::kDimension, 1);
    G4SetStateFloat(set, word::kColorWord1015, 0.0f);
    SetStreams(set, {3, 2, 20, 60});
  });
}

bool G4BuildDrawableCopySet(const LwpClient& client, G4BlitSet& blit) {
  constexpr uint32_t kDrawableCopyDimension = 4;
  return Build(client, blit, kTexturePassVertex, kDrawableCopyPixel, [](LwpStateSet& set) {
    SetStencilReplace(set);
    G4SetStateWord(set, word::TextureUnit(0) + unit_word::kDimension, kDrawableCopyDimension);
    G4SetStateWord(set, word::kColorWord1015, 0);
    G4SetStateWord(set, word::kDepthTestEnable, 0);
    G4SetStateWord(set, word::kDepthWriteEnable, 0);
    G4SetStateWord(set, word::kStencilEnable, 0);
    for (uint32_t i = 0; i < 4; ++i) G4SetStateWord(set, word::kColorMask + i, 1);
    // Its streams carry no size word.
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t base = word::Stream(k);
      G4SetStateWord(set, base + stream_word::kEnable, 1);
      G4SetStateWord(set, base + stream_word::kOffset, 0);
      G4SetStateWord(set, base + stream_word::kStride, 24);
      G4SetStateWord(set, base + stream_word::kType, stream_word::kFloatType);
      G4SetStateWord(set, base + stream_word::kComponents, k == 0 ? 4 : 2);
      G4SetStateWord(set, base + stream_word::kSigned, 1);
      G4SetStateWord(set, base + stream_word::kFetch, 0);
    }
  });
}

void G4ReleaseBlitSet(const LwpClient& client, G4BlitSet& blit) {
  if (blit.vertexProgram != 0) KifLwpReleaseBlock(client, blit.vertexProgram);
  if (blit.pixelProgram != 0) KifLwpReleaseBlock(client, blit.pixelProgram);
  if (blit.set != nullptr) KifLwpDestroyStateSet(client, blit.set);
  blit = {};
}

}  // namespace zrv::gl
