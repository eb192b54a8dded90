/*
 * Generates texture coordinates on the processor for a batch of staged vertices, one unit at a
 * time. G1ChooseTexGenProc picks a unit's procedure at validation, and the texgen render row runs
 * the chosen ones in rising unit order before G1PrepareBatch settles the formats. Given
 * coordinates are read from one half of the staging array and results go to the other, so the
 * input survives. The order of units matters, because some procedures read what an earlier unit
 * has just produced.
 */
#include "opengl/layers/g1/draw/texgen.h"

#include "opengl/base/call_if_set.h"
#include "opengl/layers/common/texgen_vertex.h"
#include "opengl/layers/g1/state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/swrast/vertex/transform_math.h"

namespace zrv::gl {
namespace {

// Bit n of a mask stands for axis n, so kSt is 0b0011 and kStrq is 0b1111.
constexpr uint32_t kSt = LowBits(2), kStrq = LowBits(4);
constexpr std::array kGenEnables{UnitEnable::kGenS, UnitEnable::kGenT, UnitEnable::kGenR, UnitEnable::kGenQ};

bool HasCubeMap(const GlContext& ctx, uint32_t unit) {
  return ctx.textureEnables->TexCoordUnitEnables[unit].Has(UnitEnable::kTextureCubeMap);
}

const G1UnitAnalysis& AnalysisOf(const GlContext& ctx, uint32_t unit) { return G1(ctx).derived.texGen.units[unit]; }

// Overwrites the code that the calls inside the primitive left, since generation decides the size
// for the whole batch. WidenForInheritedValue runs later and may still add the long form. The flag
// makes UpdateOutputFormat send the output format again.
void SetSizeCode(GlContext& ctx, uint32_t unit, uint32_t sizeCode) {
  ctx.staging->descriptors[kTexCoordSource + unit].changeWord = sizeCode;
  if (sizeCode == kLongFormSeen) ctx.staging->G1TexFormatChanged = true;
}

// Runs generate(vertex, coordinates) over the batch, each time on the coordinates that the vertex was given.
template <typename Generate>
void GenerateForBatch(GlContext& ctx, uint32_t unit, Generate generate) {
  const bool cubeMap = HasCubeMap(ctx, unit), transformed = AnalysisOf(ctx, unit).textureMatrixNeeded;
  const MatrixElements& matrix = ctx.transform->TextureMatrix(unit).matrix.m;
  for (uint32_t i = 0; i < ctx.staging->vertexCount; ++i) {
    Vec4 coordinates = G1GivenCoordinates(ctx, unit, i);
    generate(TexGenVertex{ctx.staging->positions[i], Hw(ctx).staging->normals[i]}, coordinates);
    if (transformed) coordinates = TransformPoint<4>(matrix, coordinates);
    // Must follow the matrix, which needs the real q in this place. A result of (1, 2, 3, 1) is
    // stored as (1, 2, 3, 3).
    if (cubeMap) coordinates[kW] = coordinates[kZ];  // The third coordinate that is sent.
    G1GeneratedCoordinates(ctx, unit)[i] = coordinates;
  }
}

// For a unit whose generated coordinates all have one mode.
template <uint32_t kMask>
void G1TexGenUniform(GlContext& ctx, uint32_t unit) {
  // The mode of s speaks for all of them, as this procedure is chosen only for a uniform kind.
  const TexGenVertexProc generator = HwVertexGeneratorOf(ctx.textureUnits->units[unit].texGen[kX].genMode);
  GenerateForBatch(ctx, unit, [&](TexGenVertex vertex, Vec4& out) { generator(ctx, unit, vertex, kMask, out); });
  SetSizeCode(ctx, unit, kMask == kSt ? kShortFormSeen : kLongFormSeen);
}

// Coordinates with the same mode share one call.
void G1TexGenMixed(GlContext& ctx, uint32_t unit) {
  struct Call {
    TexGenVertexProc generator;
    uint32_t mask;
  };
  std::array<Call, kGenEnables.size()> calls{};
  for (const Axis axis : {kX, kY, kZ, kW}) {
    // An axis that is not enabled enters no mask, and so keeps the value that the vertex was
    // given.
    if (!ctx.textureEnables->TexCoordUnitEnables[unit].Has(kGenEnables[axis])) continue;
    const TexGenVertexProc generator = HwVertexGeneratorOf(ctx.textureUnits->units[unit].texGen[axis].genMode);
    // Finds the entry with this generator, or else the first empty one, whose mask is still 0. The
    // search cannot fail, with four entries for four axes. Sphere map on s and t with eye linear
    // on r gives two calls, with masks 0b0011 and 0b0100.
    Call& call = *std::ranges::find_if(calls, [&](const Call& c) { return !c.generator || c.generator == generator; });
    call = {generator, call.mask | 1u << axis};
  }
  GenerateForBatch(ctx, unit, [&](TexGenVertex vertex, Vec4& out) {
    for (const Call& call : calls) CallIfSet(call.generator, ctx, unit, vertex, call.mask, out);
  });
  SetSizeCode(ctx, unit, kLongFormSeen);
}

// The depth unit's s is the r of the 3D texture on unit 0.
void G1TexGenVolumeCoords(GlContext& ctx, uint32_t unit) {
  // Unit 0 must have run already when its coordinates are generated. A volume coordinate of (0.25,
  // 0.5, 0.75, 1) becomes (0.75, 0, 0, 1) here, with q carried along.
  const bool generated = AnalysisOf(ctx, 0).softwareTexGen;
  for (uint32_t i = 0; i < ctx.staging->vertexCount; ++i) {
    const Vec4 volume = generated ? G1GeneratedCoordinates(ctx, 0)[i] : G1GivenCoordinates(ctx, 0, i);
    G1GeneratedCoordinates(ctx, unit)[i] = {volume[kZ], 0.0f, 0.0f, volume[kW]};
  }
  SetSizeCode(ctx, unit, kLongFormSeen);
}

bool IsPlainSphereMap(const GlContext& ctx, uint32_t unit) {
  const G1UnitAnalysis& analysis = AnalysisOf(ctx, unit);
  // A unit whose coordinates are not needed gets no procedure, so it would leave nothing for the
  // next unit to copy.
  return analysis.coordinatesNeeded && analysis.sphereMap && analysis.kind == TexGenKind::kSt &&
         !analysis.genericTexGen && !HasCubeMap(ctx, unit);
}

// A sphere map does not depend on the unit, so the one before has done the work.
void G1TexGenSharedSphereMap(GlContext& ctx, uint32_t unit) {
  for (uint32_t i = 0; i < ctx.staging->vertexCount; ++i) {
    const Vec4& shared = G1GeneratedCoordinates(ctx, unit - 1)[i];
    // Only s and t are shared; q comes from this unit's own vertex, not from its neighbor's.
    G1GeneratedCoordinates(ctx, unit)[i] = {shared[kX], shared[kY], 0.0f, G1GivenCoordinates(ctx, unit, i)[kW]};
  }
  SetSizeCode(ctx, unit, kShortFormSeen);
}

}  // namespace

G1TexGenProc G1ChooseTexGenProc(const GlContext& ctx, uint32_t unit) {
  const G1UnitAnalysis& analysis = AnalysisOf(ctx, unit);
  // A null result makes StagedSourceOf send the given coordinates.
  if (!analysis.softwareTexGen || !analysis.coordinatesNeeded) return nullptr;
  if (G1(ctx).derived.texGen.volumeOnUnit0) return unit == g1::kVolumeDepthUnit ? G1TexGenVolumeCoords : G1TexGenMixed;
  if (analysis.genericTexGen) return G1TexGenMixed;
  // The test of unit comes first because unit - 1 would wrap around at 0.
  if (unit > 0 && IsPlainSphereMap(ctx, unit) && IsPlainSphereMap(ctx, unit - 1)) return G1TexGenSharedSphereMap;
  return analysis.kind == TexGenKind::kSt     ? G1TexGenUniform<kSt>
         : analysis.kind == TexGenKind::kStrq ? G1TexGenUniform<kStrq>
                                              : G1TexGenMixed;
}

Staged<Vec4>& G1GeneratedCoordinates(const GlContext& ctx, uint32_t unit) {
  return Hw(ctx).staging->coordinates[g1::kTextureUnits + unit];
}

// Undoes the packing of the staged form, whose last element is the third coordinate sent: q as a
// rule, but r for a cube map. A cube map vertex staged with 1, 2 and a last element of 3 is read
// as (1, 2, 3, 1).
Vec4 G1GivenCoordinates(const GlContext& ctx, uint32_t unit, uint32_t vertex) {
  const G1TexGenAnalysis& texGen = G1(ctx).derived.texGen;
  const auto& staged = Hw(ctx).staging->coordinates;
  const auto [s, t, r, third] = staged[unit][vertex];
  // With a 3D texture on unit 0, its r is staged as the s of the depth unit.
  if (texGen.volumeOnUnit0) return {s, t, unit == 0 ? staged[g1::kVolumeDepthUnit][vertex][kX] : 0.0f, third};
  if (HasCubeMap(ctx, unit)) return {s, t, third, 1.0f};
  return {s, t, texGen.cubeMapUsed ? 0.0f : r, third};
}

}  // namespace zrv::gl
