// The choice of the pixel shader that draws: the program's record or the texture environment's, the pattern fetch
// that primitive emulation adds to it, and the routing of the rasteriser's interpolators into its registers.
#include <algorithm>
#include <bit>
#include <optional>

#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/texture/tex_env_words.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {

namespace {

constexpr uint32_t kRsCountHeader = RegistersHeader(g3::vertex_format::kRasterInputs, 1);
constexpr uint32_t kInterpolatorHeader =
    RegistersHeader(g3::vertex_format::kInterpolatorRoutes, g3::vertex_format::kInterpolatorRouteCount);
constexpr uint32_t kIdleRgbInstruction = tex_env_words::kRgbNop;  // 0 x 0 + 0, written nowhere
// The pattern's red times operand 1's alpha.
constexpr uint32_t kPatternAlphaInstruction =
    tex_env_words::AlphaMad(pixel_alpha_sel::Operand(0, 0), tex_env_words::AlphaOf(1), pixel_alpha_sel::kZero);
// A request is the number of pattern components that the layer core interpolates: 2 for a flat pattern, 3 for one
// of layers.
constexpr uint32_t kPatternLayersInterpolator =
    interpolator::Selects::Encode(interpolator::Order(0, 1, 2, 0));  // s, t, then the third component, q from the first
constexpr uint32_t kPatternFlatInterpolator =
    interpolator::Selects::Encode(interpolator::Order(0, 1, interpolator::kZero, 0));

using ProgramCopy = Bit<3>;         // of a record's first key word
using ForcedBuiltin = Bit<5>;       // the same as tex_env_key::Forced
constexpr uint32_t kRecompile = 1;  // of a record's `compileStamp`
// The fog enable and function of the raster-enable register; fixed fog takes a second colour from the rasteriser
// unless they hold this one setting.
constexpr uint32_t kRasterFogField = g3::fog::Enable::kMask | g3::fog::Mode::kMask;
constexpr uint32_t kRasterFogWithoutColor = g3::fog::Mode::Encode(g3::fog::kFunctionExp);

bool ProgramRecordUsed(const GlContext& ctx) {
  const G3PixelShaderState& shaders = *G3(ctx).pixelShaders;
  if (!G3FragmentProgramEnabled(ctx) || shaders.programPixelShader == nullptr) return false;
  const bool arb = ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram);
  // A shader that is being defined again, or another shader bound: the record is not the shader in force until the
  // stage has compiled that one.
  if (!arb && ctx.fragmentShaders->shaderChanged) return false;
  return (arb ? shaders.fragmentProgramFallback : shaders.fragmentShaderFallback) == 0;
}

bool EmulationActive(const GlContext& ctx) { return G3(ctx).paths->currentEmulationVariant != nullptr; }

// The pool copy that carries an emulation: the first marked record of the program-copy chain, else a new one at its
// end. Null when the pool has no room.
PixelShaderRecord* CopyIntoPool(G3TexEnvContext& texEnv, const PixelShaderRecord& source) {
  G3TexEnvCache& cache = texEnv.cache;
  G3TexEnvPool& pool = cache.pool;
  uint32_t last = kG3TexEnvChainEnd;
  PixelShaderRecord* copy = nullptr;
  for (uint32_t i = cache.buckets[kG3ProgramCopyBucket]; i != kG3TexEnvChainEnd && i < pool.size(); i = pool[i].next) {
    if (ProgramCopy::Get(pool[i].key[0])) {
      copy = &pool[i];
      break;
    }
    last = i;
  }
  if (copy == nullptr) {
    if (pool.empty() || pool.size() >= kG3TexEnvPoolLimit) return nullptr;
    const uint32_t index = pool.size();
    copy = &pool.Add();
    cache.pixelShaderCount = index + 1;
    copy->next = kG3TexEnvChainEnd;
    if (last == kG3TexEnvChainEnd) {
      cache.buckets[kG3ProgramCopyBucket] = static_cast<uint16_t>(index);
    } else {
      pool[last].next = static_cast<uint16_t>(index);
    }
  }
  if (copy != &source) {
    const uint16_t next = copy->next;
    *copy = source;
    copy->next = next;
  }
  ProgramCopy::Set(copy->key[0], true);
  cache.currentPixelShader = copy;
  cache.current = static_cast<uint32_t>(copy - &pool[0]);
  return copy;
}

uint32_t FirstWord(const PixelShaderRecord& record) {
  return kPixelNodes - std::clamp<uint32_t>(record.nodeCount, 1, kPixelNodes);
}

