#include "opengl/layers/g1/state/emit.h"

#include <utility>

#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/common/burst_padding.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_words_of.h"
#include "opengl/layers/g1/state/line_stipple.h"
#include "opengl/layers/g1/state/tcl.h"
#include "opengl/layers/g1/state/tcl_memory_writes.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {
namespace {

using namespace g1;
using namespace texture_unit;

// No run of the two emitters below writes a word of the shadow more than once, or a header for each of more than its
// words. The rest is for the few registers that have no shadow or are repeated, and for the padding.
constexpr uint32_t kMostStateWords = 2 * kWordsOf<RegisterShadow> + 32 + PacketWriter::kBurstPadWords;

// Marks a word of the packet that is written next, if the stream is to run a second time.
void MarkForRepeat(GlContext& ctx, const PacketWriter& out, PatchKind kind, Register first, Register marked) {
  if (HwRepeatsPass(ctx)) Hw(ctx).patches->Add(kind, out.Position() + PacketWords(marked.index - first.index));
}

void MarkDepthSurface(GlContext& ctx, const PacketWriter& out, Register first) {
  MarkForRepeat(ctx, out, PatchKind::kDepthAddress, first, kDepthAddress);
  MarkForRepeat(ctx, out, PatchKind::kDepthPitch, first, kDepthLayout);
}

void WriteColorAddress(GlContext& ctx, PacketWriter out) {
  MarkForRepeat(ctx, out, PatchKind::kColorAddress, kColorAddress, kColorAddress);
  out.Write(kColorAddress, G1(ctx).shadow.colorAddress);
}

void WriteCubeFaces(PacketWriter out, const RegisterShadow& shadow, uint32_t unit) {
  out.Write(kUnitRegisters[unit].cubeSize, shadow.units[unit].cubeSize);
  out.Write(kUnitRegisters[unit].cubeFaces, shadow.units[unit].cubeFaces);
}

void WriteRectangle(PacketWriter out, const RegisterShadow& shadow, uint32_t unit) {
  out.Write(kUnitRegisters[unit].rectangle, shadow.units[unit].rectangle);
}

// The pattern must not change under polygons that are still being drawn.
void ReloadPolygonStipple(GlContext& ctx, PacketWriter out) {
  out.Write(wait_until::kRegister, wait_until::k3dIdle);
  G1EmitPolygonStipple(ctx, out);
}

// The dirty groups.

void WriteAlwaysDirty(PacketWriter out, const RegisterShadow& shadow) {
  out.Write(depth_control::kRegister, shadow.depthControl);
  out.Write(color_control::kRegister, shadow.colorControl);
  out.Write(alpha_test::kRegister, shadow.alphaTest);
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    out.Write(kUnitRegisters[unit].combine, shadow.units[unit].combine);
  }
  out.Write(setup_control::kRegister, shadow.setupControl);
  out.Write(coordinate_mode::kRegister, shadow.coordinateMode);
}

void WriteDirtyTextures(PacketWriter out, const RegisterShadow& shadow, Flags<RegisterGroup> dirty) {
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (!dirty.Has(TextureGroup(unit))) continue;
    out.Write(kUnitRegisters[unit].filter, shadow.units[unit].sampler);
    out.Write(kUnitRegisters[unit].factor, shadow.units[unit].factor);
    out.Write(kUnitRegisters[unit].border, shadow.units[unit].border);
  }
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (dirty.Has(RectangleGroup(unit))) WriteRectangle(out, shadow, unit);
  }
}

void WriteSurfaces(GlContext& ctx, PacketWriter out, const RegisterShadow& shadow) {
  MarkDepthSurface(ctx, out, kDepthAddress);
  out.Write(kDepthAddress, shadow.depthAddress, shadow.depthLayout);
  out.Write(kDepthClearValue, shadow.depthClearValue, shadow.depthTileStatus);
  MarkForRepeat(ctx, out, PatchKind::kColorPitch, kColorLayout, kColorLayout);
  out.Write(kColorLayout, shadow.colorLayout);
  if (color_control::OffsetDepth::Get(shadow.colorControl)) G1EmitRegister758Reset(ctx, out);
}

