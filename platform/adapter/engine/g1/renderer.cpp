/*
 * Draws one packet: vertices go in, and points, lines and triangles reach the rasteriser. Render
 * reads the registers once, builds a VertexEngine if the draw control asks for it, makes a
 * ClipVertex of each vertex and feeds them to an Assembly by primitive type. With an engine, the
 * Assembly clips and also culls filled triangles; without one, it drops a primitive that has a
 * corner with w at or below zero. The stipple counter and rows belong to the Renderer, so they
 * outlast a draw.
 */
#include "platform/adapter/engine/g1/renderer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/adapter/engine/g1/raster_registers.h"
#include "platform/adapter/engine/g1/registers.h"
#include "platform/adapter/engine/g1/vertex_engine.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/setup.h"

namespace sim::g1 {
namespace {

using namespace raster;

// A vertex that the driver has transformed: clip coordinates, or window coordinates when the unit mode says so.
ClipVertex Untransformed(const DrawVertex& vertex, uint32_t format, uint32_t thirdIsR) {
  ClipVertex out;
  out.clip = vertex.position;
  std::copy_n(vertex.colour.begin(), 4, &out.attributes[kColour]);
  if (format & (vertex_format::kFloatSecondary | vertex_format::kPackedSecondary))
    std::copy_n(vertex.secondaryColour.begin(), 4, &out.attributes[kSecondary]);
  out.attributes[kFog] = format & vertex_format::kFog ? vertex.fog[0] : 1;
  for (uint32_t unit = 0; unit < texture::kUnits; ++unit) {
    const DrawVertex::Vector& given = vertex.texCoord[unit];
    const bool cube = (thirdIsR >> unit & 1) != 0;
    float* strq = &out.attributes[kTexture + 4 * unit];
    strq[0] = given[0];
    strq[1] = given[1];
    // The third number given is r where the unit's bit is set and q elsewhere: (0.5, 0.25, 2)
    // becomes (0.5, 0.25, 2, 1) or (0.5, 0.25, 0, 2).
    strq[2] = cube ? given[2] : 0;
    strq[3] = cube ? 1 : given[2];
  }
  std::copy_n(&out.attributes[kColour], 8, out.back.begin());
  return out;
}

WindowVertex InWindow(const ClipVertex& vertex, const RasterRegisters& registers) {
  WindowVertex window = ToWindow(vertex, registers.viewport);
  if (registers.windowVertices) {
    const Viewport& viewport = registers.viewport;
    const float w = vertex.clip[3];
    window.x = vertex.clip[0] * viewport.scale[0] + viewport.offset[0];
    window.y = vertex.clip[1] * viewport.scale[1] + viewport.offset[1];
    window.z = vertex.clip[2] * viewport.scale[2] + viewport.offset[2];
    // Zero has to be caught here, because Triangle and Line project the provoking corner before
    // they test w.
    window.invW = registers.vertexBringsInvW ? w : w != 0 ? 1 / w : 0;
  }
  // Comes last so that it overrides both cases above; equal invW at all corners removes
  // perspective from the interpolation.
  if (registers.affine) window.invW = 1;
  return window;
}

// The fourth corner of a rectangle that three corners give.
ClipVertex Opposite(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  // What is not recomputed below, such as the back colours, stays c's. From (0,0), (10,0) and
  // (10,5) comes (0,5).
  ClipVertex d = c;
  for (int i = 0; i < 4; ++i) {
    d.clip[i] = a.clip[i] + c.clip[i] - b.clip[i];
    d.eye[i] = a.eye[i] + c.eye[i] - b.eye[i];
  }
  for (uint32_t i = 0; i < kAttributes; ++i) d.attributes[i] = a.attributes[i] + c.attributes[i] - b.attributes[i];
  return d;
}

// Of a rectangle's three corners, the one between the other two: the one across from the longest side. The layers give
// it first or second.
size_t MiddleCorner(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  const auto apart = [](const ClipVertex& p, const ClipVertex& q) {
    const float x = p.clip[0] - q.clip[0], y = p.clip[1] - q.clip[1];
    return x * x + y * y;
  };
  // Squared lengths are enough for comparing. Corners (0,0), (4,0), (4,3) give 16, 9 and 25, so
  // the answer is 1, as it is when the longest sides tie.
  const float ab = apart(a, b), bc = apart(b, c), ca = apart(c, a);
  if (bc > ab && bc > ca) return 0;
  if (ab > bc && ab > ca) return 2;
  return 1;
}

// Takes one primitive at a time through clipping and projection. It holds references to the
// registers, rasteriser and optional engine, so these must outlive it; the clip planes are fetched
// once, at construction.
class Assembly {
 public:
  Assembly(const RasterRegisters& registers, Rasteriser& rasteriser, const std::optional<VertexEngine>& engine)
      : registers_(registers),
        rasteriser_(rasteriser),
        engine_(engine),
        clipper_(engine ? engine->ClipPlanes() : std::vector<Vec4>{}) {}