// Where the pattern goes in a record: its register, and whether the node that writes the colour also gives the depth.
// That node's alpha then moves out of the register it wrote into one of its own, the register after the pattern's;
// where the pattern's is the last one, into the pattern register's alpha, which the fetch leaves unread.
struct PatternPlace {
  uint32_t patternRegister = 0;
  bool colorOut = false;
  bool depthOut = false;
  bool OwnAlphaRegister() const { return colorOut && depthOut && patternRegister + 1 < kPixelTemporaries; }
  uint32_t AlphaRegister() const { return OwnAlphaRegister() ? patternRegister + 1 : patternRegister; }
};

// Empty when the shader has no room for the fetch and the multiply.
std::optional<PatternPlace> PlacePattern(const PixelShaderRecord& record) {
  using namespace pixel_node_address;
  PatternPlace place{.patternRegister = PixelSizeHighestTemporary::Get(record.pixelSize) + 1};
  if (place.patternRegister >= kPixelTemporaries || record.texTotal >= kPixelTexSlots ||
      record.aluTotal >= kPixelAluSlots) {
    return std::nullopt;
  }
  for (uint32_t w = kPixelNodes; w-- > FirstWord(record);) {
    if (DepthOut::Get(record.nodeAddress[w])) place.depthOut = true;
    if (ColorOut::Get(record.nodeAddress[w])) {
      place.colorOut = true;
      break;
    }
  }
  return place;
}

// The fetch of the pattern into register g, which opens the first node executed.
void InsertFetch(GlContext& ctx, PixelShaderRecord& record, uint32_t g) {
  using namespace pixel_node_address;
  const uint32_t first = FirstWord(record);
  uint32_t& firstNode = record.nodeAddress[first];
  const uint32_t t0 = TexStart::Get(firstNode);
  std::copy_backward(record.texInst.begin() + t0, record.texInst.begin() + record.texTotal,
                     record.texInst.begin() + record.texTotal + 1);
  uint32_t fetch = 0;
  pixel_tex_inst::SrcAddr::Set(fetch, g);
  pixel_tex_inst::DestAddr::Set(fetch, g);
  pixel_tex_inst::Unit::Set(fetch, static_cast<uint32_t>(std::max(G3(ctx).emulationUnit, 0)));
  pixel_tex_inst::Opcode::Set(fetch, pixel_tex_inst::Op::kSample);
  record.texInst[t0] = fetch;
  if (t0 == 0) {
    for (uint32_t w = first + 1; w < kPixelNodes; ++w)
      TexStart::Set(record.nodeAddress[w], TexStart::Get(record.nodeAddress[w]) + 1);
  }
  ++record.texTotal;
  ++record.texCount[kPixelNodes - 1 - first];
  pixel_code_offset::TexTotalMinus1::Set(record.codeOffset, record.texTotal - 1);
  if (pixel_config::FirstNodeSamples::Get(record.config)) {
    TexSizeMinus1::Set(firstNode, TexSizeMinus1::Get(firstNode) + 1);
  } else {
    pixel_config::FirstNodeSamples::Set(record.config, true);
  }
}

// Room for one slot after the last node's code, at `end`: the later code and the nodes that start after it move up.
void OpenSlotAfterLastNode(PixelShaderRecord& record, uint32_t end) {
  using namespace pixel_node_address;
  const uint32_t total = record.aluTotal;
  for (auto* array : {&record.rgbInst, &record.rgbAddr, &record.alphaInst, &record.alphaAddr}) {
    std::copy_backward(array->begin() + end, array->begin() + total, array->begin() + total + 1);
  }
  for (uint32_t w = FirstWord(record); w + 1 < kPixelNodes; ++w) {
    if (AluStart::Get(record.nodeAddress[w]) >= end)
      AluStart::Set(record.nodeAddress[w], AluStart::Get(record.nodeAddress[w]) + 1);
  }
}

