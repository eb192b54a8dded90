// A context whose rasterisers, like a hardware layer's, are plugged in by the pickers, and only record what they get.
#pragma once

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <vector>

#include "opengl/base/empty_proc.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/vertex.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/swrast/raster/triangle.h"
#include "opengl/swrast/vertex/finish.h"
#include "tests/support/core_fixture.h"

namespace zrv::test {

// Holds copies of the vertices, so that a test can examine them after glEnd.
struct Primitive {
  std::vector<gl::SwVertex> vertices;
  gl::SwVertex provoking;
  // Whether the line stipple pattern starts afresh with this primitive.
  bool restartsStipple;
};

// Object x and y are window coordinates, from 0 to 100.
class CaptureTest : public GlTest {
 protected:
  using Numbers = std::vector<std::vector<int>>;

  CaptureTest() {
    gl::ContextDescription description = BareContext::UsualDescription();
    description.generation = 3;
    description.settings.curvettaMode = true;
    Recreate(description);
    // The list is static and outlives a test, so anything an earlier test left untaken is dropped
    // here.
    drawn.clear();

    gl::CoreProcSlots& procs = *ctx().procs;
    procs.BeginDrawBufferAccessProc = procs.EndDrawBufferAccessProc = gl::CoreEmptyProc;
    procs.FlushForCpuAccess = gl::CoreEmptyProc;
    gl::CorePickerSlots& pickers = *ctx().pickers;
    // The original pickers must be saved before Pick takes their places, or Pick would go on
    // calling itself.
    pickers_ = {pickers.PickPointProcs, pickers.PickLineProcs, pickers.PickTriangleProcs};
    pickers.PickPointProcs = pickers.PickLineProcs = pickers.PickTriangleProcs = Pick;
    glMatrixMode(GL_PROJECTION);
    // Depth reaches from z = -10 to 10, so z = 0 is well inside and only x and y decide what the
    // side planes cut.
    glOrtho(0, 100, 0, 100, -10, 10);
    glMatrixMode(GL_MODELVIEW);
  }

  // An empty list still runs glBegin and glEnd, for tests that want only their side effects.
  static void Draw(GLenum mode, const std::vector<gl::Vec3>& positions) {
    glBegin(mode);
    for (const gl::Vec3& position : positions) glVertex3fv(position.data());
    glEnd();
  }

  // Vertex i is at x = i, which is how Numbered knows it again.
  static std::vector<gl::Vec3> Zigzag(int count) {
    std::vector<gl::Vec3> positions;
    for (int i = 0; i < count; ++i) positions.push_back({static_cast<float>(i), i % 2 ? 60.0f : 40.0f, 0});
    return positions;
  }

  // Reads the object position, not the window one, and truncates it, so it identifies only
  // vertices that were given a whole x.
  static int NumberOf(const gl::SwVertex& vertex) { return static_cast<int>(vertex.obj[gl::kX]); }

  static Numbers Numbered(const std::vector<Primitive>& primitives) {
    Numbers numbers;
    for (const Primitive& primitive : primitives) {
      numbers.emplace_back();
      for (const gl::SwVertex& vertex : primitive.vertices) numbers.back().push_back(NumberOf(vertex));
    }
    return numbers;
  }

  gl::Vec2 WindowOf(const gl::SwVertex& vertex) {
    return {gl::CoreWindowToGlX(ctx(), vertex.win[gl::kX]), gl::CoreWindowToGlY(ctx(), vertex.win[gl::kY])};
  }

  // Signed, and positive for an anticlockwise triangle.
  float AreaOf(const Primitive& triangle) {
    const auto [ax, ay] = WindowOf(triangle.vertices[0]);
    const auto [bx, by] = WindowOf(triangle.vertices[1]);
    const auto [cx, cy] = WindowOf(triangle.vertices[2]);
    return ((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2;
  }

  // The signs are kept in the sum, so a triangle wound the wrong way takes area off instead of
  // hiding in the total.
  float AreaOf(const std::vector<Primitive>& triangles) {
    float area = 0;
    for (const Primitive& triangle : triangles) area += AreaOf(triangle);
    return area;
  }

  // Leaves the list empty, so the next call returns only what was drawn in between.
  static std::vector<Primitive> Take() { return std::exchange(drawn, {}); }

 private:
  // The number of vertices is deduced from the type of the proc that Record is assigned to.
  template <typename... Vertices>
  static void Record(gl::GlContext& context, Vertices&... vertices) {
    // A point does not look at provokingVertex, which may still be that of an earlier primitive.
    const gl::SwVertex* provoking = sizeof...(vertices) > 1 ? context.pipeline->provokingVertex : nullptr;
    // Reading LineStippleContinues also sets it, so a primitive counts as a restart only if the
    // flag has been cleared since the one before.
    drawn.push_back({{vertices...},
                     provoking ? *provoking : gl::SwVertex{},
                     !std::exchange(context.feedback->LineStippleContinues, true)});
  }

  // Runs all three originals, whichever picker was asked for, and then puts Record over the raster
  // procs they chose.
  static void Pick(gl::GlContext& context) {
    for (const gl::ContextProc pick : pickers_) pick(context);
    // Outside GL_RENDER the chosen procs stay in place, so feedback and selection still work.
    if (context.feedback->RenderMode != GL_RENDER) return;
    context.pipeline->PointProc = Record;
    context.pipeline->LineProc = Record;
    context.pipeline->TriangleProc = Record;
  }

  static inline std::array<gl::ContextProc, 3> pickers_;
  static inline std::vector<Primitive> drawn;
};

}  // namespace zrv::test
