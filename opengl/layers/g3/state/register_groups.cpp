/*
 * Sends changed registers to the engine as packets in the command stream. G3EmitDirtyState writes
 * the texture slots first, then the groups marked in layerDirty in the order of a constant table,
 * then the pixel shader, interpolators and clip planes, and clears the marks at the end. Plain
 * runs copy the register shadow; others carry a fixed value or go through an emitter. Room for the
 * groups is reserved in one piece, since the run writers do no check of their own.
 * G3SelectTextureSlotBank chooses where a draw's texture slots go, and needs to run before they
 * are sent.
 */
#include "opengl/layers/g3/state/register_groups.h"

#include <algorithm>
#include <bit>

#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/clip_planes.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

// Ties one bit of layerDirty to the register runs that are sent when it is set; the spans point at
// the constant arrays below.
struct DirtyGroup {
  uint32_t bit;
  std::span<const RegisterRun> runs;
};

// The flushes use the run's own value and not the shadow's, as they are commands rather than state
// to be kept.
constexpr RegisterRun kDestCacheFlush[] = {{color_cache::kRegister, 1, RunWord::kFixed, color_cache::kFlush}};
constexpr RegisterRun kDepthCacheFlush[] = {{depth_cache::kControl, 1, RunWord::kFixed, depth_cache::kFlush}};
constexpr RegisterRun kFog[] = {{fog::kBlue},      {fog::kGreen},    {fog::kRed},         {fog::kControl},
                                {fog::kRangeNear}, {fog::kRangeFar}, {fog::kRasterEnable}};
constexpr RegisterRun kBlend[] = {{blend::kColor, 2}, {blend::kConstant}, {blend::kDither}};
constexpr RegisterRun kLogicOp[] = {{blend::kLogicOp}};
constexpr RegisterRun kAlphaTest[] = {{alpha_test::kRegister}};
constexpr RegisterRun kDepthExtra[] = {{depth_extra::kRegister}};
constexpr RegisterRun kEarlyDepth[] = {{early_depth::kRegister}};
constexpr RegisterRun kDepthStencil[] = {{depth_stencil::kFunctions}, {depth_stencil::kControl}};
constexpr RegisterRun kStencilRef[] = {{depth_stencil::kValues}};
constexpr RegisterRun kHierDepth[] = {{hier_depth::kRaster}, {hier_depth::kCompression}};
constexpr RegisterRun kPolyOffset[] = {{polygon_offset::kFrontBias},
                                       {polygon_offset::kBackBias},
                                       {polygon_offset::kFrontScale},
                                       {polygon_offset::kBackScale},
                                       {polygon_offset::kEnables}};
// Some registers here also sit in the fog, vertex format and vertex route groups. When several of
// these are marked, the same shadow word is simply sent again.
constexpr RegisterRun kPolyMode[] = {
    {polygon_mode::kRegister}, {vertex_route::kRegister}, {fog::kRasterEnable}, {vertex_format::kOutputB}};
constexpr RegisterRun kPoint[] = {{point::kSize}, {point::kSmoothA}, {point::kSmoothB}, {point::kClamp}};
constexpr RegisterRun kLine[] = {{line::kControl}, {line::kStippleStep}, {line::kSmooth}};
constexpr RegisterRun kColorMask[] = {{color_mask::kRegister}, {color_mask::kInterpolation}};
constexpr RegisterRun kSurfaces[] = {
    {depth_cache::kAddress, 1, RunWord::kDepthAddress},
    {surface::kColorControl, 1, RunWord::kColorControl},
    {surface::kColorAddress, surface::kColorBuffers, RunWord::kColorAddress},
    {surface::kColorWord, surface::kColorBuffers},
    {surface::kDepthWord},
    {surface::kDepthClearValue},
    {surface::kDepthAuxB},
    {surface::kDepthAuxC},
    {surface::kDepthAuxD},
    {surface::kDepthAuxE},
    {surface::kDepthFormat},
    {surface::kDepthBias},
    {surface::kDepthScale},
    {surface::kSampleAddress, 2},
    {surface::kSampleWord, 2},
};
constexpr RegisterRun kCull[] = {{cull::kRegister}};
constexpr RegisterRun kMultisample[] = {{multisample::kControl},
                                        {multisample::kPositionsA},
                                        {multisample::kPositionsB},
                                        {multisample::kMask},
                                        {surface::kColorControl, 1, RunWord::kColorControl}};
