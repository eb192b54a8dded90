/*
 * Takes the new vertices of a batch through the software pipeline, from the clip transform to
 * lighting and point size. Most passes go through Supply, where a flag bit in the vertex records
 * each value it has, so a value computed earlier is not computed twice. SwChooseBatchProcs turns
 * the current state into template instances and stores them in the path. SwVertexPass later calls
 * through those pointers, guided by the context's VertexNeeds, in an order that puts each value
 * ahead of the passes that read it.
 */
#include "opengl/swrast/vertex/passes.h"

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/empty_proc.h"
#include "opengl/base/limits.h"
#include "opengl/core/query/fog.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/state/current_state.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_size_bits.h"
#include "opengl/state/window_mapping.h"
#include "opengl/swrast/raster/point.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/normal_mode.h"
#include "opengl/swrast/vertex/vertex_math.h"

namespace zrv::gl {
namespace {

// Gives `value`, an SW_VTX_* bit, to the new vertices that lack it.
template <typename Step>
inline void Supply(const SwVertexBuffer& buffer, uint32_t value, Step step) {
  for (SwVertex& vertex : buffer.NewVertices()) {
    if (vertex.flags & value) continue;
    step(vertex);
    vertex.flags |= value;
  }
}

// Makes a table by sizeMask, in which the largest size present decides.
constexpr std::array<SwBatchProc, 8> BySizeMask(SwBatchProc two, SwBatchProc three, SwBatchProc four) {
  // The index bits 1, 2 and 4 stand for sizes 2, 3 and 4. A mask of 3 is a batch that mixes sizes
  // 2 and 3, and it gets the procedure for three. The smaller vertices then need 0 and 1 in the z
  // and w they were not given.
  return {CoreEmptyProc<GlContext&, SwVertexBuffer&>, two, three, three, four, four, four, four};
}

// Has to run before the other passes, because it assigns the flags instead of adding to them,
// which drops every bit that marks a finished value.
template <uint32_t kSize, bool kBlended>
void SwClipTransform(GlContext& ctx, SwVertexBuffer& buffer) {
  const uint32_t freshFlags = ctx.current->edgeFlag | VertexSizeBits(kSize) | SW_VTX_CLIP;
  // All ones is the neutral start for the AND. For codes LEFT|TOP and LEFT, the OR is LEFT|TOP and
  // the AND is LEFT: some vertex is outside the top, and both are outside the left plane. An empty
  // batch leaves 0 and all ones.
  uint32_t any = 0, all = ~0u;
  for (SwVertex& vertex : buffer.NewVertices()) {
    vertex.clip = ClipPosition<kSize, kBlended>(ctx, vertex);
    const uint32_t codes = FrustumCodes(vertex.clip);
    vertex.flags = freshFlags | codes;
    vertex.colorSet = kFrontFace;
    any |= codes;
    all &= codes;
  }
  buffer.clipOr = any;
  buffer.clipAnd = all;
}

template <uint32_t kSize, bool kBlended>
void SwEyeTransform(GlContext& ctx, SwVertexBuffer& buffer) {
  Supply(buffer, SW_VTX_EYE, [&](SwVertex& vertex) { vertex.eye = EyePosition<kSize, kBlended>(ctx, vertex); });
}

// Reads the eye position, so the eye pass must come first. The totals are accumulated, not
// assigned: an AND can only clear bits, so userClipAnd has to hold ones beforehand for a common
// plane to show up in it.
void SwUserClipPass(GlContext& ctx, SwVertexBuffer& buffer) {
  for (SwVertex& vertex : buffer.NewVertices()) {
    const uint32_t codes = UserPlaneCodes(ctx, vertex.eye);
    vertex.flags |= codes;
    buffer.userClipOr |= codes;
    buffer.userClipAnd &= codes;
  }
}

void SwProjectVertices(GlContext& ctx, SwVertexBuffer& buffer) {
  const WindowMapping mapping = *ctx.mapping;  // a copy, which the stores to the vertices cannot alias
  for (SwVertex& vertex : buffer.NewVertices()) {
    // A vertex inside all six frustum planes has w of at least |x|, so w is not negative. Outside
    // them w may have either sign, so such a vertex gets no window position, and the absent
    // SW_VTX_WINDOW bit tells later steps so.
    if (vertex.flags & SW_CLIP_MASK) continue;
    ProjectToWindow(mapping, vertex);
    vertex.flags |= SW_VTX_WINDOW;
  }
}

template <NormalMode kMode>
void SwNormalPass(GlContext& ctx, SwVertexBuffer& buffer) {
  MatrixStackEntry& modelview = ctx.transform->Modelview();
  // Once per batch is enough, since the matrix does not change between its vertices; it must
  // precede the loop, which transforms normals with this entry.
  CoreUpdateMatrixInverse(ctx, modelview);
  Supply(buffer, SW_VTX_EYE_NORMAL, [&](SwVertex& vertex) { TransformNormal(ctx, modelview, kMode, vertex); });
}

void SwBlendNormalPass(GlContext& ctx, SwVertexBuffer& buffer) {
  Supply(buffer, SW_VTX_EYE_NORMAL, [&](SwVertex& vertex) { SwBlendVertexNormal(ctx, vertex); });
}

void SwTexCoordPass(GlContext& ctx, SwVertexBuffer& buffer) {
  Supply(buffer, SW_VTX_TEXCOORDS, [&](SwVertex& vertex) { SwComputeTexCoords(ctx, vertex); });
}

// The second generation sends q only for the units that use it.
void SwTexCoordPassTrackQ(GlContext& ctx, SwVertexBuffer& buffer) {
  SwTexCoordPass(ctx, buffer);
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    if (!ctx.unitTextures->unitTexture[unit]) continue;
    // Looks at every new vertex, also those whose coordinates were there before the pass. The OR
    // makes the mark stick: one q other than 1 keeps it set for the unit, whatever later batches
    // bring.
    for (const SwVertex& vertex : buffer.NewVertices()) buffer.unitQNotOne[unit] |= vertex.texCoord[unit][kW] != 1.0f;
  }
}

enum class FogKind { kLinear, kExp, kExp2, kToTexCoord };

template <FogKind kKind, bool kFromCoordinate>
void FogVertex(const GlContext& ctx, SwVertex& vertex) {
  const FogState& fog = *ctx.fog;
  // The eye looks down negative z, so an eye z of -5 is a distance of 5. Only the variant without
  // a fog coordinate reads the eye position and depends on the eye pass.
  const float distance = std::abs(kFromCoordinate ? vertex.fogCoord : vertex.eye[kZ]);
  if constexpr (kKind == FogKind::kToTexCoord) {
    // Here the field holds the raw distance, not a factor between 0 and 1.
    vertex.fogFactor = distance;
    const uint32_t unit = ctx.geometry->fragmentFogUnit;  // past the last when the program reads every set
    if (unit < kTextureCoordSlots) vertex.texCoord[unit] = {distance, 0.0f, 0.0f, 1.0f};
  } else if constexpr (kKind == FogKind::kLinear) {
    // With an end of 10 and a scale of 0.125, a distance of 6 gives 0.5, and a distance of 12
    // gives -0.25, which is clamped to 0.
    vertex.fogFactor = ClampToUnit((fog.end - distance) * fog.linearScale);
  } else {
    vertex.fogFactor = CoreExponentialFogFactor(fog.density, distance, kKind == FogKind::kExp2);
  }
}

template <FogKind kKind, bool kFromCoordinate>
void SwFogPass(GlContext& ctx, SwVertexBuffer& buffer) {
  Supply(buffer, SW_VTX_FOG, [&](SwVertex& vertex) { FogVertex<kKind, kFromCoordinate>(ctx, vertex); });
}

// Both members come from the same kind and source, so a vertex finished alone gets the same fog as
// one in a batch.
struct FogProcs {
  SwBatchProc batch;
  void (*single)(const GlContext&, SwVertex&);
};

template <FogKind kKind>
FogProcs FogProcsOf(bool fromCoordinate) {
  if (fromCoordinate) return {SwFogPass<kKind, true>, FogVertex<kKind, true>};
  return {SwFogPass<kKind, false>, FogVertex<kKind, false>};
}

FogProcs ChooseFogProcs(const GlContext& ctx) {
  const bool fromCoordinate = ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT;
  // Tested ahead of the mode, which has no effect while the fragment program does the fog.
  if (ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramFog))
    return FogProcsOf<FogKind::kToTexCoord>(fromCoordinate);
  switch (ctx.fog->mode) {
    case GL_LINEAR: return FogProcsOf<FogKind::kLinear>(fromCoordinate);
    case GL_EXP: return FogProcsOf<FogKind::kExp>(fromCoordinate);
    default: return FogProcsOf<FogKind::kExp2>(fromCoordinate);
  }
}

