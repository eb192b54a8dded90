// Position and normal, with and without vertex blending.
#include <algorithm>

#include "opengl/shading/fixed/emitter.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {
namespace {

using enum ConstantKind;
using enum TemporaryKind;
using StreamRegisters = std::array<int32_t, kVertexStreamSlots>;

// A position needs all four rows. A normal needs three, so the w lane of a blended normal is never
// written.
constexpr uint32_t kPositionRows = 4;
constexpr uint32_t kNormalRows = 3;

// Shares 1/w through `Once`. `w` has to be something the program can read, so callers pass a
// scratch scalar or an input, not the position output.
void KeepOneOverW(Emitter& emit, const VpValue& w) {
  Once(emit, emit.values.oneOverW, kScalar, [&](const VpValue& value) { emit.Rcp(value, w); });
}

// Outputs cannot be read back, so a position that is needed twice goes through a temporary.
// `emitRow(to, row)` computes one component.
template <typename EmitRow>
void WriteClipPosition(Emitter& emit, PositionInterpolant interpolant, EmitRow emitRow) {
  const VpValue output = emit.PositionOutput();
  const VpValue copy = interpolant ? emit.TexCoordOutput(*interpolant) : VpValue{};
  std::optional<ScratchRegister> held;
  // With an interpolant the rows go to a scratch register, which `held` keeps reserved until both
  // copies at the end are emitted. Without one they go straight to the output and no register is
  // taken.
  const VpValue position = interpolant ? held.emplace(emit) : output;

  for (uint32_t row : {kX, kY, kZ}) emitRow(position.Lane(row), row);
  // The reciprocal has to read w, and `position` may be the write-only output. So w is computed in
  // a scratch scalar first, then copied to its lane and inverted.
  if (emit.builder.oneOverW) {
    const ScratchScalar w(emit);
    emitRow(w, kW);
    emit.Copy(position.Lane(kW), w);
    KeepOneOverW(emit, w);
  } else {
    emitRow(position.Lane(kW), kW);
  }

  if (!interpolant) return;
  emit.Copy(output, position);
  emit.Copy(copy, position);
}

// Each clip component is one four-component dot product of a matrix row and the vector, so it can
// be written directly to an output lane.
VpResult TransformToClipSpace(Emitter& emit, const VpValue& matrix, const VpValue& vector,
                              PositionInterpolant interpolant) {
  WriteClipPosition(emit, interpolant, [&](const VpValue& to, uint32_t row) { emit.Dp4(to, matrix.Row(row), vector); });
  return emit.Result();
}

// Lane n holds the weight of vertex unit n. Giving the unused lanes a zero select lets a full
// four-component dot product with the weights serve any number of units.
VpValue RequireWeights(Emitter& emit, const VertexBlend& blend) {
  return Once(emit, emit.values.weights, kWhole, [&](const VpValue& weights) {
    // The weights of units that take no part are zero.
    VpValue given = emit.Input(emit.builder.inputs.weights);
    for (uint32_t unit = blend.weightCount; unit < kVertexUnitSlots; ++unit) given.source.selects[unit] = kVeSelectZero;
    emit.Copy(weights, given);
    // The remainder is the dot product of (-1,-1,-1,1) and (x,y,z,1), which is 1-x-y-z. With two
    // given weights of 0.5 and 0.3, z is still zero from the copy above and receives 0.2. The copy
    // must therefore come first.
    if (blend.UnitCount() > blend.weightCount) {
      emit.Dp4(weights.Lane(blend.weightCount), weights["1111"].Negated(kVpXyzLanes), weights["xyz1"]);
    }
  });
}

// One vector, transformed by each vertex unit and weighted.
class BlendedTransform {
 public:
  BlendedTransform(Emitter& emit, const VertexBlend& blend, ConstantKind matrix, const StreamRegisters& inputs)
      : emit_(emit), ofNormal_(matrix == kNormalMatrix) {
    // `count_` stays 0 when the check fails, so the loops here and in EmitRow never index past the
    // per-unit arrays.
    if (emit.Check(blend.weightCount <= kVertexUnitSlots, VPB_ERR_INVALID)) count_ = blend.UnitCount();
    for (uint32_t unit = 0; unit < count_; ++unit) {
      // `streams` names the input that feeds each unit. It is checked before it indexes `inputs`.
      if (!emit.Check(blend.streams[unit] < inputs.size(), VPB_ERR_RANGE)) continue;
      vectors_[unit] = emit.Input(inputs[blend.streams[unit]]);
      matrices_[unit] = emit.Constant(matrix, unit);
    }
    weights_ = RequireWeights(emit, blend);
  }

