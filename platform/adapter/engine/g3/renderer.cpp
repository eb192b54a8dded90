#include "platform/adapter/engine/g3/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "platform/adapter/engine/g3/pattern.h"
#include "platform/adapter/engine/g3/pixel_shader.h"
#include "platform/adapter/engine/g3/raster_registers.h"
#include "platform/adapter/engine/g3/registers.h"
#include "platform/adapter/engine/raster/assemble.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/setup.h"

namespace sim::g3 {
namespace {

using namespace raster;

// Where the vertex engine's outputs lie: they are handed out in order to what the output-format registers name.
struct OutputMap {
  int position = -1;
  int pointSize = -1;
  std::array<int, 4> colours{-1, -1, -1, -1};  // Primary, secondary, back primary, back secondary.
  std::array<int, 8> units{-1, -1, -1, -1, -1, -1, -1, -1};
  std::array<uint32_t, 8> components{};

  static OutputMap Read(const Chip& chip) {
    OutputMap map;
    const uint32_t format = chip.Stored(reg::kOutputFormat), coordinates = chip.Stored(reg::kOutputCoordinates);
    int next = 0;
    if (Flag(format, 0)) map.position = next++;
    if (Flag(format, 16)) map.pointSize = next++;
    for (int c = 0; c < 4; ++c) {
      if (Flag(format, 1 + c)) map.colours[c] = next++;
    }
    for (int u = 0; u < 8; ++u) {
      map.components[u] = Field(coordinates, 3 * u + 2, 3 * u);
      if (map.components[u] != 0) map.units[u] = next++;
    }
    return map;
  }
};

// The edges of a triangle that are edges of the polygon it was cut from: a to b, b to c, c to a.

class Assembly {
 public:
  Assembly(const Chip& chip, Rasteriser& rasteriser, FragmentStage& stage, DrawShading& shading,
           const RasterRegisters& registers, bool twoSided, const std::vector<bool>& edgeFlags,
           std::vector<Vec4> userPlanes)
      : chip_(chip),
        rasteriser_(rasteriser),
        stage_(stage),
        shading_(shading),
        registers_(registers),
        twoSided_(twoSided),
        edgeFlags_(edgeFlags),
        clipper_(std::move(userPlanes)) {}

  // A triangle of a polygon, filled or drawn by the corners or edges that its face's mode asks for. Only the
  // independent triangles, quads and polygons take the vertices' edge flags; every edge of the others is a boundary.
  // Clipping draws the polygon that the clip volume leaves: an edge that it makes along a plane is a boundary too, and
  // so is a corner that it makes on a boundary.
  void Face(const std::vector<ClipVertex>& v, size_t a, size_t b, size_t c, size_t provoking,
            uint32_t boundary = kEveryEdge, bool flagged = false) {
    if (!Unfilled()) return Triangle(v[a], v[b], v[c], v[provoking]);
    const std::array corners{a, b, c};
    std::vector<OutlineCorner> outline;
    for (uint32_t edge = 0; edge < 3; ++edge) outline.push_back({.vertex = v[corners[edge]], .starts = edge});
    if (Cut(v, corners)) {
      outline = clipper_.Outline(std::move(outline));
      if (outline.size() < 3) return;
    }
    const auto isBoundary = [&](uint32_t edge) {
      return edge == OutlineCorner::kCutEdge || (boundary >> edge & 1) != 0;
    };
    const auto drawn = [&](uint32_t edge) {
      if (!isBoundary(edge)) return false;
      if (edge == OutlineCorner::kCutEdge || !flagged) return true;
      return corners[edge] >= edgeFlags_.size() || edgeFlags_[corners[edge]];
    };
    DrawFace(outline, isBoundary, drawn, v[provoking], [&] { Triangle(v[a], v[b], v[c], v[provoking]); });
  }

  // Whether faces are drawn by their edges or corners, and a polygon of the given corners is one that the clip volume
  // cuts.
  bool Unfilled() const { return registers_.faceModes != std::array{kFilledFace, kFilledFace}; }
  bool Cut(const std::vector<ClipVertex>& v, std::span<const size_t> corners) const {
    return registers_.clipSpace && !std::ranges::all_of(corners, [&](size_t i) { return clipper_.Inside(v[i]); });
  }