// The alpha multiply by the pattern in g, after the last node's code: the slot that wrote the output alpha writes a
// register instead, which the multiply reads and writes out.
void AppendAlphaMultiply(PixelShaderRecord& record, const PatternPlace& place, uint32_t g) {
  using namespace pixel_node_address;
  uint32_t& last = record.nodeAddress[kPixelNodes - 1];
  const uint32_t start = AluStart::Get(last);
  const uint32_t end = start + AluSizeMinus1::Get(last) + 1;
  OpenSlotAfterLastNode(record, end);
  uint32_t slot = end;
  bool found = false;
  while (slot > start) {
    --slot;
    if (pixel_alpha_addr::Output::Get(record.alphaAddr[slot])) {
      found = true;
      break;
    }
  }
  uint32_t source1 = 0;
  const uint32_t target = pixel_alpha_addr::OutputTarget::Get(record.alphaAddr[slot]);
  if (found) {
    uint32_t& writer = record.alphaAddr[slot];
    pixel_alpha_addr::Output::Set(writer, false);
    pixel_alpha_addr::Write::Set(writer, true);
    if (place.colorOut && place.depthOut) pixel_addr::Dest::Set(writer, place.AlphaRegister());
    source1 = pixel_addr::Dest::Get(writer);
  }
  record.rgbAddr[end] = pixel_addr::Src0::Encode(g) | pixel_addr::Src1::Encode(g) | pixel_addr::Src2::Encode(g);
  record.rgbInst[end] = kIdleRgbInstruction;
  record.alphaAddr[end] = pixel_addr::Src0::Encode(g) | pixel_addr::Src1::Encode(source1) |
                          pixel_alpha_addr::Output::Encode(true) | pixel_alpha_addr::OutputTarget::Encode(target);
  record.alphaInst[end] = kPatternAlphaInstruction;
  ++record.aluTotal;
  ++record.aluCount[0];
  pixel_code_offset::AluTotalMinus1::Set(record.codeOffset, record.aluTotal - 1);
  AluSizeMinus1::Set(last, AluSizeMinus1::Get(last) + 1);
}

// The pattern fetch and the alpha multiply. False, with the record unchanged, when the shader has no room for them.
bool InsertPatternFetch(GlContext& ctx, PixelShaderRecord& record, uint32_t& patternRegister) {
  const std::optional<PatternPlace> place = PlacePattern(record);
  if (!place) return false;
  const uint32_t g = place->patternRegister;
  PixelSizeHighestTemporary::Set(record.pixelSize, place->OwnAlphaRegister() ? g + 1 : g);
  InsertFetch(ctx, record, g);
  if (place->colorOut) AppendAlphaMultiply(record, *place, g);
  patternRegister = g;
  return true;
}

PixelShaderRecord* RecordInForce(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  return ProgramRecordUsed(ctx) ? state.pixelShaders->programPixelShader : state.texEnv->cache.currentPixelShader;
}

void WriteInterpolators(GlContext& ctx, const PixelShaderRecord& record) {
  const G3LoadedPixelShader& loaded = G3(ctx).pixelShaders->loaded;
  PacketWriter out = ReservePackets(ctx, 11);
  out.Put(kRsCountHeader, loaded.rsCount);
  out.Put(kInterpolatorHeader);
  out.PutWords(record.rsInterp);
}

}  // namespace

bool G3PixelShaderTakesPattern(GlContext& ctx) {
  const PixelShaderRecord* record = RecordInForce(ctx);
  if (record == nullptr || record->emulationKind != 0) return true;
  // Without a rasteriser instruction of its own the fetch would read a register that nothing interpolates.
  return PlacePattern(*record).has_value() && record->rsInstUsed < kG3RasterInstructions;
}

void G3SetEmulationInterpolator(GlContext& ctx, PixelShaderRecord& record, uint32_t emulation,
                                uint32_t patternRegister) {
  if (emulation == record.rsEmulationKind) return;
  const uint32_t u = static_cast<uint32_t>(std::clamp(G3(ctx).emulationUnit, 0, int32_t{kG3Interpolators - 1}));
  if (emulation != 0 && record.rsEmulationKind != 0) {
    interpolator::R::Set(record.rsInterp[u], emulation == 2 ? interpolator::kZero : 2);
  } else if (emulation != 0) {
    if (record.rsInstUsed < kG3RasterInstructions) {
      record.rsInterp[u] = emulation == 2 ? kPatternFlatInterpolator : kPatternLayersInterpolator;
      uint32_t& word = record.rsInst[record.rsInstUsed];
      word = 0;
      rs_inst::TexInterpolator::Set(word, u);
      rs_inst::TexWrite::Set(word, true);
      rs_inst::TexDest::Set(word, patternRegister);
      ++record.rsInstUsed;
      RsInstCountMinus1::Set(record.rsInstCount, RsInstCountMinus1::Get(record.rsInstCount) + 1);
    }
  } else if (record.rsInstUsed > 0) {
    --record.rsInstUsed;
    RsInstCountMinus1::Set(record.rsInstCount, RsInstCountMinus1::Get(record.rsInstCount) - 1);
  }
  record.rsEmulationKind = emulation;
}

