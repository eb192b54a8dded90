/*
 * Turns the register shadow into packets in the command stream. G2EmitDirtyState writes a few
 * control words and the groups that the three dirty words mark, then clears those words.
 * G2EmitFullState writes what the enabled features need, for a stream that cannot count on earlier
 * state. Both reserve their largest size before the first word. Values to be altered later are
 * entered in the patch list just before their packet is written, as the entry is taken from the
 * writer's position. Both share combinerSent, which lets an unchanged combiner block be left out.
 */
#include "opengl/layers/g2/state/emit.h"

#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/programs/fragment_shader.h"

#include "opengl/base/vector.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/burst_padding.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/g2/draw/primitive_codes.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_state.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/point_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The most that one run of the emitters below writes, reserved before the first word.
constexpr uint32_t kDirtyStateWords = 0x16E;
// Covers everything that G2EmitFullState writes through its first writer; the vertex engine's part
// and the closing words reserve their own room. A packet added to one of those writers has to be
// counted here.
constexpr uint32_t kFullStateWords = 0x1AE;

// The same word that G2PrimitiveBeginWord gives for triangles when validation has chosen no row.
constexpr uint32_t kDummyPrimitive = kPrimitiveCodes[GL_TRIANGLES] | kStreamedPrimitive;

// Notes where the value of the marked register will land in a packet that starts at the first
// register and is not yet written. It has to be called with the writer standing at that packet, as
// a word written in between would shift the place. PacketWords steps over the header and the
// values in front of the marked one.
void MarkForRepeat(GlContext& ctx, const PacketWriter& out, PatchKind kind, Register first, Register marked) {
  if (HwRepeatsPass(ctx)) Hw(ctx).patches->Add(kind, out.Position() + PacketWords(marked.index - first.index));
}

// The filter, format and address words, and the level of detail.
void WriteUnitWords(PacketWriter& out, uint32_t unit, const UnitShadow& words) {
  // The address and the level of detail trade places by unit: with addressInFirst the address is
  // the third word of the first packet and the level of detail goes alone to the second register,
  // otherwise the reverse. Four values are written either way.
  const UnitRegisters& regs = kUnitRegisters[unit];
  out.Write(regs.first, words.filter, words.format, regs.addressInFirst ? words.address : words.levelOfDetail);
  out.Write(regs.second, regs.addressInFirst ? words.levelOfDetail : words.address);
}

void WriteCubeFaces(PacketWriter& out, uint32_t unit, const UnitShadow& words) {
  out.Write(kUnitRegisters[unit].cubeFace0, words.cubeFace0);
  out.Write(kUnitRegisters[unit].cubeFaces, words.cubeFaces);
}

// A block that would write what it wrote last is left out.
void WriteCombiner(G2State& state, PacketWriter& out, uint32_t block) {
  const auto& words = state.shadow.combiner[block];
  // The comparison holds only while combinerSent mirrors the stream, so code that writes a block
  // by another way has to record it there too, as WriteEnabledStages does.
  if (words == state.combinerSent[block]) return;
  out.Write(CombinerBlock(block), words);
  state.combinerSent[block] = words;
}

