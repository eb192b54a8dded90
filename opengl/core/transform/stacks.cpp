/*
 * Carves the entries of all matrix stacks out of one aligned block and keeps the values derived
 * from them: inverses, rescale factors and the combined matrices that go from object space to clip
 * space. Inverses are lazy, recomputed on demand while inverseDirty is set, whereas a combined
 * matrix is multiplied out by an explicit call and read as it stands. Points and planes reach eye
 * space through the current modelview entry or, with vertex blending, through a weighted sum over
 * the vertex units. CoreInitMatrixStacks must succeed before the stacks are used.
 */
#include "opengl/core/transform/stacks.h"

#include <GL/glext.h>
#include <cmath>
#include <memory>
#include <utility>

#include "common/numeric.h"
#include "opengl/base/allocation.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/limits.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/core/transform/matrix.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_size_bits.h"
#include "opengl/state/viewport_correction.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {
namespace {

constexpr uintptr_t kVectorAlignment = 32;

// Each plane, of the frustum or the user's, can add two vertices to a polygon.
constexpr size_t kFrustumPlanes = 6;
constexpr size_t kClipScratchCount = 2 * (kFrustumPlanes + kMaxClipPlanes);

// CreateStack takes its entries from the pool without a check, so this sum has to cover each stack
// that CoreInitMatrixStacks creates, at its full depth.
constexpr size_t kStackEntryCount = kVertexUnitSlots * kModelviewStackDepth + kProjectionStackDepth +
                                    kTextureCoordSlots * kTextureStackDepth + kColorStackDepth +
                                    kProgramMatrixSlots * kProgramMatrixStackDepth;

// Empty when memory runs out. `block` receives what has to be freed.
template <typename T>
std::span<T> AllocateAligned(size_t count, void*& block) {
  // The extra kVectorAlignment bytes leave room to move the start up. A block at 0x1008 starts its
  // elements at 0x1020, 24 bytes in, and still has space for the last one. The unaligned address
  // in `block` is the one to free.
  block = IcdAlloc(count * sizeof(T) + kVectorAlignment);
  if (!block) return {};
  T* first = reinterpret_cast<T*>(AlignUp(reinterpret_cast<uintptr_t>(block), kVectorAlignment));
  std::uninitialized_value_construct_n(first, count);
  return {first, count};
}

// Takes the stack's entries from the front of `pool`.
MatrixStack CreateStack(GlContext& ctx, std::span<MatrixStackEntry>& pool, int32_t depth, DirtyBitC dirtyBit) {
  // The bottom entry is the current one at first. Only its matrices get their procedures here.
  MatrixStackEntry& bottom = pool.front();
  pool = pool.subspan(depth);
  ctx.pickers->PickMatrixProcs(ctx, bottom.matrix);
  ctx.pickers->PickMatrixProcs(ctx, bottom.combined);
  ctx.pickers->PickInverseProcs(ctx, bottom.inverse);
  return {.current = &bottom, .depthLimit = depth, .dirtyBitC = dirtyBit};
}

// `recordOf` picks, from a unit's modelview entry, the record to apply.
template <TransformProc MatrixRecord::*kTransform, typename RecordOf>
Vec4 Blend(GlContext& ctx, const float* input, RecordOf recordOf) {
  // Summed in a local, so a caller may pass the same storage as input and result. Weights of 0.75
  // and 0.25 on x values of 4 and 8 give 3 + 2 = 5. The weights are not normalised, and if no unit
  // contributes the result is zero in all four components.
  Vec4 sum{};
  for (uint32_t unit = 0; unit < ctx.vertexUnitCounts->MaxVertexUnits; ++unit) {
    const float weight = ctx.current->weights[unit];
    // A disabled or weightless unit is passed over before recordOf runs, which also spares it the
    // inversion that recordOf may do.
    if (!HasBit(ctx.vertexEnables->VertexUnitMask, unit) || weight == 0.0f) continue;

    const MatrixRecord& record = recordOf(ctx.transform->Modelview(unit));
    Vec4 transformed;
    (record.*kTransform)(transformed, input, record);
    for (size_t axis : {kX, kY, kZ, kW}) sum[axis] += weight * transformed[axis];
  }
  return sum;
}

const MatrixRecord& CombinedOf(const MatrixStackEntry& entry) { return entry.combined; }
const MatrixRecord& MatrixOf(const MatrixStackEntry& entry) { return entry.matrix; }

}  // namespace

