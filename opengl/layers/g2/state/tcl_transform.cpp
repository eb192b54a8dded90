#include "opengl/layers/g2/state/tcl_transform.h"

#include <array>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/state/tcl_matrices.h"
#include "opengl/state/array_state.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The vertices come transformed: the engine passes them on with its block suspended.
void EmitProcessorState(GlContext& ctx) {
  TclShadow& tcl = G2(ctx).shadow.tcl;
  tcl_control_b::ClippingOff::Set(tcl.controlB, true);
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(3));
  out.Write(kTclSelect, 0u);
  out.Write(tcl_control::kRegister, tcl.control);
  out.Write(tcl_control_b::kRegister, 0u);
}

constexpr std::array<ContextProc, static_cast<size_t>(VertexMode::kCount)> kVertexModeEmitters{
    G2EmitTransformMatrices,
    EmitProcessorState,
};

// The arrays in the order of their fields, each with the attribute slot that names it to the engine.
struct ArrayField {
  uint32_t array;
  uint32_t attribute;
  bool normalise;
};
constexpr std::array<ArrayField, 4> kLeadingFields{{
    {kVertexArray, kPositionSource, false},
    {kNormalArray, kNormalSource, true},
    {kColorArray, kColorSource, true},
    {kSecondaryColorArray, kSecondaryColorSource, true},
}};

}  // namespace

// Every matrix that the engine reads is sent again when one of them changes. A running program reads none of them,
// and its constants lie where they would go.
void G2FlushTclState(GlContext& ctx) {
  if (!G2(ctx).shaderEngine.active) G2EmitTransformMatrices(ctx);
}

// The engine does not blend vertices (validation hands blended vertices to the processor); its control word still
// says whether blending is on, so that a word read back agrees with the state.
void G2UpdateVertexBlendState(GlContext& ctx) {
  using namespace tcl_control_b;
  G2State& state = G2(ctx);
  const bool blending = ctx.vertexEnables->Has(VertexEnable::kVertexBlend);
  VertexBlend::Set(state.shadow.tcl.controlB, blending);
  WeightSumUnity::Set(state.shadow.tcl.controlB, blending && ctx.vertexEnables->Has(VertexEnable::kWeightSumUnity));
  state.dirty[0] |= dirty0::kTclControlB;
}

void G2ResetHardwareState(GlContext& ctx) {
  G2State& state = G2(ctx);
  TclShadow& tcl = state.shadow.tcl;
  tcl.outputFormat = {output_format::kInitial, 0};
  tcl.outputRouting[0] = kInitialOutputRouting[0];
  state.dirty[0] |= dirty0::kOutputFormat;
}

void G2SetupArrayFormats(GlContext& ctx) {
  G2(ctx).arrayFormat = {};
  const auto add = [&](uint32_t array, uint32_t attribute, bool normalise) {
    if (!HasBit(ctx.arrays->EnabledArrays, array)) return;
    const ArraySource& source = ctx.arrays->ArrayRecords[array];
    G2AddVertexArrayFormat(ctx, attribute, source.type, static_cast<uint32_t>(source.size), normalise);
  };
  for (const ArrayField& field : kLeadingFields) add(field.array, field.attribute, field.normalise);
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) add(kTexCoordArray + unit, kTexCoordSource + unit, false);
  G2FinishVertexArrayFormat(ctx);
  G2EmitVertexArrayFormat(ctx);
}

void G2EmitVertexModeState(GlContext& ctx) { kVertexModeEmitters[static_cast<size_t>(G2(ctx).vertexMode)](ctx); }

void G2SetVertexMode(GlContext& ctx, VertexMode mode) {
  G2State& state = G2(ctx);
  if (state.vertexMode == mode) return;
  state.vertexMode = mode;
  if (mode == VertexMode::kFixedFunction) {
    G2ResetHardwareState(ctx);
    CallIfSet(ctx.layerValidation->EmitPerDrawState, ctx);
  } else {
    G2EmitVertexModeState(ctx);
  }
}

}  // namespace zrv::gl