void WriteSurfaces(GlContext& ctx, PacketWriter& out) {
  G2State& state = G2(ctx);
  const RegisterShadow& shadow = state.shadow;
  MarkForRepeat(ctx, out, PatchKind::kDepthAddress, kDepthAddress, kDepthAddress);
  MarkForRepeat(ctx, out, PatchKind::kDepthPitch, kDepthAddress, depth_pitch::kRegister);
  // The five values fill consecutive registers that end at 0x70D, so their order is fixed. The
  // pitch follows the address directly, which is why both marks are measured from kDepthAddress.
  out.Write(kDepthAddress, shadow.depthAddress, shadow.depthPitch, shadow.depthControl, shadow.depthClearValue,
            shadow.depthTileStatus);
  MarkForRepeat(ctx, out, PatchKind::kColorAddress, kColorAddress, kColorAddress);
  out.Write(kColorAddress, shadow.colorAddress);
  MarkForRepeat(ctx, out, PatchKind::kColorPitch, color_layout::kRegister, color_layout::kRegister);
  out.Write(color_layout::kRegister, shadow.colorLayout);
  out.Write(kDepthCache, shadow.depthCache);
  if (state.pointExpansion != 0) {
    out.Write(kVectorIndex, kPointRow);
    const float size = ctx.point->requestedSize;
    // The row holds 1/(2 x scale), 1/(2 y scale), the point size and the length of the reciprocal
    // pair. An x scale of 400 makes the first 0.00125.
    out.WritePort(kVectorData, state.viewportReciprocals[0], state.viewportReciprocals[1], size,
                  state.viewportReciprocals[2]);
  }
}

void WriteBlend(PacketWriter& out, const RegisterShadow& shadow) {
  out.Write(blend_function::kRegister, shadow.blendFunction);
  out.Write(kBlendColor, shadow.blendColor);
}

void WriteStageEnables(PacketWriter& out, const RegisterShadow& shadow) {
  // The first pass's registers go off first, so that the stages restart together.
  out.Write(stage_enables::kRegister, stage_enables::FirstPassRegisters::With(shadow.stageEnables, 0));
  out.Write(stage_enables::kRegister, shadow.stageEnables);
}

void WriteOutputFormat(PacketWriter& out, const TclShadow& tcl) {
  // Both format words go out, but only the first of the five routing words goes with them.
  out.Write(output_format::kRegister, tcl.outputFormat);
  out.Write(kOutputRouting, tcl.outputRouting[0]);
}

// Writes the groups of a run of units or combiner blocks that the dirty words 1 and 2 mark.
class DirtyUnitWriter {
 public:
  // Keeps references to the state and the writer but copies of the dirty words, so it must not
  // outlive the call that made it.
  DirtyUnitWriter(G2State& state, PacketWriter& out, uint32_t dirty1, uint32_t dirty2)
      : state_(state), shadow_(state.shadow), out_(out), dirty1_(dirty1), dirty2_(dirty2) {}

  // The ranges are half open: Units(0, 2) covers units 0 and 1. One bit stands for the filter,
  // format, address, level of detail and border together.
  void Units(uint32_t first, uint32_t end) {
    for (uint32_t unit = first; unit < end; ++unit) {
      if ((dirty1_ & dirty1::Unit(unit)) == 0) continue;
      WriteUnitWords(out_, unit, shadow_.units[unit]);
      out_.Write(kUnitRegisters[unit].border, shadow_.units[unit].border);
    }
  }
  // The environment colour has its own bit in word 2, so a new colour goes out without the unit's
  // other words.
  void Colors(uint32_t first, uint32_t end) {
    for (uint32_t unit = first; unit < end; ++unit) {
      if (dirty2_ & dirty2::EnvironmentColor(unit))
        out_.Write(kUnitRegisters[unit].environmentColor, shadow_.units[unit].environmentColor);
    }
  }
  void Sizes(uint32_t first, uint32_t end) {
    for (uint32_t unit = first; unit < end; ++unit) {
      if (dirty2_ & dirty2::Size(unit)) out_.Write(kUnitRegisters[unit].size, shadow_.units[unit].size);
    }
  }
  void Blocks(uint32_t first, uint32_t end) {
    for (uint32_t block = first; block < end; ++block) {
      // A marked block may still write nothing, as WriteCombiner drops one that equals what it
      // last sent.
      if (dirty1_ & dirty1::Combiner(block)) WriteCombiner(state_, out_, block);
    }
  }
  void CubeFaces() {
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
      if (dirty1_ & dirty1::CubeFaces(unit)) WriteCubeFaces(out_, unit, shadow_.units[unit]);
    }
  }
  void CombinerConstants() {
    for (uint32_t constant = 0; constant < 2; ++constant) {
      // The shift binds before the mask, so constant 0 tests kFirstConstant and constant 1 the
      // next bit up.
      if (dirty2_ & dirty2::kFirstConstant << constant)
        out_.Write(Register{kCombinerConstants.index + constant}, shadow_.combinerConstants[constant]);
    }
  }
  void Auxiliaries() {
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
      if (dirty2_ & dirty2::Auxiliary(unit)) out_.Write(kUnitRegisters[unit].auxiliary, shadow_.units[unit].auxiliary);
    }
  }

 private:
  G2State& state_;
  const RegisterShadow& shadow_;
  PacketWriter& out_;
  uint32_t dirty1_;
  uint32_t dirty2_;
};

