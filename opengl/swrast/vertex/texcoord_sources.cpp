// The summary of texture-coordinate generation from which the later layers choose their vertex layout.
#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/swrast/vertex/paths.h"

namespace zrv::gl {
namespace {

// A TexCoordCodeWord has the unit's presence, the transform bit and a generation code for each of S, T, R and Q. The
// rest is not ours. Without the presence bit a unit that copies its coordinates unchanged would have the key of a unit
// that has none, and the program generated for one would be found again for the other.
constexpr uint16_t kPresentBit = 0x1;
constexpr uint16_t kTransformBit = 0x2;
constexpr uint16_t kOwnBits = 0x3FFF;

enum Coordinate : size_t { kS, kT, kR, kQ };
constexpr std::array kGenEnables{UnitEnable::kGenS, UnitEnable::kGenT, UnitEnable::kGenR, UnitEnable::kGenQ};

// A mode's code is its place here, counted from 1.
constexpr std::array<GLenum, 5> TexGenModeCodes{GL_EYE_LINEAR, GL_OBJECT_LINEAR, GL_SPHERE_MAP, GL_NORMAL_MAP,
                                                GL_REFLECTION_MAP};

uint32_t GenerationCode(GLenum mode) {
  return static_cast<uint32_t>(std::ranges::find(TexGenModeCodes, mode) - TexGenModeCodes.begin()) + 1;
}

bool IsNormalMap(GLenum mode) { return mode == GL_NORMAL_MAP || mode == GL_REFLECTION_MAP; }

bool NeedsTransform(const GlContext& ctx, uint32_t unit, bool shading) {
  if (ctx.transform->TextureMatrix(unit).matrix.type != MATRIX_TYPE_IDENTITY) return true;
  const Flags<UnitEnable> enables = ctx.textureEnables->TexCoordUnitEnables[unit];
  return !shading && enables.Has(UnitEnable::kTextureRectangle) &&
         !enables.Any({UnitEnable::kTexture3D, UnitEnable::kTextureCubeMap});
}

// Adds the unit's needs to the summary, and answers its four codes in place.
uint32_t NoteGeneration(TexCoordSources& sources, Flags<UnitEnable> enables, const TexGenState& state) {
  if (!enables.Has(UnitEnable::kAnyGen)) return 0;
  const auto mode = [&](size_t coordinate) { return state.texGen[coordinate].genMode; };

  uint32_t codes = 0;
  for (size_t coordinate : {kS, kT, kR, kQ}) {
    if (!enables.Has(kGenEnables[coordinate])) continue;
    codes |= GenerationCode(mode(coordinate)) << (kTexGenCodeShift + kTexGenCodeBits * coordinate);
    sources.eyePositionNeeded |= mode(coordinate) == GL_EYE_LINEAR;
  }

  // The modes of S and T count whether or not those two are generated.
  sources.sphereMapGeneration |= mode(kS) == GL_SPHERE_MAP || mode(kT) == GL_SPHERE_MAP;
  sources.normalMapGeneration |=
      IsNormalMap(mode(kS)) || IsNormalMap(mode(kT)) || (enables.Has(UnitEnable::kGenR) && IsNormalMap(mode(kR)));
  return codes;
}

}  // namespace

void SwComputeTexCoordSources(GlContext& ctx) {
  TexCoordSources& sources = *ctx.texCoordSources = {};
  const bool shading = ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading);
  if (shading) sources.fragmentProgramUnits = static_cast<uint8_t>(ctx.features->fragmentTexCoordUnits);
  ctx.fixedFunctionKey->fragmentTexCoordUnits = sources.fragmentProgramUnits;

  for (uint32_t unit = 0; unit < std::min(ctx.features->EnabledUnitLimit, kTextureCoordSlots); ++unit) {
    const Flags<UnitEnable> enables = ctx.textureEnables->TexCoordUnitEnables[unit];
    uint16_t& codeWord = ctx.fixedFunctionKey->TexCoordCodeWord[unit];
    codeWord &= ~kOwnBits;
    if (!(shading ? HasBit(sources.fragmentProgramUnits, unit) : enables.Has(UnitEnable::kAnyTarget))) continue;

    codeWord |= kPresentBit;
    sources.transformed[unit] = NeedsTransform(ctx, unit, shading);
    if (sources.transformed[unit]) codeWord |= kTransformBit;
    codeWord |= NoteGeneration(sources, enables, ctx.textureUnits->units[unit]);
    sources.anyUnit = true;
    sources.unitAboveZero = unit > 0;
    sources.activeUnits[sources.activeUnitCount++] = static_cast<uint8_t>(unit);
  }

  const bool fromNormals = sources.normalMapGeneration || sources.sphereMapGeneration;
  sources.eyePositionNeeded |= fromNormals;
  ctx.fixedFunctionKey->state.Set(FixedFunctionBit::kGenerationNeedsNormals, fromNormals);
}

}  // namespace zrv::gl
