#include "platform/adapter/engine/g4/renderer.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "platform/adapter/engine/g4/pixel_program.h"
#include "platform/adapter/engine/g4/registers.h"
#include "platform/adapter/engine/g4/render_state.h"
#include "platform/adapter/engine/raster/assemble.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/setup.h"

namespace sim::g4 {
namespace {

using namespace raster;

constexpr uint32_t kPositionExport = 62;

// Where the rasteriser carries each interpolator.
constexpr std::array<uint32_t, kInterpolators> kInterpolatorAt = [] {
  std::array<uint32_t, kInterpolators> at{kColour, kSecondary};
  for (uint32_t unit = 0; unit < kCoordinateSets; ++unit) at[2 + unit] = kTexture + 4 * unit;
  return at;
}();

class Assembly {
 public:
  Assembly(Rasteriser& rasteriser, FragmentStage& stage, RenderState& read, uint32_t& stippleCounter)
      : rasteriser_(rasteriser),
        stage_(stage),
        read_(read),
        clipper_(read.userPlanes),
        stippleCounter_(stippleCounter) {}

  // The line stipple of a face's edges starts anew at each triangle of a list, strip or fan, at each quad and once
  // for a polygon.
  void RestartStipple() { stippleCounter_ = 0; }

  void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& provoking) {
    DrawClippedTriangle(rasteriser_, clipper_, read_.viewport, read_.clipSpace, a, b, c, provoking, false);
  }

  bool Unfilled() const { return read_.Unfilled(); }

  // A triangle of a polygon, filled or drawn by the corners or edges that the mode of the face that the window shows
  // asks for. `boundary` names its edges that are the polygon's; what clipping makes along a plane is a boundary too.
  void Face(const std::vector<ClipVertex>& v, size_t a, size_t b, size_t c, size_t provoking, uint32_t boundary) {
    if (!Unfilled()) return Triangle(v[a], v[b], v[c], v[provoking]);
    std::vector<OutlineCorner> outline;
    const std::array corners{a, b, c};
    for (uint32_t edge = 0; edge < 3; ++edge) outline.push_back({.vertex = v[corners[edge]], .starts = edge});
    if (Cut(corners)) {
      outline = clipper_.Outline(std::move(outline));
      if (outline.size() < 3) return;
    }
    const auto isBoundary = [&](uint32_t edge) {
      return edge == OutlineCorner::kCutEdge || (edge < 3 && (boundary >> edge & 1) != 0);
    };
    DrawFace(outline, isBoundary, v[provoking], [&] { Triangle(v[a], v[b], v[c], v[provoking]); });
  }

  // An unfilled quad or polygon that the clip volume cuts is clipped whole, so that an edge that a plane makes across
  // it is one edge and each corner of what is left is drawn once; what is left is a fan, each of whose triangles is
  // faced and culled by itself.
  bool Cut(std::span<const size_t> corners) const {
    return read_.clipSpace && !std::ranges::all_of(corners, [&](size_t i) { return clipper_.Inside((*v_)[i]); });
  }
  void CutFace(std::span<const size_t> corners, size_t provoking) {
    const std::vector<ClipVertex>& v = *v_;
    std::vector<OutlineCorner> outline;
    for (uint32_t edge = 0; edge < corners.size(); ++edge) {
      outline.push_back({.vertex = v[corners[edge]], .starts = edge});
    }
    outline = clipper_.Outline(std::move(outline));
    const auto isBoundary = [](uint32_t edge) { return edge != kInnerEdge; };
    for (size_t i = 2; i < outline.size(); ++i) {
      std::vector<OutlineCorner> fan{outline[0], outline[i - 1], outline[i]};
      if (i > 2) fan[0].starts = kInnerEdge;
      if (i + 1 < outline.size()) fan[2].starts = kInnerEdge;
      DrawFace(fan, isBoundary, v[provoking],
               [&] { Triangle(fan[0].vertex, fan[1].vertex, fan[2].vertex, v[provoking]); });
    }
  }
  void Use(const std::vector<ClipVertex>& v) { v_ = &v; }

  void Line(const ClipVertex& a, const ClipVertex& b) {
    DrawClippedLine(rasteriser_, clipper_, read_.viewport, read_.clipSpace, a, b);
  }

  // A rectangle around the point's centre; each pixel whose centre it holds takes the vertex's values.
  void Point(const ClipVertex& vertex) {
    if (read_.clipSpace && !clipper_.Inside(vertex)) return;
    PointAt(vertex);
  }