// The texture units and combiner stages of the dirty words 1 and 2: the first two units' groups always, the rest
// behind one test each.
void WriteDirtyUnits(GlContext& ctx, PacketWriter& out, uint32_t dirty1, uint32_t dirty2) {
  DirtyUnitWriter write(G2(ctx), out, dirty1, dirty2);
  write.Units(0, 2);
  write.Colors(0, 2);
  write.Blocks(0, 2);
  // The blocks come in two runs, from 0 and from 8, so the first two stages are blocks 0, 1, 8 and
  // 9. The others wait for the test below.
  write.Blocks(8, 10);
  write.Sizes(0, 2);
  // kLaterGroups has to include every bit tested inside. A bit outside it would be passed over
  // here and then lost when G2EmitDirtyState clears the words.
  if (dirty1 & dirty1::kLaterGroups) {
    write.Units(2, kTextureUnits);
    write.Blocks(2, 8);
    write.Blocks(10, kCombinerBlocks);
    write.CubeFaces();
  }
  if (dirty2 & dirty2::kLaterGroups) {
    write.Colors(2, kTextureUnits);
    write.CombinerConstants();
    write.Sizes(2, kTextureUnits);
    write.Auxiliaries();
  }
}

// Each bit of dirty word 0 stands for one group, and the order of the tests is the order of the
// packets in the stream.
void WriteDirtyGroups(GlContext& ctx, PacketWriter& out, uint32_t dirty) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  if (dirty & dirty0::kRasterB) out.Write(raster_b::kRegister, shadow.rasterB);
  if (dirty & dirty0::kRasterA) out.Write(raster_a::kRegister, shadow.rasterA);
  if (dirty & dirty0::kUnitRouting) out.Write(unit_routing::kRegister, shadow.unitRouting);
  if (dirty & dirty0::kOutputFormat) WriteOutputFormat(out, shadow.tcl);
  if (dirty & dirty0::kTclOutputControl) out.Write(tcl_output::kRegister, shadow.tcl.outputControl);
  if (dirty & dirty0::kBlend) WriteBlend(out, shadow);
  if (dirty & dirty0::kSurfaces) WriteSurfaces(ctx, out);
  if (dirty & dirty0::kStageWord) out.Write(stage_word::kRegister, shadow.stageWord);
  if (dirty & dirty0::kTextureState) out.Write(texture_cache::kRegister, shadow.textureState);
  // The two words of inputFormat have a bit each, so one can change without the other; the full
  // state sends them as a pair.
  if (dirty & dirty0::kInputFormat) out.Write(input_format::kRegister, shadow.tcl.inputFormat[0]);
  if (dirty & dirty0::kInputCoordinates) out.Write(input_coordinates::kRegister, shadow.tcl.inputFormat[1]);
  if (dirty & dirty0::kStageEnables) WriteStageEnables(out, shadow);
  if (dirty & dirty0::kTclControlB) out.Write(tcl_control_b::kRegister, shadow.tcl.controlB);

  // One test passes over the five groups inside when none of them is marked. A group added here
  // needs its bit in kFirstCommon as well, and the same goes for kSecondCommon below.
  if (dirty & dirty0::kFirstCommon) {
    if (dirty & dirty0::kScissor) G2EmitScissor(ctx, out);
    if (dirty & dirty0::kViewport) G2EmitViewport(ctx, out);
    if (dirty & dirty0::kStencil) out.Write(stencil::kRegister, shadow.stencil);
    if (dirty & dirty0::kColorMask) out.Write(kColorMask, shadow.colorMask);
    if (dirty & dirty0::kPolygonOffset) out.Write(kPolygonOffset, shadow.polygonOffset);
  }
  if (dirty & dirty0::kSecondCommon) {
    if (dirty & dirty0::kLogicOp) out.Write(logic_op::kRegister, shadow.logicOp);
    if (dirty & dirty0::kBumpEnvironment) out.Write(kBumpEnvironment, shadow.bumpEnvironment);
    if (dirty & dirty0::kLineStipple) out.Write(line_stipple::kRegister, shadow.lineStipple);
    if (dirty & dirty0::kLineWidth) out.Write(line_width::kRegister, shadow.lineWidth);
    if (dirty & dirty0::kPointRaster) out.Write(point_raster::kRegister, shadow.pointRaster);
    if (dirty & dirty0::kPolygonStipple) {
      // The pattern must not change under polygons that are still being drawn.
      out.Write(wait_until::kRegister, wait_until::k3dIdle);
      G2EmitPolygonStipple(ctx, out);
    }
  }
}

