// Shaded and textured geometry: whole polygons, triangle strips and single triangles inside a batch, with normals,
// vertex colours and the coordinates of several texture stages. In hit-test mode they go to the hit tests instead.
#include <GL/gl.h>

#include <algorithm>

#include "maxplugin/driver_window.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

namespace {

using namespace render_flag;

void Vertex(const Point3& p) { glVertex3f(p.x, p.y, p.z); }
void Normal(const Point3& n) { glNormal3f(n.x, n.y, n.z); }

}  // namespace

bool DriverWindow::MultitextureOn() const {
  // The user's setting, the extension and the entry point must all be there. SendCoordinates
  // relies on this when it calls the pointer without a check.
  const PluginProcess& plugin = Plugin();
  return plugin.settings.multiTexture != 0 && plugin.extensions.multitexture &&
         plugin.entries.multiTexCoord2fv != nullptr;
}

// Stage k of vertex i lies at entry k * stride + i.
void DriverWindow::SendCoordinates(const Point3* coordinates, int stages, int stride, int i) {
#if MAX_SDK_GENERATION >= 4
  if (stages > 1 && MultitextureOn()) {
    const auto send = Plugin().entries.multiTexCoord2fv;
    for (int k = 0; k < stages; ++k) {
      // With a stride of 3, vertex 2 of stage 1 is entry 5. Only x and y are sent.
      const Point3& c = coordinates[k * stride + i];
      const GLfloat uv[2] = {c.x, c.y};
      // The unit constants are consecutive, so stage k goes to unit k.
      send(GL_TEXTURE0_ARB + static_cast<GLenum>(k), uv);
    }
    return;
  }
#else
  (void)stages;
  (void)stride;
#endif
  // With one stage, or without multitexture, only stage 0 is sent.
  const Point3& c = coordinates[i];
  glTexCoord2f(c.x, c.y);
}

void DriverWindow::SendColor(const Point3& color) {
  // From 0.95 upwards the three-part call is used, which sets alpha to 1.
  if (colors_.opacity < 0.95f) {
    glColor4f(color.x, color.y, color.z, colors_.opacity);
  } else {
    glColor3f(color.x, color.y, color.z);
  }
}

void DriverWindow::DrawPolygon(int count, const Point3* points, const Point3* normals,
                               const StageCoordinates* coordinates, int stages) {
  if (HitTesting()) {
    HitTestModelPolygon(count, points);
    return;
  }
  const bool textured = coordinates != nullptr && (appliedFlags_ & kTextured) != 0;
  SetShading(true, textured);
  glBegin(GL_POLYGON);
  for (int i = 0; i < count; ++i) {
    // GL gives a vertex the normal and coordinates current when it is sent, so both must come
    // before the point.
    if (normals != nullptr) Normal(normals[i]);
    // The stride is the vertex count, so the array must hold `count` entries for every stage sent.
    if (textured) SendCoordinates(coordinates, stages, count, i);
    Vertex(points[i]);
  }
  glEnd();
}

void DriverWindow::DrawTriangleStrip(int count, const Point3* points, const Point3* normals,
                                     const StageCoordinates* coordinates, int stages) {
  MakeCurrent();
  // A strip of 5 points is tested as points 0-1-2, 1-2-3 and 2-3-4; fewer than three points test
  // nothing.
  if (HitTesting()) {
    // Each triangle of the strip is tested as the polygon it is.
    for (int i = 0; i + 2 < count; ++i) HitTestModelPolygon(3, points + i);
    return;
  }
  SetShading(normals != nullptr, coordinates != nullptr && (appliedFlags_ & kTextured) != 0);
  // The effective flags are used here, not the applied ones: the older host's SetMaterial clears
  // the textured flag there for a material without a texture.
  const bool textured = coordinates != nullptr && (effectiveFlags_ & kTextured) != 0;
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < count; ++i) {
    if (normals != nullptr) Normal(normals[i]);
    if (textured) SendCoordinates(coordinates, stages, count, i);
    Vertex(points[i]);
  }
  glEnd();
}

void DriverWindow::BeginTriangles() {
  // No batch is opened for hit testing, because the triangle methods then hand their points on as
  // polygons.
  if (HitTesting()) return;
  SetShading((appliedFlags_ & kLit) != 0, (appliedFlags_ & kTextured) != 0);
  if ((appliedFlags_ & kVertexColors) != 0) {
#if MAX_SDK_GENERATION >= 5
    // Until a triangle sends its own colour, vertices are white with the material's opacity.
    glColor4f(1, 1, 1, colors_.opacity);
#endif
    if ((appliedFlags_ & kLitVertexColors) == 0) {
      // Lighting would override plain vertex colours. It is switched off before glBegin, where
      // such changes are still allowed, and the cache is corrected by hand.
      glDisable(GL_LIGHTING);
      cache_.lit = false;
    }
  }
  glBegin(GL_TRIANGLES);
}