void G3SelectPixelShader(GlContext& ctx, int32_t emulation) {
  G3ContextState& state = G3(ctx);
  G3PixelShaderState& shaders = *state.pixelShaders;
  const auto request = static_cast<uint32_t>(std::clamp(emulation, 0, 3));
  const bool program = ProgramRecordUsed(ctx);
  PixelShaderRecord* record = program ? shaders.programPixelShader : state.texEnv->cache.currentPixelShader;
  if (record == nullptr) {
    G3ActivatePixelShader(ctx, nullptr, false);
    if (state.texEnv->cache.pool.empty()) return;
    record = &state.texEnv->cache.pool[0];
  } else {
    if (request == record->emulationKind) return;
    if (request != 0) {
      uint32_t g = PixelSizeHighestTemporary::Get(record->pixelSize);
      if (record->emulationKind == 0) {
        if (!program) {
          record = CopyIntoPool(*state.texEnv, *record);
          if (record == nullptr) return;
        }
        if (!InsertPatternFetch(ctx, *record, g)) return;
      }
      G3SetEmulationInterpolator(ctx, *record, request, g);
      G3ActivatePixelShader(ctx, record, true);
    } else if (program) {
      // The fetch and the multiply went into the program's own record: it is translated again without them.
      record->compileStamp = kRecompile;
      if (shaders.recompileProgram != nullptr) shaders.recompileProgram(ctx);
      record = shaders.programPixelShader;
      if (record == nullptr) return;
      G3ActivatePixelShader(ctx, record, false);
    } else {
      G3BuildTexEnvPixelShader(*state.texEnv);
      record = state.texEnv->cache.currentPixelShader;
      G3ActivatePixelShader(ctx, record, false);
      if (record == nullptr) record = &state.texEnv->cache.pool[0];
    }
  }
  if (state.layerDirty & G3_DIRTY_PIXEL_SHADER) {
    G3EmitPixelShaderSetup(ctx);
    state.layerDirty &= ~G3_DIRTY_PIXEL_SHADER;
  }
  record->emulationKind = request;
  G3RouteInterpolators(ctx);
  WriteInterpolators(ctx, *record);
}

namespace {

// Where each unit's coordinates start among the interpolated components, and how many components and colours come.
void CountInterpolated(GlContext& ctx, PixelShaderRecord& record, uint32_t units) {
  const G3ContextState& state = G3(ctx);
  const G3TexEnvContext& texEnv = *state.texEnv;
  uint32_t colors = static_cast<uint32_t>(std::popcount(g3::vertex_format::Colors::Get(texEnv.vertexColorOutputs)));
  if (colors == 4) colors = 2;
  const bool emulating = EmulationActive(ctx);
  uint32_t offset = 0;
  for (uint32_t i = 0; i < units; ++i) {
    interpolator::FirstComponent::Set(record.rsInterp[i], offset);
    const bool patternUnit = emulating && static_cast<int32_t>(i) == state.emulationUnit;
    offset += patternUnit ? record.rsEmulationKind : g3::vertex_format::CoordinatesOf(texEnv.vertexTexCoordOutputs, i);
  }
  raster_count::Components::Set(record.rsCount, offset);
  raster_count::Colors::Set(record.rsCount, offset == 0 && colors == 0 ? 1 : colors);
}

// The order in which the interpolators take the colours, by the first colour that the vertex stage writes.
void GroupColors(PixelShaderRecord& record, uint32_t colorWord) {
  static constexpr std::array<std::array<uint32_t, 4>, 4> kColorGroups{{
      {0, 1, 2, 3},
      {1, 0, 2, 3},
      {2, 3, 0, 1},
      {3, 0, 1, 2},
  }};
  const uint32_t first = static_cast<uint32_t>(std::countr_zero(g3::vertex_format::Colors::Get(colorWord)));
  const uint32_t row = std::min<uint32_t>(first, kColorGroups.size() - 1);
  for (uint32_t i = 0; i < 4; ++i) interpolator::ColorGroup::Set(record.rsInterp[i], kColorGroups[row][i]);
}

// The texture environment's coordinates: all four, with r and q made up where a vertex shader writes neither.
void SelectEnvironmentCoordinates(GlContext& ctx, PixelShaderRecord& record, uint32_t units) {
  const G3TexEnvContext& texEnv = *G3(ctx).texEnv;
  const bool programCoords =
      !ctx.path->SoftwareTransformActive && ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading);
  for (uint32_t u = 0; u < units; ++u) {
    uint32_t& word = record.rsInterp[u];
    interpolator::Selects::Set(word, interpolator::kStrq);
    const uint32_t flags = texEnv.units[u].programCoordFlags;
    if (!programCoords || flags == 0) continue;
    if (!tex_env_coord_flags::WritesR::Get(flags)) interpolator::R::Set(word, interpolator::kZero);
    if (!tex_env_coord_flags::WritesQ::Get(flags)) interpolator::Q::Set(word, interpolator::kOne);
  }
}

}  // namespace