void SwLightPass(GlContext& ctx, SwVertexBuffer& buffer, Face face) {
  const LightVertexProc light = ctx.vertexProcs->LightingProc;
  // The shift yields the back face's bit only because the faces count from 0 and the two bits are
  // neighbours; keep both in that order.
  Supply(buffer, SW_VTX_FRONT_LIT << face, [&](SwVertex& vertex) { light(ctx, face, vertex); });
}

void SwPointSizePass(GlContext& ctx, SwVertexBuffer& buffer) {
  Supply(buffer, SW_VTX_POINT_SIZE, [&](SwVertex& vertex) { vertex.pointSize = SwComputePointSize(ctx, vertex); });
}

// All that is done ahead of tessellation; the rest is finished vertex by vertex.
template <uint32_t kSize>
void SwCurvettaVertexPass(GlContext& ctx, SwVertexBuffer& buffer) {
  const bool inEyeSpace = (ctx.needs->VertexNeeds & SW_VTX_EYE) != 0;
  if (inEyeSpace) buffer.eyeProc[kSize - 2](ctx, buffer);
  if (inEyeSpace && ctx.transformEnables->ClipPlaneEnables != 0) {
    buffer.userClipProc(ctx, buffer);
  } else {
    // With no plane tested, a total left at all ones would make SwVertexPass drop the whole batch.
    buffer.userClipAnd = 0;
  }
}

