// Wireframe lines, selection markers and labels, in model space through the GL matrices and in window coordinates
// through an orthographic box; in hit-test mode the model-space lines go to the hit tests instead.
#include <windows.h>

#include <GL/gl.h>
#include <wingdi_paint.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "maxplugin/driver_window.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

namespace {

using namespace render_flag;

// Sends polylines, markers and labels either to GL or to the hit tests. Model-space calls ask
// HitTesting() first, while window-space calls follow the routine selected in routines_. Both ways
// of drawing end in DrawPolylineEdges, except for single segments, where an edge value of 1 is
// drawn, 2 is stippled and others are skipped. GL allows no state change between glBegin and
// glEnd, so open batches are closed around such changes. cache_.markerBatch tracks this for
// markers: 0 is no batch, 1 an open one, and -1 one suspended for a bitmap.
constexpr int kEdgeDrawn = 1;
constexpr int kEdgeStippled = 2;
// The two dots follow the glyph types 0 to 12, so 14 is the highest valid marker type and neither
// dot has an entry in the glyph table.
constexpr int kLargeDot = 13;
constexpr int kSmallDot = 14;
constexpr int kGlyphTypes = 13;
constexpr int kGlyphSize = 16;
// Offsets from the centre run from -7 to 8 in a 16-pixel glyph.
constexpr int kGlyphOrigin = 7;
// RenderText reckons 64 bytes a row from this width, so the bitmap in text_ has to be 512 by 32 at
// one bit per pixel.
constexpr int kTextWidth = 512;
constexpr int kTextHeight = 32;

// Whether pixel (dx, dy) from a marker's centre belongs to the glyph of `type`.
constexpr bool GlyphPixel(int type, int dx, int dy) {
  const int ax = dx < 0 ? -dx : dx;
  const int ay = dy < 0 ? -dy : dy;
  // The larger of the two distances is constant along a square, so ring == 3 is the outline of a 7
  // by 7 box. Bands of d2 give circles in the same way.
  const int ring = ax > ay ? ax : ay;
  const int d2 = dx * dx + dy * dy;
  switch (type) {
    case 0: return (dx == 0 || dx == 1) && ay <= 1;
    case 1: return ring == 3;
    case 2: return (dx == 0 && ay <= 4) || (dy == 0 && ax <= 4);
    case 3: return (dx == 0 && ay <= 4) || (dy == 0 && ax <= 4) || (ax == ay && ax <= 4);
    case 4: return ax == ay && ax <= 4;
    case 5: return ring == 7;
    case 6: return d2 >= 13 && d2 <= 20;
    case 7: return dy >= -4 && dy <= 5 && ((dy == -4 && ax <= 4) || ax == (5 - dy) * 4 / 9);
    // Positive dy is up. The base lies at dy -4 and the sides close in by integer division: 4
    // pixels from the axis at dy -4, 2 at dy 0 and 0 at the tip, dy 5.
    case 8: return ax + ay == 4;
    case 9: return ring == 2;
    case 10: return d2 >= 7 && d2 <= 12;
    case 11: return dy >= -3 && dy <= 3 && ((dy == -3 && ax <= 3) || ax == (3 - dy) / 2);
    case 12: return ax + ay == 3;
    default: return false;
  }
}

using Glyph = std::array<GLubyte, kGlyphSize * kGlyphSize / 8>;

// Rows from the bottom, as glBitmap reads them, the leftmost pixel in the high bit.
constexpr std::array<Glyph, kGlyphTypes> BuildGlyphs() {
  std::array<Glyph, kGlyphTypes> glyphs{};
  for (int type = 0; type < kGlyphTypes; ++type) {
    for (int row = 0; row < kGlyphSize; ++row) {
      for (int column = 0; column < kGlyphSize; ++column) {
        if (!GlyphPixel(type, column - kGlyphOrigin, row - kGlyphOrigin)) continue;
        // Each row takes two bytes. The centre, row 7 and column 7, falls in byte 14 with mask
        // 0x01.
        auto& byte = glyphs[static_cast<size_t>(type)][static_cast<size_t>(row * 2 + column / 8)];
        byte = static_cast<GLubyte>(byte | (0x80 >> (column % 8)));
      }
    }
  }
  return glyphs;
}

constexpr std::array<Glyph, kGlyphTypes> kGlyphs = BuildGlyphs();

// Stippling is switched outside glBegin, so no primitive may be open when this is called. The
// pattern is whatever GL currently holds.
void SendStippledSegment(auto&& vertex, int from, int to) {
  glEnable(GL_LINE_STIPPLE);
  glBegin(GL_LINES);
  vertex(from);
  vertex(to);
  glEnd();
  glDisable(GL_LINE_STIPPLE);
}

// A polyline of `count` points, closed or open, with one edge value per segment or none. `vertex(i)` sends point i;
// a closed polyline's last segment ends at point 0 again, so no point past the caller's arrays is read. Drawn segment
// by segment, the second kind of edge is stippled; in strips it is left out.
void DrawPolylineEdges(int count, bool closed, const int* edges, bool perSegment, auto&& vertex) {
  if (count < 2) return;
  if (edges == nullptr) {
    // Without edge values GL closes the loop itself.
    glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (int i = 0; i < count; ++i) vertex(i);
    glEnd();
    return;
  }
  // A closed polyline of 4 points needs 4 edge values, an open one 3.
  const int segments = closed ? count : count - 1;
  const auto end = [&](int segment) { return (segment + 1) % count; };
  if (perSegment) {
    for (int s = 0; s < segments; ++s) {
      if (edges[s] == kEdgeDrawn) {
        glBegin(GL_LINES);
        vertex(s);
        vertex(end(s));
        glEnd();
      } else if (edges[s] == kEdgeStippled) {
        SendStippledSegment(vertex, s, end(s));
      }
    }
    return;
  }
  // Runs of drawn segments become strips; any other segment ends the run, and the next starts at its far end.
  int stripStart = 0;
  // A run from stripStart to last needs at least one segment, so two undrawn edges in a row send
  // no empty strip.
  const auto flush = [&](int last) {
    if (last - stripStart < 1) return;
    glBegin(GL_LINE_STRIP);
    for (int i = stripStart; i <= last; ++i) vertex(i % count);
    glEnd();
  };
  // Closed, with 4 points and edges 1, 0, 1, 1: segment 1 ends the run and sends points 0, 1; the
  // final flush sends 2, 3 and, through the modulo, 0.
  for (int s = 0; s < segments; ++s) {
    if (edges[s] == kEdgeDrawn) continue;
    flush(s);
    stripStart = s + 1;
  }
  flush(segments);
}

void Vertex(const Point3& p) { glVertex3f(p.x, p.y, p.z); }
void Normal(const Point3& n) { glNormal3f(n.x, n.y, n.z); }

}  // namespace

