#include "opengl/layers/g4/surface/blit_sets.h"

#include <array>
#include <span>

#include "opengl/il/tokens.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/registers.h"
#include "opengl/layers/g4/state/state_words.h"

namespace zrv::gl {
namespace {

using namespace g4;

// The programs of the blits, as IL token streams.
constexpr uint32_t kMov = IlOpcodeWord(IL_MOV);
constexpr uint32_t Input(uint32_t n) { return IlRegisterWord(kIlInput, n); }
constexpr uint32_t kColor0 = IlRegisterWord(kIlColor0, 0);
constexpr uint32_t kTexCoord0 = IlRegisterWord(kIlTexCoord, 0);
constexpr uint32_t kPixelColor = IlRegisterWord(kIlPixelColor, 0);
constexpr uint32_t kTemporary0 = IlRegisterWord(kIlTemporary, 0);
constexpr uint32_t DeclareTexture(IlTextureKind kind) {
  return IlOpcodeWord(IL_DCLT) | IlDcltKind::Encode(kind) | IlDcltUnit::Encode(0);
}
constexpr uint32_t kSampleUnit0 = IlOpcodeWord(IL_TEX, 0);

// Position from input 0, then colour or texture coordinates from input 1.
constexpr std::array<uint32_t, 13> PassVertex(uint32_t second) {
  return {kIlStreamMark,
          kIlBuiltInVertexVersion,
          IlOpcodeWord(IL_DCLV, 0),
          Input(0),
          IlOpcodeWord(IL_DCLV, 1),
          Input(1),
          kMov,
          IlRegisterWord(kIlPosition, 0),
          Input(0),
          kMov,
          second,
          Input(1),
          kIlEnd};
}
constexpr std::array<uint32_t, 13> kColorPassVertex = PassVertex(kColor0);
constexpr std::array<uint32_t, 13> kTexturePassVertex = PassVertex(kTexCoord0);
constexpr std::array<uint32_t, 6> kColorPixel{kIlStreamMark, kIlPixelVersion, kMov, kPixelColor, kColor0, kIlEnd};
// Unit 0 sampled at the coordinates that the input gives, into the colour.
constexpr std::array<uint32_t, 10> SamplePixel(IlTextureKind kind, uint32_t coordinates) {
  return {kIlStreamMark, kIlPixelVersion, DeclareTexture(kind), kSampleUnit0, kTemporary0, coordinates,
          kMov,          kPixelColor,     kTemporary0,          kIlEnd};
}
constexpr std::array<uint32_t, 10> kSampleByColorPixel = SamplePixel(kIlTexture2D, kColor0);
constexpr std::array<uint32_t, 10> kSampleByCoordinatePixel = SamplePixel(kIlTexture2D, kTexCoord0);
constexpr std::array<uint32_t, 10> kDrawableCopyPixel = SamplePixel(kIlTextureKind5, kTexCoord0);

struct StreamLayout {
  uint32_t positionComponents;
  uint32_t secondComponents;
  uint32_t stride;
  uint32_t size;
};

constexpr uint32_t kStencilAlways = CodeOf(kCompareFunctions, GL_ALWAYS, 0);
constexpr uint32_t kStencilReplace = CodeOf(kStencilOps, GL_REPLACE, 0);
constexpr uint32_t kFullValueMask = 255;

uint32_t Intern(const LwpClient& client, std::span<const uint32_t> words) {
  return KifLwpInternBlock(client, words.data(), static_cast<uint32_t>(words.size_bytes()));
}

// The words that every blit set shares: window coordinates through an identity viewport, nothing culled or stippled.
void SetBlitWords(LwpStateSet& set) {
  G4SetStateSetDefaults(set);
  for (uint32_t i = 0; i < 6; ++i) {
    if (i % 2 == 0) {
      G4SetStateFloat(set, lwp_word::kViewport + i, 1.0f);
    } else {
      G4SetStateWord(set, lwp_word::kViewport + i, 0);
    }
  }
  for (uint32_t w = lwp_word::kPipelineOn; w < lwp_word::kPipelineOn + 6; ++w) G4SetStateWord(set, w, 1);
  G4SetStateWord(set, lwp_word::kWindowCoordinatesX, 1);
  G4SetStateWord(set, lwp_word::kWindowCoordinatesY, 1);
  G4SetStateWord(set, lwp_word::kViewportTransform, 0);
  G4SetStateWord(set, lwp_word::kWord955, kBlitWord955);
  G4SetStateWord(set, lwp_word::kWord954, 0);
  G4SetStateWord(set, lwp_word::kBlitMode, 1);
  G4SetStateWord(set, lwp_word::kPolygonModeNotFill, 0);
  G4SetStateWord(set, lwp_word::kPolygonStippleEnable, 0);
  G4SetStateWord(set, lwp_word::kScissorEnable, 0);
  G4SetStateWord(set, lwp_word::kCullFront, 0);
  G4SetStateWord(set, lwp_word::kCullBack, 0);
  G4SetStateWord(set, lwp_word::kWord1012, 1);
  G4SetStateWord(set, lwp_word::kWord1011, 0);
}

void SetStencilReplace(LwpStateSet& set) {
  G4SetStateWord(set, lwp_word::kStencilFunction, kStencilAlways);
  G4SetStateWord(set, lwp_word::kStencilValueMask, kFullValueMask);
  for (uint32_t w = lwp_word::kStencilFailOp; w <= lwp_word::kStencilDepthPassOp; ++w)
    G4SetStateWord(set, w, kStencilReplace);
}

void SetStreams(LwpStateSet& set, const StreamLayout& layout) {
  const std::array<uint32_t, 2> components{layout.positionComponents, layout.secondComponents};
  for (uint32_t k = 0; k < components.size(); ++k) {
    const uint32_t base = lwp_word::Stream(k);
    G4SetStateWord(set, base + lwp_stream_word::kEnable, 1);
    G4SetStateWord(set, base + lwp_stream_word::kOffset, 0);
    G4SetStateWord(set, base + lwp_stream_word::kStride, layout.stride);
    G4SetStateWord(set, base + lwp_stream_word::kType, lwp_stream_word::kFloatType);
    G4SetStateWord(set, base + lwp_stream_word::kComponents, components[k]);
    G4SetStateWord(set, base + lwp_stream_word::kSigned, 1);
    G4SetStateWord(set, base + lwp_stream_word::kFetch, 0);
    G4SetStateWord(set, base + lwp_stream_word::kSize, layout.size);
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
  G4SetStateWord(set, lwp_word::kVertexProgram, blit.vertexProgram);
  G4SetStateWord(set, lwp_word::kPixelProgram, blit.pixelProgram);
  fill(set);
  return true;
}

}  // namespace

bool G4BuildFillStateSet(const LwpClient& client, G4BlitSet& blit, uint32_t colorPitch, uint32_t colorHeight) {
  return Build(client, blit, kColorPassVertex, kColorPixel, [&](LwpStateSet& set) {
    SetStencilReplace(set);
    G4SetStateWord(set, lwp_word::kColorPitch, colorPitch);
    G4SetStateWord(set, lwp_word::kColorHeight, colorHeight);
    G4SetStateWord(set, lwp_word::TextureUnit(0) + lwp_unit_word::kDimension, 1);
    SetStreams(set, {4, 4, 32, 128});
  });
}

bool G4BuildSurfaceCopyStateSet(const LwpClient& client, G4BlitSet& blit) {
  return Build(client, blit, kColorPassVertex, kSampleByColorPixel, [](LwpStateSet& set) {
    SetStencilReplace(set);
    G4SetStateWord(set, lwp_word::TextureUnit(0) + lwp_unit_word::kDimension, 1);
    G4SetStateWord(set, lwp_word::kColorWord1015, 0);
    G4SetStateWord(set, lwp_word::kDepthTestEnable, 0);
    G4SetStateWord(set, lwp_word::kDepthWriteEnable, 0);
    G4SetStateWord(set, lwp_word::kStencilEnable, 0);
    for (uint32_t i = 0; i < 4; ++i) G4SetStateWord(set, lwp_word::kColorMask + i, 1);
    SetStreams(set, {4, 2, 24, 72});
  });
}

bool G4BuildRectStateSet(const LwpClient& client, G4BlitSet& blit) {
  return Build(client, blit, kTexturePassVertex, kSampleByCoordinatePixel, [](LwpStateSet& set) {
    G4SetStateWord(set, lwp_word::TextureUnit(0) + lwp_unit_word::kDimension, 1);
    G4SetStateFloat(set, lwp_word::kColorWord1015, 0.0f);
    SetStreams(set, {3, 2, 20, 60});
  });
}

bool G4BuildDrawableCopySet(const LwpClient& client, G4BlitSet& blit) {
  constexpr uint32_t kDrawableCopyDimension = 4;
  return Build(client, blit, kTexturePassVertex, kDrawableCopyPixel, [](LwpStateSet& set) {
    SetStencilReplace(set);
    G4SetStateWord(set, lwp_word::TextureUnit(0) + lwp_unit_word::kDimension, kDrawableCopyDimension);
    G4SetStateWord(set, lwp_word::kColorWord1015, 0);
    G4SetStateWord(set, lwp_word::kDepthTestEnable, 0);
    G4SetStateWord(set, lwp_word::kDepthWriteEnable, 0);
    G4SetStateWord(set, lwp_word::kStencilEnable, 0);
    for (uint32_t i = 0; i < 4; ++i) G4SetStateWord(set, lwp_word::kColorMask + i, 1);
    // Its streams carry no size word.
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t base = lwp_word::Stream(k);
      G4SetStateWord(set, base + lwp_stream_word::kEnable, 1);
      G4SetStateWord(set, base + lwp_stream_word::kOffset, 0);
      G4SetStateWord(set, base + lwp_stream_word::kStride, 24);
      G4SetStateWord(set, base + lwp_stream_word::kType, lwp_stream_word::kFloatType);
      G4SetStateWord(set, base + lwp_stream_word::kComponents, k == 0 ? 4 : 2);
      G4SetStateWord(set, base + lwp_stream_word::kSigned, 1);
      G4SetStateWord(set, base + lwp_stream_word::kFetch, 0);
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
