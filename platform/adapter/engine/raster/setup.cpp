#include "platform/adapter/engine/raster/setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace sim::raster {
namespace {

using Values = std::array<float, kAttributes>;

// The first attribute that is corrected for perspective: the colours before it are taken across the window as they
// are, unless the state corrects them too. The fog value after them is corrected, and each fragment turns it into its
// own share of fog, as GL's nicest fog asks; the card is not told the fog hint.
uint32_t FirstCorrected(const RasterState& state) { return state.colourSlotsCorrected ? 0 : kSecondary + 4; }

// The attributes of a vertex as they change linearly across the window: those from `corrected` on divided by its w.
struct Homogeneous {
  Values values;
  float invW;
};

Homogeneous Divided(const WindowVertex& vertex, const Values& values, uint32_t corrected) {
  Homogeneous divided{values, vertex.invW};
  for (uint32_t i = corrected; i < kAttributes; ++i) divided.values[i] = values[i] * vertex.invW;
  return divided;
}

// The colours of a vertex as a face shows them.
Values Shown(const WindowVertex& vertex, const WindowVertex& provoking, bool smooth, bool back) {
  Values values = vertex.attributes;
  const WindowVertex& coloured = smooth ? vertex : provoking;
  for (uint32_t i = 0; i < 8; ++i) values[kColour + i] = back ? coloured.back[i] : coloured.attributes[kColour + i];
  return values;
}

// A pixel index from a window coordinate, held far outside any surface so that vertices at huge or undefined places
// (a program may send them) convert safely and are clipped by the bounds like any other.
int32_t PixelIndex(double value) {
  constexpr double kFar = 1 << 30;
  if (!(value > -kFar)) return -static_cast<int32_t>(kFar);
  if (value > kFar) return static_cast<int32_t>(kFar);
  return static_cast<int32_t>(value);
}

int32_t PixelWithCentreFrom(float coordinate) { return PixelIndex(std::ceil(coordinate - 0.5f)); }

// An edge of a triangle whose corners run so that the inside is where the function is positive.
struct EdgeFunction {
  double a, b, c;  // a x + b y + c
  bool includesTies;

  double At(double x, double y) const { return a * x + b * y + c; }
  bool Holds(double x, double y) const {
    const double e = At(x, y);
    return e > 0 || (e == 0 && includesTies);
  }
};

// How much of a pixel a smooth polygon covers, counted on a regular grid of samples across it, and the middle of the
// box around the samples that it covers, where the pixel is shaded.
struct SampleCover {
  float share;
  double x, y;
};

constexpr int kSamplesAcross = 4;

std::optional<SampleCover> CoverOf(const std::array<EdgeFunction, 3>& edges, int32_t x, int32_t y) {
  const double cx = x + 0.5, cy = y + 0.5;
  bool whole = true;
  for (const EdgeFunction& e : edges) {
    // Half a pixel each way is as far as an edge's function can move from the centre within the pixel.
    const double reach = (std::fabs(e.a) + std::fabs(e.b)) * 0.5;
    const double atCentre = e.At(cx, cy);
    if (atCentre < -reach) return std::nullopt;
    whole &= atCentre > reach;
  }
  if (whole) return SampleCover{1, cx, cy};
  int covered = 0;
  double lowX = x + 1, lowY = y + 1, highX = x, highY = y;
  for (int j = 0; j < kSamplesAcross; ++j) {
    const double sy = y + (j + 0.5) / kSamplesAcross;
    for (int i = 0; i < kSamplesAcross; ++i) {
      const double sx = x + (i + 0.5) / kSamplesAcross;
      if (!std::all_of(edges.begin(), edges.end(), [&](const EdgeFunction& e) { return e.Holds(sx, sy); })) continue;
      ++covered;
      lowX = std::min(lowX, sx);
      lowY = std::min(lowY, sy);
      highX = std::max(highX, sx);
      highY = std::max(highY, sy);
    }
  }
  if (covered == 0) return std::nullopt;
  if (covered == kSamplesAcross * kSamplesAcross) return SampleCover{1, cx, cy};
  return SampleCover{static_cast<float>(covered) / (kSamplesAcross * kSamplesAcross), (lowX + highX) / 2,
                     (lowY + highY) / 2};
}

// The texture units whose coordinates the shading reads, in order.
struct UnitList {
  std::array<uint32_t, kTextureUnits> list{};
  uint32_t count = 0;
};

UnitList UnitsUsed(const FragmentStage& stage) {
  UnitList units;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (stage.UsesUnit(unit)) units.list[units.count++] = unit;
  }
  return units;
}