bool CoreInitMatrixStacks(GlContext& ctx) {
  TransformState& state = *ctx.transform;
  // Both blocks are requested before either is checked. After a failure the one that was obtained
  // stays in the state for CoreFreeTransformState.
  std::span pool = AllocateAligned<MatrixStackEntry>(kStackEntryCount, state.stackBlock);
  state.ClipScratchVertices = AllocateAligned<SwVertex>(kClipScratchCount, state.clipScratchBlock);
  if (pool.empty() || state.ClipScratchVertices.empty()) return false;

  for (SwVertex& vertex : state.ClipScratchVertices) vertex.flags = VertexSizeBits(4);

  for (MatrixStack& stack : state.ModelviewStacks) {
    stack = CreateStack(ctx, pool, kModelviewStackDepth, DirtyBitC::kModelview);
  }
  state.ProjectionStack = CreateStack(ctx, pool, kProjectionStackDepth, DirtyBitC::kProjection);
  for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) {
    state.TextureStacks[unit] = CreateStack(ctx, pool, kTextureStackDepth, TextureMatrixBit(unit));
    state.TextureStacks[unit].textureBit = 1u << unit;
  }
  state.ColorStack = CreateStack(ctx, pool, kColorStackDepth, DirtyBitC::kColorOrProgramMatrix);
  for (MatrixStack& stack : state.ProgramMatrixStacks) {
    stack = CreateStack(ctx, pool, kProgramMatrixStackDepth, DirtyBitC::kColorOrProgramMatrix);
  }
  // Sets CurrentMatrixStack from the matrix mode and units already in the state, now that the
  // stacks are in place.
  CoreSelectMatrixStack(ctx);

  CoreSetDepthRange(ctx, 0.0, 1.0);
  CoreMarkDirty(ctx, DirtyBitA::kTransform, DirtyBitC::kModelview);
  ctx.pickers->PickVertexProcs(ctx);
  return true;
}

bool CoreAllocClipPlanes(GlContext& ctx) {
  // One zeroed block serves both spans, eye space in the first half and clip space in the second.
  // CoreFreeTransformState frees it through EyeClipPlanes, which must therefore keep pointing at
  // its start.
  auto* planes = static_cast<Vec4*>(IcdCalloc(2 * kMaxClipPlanes, sizeof(Vec4)));
  if (!planes) return false;
  ctx.transform->EyeClipPlanes = {planes, kMaxClipPlanes};
  ctx.transform->ClipSpaceClipPlanes = {planes + kMaxClipPlanes, kMaxClipPlanes};
  return true;
}

void CoreFreeTransformState(GlContext& ctx) {
  TransformState& state = *ctx.transform;
  IcdFree(std::exchange(state.stackBlock, nullptr));
  IcdFree(std::exchange(state.clipScratchBlock, nullptr));
  IcdFree(std::exchange(state.EyeClipPlanes, {}).data());
}

void CoreSelectMatrixStack(GlContext& ctx) {
  TransformState& state = *ctx.transform;
  // The selected unit can lie beyond those that have texture coordinates, and so a matrix stack;
  // unit 0's stack then stands in and the index stays in range.
  const uint32_t textureUnit =
      state.TextureMatrixUnit < ctx.coordUnitCounts->MaxTextureCoordUnits ? state.TextureMatrixUnit : 0;
  switch (state.MatrixMode) {
    case GL_MODELVIEW: state.CurrentMatrixStack = &state.ModelviewStacks[state.CurrentVertexUnit]; break;
    case GL_PROJECTION: state.CurrentMatrixStack = &state.ProjectionStack; break;
    case GL_TEXTURE: state.CurrentMatrixStack = &state.TextureStacks[textureUnit]; break;
    case GL_COLOR: state.CurrentMatrixStack = &state.ColorStack; break;
    default:
      // Any other mode is taken as GL_MATRIX0_ARB + n, so GL_MATRIX0_ARB + 5 selects program
      // matrix 5. There is no range check here: MatrixMode must have been validated when it was
      // set.
      state.CurrentProgramMatrix = state.MatrixMode - GL_MATRIX0_ARB;
      state.CurrentMatrixStack = &state.ProgramMatrixStacks[state.CurrentProgramMatrix];
  }
}

void CoreUpdateMatrixInverse(GlContext& ctx, MatrixStackEntry& entry) {
  if (!entry.inverseDirty) return;
  CoreInvertMatrix(entry.inverse, entry.matrix);
  // The procedures belong to the contents of the inverse, so they are picked again after each
  // inversion.
  ctx.pickers->PickInverseProcs(ctx, entry.inverse);
  entry.inverseDirty = false;
}

void TexUpdateEyePlaneMatrix(GlContext& ctx) {
  bool readsNormals = false;
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    // Accumulated over the units: one enabled generation mode that needs normals is enough to make
    // the second loop run.
    readsNormals |= ctx.textureEnables->TexCoordUnitEnables[unit].Any(ctx.textureUnits->units[unit].texGenNeedsNormal);
  }
  // Lighting keeps the factors only while it is on, and the generation reads the rescaled normal too.
  for (uint32_t unit = 0; readsNormals && unit < ctx.vertexUnitCounts->MaxVertexUnits; ++unit) {
    MatrixStackEntry& modelview = ctx.transform->Modelview(unit);
    if (modelview.inverseDirty) CoreUpdateMatrixInverse(ctx, modelview);
    // Has to follow the inversion, since the factor is read from the inverse.
    CoreUpdateRescaleFactor(ctx, modelview);
  }
}