  // Collects one dot product per unit in the lanes of a scratch register, then weights them all
  // with a single dot product. For two units that is (a,b,0,0) · (w0,w1,0,0) = a*w0 + b*w1.
  // Because `to` is written once and never read, it may be an output.
  void EmitRow(const VpValue& to, uint32_t row) {
    const ScratchRegister byUnit(emit_);
    VpValue written = byUnit["0000"];  // the other lanes could hold anything, and zero times NaN is not zero
    for (uint32_t unit = 0; unit < count_; ++unit) {
      const VpValue matrixRow = matrices_[unit].Row(row);
      // A normal takes the three-component product, so neither its w nor the fourth matrix column
      // contributes.
      ofNormal_ ? emit_.Dp3(byUnit.Lane(unit), matrixRow, vectors_[unit])
                : emit_.Dp4(byUnit.Lane(unit), matrixRow, vectors_[unit]);
      // A lane becomes readable only after its unit has been written. The rest keep selecting
      // zero.
      written.source.selects[unit] = unit;
    }
    emit_.Dp4(to, written, weights_);
  }

  void EmitRows(const VpValue& to, uint32_t rows) {
    for (uint32_t row = 0; row < rows; ++row) EmitRow(to.Lane(row), row);
  }

  // Two instructions shorter than the general form.
  void EmitTwoUnits(const VpValue& to) {
    // Transforms the whole vector by both matrices and then blends: 4 + 4 + MUL + MAD makes 10
    // instructions, where four calls of EmitRow need 4 * 3 = 12.
    const ScratchRegister first(emit_), second(emit_);
    emit_.Transform(first, matrices_[0], vectors_[0]);
    emit_.Transform(second, matrices_[1], vectors_[1]);
    emit_.Mul(to, weights_["xxxx"], first);
    // MAD reads back what MUL has just written, so `to` must be a temporary. That is why the clip
    // position goes through EmitRow even for two units.
    emit_.Mad(to, weights_["yyyy"], second, to);
  }

 private:
  Emitter& emit_;
  bool ofNormal_;
  uint32_t count_ = 0;
  std::array<VpValue, kVertexUnitSlots> matrices_{};
  std::array<VpValue, kVertexUnitSlots> vectors_{};
  VpValue weights_;
};

VpValue RequireBlendedEyePosition(Emitter& emit, const VertexBlend& blend) {
  return Once(emit, emit.values.eyePosition, kWhole, [&](const VpValue& eye) {
    BlendedTransform transform(emit, blend, kModelview, emit.builder.inputs.positions);
    // The short form covers exactly two units, counting the one that takes the remainder. Any
    // other count goes row by row.
    blend.UnitCount() == 2 ? transform.EmitTwoUnits(eye) : transform.EmitRows(eye, kPositionRows);
  });
}

// Yields the eye-space normal if the state needs one, and the vertex's own normal otherwise. In
// the first case the stage that writes `eyeNormal` has to run earlier.
VpValue UnadjustedNormal(Emitter& emit) {
  if (emit.state.needs.eyeNormal) return emit.Present(emit.values.eyeNormal);
  return emit.Input(emit.builder.inputs.normals[0])["xyz0"];
}

// The eye normal is scaled in place.
void ScaleNormal(Emitter& emit, VpValue& shared, const VpValue& factor, const VpValue& normal) {
  // An input register cannot be written, so an untransformed normal gets a new temporary. With an
  // eye normal, `shared` and `eyeNormal` end up naming the same register, and later readers of
  // either see the scaled vector.
  const VpValue scaled = emit.state.needs.eyeNormal ? normal : emit.Temporary(kVector3);
  emit.Mul(scaled, factor, normal);
  // The shared value is published only if everything so far was emitted without error.
  if (emit.Result() == VPB_OK) shared = scaled;
}

}  // namespace

VertexBlend ProgCurrentVertexBlend(const GlContext& ctx) {
  // Testing for zero units here also keeps the subtraction below from wrapping around.
  if (!ctx.vertexEnables->Has(VertexEnable::kVertexBlend) || ctx.vertexBlend->VertexUnitCount == 0) return {};
  const bool sumsToOne = ctx.vertexEnables->Has(VertexEnable::kWeightSumUnity);
  // `VertexUnitCount` includes the unit that takes the remainder: 3 units summing to one give 2
  // weights, and `UnitCount` answers 3 again. One unit summing to one gives no weights, so
  // IsActive is false and the plain transform is used.
  return {ctx.vertexBlend->VertexUnitCount - (sumsToOne ? 1 : 0), sumsToOne, ctx.vertexBlend->VertexSources};
}

// Reads the blend state itself, so callers need not know whether blending is on. Both paths fill
// the same shared `eyePosition`.
VpValue RequireEyePosition(Emitter& emit) {
  const VertexBlend blend = ProgCurrentVertexBlend(emit.ctx);
  if (blend.IsActive()) return RequireBlendedEyePosition(emit, blend);
  return Once(emit, emit.values.eyePosition, kWhole, [&](const VpValue& eye) {
    emit.Transform(eye, emit.Constant(kModelview), emit.Input(emit.builder.inputs.positions[0]));
  });
}

VpValue RequireEyeDirection(Emitter& emit) {
  const VpValue eye = RequireEyePosition(emit);
  return Once(emit, emit.values.eyeDirection, kVector3, [&](const VpValue& direction) {
    const ScratchScalar inverseDistance(emit);
    // The direction is the eye position divided by its length: (3,0,4) gives 25, then 1/5, then
    // (0.6,0,0.8). The w lane is set to zero.
    emit.Dp3(inverseDistance, eye, eye);
    emit.Rsq(inverseDistance, inverseDistance);
    emit.Mul(direction, inverseDistance, eye["xyz0"]);
  });
}