// One run stands for both corners: G3EmitScissor writes the second packet itself.
constexpr RegisterRun kScissor[] = {{scissor::kFirst, 1, RunWord::kScissor}};
constexpr RegisterRun kViewport[] = {{viewport::kTransform, 6, RunWord::kViewport}};
constexpr RegisterRun kVertexFormat[] = {
    {vertex_format::kReg0861},          {vertex_format::kStreamLayout},
    {vertex_format::kOutputA},          {vertex_format::kOutputB},
    {color_material_select::kRegister}, {vertex_format::kRasterInputs, 1, RunWord::kInterpolators}};
constexpr RegisterRun kPointSprite[] = {{clip_control::kRegister}};
constexpr RegisterRun kVertexRoute[] = {{vertex_route::kRegister}, {vertex_format::kOutputB}};
constexpr RegisterRun kTexEnvColor[] = {{tex_env_color::kFirst, 1, RunWord::kTexEnvColors}};

// In the order in which the engine is given them.
constexpr DirtyGroup kDirtyGroups[] = {
    {G3_DIRTY_DEST_CACHE_FLUSH, kDestCacheFlush},
    {G3_DIRTY_DEPTH_CACHE_FLUSH, kDepthCacheFlush},
    {G3_DIRTY_FOG, kFog},
    {G3_DIRTY_BLEND, kBlend},
    {G3_DIRTY_LOGIC_OP, kLogicOp},
    {G3_DIRTY_ALPHA_TEST, kAlphaTest},
    {G3_DIRTY_DEPTH_EXTRA, kDepthExtra},
    {G3_DIRTY_EARLY_DEPTH, kEarlyDepth},
    {G3_DIRTY_DEPTH_STENCIL, kDepthStencil},
    {G3_DIRTY_STENCIL_REF, kStencilRef},
    {G3_DIRTY_HIER_DEPTH, kHierDepth},
    {G3_DIRTY_POLY_OFFSET, kPolyOffset},
    {G3_DIRTY_POLY_MODE, kPolyMode},
    {G3_DIRTY_POINT, kPoint},
    {G3_DIRTY_LINE, kLine},
    {G3_DIRTY_COLOR_MASK, kColorMask},
    {G3_DIRTY_SURFACES, kSurfaces},
    {G3_DIRTY_CULL, kCull},
    {G3_DIRTY_MULTISAMPLE, kMultisample},
    {G3_DIRTY_SCISSOR, kScissor},
    {G3_DIRTY_VIEWPORT, kViewport},
    {G3_DIRTY_VERTEX_FORMAT, kVertexFormat},
    {G3_DIRTY_POINT_SPRITE, kPointSprite},
    {G3_DIRTY_VERTEX_ROUTE, kVertexRoute},
    {G3_DIRTY_TEXENV_COLOR, kTexEnvColor},
};

// The most that the groups above write, with the filler behind them.
constexpr uint32_t kDirtyStateWords = 214;
// A register write takes a header and a value: sixteen units of seven blocks make 224 words, and
// the enables and the empty slot's word add two each.
constexpr uint32_t kTextureSlotStateWords = 228;
constexpr uint32_t kBurstWords = kBurstBytes / kWordBytes;

// The seven words of a slot, in the order in which they are sent.
constexpr Register kSlotBlocks[] = {texture_slot::kWord0, texture_slot::kWord1, texture_slot::kWord2,
                                    texture_slot::kWord3, texture_slot::kWord5, texture_slot::kWord4,
                                    texture_slot::kWord6};

constexpr uint32_t kFixedFunctionUnits = 8;

uint32_t ActiveEnvironmentUnits(const GlContext& ctx) {
  return std::min<uint32_t>(ctx.features->EnabledUnitLimit, kFixedFunctionUnits);
}

}  // namespace

