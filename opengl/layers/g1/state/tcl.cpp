/*
 * Loads the engine that transforms vertices with matrices, texture coordinate control, fog, clip
 * planes and its control word. G1FlushTclState chooses an upload group from the changed matrices
 * and the derived state, stores it, and runs the matching entry of a table of instantiated upload
 * functions. The derived state for blending, coordinate generation and eye space must therefore be
 * current before these functions run. Vertex blending, fog and clip planes write the shared
 * control word at once, while culling marks it dirty. The fog and cull hooks end by calling their
 * rasteriser counterparts.
 */
#include "opengl/layers/g1/state/tcl.h"

#include <utility>

#include "opengl/core/transform/matrix.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/state.h"
#include "opengl/layers/g1/state/hooks.h"
#include "opengl/layers/g1/state/tcl_memory_writes.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {
namespace {

using namespace g1;

// The bits of an upload group.
constexpr uint32_t kWithTextures = 0x1;
constexpr uint32_t kWithEyeSpace = 0x2;
// This is the highest bit of a group, and the size of the upload table follows from it.
constexpr uint32_t kWithTexGen = 0x4;

constexpr uint32_t kVectorsPerMatrix = 4;

void SetRow(MatrixRecord& matrix, size_t row, const Vec4& values) {
  for (size_t column = 0; column < values.size(); ++column) matrix.At(row, column) = values[column];
  // The new row may break whatever special form the type promised, so the matrix falls back to
  // general.
  matrix.type = MATRIX_TYPE_GENERAL;
}

// The rasteriser takes three coordinates, and divides by the third.
MatrixRecord WithQInPlaceOfR(MatrixRecord matrix) {
  // The matrix is a copy, so the application's matrix on the stack keeps its own third row.
  SetRow(matrix, kZ, {matrix.At(kW, kX), matrix.At(kW, kY), matrix.At(kW, kZ), matrix.At(kW, kW)});
  return matrix;
}

MatrixRecord TextureMatrixOf(const GlContext& ctx, uint32_t unit) {
  const MatrixRecord& matrix = ctx.transform->TextureMatrix(unit).matrix;
  const bool cubeMap = ctx.textureEnables->TexCoordUnitEnables[unit].Has(UnitEnable::kTextureCubeMap);
  // A cube map is looked up by a direction and needs its real r, so it keeps its third row even
  // when the unit is marked projective.
  return G1(ctx).derived.projectiveTextureMatrix[unit] && !cubeMap ? WithQInPlaceOfR(matrix) : matrix;
}

// The matrix that the engine applies to the coordinates that the vertices give. Besides a cube map's, its third
// output is q wherever the unit sends one, as immediate vertices always do, and 1 where the unit does not: the third
// row is q's then, even when the last row is (0, 0, 0, 1). A volume's third coordinate keeps its row.
MatrixRecord GivenCoordinatesMatrixOf(const GlContext& ctx, uint32_t unit) {
  const MatrixRecord& matrix = ctx.transform->TextureMatrix(unit).matrix;
  const bool cubeMap = ctx.textureEnables->TexCoordUnitEnables[unit].Has(UnitEnable::kTextureCubeMap);
  const bool ofVolume = G1(ctx).derived.texGen.volumeOnUnit0 && (unit == 0 || unit == kVolumeDepthUnit);
  // Of a volume only unit 0 and the unit that carries its depth are exempt; other units still get
  // q's row.
  return ofVolume || cubeMap ? TextureMatrixOf(ctx, unit) : WithQInPlaceOfR(matrix);
}

// The engine generates linear coordinates by multiplying the position with a matrix whose rows are the planes.
MatrixRecord PlaneMatrixOf(const GlContext& ctx, uint32_t unit) {
  const Flags<UnitEnable> enables = ctx.textureEnables->TexCoordUnitEnables[unit];
  MatrixRecord planes;
  // Only s and t are built from planes. Modes other than the two linear ones leave their row as it
  // was, since InputOf feeds the engine a normal or reflection vector for those.
  for (const auto& [axis, enable] : {std::pair{kX, UnitEnable::kGenS}, std::pair{kY, UnitEnable::kGenT}}) {
    const TexGenCoord& coordinate = ctx.textureUnits->units[unit].texGen[axis];
    if (!enables.Has(enable)) continue;
    if (coordinate.genMode == GL_EYE_LINEAR) SetRow(planes, axis, coordinate.eyePlane);
    if (coordinate.genMode == GL_OBJECT_LINEAR) SetRow(planes, axis, coordinate.objectPlane);
  }
  // A 1D texture without a generated t takes the position's w as t, so no other position
  // coordinate leaks into it.
  if (!enables.Has(UnitEnable::kGenT) && enables.Has(UnitEnable::kTexture1D)) SetRow(planes, kY, {0, 0, 0, 1});
  return planes;
}

// Generated coordinates leave by the same third output as given ones: q's row goes in r's place there too, so that
// the engine does not hand on the plane matrix's third row (an eye or object z) where it puts out a q.
MatrixRecord G1BuildTexGenMatrix(const GlContext& ctx, uint32_t unit) {
  const MatrixRecord texture = GivenCoordinatesMatrixOf(ctx, unit);
  // The coordinates arrive already generated here, so applying the planes would generate them
  // twice.
  if (G1(ctx).derived.texGen.units[unit].softwareTexGen) return texture;
  MatrixRecord result;
  // Generation and texture matrix are joined because a unit has a single matrix slot; the planes
  // apply first and the texture matrix to their result.
  CoreMultiplyMatrix(result, PlaneMatrixOf(ctx, unit), texture);
  return result;
}

// Any other mode, GL_OBJECT_LINEAR among them, starts from the object position.
TexGenInput InputOf(GLenum mode) {
  switch (mode) {
    case GL_EYE_LINEAR: return TexGenInput::kEye;
    case GL_NORMAL_MAP: return TexGenInput::kNormal;
    case GL_REFLECTION_MAP: return TexGenInput::kReflection;
    default: return TexGenInput::kObject;
  }
}

void G1EmitTextureProcControl(GlContext& ctx) {
  uint32_t control = 0;
  uint32_t nextCoordinateSet = 0;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    // Set before the test for an unused unit, so this bit depends on G1TransformsCoordinates
    // alone.
    if (G1TransformsCoordinates(ctx, unit)) control |= texture_control::ApplyMatrix(unit);
    if (ctx.textureEnables->TexCoordUnitEnables[unit].Empty()) continue;
    const bool generated = G1(ctx).derived.texGen.units[unit].HardwareTexGen();
    const TexGenInput input = InputOf(ctx.textureUnits->units[unit].texGen[kX].genMode);
    // The field holds either the generation input, judged by the mode of s, or the number of the
    // coordinate set. Enabled units take sets in order, and a generating unit uses up its number
    // too: with units 0 and 2 enabled, unit 2 reads set 1.
    SetUnitField(control, unit, generated ? ToUnderlying(input) : nextCoordinateSet);
    ++nextCoordinateSet;
  }
  WriteRegisters(ctx, texture_control::kRegister, G1(ctx).shadow.tcl.textureControl = control);
}