  // An unfilled quad or polygon that the clip volume cuts is clipped whole, so that an edge that a plane makes across
  // it is one edge, shaded from end to end, and each corner of what is left is drawn once. What is left is drawn as a
  // fan, each of whose triangles is faced and culled by itself; its own edges are all boundaries, and with `flagged`
  // they take the flags of the corners that they start from.
  void CutFace(const std::vector<ClipVertex>& v, std::span<const size_t> corners, size_t provoking, bool flagged) {
    std::vector<OutlineCorner> outline;
    for (uint32_t edge = 0; edge < corners.size(); ++edge) {
      outline.push_back({.vertex = v[corners[edge]], .starts = edge});
    }
    outline = clipper_.Outline(std::move(outline));
    const auto isBoundary = [](uint32_t edge) { return edge != kInnerEdge; };
    const auto drawn = [&](uint32_t edge) {
      if (edge == kInnerEdge) return false;
      if (edge == OutlineCorner::kCutEdge || !flagged) return true;
      return corners[edge] >= edgeFlags_.size() || edgeFlags_[corners[edge]];
    };
    for (size_t i = 2; i < outline.size(); ++i) {
      std::vector<OutlineCorner> fan{outline[0], outline[i - 1], outline[i]};
      if (i > 2) fan[0].starts = kInnerEdge;
      if (i + 1 < outline.size()) fan[2].starts = kInnerEdge;
      DrawFace(fan, isBoundary, drawn, v[provoking],
               [&] { Triangle(fan[0].vertex, fan[1].vertex, fan[2].vertex, v[provoking]); });
    }
  }

  void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& provoking) {
    DrawClippedTriangle(rasteriser_, clipper_, registers_.viewport, registers_.clipSpace, a, b, c, provoking,
                        twoSided_);
  }

  // Points and lines face the front.
  void Line(const ClipVertex& a, const ClipVertex& b) {
    stage_.Face(true);
    DrawClippedLine(rasteriser_, clipper_, registers_.viewport, registers_.clipSpace, a, b);
  }

  void Point(const ClipVertex& vertex, float halfWidth, float halfHeight) {
    if (registers_.clipSpace && !clipper_.Inside(vertex)) return;
    stage_.Face(true);
    PointAt(vertex, halfWidth, halfHeight);
  }

  // The pixels that passed without the stage.
  uint64_t Filled() const { return filled_; }

 private:
  // An edge of a fan's triangle that lies inside the face that the fan fills.
  static constexpr uint32_t kInnerEdge = ~2u;

  // What the clip volume leaves of a face, in order, drawn by the corners or edges that the mode of the side that the
  // window shows asks for; `fill` fills it. `isBoundary` and `drawn` say of the edge that a corner starts whether it is
  // an edge of the polygon and whether it is drawn.
  template <class IsBoundary, class Drawn, class Fill>
  void DrawFace(const std::vector<OutlineCorner>& outline, const IsBoundary& isBoundary, const Drawn& drawn,
                const ClipVertex& provoking, const Fill& fill) {
    // Its winding as the window shows what the clip volume leaves of it.
    const WindowVertex first = Window(outline[0].vertex), second = Window(outline[1].vertex),
                       third = Window(outline[2].vertex);
    const TrianglePlane edgesPlane = rasteriser_.PlaneOf(first, second, third, 1);
    if (rasteriser_.Culls(edgesPlane)) return;
    const uint32_t mode = registers_.faceModes[edgesPlane.front ? 0 : 1];
    if (mode == kFilledFace) return fill();

    // The edges and corners of a face take its face's stencil.
    stage_.Face(edgesPlane.front);
    const bool back = twoSided_ && !edgesPlane.front;
    const float cornersOffset = mode == kEdgesOfFace ? 0 : rasteriser_.PlaneOf(first, second, third, 0).offset;
    for (size_t i = 0; i < outline.size(); ++i) {
      const OutlineCorner& from = outline[i];
      if (mode == kEdgesOfFace) {
        if (drawn(from.starts)) {
          const OutlineCorner& to = outline[(i + 1) % outline.size()];
          rasteriser_.Line(Window(Facing(from.vertex, back)), Window(Facing(to.vertex, back)),
                           Window(Facing(provoking, back)), edgesPlane.offset);
        }
        continue;
      }
      // A corner that clipping made where the polygon leaves a plane begins an edge that clipping made: it is one of
      // the polygon's corners when the edge that it was cut from is a boundary, whatever that edge's flag.
      const bool corner = from.starts == OutlineCorner::kCutEdge ? isBoundary(from.from) : drawn(from.starts);
      if (corner) {
        PointAt(Facing(Shaded(from.vertex, provoking), back), registers_.pointHalfWidth, registers_.pointHalfHeight,
                cornersOffset);
      }
    }
  }