// Normalising comes before rescaling because it gives unit length whatever the scale was. The
// stage that produces the chosen value has to be emitted before its readers.
VpValue ChosenNormal(Emitter& emit) {
  if (emit.state.needs.normalize) return emit.Present(emit.values.normalizedNormal);
  if (emit.ctx.transformEnables->Has(TransformEnable::kRescaleNormal)) return emit.Present(emit.values.rescaledNormal);
  return UnadjustedNormal(emit);
}

VpResult ProgEmitPositionCopy(VertexProgramBuilder& builder, PositionInterpolant interpolant) {
  Emitter emit(builder);
  const VpValue output = emit.PositionOutput();
  const VpValue position = emit.Input(builder.inputs.positions[0]);
  const VpValue copy = interpolant ? emit.TexCoordOutput(*interpolant) : VpValue{};

  emit.Copy(output, position);
  // Inputs can be read any number of times, so 1/w and the second copy both come from the input
  // and need no scratch register.
  if (builder.oneOverW) KeepOneOverW(emit, position["wwww"]);
  if (interpolant) emit.Copy(copy, position);
  return emit.Result();
}

VpResult ProgEmitClipPosition(VertexProgramBuilder& builder, PositionInterpolant interpolant) {
  Emitter emit(builder);
  return TransformToClipSpace(emit, emit.Constant(kComposite), emit.Input(builder.inputs.positions[0]), interpolant);
}

// Multiplies the shared eye position by the projection alone, which saves work when another stage
// needs the eye position too. It also covers blending, since RequireEyePosition picks the path.
VpResult ProgEmitClipPositionFromEye(VertexProgramBuilder& builder, PositionInterpolant interpolant) {
  Emitter emit(builder);
  const VpValue projection = emit.Constant(kProjection);
  return TransformToClipSpace(emit, projection, RequireEyePosition(emit), interpolant);
}

VpResult ProgEmitBlendWeights(VertexProgramBuilder& builder, const VertexBlend& blend) {
  Emitter emit(builder);
  RequireWeights(emit, blend);
  return emit.Result();
}

VpResult ProgEmitBlendedClipPosition(VertexProgramBuilder& builder, const VertexBlend& blend,
                                     PositionInterpolant interpolant) {
  Emitter emit(builder);
  BlendedTransform transform(emit, blend, kComposite, builder.inputs.positions);
  // Each unit has its own composite matrix, so the blend happens directly in clip space and no eye
  // position is produced.
  WriteClipPosition(emit, interpolant, [&](const VpValue& to, uint32_t row) { transform.EmitRow(to, row); });
  return emit.Result();
}

VpResult ProgEmitBlendedEyePosition(VertexProgramBuilder& builder, const VertexBlend& blend) {
  Emitter emit(builder);
  RequireBlendedEyePosition(emit, blend);
  return emit.Result();
}

VpResult ProgRequireBlendedEyeNormal(VertexProgramBuilder& builder, const VertexBlend& blend) {
  Emitter emit(builder);
  Once(emit, builder.values.eyeNormal, kVector3, [&](const VpValue& normal) {
    BlendedTransform(emit, blend, kNormalMatrix, builder.inputs.normals).EmitRows(normal, kNormalRows);
  });
  return emit.Result();
}

VpResult ProgEmitEyeNormal(VertexProgramBuilder& builder) {
  Emitter emit(builder);
  Once(emit, builder.values.eyeNormal, kVector3, [&](const VpValue& normal) {
    // The zero w lanes keep any translation in the matrix away from the normal.
    emit.Transform(normal, emit.Constant(kNormalMatrix)["xyz0"], emit.Input(builder.inputs.normals[0])["xyz0"],
                   kNormalRows);
  });
  return emit.Result();
}

VpResult ProgEmitRescaledNormal(VertexProgramBuilder& builder) {
  // The eye normal is scaled in place, so running this twice would apply the factor twice.
  if (builder.values.rescaledNormal.IsPresent()) return VPB_OK;
  Emitter emit(builder);
  ScaleNormal(emit, builder.values.rescaledNormal, emit.Constant(kRescaleFactor)["xxxx"], UnadjustedNormal(emit));
  return emit.Result();
}

VpResult ProgEmitNormalizedNormal(VertexProgramBuilder& builder) {
  if (builder.values.normalizedNormal.IsPresent()) return VPB_OK;
  Emitter emit(builder);
  const VpValue normal = UnadjustedNormal(emit);
  const ScratchScalar inverseLength(emit);
  // Squared length, then its reciprocal root, then the product: (0,0,2) gives 4, then 0.5, then
  // (0,0,1).
  emit.Dp3(inverseLength, normal, normal);
  emit.Rsq(inverseLength, inverseLength);
  ScaleNormal(emit, builder.values.normalizedNormal, inverseLength, normal);
  return emit.Result();
}

}  // namespace zrv::gl