void WriteDirtyPipeline(GlContext& ctx, PacketWriter out, const RegisterShadow& shadow, Flags<RegisterGroup> dirty) {
  using enum RegisterGroup;
  if (dirty.Has(kBlend)) {
    out.Write(blend_control::kRegister, shadow.blendControl);
    out.Write(logic_op::kRegister, shadow.logicOp);
  }
  if (dirty.Has(kPolygonOffset)) out.Write(g1::kPolygonOffset, shadow.offsetFactor, shadow.offsetUnits);
  if (dirty.Has(kTclControl)) out.Write(tcl_control::kRegister, shadow.tcl.control);
  if (dirty.Has(kFastTrilinear)) out.Write(g1::kFastTrilinear, shadow.fastTrilinear);
  if (dirty.Has(kStencilValues)) out.Write(stencil_values::kRegister, shadow.stencilValues);
  if (dirty.Has(kPlaneMask)) out.Write(g1::kPlaneMask, shadow.planeMask);
  if (dirty.Has(kFogColor)) out.Write(g1::kFogColor, shadow.fogColor);
  if (dirty.Has(kSurfaces)) WriteSurfaces(ctx, out, shadow);
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (dirty.Has(CubeGroup(unit))) WriteCubeFaces(out, shadow, unit);
  }
  if (dirty.Has(kLineStipple)) out.Write(line_stipple::kRegister, shadow.lineStipple);
  if (dirty.Has(kLineWidth)) out.Write(line_width::kRegister, shadow.lineWidth);
  if (dirty.Has(kScissor)) G1EmitScissor(ctx, out);
  if (dirty.Has(kViewport)) G1EmitViewportTransform(ctx, out, shadow.viewport);
  if (dirty.Has(kBumpMatrix)) out.Write(g1::kBumpMatrix, shadow.bumpMatrix);
  if (dirty.Has(kPolygonStipple)) ReloadPolygonStipple(ctx, out);
}

// The full state. A register that is left out here is not in use, and the hook that puts it to use marks it dirty.

void WriteFragmentState(GlContext& ctx, PacketWriter out, const RegisterShadow& shadow) {
  MarkDepthSurface(ctx, out, alpha_test::kRegister);
  out.Write(alpha_test::kRegister, shadow.alphaTest, shadow.fogColor, shadow.solidColor, shadow.blendControl,
            shadow.depthAddress, shadow.depthLayout, shadow.depthControl, shadow.depthClearValue,
            shadow.depthTileStatus);
  out.Write(kFastTrilinear, shadow.fastTrilinear);
  if (const DrawableBuffer* depth = ctx.drawable ? HwDepthBuffer(ctx) : nullptr; depth && depth->hasCompressedArea) {
    out.Write(kCompressedDepthClearValue, shadow.depthClearValue, shadow.depthTileStatus);
    out.Write(kDepthWindowOffset, 0u);
  }
  MarkForRepeat(ctx, out, PatchKind::kColorAddress, enables::kRegister, kColorAddress);
  out.Write(enables::kRegister, shadow.enables, shadow.colorControl, shadow.colorAddress);
  MarkForRepeat(ctx, out, PatchKind::kColorPitch, kColorLayout, kColorLayout);
  out.Write(kColorLayout, shadow.colorLayout, shadow.setupControl, shadow.coordinateMode);
}

// The third dimension of a 3D texture has its sampler switched on like any other.
void WriteEnabledTextures(PacketWriter out, const RegisterShadow& shadow) {
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if ((shadow.enables & enables::Sampler(unit)) == 0) continue;
    const TextureUnitShadow& words = shadow.units[unit];
    out.Write(kUnitRegisters[unit].filter, words.sampler, words.combine, words.factor);
    out.Write(kUnitRegisters[unit].border, words.border);
    if (texture_format::CubeMap::Get(words.sampler.format)) WriteCubeFaces(out, shadow, unit);
    if (texture_format::Rectangle::Get(words.sampler.format)) WriteRectangle(out, shadow, unit);
  }
}

void WriteEnabledFeatures(GlContext& ctx, PacketWriter out, const RegisterShadow& shadow) {
  const uint32_t color = shadow.colorControl;
  if (enables::LineStipple::Get(shadow.enables)) out.Write(line_stipple::kRegister, shadow.lineStipple);
  if (color_control::StencilTest::Get(color)) out.Write(stencil_values::kRegister, shadow.stencilValues);
  if (color_control::LogicOp::Get(color)) out.Write(logic_op::kRegister, shadow.logicOp);
  if (color_control::PlaneMask::Get(color)) out.Write(kPlaneMask, shadow.planeMask);
  if (setup_control::WideLines::Get(shadow.setupControl)) out.Write(line_width::kRegister, shadow.lineWidth);
  if (shadow.setupControl & setup_control::kAnyOffset)
    out.Write(kPolygonOffset, shadow.offsetFactor, shadow.offsetUnits);
  if (color_control::OffsetDepth::Get(color)) G1EmitRegister758Reset(ctx, out);
  // A run of lines switches the stipple off in the shadow for its own duration, and may span streams.
  if (ctx.rasterEnables->Has(RasterEnable::kPolygonStipple)) ReloadPolygonStipple(ctx, out);
}

}  // namespace