// Two doubles in one register.
using Pair = double __attribute__((vector_size(16)));

// The attributes that a triangle interpolates, the colours and fog first and then the coordinates of the units that
// are read, with the value of each at the three corners. A fragment's values lie in the same order: the colours and
// fog where they always are, and the coordinates of the nth unit of the list from kTexture + 4 n.
struct CornerValues {
  // Only the first `count` of each corner are set.
  std::array<std::array<double, kAttributes>, 3> at;
  std::array<double, 3> invW{};
  uint32_t count = 0;
  uint32_t corrected = 0;  // The first attribute that is corrected for perspective.
  UnitList units;

  // The attributes from `first` on, at the weights of the three corners.
  void Interpolate(const std::array<double, 3>& weights, Values& out, uint32_t first) const {
    const double inverse = weights[0] * invW[0] + weights[1] * invW[1] + weights[2] * invW[2];
    const double w = inverse != 0 ? 1 / inverse : 0;
    const uint32_t plain = corrected, all = count;
    const double* a = at[0].data();
    const double* b = at[1].data();
    const double* c = at[2].data();
    const auto at = [&](uint32_t n) { return weights[0] * a[n] + weights[1] * b[n] + weights[2] * c[n]; };
    // Two at a time, each lane the same sum in the same order.
    const auto pair = [&](uint32_t n) {
      Pair x, y, z;
      std::memcpy(&x, a + n, sizeof x);
      std::memcpy(&y, b + n, sizeof y);
      std::memcpy(&z, c + n, sizeof z);
      return weights[0] * x + weights[1] * y + weights[2] * z;
    };
    uint32_t n = first;
    for (; n + 1 < plain; n += 2) {
      const Pair sum = pair(n);
      out[n] = static_cast<float>(sum[0]);
      out[n + 1] = static_cast<float>(sum[1]);
    }
    if (n < plain) out[n] = static_cast<float>(at(n)), ++n;
    for (; n + 1 < all; n += 2) {
      const Pair sum = pair(n) * w;
      out[n] = static_cast<float>(sum[0]);
      out[n + 1] = static_cast<float>(sum[1]);
    }
    if (n < all) out[n] = static_cast<float>(at(n) * w);
  }

  // The same at two sets of weights, the pixel to the right's and the one below's: each attribute of both at once,
  // each lane the same sum in the same order as Interpolate takes it.
  void InterpolateTwo(const std::array<double, 3>& first, const std::array<double, 3>& second, Values& outFirst,
                      Values& outSecond, uint32_t from) const {
    const Pair w0 = {first[0], second[0]}, w1 = {first[1], second[1]}, w2 = {first[2], second[2]};
    const Pair inverse = w0 * invW[0] + w1 * invW[1] + w2 * invW[2];
    const Pair divisor = {inverse[0] != 0 ? inverse[0] : 1, inverse[1] != 0 ? inverse[1] : 1};
    const Pair quotient = 1 / divisor;
    const Pair w = {inverse[0] != 0 ? quotient[0] : 0, inverse[1] != 0 ? quotient[1] : 0};
    const double* a = at[0].data();
    const double* b = at[1].data();
    const double* c = at[2].data();
    const auto put = [&](uint32_t n, const Pair& sum) {
      outFirst[n] = static_cast<float>(sum[0]);
      outSecond[n] = static_cast<float>(sum[1]);
    };
    uint32_t n = from;
    for (; n < std::min(corrected, count); ++n) put(n, w0 * a[n] + w1 * b[n] + w2 * c[n]);
    for (; n < count; ++n) put(n, (w0 * a[n] + w1 * b[n] + w2 * c[n]) * w);
  }
};

// The colours and fog of the three corners as a face shows them, divided by w from `corrected` on, as Divided takes
// them: what CornersAlike compares.
using CornerColours = std::array<std::array<float, kTexture>, 3>;