 private:
  // An edge of a fan's triangle that lies inside the face that the fan fills.
  static constexpr uint32_t kInnerEdge = ~2u;

  // What the clip volume leaves of a face, in order, drawn as the mode of the side that the window shows asks, with
  // that side's offset; `fill` fills it. `isBoundary` says of the edge that a corner starts whether it is the
  // polygon's.
  template <class IsBoundary, class Fill>
  void DrawFace(const std::vector<OutlineCorner>& outline, const IsBoundary& isBoundary, const ClipVertex& provoking,
                const Fill& fill) {
    const WindowVertex first = Window(outline[0].vertex), second = Window(outline[1].vertex),
                       third = Window(outline[2].vertex);
    const bool front = rasteriser_.PlaneOf(first, second, third, 1).front;
    read_.OffsetFace(front);
    const TrianglePlane edgesPlane = rasteriser_.PlaneOf(first, second, third, 1);
    if (!rasteriser_.Culls(edgesPlane)) {
      const RenderState::FaceMode mode = read_.faceModes[front ? 0 : 1];
      if (mode == RenderState::FaceMode::kFilled) {
        fill();
      } else if (mode == RenderState::FaceMode::kEdges) {
        for (size_t i = 0; i < outline.size(); ++i) {
          if (!isBoundary(outline[i].starts)) continue;
          const OutlineCorner& to = outline[(i + 1) % outline.size()];
          rasteriser_.Line(Window(outline[i].vertex), Window(to.vertex), Window(provoking), edgesPlane.offset);
        }
      } else {
        const float offset = rasteriser_.PlaneOf(first, second, third, 0).offset;
        for (const OutlineCorner& corner : outline) {
          // A corner that clipping made where the face leaves a plane is the face's when the edge it was cut from is.
          const bool drawn =
              corner.starts == OutlineCorner::kCutEdge ? isBoundary(corner.from) : isBoundary(corner.starts);
          if (drawn) PointAt(corner.vertex, offset);
        }
      }
    }
    read_.OffsetFace(true);
  }

  void PointAt(const ClipVertex& vertex, float depthOffset = 0) {
    const WindowVertex at = Window(vertex);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    const PixelRun columns = PointColumns(at.x, read_.pointHalfWidth);
    const PixelRun rows = PointRows(at.y, read_.pointHalfHeight);
    const Bounds& bounds = read_.state.bounds;
    Fragment fragment;
    fragment.z = std::clamp(at.z + depthOffset, 0.0f, 1.0f);
    std::copy_n(&at.attributes[kColour], 4, fragment.colour.begin());
    std::copy_n(&at.attributes[kSecondary], 4, fragment.secondary.begin());
    for (uint32_t unit = 0; unit < kCoordinateSets; ++unit) {
      std::copy_n(&at.attributes[kTexture + 4 * unit], 4, fragment.units[unit].strq.begin());
    }
    for (int32_t y = std::max(rows.first, bounds.top); y < std::min(rows.end, bounds.bottom); ++y) {
      for (int32_t x = std::max(columns.first, bounds.left); x < std::min(columns.end, bounds.right); ++x) {
        Fragment each = fragment;
        each.x = x;
        each.y = y;
        stage_.Process(each, false);
      }
    }
  }

  WindowVertex Window(const ClipVertex& vertex) const { return ToWindow(vertex, read_.viewport); }

