// Generation of a texture-environment shader: rasteriser routing, one stage per textured unit, the colour sum and the
// colour outputs.
#include "opengl/layers/g3/texture/tex_env_shader.h"

#include <algorithm>
#include <bit>

#include "opengl/layers/g3/programs/pixel_optimizer.h"
#include "opengl/layers/g3/texture/tex_env_words.h"

namespace zrv::gl {

namespace {

using namespace tex_env_words;

namespace rs_interp {
using FirstComponent = BitField<5, 0>;
using ColorGroup = BitField<12, 6>;
using SelectS = BitField<15, 13>;
using SelectT = BitField<18, 16>;
using SelectR = BitField<21, 19>;
using SelectQ = BitField<24, 22>;
inline constexpr uint32_t kZero = 4, kOne = 5;
}  // namespace rs_interp

constexpr uint32_t kShadowSlots = 2;
constexpr uint32_t kCombineSlots = 7;  // three colour and three alpha preparations, and the combines in one slot
constexpr uint32_t kBumpSlots = 2;

using RsComponents = BitField<6, 0>;
using RsColors = BitField<10, 7>;

struct ClassicWords {
  uint32_t rgb = kRgbNop;
  uint32_t alpha = kAlphaNop;
  bool clampRgb = false;
  bool clampAlpha = false;
};

namespace rgb = pixel_rgb_sel;
namespace alpha = pixel_alpha_sel;
using pixel_inst::Presub;

// The words of the classic modes. Operand 0 is the texel, 1 the previous stage and 2 the environment colour; GL_BLEND
// swaps the texel and the environment colour, so that the pre-subtract forms previous - environment.
constexpr uint32_t kRgbTexel = RgbMad(rgb::kZero, rgb::kZero, RgbOf(0));
constexpr uint32_t kRgbPrevious = RgbMad(rgb::kZero, rgb::kZero, RgbOf(1));
constexpr uint32_t kRgbAdd = RgbMad(RgbOf(0), rgb::kOne, RgbOf(1));
constexpr uint32_t kRgbAddPrevious = RgbMad(RgbOf(1), rgb::kOne, rgb::kZero);
// (previous - texel) × -alpha of the texel + previous.
constexpr uint32_t kRgbDecal =
    RgbMad(rgb::kPresubXyz, Negated(rgb::Operand(0, rgb::kWww)), RgbOf(1), Presub::kOneMinus0Of1);
// (previous - environment) × -texel + previous.
constexpr uint32_t kRgbBlend = RgbMad(rgb::kPresubXyz, Negated(RgbOf(2)), RgbOf(1), Presub::kOneMinus0Of1);
constexpr uint32_t kAlphaTexel = AlphaMad(alpha::kZero, alpha::kZero, AlphaOf(0));
constexpr uint32_t kAlphaPrevious = AlphaMad(alpha::kZero, alpha::kZero, AlphaOf(1));
constexpr uint32_t kAlphaBlendModulate = AlphaMad(AlphaOf(1), AlphaOf(2), alpha::kZero);
constexpr uint32_t kAlphaBlend = AlphaMad(alpha::kPresubW, Negated(AlphaOf(2)), AlphaOf(1), Presub::kOneMinus0Of1);
constexpr uint32_t kAlphaAddPrevious = AlphaMad(AlphaOf(1), alpha::kOne, alpha::kZero);
constexpr uint32_t kAlphaAdd = AlphaMad(AlphaOf(0), alpha::kOne, AlphaOf(1));

// One row of the classic modes: the instruction pair for a mode and base format.
ClassicWords ClassicStage(GLenum mode, GLenum format) {
  const bool noColor = format == GL_ALPHA;
  const bool noAlpha = format == GL_RGB || format == GL_LUMINANCE;
  switch (mode) {
    case GL_REPLACE:
      if (noColor) return {kRgbPrevious, kAlphaTexel};
      if (noAlpha) return {kRgbTexel, kAlphaPrevious};
      if (format == GL_RGBA || format == GL_LUMINANCE_ALPHA || format == GL_INTENSITY) return {kRgbTexel, kAlphaTexel};
      break;
    case GL_MODULATE:
      // An alpha texture has no colour to modulate by: the colour passes as it is.
      if (noColor) return {kRgbPrevious, kAlphaModulate};
      if (noAlpha || format == 1 || format == 3) return {kRgbModulate, kAlphaOneTimesPrevious};
      return {kRgbModulate, kAlphaModulate};
    case GL_DECAL:
      if (format == GL_RGB) return {kRgbTexel, kAlphaPrevious};
      if (format == GL_RGBA) return {kRgbDecal, kAlphaPrevious, true};
      break;
    case GL_BLEND:
      if (noColor) return {kRgbPrevious, kAlphaBlendModulate};
      if (noAlpha) return {kRgbBlend, kAlphaPrevious, true};
      if (format == GL_RGBA || format == GL_LUMINANCE_ALPHA) return {kRgbBlend, kAlphaBlendModulate, true};
      if (format == GL_INTENSITY) return {kRgbBlend, kAlphaBlend, true, true};
      break;
    case GL_ADD:
      // A sum may pass 1, and the next stage takes it clamped.
      if (noColor) return {kRgbAddPrevious, kAlphaModulate};
      if (noAlpha) return {kRgbAdd, kAlphaAddPrevious, true};
      if (format == GL_RGBA || format == GL_LUMINANCE_ALPHA) return {kRgbAdd, kAlphaModulate, true};
      if (format == GL_INTENSITY) return {kRgbAdd, kAlphaAdd, true, true};
      break;
    default: break;
  }
  return {};
}

using VertexColors = BitField<4, 1>;  // of G3TexEnvContext::vertexColorOutputs

// The colour buffers that an output can go to, one bit each.
constexpr uint32_t kOutputBuffers = pixel_rgb_addr::OutputTarget::kMax + 1;
constexpr uint32_t kAllOutputBuffers = (1u << kOutputBuffers) - 1;

uint32_t ColorCount(const G3TexEnvContext& ctx) {
  uint32_t colors = std::popcount(VertexColors::Get(ctx.vertexColorOutputs));
  if (ctx.lighting && ctx.twoSidedLighting && ctx.hardwareTransform && !ctx.softwareTransform) colors = 2;
  return colors;
}

uint32_t CoordinateSize(const G3TexEnvContext& ctx, uint32_t u) { return (ctx.vertexTexCoordOutputs >> (3 * u)) & 7; }

// Steps that route the interpolated colours and coordinates into their temporaries.
void RouteInterpolators(G3TexEnvContext& ctx, PixelShaderRecord& record) {
  const uint32_t colorCount = ColorCount(ctx);
  uint32_t components = 0;
  for (uint32_t u = 0; u < kG3TexEnvUnits; ++u) components += CoordinateSize(ctx, u);
  const uint32_t colors = colorCount == 0 && components == 0 ? 1 : colorCount;
  RsComponents::Set(record.rsCount, components);
  RsColors::Set(record.rsCount, colors);

  uint32_t offset = 0;
  for (uint32_t i = 0; i < record.rsInterp.size(); ++i) {
    rs_interp::FirstComponent::Set(record.rsInterp[i], offset);
    offset += CoordinateSize(ctx, i);
  }

  const bool programCoords = ctx.hardwareTransform && ctx.vertexProgramEnabled;
  uint32_t present = 0;
  for (uint32_t u = 0; u < std::min(ctx.unitCount, kG3TexEnvUnits); ++u) {
    uint32_t& interp = record.rsInterp[u];
    rs_interp::SelectS::Set(interp, 0);
    rs_interp::SelectT::Set(interp, 1);
    rs_interp::SelectR::Set(interp, 2);
    rs_interp::SelectQ::Set(interp, 3);
    rs_inst::ColorBits::Set(record.rsInst[present], 0);
    const G3TexEnvUnit& unit = ctx.units[u];
    // The stages fetch from the textured units in order, so the coordinates are routed by the same numbering; a
    // program that leaves r or q of a set unwritten hands on 0 and 1 for them.
    const uint32_t written = unit.programCoordFlags;
    if (programCoords && written != 0) {
      if (!tex_env_coord_flags::WritesR::Get(written)) rs_interp::SelectR::Set(interp, rs_interp::kZero);
      if (!tex_env_coord_flags::WritesQ::Get(written)) rs_interp::SelectQ::Set(interp, rs_interp::kOne);
    }
    uint32_t& word = record.rsInst[present];
    if (!unit.textured) {
      rs_inst::TexBits::Set(word, 0);
      continue;
    }
    rs_inst::TexInterpolator::Set(word, u);
    rs_inst::TexWrite::Set(word, true);
    rs_inst::TexDest::Set(word, kG3TexEnvFirstCoordinate + present);
    ++present;
  }

  rs_inst::ColorInterpolator::Set(record.rsInst[0], 0);
  rs_inst::ColorWrite::Set(record.rsInst[0], true);
  rs_inst::ColorDest::Set(record.rsInst[0], kG3TexEnvPrimary);
  const uint32_t count = present >= colors ? std::max<uint32_t>(present, 1) : colors;
  RsInstCountMinus1::Set(record.rsInstCount, count - 1);
  record.rsInstUsed = count;
}

bool ColorSumOn(const G3TexEnvContext& ctx) { return ctx.lighting ? ctx.separateSpecular : ctx.colorSum; }

void AddColorSum(PixelShaderRecord& record, uint32_t slot, uint32_t previous, bool clamp) {
  using namespace pixel_inst;
  const uint32_t sources = Sources(kG3TexEnvSecondary, previous, 0);
  record.rgbAddr[slot] = RgbWrite(sources, kG3TexEnvRunning);
  record.alphaAddr[slot] = AlphaWrite(sources, kG3TexEnvRunning);
  record.rgbInst[slot] = ArgASel::Encode(pixel_rgb_sel::kXyz) | ArgBSel::Encode(pixel_rgb_sel::kOne) |
                         ArgCSel::Encode(pixel_rgb_sel::Operand(1, pixel_rgb_sel::kXyz)) | Clamp::Encode(clamp);
  record.alphaInst[slot] = ArgASel::Encode(pixel_alpha_sel::Operand(1, 3)) | ArgBSel::Encode(pixel_alpha_sel::kOne) |
                           ArgCSel::Encode(pixel_alpha_sel::kZero) | Clamp::Encode(clamp);

  rs_inst::ColorInterpolator::Set(record.rsInst[1], 1);
  rs_inst::ColorWrite::Set(record.rsInst[1], true);
  rs_inst::ColorDest::Set(record.rsInst[1], kG3TexEnvSecondary);
  rs_interp::ColorGroup::Set(record.rsInterp[1], 1);
  if (record.rsInstUsed == 1) {
    record.rsInstUsed = 2;
    RsInstCountMinus1::Set(record.rsInstCount, 1);
  }
}

// The last instruction that writes colour (and alpha) is turned into the output, once for each colour buffer drawn.
// Answers the slots that the copies took beyond the instructions built.
uint32_t AddOutputs(const G3TexEnvContext& ctx, PixelShaderRecord& record, uint32_t built) {
  // Without a colour buffer the shader still ends in an output, that of buffer 0.
  const uint32_t mask = ctx.drawBufferMask != 0 ? ctx.drawBufferMask & kAllOutputBuffers : 1;
  uint32_t rgbLast = built, alphaLast = built;
  for (uint32_t k = 0; k < built; ++k) {
    if (pixel_rgb_addr::WriteMask::Get(record.rgbAddr[k]) != 0) rgbLast = k;
    if (pixel_alpha_addr::Write::Get(record.alphaAddr[k])) alphaLast = k;
  }
  uint32_t rgbEnd = built, alphaEnd = built;
  if (rgbLast < built) {
    uint32_t slot = rgbLast;
    const uint32_t inst = record.rgbInst[rgbLast];
    uint32_t word = pixel_rgb_addr::WriteMask::With(record.rgbAddr[rgbLast], 0);
    word = pixel_rgb_addr::OutputMask::With(word, kAllChannels);
    for (uint32_t b = 0; b < kOutputBuffers; ++b) {
      if (!(mask >> b & 1)) continue;
      record.rgbAddr[slot] = pixel_rgb_addr::OutputTarget::With(word, b);
      record.rgbInst[slot] = inst;
      ++slot;
    }
    rgbEnd = std::max(slot, built);
  }
  if (alphaLast < built) {
    uint32_t slot = alphaLast;
    const uint32_t inst = record.alphaInst[alphaLast];
    uint32_t word = pixel_alpha_addr::Write::With(record.alphaAddr[alphaLast], false);
    word = pixel_alpha_addr::Output::With(word, true);
    for (uint32_t b = 0; b < kOutputBuffers; ++b) {
      if (!(mask >> b & 1)) continue;
      record.alphaAddr[slot] = pixel_alpha_addr::OutputTarget::With(word, b);
      record.alphaInst[slot] = inst;
      ++slot;
    }
    alphaEnd = std::max(slot, built);
  }
  const uint32_t end = std::max(rgbEnd, alphaEnd);
  for (uint32_t k = rgbEnd; k < end; ++k) {
    record.rgbAddr[k] = 0;
    record.rgbInst[k] = kRgbNop;
  }
  for (uint32_t k = alphaEnd; k < end; ++k) {
    record.alphaAddr[k] = 0;
    record.alphaInst[k] = kAlphaNop;
  }
  return end - built;
}

// Output alpha becomes the sum of the colour components, in a shader of two instructions.
void CutToTwoInstructions(PixelShaderRecord& record) {
  record.aluTotal = 2;
  pixel_node_address::AluSizeMinus1::Set(record.nodeAddress[3], 1);
  record.pixelSize = 1;
  uint32_t& rgb = record.rgbAddr[0];
  rgb = pixel_rgb_addr::WriteMask::With(rgb, kAllChannels);
  rgb = pixel_addr::Dest::With(rgb, kG3TexEnvPrimary);
  record.alphaAddr[0] = pixel_alpha_addr::Output::With(record.alphaAddr[0], false);
  record.rgbAddr[1] = 0;
  record.rgbInst[1] = RgbWord(PixelRgbOp::kDp3, RgbOf(0), rgb::kOne, RgbOf(0));
  record.alphaAddr[1] = pixel_alpha_addr::Output::Encode(true);
  record.alphaInst[1] = kAlphaDotProduct;
}

uint32_t SignificantBits(uint32_t mask) { return mask == 0 ? 1 : 32 - std::countl_zero(mask); }

}  // namespace

uint32_t G3TexEnvStageSlots(const TextureEnvRecord& env, bool compares) {
  if (env.mode == GL_COMBINE && env.combineRgb == GL_BUMP_ENVMAP_ZRV) return kBumpSlots;
  return (compares ? kShadowSlots : 0) + (env.mode == GL_COMBINE ? kCombineSlots : 1);
}

namespace {

// Each textured unit's result register, in the order of the units; returns how many units are textured.
uint32_t AssignResultRegisters(const G3TexEnvContext& ctx, G3TexEnvBuild& build, PixelShaderRecord& record) {
  const uint32_t units = std::min(ctx.unitCount, kG3TexEnvUnits);
  uint32_t k = 0;
  for (uint32_t u = 0; u < units; ++u) {
    if (!ctx.units[u].textured) continue;
    build.resultRegister[u] = kG3TexEnvFirstResult + k;
    record.texUnits[k] = kG3TexEnvFirstResult + k;
    ++k;
  }
  return k;
}

// A stage of the classic environment modes, in one slot.
uint32_t AddClassicStage(const G3TexEnvUnit& unit, uint32_t u, GLenum format, uint32_t slot, uint32_t result,
                         const G3TexEnvBuild& build, bool clamp, PixelShaderRecord& record) {
  const ClassicWords words = ClassicStage(unit.env.mode, format);
  const uint32_t constant = Constant(u);
  const uint32_t sources =
      unit.env.mode == GL_BLEND ? Sources(constant, build.previous, result) : Sources(result, build.previous, constant);
  record.rgbAddr[slot] = RgbWrite(sources, kG3TexEnvRunning);
  record.alphaAddr[slot] = AlphaWrite(sources, kG3TexEnvRunning);
  record.rgbInst[slot] = words.rgb | pixel_inst::Clamp::Encode(words.clampRgb && clamp);
  record.alphaInst[slot] = words.alpha | pixel_inst::Clamp::Encode(words.clampAlpha && clamp);
  return slot + 1;
}

// The fetch and the stages of each textured unit; returns the next free ALU slot.
uint32_t BuildUnitStages(G3TexEnvContext& ctx, G3TexEnvBuild& build, bool clamp, PixelShaderRecord& record) {
  const uint32_t units = std::min(ctx.unitCount, kG3TexEnvUnits);
  uint32_t slot = 0;
  uint32_t k = 0;
  for (uint32_t u = 0; u < units; ++u) {
    const G3TexEnvUnit& unit = ctx.units[u];
    if (!unit.textured) continue;
    const uint32_t coord = kG3TexEnvFirstCoordinate + k;
    const uint32_t result = kG3TexEnvFirstResult + k;
    ++k;
    record.constantMask |= 1u << u;
    if (G3IsBumpUnit(unit)) continue;

    // A stage that might not leave room for the colour sum and the output copies is left out.
    const bool compares = unit.baseFormat == GL_DEPTH_COMPONENT && unit.compareMode == GL_COMPARE_R_TO_TEXTURE;
    if (slot + G3TexEnvStageSlots(unit.env, compares) + kG3TexEnvOutputSlots > kPixelAluSlots) continue;

    record.texInst[build.texSlot++] = pixel_tex_inst::SrcAddr::Encode(coord) |
                                      pixel_tex_inst::DestAddr::Encode(result) | pixel_tex_inst::Unit::Encode(u) |
                                      pixel_tex_inst::Opcode::Encode(pixel_tex_inst::Op::kProjective);
    if (compares) {
      slot = G3AddShadowCompare(ctx, slot, coord, result, unit, u);
    }

    const GLenum format = G3TexEnvFormat(unit);
    if (unit.env.mode == GL_COMBINE) {
      slot = G3BuildCombineStage(ctx, u, format, slot, build, clamp);
    } else {
      slot = AddClassicStage(unit, u, format, slot, result, build, clamp, record);
    }
    build.previous = kG3TexEnvRunning;
  }
  return slot;
}

// The counts of a shader of `slot` stages, with its output copies; or the default shader where no stage was built.
void CountSlots(const G3TexEnvContext& ctx, const G3TexEnvBuild& build, uint32_t slot, bool clamp,
                PixelShaderRecord& record) {
  if (slot > 0) {
    const uint32_t extra = AddOutputs(ctx, record, slot);
    record.aluCount[0] = slot + extra;
    record.texCount[0] = build.texSlot;
    record.nodeCount = 1;
    record.changed = 1;
    record.outputFlags = 1;
    record.emulationKind = 0;
  } else {
    const uint32_t mask = record.constantMask;
    G3InitDefaultPixelShader(record, clamp);
    record.constantMask = mask;
    record.aluCount[0] = SignificantBits(ctx.drawBufferMask);
  }
}

}  // namespace

void G3BuildTexEnvPixelShader(G3TexEnvContext& ctx) {
  G3TexEnvCache& cache = ctx.cache;
  if (G3FindTexEnvPixelShader(ctx)) {
    if (tex_env_key::Forced::Get(ctx.key[0]) || cache.currentPixelShader == nullptr) return;
    G3RefreshTexEnvConstants(ctx, cache.pool[cache.current]);
    return;
  }
  PixelShaderRecord& record = cache.pool[cache.current];
  record.constantMask = 0;
  const bool clamp = !ctx.floatColorBuffer;

  RouteInterpolators(ctx, record);
  cache.lastPrimitiveMode = -1;
  record.emulationKind = 0;

  // Without a texture the colour sum is still the shader's to add.
  if (tex_env_key::EnabledUnits::Get(ctx.key[0]) == 0 && !ColorSumOn(ctx)) {
    G3InitDefaultPixelShader(record, clamp);
    record.aluCount[0] = 1;
    G3SetPixelShaderCodeAddresses(record, true, ctx.outputs);
    return;
  }

  G3TexEnvBuild build;
  const uint32_t textured = AssignResultRegisters(ctx, build, record);
  uint32_t slot = BuildUnitStages(ctx, build, clamp, record);
  if (ColorSumOn(ctx)) AddColorSum(record, slot++, build.previous, clamp);
  PixelSizeHighestTemporary::Set(record.pixelSize, build.builtCombine ? kG3TexEnvFirstArgument + 2 : 2 + textured + 7);
  CountSlots(ctx, build, slot, clamp, record);

  G3AddBumpEnvInstructions(ctx, build);
  G3RefreshTexEnvConstants(ctx, record);
  G3SetPixelShaderCodeAddresses(record, true, ctx.outputs);
  if (ctx.shaderOptimizeEnabled && G3FinishPixelShader(kG3OptimizeAllPasses, record) == kG3OptimizeDone) {
    record.rsInstUsed = record.rsInstTotal;
  }
  if (tex_env_key::TwoInstructionOutput::Get(record.key[0])) CutToTwoInstructions(record);
}

}  // namespace zrv::gl