// The full state.

void WriteFragmentState(GlContext& ctx, PacketWriter& out) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  // This packet starts at the alpha test, not at the depth address, so the marks are measured from
  // there. The solid colour is its third value at 0x707, which puts the depth address at 0x709,
  // four registers in.
  MarkForRepeat(ctx, out, PatchKind::kDepthAddress, alpha_test::kRegister, kDepthAddress);
  MarkForRepeat(ctx, out, PatchKind::kDepthPitch, alpha_test::kRegister, depth_pitch::kRegister);
  out.Write(alpha_test::kRegister, shadow.alphaTest, shadow.fogControl, shadow.solidColor, shadow.blendFunction,
            shadow.depthAddress, shadow.depthPitch, shadow.depthControl, shadow.depthClearValue,
            shadow.depthTileStatus);
  // The colour address is the third value of the next packet, so its mark lies two registers
  // behind pixel control.
  MarkForRepeat(ctx, out, PatchKind::kColorAddress, pixel_control::kRegister, kColorAddress);
  out.Write(pixel_control::kRegister, shadow.pixelControl, shadow.renderControl, shadow.colorAddress);
  MarkForRepeat(ctx, out, PatchKind::kColorPitch, color_layout::kRegister, color_layout::kRegister);
  out.Write(color_layout::kRegister, shadow.colorLayout, shadow.rasterA, shadow.rasterB);
  WriteStageEnables(out, shadow);
  out.Write(input_format::kRegister, shadow.tcl.inputFormat);
  out.Write(unit_routing::kRegister, shadow.unitRouting);
  G2EmitViewport(ctx, out);
  out.Write(point_raster::kRegister, shadow.pointRaster);
  out.Write(kDepthCache, shadow.depthCache);
  out.Write(stage_word::kRegister, shadow.stageWord);
  // This register has no word in the shadow; each full state sets it to zero.
  out.Write(kRasterExtra, 0u);
}