void DriverWindow::DrawModelPolyline(int count, const Point3* points, const Point3* normals, int closed,
                                     const int* edges) {
  const bool stippled = (appliedFlags_ & kStippledEdges) != 0;
  DrawPolylineEdges(count, closed != 0, edges, stippled, [&](int i) {
    // GL attaches the current normal when the vertex is sent, so the normal goes first.
    if (normals != nullptr) Normal(normals[i]);
    Vertex(points[i]);
  });
}

// Leaves GL_LINES open for DrawSegment until EndPrimitive. In hit testing nothing is opened, and
// EndPrimitive makes the same check; the mode must not change in between.
void DriverWindow::BeginPolylines() {
  if (HitTesting()) return;
  SetShading(false, false);
  glBegin(GL_LINES);
}

void DriverWindow::DrawSegment(const Point3* points, int visibility) {
  if (HitTesting()) {
    // For hit testing the segment becomes a polyline of two points, with its visibility as the one
    // edge value.
    DrawPolyline(2, points, nullptr, 0, &visibility);
    return;
  }
  if (visibility == kEdgeDrawn) {
    Vertex(points[0]);
    Vertex(points[1]);
  } else if (visibility == kEdgeStippled && (appliedFlags_ & kStippledEdges) != 0) {
    // Stippling cannot be enabled inside the open batch, so the batch is ended and begun again
    // around the segment.
    glEnd();
    SendStippledSegment([&](int i) { Vertex(points[i]); }, 0, 1);
    glBegin(GL_LINES);
  }
}