  Rasteriser& rasteriser_;
  FragmentStage& stage_;
  RenderState& read_;
  Clipper clipper_;
  uint32_t& stippleCounter_;
  const std::vector<ClipVertex>* v_ = nullptr;
};

// The fourth corner of a rectangle, opposite the second of the three that it is given by.
ClipVertex Opposite(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  ClipVertex d = b;
  for (uint32_t i = 0; i < 4; ++i) d.clip[i] = a.clip[i] + c.clip[i] - b.clip[i];
  d.eye = d.clip;
  for (uint32_t i = 0; i < kAttributes; ++i) d.attributes[i] = a.attributes[i] + c.attributes[i] - b.attributes[i];
  std::copy_n(d.attributes.begin(), d.back.size(), d.back.begin());
  return d;
}

// The last vertex shades a flat primitive, but for a polygon's, which is its first. A rectangle's faces are filled
// whatever the modes.
void Assemble(Primitive primitive, const std::vector<ClipVertex>& v, Assembly& assembly) {
  const size_t n = v.size();
  assembly.Use(v);
  if (primitive == Primitive::kRectangles) {
    for (size_t i = 2; i < n; i += 3) {
      const ClipVertex d = Opposite(v[i - 2], v[i - 1], v[i]);
      assembly.Triangle(v[i - 2], v[i - 1], v[i], v[i]);
      assembly.Triangle(v[i - 2], v[i], d, v[i]);
    }
    return;
  }
  struct {
    const std::vector<ClipVertex>& v;
    Assembly& assembly;
    bool eachTriangle;  // starts the stipple of its edges anew
    size_t first = 0;   // of the quad that is cut, when quads are cut one by one
    void Point(size_t i) { assembly.Point(v[i]); }
    void Line(size_t i, size_t j) { assembly.Line(v[i], v[j]); }
    void Triangle(const CutTriangle& t) {
      if (eachTriangle) assembly.RestartStipple();
      assembly.Face(v, first + t.a, first + t.b, first + t.c, first + t.last, t.boundary);
    }
  } cut{v, assembly,
        primitive == Primitive::kTriangles || primitive == Primitive::kTriangleStrip ||
            primitive == Primitive::kTriangleFan};
  const bool quads = primitive == Primitive::kQuads, strip = primitive == Primitive::kQuadStrip;
  if (!assembly.Unfilled() || !(quads || strip || primitive == Primitive::kPolygon)) {
    CutPrimitive(primitive, n, cut);
    return;
  }
  if (primitive == Primitive::kPolygon) {
    std::vector<size_t> corners(n);
    for (size_t i = 0; i < n; ++i) corners[i] = i;
    if (n >= 3 && assembly.Cut(corners)) return assembly.CutFace(corners, 0);
    CutPrimitive(primitive, n, cut);
    return;
  }
  // A quad strip's quads go round by their outer edges.
  for (size_t last = 3; last < n; last += quads ? 4 : 2) {
    const std::array corners =
        quads ? std::array{last - 3, last - 2, last - 1, last} : std::array{last - 3, last - 2, last, last - 1};
    assembly.RestartStipple();
    if (assembly.Cut(corners)) {
      assembly.CutFace(corners, last);
      continue;
    }
    cut.first = last - 3;
    CutPrimitive(primitive, 4, cut);
  }
}

}  // namespace

UnknownField Renderer::Render(Primitive primitive, const std::vector<Exports>& vertices, const PixelShader& shader,
                              bool gradients) {
  RenderState read = ReadRenderState(chip_);
  UnknownField unknown = read.unknownState;
  // Each draw starts its line stipple anew, and separate lines start it at each segment.
  read.state.line.restartEachSegment = primitive == Primitive::kLines;
  stippleCounter_ = 0;

  std::vector<ClipVertex> clipped;
  clipped.reserve(vertices.size());
  uint32_t inputs = 0;
  for (const Exports& exported : vertices) {
    const auto position = exported.find(kPositionExport);
    if (position == exported.end()) return UnknownField::Of("vertex program: no position export");
    ClipVertex& vertex = clipped.emplace_back();
    vertex.clip = position->second;
    vertex.eye = vertex.clip;  // The user's planes are given in clip space.
    for (const auto& [number, value] : exported) {
      if (number < kInterpolators) {
        std::copy_n(value.begin(), 4, &vertex.attributes[kInterpolatorAt[number]]);
        inputs |= 1u << number;
      } else if (number != kPositionExport) {
        unknown.Note(true, "vertex program: an export the rasteriser has no place for");
      }
    }
    std::copy_n(vertex.attributes.begin(), vertex.back.size(), vertex.back.begin());
  }

  ExportFog fog{.enabled = field::kFogEnable.Read(chip_) != 0};
  for (uint32_t c = 0; c < 3; ++c) fog.colour[c] = field::kFogColour[c].ReadFloat(chip_);
  const PixelProgram program(shader, inputs, fog, gradients);
  FragmentStage stage(chip_, read.state, program);
  Rasteriser rasteriser(stage, stippleCounter_);
  Assembly assembly(rasteriser, stage, read, stippleCounter_);
  Assemble(primitive, clipped, assembly);
  stage.Flush();
  unknown.Note(!program.Fault().empty(), "pixel program: an instruction the engine cannot run");
  return unknown;
}

}  // namespace sim::g4