// The corners' values as Divided takes them from what Shown gives, of only the attributes that the triangle
// interpolates.
CornerValues CornersOf(const std::array<const WindowVertex*, 3>& v, const WindowVertex& provoking, bool smooth,
                       bool back, uint32_t corrected, const UnitList& units, CornerColours& colours) {
  CornerValues corners;
  corners.units = units;
  corners.corrected = corrected;
  for (int k = 0; k < 3; ++k) {
    const WindowVertex& vertex = *v[k];
    const WindowVertex& coloured = smooth ? vertex : provoking;
    const float invW = vertex.invW;
    for (uint32_t i = 0; i < kTexture; ++i) {
      const float shown = i >= kFog ? vertex.attributes[i] : back ? coloured.back[i] : coloured.attributes[i];
      colours[k][i] = i >= corrected ? shown * invW : shown;
      corners.at[k][i] = colours[k][i];
    }
    uint32_t count = kTexture;
    for (uint32_t n = 0; n < units.count; ++n) {
      for (uint32_t i = 0; i < 4; ++i)
        corners.at[k][count++] = vertex.attributes[kTexture + 4 * units.list[n] + i] * invW;
    }
    corners.count = count;
    corners.invW[k] = invW;
  }
  return corners;
}

// Whether every fragment of a triangle gets the same colours, fog and depth: when its corners carry the same finite
// values of them at a w of 1. The weights of a pixel inside then sum to 1 closer than a float's rounding can tell, for
// a triangle at least this large in a window no larger than this, so that each value comes out as the same float.
bool CornersAlike(const std::array<const WindowVertex*, 3>& v, const CornerColours& colours, double twiceArea) {
  constexpr float kFarthest = 1 << 14;
  constexpr double kSmallestTwiceArea = 1 << 10;
  if (!(twiceArea >= kSmallestTwiceArea)) return false;
  for (int i = 0; i < 3; ++i) {
    const WindowVertex& corner = *v[i];
    if (!(std::fabs(corner.x) <= kFarthest && std::fabs(corner.y) <= kFarthest)) return false;
    if (corner.invW != 1 || !std::isfinite(corner.z) || corner.z != v[0]->z) return false;
    for (uint32_t n = 0; n < kTexture; ++n) {
      if (!std::isfinite(colours[i][n])) return false;
    }
    if (std::memcmp(colours[i].data(), colours[0].data(), kTexture * sizeof(float)) != 0) return false;
  }
  return true;
}

// s/q, t/q and r/q of the coordinates of the nth unit of the list (each 0 where q is), at a pixel and at its
// neighbours to the right and below, the three divisions taken as one.
std::array<std::array<float, 3>, 3> ProjectedSets(const Values& here, const Values& right, const Values& below,
                                                  uint32_t n) {
  using Quad = float __attribute__((vector_size(16)));
  const uint32_t first = kTexture + 4 * n;
  const Quad q = {here[first + 3], right[first + 3], below[first + 3], 1.0f};
  const Quad divisor = {q[0] != 0 ? q[0] : 1, q[1] != 0 ? q[1] : 1, q[2] != 0 ? q[2] : 1, 1.0f};
  const Quad quotient = 1.0f / divisor;
  std::array<std::array<float, 3>, 3> sets;
  const std::array<const Values*, 3> values = {&here, &right, &below};
  for (uint32_t k = 0; k < 3; ++k) {
    const float inverse = q[k] != 0 ? quotient[k] : 0;
    const float* strq = &(*values[k])[first];
    sets[k] = {strq[0] * inverse, strq[1] * inverse, strq[2] * inverse};
  }
  return sets;
}

}  // namespace

PixelRun PointColumns(float centre, float half) {
  const auto after = [](float edge) { return PixelIndex(std::floor(double{edge} - 0.5) + 1); };
  return {after(centre - half), after(centre + half)};
}

PixelRun PointRows(float centre, float half) {
  const auto from = [](float edge) { return PixelIndex(std::ceil(double{edge} - 0.5)); };
  return {from(centre - half), from(centre + half)};
}