void DriverWindow::EndPrimitive() {
  if (HitTesting()) return;
  MakeCurrent();
  glEnd();
}

// The normals are dropped because this is the unshaded form. Hit tests pass through
// DrawPolylineShaded, so both forms reach the same test.
void DriverWindow::DrawPolyline(int count, const Point3* points, const Point3*, int closed, const int* edges) {
  if (HitTesting()) {
    DrawPolylineShaded(count, points, nullptr, closed, edges);
    return;
  }
  SetShading(false, false);
  DrawModelPolyline(count, points, nullptr, closed, edges);
}

void DriverWindow::DrawPolylineShaded(int count, const Point3* points, const Point3* normals, int closed,
                                      const int* edges) {
  if (HitTesting()) {
    HitTestModelPolyline(count, points, closed, edges);
    return;
  }
  SetShading(true, false);
  DrawModelPolyline(count, points, normals, closed, edges);
}

// Markers.

void DriverWindow::OpenPointState() {
  // These calls bypass cache_ on purpose of the restore: blend and alphaTest still describe the
  // state that RestoreTransparency has to bring back.
  if (cache_.blend) glDisable(GL_BLEND);
  glAlphaFunc(GL_GEQUAL, 0.5f);
  if (!cache_.alphaTest) glEnable(GL_ALPHA_TEST);
}