// The stack is picked by the vertex unit but the slot by its place in the blend, so units 0 and 3
// blended together fill slots 0 and 1. The inverse is brought up to date just before it is sent.
template <bool kEyeSpace>
void UploadVertexUnit(GlContext& ctx, uint32_t unit, uint32_t blendIndex) {
  MatrixStackEntry& modelview = ctx.transform->Modelview(unit);
  G1EmitTclMatrix(ctx, modelview.combined, tcl_memory::CombinedSlot(blendIndex));
  if constexpr (kEyeSpace) {
    CoreUpdateMatrixInverse(ctx, modelview);
    G1EmitTclMatrix(ctx, modelview.inverse, tcl_memory::InverseSlot(blendIndex));
    G1EmitTclMatrix(ctx, modelview.matrix, tcl_memory::ModelviewSlot(blendIndex));
  }
}

template <uint32_t kGroup>
void UploadMatrices(GlContext& ctx) {
  constexpr bool kEyeSpace = (kGroup & kWithEyeSpace) != 0;
  const G1DerivedState& derived = G1(ctx).derived;
  // No blending is a count of 0, not 1, and then unit 0's matrices take the first slots.
  if (derived.blend.unitCount == 0) {
    UploadVertexUnit<kEyeSpace>(ctx, 0, 0);
  } else {
    for (uint32_t i = 0; i < derived.blend.unitCount; ++i) UploadVertexUnit<kEyeSpace>(ctx, derived.blend.units[i], i);
    // With blending the projection is also needed on its own, besides the combined matrices.
    G1EmitTclMatrix(ctx, ctx.transform->Projection().matrix, tcl_memory::kProjectionSlot);
  }

  if constexpr ((kGroup & (kWithTextures | kWithTexGen)) != 0) {
    for (const uint32_t unit : std::span(derived.texGen.coordinateUnits).first(derived.texGen.coordinateUnitCount)) {
      const G1UnitAnalysis& generation = derived.texGen.units[unit];
      // A unit in a generating group may still take given coordinates, so each is decided by its
      // own analysis.
      const bool generates = (kGroup & kWithTexGen) && generation.texGenOn && !generation.textureMatrixNeeded;
      // The unit's number is the slot itself. The matrix must agree with the control word written
      // after the loop, which says whether it is applied and to which input.
      G1EmitTclMatrix(ctx, generates ? G1BuildTexGenMatrix(ctx, unit) : GivenCoordinatesMatrixOf(ctx, unit), unit);
    }
    G1EmitTextureProcControl(ctx);
  }
}