void Rasteriser::Emit(WalkedFragment& fragment, const Values& values, bool polygon) {
  TexturedFragment& shading = fragment.shading;
  // Each colour whole, as the stage reads it.
  std::memcpy(shading.primary.data(), &values[kColour], sizeof shading.primary);
  std::memcpy(shading.secondary.data(), &values[kSecondary], sizeof shading.secondary);
  stage_.Process(shading, fragment.z, values[kFog], fragment.coverage, polygon);
}

TrianglePlane Rasteriser::PlaneOf(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, int kind) const {
  const RasterState& s = stage_.state();
  const double bx = double{b.x} - a.x, by = double{b.y} - a.y;
  const double cx = double{c.x} - a.x, cy = double{c.y} - a.y;
  const double area = bx * cy - by * cx;
  TrianglePlane plane;
  plane.front = (area > 0) != s.frontIsNegativeArea;
  if (s.offsetEnabled[kind] && area != 0) {
    const double bz = double{b.z} - a.z, cz = double{c.z} - a.z;
    const double dzdx = (bz * cy - cz * by) / area;
    const double dzdy = (cz * bx - bz * cx) / area;
    plane.offset = static_cast<float>(s.offsetFactor * std::max(std::fabs(dzdx), std::fabs(dzdy)) + s.offsetUnits);
  }
  return plane;
}

bool Rasteriser::Culls(const TrianglePlane& plane) const {
  const RasterState& s = stage_.state();
  return plane.front ? !s.drawFront : !s.drawBack;
}

