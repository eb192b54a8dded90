// Fog, texture coordinates, point size, and the plain copies.
#include <algorithm>

#include "opengl/shading/fixed/emitter.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/lighting_enables.h"

namespace zrv::gl {
namespace {

using enum ConstantKind;
using enum TemporaryKind;

// The vertex engine has no output of its own for fog, which travels as the alpha of a colour.
VpValue CheckedFogOutput(Emitter& emit) {
  // On the vertex engine the fog output must be one of the colour outputs. If it is not, Check
  // records a range error and the output is returned all the same.
  const VpOutputMap& outputs = emit.builder.outputs;
  const VpValue output = emit.FogOutput();
  emit.Check(emit.builder.target != VP_TARGET_VERTEX_ENGINE || std::ranges::count(outputs.colors, outputs.fog) > 0,
             VPB_ERR_RANGE);
  return output;
}

bool FogsByDepth(const Emitter& emit) { return emit.ctx.fog->coordinateSource == GL_FRAGMENT_DEPTH_EXT; }

// Still has its sign.
VpValue FogDistance(Emitter& emit) {
  return FogsByDepth(emit) ? RequireEyePosition(emit)["zzzz"] : FogCoordInput(emit);
}

// Leaves the factor in the given destination, which may be the program's output or a temporary. It
// is read nowhere here, so an output will do.
void EmitFogFactor(Emitter& emit, const VpValue& to) {
  const GLenum mode = emit.ctx.fog->mode;
  const VpValue fog = emit.Constant(kFog);
  const VpValue distance = FogDistance(emit);
  const ScratchScalar t(emit);

  // Squaring drops the sign, and so does the larger of d and -d, so both signs of the distance fog
  // alike.
  mode == GL_EXP2 ? emit.Mul(t, distance, distance) : emit.Max(t, distance, -distance);
  if (mode == GL_LINEAR) {
    // The selects reduce the product to fog.y + fog.z * t, a straight line in the distance.
    emit.Dp4(t, fog["0yz0"], t["01x0"]);
    // Past the end the factor is below 0, which a power of it would not keep: it is held at 0 first.
    emit.Max(t, t, t["0000"]);
    emit.PowClamp(to, t, t["1111"]);
  } else {
    // Fog.z multiplies the distance, or its square for GL_EXP2, so the constant has to suit the
    // mode.
    emit.Mul(t, fog["zzzz"], t);
    emit.ExpE(to, t);
  }
}

// Normal and direction are fetched before Once, and the result is then shared by later users. The
// formula is I - 2(I.N)N: with I = (0, 0, -1) and N = (0, 0, 1) the cosine is -1 and the
// reflection (0, 0, 1).
VpValue RequireReflection(Emitter& emit) {
  const VpValue normal = ChosenNormal(emit);
  const VpValue incoming = RequireEyeDirection(emit);
  return Once(emit, emit.values.reflection, kVector3, [&](const VpValue& reflection) {
    const ScratchScalar cosine(emit);
    emit.Dp3(cosine, incoming, normal);
    emit.Mad2x(reflection, cosine, -normal, incoming);
  });
}

// R.xy / m + 1/2, where m is twice the length of R + (0, 0, 1). The numbers are made without a constant register.
VpValue RequireSphereMap(Emitter& emit) {
  const VpValue reflection = RequireReflection(emit);
  return Once(emit, emit.values.sphereMap, kVector3, [&](const VpValue& sphere) {
    const ScratchScalar scale(emit), half(emit);
    // 1 + 1 gives the 2, and the next step forms 2R + (0, 0, 2), whose length is m.
    emit.Add(scale, scale["1111"], scale["1111"]);
    emit.Mad(sphere, scale, reflection, scale["00x0"]);
    emit.Dp3(scale, sphere, sphere);
    // Scale is now 1 / m. For R = (1, 0, 0) the vector is (2, 0, 2), its square 8 and 1 / m about
    // 0.354, so the map coordinate becomes (0.854, 0.5).
    emit.Rsq(scale, scale);
    emit.Ex2(half, -half["1111"]);
    emit.Mad(sphere, scale["xx00"], reflection["xy00"], half["xx0x"]);
  });
}

// The destination is a single lane. The dot products fill it with their one result, and the copies
// take the same lane of the vector. With kNone the lane keeps what the caller put there.
void GenerateCoordinate(Emitter& emit, const VpValue& to, TexGenCode code, uint32_t plane) {
  switch (code) {
    case TexGenCode::kEyeLinear: return emit.Dp4(to, emit.Constant(kTexGenPlane, plane), RequireEyePosition(emit));
    case TexGenCode::kObjectLinear:
      return emit.Dp4(to, emit.Constant(kTexGenPlane, plane), emit.Input(emit.builder.inputs.positions[0]));
    case TexGenCode::kSphereMap: return emit.Copy(to, RequireSphereMap(emit));
    case TexGenCode::kNormalMap: return emit.Copy(to, ChosenNormal(emit));
    case TexGenCode::kReflectionMap: return emit.Copy(to, RequireReflection(emit));
    case TexGenCode::kNone: return;
  }
}

// Yields 1 / sqrt(a + b * d + c * d * d), with c in x, b in y and a in z of the constant.
void EmitPointAttenuation(Emitter& emit, const VpValue& to, bool noLinearTerm) {
  const VpValue coefficients = emit.Constant(kPointAttenuation);
  const VpValue eye = RequireEyePosition(emit);
  const ScratchScalar squared(emit);
  emit.Dp3(squared, eye, eye);
  if (noLinearTerm) {
    // The selects leave c * d² + a. With c = 0.25, a = 0 and d = 4 that is 4, and the last step
    // makes it 0.5.
    emit.Dp4(to, coefficients["xyz0"], squared["x010"]);
  } else {
    // The destination holds 1 / d for a moment, and Quadratic reads it together with d². It must
    // therefore be readable, which an output register is not.
    emit.Rsq(to, squared);
    emit.Quadratic(to, coefficients, squared, to);
  }
  emit.Rsq(to, to);
}

}  // namespace

// The chosen component is spread over all lanes. A component past w records a range error, and the
// input comes back unselected.
VpValue FogCoordInput(Emitter& emit) {
  const VpValue input = emit.Input(emit.builder.inputs.fogCoord);
  const auto component = static_cast<uint32_t>(emit.builder.inputs.fogCoordComponent);
  return emit.Check(component <= kW, VPB_ERR_RANGE) ? input.Lane(component) : input;
}

// Computed once per program and then shared through values.fogFactor.
VpValue RequireFogFactor(Emitter& emit) {
  return Once(emit, emit.values.fogFactor, kScalar, [&](const VpValue& factor) { EmitFogFactor(emit, factor); });
}

VpResult ProgEmitFog(VertexProgramBuilder& builder) {
  Emitter emit(builder);
  const VpValue output = CheckedFogOutput(emit);
  // With lighting the factor is only left in values.fogFactor and no output is written here.
  // Without it the output receives the factor directly.
  if (emit.ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    RequireFogFactor(emit);
  } else {
    EmitFogFactor(emit, output);
  }
  return emit.Result();
}

VpResult ProgEmitFogCoordInterpolant(VertexProgramBuilder& builder, uint32_t unit) {
  Emitter emit(builder);
  const VpValue output = emit.TexCoordOutput(unit);
  const VpValue coordinate = FogDistance(emit)["x001"];
  // The eye looks along -z, and the fragment program expects a distance.
  FogsByDepth(emit) ? emit.Max(output, coordinate, coordinate.Negated(1u << kX)) : emit.Copy(output, coordinate);
  return emit.Result();
}

// Runs up to three steps in a fixed order: generation, texture matrix, multiplication by 1/w. With
// none of them it is a plain copy.
VpResult ProgEmitTexCoordSet(VertexProgramBuilder& builder, uint32_t unit, uint16_t codeWord, uint32_t matrixRows) {
  if (unit >= kTextureCoordSlots || matrixRows > kTexCoordComponents) return VPB_ERR_RANGE;
  Emitter emit(builder);
  const VpValue output = emit.TexCoordOutput(unit);
  const VpValue matrix = matrixRows ? emit.Constant(kTextureMatrix, unit) : VpValue{};
  const VpValue oneOverW = builder.oneOverW ? emit.Present(builder.values.oneOverW) : VpValue{};
  VpValue coordinates = emit.Input(builder.inputs.texCoords[unit]);

  // The last step writes the output, and each earlier one a temporary.
  std::optional<ScratchRegister> generated, transformed;
  // True when at least one component has a generation code other than kNone.
  const bool generates = (codeWord >> kTexGenCodeShift & LowBits(kTexCoordComponents * kTexGenCodeBits)) != 0;
  if (generates) {
    const VpValue to = matrixRows || builder.oneOverW ? generated.emplace(emit) : output;
    // Copied first, so that components without a generation code keep the application's value.
    emit.Copy(to, coordinates);
    for (uint32_t k = 0; k < kTexCoordComponents; ++k) {
      GenerateCoordinate(emit, to.Only(1u << k), TexGenCodeOf(codeWord, k), TexGenPlaneIndex(unit, k));
    }
    coordinates = to;
  }
  if (matrixRows) {
    const VpValue to = builder.oneOverW ? transformed.emplace(emit) : output;
    // The destination is a different register from the source, because the rows are separate steps
    // that read the source again.
    emit.Transform(to, matrix, coordinates, matrixRows);
    coordinates = to;
  }
  if (builder.oneOverW) {
    emit.Mul(output, coordinates, oneOverW);
  } else if (!generates && !matrixRows) {
    emit.Copy(output, coordinates);
  }
  return emit.Result();
}

VpResult ProgEmitEmulatedPointSize(VertexProgramBuilder& builder, PointSizeVariant variant, bool noLinearTerm) {
  using enum PointSizeVariant;
  // The comparisons rest on the order of the enumeration: the attenuated variants run up to
  // kAttenuated, and kPlain is the last.
  if (variant > kPlain) return VPB_ERR_INVALID;
  const bool fromInput = variant != kAttenuated && variant != kPlain;
  const bool attenuated = variant <= kAttenuated;

  Emitter emit(builder);
  const VpValue output = emit.PointSizeOutput();
  const VpValue range = emit.Constant(kPointSizeRange)["x00y"];
  const VpValue input = fromInput ? emit.Input(builder.inputs.pointSize)["xxxx"] : VpValue{};
  const VpValue current = variant != kInputAttenuated ? emit.Constant(kPointSize)["zzzz"] : VpValue{};

  const ScratchScalar attenuation(emit), size(emit);
  if (attenuated) EmitPointAttenuation(emit, attenuation, noLinearTerm);

  // An instruction can read one constant register only, and the last one needs the range.
  if (variant == kBothAttenuated) {
    emit.Mul(size, input, current);
  } else if (variant != kInputAttenuated) {
    emit.Copy(size, current);
  }
  const VpValue first = variant == kInputAttenuated ? input : size;
  // With both sizes and attenuation, size already holds input * current and is multiplied by the
  // attenuation here. Without attenuation the input is the second factor, and kPlain multiplies by
  // 1, so that the clamp still applies.
  const VpValue second = attenuated ? attenuation : fromInput ? input : size["1111"];
  emit.MulClamp(output, first, second, range);
  return emit.Result();
}

VpResult ProgEmitColorCopy(VertexProgramBuilder& builder, uint32_t color) {
  if (color >= kVpColorOutputs) return VPB_ERR_RANGE;
  Emitter emit(builder);
  // Where fog travels in this colour's alpha, the copy leaves that lane out so as not to overwrite
  // it.
  const bool carriesFog = builder.outputs.colors[color] == builder.outputs.fog;
  emit.Mov(emit.ColorOutput(color).Only(carriesFog ? kVpXyzLanes : kVpAllLanes),
           emit.Input(builder.inputs.colors[color]));
  return emit.Result();
}

// Generation code 0 and no matrix rows leave the multiplication by 1/w, if the builder asks for
// it, or a copy.
VpResult ProgEmitTexCoordCopy(VertexProgramBuilder& builder, uint32_t unit) {
  return ProgEmitTexCoordSet(builder, unit, 0, 0);
}

VpResult ProgEmitPointSizeCopy(VertexProgramBuilder& builder) {
  Emitter emit(builder);
  emit.Copy(emit.PointSizeOutput(), emit.Input(builder.inputs.pointSize)["xxxx"]);
  return emit.Result();
}

VpResult ProgEmitFogCoordCopy(VertexProgramBuilder& builder) {
  Emitter emit(builder);
  const VpValue output = CheckedFogOutput(emit);
  const VpValue coordinate = FogCoordInput(emit);
  // Set only if no error has been recorded up to this point.
  builder.fogCoordCopied = emit.Result() == VPB_OK;
  // ProgEmitLitColors writes the whole colour again, and then takes the coordinate along.
  emit.Copy(output, coordinate);
  return emit.Result();
}

}  // namespace zrv::gl