  // A rectangle around the point's centre, each pixel whose centre it holds taking the vertex's attributes. Without
  // sprite coordinates or the pattern's, every pixel is shaded alike, so the pixel shader runs once for the point.
  void PointAt(const ClipVertex& vertex, float halfWidth, float halfHeight, float depthOffset = 0) {
    // The fragments held back are shaded before the shading holds the point's, and counted before its own.
    stage_.Flush();
    const WindowVertex at = Window(vertex);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    const PixelRun columns = PointColumns(at.x, halfWidth);
    const PixelRun rows = PointRows(at.y, halfHeight);
    const Bounds& bounds = registers_.state.bounds;
    const int32_t top = std::max(rows.first, bounds.top), bottom = std::min(rows.end, bounds.bottom);
    const int32_t left = std::max(columns.first, bounds.left), right = std::min(columns.end, bounds.right);
    if (top >= bottom || left >= right) return;
    Fragment fragment;
    const float z = std::clamp(at.z + depthOffset, 0.0f, 1.0f);
    std::copy_n(&at.attributes[kColour], 4, fragment.colour.begin());
    std::copy_n(&at.attributes[kSecondary], 4, fragment.secondary.begin());
    fragment.fog = at.attributes[kFog];
    for (uint32_t unit = 0; unit < raster::kTextureUnits; ++unit) {
      std::copy_n(&at.attributes[kTexture + 4 * unit], 4, fragment.units[unit].strq.begin());
    }
    fragment.place.kind = PrimitivePlace::Kind::kPoint;
    const auto process = [&](int32_t x, int32_t y) {
      // The stage may give the fragment the depth that the shader made.
      fragment.z = z;
      fragment.x = x;
      fragment.y = y;
      fragment.place.across = 0.5f + (static_cast<float>(x) + 0.5f - at.x) / (2 * halfWidth);
      fragment.place.along = 0.5f + (static_cast<float>(y) + 0.5f - at.y) / (2 * halfHeight);
      // A sprite's coordinates run from 0 to 1 across it, t downwards.
      if (registers_.sprites) {
        const float s = 0.5f + (static_cast<float>(x) + 0.5f - at.x) / (2 * halfWidth);
        const float t = 0.5f + (static_cast<float>(y) + 0.5f - at.y) / (2 * halfHeight);
        for (UnitCoordinates& unit : fragment.units) unit.strq = {s, t, 0, 1};
      }
      stage_.Process(fragment, false);
    };
    const Box box{.left = left, .top = top, .right = right, .bottom = bottom};
    const bool alike = !registers_.sprites && !shading_.ShadesByPlace();
    if (alike) {
      shading_.Hold({.units = fragment.units, .primary = fragment.colour, .secondary = fragment.secondary});
    }
    const auto width = static_cast<size_t>(box.Width()), pixels = width * static_cast<size_t>(box.Height());
    const std::optional<AlikeWrites> writes = alike ? WritesAlike(box) : std::nullopt;
    for (size_t i = writes ? FillAlike(box, *writes, process) : 0; i < pixels; ++i) {
      process(box.left + static_cast<int32_t>(i % width), box.top + static_cast<int32_t>(i / width));
    }
    if (alike) shading_.Release();
  }

  // A buffer that a box of pixels shaded alike changes alike: each pixel's bytes there take the first pixel's under
  // the mask.
  struct AlikeWrite {
    const Surface* surface = nullptr;
    int32_t offsetX = 0;  // Of the buffer's pixels from the colour buffer's.
    int32_t offsetY = 0;
    uint32_t bytes = 0;
    uint64_t mask = 0;
    uint64_t first = 0;
  };
  using AlikeWrites = std::array<std::optional<AlikeWrite>, 2>;

