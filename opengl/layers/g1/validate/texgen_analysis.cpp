// Which texture coordinates the hardware transform path needs, who generates them, and what the engine puts out.
#include <algorithm>

#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/state.h"
#include "opengl/layers/g1/state/tcl.h"
#include "opengl/layers/g1/validate/validate.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"

namespace zrv::gl {
namespace {

using namespace g1;
using enum UnitEnable;

// Sphere maps are derived from the normal too, but are tracked by a flag of their own.
bool ReadsNormal(GLenum mode) { return mode == GL_NORMAL_MAP || mode == GL_REFLECTION_MAP; }

// A unit's generation modes together with its enables. A mode holds its value even while
// generation of that coordinate is off, so the modes mean little without the enables.
struct UnitGeneration {
  UnitGeneration(const GlContext& ctx, uint32_t unit)
      : enables(ctx.textureEnables->TexCoordUnitEnables[unit]),
        s(ctx.textureUnits->units[unit].texGen[kX].genMode),
        t(ctx.textureUnits->units[unit].texGen[kY].genMode),
        r(ctx.textureUnits->units[unit].texGen[kZ].genMode),
        q(ctx.textureUnits->units[unit].texGen[kW].genMode) {}

  // Errs towards true: if only S is generated, T still counts with its GL default of
  // GL_EYE_LINEAR, which at worst supplies a position that goes unused.
  bool ReadsEyePosition() const {
    return s == GL_EYE_LINEAR || t == GL_EYE_LINEAR || (enables.Has(kGenQ) && q == GL_EYE_LINEAR);
  }