void DriverWindow::RestoreTransparency() {
  if (cache_.blend) glEnable(GL_BLEND);
  if (cache_.alphaTest) {
    // With blending on, only alphas below 0.996 pass; otherwise only those from 0.996 up. An alpha
    // of 0.99 is therefore drawn in the blended state alone.
    glAlphaFunc(cache_.blend ? GL_LESS : GL_GEQUAL, 0.996f);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
}

#if MAX_SDK_GENERATION >= 4
// Must be paired with EndMarkers, since the points stay open and the transparency state stays
// changed until then.
void DriverWindow::BeginMarkers() {
  if (HitTesting()) return;
  SetShading(false, false);
  OpenPointState();
  glBegin(GL_POINTS);
  cache_.markerBatch = 1;
}

void DriverWindow::EndMarkers() {
  if (HitTesting()) return;
  // A suspended batch, -1, was already ended and restored by DrawMarker, so only the counter is
  // reset for it.
  if (cache_.markerBatch > 0) {
    MakeCurrent();
    glEnd();
    RestoreTransparency();
  }
  cache_.markerBatch = 0;
}
#endif

#if MAX_SDK_GENERATION >= 4
// A dot joins the open batch of markers, whose points are ended and begun again only for a change of size; outside a
// batch it is a batch of its own.
void DriverWindow::DrawDot(const Point3& point, float size) {
  const bool open = cache_.markerBatch == 1;
  if (size != cache_.pointSize) {
    // glPointSize is not allowed between glBegin and glEnd.
    if (open) glEnd();
    glPointSize(size);
    cache_.pointSize = size;
    if (open) glBegin(GL_POINTS);
  }
  if (!open) {
    OpenPointState();
    glBegin(GL_POINTS);
    // A dot after a bitmap marker reopens the suspended batch. With 0 the value stays 0, and the
    // dot closes its own points below.
    if (cache_.markerBatch == -1) cache_.markerBatch = 1;
  }
  Vertex(point);
  if (cache_.markerBatch == 0) {
    glEnd();
    RestoreTransparency();
  }
}
#endif

void DriverWindow::DrawMarker(const Point3& point, int type) {
  if (HitTesting()) {
    // Markers are hit-tested in window space: the point is projected, and only a result of 0 goes
    // on to the strokes.
    if (TransformPoint(point, &markerPoint_) == 0) DrawWindowMarker(&markerPoint_, type);
    return;
  }
  // A type the table does not hold has no glyph to draw.
  if (type < 0 || type > kSmallDot) return;
  SetShading(false, false);
#if MAX_SDK_GENERATION >= 4
  if (type == kLargeDot || type == kSmallDot) return DrawDot(point, type == kLargeDot ? 6.0f : 4.0f);
  // glRasterPos and glBitmap are not allowed inside glBegin, so the open batch is suspended. The
  // next dot resumes it, or EndMarkers clears it.
  if (cache_.markerBatch == 1) {
    glEnd();
    RestoreTransparency();
    cache_.markerBatch = -1;
  }
#else
  if (type == kLargeDot || type == kSmallDot) {
    const float size = type == kLargeDot ? 4.0f : 2.0f;
    if (size != cache_.pointSize) {
      glPointSize(size);
      cache_.pointSize = size;
    }
    glBegin(GL_POINTS);
    Vertex(point);
    glEnd();
    return;
  }
#endif
  // GL projects the raster position like a vertex. If the centre is clipped the position becomes
  // invalid and the whole glyph disappears, not just a part of it.
  glRasterPos3f(point.x, point.y, point.z);
  // The two-byte rows have no padding, so GL's unpack alignment has to be 1 or 2 here.
  glBitmap(kGlyphSize, kGlyphSize, kGlyphOrigin, kGlyphOrigin, 0, 0, kGlyphs[static_cast<size_t>(type)].data());
}

// Window coordinates.

namespace {

// Draws a marker's strokes around a point, each end held inside the viewport, through the window's polyline routine.
template <typename Polyline>
class MarkerPen {
 public:
  // Holds the viewport by reference, so it must not outlive it; the centre is copied.
  MarkerPen(const Viewport& viewport, const IPoint3& centre, Polyline polyline)
      : v_(viewport), centre_(centre), polyline_(polyline) {}

  IPoint3 At(int dx, int dy) const {
    // With a centre at x 2 and a minX of 0, an offset of -3 lands on 0. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    return {std::clamp(centre_.x + dx, v_.minX, std::max(v_.minX, v_.maxX)),
            std::clamp(centre_.y + dy, v_.minY, std::max(v_.minY, v_.maxY)), centre_.z};
  }
  void Segment(IPoint3 a, IPoint3 b) const {
    const IPoint3 pair[2] = {a, b};
    polyline_(2, pair, false);
  }
  // Each corner is clamped separately, so a shape at the border is flattened against it.
  void Outline(std::initializer_list<std::pair<int, int>> corners) const {
    std::vector<IPoint3> shape;
    for (const auto& [dx, dy] : corners) shape.push_back(At(dx, dy));
    polyline_(static_cast<int>(shape.size()), shape.data(), true);
  }
  // A diagonal that would leave the viewport shrinks to the point itself rather than bend at the border.
  void Diagonal(int dx0, int dy0, int dx1, int dy1) const {
    if (Inside(dx0, dy0) && Inside(dx1, dy1)) {
      Segment(At(dx0, dy0), At(dx1, dy1));
    } else {
      Segment(At(0, 0), At(0, 0));
    }
  }
  void Plus() const {
    Segment(At(-3, 0), At(3, 0));
    Segment(At(0, -3), At(0, 3));
  }
  void Cross() const {
    Diagonal(-3, -3, 3, 3);
    Diagonal(-3, 3, 3, -3);
  }
  void Square(int h) const { Outline({{-h, -h}, {h, -h}, {h, h}, {-h, h}}); }
  void Octagon(int r) const {
    // The slanted corners lie near the circle: (3, 3) is about 4.2 from the centre for radius 4,
    // and (2, 2) about 2.8 for radius 3.
    const int d = r == 4 ? 3 : 2;
    Outline({{r, 0}, {d, d}, {0, r}, {-d, d}, {-r, 0}, {-d, -d}, {0, -r}, {d, -d}});
  }
  // The base is at -s and the tip at +s, which points up because window y grows upwards here.
  void Triangle(int s) const { Outline({{-s, -s}, {s, -s}, {0, s}}); }
  void Diamond(int s) const { Outline({{0, -s}, {s, 0}, {0, s}, {-s, 0}}); }

 private:
  bool Inside(int dx, int dy) const {
    const int x = centre_.x + dx, y = centre_.y + dy;
    return x >= v_.minX && x <= v_.maxX && y >= v_.minY && y <= v_.maxY;
  }

  const Viewport& v_;
  IPoint3 centre_;
  Polyline polyline_;
};

template <typename Polyline>
void DrawMarkerShape(const MarkerPen<Polyline>& pen, int type) {
  switch (type) {
    case 0: pen.Segment(pen.At(0, 0), pen.At(0, 1)); break;
    case 1: pen.Square(3); break;
    case 2: pen.Plus(); break;
    case 3:
      pen.Plus();
      pen.Cross();
      break;
    case 4: pen.Cross(); break;
    case 5: pen.Square(6); break;
    case 6: pen.Octagon(4); break;
    case 7: pen.Triangle(4); break;
    case 8: pen.Diamond(4); break;
    case 9: pen.Square(2); break;
    case 10: pen.Octagon(3); break;
    case 11: pen.Triangle(2); break;
    case 12: pen.Diamond(2); break;
    default:
      // Both dot types become three horizontal strokes that cover a block of 3 by 3 pixels.
      for (int dy = -1; dy <= 1; ++dy) pen.Segment(pen.At(-1, dy), pen.At(1, dy));
      break;
  }
}

}  // namespace