  // Whether the runs of `count` pixels at `at` in each buffer lie apart, and every pixel of each takes the first
  // pixel's bytes whole, as one that lies beside itself in memory and whose every bit the write changes.
  static bool FillsApart(const AlikeWrites& writes, const std::array<uint8_t*, 2>& at, size_t count) {
    std::array<std::pair<const uint8_t*, const uint8_t*>, 2> runs{};
    for (size_t w = 0; w < writes.size(); ++w) {
      if (!writes[w]) continue;
      const AlikeWrite& write = *writes[w];
      const uint64_t all = write.bytes >= sizeof(uint64_t) ? ~uint64_t{0} : (uint64_t{1} << 8 * write.bytes) - 1;
      if (write.surface->bytesPerPixel != write.bytes || (write.mask & all) != all) return false;
      runs[w] = {at[w], at[w] + count * write.bytes};
    }
    return !writes[0] || !writes[1] || runs[0].second <= runs[1].first || runs[1].second <= runs[0].first;
  }

  // Every pixel of a run that FillsApart found takes the first pixel's bytes.
  static void FillRun(const AlikeWrite& write, uint8_t* at, size_t count) {
    if (write.bytes == 4) {
      const auto first = static_cast<uint32_t>(write.first);
      for (size_t i = 0; i < count; ++i) std::memcpy(at + 4 * i, &first, 4);
      return;
    }
    for (size_t i = 0; i < count; ++i) std::memcpy(at + i * write.bytes, &write.first, write.bytes);
  }

  // A pixel's bytes in a buffer that an AlikeWrite changes, taking the first pixel's under the mask: `kBytes` of them,
  // or as many as the write says for 0.
  template <uint32_t kBytes>
  static void ChangePixel(const AlikeWrite& write, uint8_t* at) {
    const uint32_t bytes = kBytes != 0 ? kBytes : write.bytes;
    uint64_t old = 0;
    std::memcpy(&old, at, bytes);
    const uint64_t value = (old & ~write.mask) | (write.first & write.mask);
    if (value != old) std::memcpy(at, &value, bytes);
  }

  // What a box of pixels shaded alike writes when the tests pass or fail for all of them at once and each changes its
  // bits in the buffers the same way, whatever they hold: no clip rectangles, no blend or logic operation with the old
  // colour, into one buffer of one sample a pixel, and depth and stencil tests that always pass and write a value of
  // their own. None when a pixel's own place or contents decide.
  std::optional<AlikeWrites> WritesAlike(const Box& box) const {
    const RasterState& s = registers_.state;
    const ColourTarget& target = s.colour;
    if (s.clipRule != 0xFFFF || s.blend.enabled || s.logicOp || !s.moreColours.empty() ||
        (target.samples > 1 && target.samplePlace != nullptr)) {
      return std::nullopt;
    }
    AlikeWrites writes;
    if (target.layout != nullptr && target.writeMask != 0) {
      if (target.layout->bytes > sizeof(uint64_t)) return std::nullopt;
      writes[0] = AlikeWrite{.surface = &target.surface, .bytes = target.layout->bytes, .mask = target.writeMask};
    }
    const std::optional<DepthAlike> depthAlike = DepthWordsAlike();
    if (!depthAlike) return std::nullopt;
    if (depthAlike->reads) {
      const DepthTarget& depth = s.depth;
      // The stage drops a pixel that lies left of or above the depth buffer.
      if (box.left + depth.offsetX < 0 || box.top + depth.offsetY < 0 || depth.surface.bytesPerPixel > 4) {
        return std::nullopt;
      }
      writes[1] = AlikeWrite{.surface = &depth.surface,
                             .offsetX = depth.offsetX,
                             .offsetY = depth.offsetY,
                             .bytes = depth.surface.bytesPerPixel,
                             .mask = depthAlike->bits};
    }
    return writes;
  }