void G3RouteInterpolators(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  G3TexEnvContext& texEnv = *state.texEnv;
  const bool program = ProgramRecordUsed(ctx);
  PixelShaderRecord* record = program ? state.pixelShaders->programPixelShader : texEnv.cache.currentPixelShader;
  if (record == nullptr) {
    if (texEnv.cache.pool.empty()) return;
    record = &texEnv.cache.pool[0];
  }
  // The vertex stage's output words as they now stand: a program's or the pass-through's, set after the last
  // refresh of the generator's copy.
  texEnv.vertexColorOutputs = state.registerShadow[g3::vertex_format::kOutputA] & g3::vertex_format::Colors::kMask;
  texEnv.vertexTexCoordOutputs = state.registerShadow[g3::vertex_format::kOutputB];
  if (!ForcedBuiltin::Get(record->key[0])) {
    const uint32_t units = std::min(texEnv.unitCount, kG3Interpolators);
    CountInterpolated(ctx, *record, units);
    const bool programRoute = ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram) &&
                              !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgram);
    interpolator::Routing::Set(record->rsInterp[1], programRoute ? 1 : 0);
    GroupColors(*record, texEnv.vertexColorOutputs);
    if (!program && !EmulationActive(ctx)) SelectEnvironmentCoordinates(ctx, *record, units);
  }
  G3LoadedPixelShader& loaded = state.pixelShaders->loaded;
  loaded.rsCount = record->rsCount;
  loaded.rsInterp = record->rsInterp;
}

void G3BuildRasterizerInstructions(GlContext& ctx, PixelShaderRecord& record, const std::array<uint32_t, 8>& route,
                                   const std::array<uint32_t, 8>& projective, bool readsSecondaryColour) {
  constexpr uint32_t kTexPart =
      rs_inst::TexInterpolator::kMask | rs_inst::TexBits::kMask | rs_inst::TexDest::kMask | rs_inst::TexScaled::kMask;
  constexpr uint32_t kColorPart =
      rs_inst::ColorInterpolator::kMask | rs_inst::ColorBits::kMask | rs_inst::ColorDest::kMask;
  constexpr uint32_t kColorRoute = interpolator::ColorGroup::kMask | interpolator::Routing::kMask;
  uint32_t n = 0;
  for (uint32_t k = 0; k < 8; ++k) {
    uint32_t& word = record.rsInst[n];
    word &= ~rs_inst::ColorBits::kMask;
    if (route[k] == 0) {
      word &= ~rs_inst::TexBits::kMask;
      continue;
    }
    const uint32_t selectors = route[k] == 2        ? interpolator::kStrq
                               : projective[k] != 0 ? interpolator::Order(0, 1, 3, 3)
                                                    : interpolator::Order(0, 1, 2, 2);
    interpolator::Selects::Set(record.rsInterp[k], selectors);
    word &= ~kTexPart;
    rs_inst::TexInterpolator::Set(word, k);
    rs_inst::TexWrite::Set(word, true);
    rs_inst::TexDest::Set(word, 2 + k);
    ++n;
  }
  uint32_t& primary = record.rsInst[0];
  primary &= ~kColorPart;
  rs_inst::ColorWrite::Set(primary, true);
  record.rsInterp[0] &= ~kColorRoute;

  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  const ColorEnables& colorEnables = *ctx.colorEnables;
  const bool lit = lightingEnables.Has(LightingEnable::kLighting);
  uint32_t colors = 1;
  if (readsSecondaryColour || (!lit && colorEnables.Has(ColorEnable::kColorSum)) ||
      (lit && ctx.lighting->SeparateSpecular)) {
    colors = 2;
    uint32_t& secondary = record.rsInst[1];
    secondary &= ~kColorPart;
    rs_inst::ColorInterpolator::Set(secondary, 1);
    rs_inst::ColorWrite::Set(secondary, true);
    rs_inst::ColorDest::Set(secondary, 1);
    record.rsInterp[1] = (record.rsInterp[1] & ~kColorRoute) | interpolator::ColorGroup::Encode(1);
  } else if (ctx.fogEnables->Has(FogEnable::kFixedFog) &&
             (G3(ctx).registerShadow[g3::fog::kRasterEnable] & kRasterFogField) != kRasterFogWithoutColor) {
    colors = 2;
  }
  n = std::max(n, colors);
  if (lit && ctx.lighting->TwoSidedLighting) colors = 2;
  raster_count::Colors::Set(record.rsCount, colors);
  record.rsInstUsed = n;
  RsInstCountMinus1::Set(record.rsInstCount, n - 1);
}

}  // namespace zrv::gl