  // The last corner, or the first, is the one whose colours shade a flat triangle.
  void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
    const WindowVertex provoking = InWindow(registers_.firstVertexProvokes ? a : c, registers_);
    if (!engine_) {
      if (a.clip[3] <= 0 || b.clip[3] <= 0 || c.clip[3] <= 0) return;
      return Fill(InWindow(a, registers_), InWindow(b, registers_), InWindow(c, registers_), provoking);
    }
    if (clipper_.Inside(a) && clipper_.Inside(b) && clipper_.Inside(c)) {
      return Fill(InWindow(a, registers_), InWindow(b, registers_), InWindow(c, registers_), provoking);
    }
    const std::vector<ClipVertex> polygon = clipper_.Polygon({a, b, c});
    // The clipped polygon is drawn as a fan: four corners give (0,1,2) and (0,2,3), fewer than
    // three give nothing.
    for (size_t i = 2; i < polygon.size(); ++i) {
      Fill(InWindow(polygon[0], registers_), InWindow(polygon[i - 1], registers_), InWindow(polygon[i], registers_),
           provoking);
    }
  }

  // A flat line takes the colours of its provoking end as it was given, wherever the view volume cuts the line.
  void Line(ClipVertex a, ClipVertex b, float offset = 0) {
    const WindowVertex provoking = InWindow(registers_.firstVertexProvokes ? a : b, registers_);
    if (engine_ && !clipper_.Segment(a, b)) return;
    if (!engine_ && (a.clip[3] <= 0 || b.clip[3] <= 0)) return;
    rasteriser_.Line(InWindow(a, registers_), InWindow(b, registers_), provoking, offset);
  }

  void Point(const ClipVertex& a, float offset = 0) {
    if (engine_ ? !clipper_.Inside(a) : a.clip[3] <= 0) return;
    rasteriser_.Point(InWindow(a, registers_), offset);
  }

  // The corners of a triangle, or its edges, with the triangle's offset and culling.
  void PartsOfTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, bool lines) {
    // All three corners fix the offset, but one call draws a single part: the edge from a to b, or
    // corner a.
    const TrianglePlane plane =
        rasteriser_.PlaneOf(InWindow(a, registers_), InWindow(b, registers_), InWindow(c, registers_), lines ? 1 : 0);
    return lines ? Line(a, b, plane.offset) : Point(a, plane.offset);
  }

 private:
  void Fill(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, const WindowVertex& provoking) {
    if (engine_) {
      // A viewport that mirrors one axis flips the sign of the window area. With scales 320 and
      // -240, counter-clockwise (0,0), (1,0), (0,1) gives -76800, and since upwards is false too,
      // Culls is still told counter-clockwise. Zero area has no winding and is not culled here.
      const double area = (double{b.x} - a.x) * (double{c.y} - a.y) - (double{b.y} - a.y) * (double{c.x} - a.x);
      const bool upwards = registers_.viewport.scale[0] * registers_.viewport.scale[1] > 0;
      if (area != 0 && engine_->Culls((area > 0) == upwards)) return;
    }
    rasteriser_.Triangle(a, b, c, provoking, engine_ && engine_->TwoSided());
  }

  const RasterRegisters& registers_;
  Rasteriser& rasteriser_;
  const std::optional<VertexEngine>& engine_;
  Clipper clipper_;
};

}  // namespace

// The write hook captures this, so the renderer must stay at its address for as long as the chip
// may call it.
Renderer::Renderer(Chip& chip, const TclMemory& memory) : chip_(chip), memory_(memory), stipple_(chip) {
  chip.OnWrite(reg::kLineStipplePosition, [this](const RegisterWrite&) { RestartLineStipple(); });
}

void Renderer::Reset() {
  stippleCounter_ = 0;
  stipple_.Reset();
}