  // Whether the depth and stencil tests read each pixel's depth word, and the bits of it that they change, as the
  // fragment stage keeps depth and stencil there, when each pixel passes them whatever its word holds and takes the
  // same value there; none when a pixel's own word decides.
  struct DepthAlike {
    bool reads = false;
    uint32_t bits = 0;
  };
  std::optional<DepthAlike> DepthWordsAlike() const {
    const RasterState& s = registers_.state;
    const DepthTarget& d = s.depth;
    const bool depth = s.depthTest && s.hasDepthTarget;
    const bool stencil = s.stencil.enabled && s.hasDepthTarget && d.hasStencil;
    if (!depth && !stencil) return DepthAlike{};
    if (d.surface.tiling != 0 && d.surface.placeOf == nullptr) return std::nullopt;
    DepthAlike alike{.reads = true};
    if (depth) {
      if (s.depthFunction != Compare::kAlways) return std::nullopt;
      const uint32_t depthMax = d.depthBits == 32 ? ~0u : (1u << d.depthBits) - 1;
      if (s.depthWrite) alike.bits |= depthMax << (d.stencilBelow ? 8 : 0);
    }
    if (stencil) {
      // Depth passes, so the stencil takes the operation for both passing, of the face being drawn.
      const StencilState& faced = stage_.Stencil();
      if (faced.function != Compare::kAlways) return std::nullopt;
      switch (faced.depthPass) {
        case StencilOp::kKeep: break;
        case StencilOp::kZero:
        case StencilOp::kReplace: alike.bits |= uint32_t{faced.writeMask} << (d.stencilBelow ? 0 : 24); break;
        default: return std::nullopt;
      }
    }
    return alike;
  }

  // The first pixel goes through the stage; if it passes, so does every other, and each takes what it wrote. Answers
  // the first pixel that is left to the stage: one that lies outside mapped memory, which the stage reports, and all
  // after it.
  template <class Process>
  size_t FillAlike(const Box& box, AlikeWrites writes, const Process& process) {
    const uint64_t passed = stage_.Passed();
    process(box.left, box.top);
    const auto width = static_cast<size_t>(box.Width()), pixels = width * static_cast<size_t>(box.Height());
    if (stage_.Passed() == passed) return pixels;
    const auto reach = [&](const AlikeWrite& write, size_t i) -> uint8_t* {
      const auto x = static_cast<uint32_t>(box.left + write.offsetX) + static_cast<uint32_t>(i % width);
      const auto y = static_cast<uint32_t>(box.top + write.offsetY) + static_cast<uint32_t>(i / width);
      const std::span<uint8_t> at =
          chip_.Reach(write.surface->address + write.surface->OffsetOfPixel(x, y), write.bytes);
      return at.size() == write.bytes ? at.data() : nullptr;
    };
    for (std::optional<AlikeWrite>& write : writes) {
      if (!write) continue;
      const uint8_t* first = reach(*write, 0);
      if (first == nullptr) return 1;
      std::memcpy(&write->first, first, write->bytes);
    }
    const auto change = [](const AlikeWrite& write, uint8_t* at) {
      switch (write.bytes) {
        case 4: return ChangePixel<4>(write, at);
        case 2: return ChangePixel<2>(write, at);
        case 8: return ChangePixel<8>(write, at);
        case 1: return ChangePixel<1>(write, at);
        default: return ChangePixel<0>(write, at);
      }
    };
    // The pixels from `i` to the end of its row, in a linear buffer, where they lie one after another.
    const auto reachRun = [&](const AlikeWrite& write, size_t i, size_t count) -> uint8_t* {
      const auto x = static_cast<uint32_t>(box.left + write.offsetX) + static_cast<uint32_t>(i % width);
      const auto y = static_cast<uint32_t>(box.top + write.offsetY) + static_cast<uint32_t>(i / width);
      const auto length = static_cast<uint32_t>(count - 1) * write.surface->bytesPerPixel + write.bytes;
      const std::span<uint8_t> run = chip_.Reach(write.surface->address + write.surface->OffsetOfPixel(x, y), length);
      return run.size() == length ? run.data() : nullptr;
    };
    const bool linear =
        std::ranges::all_of(writes, [](const std::optional<AlikeWrite>& w) { return !w || w->surface->tiling == 0; });
    for (size_t i = 1; i < pixels;) {
      const size_t rowEnd = (i / width + 1) * width;
      std::array<uint8_t*, 2> at{};
      bool wholeRun = linear;
      for (size_t w = 0; w < writes.size() && wholeRun; ++w) {
        if (writes[w]) wholeRun = (at[w] = reachRun(*writes[w], i, rowEnd - i)) != nullptr;
      }
      // Depth and stencil first, as the stage takes them. Runs in buffers apart, each of whose pixels takes the first
      // pixel's bytes whole, are filled with them one buffer after the other.
      if (wholeRun && FillsApart(writes, at, rowEnd - i)) {
        for (size_t w = writes.size(); w-- > 0;) {
          if (writes[w]) FillRun(*writes[w], at[w], rowEnd - i);
        }
        filled_ += rowEnd - i;
        i = rowEnd;
        continue;
      }
      if (wholeRun) {
        for (; i < rowEnd; ++i, ++filled_) {
          for (size_t w = writes.size(); w-- > 0;) {
            if (!writes[w]) continue;
            change(*writes[w], at[w]);
            at[w] += writes[w]->surface->bytesPerPixel;
          }
        }
        continue;
      }
      // Pixel by pixel, to find the first that lies outside mapped memory.
      for (; i < rowEnd; ++i, ++filled_) {
        for (size_t w = 0; w < writes.size(); ++w) {
          if (!writes[w]) continue;
          at[w] = reach(*writes[w], i);
          if (at[w] == nullptr) return i;
        }
        for (size_t w = writes.size(); w-- > 0;) {
          if (writes[w]) change(*writes[w], at[w]);
        }
      }
    }
    return pixels;
  }

