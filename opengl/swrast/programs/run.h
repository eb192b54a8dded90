// What the three kinds of fragment program share: the inputs of a run of fragments, how a span or a single fragment is
// taken through a program, and its samples. Each kind has a machine that runs a run of fragments at a time:
//
//   uint32_t Run(const SwFragmentInputs&, int32_t count);  // a bit for each fragment discarded, the first in bit 0
//   const SwLanes& Color() const;                          // in [0, 1], before the clamp
//   const SwLanes& Color(uint32_t output) const;           // of each output, where a kind of program has several
//   const SwLanes* Depth() const;                          // null unless the program writes a depth (in z)
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/depth_buffer_record.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/sampler.h"
#include "opengl/state/sw_lane_program.h"
#include "opengl/swrast/buffers/depth.h"
#include "opengl/swrast/float4.h"

namespace zrv::gl {

struct SwVertex;

inline constexpr int32_t kSwBatch = FragmentMask::kWordBits;
using SwLanes = std::array<Vec4, kSwBatch>;
using SwScalars = std::array<float, kSwBatch>;

// What a program reads beyond the primary colour. A unit's scale factor comes from the coordinates numbered like it.
struct SwProgramNeeds {
  uint32_t coordSets = 0;
  bool secondaryColor = false;
  bool position = false;
  uint32_t fogSet = kTextureCoordSlots;  // the set that carries the fog coordinate, when one is read
};

struct SwFragmentInputs {
  SwLanes primary;
  SwLanes secondary;
  SwLanes position;  // window x and y of the centre, window z, and 1 / w
  SwScalars fogCoord;
  std::array<SwLanes, kTextureCoordSlots> texCoord;  // (s, t, r, q) as the vertices had them
  std::array<SwScalars, kTextureCoordSlots> scaleSquared;
};

// A register file of lanes: each row holds one component for each fragment of a run. The inputs come first, in the
// rows that SwGatherSpanRows fills; a machine places its own registers after them.
using SwRow = SwLaneRow;
static_assert(kSwLanes == kSwBatch);
inline constexpr uint16_t kSwZeroRow = 0;
inline constexpr uint16_t kSwOneRow = 1;
inline constexpr uint16_t kSwMinusOneRow = 2;
inline constexpr uint16_t kSwPrimaryRows = 3;
inline constexpr uint16_t kSwSecondaryRows = kSwPrimaryRows + 4;
inline constexpr uint16_t kSwPositionRows = kSwSecondaryRows + 4;
inline constexpr uint16_t kSwFogRow = kSwPositionRows + 4;  // the fog coordinate
inline constexpr uint16_t kSwTexCoordRows = kSwFogRow + 1;  // four for each set
inline constexpr uint16_t kSwScaleRows = kSwTexCoordRows + 4 * kTextureCoordSlots;
inline constexpr uint16_t kSwInputRowEnd = kSwScaleRows + kTextureCoordSlots;

// For the live fragments from `first` on.
void SwGatherSpanInputs(const GlContext& ctx, const SwProgramNeeds& needs, const SwSpan& span, int32_t first,
                        int32_t count, SwFragmentInputs& inputs);
// The same into the input rows of a register file.
void SwGatherSpanRows(const GlContext& ctx, const SwProgramNeeds& needs, const SwSpan& span, int32_t first,
                      int32_t count, SwRow* rows);
// For the one fragment at `device` that takes all but its position from a vertex, as a point's do.
void SwGatherVertexInputs(const GlContext& ctx, const SwProgramNeeds& needs, const SwVertex& vertex,
                          PixelPosition device, SwFragmentInputs& inputs);

// The texels of a unit at `points`: (0, 0, 0, 1) where it has no texture.
void SwSampleUnit(const GlContext& ctx, uint32_t unit, std::span<const SamplePoint> points, Vec4* texels);

template <typename Finish>
Color SwFinishedColor(const GlContext& ctx, Vec4 color, const SwFragmentInputs& inputs, int32_t lane, Finish finish) {
  finish(color, inputs, lane);
  return ToVec4(ClampTo(ToFloat4(color), Splat(1.0f)) * ToFloat4(ctx.scaling->bufferScale));
}

// The colours of every output for the fragments of the span from `first` on, `count` of them, in frame-buffer units,
// of a machine whose program may write several.
template <typename Machine, typename Finish>
void SwRunOutputs(const GlContext& ctx, const SwProgramNeeds& needs, Machine& machine, Finish finish, int32_t first,
                  int32_t count, SwProgramOutputs* outputs) {
  SwFragmentInputs inputs;
  SwGatherSpanInputs(ctx, needs, ctx.pipeline->span, first, count, inputs);
  machine.Run(inputs, count);
  for (int32_t lane = 0; lane < count; ++lane) {
    for (uint32_t n = 0; n < kDrawBufferSlots; ++n) {
      outputs[lane][n] = SwFinishedColor(ctx, machine.Color(n)[lane], inputs, lane, finish);
    }
  }
}

// Takes the live fragments of the context's span through the machine; `finish(colour, inputs, lane)` may change each
// colour before it is clamped. Answers true when none is left.
template <typename Machine, typename Finish>
bool SwRunOnSpan(GlContext& ctx, const SwProgramNeeds& needs, Machine& machine, Finish finish) {
  SwSpan& span = ctx.pipeline->span;
  const SwDepthBufferRecord& depthBuffer = ctx.buffers->depth;
  SwFragmentInputs inputs;
  std::array<uint32_t, SW_MAX_SPAN / FragmentMask::kWordBits> killedWords{};
  bool killedAny = false;
  span.mask.ForEachRun([&](int32_t first, int32_t count) {
    SwGatherSpanInputs(ctx, needs, span, first, count, inputs);
    const uint32_t killed = machine.Run(inputs, count);
    const SwLanes* depths = machine.Depth();
    for (int32_t lane = 0; lane < count; ++lane) {
      const int32_t i = first + lane;
      if (killed & 1u << lane) {
        killedWords[i / FragmentMask::kWordBits] |= FragmentMask::kFirstBit >> i % FragmentMask::kWordBits;
        killedAny = true;
        continue;
      }
      span.colors[i] = SwFinishedColor(ctx, machine.Color()[lane], inputs, lane, finish);
      if (depths) span.depths[i] = SwScaleDepth(depthBuffer, (*depths)[lane][kZ]);
    }
  });
  if (!killedAny) return false;
  return span.mask.KeepIf([&](int32_t i) {
    return (killedWords[i / FragmentMask::kWordBits] & FragmentMask::kFirstBit >> i % FragmentMask::kWordBits) == 0;
  });
}

// The same for one fragment; false when the program discards it. Its further outputs wait in the pipeline's
// `programOutputs` for the write.
template <typename Machine, typename Finish>
bool SwRunOnFragment(GlContext& ctx, const SwProgramNeeds& needs, const SwVertex& vertex, Machine& machine,
                     Finish finish, SwFragment& fragment) {
  SwFragmentInputs inputs;
  SwGatherVertexInputs(ctx, needs, vertex, {fragment.x, fragment.y}, inputs);
  if (machine.Run(inputs, 1) != 0) return false;
  fragment.color = SwFinishedColor(ctx, machine.Color()[0], inputs, 0, finish);
  if constexpr (requires { machine.Color(1u); }) {
    for (uint32_t n = 0; n < kDrawBufferSlots; ++n) {
      ctx.pipeline->programOutputs[n] = SwFinishedColor(ctx, machine.Color(n)[0], inputs, 0, finish);
    }
  }
  if (const SwLanes* depths = machine.Depth()) fragment.z = SwScaleDepth(ctx.buffers->depth, (*depths)[0][kZ]);
  return true;
}

// Each kind's span stage and single fragment; the dispatch picks one.
bool SwSpanArbProgram(GlContext& ctx);
void SwArbProgramOutputs(const GlContext& ctx, int32_t first, int32_t count, SwProgramOutputs* outputs);
bool SwFragmentArbProgram(GlContext& ctx, const SwVertex& vertex, SwFragment& fragment);
bool SwSpanIlProgram(GlContext& ctx);
bool SwFragmentIlProgram(GlContext& ctx, const SwVertex& vertex, SwFragment& fragment);
bool SwSpanShader(GlContext& ctx);
bool SwFragmentShader(GlContext& ctx, const SwVertex& vertex, SwFragment& fragment);
uint32_t SwShaderCoordSets(const GlContext& ctx);

}  // namespace zrv::gl