namespace g3 {

// Writes one run at the given position and returns the position behind it, which is unchanged for
// a run that has nothing to send. The caller must have reserved the room.
uint32_t* WriteRunWords(GlContext& ctx, uint32_t* at, const RegisterRun& run) {
  G3ContextState& state = G3(ctx);
  const RegisterShadow& shadow = state.registerShadow;
  switch (run.word) {
    case RunWord::kShadow: {
      const uint32_t* const words = &shadow.words[run.first.index];
      *at++ = RegistersHeader(run.first, run.count);
      for (uint32_t i = 0; i < run.count; ++i) *at++ = words[i];
      break;
    }
    case RunWord::kFixed:
      *at++ = RegistersHeader(run.first, 1);
      *at++ = run.value;
      break;
    case RunWord::kColorControl: at = G3EmitColorControl(ctx, at, surface::ColorControlWord{shadow[run.first]}); break;
    case RunWord::kScissor: at = G3EmitScissor(ctx, at); break;
    case RunWord::kViewport: at = G3EmitViewportTransform(ctx, at); break;
    case RunWord::kTexEnvColors: {
      const uint32_t units = ActiveEnvironmentUnits(ctx);
      if (units == 0) break;
      *at++ = RegistersHeader(run.first, tex_env_color::kWordsPerUnit * units);
      for (uint32_t unit = 0; unit < units; ++unit) {
        // The header has already promised kWordsPerUnit words a unit, so an entry of envColors has
        // to hold exactly that many.
        for (const uint32_t word : state.envColors[unit]) *at++ = word;
      }
      break;
    }
    // While the pixel shader is itself marked, the loaded one is about to be replaced, so nothing
    // is written; G3EmitDirtyState sets the shader up after the groups.
    case RunWord::kInterpolators: {
      // The rasteriser's inputs are the loaded pixel shader's, which the shadow does not follow.
      if (state.layerDirty & G3_DIRTY_PIXEL_SHADER) break;
      const G3LoadedPixelShader& loaded = state.pixelShaders->loaded;
      *at++ = RegistersHeader(run.first, 1);
      *at++ = loaded.rsCount;
      *at++ = RegistersHeader(vertex_format::kInterpolatorRoutes, vertex_format::kInterpolatorRouteCount);
      for (const uint32_t word : loaded.rsInterp) *at++ = word;
      break;
    }
    // This system's buffers carry no patch list of surface addresses: the words are final when written.
    case RunWord::kColorAddress: {
      const uint32_t* const addresses = &shadow.words[run.first.index];
      // The header covers the whole count but the emitter writes one address, so the loop starts
      // at 1: a count of 8 takes nine words.
      at = G3EmitColorOffset(ctx, at, addresses[0], run.count);
      for (uint32_t i = 1; i < run.count; ++i) *at++ = addresses[i];
      break;
    }
    case RunWord::kDepthAddress: at = G3EmitDepthOffset(ctx, at, shadow[run.first]); break;
  }
  return at;
}

// Runs are a word or a few, and each buffer's full state and each validation write dozens of them: the words go through
// a cursor of the writer's own, which no store of a word can move, and a plain run skips the switch.
void WriteRegisterRuns(GlContext& ctx, PacketWriter& out, std::span<const RegisterRun> runs) {
  const RegisterShadow& shadow = G3(ctx).registerShadow;
  uint32_t* at = out.Position();
  for (const RegisterRun& run : runs) {
    if (run.word == RunWord::kShadow) {
      const uint32_t count = run.count;
      const uint32_t* const words = &shadow.words[run.first.index];
      at[0] = RegistersHeader(run.first, count);
      // Written outside the loop, so a run must have a count of at least 1.
      at[1] = words[0];
      for (uint32_t i = 1; i < count; ++i) at[1 + i] = words[i];
      at += 1 + count;
      continue;
    }
    at = WriteRunWords(ctx, at, run);
  }
  // The writer learns of the words here in one step; until then its position is where the runs
  // began, so nothing in the loop may write through it.
  out.Skip(static_cast<size_t>(at - out.Position()));
}

}  // namespace g3