  WindowVertex Window(const ClipVertex& vertex) const { return ToWindow(vertex, registers_.viewport); }

  // A flat face's corners take the colours of its provoking vertex, as its edges and its filling do.
  ClipVertex Shaded(ClipVertex corner, const ClipVertex& provoking) const {
    if (registers_.state.smoothShading) return corner;
    std::copy_n(&provoking.attributes[kColour], 4, &corner.attributes[kColour]);
    std::copy_n(&provoking.attributes[kSecondary], 4, &corner.attributes[kSecondary]);
    corner.back = provoking.back;
    return corner;
  }

  // A back face's corners and edges take its back colours.
  static ClipVertex Facing(ClipVertex vertex, bool back) {
    if (back) {
      std::copy_n(vertex.back.begin(), 4, &vertex.attributes[kColour]);
      std::copy_n(vertex.back.begin() + 4, 4, &vertex.attributes[kSecondary]);
    }
    return vertex;
  }

  const Chip& chip_;
  Rasteriser& rasteriser_;
  FragmentStage& stage_;
  DrawShading& shading_;
  const RasterRegisters& registers_;
  bool twoSided_;
  const std::vector<bool>& edgeFlags_;
  Clipper clipper_;
  uint64_t filled_ = 0;
};

// The last vertex shades a flat primitive, but for a polygon's, which is its first.
void Assemble(Primitive primitive, const std::vector<ClipVertex>& v, Assembly& assembly,
              const std::vector<std::array<float, 2>>& pointHalves) {
  struct {
    const std::vector<ClipVertex>& v;
    Assembly& assembly;
    const std::vector<std::array<float, 2>>& pointHalves;
    size_t first = 0;  // of the quad that is cut, when quads are cut one by one
    void Point(size_t i) { assembly.Point(v[i], pointHalves[i][0], pointHalves[i][1]); }
    void Line(size_t i, size_t j) { assembly.Line(v[i], v[j]); }
    void Triangle(const CutTriangle& t) {
      assembly.Face(v, first + t.a, first + t.b, first + t.c, first + t.last, t.boundary, t.separate);
    }
  } cut{v, assembly, pointHalves};
  const bool quads = primitive == Primitive::kQuads, strip = primitive == Primitive::kQuadStrip;
  if (!assembly.Unfilled() || !(quads || strip || primitive == Primitive::kPolygon)) {
    CutPrimitive(primitive, v.size(), cut);
    return;
  }
  if (primitive == Primitive::kPolygon) {
    std::vector<size_t> corners(v.size());
    for (size_t i = 0; i < corners.size(); ++i) corners[i] = i;
    if (corners.size() >= 3 && assembly.Cut(v, corners)) return assembly.CutFace(v, corners, 0, true);
    CutPrimitive(primitive, v.size(), cut);
    return;
  }
  // A quad strip's quads go round by their outer edges, each of which is drawn whatever its flag.
  for (size_t last = 3; last < v.size(); last += quads ? 4 : 2) {
    const std::array corners =
        quads ? std::array{last - 3, last - 2, last - 1, last} : std::array{last - 3, last - 2, last, last - 1};
    if (assembly.Cut(v, corners)) {
      assembly.CutFace(v, corners, last, quads);
      continue;
    }
    cut.first = last - 3;
    CutPrimitive(primitive, 4, cut);
  }
}

// A set takes its four components from the coordinates that the vertex engine made, unit after unit.
// The pattern's unit takes the rasteriser's own coordinates in place of any that the vertex engine made for it.
// Where each component of each set comes from is the same for every vertex of a draw: an output's lane, 0 or 1.
class SetSources {
 public:
  SetSources(const OutputMap& map, const Routing& routing, const std::optional<PatternCoordinates>& pattern) {
    // The coordinates in the order the sets find them, each an output's lane or, for the pattern's, 0.
    std::array<int16_t, 8 * 4> stream{};
    size_t streamed = 0;
    for (int u = 0; u < 8; ++u) {
      if (pattern && static_cast<uint32_t>(u) == pattern->unit) {
        for (uint32_t c = 0; c < pattern->components; ++c) stream[streamed++] = kZero;
        continue;
      }
      if (map.units[u] < 0) continue;
      for (uint32_t c = 0; c < std::min(map.components[u], 4u); ++c) {
        stream[streamed++] = static_cast<int16_t>(4 * map.units[u] + static_cast<int>(c));
      }
    }
    for (uint32_t set = 0; set < raster::kTextureUnits; ++set) {
      for (uint32_t c = 0; c < 4; ++c) {
        const uint32_t select = routing.selects[set][c];
        const size_t at = routing.firstComponent[set] + select;
        sources_[4 * set + c] = select == 4 ? kZero : select > 4 ? kOne : at < streamed ? stream[at] : kZero;
      }
    }
  }

