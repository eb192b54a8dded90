#include "opengl/swrast/vertex/finish.h"

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/empty_proc.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/state/window_mapping.h"
#include "opengl/swrast/curvetta/curvetta.h"
#include "opengl/swrast/raster/point.h"
#include "opengl/swrast/vertex/finish_vertex.h"
#include "opengl/swrast/vertex/normal_mode.h"
#include "opengl/swrast/vertex/passes.h"
#include "opengl/swrast/vertex/vertex_math.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kLitBits = SW_VTX_FRONT_LIT | SW_VTX_BACK_LIT;
constexpr uint32_t kEyeSpaceBits = SW_VTX_EYE | SW_VTX_EYE_NORMAL;

template <uint32_t kSize, bool kBlended>
void FinishVertex(GlContext& ctx, SwVertex& vertex, uint32_t needs) {
  // Where the passes have been put off, a caller that asks only for a colour does not get it from stale inputs.
  if (needs & kLitBits) needs |= ctx.needs->LightingNeeds & kEyeSpaceBits;
  const uint32_t missing = needs & ~vertex.flags;

  if (missing & SW_VTX_EYE) vertex.eye = EyePosition<kSize, kBlended>(ctx, vertex);
  if (missing & SW_VTX_EYE_NORMAL) (kBlended ? SwBlendVertexNormal : SwTransformVertexNormal)(ctx, vertex);
  vertex.flags |= missing & kEyeSpaceBits;  // the later steps go by these

  if (missing & SW_VTX_WINDOW) SwProjectVertex(ctx, vertex);
  if (missing & SW_VTX_TEXCOORDS) SwComputeTexCoords(ctx, vertex);
  if (missing & SW_VTX_FOG) SwComputeVertexFog(ctx, vertex);
  if (missing & SW_VTX_FRONT_LIT) ctx.vertexProcs->LightingProc(ctx, kFrontFace, vertex);
  if (missing & SW_VTX_BACK_LIT) ctx.vertexProcs->LightingProc(ctx, kBackFace, vertex);
  if (missing & SW_VTX_POINT_SIZE) vertex.pointSize = SwComputePointSize(ctx, vertex);
  vertex.flags |= needs;
}

// A program's outputs are final; fixed function must not run over them.
void FinishShadedVertex(GlContext& ctx, SwVertex& vertex, uint32_t needs) {
  if (needs & ~vertex.flags & SW_VTX_WINDOW) SwProjectVertex(ctx, vertex);
  vertex.flags |= needs;
}

// Size class 0 is that of the vertices that clipping makes, which have no object position to work from.
constexpr auto kLeaveAsItIs = CoreEmptyProc<GlContext&, SwVertex&, uint32_t>;
using FinishProcs = decltype(CoreVertexSlots::FinishVertexProcs);

template <bool kBlended>
constexpr FinishProcs kFixedFunctionFinishers{kLeaveAsItIs, FinishVertex<2, kBlended>, FinishVertex<3, kBlended>,
                                              FinishVertex<4, kBlended>};
constexpr FinishProcs kShadedFinishers{kLeaveAsItIs, FinishShadedVertex, FinishShadedVertex, FinishShadedVertex};

bool BecomesPatches(GLenum mode) {
  return mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN;
}

// The tessellator is still to come, and builds its patch from the normal in object space. Under colour material it
// also needs each corner's own colour, from which every new vertex takes its material.
void LightPatchCorner(GlContext& ctx, SwVertex& vertex) {
  if (SwPatchesTrackColor(ctx) && BecomesPatches(ctx.vertexBuffer->mode)) return;
  const Vec4 normal = vertex.normal;
  SwFinishVertex(ctx, vertex, ctx.needs->LightingNeeds);
  vertex.normal = normal;
  vertex.flags &= ~SW_VTX_EYE_NORMAL;
}

// The material changes next: a corner given until now keeps the one in force, unless it already has its own.
void KeepPatchCornerMaterial(const GlContext& ctx, SwVertexBuffer& buffer, int32_t slot) {
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting) || slot >= kSwImmediateCapacity || buffer.materialKept[slot])
    return;
  if (!BecomesPatches(buffer.mode)) return;
  buffer.keptMaterials[slot] = ctx.faceMaterials->materials;
  buffer.materialKept[slot] = buffer.anyMaterialKept = true;
}

}  // namespace

