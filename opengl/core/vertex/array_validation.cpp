#include "opengl/core/vertex/array_validation.h"

#include <bit>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/array_fetch.h"
#include "opengl/state/array_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/state/vertex_size_bits.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kOneUnitLayout = ArrayBit(kVertexArray) | ArrayBit(kColorArray) | ArrayBit(kTexCoordArray);
constexpr uint32_t kTwoUnitLayout = kOneUnitLayout | ArrayBit(kTexCoordArray + 1);

uint32_t TexturedUnits(const GlContext& ctx) {
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading))
    return ctx.features->fragmentTexCoordUnits;
  uint32_t units = 0;
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    if (ctx.textureEnables->TexImageUnitEnables[unit].Has(UnitEnable::kAnyTarget)) units |= 1u << unit;
  }
  return units;
}

bool GeneratesFromNormals(const GlContext& ctx, uint32_t units) {
  for (; units != 0; units &= units - 1) {
    const int unit = std::countr_zero(units);
    if (ctx.textureEnables->TexCoordUnitEnables[unit].Any(ctx.textureUnits->units[unit].texGenNeedsNormal)) return true;
  }
  return false;
}

uint32_t UnlitColorArrays(const GlContext& ctx) {
  const bool secondary = ctx.colorEnables->Has(ColorEnable::kColorSum) ||
                         ctx.fragmentInputEnables->flags.Any({FragmentInputEnable::kCombinerSecondaryColor,
                                                              FragmentInputEnable::kFragmentShaderInForce}) ||
                         ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram);
  return ArrayBit(kColorArray) | (secondary ? ArrayBit(kSecondaryColorArray) : 0);
}

// Feedback reports attributes that nothing is drawn with, so outside GL_RENDER all of them are fetched.
uint32_t NeededArrays(const GlContext& ctx) {
  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  const VertexEnables& vertexEnables = *ctx.vertexEnables;
  const bool rendering = ctx.feedback->RenderMode == GL_RENDER;
  const bool lit = lightingEnables.Has(LightingEnable::kLighting);
  const bool blended = vertexEnables.Has(VertexEnable::kVertexBlend);
  const bool fogged = ctx.fogEnables->Has(FogEnable::kFixedFog) ||
                      ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramFog);
  const uint32_t units = (rendering ? TexturedUnits(ctx) : ~0u) & LowBits(ctx.coordUnitCounts->MaxTextureCoordUnits);

  uint32_t needed = ArrayBit(kVertexArray) | units << kTexCoordArray;
  if (!lit) needed |= UnlitColorArrays(ctx);
  if (fogged && ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT) needed |= ArrayBit(kFogCoordArray);
  if (blended) needed |= ArrayBit(kVertexArray + 1) | ArrayBit(kWeightArray);
  if (lit || !rendering || ctx.patchEnables->Has(PatchEnable::kPnTriangles) || GeneratesFromNormals(ctx, units)) {
    needed |= ArrayBit(kNormalArray) | (blended ? ArrayBit(kNormalArray + 1) : 0);
  }
  return needed;
}

// Answers the active arrays that are read; one that was enabled but never given a source is not.
uint32_t SelectFetchProcs(VertexArrayState& arrays) {
  const uint32_t wanted = arrays.EnabledArrays & arrays.ActiveArrayMask;
  uint32_t read = 0;
  for (uint32_t slot = 0; slot < kEdgeFlagArray; ++slot) {
    ArrayRecord& array = arrays.ArrayRecords[slot];
    const bool isRead = HasBit(wanted, slot) && array.fetchProc;
    array.selectedProc = isRead ? array.fetchProc : array.currentProc;
    if (isRead) read |= ArrayBit(slot);
  }
  for (uint32_t generic = arrays.EnabledGenericArrays; generic != 0; generic &= generic - 1) {
    ArrayRecord& array = arrays.ArrayRecords[kGenericArray + std::countr_zero(generic)];
    array.selectedProc = array.fetchProc;
  }
  return read;
}

// The fast emitters write nothing but their own arrays, so no current value may be needed beside them.
RangeEmitterProc ChooseRangeEmitter(const VertexArrayState& arrays, uint32_t read) {
  if (arrays.EnabledGenericArrays == 0 && read == arrays.ActiveArrayMask && (read & ~arrays.FastFormatArrays) == 0) {
    if (read == kOneUnitLayout) return arrays.FastRangeEmitterA;
    if (read == kTwoUnitLayout) return arrays.FastRangeEmitterB;
  }
  return CoreFillActiveArrays;
}

}  // namespace

bool CoreArraysNeedEdgeFlags(const GlContext& ctx) {
  return HasBit(ctx.arrays->EnabledArrays, kEdgeFlagArray) && ctx.polygon->mode != PerFace<GLenum>{GL_FILL, GL_FILL};
}

void CorePickArrayProcs(GlContext& ctx) {
  VertexArrayState& arrays = *ctx.arrays;
  const bool colorsAreMaterials =
      ctx.lightingEnables->Has(LightingEnable::kLighting) && ctx.colorEnables->Has(ColorEnable::kColorMaterial);
  SetBits(arrays.ArrayFlags, ARRAY_FLAG_PER_ELEMENT,
          colorsAreMaterials || ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) ||
              CoreArraysNeedEdgeFlags(ctx));
  ctx.vertexEnables->Has(VertexEnable::kVertexBlend) ? CoreValidateArraysVertexBlend(ctx) : CoreValidateArrays(ctx);
}

void CoreValidateArrays(GlContext& ctx) {
  VertexArrayState& arrays = *ctx.arrays;
  arrays.ActiveArrayMask = NeededArrays(ctx);
  arrays.ActiveArrayCount = 0;
  for (uint32_t slots = arrays.ActiveArrayMask; slots != 0; slots &= slots - 1) {
    arrays.ActiveArrays[arrays.ActiveArrayCount++] = static_cast<uint8_t>(std::countr_zero(slots));
  }

  const int32_t components = arrays.ArrayRecords[kVertexArray].size;
  arrays.VertexSizeCode = VertexSizeBits(components);
  arrays.VertexSizeIndex = SizeMaskBit(components);

  const uint32_t read = SelectFetchProcs(arrays);
  arrays.ElementRangeEmitter = ChooseRangeEmitter(arrays, read);
  SetBits(arrays.ArrayFlags, ARRAY_FLAG_NO_VERTEX, !HasBit(read, kVertexArray));
  arrays.ArrayFlags |= ARRAY_FLAG_LOCKED_STALE;
}

// The arrays that blending adds are active ones like any other, and rule the fast emitters out.
void CoreValidateArraysVertexBlend(GlContext& ctx) { CoreValidateArrays(ctx); }

void CoreArraysModelviewChanged(GlContext& ctx) {
  uint32_t& flags = ctx.arrays->ArrayFlags;
  if ((flags & ARRAY_FLAG_LOCKED) && !(flags & ARRAY_FLAG_LOCKED_STALE)) flags |= ARRAY_FLAG_PER_ELEMENT;
}

}  // namespace zrv::gl
