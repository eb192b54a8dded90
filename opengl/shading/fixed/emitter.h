// How a stage writes its instructions. The first register that it cannot get is the stage's result, and nothing is
// appended from then on; so a stage asks for its registers first, and then reads like its listing.
#pragma once

#include "opengl/context/context.h"
#include "opengl/shading/fixed/builder.h"

namespace zrv::gl {

class Emitter {
 public:
  explicit Emitter(VertexProgramBuilder& program)
      : builder(program), ctx(*program.context), state(*ctx.fixedFunction), values(program.values) {}

  VpResult Result() const { return result_; }

  // Fails the stage unless the condition holds.
  bool Check(bool condition, VpResult failure) {
    if (!condition && result_ == VPB_OK) result_ = failure;
    return condition;
  }
  VpValue Present(const VpValue& value) {
    Check(value.IsPresent(), VPB_ERR_UNASSIGNED);
    return value;
  }

  VpValue Input(int32_t index) { return Present({{builder.descriptor.source.input, index}}); }
  VpValue Constant(ConstantKind kind, uint32_t index = 0) {
    return Present({{builder.descriptor.source.constant, builder.constants[ProgConstantSlot({kind, index})]}});
  }

  VpValue PositionOutput() { return Output(builder.descriptor.destination.position, builder.outputs.position); }
  VpValue PointSizeOutput() { return Output(builder.descriptor.destination.pointSize, builder.outputs.pointSize); }
  VpValue FogOutput() { return Output(builder.descriptor.destination.fog, builder.outputs.fog).Only(1u << kW); }
  VpValue ColorOutput(uint32_t color) {
    return Output(builder.descriptor.destination.color, builder.outputs.colors[color]);
  }
  VpValue TexCoordOutput(uint32_t unit) {
    if (!Check(unit < kTextureCoordSlots, VPB_ERR_RANGE)) return {};
    return Output(builder.descriptor.destination.texCoord, builder.outputs.texCoords[unit]);
  }

  // Stays allocated; Scratch is for those that do not.
  VpValue Temporary(TemporaryKind kind) {
    VpValue value;
    if (result_ == VPB_OK) result_ = ProgAllocTemporary(builder, kind, value);
    return value;
  }

  using Value = const VpValue&;
  void Dp4(Value to, Value a, Value b) { Emit(VpOperation::kDp4, to, a, b); }
  void Dp3(Value to, Value a, Value b) { Dp4(to, a["xyz0"], b["xyz0"]); }
  void Mov(Value to, Value a) { Emit(VpOperation::kMov, to, a); }
  void Copy(Value to, Value a) { Mul(to, a, a["1111"]); }
  void Mul(Value to, Value a, Value b) { Emit(VpOperation::kMul, to, a, b); }
  void Add(Value to, Value a, Value b) { Emit(VpOperation::kAdd, to, a, b); }
  void Mad(Value to, Value a, Value b, Value c) { Emit(VpOperation::kMad, to, a, b, c); }
  void Mad2x(Value to, Value a, Value b, Value c) { Emit(VpOperation::kMad2x, to, a, b, c); }
  void MulClamp(Value to, Value a, Value b, Value range) { Emit(VpOperation::kMulClamp, to, a, b, range); }
  void Max(Value to, Value a, Value b) { Emit(VpOperation::kMax, to, a, b); }
  void Sge(Value to, Value a, Value b) { Emit(VpOperation::kSge, to, a, b); }
  void Rcp(Value to, Value a) { Emit(VpOperation::kRcp, to, a); }
  void Rsq(Value to, Value a) { Emit(VpOperation::kRsq, to, a); }
  void Ex2(Value to, Value a) { Emit(VpOperation::kEx2, to, a); }
  void ExpE(Value to, Value a) { Emit(VpOperation::kExpE, to, a); }
  void Pow(Value to, Value a, Value b) { Emit(VpOperation::kPow, to, a, b); }
  void PowClamp(Value to, Value a, Value b) { Emit(VpOperation::kPowClamp, to, a, b); }
  void Lit(Value to, Value nDotH, Value nDotL, Value exponent) { Emit(VpOperation::kLit, to, nDotH, nDotL, exponent); }

  void Transform(Value to, Value matrix, Value vector, uint32_t rows = 4) {
    for (uint32_t row = 0; row < rows; ++row) Dp4(to.Lane(row), matrix.Row(row), vector);
  }

  // k.x d² + k.y d + k.z, given d² and 1 / d.
  void Quadratic(Value to, Value k, Value squared, Value inverse);

  VertexProgramBuilder& builder;
  const GlContext& ctx;
  const FixedFunctionState& state;
  VpSharedValues& values;

 private:
  VpValue Output(uint32_t type, int32_t index) { return Present({{.index = index}, type, kVpAllLanes}); }

  template <typename... Sources>
  void Emit(VpOperation operation, Value to, const Sources&... sources) {
    if (result_ != VPB_OK) return;
    state.procs.VpBuildInstruction[ToUnderlying(operation)](builder, to.Destination(), std::array{sources.source...});
  }

  VpResult result_ = VPB_OK;
};

// A temporary for the length of a scope.
template <TemporaryKind kKind>
class Scratch : public VpValue {
 public:
  explicit Scratch(Emitter& emit) : VpValue(emit.Temporary(kKind)), builder_(emit.builder) {}
  Scratch(const Scratch&) = delete;
  ~Scratch() { ProgReleaseTemporary(builder_, *this); }

 private:
  VertexProgramBuilder& builder_;
};
using ScratchRegister = Scratch<TemporaryKind::kWhole>;
using ScratchVector = Scratch<TemporaryKind::kVector3>;
using ScratchScalar = Scratch<TemporaryKind::kScalar>;

inline void Emitter::Quadratic(Value to, Value k, Value squared, Value inverse) {
  // An operand is one register, so the two powers of d have to lie in one.
  const ScratchVector powers(*this);
  Mul(powers.Only(1u << kX | 1u << kY), inverse["1x00"], squared);
  Dp4(to, k["xyz0"], powers["xy10"]);
}

// Computes a shared value the first time that it is asked for.
template <typename Compute>
VpValue Once(Emitter& emit, VpValue& shared, TemporaryKind kind, Compute compute) {
  if (shared.IsPresent()) return shared;
  const VpValue value = emit.Temporary(kind);
  compute(value);
  if (emit.Result() == VPB_OK) return shared = value;
  ProgReleaseTemporary(emit.builder, value);
  return {};
}

VpValue RequireEyePosition(Emitter& emit);
VpValue RequireEyeDirection(Emitter& emit);  // from the eye to the vertex
VpValue RequireFogFactor(Emitter& emit);

// The normal that lighting and coordinate generation work with.
VpValue ChosenNormal(Emitter& emit);

VpValue FogCoordInput(Emitter& emit);

}  // namespace zrv::gl