void SwProjectVertex(GlContext& ctx, SwVertex& vertex) {
  if (vertex.flags & SW_CLIP_MASK) return;
  ProjectToWindow(*ctx.mapping, vertex);
  vertex.flags |= SW_VTX_WINDOW;
}

uint32_t SwComputeClipCodes(GlContext&, SwVertex& vertex) {
  const uint32_t codes = FrustumCodes(vertex.clip);
  vertex.flags |= codes;
  return codes;
}

uint32_t SwComputeUserClipCodes(GlContext& ctx, SwVertex& vertex) {
  SwFinishVertex(ctx, vertex, SW_VTX_EYE);
  const uint32_t codes = FrustumCodes(vertex.clip) | UserPlaneCodes(ctx, vertex.eye);
  vertex.flags |= codes;
  return codes;
}

void SwTransformVertexNormal(GlContext& ctx, SwVertex& vertex) {
  MatrixStackEntry& modelview = ctx.transform->Modelview();
  CoreUpdateMatrixInverse(ctx, modelview);
  TransformNormal(ctx, modelview, CurrentNormalMode(*ctx.transformEnables), vertex);
  vertex.flags |= SW_VTX_EYE_NORMAL;
}

void SwBlendVertexNormal(GlContext& ctx, SwVertex& vertex) {
  const NormalMode mode = CurrentNormalMode(*ctx.transformEnables);
  Vec4 sum{};
  ForEachBlendUnit(ctx, vertex, [&](MatrixStackEntry& modelview, float weight, bool fromStream1) {
    CoreUpdateMatrixInverse(ctx, modelview);
    const Vec4 normal = fromStream1 ? NormalToEyeSpace(modelview.inverse, vertex.streamNormal, vertex.streamObj)
                                    : NormalToEyeSpace(modelview.inverse, vertex.normal, vertex.obj);
    AddScaled(sum, normal, mode == NormalMode::kRescale ? weight * modelview.rescaleFactor : weight);
  });
  if (mode == NormalMode::kNormalize) ctx.vertexProcs->NormalizeVector3(sum.data(), sum.data());
  vertex.normal = sum;
  vertex.flags |= SW_VTX_EYE_NORMAL;
}

void SwComputeTexCoords(GlContext& ctx, SwVertex& vertex) {
  const uint32_t activeUnit = ctx.activeTexture->ActiveTextureUnit;
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    const bool reported = unit == 0 && ctx.feedback->RenderMode == GL_FEEDBACK;
    if (!ctx.unitTextures->unitTexture[unit] && !reported) continue;
    ctx.activeTexture->ActiveTextureUnit = unit;
    ctx.vertexProcs->TexCoordProcs[unit](ctx, vertex);
  }
  ctx.activeTexture->ActiveTextureUnit = activeUnit;
  vertex.flags |= SW_VTX_TEXCOORDS;
}

void SwPickFinishProcs(GlContext& ctx) {
  ctx.vertexProcs->ClipCodeProcs.fill(ctx.transformEnables->ClipPlaneEnables != 0 ? SwComputeUserClipCodes
                                                                                  : SwComputeClipCodes);
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
    ctx.vertexProcs->FinishVertexProcs = kShadedFinishers;
  } else {
    const bool blended = ctx.vertexEnables->Has(VertexEnable::kVertexBlend);
    ctx.vertexProcs->FinishVertexProcs = blended ? kFixedFunctionFinishers<true> : kFixedFunctionFinishers<false>;
  }
}

void SwFinishVertices(GlContext& ctx) {
  SwVertexBuffer& buffer = *ctx.vertexBuffer;
  const bool patches = ctx.patchEnables->Has(PatchEnable::kPnTriangles);
  for (; buffer.finished < buffer.count; ++buffer.finished) {
    SwVertex& vertex = buffer.vertices[buffer.finished];
    if (patches) KeepPatchCornerMaterial(ctx, buffer, buffer.finished);
    patches ? LightPatchCorner(ctx, vertex) : SwFinishVertex(ctx, vertex, ctx.needs->LightingNeeds);
  }
  buffer.passFlags |= kBatchFinished;
}

}  // namespace zrv::gl