  Flags<UnitEnable> enables;
  GLenum s, t, r, q;
};

// Masking with kAnyGen drops the target bits, and the rest must match exactly. S, T and Q give
// kStq, while T alone or S with R matches no row and gives kOther.
TexGenKind KindOf(Flags<UnitEnable> enables) {
  constexpr std::pair<Flags<UnitEnable>, TexGenKind> kKinds[] = {
      {kGenS, TexGenKind::kS},
      {{kGenS, kGenT}, TexGenKind::kSt},
      {{kGenS, kGenT, kGenR}, TexGenKind::kStr},
      {{kGenS, kGenT, kGenR, kGenQ}, TexGenKind::kStrq},
      {{kGenS, kGenT, kGenQ}, TexGenKind::kStq},
  };
  for (const auto& [generated, kind] : kKinds) {
    if ((enables & kAnyGen) == generated) return kind;
  }
  return TexGenKind::kOther;
}

// The engine generates all coordinates of a unit from one input, and knows no sphere map.
void ChooseGenerator(G1UnitAnalysis& unit, const UnitGeneration& modes, bool hasMatrix) {
  const bool cubeMap = modes.enables.Has(kTextureCubeMap);
  const bool strAlike = modes.s == modes.t && modes.s == modes.r;
  switch (unit.kind) {
    case TexGenKind::kS:
      // For a two-dimensional or rectangle target T is not generated and must come from elsewhere,
      // which the engine's single input cannot provide.
      unit.softwareTexGen = unit.genericTexGen = modes.enables.Any({kTexture2D, kTextureRectangle}) || unit.sphereMap;
      // Returning here, and for S with T, skips the last line: the engine still applies the
      // texture matrix to these, even if the processor generated them.
      return;
    case TexGenKind::kSt:
      // GL_OBJECT_LINEAR on S with GL_EYE_LINEAR on T sets both flags; GL_SPHERE_MAP on both sets
      // softwareTexGen alone.
      unit.genericTexGen = modes.s != modes.t;
      unit.softwareTexGen = unit.genericTexGen || unit.sphereMap;
      return;
    case TexGenKind::kStr:
      // GL_REFLECTION_MAP on all three stays with the engine. GL_OBJECT_LINEAR on all three does
      // so only for a cube map.
      unit.softwareTexGen = unit.genericTexGen = !(strAlike && (ReadsNormal(modes.s) || cubeMap));
      break;
    case TexGenKind::kStrq:
      unit.softwareTexGen = !cubeMap;
      unit.genericTexGen = !cubeMap && !(strAlike && modes.s == modes.q);
      break;
    default: unit.softwareTexGen = unit.genericTexGen = true;
  }
  // The processor multiplies by the matrix only where it generates the coordinates, and an
  // identity matrix would change nothing.
  unit.textureMatrixNeeded = unit.softwareTexGen && hasMatrix;
}

// Unit 0 must be analysed before the others, because the volume's depth unit copies its result.
G1UnitAnalysis AnalyzeUnit(const GlContext& ctx, const G1TexGenAnalysis& all, uint32_t index) {
  const UnitGeneration modes(ctx, index);
  // The depth unit needs coordinates even with no target of its own enabled.
  const bool servesVolume = all.volumeOnUnit0 && index == kVolumeDepthUnit;
  G1UnitAnalysis unit{
      .coordinatesNeeded = modes.enables.Any(kAnyTarget) || servesVolume,
      .texGenOn = modes.enables.Any(kAnyGen),
      .sphereMap = modes.s == GL_SPHERE_MAP || modes.t == GL_SPHERE_MAP,
      .rReflects = modes.enables.Has(kGenR) && ReadsNormal(modes.r),
  };
  unit.normalNeeded = unit.rReflects || ReadsNormal(modes.s) || ReadsNormal(modes.t);
  if (unit.texGenOn) {
    // With a volume on unit 0 any unit that generates gets kOther, which sends it to the default
    // case: processor and generic form.
    unit.kind = all.volumeOnUnit0 ? TexGenKind::kOther : KindOf(modes.enables);
    ChooseGenerator(unit, modes, ctx.transform->TextureMatrix(index).matrix.type != MATRIX_TYPE_IDENTITY);
  } else if (const G1UnitAnalysis& volume = all.units[0]; servesVolume && volume.softwareTexGen) {
    // Without generation of its own, the depth unit follows unit 0, so both samplers of the volume
    // get coordinates made the same way.
    unit.kind = volume.kind;
    unit.softwareTexGen = true;
    unit.genericTexGen = volume.genericTexGen;
    unit.textureMatrixNeeded = volume.textureMatrixNeeded;
  }
  return unit;
}

void AddCoordinateUnit(G1TexGenAnalysis& all, uint32_t index, const UnitGeneration& modes) {
  const G1UnitAnalysis& unit = all.units[index];
  // Read before anyCoordinates is set below. If unit 0 generates, the result is true; unit 1
  // without generation makes it false, and unit 2 cannot restore it, because anyCoordinates is
  // true by then.
  all.coordinatesFromTexGenOnly = unit.texGenOn && (all.coordinatesFromTexGenOnly || !all.anyCoordinates);
  all.anyCoordinates = true;
  // Units arrive in ascending order, so the last one decides.
  all.highUnit = index > 0;
  all.softwareTexGenUsed |= unit.softwareTexGen;
  // The list has no gaps: units 0 and 2 are stored as entries 0 and 1, with a count of 2.
  all.coordinateUnits[all.coordinateUnitCount++] = index;
  if (!unit.texGenOn) return;
  all.eyeNormalNeeded |= unit.normalNeeded;
  all.sphereMapUsed |= unit.sphereMap;
  all.eyePositionNeeded |= unit.normalNeeded || modes.ReadsEyePosition();
}

bool NeedsThirdCoordinate(const GlContext& ctx, uint32_t index) {
  const G1DerivedState& derived = G1(ctx).derived;
  const G1UnitAnalysis& unit = derived.texGen.units[index];
  const Flags<UnitEnable> enables = ctx.textureEnables->TexCoordUnitEnables[index];
  const bool given = (ctx.staging->descriptors[kTexCoordSource + index].changeWord & kLongFormSeen) != 0;
  const bool ofVolume = derived.texGen.volumeOnUnit0 && (index == 0 || index == kVolumeDepthUnit);
  // A projective texture matrix that the engine applies, to generated coordinates too, leaves its q to be divided by.
  const bool projectedByEngine = derived.projectiveTextureMatrix[index] && !unit.textureMatrixNeeded;
  // Any one reason is enough: the application sent a long form to a target that is not
  // one-dimensional, the engine generates a reflected R, the target is a cube map or the volume, a
  // projective matrix needs its divisor, or the processor generates Q. The last test compares
  // enumerators, so the order of TexGenKind matters.
  return (given && !enables.Has(kTexture1D)) || (unit.rReflects && !unit.softwareTexGen) ||
         enables.Has(kTextureCubeMap) || ofVolume || projectedByEngine ||
         (unit.softwareTexGen && unit.kind >= TexGenKind::kStrq);
}

void UpdateThirdCoordinates(GlContext& ctx) {
  G1State& state = G1(ctx);
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    // The bit is cleared as well as set, so a unit that no longer needs the coordinate loses it.
    SetBits(state.shadow.tcl.outputFormat, vertex_format::kQ[unit],
            state.derived.texGen.units[unit].coordinatesNeeded && NeedsThirdCoordinate(ctx, unit));
  }
}

// Fog travels in the alpha of a packed secondary colour when there is one.
void UpdateColorOutputs(const GlContext& ctx, TclWords& tcl) {
  using namespace vertex_format;
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  const bool separateSpecular = lit && ctx.lighting->SeparateSpecular;
  const bool fog = ctx.fogEnables->Has(FogEnable::kFixedFog);
  const bool secondary = ctx.colorEnables->Has(ColorEnable::kColorSum) ||
                         ctx.fragmentInputEnables->Has(FragmentInputEnable::kCombinerSecondaryColor);
  // At most one form of secondary colour is put out. Lit with separate specular and fog gives the
  // packed colour alone, with fog in its alpha; unlit with colour sum and fog gives the float
  // colour and a separate fog value.
  SetBits(tcl.outputFormat, kPackedSecondary, separateSpecular);
  SetBits(tcl.outputFormat, kFloatSecondary, !lit && secondary);
  SetBits(tcl.outputFormat, kFog, fog && !separateSpecular);
  output_select::ComputeDiffuse::Set(tcl.outputSelect, lit);
  // Fog by itself turns this on too, lit or not.
  output_select::ComputeSpecular::Set(tcl.outputSelect, separateSpecular || fog);
}

}  // namespace