void DriverWindow::DrawWindowMarker(const IPoint3* point, int type) {
  if (type < 0 || type > kSmallDot) return;
  // Strokes go out as not hidden and without edge values, so the selected polyline routine decides
  // whether they are drawn or hit-tested.
  const MarkerPen pen(viewport_, *point, [this](int count, const IPoint3* points, bool closed) {
    RunPolylineRoutine(count, points, 0, closed ? 1 : 0, nullptr);
  });
  DrawMarkerShape(pen, type);
}

// Converts between y counted from the top and from the bottom, and is its own inverse: with a maxY
// of 479, 0 becomes 479 and 479 becomes 0.
IPoint3 DriverWindow::FlippedY(const IPoint3& point) const { return {point.x, viewport_.maxY - point.y, point.z}; }

void DriverWindow::DrawAtWindowPoint81(const IPoint3* point, int type) {
  const IPoint3 flipped = FlippedY(*point);
  DrawWindowMarker(&flipped, type);
}

// Takes points whose y already grows upwards; DrawPolylineWindowCoords flips first and then comes
// here.
void DriverWindow::Forward77(int count, const IPoint3* points, int hidden, int closed, const int* edges) {
  RunPolylineRoutine(count, points, hidden, closed, edges);
}

void DriverWindow::DrawPolylineWindowCoords(int count, const IPoint3* points, int hidden, int closed,
                                            const int* edges) {
  // A negative count gives an empty copy instead of a huge allocation. The caller's points are not
  // modified.
  std::vector<IPoint3> flipped(static_cast<size_t>(std::max(count, 0)));
  for (size_t i = 0; i < flipped.size(); ++i) flipped[i] = FlippedY(points[i]);
  Forward77(count, flipped.data(), hidden, closed, edges);
}