void CoreUpdateRescaleFactor(const GlContext& ctx, MatrixStackEntry& entry) {
  if (!ctx.transformEnables->Has(TransformEnable::kRescaleNormal)) return;
  const MatrixRecord& inverse = entry.inverse;
  // The length that a unit z normal gets from the inverse. A modelview that scales evenly by 2 has
  // 0.5 in its inverse, so normals come out half as long and the factor 1 / 0.5 = 2 restores them.
  // A length of 0 gives the neutral factor 1 instead of a division by zero.
  const float length = std::sqrt(inverse.At(kZ, kX) * inverse.At(kZ, kX) + inverse.At(kZ, kY) * inverse.At(kZ, kY) +
                                 inverse.At(kZ, kZ) * inverse.At(kZ, kZ));
  entry.rescaleFactor = length == 0.0f ? 1.0f : 1.0f / length;
}

void CoreDeriveCombinedType(GlContext& ctx, uint32_t unit) {
  MatrixStackEntry& modelview = ctx.transform->Modelview(unit);
  MatrixRecord& combined = modelview.combined;
  // Works out only the type, from those of the factors, and leaves the elements as they are. The
  // factors must be the ones that CoreUpdateCombinedMatrix multiplies, in the same order, or the
  // type would not fit the contents.
  CoreCombineMatrixTypes(combined, modelview.matrix, ctx.transform->Projection().matrix);
  if (ctx.viewportCorrection->supersampleCorrected)
    CoreCombineMatrixTypes(combined, combined, ctx.viewportCorrection->SupersampleCorrection);
  ctx.pickers->PickMatrixProcs(ctx, combined);
  ctx.pickers->PickVertexProcs(ctx);
}

void CoreUpdateCombinedMatrix(GlContext& ctx, uint32_t unit) {
  MatrixStackEntry& modelview = ctx.transform->Modelview(unit);
  MatrixRecord& combined = modelview.combined;
  // Modelview first, then projection, then the supersample correction, which thus acts on clip
  // coordinates. The correction goes into the combined matrix alone, and the projection on the
  // stack stays as the application set it.
  CoreMultiplyMatrix(combined, modelview.matrix, ctx.transform->Projection().matrix);
  if (ctx.viewportCorrection->supersampleCorrected)
    CoreMultiplyMatrix(combined, combined, ctx.viewportCorrection->SupersampleCorrection);
  CoreDeriveCombinedType(ctx, unit);
}

Vec4 CorePointToEyeSpace(GlContext& ctx, const Vec4& point) {
  Vec4 result;
  if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) {
    CoreBlendTransform4(ctx, result, point.data());
  } else {
    const MatrixRecord& modelview = ctx.transform->Modelview().matrix;
    modelview.transform4(result, point.data(), modelview);
  }
  return result;
}

Vec4 CorePlaneToEyeSpace(GlContext& ctx, const Vec4& plane) {
  Vec4 result;
  if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) {
    CoreBlendVertexPosition(ctx, result, plane.data());
  } else {
    MatrixStackEntry& modelview = ctx.transform->Modelview();
    // Points go through the matrix itself but planes through its inverse, which may be stale at
    // this point.
    CoreUpdateMatrixInverse(ctx, modelview);
    modelview.inverse.transform4(result, plane.data(), modelview.inverse);
  }
  return result;
}

void CoreBlendTransform4(GlContext& ctx, Vec4& result, const float* point) {
  result = Blend<&MatrixRecord::transform4>(ctx, point, MatrixOf);
}

// Despite its name this takes a plane. The callback refreshes each contributing unit's inverse
// just before it is used.
void CoreBlendVertexPosition(GlContext& ctx, Vec4& result, const float* plane) {
  result = Blend<&MatrixRecord::transform4>(ctx, plane, [&](MatrixStackEntry& entry) -> const MatrixRecord& {
    CoreUpdateMatrixInverse(ctx, entry);
    return entry.inverse;
  });
}

// The three combined variants differ in the transform procedure they call. They read the combined
// matrices as stored, so CoreUpdateCombinedMatrix must have run for the units after a matrix
// change.
void CoreBlendCombined2(GlContext& ctx, Vec4& result, const float* point) {
  result = Blend<&MatrixRecord::transform2>(ctx, point, CombinedOf);
}

void CoreBlendCombined3(GlContext& ctx, Vec4& result, const float* point) {
  result = Blend<&MatrixRecord::transform3>(ctx, point, CombinedOf);
}

void CoreBlendCombined4(GlContext& ctx, Vec4& result, const float* point) {
  result = Blend<&MatrixRecord::transform4>(ctx, point, CombinedOf);
}

}  // namespace zrv::gl