// One triangle inside the open batch. The newer hosts' vertex colours carry the material's opacity.
void DriverWindow::SendTriangle(const Point3* points, const Point3* normals, const Point3* colors,
                                bool colorsWithOpacity, const StageCoordinates* coordinates, int stages) {
  const bool textured = coordinates != nullptr && (appliedFlags_ & kTextured) != 0;
  for (int i = 0; i < 3; ++i) {
    // The stride is always 3, so a second stage starts at entry 3.
    if (textured) SendCoordinates(coordinates, stages, 3, i);
    if (normals != nullptr) Normal(normals[i]);
    if (colors != nullptr && colorsWithOpacity) SendColor(colors[i]);
    // Colours sent this way have an alpha of 1, whatever the material's opacity.
    if (colors != nullptr && !colorsWithOpacity) glColor3f(colors[i].x, colors[i].y, colors[i].z);
    Vertex(points[i]);
  }
}

void DriverWindow::DrawTriangleColored(const Point3* points, const Point3* colors) {
  if (HitTesting()) return DrawPolygonOverload(3, points, nullptr, nullptr, 1);
  // Opacity goes with these colours from generation 4 on; the two methods below that also take
  // normals do so only from 5.
  SendTriangle(points, nullptr, colors, MAX_SDK_GENERATION >= 4, nullptr, 0);
}

void DriverWindow::DrawTriangle(const Point3* points, const Point3* normals, const StageCoordinates* coordinates,
                                int stages) {
  if (HitTesting()) return DrawPolygonOverload(3, points, nullptr, coordinates, 1);
  SendTriangle(points, normals, nullptr, false, coordinates, stages);
}

void DriverWindow::DrawTriangleVertexColors(const Point3* points, const Point3* normals, const Point3* colors) {
  if (HitTesting()) return DrawPolygonOverload(3, points, nullptr, nullptr, 1);
  SendTriangle(points, normals, colors, MAX_SDK_GENERATION >= 5, nullptr, 0);
}

void DriverWindow::DrawTriangleFull(const Point3* points, const Point3* normals, const Point3* colors,
                                    const StageCoordinates* coordinates, int stages) {
  if (HitTesting()) return DrawPolygonOverload(3, points, nullptr, nullptr, 1);
  SendTriangle(points, normals, colors, MAX_SDK_GENERATION >= 5, coordinates, stages);
}

void DriverWindow::DrawWireTriangle(const Point3* points, const int* edges) {
  // Without normals and with shading off, an outline goes to the plain polyline.
  // DrawWireTriangleNormals always gets the shaded one, even when its normals are null.
  SendWireTriangle(points, nullptr, edges, false);
}

void DriverWindow::DrawWireTriangleNormals(const Point3* points, const Point3* normals, const int* edges) {
  SendWireTriangle(points, normals, edges, true);
}

void DriverWindow::SendWireTriangle(const Point3* points, const Point3* normals, const int* edges, bool shaded) {
  // The outline goes through the polyline slots on copies, which may close it by wrapping round.
  const auto outline = [&] {
    const Point3 corners[3] = {points[0], points[1], points[2]};
    int values[3] = {1, 1, 1};
    if (edges != nullptr) std::copy(edges, edges + 3, values);
    // Null stays null, so the polyline can tell a missing edge list from one with every edge set.
    const int* given = edges != nullptr ? values : nullptr;
    if (normals != nullptr) {
      const Point3 directions[3] = {normals[0], normals[1], normals[2]};
      DrawPolylineShaded(3, corners, directions, 1, given);
    } else if (shaded) {
      DrawPolylineShaded(3, corners, nullptr, 1, given);
    } else {
      DrawPolyline(3, corners, nullptr, 1, given);
    }
  };
  if (HitTesting()) {
    outline();
    return;
  }
  if (edges != nullptr && (appliedFlags_ & kStippledEdges) != 0) {
    // The polylines start batches of their own, which cannot nest in an open one. The triangle
    // batch is closed round them and opened again, so the caller finds it as it left it.
    glEnd();
    outline();
    glBegin(GL_TRIANGLES);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    // Only the value 1 draws an edge here. Without an edge list no flag is sent, and the current
    // one holds.
    if (edges != nullptr) glEdgeFlag(edges[i] == 1 ? GL_TRUE : GL_FALSE);
    if (normals != nullptr) Normal(normals[i]);
    Vertex(points[i]);
  }
  // The flag outlasts the triangle, so it is put back for whatever is drawn next.
  if (edges != nullptr) glEdgeFlag(GL_TRUE);
}

}  // namespace zrv::max