// The size pairs go with the units in every stream: a rectangle texture cannot be sampled without them.
void WriteEnabledUnits(GlContext& ctx, PacketWriter& out) {
  const G2State& state = G2(ctx);
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    const UnitShadow& words = state.shadow.units[unit];
    const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (texture == nullptr) {
      // Unit 1 can have no texture of its own and still take unit 0's second format word. Its
      // format register, the one after the filter, is then written alone; any other unit without a
      // texture writes nothing.
      if (unit == 1 && state.secondFormat != 0) out.Write(Register{kUnitRegisters[1].first.index + 1}, words.format);
      continue;
    }
    WriteUnitWords(out, unit, words);
    out.Write(kUnitRegisters[unit].environmentColor, words.environmentColor);
    out.Write(kUnitRegisters[unit].border, words.border);
    out.Write(kUnitRegisters[unit].size, words.size);
    // The face words are sent only for a cube map, as other targets have no further faces to
    // address.
    if (texture->targetIndex == kTextureCubeMap) WriteCubeFaces(out, unit, words);
  }
}

void WriteEnabledStages(GlContext& ctx, PacketWriter& out) {
  G2State& state = G2(ctx);
  const RegisterShadow& shadow = state.shadow;
  // Another stream may have run between, so a block that this one leaves out has to be written when it is next used.
  for (auto& sent : state.combinerSent) sent.fill(~0u);
  for (uint32_t block = 0; block < 8; ++block) {
    // A stage that pixel control leaves off is not written, and its combinerSent entry stays at
    // all ones.
    if ((shadow.pixelControl & pixel_control::StageMask(block)) == 0) continue;
    out.Write(CombinerBlock(block), shadow.combiner[block]);
    // Recorded so that a later dirty emit in this stream can leave the block out if it has not
    // changed.
    state.combinerSent[block] = shadow.combiner[block];
  }
  // With this bit clear, neither the auxiliary words nor blocks 8 to 15 are written.
  if (!pixel_control::StageAuxiliaries::Get(shadow.pixelControl)) return;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (HasBit(shadow.stageEnables, unit)) out.Write(kUnitRegisters[unit].auxiliary, shadow.units[unit].auxiliary);
  }
  for (uint32_t k = 0; k < 8; ++k) {
    // The low bits of stageEnables stand for the units, bits 12 to 19 for blocks 8 to 15: bit 14
    // sends block 10.
    if (!HasBit(shadow.stageEnables, 12 + k)) continue;
    out.Write(CombinerBlock(8 + k), shadow.combiner[8 + k]);
    state.combinerSent[8 + k] = shadow.combiner[8 + k];
  }
}

// The line-width register matters to points too. With thin lines and plain points of size 1, no
// test holds and the full state leaves the register out.
bool PointRegisterInUse(const GlContext& ctx) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  return raster_a::WideLines::Get(shadow.rasterA) || ctx.point->aliasedSize > 1 || ctx.point->attenuated ||
         ctx.rasterEnables->Has(RasterEnable::kPointSprite);
}

void WriteEnabledFeatures(GlContext& ctx, PacketWriter& out) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  // A bitmap borrows the stipple unit and may have left its pattern there, so the pattern goes in every stream.
  G2EmitPolygonStipple(ctx, out);
  if (ctx.rasterEnables->Has(RasterEnable::kLineStipple)) out.Write(line_stipple::kRegister, shadow.lineStipple);
  // The test can be enabled on a drawable that has no stencil buffer; the stencil word is then not
  // needed.
  if (ctx.fragmentEnables->Has(FragmentEnable::kStencilTest) && ctx.ancillaryFormat->hasStencil)
    out.Write(stencil::kRegister, shadow.stencil);
  if (ctx.fragmentEnables->Has(FragmentEnable::kColorLogicOp)) out.Write(logic_op::kRegister, shadow.logicOp);
  if (render_control::PlaneMask::Get(shadow.renderControl)) out.Write(kColorMask, shadow.colorMask);
  if (PointRegisterInUse(ctx)) out.Write(line_width::kRegister, shadow.lineWidth);
  if (raster_a::OffsetEnables::Get(shadow.rasterA) != 0) out.Write(kPolygonOffset, shadow.polygonOffset);
  if (render_control::DepthOffsetReset::Get(shadow.renderControl)) {
    // The place recorded is the start of the packet, not its value, unlike the marks that
    // MarkForRepeat makes.
    Hw(ctx).patches->Add(PatchKind::kDepthWindowOffset, out.Position());
    out.Write(kDepthWindowOffset, 0u);
  }
  if (render_control::Blend::Get(shadow.renderControl)) out.Write(kBlendColor, shadow.blendColor);
  if (raster_b::ClipControl::Get(shadow.rasterB)) out.Write(kClipControl, shadow.clipControl);
  G2EmitScissor(ctx, out);
}