  void Route(const VertexOutputs& outputs, ClipVertex& vertex) const {
    for (size_t i = 0; i < sources_.size(); ++i) {
      const int16_t from = sources_[i];
      vertex.attributes[kTexture + i] = from >= 0      ? outputs.registers[static_cast<size_t>(from) / 4][from % 4]
                                        : from == kOne ? 1.0f
                                                       : 0.0f;
    }
  }

 private:
  static constexpr int16_t kZero = -1, kOne = -2;
  std::array<int16_t, raster::kTextureUnits * 4> sources_{};
};

// The enabled user planes, which the driver gives in clip space: a vertex is measured against them by its clip
// coordinates.
std::vector<Vec4> UserPlanes(const Chip& chip, const VertexEngine& engine) {
  std::vector<Vec4> planes;
  const uint32_t enabled = chip.Stored(reg::kPointSprite);
  for (uint32_t plane = 0; plane < kClipPlaneSlots; ++plane) {
    if (Flag(enabled, static_cast<int>(plane))) planes.push_back(engine.ClipPlane(plane));
  }
  return planes;
}

}  // namespace

UnknownField Renderer::Render(Primitive primitive, const std::vector<Inputs>& vertices,
                              const std::vector<bool>& edgeFlags, std::span<const uint16_t> indices) {
  if (!IsCutPrimitive(primitive)) return UnknownField::Of("draw control: primitive code");
  RasterRegisters registers = ReadRasterRegisters(chip_);
  const OutputMap map = OutputMap::Read(chip_);
  const Routing routing = Routing::Read(chip_);
  if (map.position < 0) return UnknownField::Of("output map: no position");
  const std::optional<PatternCoordinates> pattern = PatternCoordinates::Read(chip_);
  if (pattern) {
    // The pattern's line runs from the start of each segment or each draw, or goes on from the last draw.
    registers.state.line.restartEachSegment = pattern->lineRestart == 1;
    if (pattern->lineRestart == 2) stippleCounter_ = 0;
    // A line of the second kind is the rectangle of its width, whose edges the pattern's profile gives.
    registers.state.line.rectangle = Field(chip_.Stored(reg::kLine), 17, 16) == 3;
  }

  std::vector<ClipVertex> clipped;
  std::vector<std::array<float, 2>> pointHalves;
  clipped.reserve(vertices.size());
  pointHalves.reserve(vertices.size());
  const VertexProgram program = engine_.Program();
  if (!vertices.empty() && !program.Fault().empty()) {
    return UnknownField::Of("vertex program: an instruction the engine cannot run");
  }
  const SetSources sets(map, routing, pattern);
  const auto shade = [&](const VertexOutputs& outputs) {
    ClipVertex& vertex = clipped.emplace_back();
    vertex.clip = vertex.eye = outputs.registers[map.position];
    // Colours are clamped at each vertex, before they are interpolated.
    const auto colour = [&](int c, float* to) {
      const Vector value =
          map.colours[c] >= 0 ? outputs.registers[map.colours[c]] : Vector{0, 0, 0, c % 2 ? 0.0f : 1.0f};
      std::ranges::transform(value, to, [](float channel) { return std::clamp(channel, 0.0f, 1.0f); });
    };
    colour(0, &vertex.attributes[kColour]);
    colour(1, &vertex.attributes[kSecondary]);
    colour(map.colours[2] >= 0 ? 2 : 0, &vertex.back[0]);
    colour(map.colours[3] >= 0 ? 3 : 1, &vertex.back[4]);
    vertex.attributes[kFog] = !registers.fog        ? 1.0f
                              : map.colours[1] >= 0 ? outputs.registers[map.colours[1]][3]
                                                    : registers.fogFactor;
    sets.Route(outputs, vertex);
    // A vertex's own size is a whole width in pixels, its whole part and at least one; the register's are halves in
    // sub-pixels.
    if (map.pointSize >= 0) {
      const float size = outputs.registers[map.pointSize][0];
      const float half = (std::isnan(size) ? 1.0f : std::floor(std::max(size, 1.0f))) / 2;
      pointHalves.push_back({half, half});
    } else {
      pointHalves.push_back({registers.pointHalfWidth, registers.pointHalfHeight});
    }
  };
  // The program runs on the vertices in batches, then each is given its meanings in turn.
  std::vector<const Inputs*> run;
  run.reserve(vertices.size());
  // The batches write every output of each vertex, so the store that the last draw left is written over as it is.
  const auto outputsOf = [&]() -> const std::vector<VertexOutputs>& {
    if (outputs_.size() < run.size()) outputs_.resize(run.size());
    for (size_t first = 0; first < run.size(); first += VertexProgram::kBatch) {
      const size_t count = std::min<size_t>(VertexProgram::kBatch, run.size() - first);
      program.RunBatch(std::span(run).subspan(first, count), std::span(outputs_).subspan(first, count));
    }
    return outputs_;
  };
  if (indices.size() != vertices.size()) {
    for (const Inputs& inputs : vertices) run.push_back(&inputs);
    const std::vector<VertexOutputs>& outputs = outputsOf();
    for (size_t v = 0; v < run.size(); ++v) shade(outputs[v]);
  } else {
    // An index fetches the same inputs wherever it comes, so the program runs on it once.
    std::vector<int32_t> shadedAs(size_t{*std::ranges::max_element(indices)} + 1, -1);
    for (size_t v = 0; v < vertices.size(); ++v) {
      int32_t& first = shadedAs[indices[v]];
      if (first < 0) {
        first = static_cast<int32_t>(run.size());
        run.push_back(&vertices[v]);
      }
    }
    const std::vector<VertexOutputs>& outputs = outputsOf();
    // Where each index's vertex lies among the clipped ones, once it is there.
    std::vector<int32_t> clippedAs(run.size(), -1);
    for (size_t v = 0; v < vertices.size(); ++v) {
      const auto once = static_cast<size_t>(shadedAs[indices[v]]);
      if (clippedAs[once] < 0) {
        clippedAs[once] = static_cast<int32_t>(clipped.size());
        shade(outputs[once]);
      } else {
        clipped.push_back(clipped[static_cast<size_t>(clippedAs[once])]);
        pointHalves.push_back(pointHalves[static_cast<size_t>(clippedAs[once])]);
      }
    }
  }

  const PixelShader shader(chip_, routing, pattern);
  DrawShading shading(shader);
  FragmentStage stage(chip_, registers.state, shading);
  Rasteriser rasteriser(stage, stippleCounter_);
  const bool twoSided = map.colours[2] >= 0 || map.colours[3] >= 0;
  std::vector<Vec4> userPlanes = registers.clipSpace ? UserPlanes(chip_, engine_) : std::vector<Vec4>{};
  Assembly assembly(chip_, rasteriser, stage, shading, registers, twoSided, edgeFlags, std::move(userPlanes));
  Assemble(primitive, clipped, assembly, pointHalves);
  stage.Flush();
  // The card's two pixel pipes share the fragments; a counter is read for each.
  const uint64_t passed = stage.Passed() + assembly.Filled();
  counters_[0] += (passed + 1) / 2;
  counters_[1] += passed / 2;
  UnknownField unknown = registers.unknownState;
  unknown.Note(routing.unknownState);
  unknown.Note(shader.UnknownState());
  return unknown;
}

}  // namespace sim::g3