// One instantiation for each of the eight combinations of the three group bits, in numeric order,
// so the group is the index. A group of 8 or more would read past the end.
constexpr auto kMatrixUploads = []<uint32_t... kGroups>(std::integer_sequence<uint32_t, kGroups...>) {
  return std::array<ContextProc, sizeof...(kGroups)>{UploadMatrices<kGroups>...};
}
(std::make_integer_sequence<uint32_t, 2 * kWithTexGen>());

void WriteControl(GlContext& ctx) { WriteRegisters(ctx, tcl_control::kRegister, G1(ctx).shadow.tcl.control); }

void UploadClipPlanes(GlContext& ctx, uint32_t planes) {
  for (uint32_t plane = 0; plane < kMaxClipPlanes; ++plane) {
    if (HasBit(planes, plane)) {
      G1WriteTclVectors(ctx, tcl_memory::kClipPlaneVectors + plane, ctx.transform->EyeClipPlanes[plane]);
    }
  }
}

// The engine's fog formulas take the eye-space z, which is negative in front of the usual viewer.
std::pair<FogMode, Vec4> FogSetUpOf(const GlContext& ctx) {
  const FogState& fog = *ctx.fog;
  const float sign = G1(ctx).derived.fogSignFlipped ? -1.0f : 1.0f;
  switch (fog.mode) {
    case GL_EXP: return {FogMode::kExp, {0, 0, sign * fog.density, 0}};
    case GL_EXP2: return {FogMode::kExp2, {0, 0, -fog.density * fog.density, 0}};
    // Linear fog is end times scale plus z times scale. With an end of 10 and a scale of 0.1 the
    // terms are 1 and 0.1, so an eye z of -4 gives 0.6. In the case above, squaring z removes its
    // sign, so the flip is not needed there.
    default: return {FogMode::kLinear, {0, fog.end * fog.linearScale, sign * fog.linearScale, 0}};
  }
}

}  // namespace

// Hardware generation needs the matrix even when the texture matrix is the identity, because the
// planes are in it.
bool G1TransformsCoordinates(const GlContext& ctx, uint32_t unit) {
  const G1UnitAnalysis& analysis = G1(ctx).derived.texGen.units[unit];
  const bool hasMatrix = ctx.transform->TextureMatrix(unit).matrix.type != MATRIX_TYPE_IDENTITY;
  return analysis.HardwareTexGen() || (hasMatrix && !analysis.textureMatrixNeeded);
}

// The engine takes rows, so the matrix is transposed first. A slot is four vectors, which puts
// slot 3 at vector 12.
void G1EmitTclMatrix(GlContext& ctx, const MatrixRecord& matrix, uint32_t slot) {
  MatrixRecord rows;
  CoreTransposeMatrix(rows, matrix);
  G1WriteTclVectors(ctx, slot * kVectorsPerMatrix, rows.m);
}