void G1EmitDirtyState(GlContext& ctx) {
  PacketWriter out = ReservePackets(ctx, kMostStateWords);
  const RegisterShadow& shadow = G1(ctx).shadow;
  const Flags<RegisterGroup> dirty = std::exchange(G1(ctx).dirty, {});

  WriteAlwaysDirty(out, shadow);
  if (dirty.Has(RegisterGroup::kTclOutput))
    out.Write(kTclOutputFormat, shadow.tcl.outputFormat, shadow.tcl.outputSelect);
  WriteDirtyTextures(out, shadow, dirty);
  out.Write(enables::kRegister, shadow.enables);
  WriteDirtyPipeline(ctx, out, shadow, dirty);
  WriteColorAddress(ctx, out);
  PadToBurst(out, ctx.cursor->CommandBufferStart);
}

void G1EmitFullState(GlContext& ctx) {
  PacketWriter out = ReservePackets(ctx, kMostStateWords);
  const RegisterShadow& shadow = G1(ctx).shadow;
  ctx.commands->CommandBufferUsed = true;

  WriteFragmentState(ctx, out, shadow);
  WriteEnabledTextures(out, shadow);
  WriteEnabledFeatures(ctx, out, shadow);
  G1EmitScissor(ctx, out);
  G1EmitViewportTransform(ctx, out, shadow.viewport);
  if (enables::Bump::Get(shadow.enables)) {
    out.Write(enables::kRegister, shadow.enables);
    out.Write(kBumpMatrix, shadow.bumpMatrix);
  }
  if (ctx.vertexPathSettings->FastTclEnabled && !ctx.path->SoftwareTransformActive) G1EmitPerDrawState(ctx);
  WriteColorAddress(ctx, ReservePackets(ctx, SingleRegisterWords(1)));
  if (ctx.features->occlusionTestActive) WriteRegisters(ctx, pixel_counter::kValue, 0u);
}

void G1EmitPerDrawState(GlContext& ctx) {
  const RegisterShadow& shadow = G1(ctx).shadow;
  WriteRegisters(ctx, kTclOutputFormat, shadow.tcl);
  G1WriteTclMemory(ctx, tcl_memory::kScalarIndex, tcl_memory::kGuardBandScalars, 1, shadow.guardBand);
  G1UploadTclLighting(ctx);
  if (ctx.fogEnables->Has(FogEnable::kFixedFog)) G1UploadTclFogVector(ctx);
  G1EmitClipPlanes(ctx);
  G1UploadTclMatrices(ctx);
}

// Writing the address, even an unchanged one, makes the unit forget the texels that it has cached.
void G1EmitTextureUnitControl(GlContext& ctx, int unit) {
  uint32_t& address = G1(ctx).shadow.units[unit].sampler.address;
  if (const TextureObject* texture = ctx.unitTextures->unitTexture[unit]) address = WordsOf(*texture).sampler.address;
  WriteRegisters(ctx, kUnitRegisters[unit].address, address);
}

void G1SetLineStippleMode(GlContext& ctx, StippledLineKind kind) {
  if (!G1LineStippleActive(ctx)) return;
  RegisterShadow& shadow = G1(ctx).shadow;
  line_stipple::AutoReset::Set(shadow.lineStipple, kind == StippledLineKind::kLines);
  line_stipple::Bit::Set(shadow.lineStipplePosition, 0);
  line_stipple::Repeat::Set(shadow.lineStipplePosition, 1);
  WriteRegisters(ctx, line_stipple::kRegister, shadow.lineStipple, shadow.lineStipplePosition);
}

void G1EmitViewportTransform(GlContext& ctx, PacketWriter out, const Viewport& viewport) {
  constexpr uint32_t kXOffsetWord = PacketWords(offsetof(Viewport, xOffset) / kWordBytes);
  if (HwPatchingApplies(ctx)) Hw(ctx).patches->Add(PatchKind::kViewport, out.Position() + kXOffsetWord);
  out.Write(kViewport, viewport);
}

void G1EmitScissor(GlContext& ctx, PacketWriter out) {
  const RegisterShadow& shadow = G1(ctx).shadow;
  if (HwPatchingApplies(ctx)) Hw(ctx).patches->Add(PatchKind::kScissor, out.Position());
  out.Write(kScissorFirst, shadow.scissorFirst);
  out.Write(kScissorLast, shadow.scissorLast);
}

void G1EmitPolygonStipple(GlContext& ctx, PacketWriter out) {
  const RegisterShadow& shadow = G1(ctx).shadow;
  Hw(ctx).patches->Add(PatchKind::kStippleAlignment, out.Position());
  out.Write(kStippleControl, shadow.stippleControl);
  out.WritePort(kStipplePattern, shadow.stipplePattern);
}

void G1EmitRegister758Reset(GlContext& ctx, PacketWriter out) {
  Hw(ctx).patches->Add(PatchKind::kDepthWindowOffset, out.Position());
  out.Write(kDepthWindowOffset, 0u);
}

}  // namespace zrv::gl