// Polygons in window coordinates take effect only for hit testing, which needs no colours,
// coordinates or normals.
void DriverWindow::Forward78(int count, const IPoint3* points, const Point3*, const Point3*, const Point3*) {
  if (routines_.polygon == PolygonRoutine::kHitTest) HitTestPolygon(count, points);
}

void DriverWindow::DrawPolylineWindowCoords2(int count, const IPoint3* points, const Point3* colors,
                                             const Point3* coordinates, const Point3* normals) {
  std::vector<IPoint3> flipped(static_cast<size_t>(std::max(count, 0)));
  for (size_t i = 0; i < flipped.size(); ++i) flipped[i] = FlippedY(points[i]);
  Forward78(count, flipped.data(), colors, coordinates, normals);
}

void DriverWindow::Forward79(int count, const IPoint3* points, const Point3* colors, const Point3* coordinates,
                             const Point3* normals) {
  if (routines_.fan != FanRoutine::kSplitForHitTest) return;
  // A null array stays null rather than turning into an offset from null.
  const auto advanced = [](const Point3* array, int k) { return array != nullptr ? array + k : nullptr; };
  // Splits the points into overlapping triples, last one first: 5 points give the triangles
  // starting at 2, 1 and 0. Fewer than 3 points give none.
  for (int k = count - 3; k >= 0; --k) {
    Forward78(3, points + k, advanced(colors, k), advanced(coordinates, k), advanced(normals, k));
  }
}

void DriverWindow::RunPolylineRoutine(int count, const IPoint3* points, int hidden, int closed, const int* edges) {
  switch (routines_.polyline) {
    // The low byte of closed is the closing flag. The byte above it concerns drawing alone, so it
    // is masked off for the hit test.
    case PolylineRoutine::kHitTest: HitTestPolyline(count, points, closed & 0xFF, edges); break;
    case PolylineRoutine::kCurrentOnly: MakeCurrent(); break;
    case PolylineRoutine::kDrawUnlessHidden:
      if (hidden == 0) DrawWindowPolyline(count, points, closed, edges);
      break;
    case PolylineRoutine::kDraw: DrawWindowPolyline(count, points, closed, edges); break;
  }
}

void DriverWindow::EnterWindowBox() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel with y upwards. Points sent without a z lie at 0, on the near plane of
  // this box.
  glOrtho(0, viewport_.maxX, 0, viewport_.maxY, 0, 2 * kDepthScale);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

// Undoes EnterWindowBox and must follow it on the same context; both leave the modelview matrix
// selected.
void DriverWindow::LeaveWindowBox() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void DriverWindow::DrawWindowPolyline(int count, const IPoint3* points, int closed, const int* edges) {
  SetShading(false, false);
  EnterWindowBox();
  const auto vertex = [&](int i) { glVertex2i(points[i].x, points[i].y); };
  // Two points are one segment whether closed or not, so the closing flag is ignored and the line
  // is not drawn back over itself.
  if (count == 2) {
    const int value = edges != nullptr ? edges[0] : kEdgeDrawn;
    if (value == kEdgeDrawn) {
      glBegin(GL_LINES);
      vertex(0);
      vertex(1);
      glEnd();
    } else if (value == kEdgeStippled) {
      SendStippledSegment(vertex, 0, 1);
    }
  } else {
    // The second byte of closed asks for segment-by-segment drawing: 0x101 is a closed polyline
    // drawn that way, 0x001 one drawn in strips.
    const bool perSegment = (appliedFlags_ & kStippledEdges) != 0 || ((closed >> 8) & 0xFF) != 0;
    DrawPolylineEdges(count, (closed & 0xFF) != 0, edges, perSegment, vertex);
  }
  LeaveWindowBox();
}

// Text.