// With the hardware transform off, or its block not to be written now, the engine is only told to pass vertices on.
void WriteVertexEngine(GlContext& ctx) {
  G2State& state = G2(ctx);
  TclShadow& tcl = state.shadow.tcl;
  if (!ctx.vertexPathSettings->FastTclEnabled) {
    PacketWriter out = ReservePackets(ctx, SingleRegisterWords(2));
    out.Write(kTclSelect, 0u);
    out.Write(tcl_control::kRegister, tcl_control::kInitial);
    return;
  }
  // The per-draw emitter takes over the whole block only when all four conditions hold. If one
  // fails, such as when the context is being destroyed, only the few control words below are
  // written.
  if (!ctx.beingDestroyed && !state.immediatePath && state.tclReemit && ctx.layerValidation->EmitPerDrawState) {
    ctx.layerValidation->EmitPerDrawState(ctx);
    return;
  }
  {
    PacketWriter out = ReservePackets(ctx, SingleRegisterWords(3));
    out.Write(kTclSelect, 0u);
    out.Write(tcl_control::kRegister, tcl.control);
    tcl_control_b::ClippingOff::Set(tcl.controlB, true);
    out.Write(tcl_control_b::kRegister, 0u);
  }
  // Another context may have used the engine's memory since.
  if (const HardwareLock lock(ctx.SharesObjects); lock) G2EmitVertexShaderState(ctx);
}

}  // namespace

void G2EmitViewport(GlContext& ctx, PacketWriter& out) {
  // xOffset is the second float of Viewport, so this is PacketWords(1), which steps over the
  // header and xScale. The struct is sent as it lies in memory, so its member order is the
  // register order.
  constexpr uint32_t kXOffsetWord = PacketWords(offsetof(Viewport, xOffset) / kWordBytes);
  if (HwPatchingApplies(ctx)) Hw(ctx).patches->Add(PatchKind::kViewport, out.Position() + kXOffsetWord);
  out.Write(kViewport, G2(ctx).shadow.viewport);
}

void G2EmitScissor(GlContext& ctx, PacketWriter& out) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  // One entry serves both scissor packets and marks the start of the first, so the two have to
  // stay adjacent and in this order.
  if (HwPatchingApplies(ctx)) Hw(ctx).patches->Add(PatchKind::kScissor, out.Position());
  out.Write(kScissorFirst, shadow.scissorFirst);
  out.Write(kScissorLast, shadow.scissorLast);
}

void G2EmitPolygonStipple(GlContext& ctx, PacketWriter& out) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  // Entered without the HwPatchingApplies test that the viewport and scissor make, so each stipple
  // that is written has its entry.
  Hw(ctx).patches->Add(PatchKind::kStippleAlignment, out.Position());
  out.Write(stipple_control::kRegister, shadow.stippleControl);
  out.WritePort(kStipplePattern, shadow.stipplePattern);
}

// All three corners lie at the origin, so the triangle has no area and covers no pixel. The caller
// must have reserved room for five packets: the opening word, three positions and the end.
void G2WriteDummyTriangle(PacketWriter& out) {
  out.Write(kTclPrimitive, kDummyPrimitive);
  for (int vertex = 0; vertex < 3; ++vertex) out.Write(kPosition2, 0u, 0u);
  out.Write(kPrimitiveEnd, 0u);
}

