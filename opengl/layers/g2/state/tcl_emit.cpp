/*
 * Rebuilds the vertex engine's state in the command stream, mostly from the values that the update
 * hooks have left in the shadow. The control word goes first, then one block of registers, then
 * the constants of the features that are enabled, and after them the current attributes and the
 * vertex formats. The order matters, because later packets replace what earlier ones wrote, and so
 * the state of a running vertex program comes last. The hooks must already have brought the shadow
 * up to date.
 */
#include "opengl/layers/g2/state/tcl_emit.h"

#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/draw/material_entries.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_state.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/clip_planes.h"
#include "opengl/layers/g2/state/hooks.h"
#include "opengl/layers/g2/state/tcl_lighting.h"
#include "opengl/layers/g2/state/tcl_matrices.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/layers/g2/state/tcl_transform.h"
#include "opengl/layers/g2/validate/paths.h"
#include "opengl/state/current_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/transform_enables.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The room that WriteBlock reserves, packet headers included; a packet added or widened there must
// be counted here too.
constexpr uint32_t kBlockWords = 53;
constexpr std::array kVectorPortOnes{1.0f, 1.0f, 1.0f, 1.0f};

// The four words of kTclLightFlags, each the pair of two halves, the high half second.
std::array<uint32_t, 4> HalfPairWords(const TclShadow& tcl) {
  // Light k has its flags in pair k / 2, half k % 2, so light 3 fills the high half of word 1. The
  // halves 0x0003 and 0x0005 make 0x00050003.
  std::array<uint32_t, 4> words{};
  for (size_t i = 0; i < words.size(); ++i) words[i] = tcl.halfPairs[i][0] | uint32_t{tcl.halfPairs[i][1]} << 16;
  return words;
}

void WriteBlock(GlContext& ctx) {
  TclShadow& tcl = G2(ctx).shadow.tcl;
  // The bit is cleared in the shadow itself, so later writes of this word from the shadow agree
  // with the block.
  tcl_control_b::ClippingOff::Set(tcl.controlB, false);
  PacketWriter out = ReservePackets(ctx, kBlockWords);
  out.Write(input_format::kRegister, tcl.inputFormat, tcl.outputFormat);
  out.Write(clip_mask::kRegister, tcl.clipMask);
  out.Write(color_select::kRegister, tcl.colorSourceSelect);
  out.Write(tessellation::kRegister, tcl.tessellation);
  out.Write(kInputRouting, tcl.inputRouting);
  out.Write(kOutputRouting, tcl.outputRouting);
  out.Write(light_control::kRegister, tcl.lightControl, HalfPairWords(tcl));
  out.Write(kTclLimits, tcl.limits);
  out.Write(tcl_control_b::kRegister, tcl.controlB, tcl.outputControl);
  out.Write(kVectorPortIndex, kVectorPortRow);
  out.WritePort(kVectorPortData, kVectorPortOnes);
  out.Write(tcl_flush::kRegister, tcl_flush::kAll);
}

}  // namespace

void G2EmitPerDrawState(GlContext& ctx) {
  G2State& state = G2(ctx);
  const TclShadow& tcl = state.shadow.tcl;
  state.tclReemit = !state.blendControlSource;
  {
    // The scope ends this writer before the calls below reserve room of their own.
    PacketWriter out = ReservePackets(ctx, SingleRegisterWords(2));
    out.Write(kTclSelect, 0u);
    out.Write(tcl_control::kRegister, tcl.control);
  }
  const bool fog = ctx.fogEnables->Has(FogEnable::kFixedFog);
  if (fog) G2EmitFogConstants(ctx);
  WriteBlock(ctx);

  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  // The order counts: the first call sends the kept vectors of each enabled light, and the second
  // replaces those of lights at infinity with vectors chosen again from the present derived
  // values.
  if (lit) {
    G2EmitLightingConstants(ctx);
    G2EmitLightVectors(ctx);
    G2UpdateMaterialState(ctx);
  }
  if (ctx.transformEnables->ClipPlaneEnables != 0) G2EmitClipPlanes(ctx);
  if (ctx.patchEnables->Has(PatchEnable::kPnTriangles)) G2EmitCurvettaConstants(ctx);
  // The sprites' rows, only while the engine draws the points.
  if (ctx.rasterEnables->Has(RasterEnable::kPointSprite) && !G2LeavesPrimitiveToProcessor(ctx, GL_POINTS))
    G2EmitPointParameters(ctx);
  G2EmitCurrentAttributes(ctx);
  if (!lit) {
    PacketWriter out = ReservePackets(ctx, PacketWords(4));
    out.Write(kSecondaryColor, ctx.current->secondaryColor);
  }
  // Here the processor works out the factor, from the current coordinate and the present fog
  // parameters.
  if (fog && ctx.fog->coordinateSource == GL_FOG_COORDINATE) {
    PacketWriter out = ReservePackets(ctx, SingleRegisterWords(1));
    out.Write(kFogFactor, G2FogFactor(ctx, ctx.current->fogCoord));
  }
  G2EmitVertexModeState(ctx);
  {
    PacketWriter out = ReservePackets(ctx, PacketWords(4));
    // WriteBlock has sent these already; this second write takes the shadow as it stands after the
    // calls in between.
    out.Write(kTclLimits, tcl.limits[0], tcl.limits[1], tcl.limits[2], tcl.limits[3]);
  }
  G2EmitVertexArrayFormat(ctx);
  // The fixed functions' block and constants have overwritten the running program's.
  if (const HardwareLock lock(ctx.SharesObjects); lock) G2EmitVertexShaderState(ctx);
}

}  // namespace zrv::gl