void Rasteriser::Triangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                          const WindowVertex& provoking, bool twoSided) {
  const RasterState& s = stage_.state();
  const double area = (double{b.x} - a.x) * (double{c.y} - a.y) - (double{b.y} - a.y) * (double{c.x} - a.x);
  if (area == 0 || !std::isfinite(area)) return;
  const TrianglePlane plane = PlaneOf(a, b, c, 2);
  if (Culls(plane)) return;
  stage_.Face(plane.front);

  // With the corners in the order that makes the area positive, the inside is where every edge function is.
  std::array<const WindowVertex*, 3> v = {&a, &b, &c};
  if (area < 0) std::swap(v[1], v[2]);
  const double twiceArea = std::fabs(area);
  const bool back = twoSided && !plane.front;
  const uint32_t corrected = FirstCorrected(s);

  std::array<EdgeFunction, 3> edges;
  for (int i = 0; i < 3; ++i) {
    const WindowVertex& from = *v[(i + 1) % 3];
    const WindowVertex& to = *v[(i + 2) % 3];
    const double dx = double{to.x} - from.x, dy = double{to.y} - from.y;
    // Top edges lie level above the inside, left edges rise; pixels on them are drawn.
    edges[i] = {-dy, dx, dy * from.x - dx * from.y, (dy == 0 && dx > 0) || dy < 0};
  }

  const auto [minX, maxX] = std::minmax({v[0]->x, v[1]->x, v[2]->x});
  const auto [minY, maxY] = std::minmax({v[0]->y, v[1]->y, v[2]->y});
  // A smooth polygon covers in part every pixel that it reaches, and a plain one the pixels whose centres it holds.
  const bool smooth = s.smoothPolygons;
  const auto firstPixel = [&](float coordinate) {
    return smooth ? PixelIndex(std::floor(coordinate)) : PixelWithCentreFrom(coordinate);
  };
  const int32_t left = std::max(s.bounds.left, firstPixel(minX));
  const int32_t right = std::min(s.bounds.right, firstPixel(maxX) + 1);
  const int32_t top = std::max(s.bounds.top, firstPixel(minY));
  const int32_t bottom = std::min(s.bounds.bottom, firstPixel(maxY) + 1);
  if (left >= right || top >= bottom) return;

  // The columns [from, to) of row y where a pixel's centre can be inside, found edge by edge; false when there are
  // none. A smooth polygon's rows are walked whole, as its samples reach past its edges' crossings.
  const auto columns = [&](int32_t y, double& from, double& to) {
    const double py = y + 0.5;
    from = left;
    to = right;
    if (smooth) return true;
    bool empty = false;
    for (const EdgeFunction& e : edges) {
      const double constant = e.b * py + e.c;
      if (e.a == 0) {
        empty |= constant < 0 || (constant == 0 && !e.includesTies);
        continue;
      }
      const double crossing = -constant / e.a - 0.5;
      if (e.a > 0) {
        from = std::max(from, std::floor(crossing));
      } else {
        to = std::min(to, std::ceil(crossing) + 1);
      }
    }
    return !empty && from < to;
  };
  const auto inside = [&](int32_t x, double py) {
    const double px = x + 0.5;
    bool all = true;
    for (const EdgeFunction& edge : edges) all &= edge.Holds(px, py);
    return all;
  };
  // Many triangles hold no pixel's centre: the rows before the first that holds one are passed over before the
  // corners' values are set up, and a triangle without one ends there.
  int32_t firstRow = top;
  for (; !smooth && firstRow < bottom; ++firstRow) {
    double from = 0, to = 0;
    if (!columns(firstRow, from, to)) continue;
    bool any = false;
    for (auto x = static_cast<int32_t>(from); x < static_cast<int32_t>(to) && !any; ++x)
      any = inside(x, firstRow + 0.5);
    if (any) break;
  }
  if (firstRow == bottom) return;

  CornerColours colours;
  const CornerValues corners = CornersOf(v, provoking, s.smoothShading, back, corrected, UnitsUsed(stage_), colours);
  const bool neighbours = stage_.WantsNeighbours();
  const bool usesUnits = corners.units.count != 0;
  // The weights of the pixel to the right and of the one below differ from a pixel's by these.
  std::array<double, 3> stepX, stepY;
  for (int i = 0; i < 3; ++i) {
    stepX[i] = edges[i].a / twiceArea;
    stepY[i] = edges[i].b / twiceArea;
  }

  // Fragments that the shading colours alike are shaded and coloured once, and only tested and written at each pixel.
  const bool alike = !smooth && !neighbours && stage_.ShadesAlike() && CornersAlike(v, colours, twiceArea);
  std::optional<AlikeFragment> prepared;

  WalkedFragment fragment;
  fragment.shading.frontFacing = plane.front;
  // The neighbours' sets that no unit reads are not worked out, and read as 0 at every fragment.
  if (neighbours) fragment.shading.beside.emplace();
  // Each fragment sets the values that it reads before it reads them.
  Values values;
  std::array<Values, 2> beside;
  for (int32_t y = firstRow; y < bottom; ++y) {
    const double py = y + 0.5;
    double from = 0, to = 0;
    if (!columns(y, from, to)) continue;
    if (alike) {
      // Each edge's function only grows or only falls along a row, as its rounded sums do, so the pixels of a row
      // inside all three lie together: found from either end, they are written as one run.
      auto first = static_cast<int32_t>(from), last = static_cast<int32_t>(to) - 1;
      while (first <= last && !inside(first, py)) ++first;
      while (last > first && !inside(last, py)) --last;
      if (first > last) continue;
      if (!prepared) {
        std::array<double, 3> weights;
        for (int i = 0; i < 3; ++i) weights[i] = edges[i].At(first + 0.5, py) / twiceArea;
        corners.Interpolate(weights, values, 0);
        fragment.z =
            static_cast<float>(weights[0] * v[0]->z + weights[1] * v[1]->z + weights[2] * v[2]->z) + plane.offset;
        TexturedFragment& shading = fragment.shading;
        shading.x = first;
        shading.y = y;
        std::copy_n(&values[kColour], 4, shading.primary.begin());
        std::copy_n(&values[kSecondary], 4, shading.secondary.begin());
        prepared = stage_.PrepareAlike(shading, fragment.z, values[kFog], fragment.coverage);
      }
      stage_.ProcessAlikeRow(*prepared, y, first, last + 1, true);
      continue;
    }
    for (auto x = static_cast<int32_t>(from); x < static_cast<int32_t>(to); ++x) {
      double px = x + 0.5;
      double qy = py;
      if (smooth) {
        const std::optional<SampleCover> cover = CoverOf(edges, x, y);
        if (!cover) continue;
        fragment.coverage = cover->share;
        px = cover->x;
        qy = cover->y;
      }
      std::array<double, 3> weights;
      bool inside = true;
      for (int i = 0; i < 3; ++i) {
        const double e = edges[i].a * px + edges[i].b * qy + edges[i].c;
        inside &= smooth || e > 0 || (e == 0 && edges[i].includesTies);
        weights[i] = e;
      }
      if (!inside) continue;
      // Two of the divisions as one.
      const Pair firstTwo = Pair{weights[0], weights[1]} / twiceArea;
      weights = {firstTwo[0], firstTwo[1], weights[2] / twiceArea};
      corners.Interpolate(weights, values, 0);
      fragment.shading.x = x;
      fragment.shading.y = y;
      fragment.z =
          static_cast<float>(weights[0] * v[0]->z + weights[1] * v[1]->z + weights[2] * v[2]->z) + plane.offset;
      if (usesUnits || neighbours) {
        // Only the units' coordinates are needed beside, unless the shading reads all that the neighbours have.
        const uint32_t first = neighbours ? 0 : kTexture;
        const std::array<double, 3> right = {weights[0] + stepX[0], weights[1] + stepX[1], weights[2] + stepX[2]};
        const std::array<double, 3> below = {weights[0] + stepY[0], weights[1] + stepY[1], weights[2] + stepY[2]};
        corners.InterpolateTwo(right, below, beside[0], beside[1], first);
      }
      for (uint32_t n = 0; n < corners.units.count; ++n) {
        const uint32_t unit = corners.units.list[n];
        UnitCoordinates& coordinates = fragment.shading.units[unit];
        std::copy_n(&values[kTexture + 4 * n], 4, coordinates.strq.begin());
        const auto [here, right, below] = ProjectedSets(values, beside[0], beside[1], n);
        for (int i = 0; i < 3; ++i) {
          coordinates.perX[i] = right[i] - here[i];
          coordinates.perY[i] = below[i] - here[i];
        }
      }
      if (neighbours) {
        std::array<Neighbour, 2>& out = *fragment.shading.beside;
        for (int axis = 0; axis < 2; ++axis) {
          std::copy_n(&beside[axis][kColour], 4, out[axis].primary.begin());
          std::copy_n(&beside[axis][kSecondary], 4, out[axis].secondary.begin());
          for (uint32_t n = 0; n < corners.units.count; ++n) {
            std::copy_n(&beside[axis][kTexture + 4 * n], 4, out[axis].strq[corners.units.list[n]].begin());
          }
        }
      }
      Emit(fragment, values, true);
    }
  }
}