bool DriverWindow::RenderText(const char* text, SIZE* size) {
  *size = {};
  if (text_.dc == nullptr || text_.bitmap == nullptr || text_.bits == nullptr || text_.glyph == nullptr) return false;
  const int length = static_cast<int>(std::strlen(text));
  // White paper leaves 1 bits and black ink 0 bits, the reverse of what glBitmap draws; the copy
  // below inverts them.
  PatBlt(text_.dc, 0, 0, kTextWidth, kTextHeight, WHITENESS);
  TextOutA(text_.dc, 0, 0, text, length);
  constexpr LONG kBytes = kTextWidth / 8 * kTextHeight;
  GetBitmapBits(text_.bitmap, kBytes, text_.bits.get());
  GetTextExtentPoint32A(text_.dc, text, length, size);
  // Only what the bitmap holds can be drawn.
  size->cx = std::clamp<LONG>(size->cx, 0, kTextWidth);
  size->cy = std::clamp<LONG>(size->cy, 0, kTextHeight);
  // Rows are cut to whole bytes: a width of 50 takes 7.
  const int rowBytes = (static_cast<int>(size->cx) + 7) / 8;
  const int height = static_cast<int>(size->cy);
  for (int row = 0; row < height; ++row) {
    const BYTE* from = text_.bits.get() + row * (kTextWidth / 8);
    // The bitmap runs from the top and glBitmap reads from the bottom, so of 16 rows, row 0 goes
    // to 15. The glyph buffer must hold up to 2048 bytes.
    BYTE* to = text_.glyph.get() + (height - 1 - row) * rowBytes;
    for (int b = 0; b < rowBytes; ++b) to[b] = static_cast<BYTE>(~from[b]);
  }
  return true;
}

void DriverWindow::DrawRenderedText(const char* text, auto&& placeRaster) {
  SetShading(false, false);
  const bool fogged = cache_.fog;
  // Fog would tint the label. The cached flag is left alone, since fog returns at the end.
  if (fogged) glDisable(GL_FOG);
  // The colour must be set before the raster position, because glRasterPos captures the current
  // colour and glBitmap uses the captured one.
  glColor3f(colors_.text.x, colors_.text.y, colors_.text.z);
  placeRaster();
  SIZE size;
  if (RenderText(text, &size)) {
    // The rows are packed to single bytes, so the unpack alignment has to be 1. The raster
    // position marks the lower left corner of the text.
    glBitmap(static_cast<GLsizei>(size.cx), static_cast<GLsizei>(size.cy), 0, 0, 0, 0, text_.glyph.get());
  }
  // Lines drawn later rely on GL's current colour, so the line colour is put back.
  glColor4f(colors_.line.x, colors_.line.y, colors_.line.z, colors_.lineAlpha);
  if (fogged) glEnable(GL_FOG);
}

void DriverWindow::DrawText(const Point3& point, const char* text) {
  if (HitTesting() || text == nullptr) return;
  DrawRenderedText(text, [&] { glRasterPos3f(point.x, point.y, point.z); });
}

void DriverWindow::RunTextRoutine(const IPoint3& point, const char* text) {
  if (routines_.text != TextRoutine::kDraw || text == nullptr) return;
  MakeCurrent();
  // The box has to be in place before the raster position is set, because GL transforms that
  // position at once.
  EnterWindowBox();
  DrawRenderedText(text, [&] { glRasterPos2i(point.x, point.y); });
  LeaveWindowBox();
}

void DriverWindow::Forward75(const IPoint3* point, const char* text) { RunTextRoutine(*point, text); }

// Flips y and then joins the path of Forward75, which takes the point as it is.
void DriverWindow::DrawAtWindowPoint80(const IPoint3* point, const char* text) {
  RunTextRoutine(FlippedY(*point), text);
}

void DriverWindow::GetTextExtent(const char* text, SIZE* size) {
  *size = {};
  // Null text gives a size of zero. Otherwise the whole string is measured, without the limit to
  // 512 by 32 that RenderText applies.
  if (text == nullptr || dc_ == nullptr) return;
  GetTextExtentPoint32A(dc_, text, static_cast<int>(std::strlen(text)), size);
}

}  // namespace zrv::max
