// The lighting equation, light by light.
#include "opengl/shading/fixed/emitter.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_state.h"

namespace zrv::gl {
namespace {

using enum ConstantKind;
using enum TemporaryKind;

bool IsConstant(const Emitter& emit, const VpValue& value) {
  return value.source.type == emit.builder.descriptor.source.constant;
}

VpValue ProgResolveMaterialColorSource(Emitter& emit, Face side, MaterialColor color) {
  const uint32_t source = emit.state.needs.materials[side].colors[color];
  if (source < kVpColorInputs) return emit.Input(emit.builder.inputs.colors[source]);
  return emit.Constant(MaterialConstant(color), source - kVpColorInputs);
}

VpValue ProgResolveShininessSource(Emitter& emit, Face side) {
  const uint32_t source = emit.state.needs.materials[side].shininess;
  const VpValue both = source < kFirstShininessConstant ? emit.Input(emit.builder.inputs.shininess)
                                                        : emit.Constant(kShininess, source - kFirstShininessConstant);
  return both.Lane(side == kFrontFace ? kZ : kW);
}

// No instruction may read two constant registers or two inputs, which is why the cases differ.
void SetUpSide(Emitter& emit, Face face) {
  const VpValue modelAmbient = emit.Constant(kLightModelAmbient);
  const VpValue ambient = ProgResolveMaterialColorSource(emit, face, kMaterialAmbient);
  const VpValue emission = ProgResolveMaterialColorSource(emit, face, kMaterialEmission);

  VpSharedValues::Side& side = emit.values.sides[face];
  side.color = emit.Temporary(kWhole);
  if (IsConstant(emit, ambient)) {
    side.materialAmbient = emit.Temporary(kWhole);
    emit.Copy(side.materialAmbient, ambient);
    IsConstant(emit, emission) ? emit.Copy(side.color, emit.Constant(kSceneColor, face))
                               : emit.Mad(side.color, side.materialAmbient, modelAmbient, emission);
  } else {
    side.materialAmbient = ambient;
    emit.Mul(side.color, ambient, modelAmbient);
    emit.Add(side.color, side.color, emission);
  }
  if (emit.state.specularSum) side.specular = emit.Temporary(kWhole);
}

// What directional and positional lights have in common. Construction fetches the registers.
class LightTerms {
 public:
  LightTerms(Emitter& emit, uint32_t index) : emit_(emit), light_(emit.state.lights[index]) {
    if (light_.ambient == ColorClass::kGeneral) ambient_ = emit.Constant(kLightAmbient, index);
    if (light_.diffuse == ColorClass::kGeneral) diffuse_ = emit.Constant(kLightDiffuse, index);
    if (light_.specular == ColorClass::kGeneral) specular_ = emit.Constant(kLightSpecular, index);
    if (light_.HasSpecular()) threshold_ = emit.Constant(kSpecularThreshold, index);
    for (Face face : ProgLitFaces(emit.ctx)) FetchMaterial(face);
    normal_ = ChosenNormal(emit);
  }

  // `toLight` is a unit vector. The half vector is given only where it is the same for every vertex, and the factor
  // only where there is attenuation or a spot.
  void Accumulate(const VpValue& toLight, const VpValue& halfVector, const VpValue& factor) {
    const ScratchScalar nDotL(emit_), nDotH(emit_);
    emit_.Dp3(nDotL, toLight, normal_);
    if (light_.HasSpecular()) {
      halfVector.IsPresent() ? emit_.Dp3(nDotH, halfVector, normal_) : EmitHalfAngle(nDotH, toLight);
    }

    for (Face face : ProgLitFaces(emit_.ctx)) {
      AddAmbient(emit_.values.sides[face], factor);
      const uint32_t flip = face == kBackFace ? kVpAllLanes : 0;
      const ScratchVector lit(emit_);
      EmitCoefficients(lit, nDotH.Negated(flip), nDotL.Negated(flip), materials_[face].shininess);
      if (factor.IsPresent()) emit_.Mul(lit, factor, lit);
      AddReflected(face, lit);
    }
  }

 private:
  struct Material {
    VpValue diffuse;
    VpValue specular;
    VpValue shininess;
  };

  void FetchMaterial(Face face) {
    Material& material = materials_[face];
    emit_.Present(emit_.values.sides[face].color);
    material.diffuse = ProgResolveMaterialColorSource(emit_, face, kMaterialDiffuse);
    if (!light_.HasSpecular()) return;
    emit_.Present(emit_.values.sides[face].specular);
    material.specular = ProgResolveMaterialColorSource(emit_, face, kMaterialSpecular);
    material.shininess = ProgResolveShininessSource(emit_, face);
  }