void Rasteriser::Line(const WindowVertex& a, const WindowVertex& b, const WindowVertex& provoking, float depthOffset) {
  const RasterState& s = stage_.state();
  const LineState& line = s.line;
  const float dx = b.x - a.x, dy = b.y - a.y;
  if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) return;
  if (line.restartEachSegment) stippleCounter_ = 0;

  const uint32_t corrected = FirstCorrected(s);
  const Homogeneous ha = Divided(a, Shown(a, provoking, s.smoothShading, false), corrected);
  const Homogeneous hb = Divided(b, Shown(b, provoking, s.smoothShading, false), corrected);
  WalkedFragment fragment;
  Values values{};
  Values ahead{};
  const auto interpolate = [&](float t, Values& out) {
    const float invW = (1 - t) * ha.invW + t * hb.invW;
    const float w = invW != 0 ? 1 / invW : 0;
    for (uint32_t i = 0; i < kAttributes; ++i) {
      out[i] = ((1 - t) * ha.values[i] + t * hb.values[i]) * (i < corrected ? 1 : w);
    }
  };
  const auto projected = [](const Values& from, uint32_t unit) {
    const float* strq = &from[kTexture + 4 * unit];
    const float q = strq[3] != 0 ? 1 / strq[3] : 0;
    return std::array<float, 3>{strq[0] * q, strq[1] * q, strq[2] * q};
  };
  // A pixel's length along the line, in t.
  const float pixelStep = 1 / std::hypot(dx, dy);
  // t runs from a to b in the window; the colours follow it as it is, the other attributes with perspective. The
  // coordinates of a line change only along it: the units scale them by how far they move in one pixel of its
  // length, and not at all across its width.
  const auto at = [&](float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    interpolate(t, values);
    const bool forwards = t + pixelStep <= 1;
    bool aheadKnown = false;
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
      UnitCoordinates& coordinates = fragment.shading.units[unit];
      std::copy_n(&values[kTexture + 4 * unit], 4, coordinates.strq.begin());
      if (!stage_.UsesUnit(unit)) continue;
      if (!aheadKnown) interpolate(std::clamp(forwards ? t + pixelStep : t - pixelStep, 0.0f, 1.0f), ahead);
      aheadKnown = true;
      const std::array<float, 3> here = projected(values, unit), there = projected(ahead, unit);
      for (int i = 0; i < 3; ++i) {
        coordinates.perX[i] = forwards ? there[i] - here[i] : here[i] - there[i];
        coordinates.perY[i] = 0;
      }
    }
    fragment.z = (1 - t) * a.z + t * b.z + depthOffset;
  };
  const auto stippleBit = [&](uint32_t counter) {
    return !line.stippled || (line.pattern >> (counter / std::max(line.repeat, 1u) % 16) & 1) != 0;
  };

  fragment.shading.place.kind = PrimitivePlace::Kind::kLine;
  if (line.rectangle) {
    const float length = std::hypot(dx, dy);
    const float ux = dx / length, uy = dy / length;
    const float half = line.width / 2;
    const float reach = half + 1;
    const int32_t left = std::max(s.bounds.left, static_cast<int32_t>(std::floor(std::min(a.x, b.x) - reach)));
    const int32_t right = std::min(s.bounds.right, static_cast<int32_t>(std::ceil(std::max(a.x, b.x) + reach)));
    const int32_t top = std::max(s.bounds.top, static_cast<int32_t>(std::floor(std::min(a.y, b.y) - reach)));
    const int32_t bottom = std::min(s.bounds.bottom, static_cast<int32_t>(std::ceil(std::max(a.y, b.y) + reach)));
    for (int32_t y = top; y < bottom; ++y) {
      for (int32_t x = left; x < right; ++x) {
        const float px = x + 0.5f - a.x, py = y + 0.5f - a.y;
        const float along = px * ux + py * uy;
        const float across = py * ux - px * uy;
        // Half-open on both axes, so that the segments of a strip share no pixel.
        if (along < 0 || along >= length || across < -half || across >= half) continue;
        at(along / length);
        fragment.shading.x = x;
        fragment.shading.y = y;
        fragment.shading.place.across = (across + half) / line.width;
        fragment.shading.place.along = std::max(along - 0.5f, 0.0f) + static_cast<float>(stippleCounter_);
        Emit(fragment, values, false);
      }
    }
    stippleCounter_ += static_cast<uint32_t>(std::ceil(length));
    return;
  }

  if (line.smooth) {
    const float length = std::hypot(dx, dy);
    const float ux = dx / length, uy = dy / length;
    const float reach = line.width / 2 + 1;
    const int32_t left = std::max(s.bounds.left, PixelIndex(std::floor(std::min(a.x, b.x) - reach)));
    const int32_t right = std::min(s.bounds.right, PixelIndex(std::ceil(std::max(a.x, b.x) + reach)));
    const int32_t top = std::max(s.bounds.top, PixelIndex(std::floor(std::min(a.y, b.y) - reach)));
    const int32_t bottom = std::min(s.bounds.bottom, PixelIndex(std::ceil(std::max(a.y, b.y) + reach)));
    for (int32_t y = top; y < bottom; ++y) {
      for (int32_t x = left; x < right; ++x) {
        const float px = x + 0.5f - a.x, py = y + 0.5f - a.y;
        const float along = px * ux + py * uy;
        const float across = py * ux - px * uy;
        const float sides = std::clamp(line.width / 2 + 0.5f - std::fabs(across), 0.0f, 1.0f);
        const float ends = std::clamp(along < 0.5f ? along + 0.5f : length + 0.5f - along, 0.0f, 1.0f);
        float coverage = sides * ends;
        if (line.stippled) {
          const float position = std::max(along - 0.5f, 0.0f) + stippleCounter_;
          const auto whole = static_cast<uint32_t>(position);
          const float fraction = position - whole;
          coverage *= (1 - fraction) * stippleBit(whole) + fraction * stippleBit(whole + 1);
        }
        if (coverage <= 0) continue;
        at(along / length);
        fragment.shading.x = x;
        fragment.shading.y = y;
        fragment.coverage = coverage;
        fragment.shading.place.across = std::clamp(0.5f + across / (line.width + 1), 0.0f, 1.0f);
        fragment.shading.place.along = std::max(along - 0.5f, 0.0f) + static_cast<float>(stippleCounter_);
        Emit(fragment, values, false);
      }
    }
    stippleCounter_ += static_cast<uint32_t>(std::ceil(length));
    return;
  }

  // Aliased: one pixel, or a run as wide as the line, at each column or row whose centre the line passes.
  const bool xMajor = std::fabs(dx) > std::fabs(dy);
  const float from = xMajor ? a.x : a.y, to = xMajor ? b.x : b.y;
  const float minorFrom = xMajor ? a.y : a.x, minorDelta = xMajor ? dy : dx;
  const int32_t width = std::max(1, static_cast<int32_t>(std::lround(line.width)));
  const int32_t step = to > from ? 1 : -1;
  const int32_t start = step > 0 ? PixelWithCentreFrom(from) : PixelIndex(std::floor(from - 0.5f));
  const int32_t stop = step > 0 ? PixelWithCentreFrom(to) : PixelIndex(std::floor(to - 0.5f));
  // Only the columns or rows inside the bounds are walked; those outside still count for the stipple.
  const int32_t low = xMajor ? s.bounds.left : s.bounds.top, high = xMajor ? s.bounds.right : s.bounds.bottom;
  const int32_t first = step > 0 ? std::min(std::max(start, low), stop) : std::max(std::min(start, high - 1), stop);
  const int32_t end = step > 0 ? std::max(std::min(stop, high), first) : std::min(std::max(stop, low - 1), first);
  stippleCounter_ += static_cast<uint32_t>((int64_t{first} - start) * step);
  const auto skippedAfter = static_cast<uint32_t>((int64_t{stop} - end) * step);
  for (int32_t major = first; major != end; major += step) {
    fragment.shading.place.along = static_cast<float>(stippleCounter_) + 0.5f;
    const bool drawn = stippleBit(stippleCounter_++);
    if (!drawn) continue;
    const float t = (major + 0.5f - from) / (to - from);
    at(t);
    const float minor = minorFrom + t * minorDelta - (width - 1) / 2.0f;
    const auto minorFirst = PixelIndex(std::floor(minor));
    for (int32_t run = 0; run < width; ++run) {
      fragment.shading.x = xMajor ? major : minorFirst + run;
      fragment.shading.y = xMajor ? minorFirst + run : major;
      fragment.shading.place.across = (static_cast<float>(run) + 0.5f) / static_cast<float>(width);
      Emit(fragment, values, false);
    }
  }
  stippleCounter_ += skippedAfter;
}

void Rasteriser::Point(const WindowVertex& vertex, float depthOffset) {
  const RasterState& s = stage_.state();
  const auto size = std::max(1, static_cast<int32_t>(std::lround(s.pointSize)));
  Values values = vertex.attributes;
  WalkedFragment fragment;
  fragment.z = vertex.z + depthOffset;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    std::copy_n(&values[kTexture + 4 * unit], 4, fragment.shading.units[unit].strq.begin());
  }
  if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y)) return;
  const PixelRun columns = PointColumns(vertex.x, size / 2.0f);
  const PixelRun rows = PointRows(vertex.y, size / 2.0f);
  // Only the pixels inside the bounds are walked: a huge point would give the fragment stage millions to drop.
  const int32_t right = std::min(s.bounds.right, columns.end);
  const int32_t bottom = std::min(s.bounds.bottom, rows.end);
  for (int32_t y = std::max(rows.first, s.bounds.top); y < bottom; ++y) {
    for (int32_t x = std::max(columns.first, s.bounds.left); x < right; ++x) {
      fragment.shading.x = x;
      fragment.shading.y = y;
      Emit(fragment, values, false);
    }
  }
}

}  // namespace sim::raster
