#include "platform/adapter/engine/g4/renderer.h"

#include <algorithm>
#include <cmath>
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
constexpr std::array<uint32_t, kInterpolators> kInterpolatorAt{kColour, kSecondary, kTexture, kTexture + 4,
                                                               kTexture + 8};

class Assembly {
 public:
  Assembly(Rasteriser& rasteriser, FragmentStage& stage, const RenderState& read)
      : rasteriser_(rasteriser), stage_(stage), read_(read), clipper_(read.userPlanes) {}

  void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& provoking) {
    DrawClippedTriangle(rasteriser_, clipper_, read_.viewport, read_.clipSpace, a, b, c, provoking, false);
  }

  void Line(const ClipVertex& a, const ClipVertex& b) {
    DrawClippedLine(rasteriser_, clipper_, read_.viewport, read_.clipSpace, a, b);
  }

  // A rectangle around the point's centre; each pixel whose centre it holds takes the vertex's values.
  void Point(const ClipVertex& vertex) {
    if (read_.clipSpace && !clipper_.Inside(vertex)) return;
    const WindowVertex at = Window(vertex);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    const PixelRun columns = PointColumns(at.x, read_.pointHalfWidth);
    const PixelRun rows = PointRows(at.y, read_.pointHalfHeight);
    const Bounds& bounds = read_.state.bounds;
    Fragment fragment;
    fragment.z = at.z;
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

 private:
  WindowVertex Window(const ClipVertex& vertex) const { return ToWindow(vertex, read_.viewport); }

  Rasteriser& rasteriser_;
  FragmentStage& stage_;
  const RenderState& read_;
  Clipper clipper_;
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

// The last vertex shades a flat primitive, but for a polygon's, which is its first.
void Assemble(Primitive primitive, const std::vector<ClipVertex>& v, Assembly& assembly) {
  const size_t n = v.size();
  switch (primitive) {
    case Primitive::kRectangles:
      for (size_t i = 2; i < n; i += 3) {
        const ClipVertex d = Opposite(v[i - 2], v[i - 1], v[i]);
        assembly.Triangle(v[i - 2], v[i - 1], v[i], v[i]);
        assembly.Triangle(v[i - 2], v[i], d, v[i]);
      }
      return;
    // A quad is cut along the diagonal from its second corner to its fourth.
    case Primitive::kQuads:
      for (size_t i = 3; i < n; i += 4) {
        assembly.Triangle(v[i - 3], v[i - 2], v[i], v[i]);
        assembly.Triangle(v[i - 2], v[i - 1], v[i], v[i]);
      }
      return;
    default: break;
  }
  struct {
    const std::vector<ClipVertex>& v;
    Assembly& assembly;
    void Point(size_t i) { assembly.Point(v[i]); }
    void Line(size_t i, size_t j) { assembly.Line(v[i], v[j]); }
    void Triangle(const CutTriangle& t) { assembly.Triangle(v[t.a], v[t.b], v[t.c], v[t.last]); }
  } cut{v, assembly};
  CutPrimitive(primitive, v.size(), cut);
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
  Assembly assembly(rasteriser, stage, read);
  Assemble(primitive, clipped, assembly);
  stage.Flush();
  unknown.Note(!program.Fault().empty(), "pixel program: an instruction the engine cannot run");
  return unknown;
}

}  // namespace sim::g4
