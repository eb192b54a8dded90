// The part of a context's layer state that every generation has. A layer's own record derives from it.
#pragma once

#include <memory>
#include <span>

#include "opengl/base/allocation.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/vetch/recording.h"
#include "opengl/state/linear_block.h"

namespace zrv::gl {

class PatchList;

// Whether the test is on, and its result, are in FeatureState.
struct OcclusionTestState {
  LinearBlock results;   // One count for each submission.
  uint32_t pending = 0;  // Counts asked for and not yet looked at.
};

// The patch list lies in a block of its own, made with the record, so that only the code that records or applies
// patches reads its record. The recorder's state stays in place, as every call that the recorder compares reads it.
struct HwLayerState {
  HwLayerState();
  ~HwLayerState();
  HwLayerState(const HwLayerState&) = delete;
  HwLayerState& operator=(const HwLayerState&) = delete;

  // False when memory ran out for one of the blocks: the attach then fails.
  bool BlocksMade() const { return patches != nullptr; }

  DataStreamState data;
  Owned<PatchList> patches;
  std::span<const uint32_t> savedFirstVertex;  // The packets that gave the open primitive its first vertex.
  LinearBlock SmoothPointTexture;              // Without a handle until it is first needed.
  OcclusionTestState occlusionTest;
  VertexStaging staging;
  VetchContextState vetch;  // The immediate-mode recorder, for the layers that run it.
};

inline HwLayerState& Hw(const GlContext& ctx) { return *static_cast<HwLayerState*>(ctx.layerState); }
// Inline, as every call that the recorder compares reaches it.
inline VetchContextState& Vetch(const GlContext& ctx) { return Hw(ctx).vetch; }

// A layer's attach begins with the first of these, and its DestroyContext ends with the second.
template <std::derived_from<HwLayerState> State>
State& ConstructLayerState(GlContext& ctx) {
  State* state = std::construct_at(static_cast<State*>(ctx.layerState));
  ctx.layerState = static_cast<HwLayerState*>(state);
  return *state;
}

template <std::derived_from<HwLayerState> State>
void DestroyLayerState(GlContext& ctx) {
  std::destroy_at(&static_cast<State&>(Hw(ctx)));
}

}  // namespace zrv::gl