void G3EmitDirtyState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  // Comes before the early return, so the slot enables are sent even when no group is dirty.
  G3EmitTextureSlotRegisters(ctx, state.textureSlotDirty);
  if (state.layerDirty == 0) {
    state.textureSlotDirty = 0;
    return;
  }
  {
    // The block ends this writer before the calls below reserve room of their own.
    PacketWriter out = ReservePackets(ctx, kDirtyStateWords);
    for (const DirtyGroup& group : kDirtyGroups) {
      if (state.layerDirty & group.bit) WriteRegisterRuns(ctx, out, group.runs);
    }
    // Padded by the offset in the buffer, which is what the engine fetches by.
    while ((out.Position() - ctx.cursor->CommandBufferStart) % kBurstWords != 0) out.Put(kFillerWord);
  }
  // What follows the packets writes its own, with its own room checks.
  if (state.layerDirty & G3_DIRTY_PIXEL_SHADER) G3EmitPixelShaderSetup(ctx);
  // layerDirty is read afresh, so a mark left by the shader setup above would still count here.
  if (state.layerDirty & G3_DIRTY_INTERPOLATORS) {
    G3RouteInterpolators(ctx);
    const G3LoadedPixelShader& loaded = state.pixelShaders->loaded;
    PacketWriter out = ReservePackets(ctx, PacketWords(1) + PacketWords(kG3Interpolators));
    out.Write(vertex_format::kRasterInputs, loaded.rsCount);
    out.Write(vertex_format::kInterpolatorRoutes, loaded.rsInterp);
  }
  if (state.layerDirty & G3_DIRTY_CLIP_PLANES) G3EmitClipPlanes(ctx);
  // Cleared last, because the steps above test it, among them the interpolator run, which looks
  // for the pixel shader mark.
  state.layerDirty = 0;
  state.textureSlotDirty = 0;
}

void G3EmitTextureSlotRegisters(GlContext& ctx, uint32_t slotMask) {
  G3ContextState& state = G3(ctx);
  PacketWriter out = ReservePackets(ctx, kTextureSlotStateWords);
  const uint32_t base = state.textureBankBase;
  // Takes the lowest set bit and then clears it: a mask of 0b1010 gives unit 1, then 3. A dirty
  // unit that is not enabled is passed over.
  for (uint32_t units = slotMask & state.enabledTextureSlots; units != 0; units &= units - 1) {
    const auto unit = static_cast<uint32_t>(std::countr_zero(units));
    for (const Register block : kSlotBlocks) {
      // The shadow is indexed by unit and the engine's table by bank: with a base of 5, unit 2
      // goes to slot 7, and the enables below shift by the same base.
      out.Write(block + (base + unit), state.registerShadow[block + unit]);
    }
  }
  // A fragment program that samples nothing still needs an empty slot for its unit 0.
  const bool emptyFirstSlot = ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramKil) &&
                              (state.enabledTextureSlots & 1) == 0 &&
                              (ctx.fragmentProgram->derived.textureUnitMask & 1) == 0;
  if (emptyFirstSlot) {
    out.Write(texture_slot::kEnables, (uint32_t{state.enabledTextureSlots} | 1) << base);
    // Without this the enabled slot would keep whatever an earlier draw had put at this place in
    // the table.
    out.Write(texture_slot::kWord0 + base, uint32_t{0});
  } else {
    out.Write(texture_slot::kEnables, uint32_t{state.enabledTextureSlots} << base);
  }
}

void G3SelectTextureSlotBank(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  // If no enabled slot has changed, the current bank still holds what the draw needs and is kept.
  if ((state.enabledTextureSlots & state.textureSlotDirty) == 0) return;
  // A new bank holds none of this draw's registers, so the unchanged slots have to be sent again
  // with the changed ones.
  state.textureSlotDirty |= state.enabledTextureSlots;
  // Gaps count: 0b101 takes three slots, so with the next free slot at 3 the base becomes 3 and
  // the next 6, if the table has room.
  const auto used = static_cast<uint32_t>(std::bit_width(uint32_t{state.enabledTextureSlots}));
  // Slots that earlier draws of the same buffer still read are left alone until the bank comes round again.
  if (state.textureBankNext + used > kTextureSlots) {
    state.textureBankBase = 0;
    state.textureBankNext = used;
  } else {
    state.textureBankBase = state.textureBankNext;
    state.textureBankNext += used;
  }
}

// The unit number makes no difference: the same register is set to zero whichever unit is asked
// for.
void G3EmitTextureUnitControl(GlContext& ctx, int) { WriteRegisters(ctx, texture_slot::kUnitControl, uint32_t{0}); }

}  // namespace zrv::gl