UnknownField Renderer::Render(const Draw& draw) {
  RasterRegisters registers = ReadRasterRegisters(chip_, stipple_.Rows());
  const Texturing texturing(chip_);
  uint32_t thirdIsR = 0;
  for (uint32_t unit = 0; unit < texture::kUnits; ++unit)
    thirdIsR |= uint32_t{texturing.ThirdCoordinateIsR(unit)} << unit;
  std::optional<VertexEngine> engine;
  if (Flag(draw.control, draw_control::kTransform)) {
    engine.emplace(chip_, memory_, Field(draw.format, 17, 15), thirdIsR);
    // Sets the fog function before the fragment stage is built from the same state.
    engine->SetFogFunction(registers.state);
  }
  FragmentStage stage(chip_, registers.state, texturing);
  Rasteriser rasteriser(stage, stippleCounter_);

  std::vector<ClipVertex> vertices;
  vertices.reserve(draw.vertices.size());
  // A vertex that brings the values of one before it, as an index that fetches it again or a mesh drawn corner by
  // corner does, is transformed once.
  const std::vector<uint32_t> firstOf = draw.FirstOfEachAlike();
  for (size_t n = 0; n < draw.vertices.size(); ++n) {
    // Each pass adds exactly one entry, so an earlier vertex is already in place to be copied.
    // With firstOf {0, 1, 2, 0, 2}, vertices 3 and 4 are copies.
    if (firstOf[n] != n) {
      vertices.push_back(vertices[firstOf[n]]);
      continue;
    }
    const DrawVertex& vertex = draw.vertices[n];
    vertices.push_back(engine ? engine->Transform(vertex) : Untransformed(vertex, draw.format, thirdIsR));
    if (registers.solidColour) std::ranges::copy(*registers.solidColour, &vertices.back().attributes[kColour]);
  }

  Assembly assembly(registers, rasteriser, engine);
  const auto& v = vertices;
  const size_t n = v.size();
  switch (draw.primitive) {
    case Primitive::kPoints:
      for (size_t i = 0; i < n; ++i) assembly.Point(v[i]);
      break;
    case Primitive::kLines:
      // The index is that of a primitive's last vertex, here and below, so an incomplete tail is
      // left out: five vertices make two lines.
      for (size_t i = 1; i < n; i += 2) assembly.Line(v[i - 1], v[i]);
      break;
    case Primitive::kLineStrip:
      for (size_t i = 1; i < n; ++i) assembly.Line(v[i - 1], v[i]);
      break;
    case Primitive::kTriangles:
      for (size_t i = 2; i < n; i += 3) assembly.Triangle(v[i - 2], v[i - 1], v[i]);
      break;
    case Primitive::kTriangleFan:
      for (size_t i = 2; i < n; ++i) assembly.Triangle(v[0], v[i - 1], v[i]);
      break;
    case Primitive::kTriangleStrip:
      for (size_t i = 2; i < n; ++i) {
        // Alternate triangles of a strip wind the other way, so the first two corners change
        // places: (0,1,2), then (2,1,3). The newest vertex stays last.
        if (i % 2 == 0) {
          assembly.Triangle(v[i - 2], v[i - 1], v[i]);
        } else {
          assembly.Triangle(v[i - 1], v[i - 2], v[i]);
        }
      }
      break;
    case Primitive::kRectangles:
      for (size_t i = 2; i < n; i += 3) {
        // Turned so that the corner between the other two comes second.
        const size_t middle = MiddleCorner(v[i - 2], v[i - 1], v[i]);
        // A rotation keeps the winding: middle 0 gives the order 2, 0, 1 and middle 2 gives 1, 2,
        // 0. Both halves then wind alike.
        const ClipVertex& a = v[i - 2 + (middle + 2) % 3];
        const ClipVertex& b = v[i - 2 + middle];
        const ClipVertex& c = v[i - 2 + (middle + 1) % 3];
        assembly.Triangle(a, b, c);
        assembly.Triangle(a, c, Opposite(a, b, c));
      }
      break;
    case Primitive::kPointsOfTriangles:
    case Primitive::kLinesOfTriangles:
      for (size_t i = 2; i < n; i += 3) {
        assembly.PartsOfTriangle(v[i - 2], v[i - 1], v[i], draw.primitive == Primitive::kLinesOfTriangles);
      }
      break;
    // Returns with nothing drawn and the count of passed pixels untouched.
    default: return UnknownField::Of("draw control: primitive code");
  }
  chip_.Stored(reg::kPassedPixels) += static_cast<uint32_t>(stage.Passed());
  UnknownField unknown = registers.unknownState;
  unknown.Note(texturing.UnknownState());
  if (engine) unknown.Note(engine->UnknownState());
  unknown.Note((draw.format & vertex_format::kSecondStream) != 0, "vertex format: second stream");
  return unknown;
}

}  // namespace sim::g1