void G1FlushTclState(GlContext& ctx) {
  const G1DerivedState& derived = G1(ctx).derived;
  const Flags<DirtyBitC> changed = ctx.dirty->DirtyC;
  const bool textures = changed.Any(DirtyBitC::kTextureMatrices) || derived.texGen.anyCoordinates;
  const bool eyeSpace = changed.Any({DirtyBitC::kModelview, DirtyBitC::kProjection}) || derived.eyeSpaceNeeded;
  // The group is kept in the context so that G1UploadTclMatrices can send the same set again
  // without a new decision.
  G1(ctx).matrixUploadGroup = (textures ? kWithTextures : 0) | (eyeSpace ? kWithEyeSpace : 0) |
                              (derived.texGen.hardwareTexGenUsed ? kWithTexGen : 0);
  G1UploadTclMatrices(ctx);
}

void G1UploadTclMatrices(GlContext& ctx) { kMatrixUploads[G1(ctx).matrixUploadGroup](ctx); }

void G1UpdateVertexBlendState(GlContext& ctx) {
  using namespace tcl_control;
  uint32_t& control = G1(ctx).shadow.tcl.control;
  const bool blending = ctx.vertexEnables->Has(VertexEnable::kVertexBlend);
  SetBits(control, BlendPositions::kMask | BlendNormals::kMask | Blending::kMask, blending);
  WeightSumUnity::Set(control, blending && ctx.vertexEnables->Has(VertexEnable::kWeightSumUnity));
  // Relies on the analysed unit count, so the blend analysis has to be done before this hook.
  TwoVertexUnits::Set(control, G1(ctx).derived.blend.unitCount == 2);
  if (blending) {
    uint32_t units = 0;
    for (uint32_t unit = 0; unit < kVertexUnitSlots; ++unit) {
      // One bit is set for each vertex unit that has a source: units 1 and 3 give binary 1010.
      // Without blending the old bits stay in the word.
      SetBits(units, 1u << unit, ctx.vertexBlend->VertexSources[unit] != 0);
    }
    SecondStreamUnits::Set(control, units);
  }
  WriteControl(ctx);
}

void G1UpdateFogStateTcl(GlContext& ctx) {
  RegisterShadow& shadow = G1(ctx).shadow;
  FogMode mode = FogMode::kOff;
  if (ctx.fogEnables->Has(FogEnable::kFixedFog)) {
    // The vector is kept in the shadow so that G1UploadTclFogVector can send it again later. With
    // fixed fog off, the old vector stays and the mode is kOff.
    std::tie(mode, shadow.fogVector) = FogSetUpOf(ctx);
    G1UploadTclFogVector(ctx);
  }
  tcl_control::Fog::Set(shadow.tcl.control, mode);
  WriteControl(ctx);
  G1UpdateFogState(ctx);
}

void G1UploadTclFogVector(GlContext& ctx) { G1WriteTclVectors(ctx, tcl_memory::kFogVector, G1(ctx).shadow.fogVector); }

// The rasteriser culls in any case. Doing it earlier as well pays only where a vertex is dear.
void G1UpdateCullStateTcl(GlContext& ctx) {
  using namespace tcl_control;
  uint32_t& control = G1(ctx).shadow.tcl.control;
  const bool dear = G1(ctx).derived.localLighting || ctx.transformEnables->ClipPlaneEnables != 0;
  const bool culls = ctx.rasterEnables->Has(RasterEnable::kCullFace) && dear;
  FrontIsCounterClockwise::Set(control, ctx.polygon->frontFace == GL_CCW);
  // Comparing with the opposite face lets GL_FRONT_AND_BACK set both bits.
  CullFront::Set(control, culls && ctx.polygon->cullFace != GL_BACK);
  CullBack::Set(control, culls && ctx.polygon->cullFace != GL_FRONT);
  G1(ctx).dirty |= RegisterGroup::kTclControl;
  G1UpdateCullState(ctx);
}

void G1UpdateClipPlanes(GlContext& ctx) {
  const uint32_t enabled = ctx.transformEnables->ClipPlaneEnables;
  UploadClipPlanes(ctx, enabled & std::exchange(ctx.dirty->DirtyClipPlanes, 0));
  // The enable mask goes in as it is, bit n standing for plane n.
  tcl_control::ClipPlanes::Set(G1(ctx).shadow.tcl.control, enabled);
  WriteControl(ctx);
}

// Sends every enabled plane whatever its mark, and leaves the marks untouched.
void G1EmitClipPlanes(GlContext& ctx) { UploadClipPlanes(ctx, ctx.transformEnables->ClipPlaneEnables); }

}  // namespace zrv::gl