void G1AnalyzeTexGen(GlContext& ctx) {
  G1TexGenAnalysis& all = G1(ctx).derived.texGen;
  // Clears the previous analysis, and sets the volume flag before the loop because AnalyzeUnit
  // reads it for each unit.
  all = {.volumeOnUnit0 = ctx.textureEnables->TexCoordUnitEnables[0].Has(UnitEnable::kTexture3D)};
  for (uint32_t index = 0; index < kTextureUnits; ++index) {
    const UnitGeneration modes(ctx, index);
    const G1UnitAnalysis& unit = all.units[index] = AnalyzeUnit(ctx, all, index);
    ctx.staging->G1TexGenActive[index] = unit.texGenOn;
    all.hardwareTexGenUsed |= unit.HardwareTexGen();
    all.cubeMapUsed |= modes.enables.Has(UnitEnable::kTextureCubeMap);
    if (unit.coordinatesNeeded) AddCoordinateUnit(all, index, modes);
  }
  // Waits until the loop is over, since the third coordinates are worked out for all units at
  // once.
  if (all.cubeMapUsed) G1EmitTclOutputFormat(ctx);
}

// Works from the results of G1AnalyzeTexGen, which must be up to date. It changes only the shadow
// and marks the group dirty, leaving the registers to a later emit.
void G1ComputeTclOutputFormat(GlContext& ctx) {
  G1State& state = G1(ctx);
  TclWords& tcl = state.shadow.tcl;
  SetBits(tcl.outputFormat, vertex_format::kZ, ctx.fragmentEnables->Has(FragmentEnable::kDepthTest));
  UpdateColorOutputs(ctx, tcl);
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    const bool needed = state.derived.texGen.units[unit].coordinatesNeeded;
    SetBits(tcl.outputFormat, vertex_format::kSt[unit], needed);
    // Unit 1 selects 1 when its coordinates pass through as given, and 1 plus kComputed when the
    // engine transforms them.
    SetUnitField(tcl.outputSelect, unit,
                 unit + (needed && G1TransformsCoordinates(ctx, unit) ? output_select::kComputed : 0));
  }
  UpdateThirdCoordinates(ctx);
  state.dirty |= RegisterGroup::kTclOutput;
}

// Refreshes only the third coordinate bits; the others are those of the last
// G1ComputeTclOutputFormat. The register is written at once instead of being marked dirty.
void G1EmitTclOutputFormat(GlContext& ctx) {
  UpdateThirdCoordinates(ctx);
  WriteRegisters(ctx, kTclOutputFormat, G1(ctx).shadow.tcl.outputFormat);
}

}  // namespace zrv::gl