void G2ResetRegisterShadow(GlContext& ctx) {
  G2State& state = G2(ctx);
  state.shadow = {};
  state.dirty = {};
  RegisterShadow& shadow = state.shadow;
  shadow.rasterA = ctx.engineSettings->vertexEngineMode ? raster_a::kInitialVertexEngineMode : raster_a::kInitial;
  shadow.rasterB = raster_b::kInitial;
  shadow.unitRouting = unit_routing::kInitial;
  shadow.tcl.control = tcl_control::kInitial;
  // The cleared shadow would leave a mask of zero, which lets no colour bit be written.
  shadow.colorMask = ~0u;
  // All ones stands for a block not yet sent. Left at zero, an all-zero block would seem to have
  // been sent already, and WriteCombiner would drop it.
  for (auto& sent : state.combinerSent) sent.fill(~0u);
  // The layer's own dirty words are clear by now, so it is the core's marks that make validation
  // work out the shadow's words again.
  CoreMarkAllDirty(ctx);
}

void G2EmitDirtyState(GlContext& ctx) {
  G2State& state = G2(ctx);
  PacketWriter out = ReservePackets(ctx, kDirtyStateWords);
  const RegisterShadow& shadow = state.shadow;
  // These five words go out in every dirty emit without a test of the dirty words; the units and
  // groups after them depend on their bits.
  out.Write(alpha_test::kRegister, shadow.alphaTest, shadow.fogControl);
  out.Write(pixel_control::kRegister, shadow.pixelControl);
  out.Write(depth_control::kRegister, shadow.depthControl);
  out.Write(render_control::kRegister, shadow.renderControl);
  WriteDirtyUnits(ctx, out, state.dirty[1], state.dirty[2]);
  WriteDirtyGroups(ctx, out, state.dirty[0]);
  PadToBurst(out, ctx.cursor->CommandBufferStart);
  // Cleared only after both writers have read the words. Cleared any earlier, marked groups would
  // never reach the stream.
  state.dirty = {};
}

void G2EmitFullState(GlContext& ctx) {
  PacketWriter out = ReservePackets(ctx, kFullStateWords);
  ctx.commands->CommandBufferUsed = true;
  WriteFragmentState(ctx, out);
  WriteEnabledUnits(ctx, out);
  WriteEnabledStages(ctx, out);
  // The shader's constants and the bump environment exclude each other: while a fragment shader is
  // active, the bump words are not sent even if the mask is non-zero.
  if (G2FragmentShaderActive(ctx)) {
    G2WriteShaderConstants(ctx, out);
  } else if (G2(ctx).bumpEnvironmentMask != 0) {
    out.Write(kBumpEnvironment, G2(ctx).shadow.bumpEnvironment);
  }
  WriteEnabledFeatures(ctx, out);
  WriteVertexEngine(ctx);
  // WriteVertexEngine has reserved and written packets of its own, so the last words need a new
  // reservation; the first writer's position now lies behind the stream's end.
  PacketWriter tail = ReservePackets(ctx, SingleRegisterWords(2));
  tail.Write(texture_cache::kRegister, G2(ctx).shadow.textureState);
  // While an occlusion test runs, the pixel counter is set back to zero at the end of the full
  // state.
  if (ctx.features->occlusionTestActive) tail.Write(pixel_counter::kValue, 0u);
}

void G2EmitTextureUnitControl(GlContext& ctx, int unit) {
  const RegisterShadow& shadow = G2(ctx).shadow;
  // Exact room for one packet of two registers and one of a single register, so a further word
  // needs a larger reservation.
  PacketWriter out = ReservePackets(ctx, PacketWords(2) + PacketWords(1));
  out.Write(alpha_test::kRegister, shadow.alphaTest, shadow.fogControl);
  // The unit is used as an index without a check, so it has to lie from 0 to kTextureUnits - 1.
  out.Write(kUnitRegisters[unit].Address(), shadow.units[unit].address);
}

}  // namespace zrv::gl