template <uint32_t kSize>
void SwVertexPass(GlContext& ctx, SwVertexBuffer& buffer) {
  SwCurvettaVertexPass<kSize>(ctx, buffer);
  // Every vertex is outside one and the same user plane, so nothing of the batch can show and the
  // remaining work is skipped.
  if (buffer.userClipAnd != 0) return;

  const uint32_t needs = ctx.needs->VertexNeeds;
  if (needs & SW_VTX_WINDOW) buffer.projectProc(ctx, buffer);
  // Normals go ahead of texture coordinates and lighting, which can both depend on them.
  if (needs & SW_VTX_EYE_NORMAL) buffer.normalProc(ctx, buffer);
  if (needs & SW_VTX_TEXCOORDS) (ctx.generation == 2 ? SwTexCoordPassTrackQ : SwTexCoordPass)(ctx, buffer);
  if (needs & SW_VTX_FOG) buffer.fogProc(ctx, buffer);
  if (needs & SW_VTX_FRONT_LIT) SwLightPass(ctx, buffer, kFrontFace);
  if (needs & SW_VTX_BACK_LIT) SwLightPass(ctx, buffer, kBackFace);
  if (needs & SW_VTX_POINT_SIZE) SwPointSizePass(ctx, buffer);
}

constexpr auto kPlainPasses = BySizeMask(SwVertexPass<2>, SwVertexPass<3>, SwVertexPass<4>);
constexpr auto kCurvettaPasses = BySizeMask(SwCurvettaVertexPass<2>, SwCurvettaVertexPass<3>, SwCurvettaVertexPass<4>);

template <bool kBlended>
void ChooseTransforms(SwVertexPath& path) {
  // Static, because the path keeps a pointer into the table after this function returns.
  static constexpr auto kArrayTransforms =
      BySizeMask(SwClipTransform<2, kBlended>, SwClipTransform<3, kBlended>, SwClipTransform<4, kBlended>);
  path.arrayTransformProcs = kArrayTransforms.data();
  path.eyeProc = {SwEyeTransform<2, kBlended>, SwEyeTransform<3, kBlended>, SwEyeTransform<4, kBlended>};
}

SwBatchProc ChooseNormalPass(NormalMode mode) {
  if (mode == NormalMode::kNormalize) return SwNormalPass<NormalMode::kNormalize>;
  return mode == NormalMode::kRescale ? SwNormalPass<NormalMode::kRescale> : SwNormalPass<NormalMode::kPlain>;
}

}  // namespace

// The choice is a snapshot: when blending, the normal mode, the fog settings or PN triangles
// change, it has to be made again, or batches go on with the old procedures.
void SwChooseBatchProcs(const GlContext& ctx, SwVertexPath& path, bool blended) {
  blended ? ChooseTransforms<true>(path) : ChooseTransforms<false>(path);
  path.projectProc = SwProjectVertices;
  path.userClipProc = SwUserClipPass;
  path.normalProc = blended ? SwBlendNormalPass : ChooseNormalPass(CurrentNormalMode(*ctx.transformEnables));
  path.fogProc = ChooseFogProcs(ctx).batch;
  path.transformProcs = (ctx.patchEnables->Has(PatchEnable::kPnTriangles) ? kCurvettaPasses : kPlainPasses).data();
}

// Chooses afresh on each call, so it follows the current fog state and not the path's stored
// fogProc.
void SwComputeVertexFog(GlContext& ctx, SwVertex& vertex) { ChooseFogProcs(ctx).single(ctx, vertex); }

}  // namespace zrv::gl