  void EmitHalfAngle(const VpValue& nDotH, const VpValue& toLight) {
    const VpValue toViewer = emit_.ctx.lighting->LocalViewer ? -RequireEyeDirection(emit_) : toLight["0010"];
    const ScratchVector half(emit_);
    const ScratchScalar inverseLength(emit_);
    emit_.Add(half, toLight, toViewer);
    emit_.Dp3(inverseLength, half, half);
    emit_.Dp3(nDotH, half, normal_);
    emit_.Rsq(inverseLength, inverseLength);
    emit_.Mul(nDotH, nDotH, inverseLength);
  }

  void EmitCoefficients(const VpValue& lit, const VpValue& nDotH, const VpValue& nDotL, const VpValue& shininess) {
    if (!light_.HasSpecular()) return emit_.Lit(lit, nDotL["0000"], nDotL, nDotL["1111"]);
    const ScratchScalar visible(emit_);
    emit_.Sge(visible, nDotH, threshold_);
    emit_.Lit(lit, nDotH, nDotL, shininess);
    emit_.Mul(lit.Lane(kZ), lit.Lane(kZ), visible);
  }

  void AddAmbient(const VpSharedValues::Side& side, const VpValue& factor) {
    if (factor.IsPresent()) {
      AddProduct(side.color, true, light_.ambient, ambient_, side.materialAmbient, factor);
    } else if (light_.ambient == ColorClass::kOne) {
      emit_.Add(side.color, side.color, side.materialAmbient);
    } else if (light_.ambient == ColorClass::kGeneral) {
      emit_.Mad(side.color, side.materialAmbient, ambient_, side.color);
    }
  }

  void AddReflected(Face face, const VpValue& lit) {
    VpSharedValues::Side& side = emit_.values.sides[face];
    AddProduct(side.color, true, light_.diffuse, diffuse_, materials_[face].diffuse, lit["yyyy"]);
    AddProduct(side.specular, side.specularWritten, light_.specular, specular_, materials_[face].specular, lit["zzzz"]);
    side.specularWritten |= light_.HasSpecular() && emit_.Result() == VPB_OK;
  }

  // Adds light x material x scale to the sum, or starts the sum with it.
  void AddProduct(const VpValue& sum, bool started, ColorClass lightClass, const VpValue& light,
                  const VpValue& material, const VpValue& scale) {
    const auto add = [&](const VpValue& a, const VpValue& b) {
      started ? emit_.Mad(sum, a, b, sum) : emit_.Mul(sum, a, b);
    };
    if (lightClass == ColorClass::kZero) return;
    if (lightClass == ColorClass::kOne) return add(material, scale);

    const ScratchRegister partial(emit_);
    if (IsConstant(emit_, material)) {
      emit_.Mul(partial, material, scale);
      add(light, partial);
    } else {
      emit_.Mul(partial, light, material);
      add(scale, partial);
    }
  }

  Emitter& emit_;
  const ClassifiedLight& light_;
  VpValue ambient_, diffuse_, specular_, threshold_, normal_;
  PerFace<Material> materials_{};
};

// The registers that weaken a positional light; each is absent where the light does not need it.
struct Falloff {
  Falloff(Emitter& emit, uint32_t index) {
    const AttenuationClass attenuation = emit.state.lights[index].attenuation;
    if (attenuation == AttenuationClass::kDistance) coefficients = emit.Constant(kDistanceAttenuation, index);
    if (attenuation == AttenuationClass::kConstant) inverseConstant = emit.Constant(kConstantAttenuation, index);

    const LightRecord& light = emit.ctx.lightSources->lights[index];
    if (!light.IsSpot()) return;
    spotAxis = emit.Constant(kLightAxis, index);
    spotCutoff = emit.Constant(kSpotCutoff, index);
    if (light.spotExponent != 0.0f) spotExponent = emit.Constant(kSpotExponent, index);
  }

  bool Attenuates() const { return coefficients.IsPresent() || inverseConstant.IsPresent(); }

