// How many points, lines and triangles a program gave, counted from what the card decoded and from what the
// software road hands to feedback, so that a primitive dropped or drawn twice shows even where the picture does not.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <vector>

#include "platform/adapter/engine/draw.h"

namespace zrv::test {

// A quad, polygon, strip or fan counts as the triangles that it makes, a loop or strip of lines as its segments.
struct PrimitiveTally {
  uint64_t points = 0;
  uint64_t lines = 0;
  uint64_t triangles = 0;

  bool operator==(const PrimitiveTally&) const = default;
  PrimitiveTally& operator+=(const PrimitiveTally& other) {
    points += other.points;
    lines += other.lines;
    triangles += other.triangles;
    return *this;
  }
};

inline void PrintTo(const PrimitiveTally& tally, std::ostream* out) {
  *out << tally.points << " points, " << tally.lines << " lines, " << tally.triangles << " triangles";
}

// The program's primitives in one decoded draw. The screen's own rectangles (clears, copies, swaps) lie in the
// window's coordinates and are none of the program's, nor is a draw of one triangle with every corner at the origin:
// the second generation writes one before it turns to those rectangles, and it covers nothing. A program's own
// triangles at the origin, which strips and fans of coincident vertices make, count like any other.
inline PrimitiveTally TallyOf(const sim::Draw& draw) {
  PrimitiveTally tally;
  if (draw.inWindow) return tally;
  const auto atOrigin = [](const sim::DrawVertex& corner) {
    return corner.position == sim::DrawVertex::Vector{0, 0, 0, 1};
  };
  if (draw.primitive == sim::Primitive::kTriangles && draw.vertices.size() == 3 &&
      std::ranges::all_of(draw.vertices, atOrigin)) {
    return tally;
  }
  for (const auto& corners : draw.Primitives()) {
    switch (draw.primitive) {
      case sim::Primitive::kPointsOfTriangles: ++tally.points; continue;
      case sim::Primitive::kLinesOfTriangles: ++tally.lines; continue;
      case sim::Primitive::kRectangles: tally.triangles += 2; continue;
      default: break;
    }
    if (corners.size() == 1) {
      ++tally.points;
    } else if (corners.size() == 2) {
      ++tally.lines;
    } else {
      tally.triangles += corners.size() - 2;
    }
  }
  return tally;
}

// The strip over the whole of a window `width` by `height` pixels, in its coordinates, that a layer draws of its own
// accord: through it a change of road has the engine expand the depth buffer's tiles.
inline bool IsWholeWindowStrip(const sim::Draw& draw, int width, int height) {
  const auto corner = [&](const sim::DrawVertex& v) {
    return (v.position[0] == 0 || v.position[0] == static_cast<float>(width)) &&
           (v.position[1] == 0 || v.position[1] == static_cast<float>(height));
  };
  return draw.primitive == sim::Primitive::kTriangleStrip && draw.vertices.size() == 4 &&
         std::ranges::all_of(draw.vertices, corner);
}

// The program's primitives in one decoded draw on a window `width` by `height` pixels: none in the draws that the
// layer makes of its own accord.
inline PrimitiveTally ProgramTally(const sim::Draw& draw, int width, int height) {
  return IsWholeWindowStrip(draw, width, height) ? PrimitiveTally{} : TallyOf(draw);
}

// Whether a decoded draw is one of the program's.
inline bool HoldsProgramPrimitives(const sim::Draw& draw, int width, int height) {
  return ProgramTally(draw, width, height) != PrimitiveTally{};
}

// The primitives in a feedback buffer of GL_2D vertices; bitmaps and pixel rectangles are none.
inline PrimitiveTally TallyOfFeedback(std::span<const float> buffer) {
  constexpr size_t kVertexValues = 2;
  PrimitiveTally tally;
  for (size_t at = 0; at < buffer.size();) {
    switch (static_cast<GLenum>(buffer[at++])) {
      case GL_POINT_TOKEN:
        ++tally.points;
        at += kVertexValues;
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        ++tally.lines;
        at += 2 * kVertexValues;
        break;
      case GL_POLYGON_TOKEN: {
        const auto corners = static_cast<size_t>(buffer[at++]);
        tally.triangles += corners - 2;
        at += corners * kVertexValues;
        break;
      }
      case GL_PASS_THROUGH_TOKEN: ++at; break;
      default: at += kVertexValues;  // A bitmap's, pixel draw's or pixel copy's raster position.
    }
  }
  return tally;
}

// The points, lines and triangles that `draw` gives on the current context, as its pipeline hands them to feedback:
// those that are neither clipped nor culled.
inline PrimitiveTally FedBackPrimitives(const std::function<void()>& draw) {
  std::vector<float> buffer(1 << 22);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint values = glRenderMode(GL_RENDER);
  EXPECT_GE(values, 0) << "the feedback buffer overflowed";
  return TallyOfFeedback(std::span(buffer).first(static_cast<size_t>(std::max(values, 0))));
}

}  // namespace zrv::test
