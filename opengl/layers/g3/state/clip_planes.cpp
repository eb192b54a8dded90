/*
 * Keeps the user clip planes as enable bits in the register shadow and as constants for the vertex
 * engine. G3UpdateClipPlanes takes the planes whose dirty bit is set and marks the groups to send;
 * G3EmitClipPlanes later writes the clip-space equations of the enabled ones.
 */
#include "opengl/layers/g3/state/clip_planes.h"

#include <bit>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"
#include "opengl/layers/common/clip_planes.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/swrast/vertex/finish.h"

namespace zrv::gl {
namespace {

using namespace g3;

// One constant: its index, then its four words through the data port.
constexpr uint32_t kConstantWords = SingleRegisterWords(1) + PacketWords(4);

// The index is written first, as it selects where the four words of the data port go.
void WriteConstant(GlContext& ctx, uint32_t index, const Vec4& value) {
  PacketWriter out = ReservePackets(ctx, kConstantWords);
  out.Write(vertex_constants::kIndex, index);
  out.WritePort(vertex_constants::kData, value);
}

bool PlaneEnabled(const GlContext& ctx, uint32_t plane) {
  return ((ctx.transformEnables->ClipPlaneEnables >> plane) & 1) != 0;
}

}  // namespace

void G3UpdateClipPlanes(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  HwMoveClipPlanesToClipSpace(ctx);
  uint32_t& clipControl = state.registerShadow[clip_control::kRegister];
  uint32_t& changed = ctx.dirty->DirtyClipPlanes;
  for (uint32_t plane = 0; plane < kMaxClipPlanes; ++plane) {
    // With planes 1 and 2 changed and planes 0 and 2 enabled, bit 1 is cleared, bit 2 is set and
    // bit 0 stays.
    if (((changed >> plane) & 1) == 0) continue;
    if (PlaneEnabled(ctx, plane)) {
      clipControl |= 1u << plane;
      state.layerDirty |= G3_DIRTY_CLIP_PLANES;
    } else {
      // A disabled plane needs no new constant, so only its bit changes.
      clipControl &= ~(1u << plane);
    }
  }
  // Both functions that change the clip-control shadow mark this group.
  state.layerDirty |= G3_DIRTY_POINT_SPRITE;
  changed = 0;
  ctx.vertexProcs->ClipCodeProcs.fill(ctx.transformEnables->ClipPlaneEnables != 0 ? SwComputeUserClipCodes
                                                                                  : SwComputeClipCodes);
}

void G3LeaveClipPlanesToProcessor(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  uint32_t& clipControl = state.registerShadow[clip_control::kRegister];
  // Clears only the plane bits and keeps the rest of the word.
  clipControl &= ~LowBits(kMaxClipPlanes);
  state.layerDirty |= G3_DIRTY_POINT_SPRITE;
}

void G3EmitClipPlanes(GlContext& ctx) {
  for (uint32_t plane = 0; plane < kMaxClipPlanes; ++plane) {
    if (!PlaneEnabled(ctx, plane)) continue;
    WriteConstant(ctx, vertex_constants::kFirstClipPlane + plane, ctx.transform->ClipSpaceClipPlanes[plane]);
  }
}

}  // namespace zrv::gl