  VpValue coefficients, inverseConstant, spotAxis, spotCutoff, spotExponent;
};

void EmitSpotFactor(Emitter& emit, const VpValue& to, const Falloff& falloff, const VpValue& toLight) {
  emit.Dp3(to, falloff.spotAxis, toLight);
  if (!falloff.spotExponent.IsPresent()) return emit.Sge(to, to, falloff.spotCutoff);
  const ScratchScalar inCone(emit);
  emit.Sge(inCone, to, falloff.spotCutoff);
  emit.Mul(to, to, inCone);
  emit.Pow(to, to, falloff.spotExponent);
}

// The secondary colour of a face follows its primary one.
uint32_t PrimaryOutput(Face face) { return 2 * face; }

VpResult EmitPrimaryColor(VertexProgramBuilder& builder, Face face) {
  Emitter emit(builder);
  const VpSharedValues::Side& side = builder.values.sides[face];
  const VpValue output = emit.ColorOutput(PrimaryOutput(face));
  const VpValue color = emit.Present(side.color)["xyz1"];
  const VpValue alpha = ProgResolveMaterialColorSource(emit, face, kMaterialDiffuse)["111w"];
  side.specularWritten && !emit.ctx.lighting->SeparateSpecular ? emit.Mad(output, color, alpha, side.specular["xyz0"])
                                                               : emit.Mul(output, color, alpha);
  return emit.Result();
}

VpResult EmitSecondaryColor(VertexProgramBuilder& builder, Face face) {
  Emitter emit(builder);
  const bool separate = emit.ctx.lighting->SeparateSpecular && emit.state.specularSum;
  const bool fogged = emit.ctx.fogEnables->Has(FogEnable::kFixedFog);
  if (!separate && !fogged) return VPB_OK;

  const VpSharedValues::Side& side = builder.values.sides[face];
  const VpValue output = emit.ColorOutput(PrimaryOutput(face) + 1);
  const VpValue material = ProgResolveMaterialColorSource(emit, face, kMaterialSpecular);
  const VpValue color = !separate ? material : side.specularWritten ? side.specular : material["0001"];
  VpValue alpha = material;
  if (fogged && output.source.index == builder.outputs.fog) {
    alpha = builder.fogCoordCopied ? FogCoordInput(emit) : RequireFogFactor(emit);
  }
  emit.Mul(output, color["xyz1"], alpha["111w"]);
  return emit.Result();
}

}  // namespace

VpResult ProgEmitLightingSetup(VertexProgramBuilder& builder) {
  Emitter emit(builder);
  for (Face face : ProgLitFaces(emit.ctx)) SetUpSide(emit, face);
  return emit.Result();
}

VpResult ProgEmitDirectionalLight(VertexProgramBuilder& builder, uint32_t light) {
  if (light >= kMaxLights) return VPB_ERR_RANGE;
  Emitter emit(builder);
  const VpValue direction = emit.Constant(kLightPlace, light);
  const VpValue halfVector = emit.ctx.lighting->LocalViewer ? VpValue{} : emit.Constant(kLightAxis, light);
  LightTerms terms(emit, light);
  // The spot factor of a light at infinity is the same at every vertex: the constant holds it.
  if (!emit.ctx.lightSources->lights[light].IsSpot()) {
    terms.Accumulate(direction, halfVector, {});
    return emit.Result();
  }
  const ScratchScalar spot(emit);
  emit.Copy(spot, emit.Constant(kSpotCutoff, light)["xxxx"]);
  terms.Accumulate(direction, halfVector, spot);
  return emit.Result();
}

VpResult ProgEmitPositionalLight(VertexProgramBuilder& builder, uint32_t light) {
  if (light >= kMaxLights) return VPB_ERR_RANGE;
  Emitter emit(builder);
  const VpValue position = emit.Constant(kLightPlace, light);
  const Falloff falloff(emit, light);
  LightTerms terms(emit, light);
  const VpValue eye = RequireEyePosition(emit);

  const ScratchVector toLight(emit);
  const ScratchScalar squared(emit), inverseDistance(emit), attenuation(emit), spot(emit);
  emit.Mul(toLight, eye["wwww"], position);
  emit.Mad(toLight, -position["wwww"], eye, toLight);
  emit.Dp3(squared, toLight, toLight);
  emit.Rsq(inverseDistance, squared);
  emit.Mul(toLight, inverseDistance, toLight);

  if (falloff.coefficients.IsPresent()) {
    emit.Quadratic(attenuation, falloff.coefficients, squared, inverseDistance);
    emit.Rcp(attenuation, attenuation);
  } else if (falloff.inverseConstant.IsPresent()) {
    emit.Copy(attenuation, falloff.inverseConstant);
  }
  VpValue factor;
  if (falloff.Attenuates()) factor = attenuation;
  if (falloff.spotAxis.IsPresent()) {
    EmitSpotFactor(emit, spot, falloff, toLight);
    if (factor.IsPresent()) emit.Mul(spot, spot, factor);
    factor = spot;
  }

  terms.Accumulate(toLight, {}, factor);
  return emit.Result();
}

VpResult ProgEmitLitColors(VertexProgramBuilder& builder) {
  // A colour that has no output does not keep the others from being written.
  Emitter emit(builder);
  for (Face face : ProgLitFaces(emit.ctx)) {
    for (VpResult result : {EmitPrimaryColor(builder, face), EmitSecondaryColor(builder, face)}) {
      emit.Check(result == VPB_OK, result);
    }
  }
  return emit.Result();
}

}  // namespace zrv::gl
