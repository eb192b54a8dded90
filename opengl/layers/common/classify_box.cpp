/*
 * Takes the corners of an object-space box through the combined modelview and projection matrix
 * and sorts the box by the frustum codes they share.
 */
#include "opengl/layers/common/classify_box.h"

#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/swrast/vertex/transform_math.h"

namespace zrv::gl {

BoxClass HwClassifyBox(GlContext& ctx, const std::array<float, 6>& minAndMax) {
  constexpr uint32_t kAxes = 3;
  const MatrixElements& combined = ctx.transform->Modelview().combined.m;

  uint32_t any = 0, all = SW_CLIP_MASK;
  for (uint32_t corner = 0; corner < 1u << kAxes; ++corner) {
    // Bit n of the corner number picks the upper half of the array for axis n: corner 5, binary
    // 101, reads elements 3, 1 and 5.
    const auto bound = [&](Axis axis) { return minAndMax[axis + (HasBit(corner, axis) ? kAxes : 0)]; };
    const uint32_t codes = FrustumCodes(TransformPoint<3>(combined, {bound(kX), bound(kY), bound(kZ), 1.0f}));
    any |= codes;
    all &= codes;
  }
  // A bit left in `all` means that one plane has every corner beyond it. Corners beyond different
  // planes give kPartlyInside, even for a box that misses the volume.
  return any == 0 ? BoxClass::kInside : all != 0 ? BoxClass::kOutside : BoxClass::kPartlyInside;
}

}  // namespace zrv::gl
