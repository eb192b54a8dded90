// Each rasteriser and per-fragment feature that the first generation's layer hands to the card, in a grid of small
// cells, drawn by the card and by the software rasteriser.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "examples/showcase/mesh.h"
#include "tests/pictures/catalog.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kCells = 4;  // Along each side.
constexpr WindowArea kGridArea = {40, 30, 160, 160};

// Makes cell `i` of the grid the viewport and the scissor box, with the unit square mapped onto it.
void Cell(int i, int size) {
  const int side = size / kCells;
  glViewport(i % kCells * side, i / kCells * side, side, side);
  glScissor(i % kCells * side, i / kCells * side, side, side);
  SpanTheViewport(1, 1);
}

void Clear() {
  glClearColor(0.2f, 0.25f, 0.3f, 0.5f);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
}

// A square whose colours change linearly across it, so that how a quad is split into triangles does not show.
void Square(float left, float bottom, float right, float top, float z = 0, float alpha = 1) {
  glBegin(GL_QUADS);
  glColor4f(0.8f, 0.2f, 0.1f, alpha);
  glVertex3f(left, bottom, z);
  glColor4f(0.2f, 0.7f, 0.2f, alpha * 0.5f);
  glVertex3f(right, bottom, z);
  glColor4f(0.1f, 0.9f, 0.9f, alpha * 0.3f);
  glVertex3f(right, top, -z);
  glColor4f(0.7f, 0.4f, 0.8f, alpha * 0.8f);
  glVertex3f(left, top, -z);
  glEnd();
}

void Background() {
  glDisable(GL_BLEND);
  glBegin(GL_TRIANGLE_STRIP);
  glColor4f(0.1f, 0.1f, 0.1f, 0.1f);
  glVertex2f(0, 0);
  glColor4f(1, 1, 1, 1);
  glVertex2f(1, 0);
  glColor4f(0.5f, 0.2f, 0.7f, 0.4f);
  glVertex2f(0, 1);
  glColor4f(0.2f, 0.9f, 0.5f, 0.8f);
  glVertex2f(1, 1);
  glEnd();
}

void BlendFactors(int, int size) {
  constexpr GLenum kPairs[][2] = {
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {GL_ONE, GL_ONE},
      {GL_ZERO, GL_SRC_COLOR},
      {GL_DST_COLOR, GL_ZERO},
      {GL_ONE_MINUS_DST_COLOR, GL_ONE},
      {GL_SRC_ALPHA_SATURATE, GL_ONE},
      {GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
      {GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA},
      {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
      {GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA},
      {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      {GL_SRC_ALPHA, GL_ONE},
      {GL_ZERO, GL_ONE_MINUS_SRC_COLOR},
      {GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR},
      {GL_DST_ALPHA, GL_ZERO},
      {GL_ZERO, GL_ONE_MINUS_DST_COLOR},
  };
  Clear();
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    Background();
    glEnable(GL_BLEND);
    glBlendFunc(kPairs[i][0], kPairs[i][1]);
    Square(0.15f, 0.15f, 0.85f, 0.85f, 0, 0.7f);
  }
}

void LogicOps(int, int size) {
  Clear();
  glEnable(GL_COLOR_LOGIC_OP);
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    glLogicOp(GL_COPY);
    Background();
    glLogicOp(GL_CLEAR + i);
    Square(0.15f, 0.15f, 0.85f, 0.85f);
  }
}

// Stencil operations and functions in the top half, depth functions and masks below.
void StencilAndDepth(int, int size) {
  constexpr GLenum kOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  constexpr GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  Clear();
  glEnable(GL_STENCIL_TEST);
  for (int i = 0; i < 8; ++i) {
    Cell(i + 8, size);
    // Two overlapping squares count up the stencil, a third changes it by operation i; then the value shows.
    glStencilFunc(GL_ALWAYS, 2, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    Square(0.1f, 0.1f, 0.6f, 0.6f);
    Square(0.3f, 0.3f, 0.9f, 0.9f);
    glStencilFunc(kFunctions[i], 1, 0x3);
    glStencilOp(kOps[i], kOps[(i + 3) % 8], kOps[7 - i]);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    Square(0.2f, 0.05f, 0.5f, 0.95f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    for (int value = 0; value < 4; ++value) {
      glStencilFunc(GL_EQUAL, value == 3 ? 0xFF : value, value == 3 ? 0xFC : 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      glColor3f(value / 3.0f, 1 - value / 3.0f, 0.5f);
      glRectf(0, 0, 1, 1);
    }
  }
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  for (int i = 0; i < 8; ++i) {
    Cell(i, size);
    glDepthFunc(GL_LESS);
    Square(0.1f, 0.1f, 0.9f, 0.9f, 0.5f);
    glDepthFunc(kFunctions[i]);
    glDepthMask(i % 2 == 0);
    glBegin(GL_TRIANGLES);
    glColor3f(1, 1, 1);
    glVertex3f(0, 0.5f, -0.9f);
    glColor3f(0, 0, 0);
    glVertex3f(1, 0, 0.9f);
    glVertex3f(1, 1, 0.9f);
    glEnd();
    glDepthMask(GL_TRUE);
  }
}

// Squares of one colour over the background whose alpha meets the reference of the alpha test exactly or lies just
// below it, within a 256th: each function passes or fails them by the reference as it stands, not by a step that
// rounding put between them. Rows are references, columns functions.
void AlphaReferences(int, int size) {
  struct Row {
    float alpha, reference;
  };
  constexpr Row kRows[] = {{0.1f, 0.1f}, {0.3f, 0.3f}, {0.8f, 0.8f}, {0.4167f, 0.4205f}};
  constexpr GLenum kFunctions[] = {GL_LESS, GL_EQUAL, GL_GEQUAL, GL_NOTEQUAL};
  Clear();
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    Background();
    const Row& row = kRows[i / kCells];
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(kFunctions[i % kCells], row.reference);
    glColor4f(0.9f, 0.8f, 0.1f, row.alpha);
    glBegin(GL_QUADS);
    glVertex2f(0.2f, 0.2f);
    glVertex2f(0.8f, 0.2f);
    glVertex2f(0.8f, 0.8f);
    glVertex2f(0.2f, 0.8f);
    glEnd();
    glDisable(GL_ALPHA_TEST);
  }
}

// Alpha functions, the three fog modes, colour masks and a scissor box inside a cell.
void AlphaFogMasks(int, int size) {
  constexpr GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  Clear();
  for (int i = 0; i < 8; ++i) {
    Cell(i, size);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(kFunctions[i], i == 2 ? 1.0f : 0.45f);
    Background();
    glDisable(GL_ALPHA_TEST);
  }
  constexpr GLenum kModes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
  const GLfloat haze[] = {0.8f, 0.6f, 0.4f, 1};
  for (int i = 0; i < 3; ++i) {
    Cell(8 + i, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1, 20);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_FOG);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogi(GL_FOG_MODE, kModes[i]);
    glFogf(GL_FOG_START, 1);
    glFogf(GL_FOG_END, 12);
    glFogf(GL_FOG_DENSITY, 0.25f);
    glFogfv(GL_FOG_COLOR, haze);
    glBegin(GL_TRIANGLE_STRIP);
    for (int step = 0; step <= 8; ++step) {
      glColor3f(0.1f, 0.3f + step / 20.0f, 0.9f);
      glVertex3f(-1, -0.5f, -1.0f - 1.5f * step);
      glVertex3f(1, -0.5f, -1.0f - 1.5f * step);
    }
    glEnd();
    glDisable(GL_FOG);
  }
  constexpr GLboolean kMasks[][4] = {{1, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 0, 1}, {0, 0, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    Cell(11 + i, size);
    glColorMask(kMasks[i][0], kMasks[i][1], kMasks[i][2], kMasks[i][3]);
    Square(0.1f, 0.1f, 0.9f, 0.9f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  Cell(15, size);
  const int side = size / kCells;
  glScissor(3 * side + 7, 3 * side + 5, side / 2, side / 3);
  Square(0, 0, 1, 1);
}

// Plain, stippled, wide and smooth lines and strips, loops and points.
void Lines(int, int size) {
  Clear();
  const auto fan = [](GLenum mode) {
    glBegin(mode);
    for (int i = 0; i < 7; ++i) {
      glColor3f(1 - i / 7.0f, i / 7.0f, 0.6f);
      glVertex2f(0.5f + 0.42f * std::cos(i * 0.9f), 0.5f + 0.42f * std::sin(i * 1.3f));
    }
    glEnd();
  };
  constexpr GLenum kModes[] = {GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP, GL_POINTS};
  for (int i = 0; i < 4; ++i) {
    Cell(i, size);
    fan(kModes[i]);
    Cell(4 + i, size);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1 + i, 0xF0F3);
    fan(kModes[i]);
    glDisable(GL_LINE_STIPPLE);
    Cell(8 + i, size);
    glLineWidth(3);
    glPointSize(3);
    fan(kModes[i]);
    glLineWidth(1);
    glPointSize(1);
    Cell(12 + i, size);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.5f + i * 0.5f);
    fan(kModes[i]);
    glLineWidth(1);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
  }
}

// Culling, winding, flat shading of each primitive, polygon modes, offset and stipple.
void Polygons(int, int size) {
  Clear();
  const auto star = [](GLenum mode, int corners) {
    glBegin(mode);
    for (int i = 0; i < corners; ++i) {
      glColor3f(i % 3 == 0, i % 3 == 1, i % 3 == 2);
      const float angle = 6.2831853f * i / corners;
      const float radius = mode == GL_TRIANGLE_STRIP || mode == GL_QUAD_STRIP ? 0.0f : 0.45f;
      if (radius == 0) {
        glVertex2f(0.1f + 0.8f * (i / 2) / (corners / 2), 0.2f + 0.6f * (i % 2));
      } else {
        glVertex2f(0.5f + radius * std::cos(angle), 0.5f + radius * std::sin(angle));
      }
    }
    glEnd();
  };
  constexpr GLenum kModes[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS, GL_QUAD_STRIP, GL_POLYGON};
  glShadeModel(GL_FLAT);
  for (int i = 0; i < 6; ++i) {
    Cell(i, size);
    star(kModes[i], 12);
  }
  glShadeModel(GL_SMOOTH);
  glEnable(GL_CULL_FACE);
  for (int i = 0; i < 4; ++i) {
    Cell(6 + i, size);
    glCullFace(i % 2 ? GL_FRONT : GL_BACK);
    glFrontFace(i / 2 ? GL_CW : GL_CCW);
    star(GL_TRIANGLE_STRIP, 10);
    star(GL_POLYGON, 7);
  }
  glDisable(GL_CULL_FACE);
  Cell(10, size);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  star(GL_POLYGON, 9);
  Cell(11, size);
  glPolygonMode(GL_FRONT, GL_POINT);
  star(GL_TRIANGLE_FAN, 9);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  // Lines that lie on a filled polygon show only where it is pushed back.
  Cell(12, size);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1, 1);
  glBegin(GL_TRIANGLES);
  glColor3f(0.8f, 0.8f, 0.2f);
  glVertex3f(0.1f, 0.1f, -0.3f);
  glVertex3f(0.9f, 0.2f, 0.4f);
  glVertex3f(0.5f, 0.9f, 0.0f);
  glEnd();
  glDisable(GL_POLYGON_OFFSET_FILL);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor3f(0.1f, 0.1f, 0.6f);
  glBegin(GL_TRIANGLES);
  glVertex3f(0.1f, 0.1f, -0.3f);
  glVertex3f(0.9f, 0.2f, 0.4f);
  glVertex3f(0.5f, 0.9f, 0.0f);
  glEnd();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_DEPTH_TEST);

  GLubyte pattern[128];
  for (int i = 0; i < 128; ++i) pattern[i] = static_cast<GLubyte>(i * 37 ^ (i >> 2) * 11);
  glPolygonStipple(pattern);
  glEnable(GL_POLYGON_STIPPLE);
  for (int i = 0; i < 3; ++i) {
    Cell(13 + i, size);
    star(kModes[i * 2 + 1], 10);
  }
  glDisable(GL_POLYGON_STIPPLE);
}

// Polygons drawn by their edges and corners: each primitive mode, the edge flags of those that take them, a face of
// each mode, culled faces, two-sided colours and flat shading.
void UnfilledPolygons(int, int size) {
  Clear();
  const auto ring = [](GLenum mode, int corners, bool clockwise = false, int hidden = -1) {
    glBegin(mode);
    for (int i = 0; i < corners; ++i) {
      glColor3f(i % 3 == 0, i % 3 == 1, 0.3f + 0.2f * (i % 4));
      glEdgeFlag(i != hidden && i != hidden + 3);
      const float angle = (clockwise ? -6.2831853f : 6.2831853f) * (i + 0.3f) / corners;
      glVertex2f(0.5f + 0.42f * std::cos(angle), 0.5f + 0.42f * std::sin(angle));
    }
    glEnd();
    glEdgeFlag(GL_TRUE);
  };
  const auto ladder = [](GLenum mode, int corners) {
    glBegin(mode);
    for (int i = 0; i < corners; ++i) {
      glColor3f(i % 2, 0.5f, i % 3 == 0);
      // On whole pixels of the cell, where a wide point's edges run through pixel centres.
      glVertex2f(0.1f + 0.8f * (i / 2) / (corners / 2 - 1), 0.15f + 0.7f * (i % 2));
    }
    glEnd();
  };
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  Cell(0, size);
  ring(GL_POLYGON, 7);
  Cell(1, size);
  ring(GL_POLYGON, 8, false, 2);  // edges from corners 2 and 5 are not boundaries
  Cell(2, size);
  ring(GL_QUADS, 8, false, 1);
  Cell(3, size);
  ring(GL_TRIANGLES, 9, true, 0);
  Cell(4, size);
  ladder(GL_QUAD_STRIP, 8);
  Cell(5, size);
  ladder(GL_TRIANGLE_STRIP, 8);
  Cell(6, size);
  ring(GL_TRIANGLE_FAN, 8, true, 3);  // a fan's edge flags do not count
  glShadeModel(GL_FLAT);
  Cell(7, size);
  ring(GL_POLYGON, 6);
  Cell(8, size);
  ring(GL_QUADS, 8);
  glShadeModel(GL_SMOOTH);

  glPointSize(3);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  Cell(9, size);
  ring(GL_POLYGON, 9, false, 4);
  Cell(10, size);
  ladder(GL_QUAD_STRIP, 10);
  glPointSize(1);

  // Front faces by their edges, back faces by their corners, and the back ones culled.
  glPolygonMode(GL_FRONT, GL_LINE);
  glPolygonMode(GL_BACK, GL_FILL);
  Cell(11, size);
  ring(GL_POLYGON, 5);
  ring(GL_POLYGON, 6, true);
  glPolygonMode(GL_BACK, GL_POINT);
  glPointSize(2);
  Cell(12, size);
  ring(GL_TRIANGLES, 6, true);
  glPointSize(1);
  glEnable(GL_CULL_FACE);
  Cell(13, size);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  ring(GL_POLYGON, 5, true);
  ring(GL_TRIANGLE_FAN, 7);
  glDisable(GL_CULL_FACE);

  // Both sides lit, each face's edges in its own colour.
  Cell(14, size);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const GLfloat gold[] = {0.9f, 0.7f, 0.2f, 1}, teal[] = {0.1f, 0.6f, 0.6f, 1};
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, gold);
  glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, teal);
  glNormal3f(0, 0, 1);
  ring(GL_POLYGON, 6);
  glNormal3f(0, 0, -1);
  ring(GL_QUADS, 4, true);
  glDisable(GL_LIGHTING);

  // A flat face's corners take the colour of its last vertex, as its edges do.
  glShadeModel(GL_FLAT);
  glPointSize(3);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  Cell(15, size);
  ring(GL_TRIANGLES, 9);
  glPointSize(1);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Point and spot lights, local viewer, separate specular, colour material, two-sided lighting and scaled normals.
void Lighting(int, int size) {
  const showcase::Mesh sphere = showcase::Mesh::Sphere(0.4f);
  Clear();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat specular[] = {0.9f, 0.9f, 0.9f, 1}, red[] = {0.8f, 0.2f, 0.2f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, red);
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.25, 0.25, -0.25, 0.25, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT);
    const GLfloat point[] = {1, 1, 1, 1}, sun[] = {-0.3f, 0.5f, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, i % 2 ? point : sun);
    switch (i / 2) {
      case 1: glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.2f); break;
      case 2: {
        const GLfloat down[] = {-1, -1, -2.5f};
        glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, down);
        glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 20);
        glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 2);
        break;
      }
      case 3: glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE); break;
      case 4: glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR); break;
      case 5:
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, i % 2 ? GL_DIFFUSE : GL_AMBIENT_AND_DIFFUSE);
        break;
      case 6:
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, i % 2 ? GL_EMISSION : GL_SPECULAR);
        break;
      case 7: glEnable(i % 2 ? GL_NORMALIZE : GL_RESCALE_NORMAL); break;
    }
    glColor3f(0.2f, 0.5f, 0.9f);
    glTranslatef(0, 0, -3);
    if (i / 2 == 7) glScalef(1.6f, 1.6f, 1.6f);
    sphere.DrawFromArrays();
    glPopAttrib();
  }
}

// Highlights of lights at infinity seen by a viewer at infinity, on spheres turned and scaled each their own way, so
// that a half-angle vector taken to object space shows wherever it is stale or wrong: one light or two, turned or
// scaled, with normals normalised or rescaled, a second light of its own colours, and separate specular colour.
void SpecularHighlights(int, int size) {
  const showcase::Mesh sphere = showcase::Mesh::Sphere(0.4f);
  Clear();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat white[] = {1, 1, 1, 1}, blue[] = {0.2f, 0.3f, 0.9f, 1}, warm[] = {0.9f, 0.6f, 0.3f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, blue);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, warm);
  glLightfv(GL_LIGHT1, GL_SPECULAR, warm);
  const auto PlaceLights = [](float turn) {
    glPushMatrix();
    glRotatef(turn, 0.2f, 1, 0.4f);
    const GLfloat sun[] = {-0.4f, 0.6f, 1, 0}, low[] = {0.8f, -0.3f, 0.5f, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT1, GL_POSITION, low);
    glPopMatrix();
  };
  glLoadIdentity();
  PlaceLights(10);
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.25, 0.25, -0.25, 0.25, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT);
    // The lights are placed under a turn of their own, so that their eye-space directions differ from the given;
    // in the last row they stay where they were put first, and only the modelview changes.
    if (i / 4 < 3) PlaceLights(25.0f * i);
    if (i % 4 >= 2) glEnable(GL_LIGHT1);
    switch (i / 4) {
      case 1: glEnable(GL_NORMALIZE); break;
      case 2: glEnable(GL_RESCALE_NORMAL); break;
      case 3: glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR); break;
    }
    glTranslatef(0, 0, -3);
    glRotatef(40.0f * i + 15, 1, 0.3f, 0.5f);
    if (i % 2) glScalef(1.3f, 1.3f, 1.3f);
    sphere.DrawFromArrays();
    glPopAttrib();
  }
}

// Sharp highlights seen by a viewer at infinity, with coordinate generation that reads the eye-space normal left on
// for a unit whose texturing is off: what it would generate is never used, so the highlights must not move as for a
// viewer close by. Spheres off the axis of view, where the two viewers see a highlight in different places, lit by
// a point light and one at infinity, from arrays and immediately, with the normals as given, normalised and
// rescaled.
void HighlightsBesideIdleGenerators(int, int size) {
  const showcase::Mesh sphere = showcase::Mesh::Sphere(0.45f);
  Clear();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  const GLfloat white[] = {1, 1, 1, 1}, green[] = {0.2f, 0.6f, 0.3f, 1}, dim[] = {0.1f, 0.1f, 0.1f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 60);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, green);
  glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
  glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.1f);
  glLightfv(GL_LIGHT1, GL_SPECULAR, green);
  glLoadIdentity();
  const GLfloat lamp[] = {1.5f, 1.2f, 0, 1}, sun[] = {-0.5f, 0.4f, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, lamp);
  glLightfv(GL_LIGHT1, GL_POSITION, sun);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.2, 0.6, -0.2, 0.6, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushAttrib(GL_ENABLE_BIT);
    switch (i % 4) {
      case 1: glEnable(GL_NORMALIZE); break;
      case 2: glEnable(GL_RESCALE_NORMAL); break;
      case 3: glDisable(GL_TEXTURE_GEN_T); break;  // s alone
    }
    glTranslatef(0.6f, 0.6f, -3);
    glRotatef(35.0f * i, 0.3f, 1, 0.2f);
    if (i % 4 == 2) glScalef(1.2f, 1.2f, 1.2f);
    i / 4 % 2 ? sphere.DrawVertexByVertex() : sphere.DrawFromArrays();
    glPopAttrib();
  }
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
}

// A curled sheet whose both faces show, lit on each side: with one material for both, and with two.
void TwoSidedLighting(int, int size) {
  Clear();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const GLfloat lamp[] = {0.5f, 1, 2, 1}, gold[] = {0.9f, 0.7f, 0.2f, 1}, teal[] = {0.1f, 0.6f, 0.6f, 1};
  const GLfloat shine[] = {0.8f, 0.8f, 0.8f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, lamp);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shine);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 16);
  for (int i = 0; i < 8; ++i) {
    Cell(i, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.3, 0.3, -0.3, 0.3, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, gold);
    if (i >= 4) glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, teal);
    glTranslatef(0, 0, -3);
    glRotatef(45.0f * i, 0.3f, 1, 0.2f);
    glBegin(GL_TRIANGLE_STRIP);
    for (int step = 0; step <= 12; ++step) {
      const float angle = 0.4f * step - 2.4f;
      glNormal3f(-std::sin(angle), 0, -std::cos(angle));
      glVertex3f(0.6f * std::sin(angle), -0.5f, 0.6f * std::cos(angle) - 0.3f);
      glVertex3f(0.6f * std::sin(angle), 0.5f, 0.6f * std::cos(angle) - 0.3f);
    }
    glEnd();
  }
}

// User clip planes and the near plane of a perspective view.
void Clipping(int, int size) {
  const showcase::Mesh sphere = showcase::Mesh::Sphere(0.45f);
  Clear();
  glEnable(GL_DEPTH_TEST);
  for (int i = 0; i < 4; ++i) {
    Cell(i, size);
    const GLdouble plane[] = {1, 0.5 * i, 0, -0.45}, other[] = {-0.3, 1, 0.2, -0.4};
    glClipPlane(GL_CLIP_PLANE0, plane);
    glClipPlane(GL_CLIP_PLANE3, other);
    glEnable(GL_CLIP_PLANE0);
    if (i >= 2) glEnable(GL_CLIP_PLANE3);
    glTranslatef(0.5f, 0.5f, 0);
    glColor3f(0.9f, 0.6f, 0.2f);
    sphere.DrawFromArrays();
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE3);
  }
  for (int i = 4; i < 8; ++i) {
    Cell(i, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.3, 0.3, -0.3, 0.3, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -1.1f - 0.2f * i);
    glRotatef(60, 1, 0.3f, 0);
    // One colour: how colours change across a slanting face may follow the perspective or the window.
    glColor3f(0.2f * i - 0.6f, 0.9f - 0.1f * i, 0.5f);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(-1.5f, -1.5f, 0);
    glVertex3f(1.5f, -1.5f, 0);
    glVertex3f(1.5f, 1.5f, 0);
    glVertex3f(-1.5f, 1.5f, 0);
    glEnd();
  }
}

// User clip planes under a perspective view: planes given after a turn of the modelview lean through the view, one
// given before the turn stays where the eye had it, and in the second row the projection changes after the planes are
// given. A sphere and a sheet slanting away from the eye are cut by them.
void PerspectiveClipPlanes(int, int size) {
  const showcase::Mesh sphere = showcase::Mesh::Sphere(0.7f);
  Clear();
  glEnable(GL_DEPTH_TEST);
  for (int i = 0; i < 8; ++i) {
    Cell(i, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.5, 0.5, 1, 8);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.1f * static_cast<float>(i % 3) - 0.1f, 0, -2.2f - 0.15f * static_cast<float>(i));
    const GLdouble fixedToTheEye[] = {0.3, -1, 0.8, 1.9 + 0.1 * i};
    glClipPlane(GL_CLIP_PLANE3, fixedToTheEye);
    glRotatef(25.0f + 40.0f * static_cast<float>(i), 0.4f, 1, 0.3f);
    const GLdouble leaning[] = {1, 0.4 * (i % 3) - 0.4, 0.6, -0.1}, across[] = {-0.5, 0.2, 1, 0.25};
    glClipPlane(GL_CLIP_PLANE0, leaning);
    glClipPlane(GL_CLIP_PLANE5, across);
    glEnable(GL_CLIP_PLANE0);
    if (i % 2 == 1) glEnable(GL_CLIP_PLANE3);
    if (i >= 6) glEnable(GL_CLIP_PLANE5);
    if (i >= 4) {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glFrustum(-0.4, 0.45, -0.35, 0.5, 1.2, 6);
      glMatrixMode(GL_MODELVIEW);
    }
    glColor3f(0.9f, 0.6f, 0.2f);
    sphere.DrawFromArrays();
    glRotatef(70, 1, 0, 0);
    // One colour: how colours change across a slanting face may follow the perspective or the window.
    glColor3f(0.2f, 0.5f + 0.05f * static_cast<float>(i), 0.8f);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(-1.2f, -1.6f, -0.3f);
    glVertex3f(1.2f, -1.6f, -0.3f);
    glVertex3f(1.2f, 1.6f, -0.3f);
    glVertex3f(-1.2f, 1.6f, -0.3f);
    glEnd();
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE3);
    glDisable(GL_CLIP_PLANE5);
  }
}

template <typename Pointer>
Pointer Command(const char* name) {
  return reinterpret_cast<Pointer>(wglGetProcAddress(name));
}

// A bump map on unit 0 moves where unit 1 reads its checks, by offsets that each cell turns by another matrix.
void BumpMaps(int, int size) {
  const auto activeTexture = Command<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
  const auto texCoord = Command<PFNGLMULTITEXCOORD2FARBPROC>("glMultiTexCoord2fARB");
  const auto bumpParameter = Command<PFNGLTEXBUMPPARAMETERFVZRVPROC>("glTexBumpParameterfvZRV");
  const auto nearest = [] {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
  };
  Clear();
  GLuint names[2];
  glGenTextures(2, names);

  activeTexture(GL_TEXTURE1_ARB);
  glBindTexture(GL_TEXTURE_2D, names[1]);
  std::vector<GLubyte> checks;
  for (int t = 0; t < 8; ++t) {
    for (int s = 0; s < 8; ++s) {
      const bool light = (s + t) % 2 != 0;
      checks.insert(checks.end(), {static_cast<GLubyte>(light ? 230 : 30 + 20 * s), static_cast<GLubyte>(40 + 25 * t),
                                   static_cast<GLubyte>(light ? 60 : 200), 255});
    }
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, checks.data());
  nearest();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

  activeTexture(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, names[0]);
  std::vector<GLbyte> offsets;
  for (int t = 0; t < 4; ++t) {
    for (int s = 0; s < 4; ++s)
      offsets.insert(offsets.end(), {static_cast<GLbyte>(45 * s - 70), static_cast<GLbyte>(50 - 35 * t)});
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DU8DV8_ZRV, 4, 4, 0, GL_DUDV_ZRV, GL_BYTE, offsets.data());
  nearest();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_BUMP_ENVMAP_ZRV);
  glTexEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ZRV, GL_TEXTURE1_ARB);

  constexpr GLfloat kMatrices[][4] = {{0.25f, 0, 0, 0.25f},
                                      {0, -0.25f, 0.25f, 0},
                                      {0.5f, 0, 0, 0.5f},
                                      {-0.125f, 0, 0, 0.125f},
                                      {0.25f, 0.125f, -0.125f, 0.25f},
                                      {0, 0, 0, 0},
                                      {0.0625f, 0, 0, -0.5f},
                                      {1, 0.5f, 0.5f, -1}};
  for (size_t i = 0; i < std::size(kMatrices); ++i) {
    Cell(static_cast<int>(i), size);
    bumpParameter(GL_BUMP_ROT_MATRIX_ZRV, kMatrices[i]);
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}) {
      glTexCoord2f(x, y);
      texCoord(GL_TEXTURE1_ARB, 0.03f + x, 0.02f + y);
      glVertex2f(x, y);
    }
    glEnd();
  }
}

// Unlit fans and wide lines under a scale that GL_RESCALE_NORMAL undoes, reflecting a smooth texture by their normals.
// The first cells take the coordinates as given, so the lighting is settled while no generation reads the normals;
// the generation then starts with nothing about the lighting changed.
void UnlitReflections(int, int size) {
  Clear();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  std::vector<GLubyte> texels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) texels.insert(texels.end(), {GLubyte(16 * x), GLubyte(16 * y), 140, 255});
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_RESCALE_NORMAL);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glLineWidth(3);
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.2, 0.2, -0.2, 0.2, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    if (i == 2) {
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
    }
    glTranslatef(0, 0, -3);
    glRotatef(25.0f * i, 0.2f, 0.3f, 1);
    glScalef(0.6f, 0.6f, 0.6f);
    glBegin(i % 4 == 3 ? GL_LINES : GL_TRIANGLE_FAN);
    glNormal3f(0, 0, 1);
    glVertex3f(0, 0, 0);
    for (int k = 0; k <= 8; ++k) {
      const float angle = 0.785f * k;
      glNormal3f(0.7f * std::cos(angle), 0.7f * std::sin(angle), 0.71414f);
      glVertex3f(std::cos(angle), std::sin(angle), 0.2f);
    }
    glEnd();
  }
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_RESCALE_NORMAL);
  glLineWidth(1);
  glDeleteTextures(1, &name);
}

// A checked texture whose s, or s and t, are generated from the positions while the rest comes from the coordinates
// that each vertex gives; the vertices go by glBegin, glArrayElement, glDrawArrays and glDrawElements, with and
// without a colour array. A current coordinate that the vertices' own must win over is set before each draw.
void GeneratedCoordinates(int, int size) {
  Clear();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  std::vector<GLubyte> texels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = (x + y) % 2 != 0;
      texels.insert(texels.end(), {GLubyte(on ? 230 : 40), GLubyte(30 * y), GLubyte(on ? 60 : 200), 255});
    }
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  const GLfloat sPlane[] = {0.9f, 0.1f, 0, 0.05f}, tPlane[] = {0.1f, 0.8f, 0, 0.02f};
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_S, GL_OBJECT_PLANE, sPlane);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_T, GL_OBJECT_PLANE, tPlane);
  glEnable(GL_TEXTURE_GEN_S);

  std::vector<GLfloat> positions, coordinates, colours;
  for (int row = 0; row <= 4; ++row) {
    for (const float x : {0.0f, 1.0f}) {
      positions.insert(positions.end(), {x, 0.25f * row, 0});
      coordinates.insert(coordinates.end(), {0.7f - x, 0.2f * row + 0.05f});
      colours.insert(colours.end(), {0.5f + 0.5f * x, 1.0f - 0.2f * row, 0.8f});
    }
  }
  constexpr GLsizei kStripVertices = 10;
  std::vector<GLushort> quads;
  for (GLushort row = 0; row < 4; ++row) {
    quads.insert(quads.end(), {GLushort(2 * row), GLushort(2 * row + 1), GLushort(2 * row + 3), GLushort(2 * row + 2)});
  }
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data());
  glColorPointer(3, GL_FLOAT, 0, colours.data());
  for (int i = 0; i < 8; ++i) {
    Cell(i, size);
    if (i == 4) glEnable(GL_TEXTURE_GEN_T);
    const bool coloured = i % 2 != 0;
    glColor3f(1, 1, 1);
    glTexCoord2f(0.9f, 0.9f);
    switch (i % 4) {
      case 0:
        glBegin(GL_QUAD_STRIP);
        for (int v = 0; v < kStripVertices; ++v) {
          if (coloured) glColor3fv(colours.data() + 3 * v);
          glTexCoord2fv(coordinates.data() + 2 * v);
          glVertex3fv(positions.data() + 3 * v);
        }
        glEnd();
        break;
      default:
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        if (coloured) glEnableClientState(GL_COLOR_ARRAY);
        if (i % 4 == 1) {
          glBegin(GL_QUAD_STRIP);
          for (int v = 0; v < kStripVertices; ++v) glArrayElement(v);
          glEnd();
        } else if (i % 4 == 2) {
          glDrawArrays(GL_QUAD_STRIP, 0, kStripVertices);
        } else {
          glDrawElements(GL_QUADS, static_cast<GLsizei>(quads.size()), GL_UNSIGNED_SHORT, quads.data());
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
  }
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
}

// The unit square over the whole viewport, without the scissor box.
void WholeViewport(int width, int height) {
  Clear();
  glDisable(GL_SCISSOR_TEST);
  SpanTheViewport(1, 1);
  glViewport(0, 0, width, height);
}

// A 4 x 4 texture of each base format from the same RGBA texels, sampled at the nearest texel, in `names`.
template <typename Texel>
void TexturesOfFormats(std::span<const GLenum> formats, std::span<GLuint> names, Texel texel) {
  std::vector<GLubyte> texels;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const std::array<GLubyte, 4> rgba = texel(x, y);
      texels.insert(texels.end(), rgba.begin(), rgba.end());
    }
  }
  for (size_t f = 0; f < formats.size(); ++f) {
    glBindTexture(GL_TEXTURE_2D, names[f]);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(formats[f]), 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
}

// A quad over a cell with the whole texture on it and a colour at each corner, from the bottom left round; colours
// linear across the cell, so that how the quad is split does not show.
void TexturedCell(float x, float y, float r, float t, const std::array<std::array<float, 4>, 4>& colours) {
  const std::array<std::array<float, 2>, 4> corners{{{x, y}, {r, y}, {r, t}, {x, t}}};
  constexpr std::array<std::array<float, 2>, 4> kTexCoords{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  glBegin(GL_QUADS);
  for (size_t i = 0; i < corners.size(); ++i) {
    glColor4f(colours[i][0], colours[i][1], colours[i][2], colours[i][3]);
    glTexCoord2f(kTexCoords[i][0], kTexCoords[i][1]);
    glVertex2f(corners[i][0], corners[i][1]);
  }
  glEnd();
}

// Every fixed-function texture environment on every base format, one cell each (rows by mode, columns by format),
// blended over the background so that the alpha that each one makes shows. GL leaves a decal of a format without
// colour undefined: those cells stay empty.
void TextureEnvironments(int width, int height) {
  constexpr GLenum kModes[] = {GL_MODULATE, GL_DECAL, GL_BLEND, GL_REPLACE, GL_ADD};
  constexpr GLenum kFormats[] = {GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY};
  WholeViewport(width, height);
  Background();
  GLuint names[std::size(kFormats)];
  glGenTextures(GLsizei(std::size(names)), names);
  TexturesOfFormats(kFormats, names, [](int x, int y) {
    return std::array{GLubyte(60 * x + 20), GLubyte(200 - 50 * y), GLubyte(40 + 30 * (x ^ y)), GLubyte(50 + 60 * y)};
  });
  const GLfloat environment[] = {0.3f, 0.8f, 0.5f, 0.6f};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, environment);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const float w = 1.0f / std::size(kFormats), h = 1.0f / std::size(kModes);
  for (size_t m = 0; m < std::size(kModes); ++m) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(kModes[m]));
    for (size_t f = 0; f < std::size(kFormats); ++f) {
      if (kModes[m] == GL_DECAL && kFormats[f] != GL_RGB && kFormats[f] != GL_RGBA) continue;
      glBindTexture(GL_TEXTURE_2D, names[f]);
      const float x = f * w + 0.01f, y = m * h + 0.01f, r = x + w - 0.02f, t = y + h - 0.02f;
      TexturedCell(
          x, y, r, t,
          {{{0.8f, 0.2f, 0.1f, 0.9f}, {0.3f, 0.6f, 0.4f, 0.5f}, {0.1f, 0.7f, 1.0f, 0.6f}, {0.6f, 0.3f, 0.7f, 1.0f}}});
    }
  }
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(GLsizei(std::size(names)), names);
}

// A sum of the first unit's GL_ADD that passes 1 reaches the second unit clamped: a column for each base format of
// the first unit's texture, a row for each environment of the second (its texture mid-grey). Combined, the first unit
// adds in colour and alpha and doubles the colour; as a dot product of the texel and the vertex colour it passes 1 and
// falls below 0, both of which the second unit reads clamped. The dot product's rows repeat for each of its forms: the
// one unscaled, the one that GL_RGB_SCALE doubles, and the older one, which ignores the scale.
enum class FirstStage { kAdd, kCombinedAdd, kDotProduct };
struct FirstCombine {
  GLenum function;
  float scale;
};
constexpr FirstCombine kDotProducts[] = {{GL_DOT3_RGBA, 1.0f}, {GL_DOT3_RGBA, 2.0f}, {GL_DOT3_RGBA_EXT, 2.0f}};

// The rows of the first stage's environments that `drawn` chooses.
void AddedStagesOf(FirstStage first, int width, int height, bool (*drawn)(const FirstCombine&) = nullptr) {
  const auto activeTexture = Command<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
  constexpr GLenum kFormats[] = {GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY};
  constexpr GLenum kSecondModes[] = {GL_MODULATE, GL_BLEND};
  WholeViewport(width, height);
  GLuint names[std::size(kFormats) + 1];
  glGenTextures(GLsizei(std::size(names)), names);
  TexturesOfFormats(kFormats, names, [](int x, int y) {
    return std::array{GLubyte(40 * x + 100), GLubyte(220 - 40 * y), GLubyte(90 + 30 * (x ^ y)), GLubyte(120 + 40 * y)};
  });
  constexpr GLenum kGrey[] = {GL_RGBA};
  TexturesOfFormats(kGrey, std::span(names).last(1), [](int, int) {
    return std::array<GLubyte, 4>{128, 128, 128, 128};
  });
  const GLfloat environment[] = {0.2f, 0.4f, 0.9f, 0.3f};
  activeTexture(GL_TEXTURE1_ARB);
  glBindTexture(GL_TEXTURE_2D, names[std::size(kFormats)]);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, environment);
  glEnable(GL_TEXTURE_2D);
  activeTexture(GL_TEXTURE0_ARB);
  const bool dot = first == FirstStage::kDotProduct;
  const std::span<const FirstCombine> combines =
      dot ? std::span(kDotProducts) : std::span<const FirstCombine>(&kDotProducts[0], 1);
  if (first == FirstStage::kAdd) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  } else {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, dot ? GL_DOT3_RGBA : GL_ADD);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_ADD);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, dot ? 1.0f : 2.0f);
  }
  glEnable(GL_TEXTURE_2D);
  const size_t rows = combines.size() * std::size(kSecondModes);
  const float w = 1.0f / std::size(kFormats), h = 1.0f / static_cast<float>(rows);
  for (size_t row = 0; row < rows; ++row) {
    const FirstCombine& combine = combines[row / std::size(kSecondModes)];
    if (drawn && !drawn(combine)) continue;
    if (dot) {
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(combine.function));
      glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, combine.scale);
    }
    activeTexture(GL_TEXTURE1_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(kSecondModes[row % std::size(kSecondModes)]));
    activeTexture(GL_TEXTURE0_ARB);
    for (size_t f = 0; f < std::size(kFormats); ++f) {
      glBindTexture(GL_TEXTURE_2D, names[f]);
      const float x = f * w + 0.01f, y = row * h + 0.01f, r = x + w - 0.02f, t = y + h - 0.02f;
      TexturedCell(
          x, y, r, t,
          {{{0.9f, 0.6f, 0.5f, 0.9f}, {0.5f, 0.8f, 0.7f, 0.6f}, {0.7f, 0.9f, 1.0f, 0.8f}, {1.0f, 0.5f, 0.8f, 1.0f}}});
    }
  }
  activeTexture(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  activeTexture(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(GLsizei(std::size(names)), names);
}
void AddedStages(int width, int height) { AddedStagesOf(FirstStage::kAdd, width, height); }
void CombinedAddedStages(int width, int height) { AddedStagesOf(FirstStage::kCombinedAdd, width, height); }
void DotProductStages(int width, int height) { AddedStagesOf(FirstStage::kDotProduct, width, height); }
// The first generation's combiner has no scale left for a dot product's: those rows are the processor's.
void DotProductStagesThatTheFirstCardCombines(int width, int height) {
  AddedStagesOf(FirstStage::kDotProduct, width, height,
                [](const FirstCombine& combine) { return combine.function != GL_DOT3_RGBA || combine.scale == 1.0f; });
}

// A dot product into alpha as well, its alpha scaled by the alpha's own scale (the older form by none), and blended
// by that alpha over what lies below.
void DotProductAlphas(int width, int height) {
  struct Row {
    GLenum function;
    float rgbScale, alphaScale;
  };
  constexpr Row kRows[] = {{GL_DOT3_RGBA, 1, 2}, {GL_DOT3_RGBA, 2, 1}, {GL_DOT3_RGBA, 1, 4}, {GL_DOT3_RGBA_EXT, 2, 4}};
  WholeViewport(width, height);
  GLuint name = 0;
  glGenTextures(1, &name);
  constexpr GLenum kFormat[] = {GL_RGBA};
  TexturesOfFormats(kFormat, std::span(&name, 1), [](int x, int y) {
    return std::array{GLubyte(130 + 25 * x), GLubyte(200 - 20 * y), GLubyte(150 + 10 * (x ^ y)), GLubyte(255)};
  });
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const float h = 1.0f / std::size(kRows);
  for (size_t row = 0; row < std::size(kRows); ++row) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(kRows[row].function));
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, kRows[row].rgbScale);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, kRows[row].alphaScale);
    const float y = row * h + 0.01f;
    TexturedCell(0.01f, y, 0.99f, y + h - 0.02f,
                 {{{0.7f, 0.6f, 0.55f, 1}, {0.6f, 0.8f, 0.6f, 1}, {0.75f, 0.7f, 0.8f, 1}, {0.8f, 0.55f, 0.7f, 1}}});
  }
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &name);
}

// Colour material on each material colour and each face, on a curled sheet lit on both sides whose vertices change
// colour along it.
void ColorMaterials(int, int size) {
  constexpr GLenum kParameters[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_AMBIENT_AND_DIFFUSE};
  constexpr GLenum kFaces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
  Clear();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const GLfloat lamp[] = {0.5f, 1, 2, 1}, dim[] = {0.3f, 0.3f, 0.3f, 1}, shine[] = {0.8f, 0.8f, 0.8f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, lamp);
  glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, shine);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 12);
  glColorMaterial(kFaces[0], kParameters[0]);
  glEnable(GL_COLOR_MATERIAL);
  // A material that stops tracking the colour keeps the last one: the cells after the first show it.
  for (int i = 0; i < 15; ++i) {
    Cell(i, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.3, 0.3, -0.3, 0.3, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glColorMaterial(kFaces[i % 3], kParameters[i / 3]);
    glTranslatef(0, 0, -3);
    glRotatef(70.0f * i, 0.3f, 1, 0.2f);
    glBegin(GL_TRIANGLE_STRIP);
    for (int step = 0; step <= 12; ++step) {
      const float angle = 0.4f * step - 2.4f;
      glColor3f(0.2f + 0.06f * step, 0.9f - 0.05f * step, 0.4f);
      glNormal3f(-std::sin(angle), 0, -std::cos(angle));
      glVertex3f(0.6f * std::sin(angle), -0.5f, 0.6f * std::cos(angle) - 0.3f);
      glVertex3f(0.6f * std::sin(angle), 0.5f, 0.6f * std::cos(angle) - 0.3f);
    }
    glEnd();
  }
  glDisable(GL_COLOR_MATERIAL);
}

// The first unit's texture matrix turns all four coordinates: an identity with r given, then turns that move r into s
// and t, then four coordinates with q.
void TextureMatrixCoordinates(int, int size) {
  Clear();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  std::vector<GLubyte> texels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x)
      texels.insert(texels.end(), {GLubyte((x + y) % 2 ? 230 : 40), GLubyte(30 * y), GLubyte(25 * x), 255});
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  constexpr float kCorners[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    Cell(i, size);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    if (i >= 1) glRotatef(30.0f * i, 1, 0.5f, 0.2f);
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUADS);
    for (const auto& [x, y] : kCorners) {
      if (i == 3) {
        glTexCoord4f(x, y, 0.5f * x + 0.2f, 1.0f + 0.5f * y);
      } else {
        glTexCoord3f(x, y, 0.3f + 0.6f * y);
      }
      glVertex2f(x, y);
    }
    glEnd();
  }
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glDeleteTextures(1, &name);
}

// Lit spheres, each drawn again over itself after a material change of its own and nothing else: every colour, the
// shininess and both faces, by float and integer values, from arrays and vertex by vertex.
void Materials(int, int size) {
  const showcase::Mesh sphere = showcase::Mesh::Sphere(0.4f);
  Clear();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat sun[] = {-0.3f, 0.5f, 1, 0}, grey[] = {0.4f, 0.4f, 0.4f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glLightfv(GL_LIGHT0, GL_AMBIENT, grey);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  constexpr GLenum kParts[] = {GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE, GL_SHININESS};
  constexpr GLenum kFaces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.25, 0.25, -0.25, 0.25, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -3);
    // Back faces show where the cell turns the sphere inside out.
    if (i % 3 == 1) glScalef(-1, 1, 1);
    const auto draw = [&] { i % 4 < 2 ? sphere.DrawFromArrays() : sphere.DrawVertexByVertex(); };
    draw();
    const GLenum part = kParts[i % 6], face = kFaces[i % 3];
    const float f = static_cast<float>(i) / (kCells * kCells);
    if (part == GL_SHININESS) {
      const GLfloat white[] = {1, 1, 1, 1};
      glMaterialfv(face, GL_SPECULAR, white);
      i % 2 ? glMateriali(face, GL_SHININESS, 2 + 6 * i) : glMaterialf(face, GL_SHININESS, 1.5f + 6 * f * 20);
    } else if (i % 2) {
      const GLint values[] = {static_cast<GLint>(0x7FFFFFFF * f), 0x3FFFFFFF, static_cast<GLint>(0x7FFFFFFF * (1 - f)),
                              0x7FFFFFFF};
      glMaterialiv(face, part, values);
    } else {
      const GLfloat values[] = {f, 0.8f - 0.5f * f, 0.3f + 0.4f * f, 1};
      glMaterialfv(face, part, values);
    }
    draw();
  }
  glDepthFunc(GL_LESS);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
}

// Lit tiles of one primitive each, the material changed between whole points, lines, triangles and quads.
void MaterialsInsidePrimitives(int, int size) {
  Clear();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat toLight[] = {0.3f, 0.4f, 1, 0}, white[] = {1, 1, 1, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, toLight);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glPointSize(4);
  glLineWidth(3);
  constexpr GLenum kModes[] = {GL_POINTS, GL_LINES, GL_TRIANGLES, GL_QUADS};
  constexpr int kTiles = 6;
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    const GLenum mode = kModes[i % 4];
    glBegin(mode);
    for (int tile = 0; tile < kTiles * kTiles; ++tile) {
      const float u = static_cast<float>(tile % kTiles) / kTiles, v = static_cast<float>(tile / kTiles) / kTiles;
      const GLfloat diffuse[] = {u, 1 - v, 0.3f + 0.1f * (i % 5), 1};
      glMaterialfv(GL_FRONT_AND_BACK, i / 4 % 2 ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE, diffuse);
      glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1 + 40 * u * v);
      const float side = 0.8f / kTiles;
      const std::array<std::array<float, 2>, 4> corners{{{0, 0}, {side, 0}, {side, side}, {0, side}}};
      const int count = mode == GL_POINTS ? 1 : mode == GL_LINES ? 2 : mode == GL_TRIANGLES ? 3 : 4;
      for (int c = 0; c < count; ++c) {
        glNormal3f(u - 0.5f, v - 0.5f, 1);
        glVertex2f(0.1f + 0.8f * u + corners[c][0], 0.1f + 0.8f * v + corners[c][1]);
      }
    }
    glEnd();
  }
  glPointSize(1);
  glLineWidth(1);
  glDisable(GL_LIGHTING);
}

[[maybe_unused]] const bool kCatalogued = Catalogue({
    {"BlendFactors", BlendFactors, kGridArea},
    {"LogicOps", LogicOps, kGridArea},
    {"StencilAndDepth", StencilAndDepth, kGridArea},
    {"AlphaFogMasks", AlphaFogMasks, kGridArea},
    {"Lines", Lines, kGridArea},
    {"Polygons", Polygons, kGridArea},
    {"UnfilledPolygons", UnfilledPolygons, kGridArea},
    {"Lighting", Lighting, kGridArea},
    {"TwoSidedLighting", TwoSidedLighting, kGridArea},
    {"Clipping", Clipping, kGridArea},
    {"BumpMaps", BumpMaps, kGridArea},
    {"GeneratedCoordinates", GeneratedCoordinates, kGridArea},
    {"TextureEnvironments", TextureEnvironments, kGridArea},
    {"ColorMaterials", ColorMaterials, kGridArea},
    {"TextureMatrixCoordinates", TextureMatrixCoordinates, kGridArea},
});

// Coordinates with q other than 1 on filled primitives: given per vertex by immediate mode and from arrays, on the
// first unit and on the second, flat and in perspective, a quad whose corners each have their own q and a triangle
// fan cut from one.
void ProjectiveCoordinates(int, int size) {
  const auto activeTexture = Command<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
  const auto clientActiveTexture = Command<PFNGLCLIENTACTIVETEXTUREARBPROC>("glClientActiveTextureARB");
  const auto texCoord = Command<PFNGLMULTITEXCOORD4FVARBPROC>("glMultiTexCoord4fvARB");
  Clear();
  GLuint name = 0;
  glGenTextures(1, &name);
  std::vector<GLubyte> texels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x)
      texels.insert(texels.end(), {GLubyte((x + y) % 2 ? 220 : 50), GLubyte(28 * y + 20), GLubyte(30 * x), 255});
  }
  constexpr float kCorners[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  constexpr float kQs[][4] = {{1, 2, 3, 0.5f}, {0.5f, 0.5f, 2, 2}, {2, 1, 0.7f, 1.5f}, {1, 3, 1, 3}};
  std::vector<GLfloat> positions, coordinates;
  for (int unit = 0; unit < 2; ++unit) {
    activeTexture(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  for (int i = 0; i < 16; ++i) {
    Cell(i, size);
    const int unit = i / 4 % 2;
    const bool perspective = i >= 8;
    if (perspective) {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glFrustum(-0.3, 0.3, -0.3, 0.3, 1, 10);
      glMatrixMode(GL_MODELVIEW);
      glTranslatef(-0.5f, -0.5f, -2.2f);
      glRotatef(35.0f, 1, 0.2f, 0);
    }
    activeTexture(GL_TEXTURE0_ARB + unit);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    const float* q = kQs[i % 4];
    // In perspective, the second pair of each row's cells is a quad strip of one quad, whose corners come in the order
    // 0, 1, 3, 2: it has to be cut along the same diagonal as the quad or the fan.
    const bool strip = perspective && i % 4 >= 2;
    constexpr int kStripOrder[] = {0, 1, 3, 2};
    positions.clear();
    coordinates.clear();
    for (int c : kStripOrder) {
      if (!strip) c = kStripOrder[c];  // the corners in their own order
      const auto [x, y] = kCorners[c];
      positions.insert(positions.end(), {0.05f + 0.9f * x, 0.05f + 0.9f * y});
      coordinates.insert(coordinates.end(), {x * q[c], y * q[c], 0.3f * q[c], q[c]});
    }
    if (i % 2 == 0) {
      glBegin(i % 4 == 0 ? GL_QUADS : strip ? GL_QUAD_STRIP : GL_TRIANGLE_FAN);
      for (int c = 0; c < 4; ++c) {
        texCoord(GL_TEXTURE0_ARB + unit, &coordinates[4 * c]);
        glVertex2fv(&positions[2 * c]);
      }
      glEnd();
    } else {
      clientActiveTexture(GL_TEXTURE0_ARB + unit);
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glVertexPointer(2, GL_FLOAT, 0, positions.data());
      glTexCoordPointer(4, GL_FLOAT, 0, coordinates.data());
      glDrawArrays(i % 4 == 1 ? GL_QUADS : strip ? GL_QUAD_STRIP : GL_POLYGON, 0, 4);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      clientActiveTexture(GL_TEXTURE0_ARB);
    }
    glDisable(GL_TEXTURE_2D);
    activeTexture(GL_TEXTURE0_ARB);
  }
  glDeleteTextures(1, &name);
}

// Every unit of an eight-unit card, each with its own checker and its own coordinates: alone in the first eight
// cells (in turn from immediate mode and from arrays), the first four to seven at once in the four after them, and
// all at once in the last, so that a unit whose coordinates the card does not interpolate shows one texel where the
// processor shows the checker.
void EightUnits(int, int size) {
  const auto activeTexture = Command<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
  const auto clientActiveTexture = Command<PFNGLCLIENTACTIVETEXTUREARBPROC>("glClientActiveTextureARB");
  const auto texCoord = Command<PFNGLMULTITEXCOORD2FARBPROC>("glMultiTexCoord2fARB");
  constexpr int kUnits = 8;
  Clear();
  std::array<GLuint, kUnits> names{};
  glGenTextures(kUnits, names.data());
  // Unit u darkens its own mix of channels on the dark squares of a checker of its own size.
  for (int unit = 0; unit < kUnits; ++unit) {
    std::vector<GLubyte> texels;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool dark = (x / (1 + unit % 2) + y / (1 + unit / 4)) % 2 != 0;
        const auto channel = [&](int c) { return GLubyte(dark && ((unit + 1) >> c & 1) ? 90 + 15 * unit : 255); };
        texels.insert(texels.end(), {channel(0), channel(1), channel(2), 255});
      }
    }
    activeTexture(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, names[unit]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  constexpr float kCorners[][2] = {{0.05f, 0.05f}, {0.95f, 0.1f}, {0.9f, 0.95f}, {0.1f, 0.9f}};
  // Unit u's coordinates at a corner: turned and scaled by the unit, so that no two units agree.
  const auto coordinates = [](int unit, float x, float y) {
    const float scale = 0.6f + 0.2f * static_cast<float>(unit);
    return std::array<float, 2>{scale * (x + 0.3f * y) + 0.05f * unit, scale * (y - 0.2f * x) + 0.1f};
  };
  for (int i = 0; i <= kUnits + 4; ++i) {
    Cell(i, size);
    const int first = i < kUnits ? i : 0, last = i < kUnits ? i : std::min(i - 5, kUnits - 1);
    for (int unit = first; unit <= last; ++unit) {
      activeTexture(GL_TEXTURE0_ARB + unit);
      glEnable(GL_TEXTURE_2D);
    }
    glColor3f(1, 0.95f, 0.9f);
    if (i % 2 == 0 || i >= kUnits) {
      glBegin(GL_QUADS);
      for (const auto& [x, y] : kCorners) {
        for (int unit = first; unit <= last; ++unit) {
          const auto [s, t] = coordinates(unit, x, y);
          texCoord(GL_TEXTURE0_ARB + unit, s, t);
        }
        glVertex2f(x, y);
      }
      glEnd();
    } else {
      std::vector<GLfloat> positions, sets;
      for (const auto& [x, y] : kCorners) {
        positions.insert(positions.end(), {x, y});
        const auto [s, t] = coordinates(i, x, y);
        sets.insert(sets.end(), {s, t});
      }
      clientActiveTexture(GL_TEXTURE0_ARB + i);
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glVertexPointer(2, GL_FLOAT, 0, positions.data());
      glTexCoordPointer(2, GL_FLOAT, 0, sets.data());
      glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      clientActiveTexture(GL_TEXTURE0_ARB);
    }
    for (int unit = first; unit <= last; ++unit) {
      activeTexture(GL_TEXTURE0_ARB + unit);
      glDisable(GL_TEXTURE_2D);
    }
  }
  activeTexture(GL_TEXTURE0_ARB);
  glDeleteTextures(kUnits, names.data());
}

// The material of vertex k of n, in the part that cell i changes, for the face or faces that it names.
void MaterialAtVertex(int i, int k, int n) {
  constexpr GLenum kParts[] = {GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE, GL_SHININESS};
  const GLenum part = kParts[i % 6];
  const GLenum face = i / 8 == 0 ? GL_FRONT_AND_BACK : (k % 2 == 0 ? GL_FRONT : GL_BACK);
  const float t = static_cast<float>(k) / static_cast<float>(n);
  const float scale = part == GL_EMISSION ? 0.4f : 1.0f;
  const GLfloat color[] = {scale * t, scale * (1 - t), scale * (0.3f + 0.4f * t), 1};
  if (part == GL_SHININESS) {
    glMaterialf(face, part, 2 + 60 * t);
  } else {
    glMaterialfv(face, part, color);
  }
}

void LightForMaterials() {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat toLight[] = {0.3f, 0.4f, 1, 0}, white[] = {1, 1, 1, 1}, dim[] = {0.3f, 0.3f, 0.3f, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, toLight);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glLineWidth(3);
}

void UnlightForMaterials() {
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glLineWidth(1);
  glDisable(GL_LIGHTING);
}

// Vertex k of n of a primitive of the mode inside the unit square: strips zigzag, rings go round the centre.
void ShapeVertex(GLenum mode, int k, int n) {
  const bool ring = mode == GL_LINE_LOOP || mode == GL_TRIANGLE_FAN || mode == GL_POLYGON;
  if (ring) {
    if (mode == GL_TRIANGLE_FAN && k == 0) return glVertex2f(0.5f, 0.5f);
    const float angle = 6.2831853f * static_cast<float>(k) / static_cast<float>(mode == GL_TRIANGLE_FAN ? n - 2 : n);
    return glVertex2f(0.5f + 0.4f * std::cos(angle), 0.5f + 0.4f * std::sin(angle));
  }
  const int pairs = (n + 1) / 2;
  const float x = 0.1f + 0.8f * static_cast<float>(k / 2) / static_cast<float>(std::max(pairs - 1, 1));
  glVertex2f(x, k % 2 == 0 ? 0.2f : 0.8f + 0.05f * std::sin(static_cast<float>(k)));
}

// Lit primitives of every mode whose vertices each take a material of their own, every part and face in turn; the
// upper half's cells are lit on both sides and mirrored, so that their back faces show.
void MaterialsInsideConnectedPrimitives(int, int size) {
  Clear();
  LightForMaterials();
  constexpr GLenum kModes[] = {GL_LINE_STRIP, GL_LINE_LOOP,  GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN,
                               GL_POLYGON,    GL_QUAD_STRIP, GL_TRIANGLES,      GL_QUADS};
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, i >= 8 ? GL_TRUE : GL_FALSE);
    if (i >= 8) {
      glTranslatef(1, 0, 0);
      glScalef(-1, 1, 1);
    }
    const GLenum mode = kModes[i % 8];
    const int n = mode == GL_TRIANGLES ? 12 : 14;
    glBegin(mode);
    for (int k = 0; k < n; ++k) {
      MaterialAtVertex(i, k, n);
      glNormal3f(0.2f * static_cast<float>(k % 3) - 0.2f, 0.1f, 1);
      ShapeVertex(mode, k, n);
    }
    glEnd();
  }
  UnlightForMaterials();
}

// Connected primitives long enough to cross several streams before their materials start to change.
void MaterialsInsideLongPrimitives(int, int size) {
  Clear();
  LightForMaterials();
  constexpr GLenum kModes[] = {GL_LINE_LOOP, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_POLYGON, GL_QUAD_STRIP};
  constexpr int kVertices = 6001, kShown = 20;
  for (int i = 0; i < 5; ++i) {
    Cell(i, size);
    const GLenum mode = kModes[i];
    glBegin(mode);
    for (int k = 0; k < kVertices; ++k) {
      // The vertices before the last few draw nothing but a point.
      const int shown = std::max(k - (kVertices - kShown), 0);
      if (shown > 0) MaterialAtVertex(i + 1, shown, kShown);
      glNormal3f(0.2f * static_cast<float>(shown % 3) - 0.2f, 0.1f, 1);
      ShapeVertex(mode, shown, kShown);
    }
    glEnd();
  }
  UnlightForMaterials();
}

// Lit fans, polygons and loops long enough to cross several streams, whose first vertex sets one material part and
// whose later vertices change another: every triangle mixes the first vertex's material as it stood at glBegin.
void MaterialsAroundLongFans(int, int size) {
  Clear();
  LightForMaterials();
  constexpr GLenum kModes[] = {GL_TRIANGLE_FAN, GL_POLYGON, GL_LINE_LOOP};
  constexpr int kVertices = 3000;
  for (int i = 0; i < 12; ++i) {
    Cell(i, size);
    const GLenum mode = kModes[i % 3];
    const int part = i / 3;  // Emission, ambient, diffuse, specular; the first vertex sets the next one.
    glBegin(mode);
    for (int k = 0; k < kVertices; ++k) {
      MaterialAtVertex(k == 0 ? part + 1 : part, k, kVertices);
      glNormal3f(0.2f * static_cast<float>(k % 3) - 0.2f, 0.1f, 1);
      ShapeVertex(mode, k, kVertices);
    }
    glEnd();
  }
  UnlightForMaterials();
}

// Lit patches whose corners each take a material of their own, every part and face in turn: the new vertices of
// a patch mix its corners' materials. Triangles, strips and fans, the upper half's cells lit on both sides and
// mirrored; where the extension is not offered they are plain triangles.
void MaterialsInsidePatches(int, int size) {
  Clear();
  LightForMaterials();
  glEnable(GL_DEPTH_TEST);
  const auto pnTrianglesi = Command<PFNGLPNTRIANGLESIZRVPROC>("glPNTrianglesiZRV");
  if (pnTrianglesi != nullptr) {
    pnTrianglesi(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 3);
    glEnable(GL_PN_TRIANGLES_ZRV);
  }
  constexpr GLenum kModes[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP};
  for (int i = 0; i < kCells * kCells; ++i) {
    Cell(i, size);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, i >= 8 ? GL_TRUE : GL_FALSE);
    if (i >= 8) {
      glTranslatef(1, 0, 0);
      glScalef(-1, 1, 1);
    }
    const GLenum mode = kModes[i % 4];
    const int n = mode == GL_TRIANGLES ? 12 : 10;
    glBegin(mode);
    for (int k = 0; k < n; ++k) {
      // The first vertices keep the material in force at glBegin, so that the change comes inside the primitive.
      if (k >= 2) MaterialAtVertex(i, k, n);
      const float nx = 0.5f * static_cast<float>(k % 3) - 0.5f, ny = 0.4f * static_cast<float>(k % 2) - 0.2f;
      const float length = std::sqrt(nx * nx + ny * ny + 1);
      glNormal3f(nx / length, ny / length, 1 / length);
      ShapeVertex(mode, k, n);
    }
    glEnd();
  }
  if (pnTrianglesi != nullptr) glDisable(GL_PN_TRIANGLES_ZRV);
  glDisable(GL_DEPTH_TEST);
  UnlightForMaterials();
}

// The same with patches on: the materials start to change after several batches of staged vertices have gone.
void MaterialsInsideLongPatchPrimitives(int width, int size) {
  const auto pnTrianglesi = Command<PFNGLPNTRIANGLESIZRVPROC>("glPNTrianglesiZRV");
  if (pnTrianglesi != nullptr) {
    pnTrianglesi(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 2);
    glEnable(GL_PN_TRIANGLES_ZRV);
  }
  MaterialsInsideLongPrimitives(width, size);
  if (pnTrianglesi != nullptr) glDisable(GL_PN_TRIANGLES_ZRV);
}

struct Feature {
  const char* name;
  void (*program)(int, int);
};

// Each feature on the card of every generation whose layer hands it draws, and on the software road.
class Features : public TwoRoads, public ::testing::WithParamInterface<std::tuple<Feature, sim::Generation>> {
 protected:
  Features() : TwoRoads(kGridArea, std::get<1>(GetParam())) {}
};

// The cells that lie wholly inside the view volume and cull nothing, with the generations whose layers hand all of
// their primitives to the card: there each primitive is decoded once. Elsewhere a cell clips or culls, or a layer
// leaves a feature to the processor or draws it as other primitives (the first generation's wide points are quads).
struct CountedCell {
  std::string_view name;
  std::array<bool, 5> on;  // By generation.
};
constexpr std::array<bool, 5> kEveryGeneration = {false, true, true, true, true};
constexpr CountedCell kCountedCells[] = {
    {"BlendFactors", kEveryGeneration},
    {"LogicOps", kEveryGeneration},
    {"StencilAndDepth", kEveryGeneration},
    {"AlphaFogMasks", kEveryGeneration},
    {"AlphaReferences", kEveryGeneration},
    {"TextureEnvironments", kEveryGeneration},
    {"AddedStages", kEveryGeneration},
    {"CombinedAddedStages", kEveryGeneration},
    {"DotProductStages", {false, false, true, true, true}},
    {"TextureMatrixCoordinates", kEveryGeneration},
    {"GeneratedCoordinates", {false, true, true, true, true}},
    {"Lines", {false, false, true, false, false}},
    {"MaterialsInsidePrimitives", {false, false, true, true, true}},
    {"MaterialsInsideConnectedPrimitives", {false, true, true, true, false}},
    {"MaterialsInsideLongPrimitives", {false, true, true, true, false}},
};

// The cells whose draws a layer leaves wholly to the processor, with those generations: the card draws none of them.
// The second generation's layer transforms no blended vertices and no N-patches, and outlines no polygon that a user
// plane cuts. The fourth's card takes no back colours, so the processor draws the cells lit on both sides, and the
// patches whose materials change inside them; its layer hands the card no unfilled polygon given between glBegin and
// glEnd.
constexpr CountedCell kCellsOnTheProcessor[] = {
    {"TwoSidedLighting", {false, false, false, false, true}},
    {"ColorMaterials", {false, false, false, false, true}},
    {"Materials", {false, false, false, false, true}},
    {"MaterialsInsidePatches", {false, false, true, false, true}},
    {"MaterialsInsideLongPatchPrimitives", {false, false, true, false, false}},
    {"BlendedVertices", {false, false, true, false, false}},
    {"BlendedArrayVertices", {false, false, true, false, false}},
    {"SecondStreamVertices", {false, false, true, false, false}},
    {"ClippedOutlines", {false, false, true, false, true}},
    {"OutlinesCutAcrossInnerEdges", {false, false, true, false, true}},
};

// The cells of which a layer leaves some draws to the processor, with those generations and the program of the draws
// that the card takes: the card decodes each of those once and none of the others.
struct PartlyCountedCell {
  std::string_view name;
  std::array<bool, 5> on;  // By generation.
  void (*onCard)(int, int);
};
constexpr PartlyCountedCell kCellsPartlyOnTheProcessor[] = {
    {"DotProductStages", {false, true, false, false, false}, DotProductStagesThatTheFirstCardCombines},
};

TEST_P(Features, LookTheSameOnBothRoads) {
  const auto& [feature, generation] = GetParam();
  const auto listed = [&](std::span<const CountedCell> cells) {
    return std::ranges::any_of(cells, [&](const CountedCell& cell) {
      return cell.name == feature.name && cell.on.at(static_cast<size_t>(generation));
    });
  };
  if (listed(kCellsOnTheProcessor)) return ExpectTheRoadsAgreeOnTheProcessor(feature.program);
  for (const PartlyCountedCell& cell : kCellsPartlyOnTheProcessor) {
    if (cell.name == feature.name && cell.on.at(static_cast<size_t>(generation))) {
      return ExpectTheRoadsAgreeDecoding(feature.program, cell.onCard);
    }
  }
  listed(kCountedCells) ? ExpectTheRoadsAgreeAndDecodeOnce(feature.program) : ExpectTheRoadsAgree(feature.program);
}

std::string NameOf(const ::testing::TestParamInfo<std::tuple<Feature, sim::Generation>>& info) {
  return std::string(std::get<0>(info.param).name) + "On" + GenerationName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Grid, Features,
    ::testing::Combine(::testing::Values(Feature{"BlendFactors", BlendFactors}, Feature{"LogicOps", LogicOps},
                                         Feature{"StencilAndDepth", StencilAndDepth},
                                         Feature{"AlphaFogMasks", AlphaFogMasks},
                                         Feature{"AlphaReferences", AlphaReferences}, Feature{"Lines", Lines},
                                         Feature{"Polygons", Polygons}, Feature{"TwoSidedLighting", TwoSidedLighting}),
                       ::testing::ValuesIn(kDrawingGenerations)),
    NameOf);
INSTANTIATE_TEST_SUITE_P(GeneratedCoordinatesGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"GeneratedCoordinates", GeneratedCoordinates},
                                                              Feature{"UnlitReflections", UnlitReflections}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(EnvironmentGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"TextureEnvironments", TextureEnvironments}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(AddedStagesGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"AddedStages", AddedStages},
                                                              Feature{"CombinedAddedStages", CombinedAddedStages},
                                                              Feature{"DotProductStages", DotProductStages},
                                                              Feature{"DotProductAlphas", DotProductAlphas}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(ColorMaterialGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"ColorMaterials", ColorMaterials}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(TextureMatrixGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"TextureMatrixCoordinates",
                                                                      TextureMatrixCoordinates}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(MaterialGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"Materials", Materials},
                                                              Feature{"MaterialsInsidePatches", MaterialsInsidePatches},
                                                              Feature{"MaterialsInsideLongPatchPrimitives",
                                                                      MaterialsInsideLongPatchPrimitives}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(
    MaterialInsidePrimitivesGrid, Features,
    ::testing::Combine(::testing::Values(Feature{"MaterialsInsidePrimitives", MaterialsInsidePrimitives},
                                         Feature{"MaterialsInsideLongPrimitives", MaterialsInsideLongPrimitives},
                                         Feature{"MaterialsAroundLongFans", MaterialsAroundLongFans}),
                       ::testing::ValuesIn(kDrawingGenerations)),
    NameOf);
INSTANTIATE_TEST_SUITE_P(MaterialInsideConnectedPrimitivesGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"MaterialsInsideConnectedPrimitives",
                                                                      MaterialsInsideConnectedPrimitives}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(LightingGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"Lighting", Lighting},
                                                              Feature{"SpecularHighlights", SpecularHighlights},
                                                              Feature{"HighlightsBesideIdleGenerators",
                                                                      HighlightsBesideIdleGenerators}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(ProjectiveCoordinatesGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"ProjectiveCoordinates", ProjectiveCoordinates}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
// The third generation's vertex engine lights both sides of the sheet itself: its program hands on back colours.
class ThirdGenerationEngine : public TwoRoads {
 protected:
  ThirdGenerationEngine() : TwoRoads(kGridArea, sim::Generation::kG3) {}

  // The card's draws of the program whose input-format word names every input of `inputs`.
  size_t DrawsTakingInputs(uint32_t inputs, const Program& program) {
    constexpr uint32_t kInputFormat = 0x861;
    Set(gl::setting::kForceSoftware, 0);
    Start(kGridArea);
    size_t found = 0;
    machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
      const auto word = draw.registers.find(kInputFormat);
      found += word != draw.registers.end() && (word->second & inputs) == inputs;
    });
    program(kGridArea.width, kGridArea.height);
    glFinish();
    machine().adapter().drawEngine().Watch(nullptr);
    ShutDown();
    return found;
  }
};

TEST_F(ThirdGenerationEngine, LightsBothSidesOfTwoSidedLighting) {
  // Vertices that the processor lit come with their colours, and without normals.
  constexpr uint32_t kInputFormat = 0x861, kNormal = 0x2, kOutputFormat = 0x824, kBackColours = 0x18;
  Set(gl::setting::kForceSoftware, 0);
  Start(kGridArea);
  size_t draws = 0, twoSided = 0;
  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
    if (draw.primitive == sim::Primitive::kPoints) return;  // the clears
    ++draws;
    const auto has = [&](uint32_t index, uint32_t bits) {
      const auto word = draw.registers.find(index);
      return word != draw.registers.end() && (word->second & bits) == bits;
    };
    twoSided += has(kInputFormat, kNormal) && has(kOutputFormat, kBackColours);
  });
  TwoSidedLighting(kGridArea.width, kGridArea.height);
  glFinish();
  machine().adapter().drawEngine().Watch(nullptr);
  EXPECT_GT(draws, 0u);
  EXPECT_EQ(twoSided, draws) << "two-sided draws that the processor lit";
  ShutDown();
}

// Unfilled polygons show every edge that should, and no other, on each road: the grid's share is too coarse for
// an edge or two.
class UnfilledPolygonsAgree : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  UnfilledPolygonsAgree() : TwoRoads(kGridArea, GetParam()) {}
};

TEST_P(UnfilledPolygonsAgree, ToTheLastEdge) {
  const sim::Image software = Picture(false, UnfilledPolygons);
  const sim::Image hardware = Picture(true, UnfilledPolygons);
  EXPECT_LE(ShareDiffering(hardware, software), 0.001);
  EXPECT_GT(PixelsUnlikeTheFirst(software), 1000u) << "the picture is nearly empty";
}

INSTANTIATE_TEST_SUITE_P(Generations, UnfilledPolygonsAgree, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

// Flat-shaded lines, thin and wide, that the view volume cuts at their first or last end, at a side and in depth:
// each segment keeps the colours of the vertex that provokes it, not those of the place where it is cut.
void FlatLinesCutByTheView(int, int size) {
  Clear();
  glViewport(0, 0, size, size);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glShadeModel(GL_FLAT);
  const float strip[][3] = {{-1.6f, 0.8f, 0},   {-0.5f, 0.55f, 0.2f}, {0.4f, 0.7f, 1.8f}, {0.9f, 0.3f, -0.4f},
                            {1.7f, 0.1f, 0.1f}, {0.2f, -0.2f, -2.5f}, {-0.7f, -0.5f, 0},  {-1.9f, -0.9f, 0.3f}};
  for (const float width : {1.0f, 3.0f}) {
    glLineWidth(width);
    glPushMatrix();
    if (width > 1) glTranslatef(0.05f, -0.2f, 0);
    glBegin(GL_LINE_STRIP);
    for (size_t i = 0; i < std::size(strip); ++i) {
      glColor3f(0.9f - 0.1f * i, 0.1f + 0.11f * i, i % 2 ? 0.8f : 0.15f);
      glVertex3fv(strip[i]);
    }
    glEnd();
    glPopMatrix();
  }
  glLineWidth(1);
  glShadeModel(GL_SMOOTH);
}

class FlatLinesAgree : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  FlatLinesAgree() : TwoRoads(kGridArea, GetParam()) {}
};

TEST_P(FlatLinesAgree, WhereTheViewCutsThem) {
  const sim::Image software = Picture(false, FlatLinesCutByTheView);
  const sim::Image hardware = Picture(true, FlatLinesCutByTheView);
  EXPECT_LE(ShareDiffering(hardware, software), 0.001);
  EXPECT_GT(std::ranges::count_if(software.pixels, [&](uint32_t pixel) { return pixel != software.pixels[0]; }), 500)
      << "the picture is nearly empty";
}

INSTANTIATE_TEST_SUITE_P(Generations, FlatLinesAgree, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

// Strips and fans by their edges and corners under blending, a logic op and a counting stencil: each triangle or
// quad draws its own edges and corners, so that those it shares with its neighbours are drawn twice.
void SharedEdgesUnderBlending(int, int size) {
  Clear();
  const auto zigzag = [](GLenum mode, int corners) {
    glBegin(mode);
    for (int i = 0; i < corners; ++i) {
      glColor4f(0.2f, 0.15f + 0.05f * (i % 3), 0.1f, 0.5f);
      glVertex2f(0.113f + 0.8f * (i / 2) / (corners / 2 - 1), 0.163f + 0.7f * (i % 2));
    }
    glEnd();
  };
  const auto fan = [] {
    glBegin(GL_TRIANGLE_FAN);
    glColor4f(0.2f, 0.2f, 0.1f, 0.5f);
    glVertex2f(0.5f, 0.5f);
    for (int i = 0; i < 6; ++i) {
      const float angle = 6.2831853f * (i + 0.3f) / 8;
      glVertex2f(0.5f + 0.42f * std::cos(angle), 0.5f + 0.42f * std::sin(angle));
    }
    glEnd();
  };
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  Cell(0, size);
  zigzag(GL_TRIANGLE_STRIP, 8);
  Cell(1, size);
  zigzag(GL_QUAD_STRIP, 8);
  Cell(2, size);
  fan();
  glPointSize(3);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  Cell(3, size);
  zigzag(GL_TRIANGLE_STRIP, 8);
  glDisable(GL_BLEND);

  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  Cell(4, size);
  zigzag(GL_TRIANGLE_STRIP, 8);
  glDisable(GL_COLOR_LOGIC_OP);

  // The stencil counts the fragments at each pixel; a second pass then shows where it counted two.
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  Cell(5, size);
  fan();
  glStencilFunc(GL_EQUAL, 2, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColor3f(1, 1, 1);
  glRectf(0, 0, 1, 1);
  glDisable(GL_STENCIL_TEST);
  glPointSize(1);
}

// The first generation's card outlines a strip or fan with each shared edge once, whatever the fragments do.
class SharedEdgesAgree : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  SharedEdgesAgree() : TwoRoads(kGridArea, GetParam()) {}
};

// The share allows for the ends of lines, which the third generation's rasteriser rounds apart at a shared corner.
TEST_P(SharedEdgesAgree, UnderBlendingLogicOpsAndStencils) {
  const sim::Image software = Picture(false, SharedEdgesUnderBlending);
  const sim::Image hardware = Picture(true, SharedEdgesUnderBlending);
  EXPECT_LE(ShareDiffering(hardware, software), 0.002);
  EXPECT_GT(PixelsUnlikeTheFirst(software), 500) << "the picture is nearly empty";
}

INSTANTIATE_TEST_SUITE_P(Generations, SharedEdgesAgree,
                         ::testing::Values(sim::Generation::kG2, sim::Generation::kG3, sim::Generation::kG4),
                         [](const auto& info) { return GenerationName(info.param); });

// The third generation's vertex engine transforms unfilled polygons, whose edges and corners its rasteriser draws.
TEST_F(ThirdGenerationEngine, DrawsUnfilledPolygonsWhole) {
  constexpr uint32_t kPolygonMode = 0x10A2;
  Set(gl::setting::kForceSoftware, 0);
  Start(kGridArea);
  size_t unfilled = 0, lines = 0;
  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
    const auto mode = draw.registers.find(kPolygonMode);
    const bool lineKind = draw.primitive == sim::Primitive::kLines || draw.primitive == sim::Primitive::kLineStrip ||
                          draw.primitive == sim::Primitive::kLineLoop;
    if (lineKind) ++lines;
    if (!lineKind && draw.primitive != sim::Primitive::kPoints && mode != draw.registers.end() && (mode->second & 1)) {
      ++unfilled;
    }
  });
  UnfilledPolygons(kGridArea.width, kGridArea.height);
  glFinish();
  machine().adapter().drawEngine().Watch(nullptr);
  EXPECT_GT(unfilled, 10u);
  EXPECT_EQ(lines, 0u) << "edges that the processor made";
  ShutDown();
}

// Outlines and corners of polygons that user clip planes cut: the edge that a plane makes across a polygon is drawn
// as well as what is left of its own edges, and so are the corners that the plane makes. Each plane cuts off a corner
// whose neighbours it leaves, of a polygon that is one triangle, of a quad's half or of a polygon next to its first
// corner, some corners by two planes at once.
void ClippedOutlines(int, int size) {
  Clear();
  // A ring of `corners` about the cell's centre, whose corner `cut` one plane cuts off down to `depth` of the way to
  // the centre, and corner `alsoCut` another plane, when there is one.
  const auto ring = [](GLenum mode, int corners, int cut, int alsoCut = -1, float depth = 0.45f) {
    const auto angle = [&](int i) { return 6.2831853f * (static_cast<float>(i) + 0.3f) / static_cast<float>(corners); };
    const auto cutOff = [&](GLenum plane, int corner) {
      const float x = std::cos(angle(corner)), y = std::sin(angle(corner)), reach = 0.42f * (1 - depth);
      const GLdouble equation[] = {-x, -y, 0, reach + 0.5 * (x + y)};
      glClipPlane(plane, equation);
      glEnable(plane);
    };
    cutOff(GL_CLIP_PLANE0, cut);
    if (alsoCut >= 0) cutOff(GL_CLIP_PLANE2, alsoCut);
    glBegin(mode);
    for (int i = 0; i < corners; ++i) {
      glColor3f(i % 3 == 0, i % 3 == 1, 0.3f + 0.2f * (i % 4));
      glVertex2f(0.5f + 0.42f * std::cos(angle(i)), 0.5f + 0.42f * std::sin(angle(i)));
    }
    glEnd();
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE2);
  };
  glLineWidth(4);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  Cell(0, size);
  ring(GL_TRIANGLES, 3, 1, -1, 0.7f);
  Cell(1, size);
  ring(GL_TRIANGLES, 3, 0, 2, 0.6f);
  Cell(2, size);
  ring(GL_POLYGON, 6, 1);
  Cell(3, size);
  ring(GL_POLYGON, 6, 5);
  Cell(4, size);
  ring(GL_POLYGON, 7, 1, 6, 0.35f);
  Cell(5, size);
  ring(GL_QUADS, 4, 0);
  Cell(6, size);
  ring(GL_QUADS, 4, 2);
  Cell(7, size);
  ring(GL_QUADS, 4, 0, 2, 0.6f);
  glShadeModel(GL_FLAT);
  Cell(8, size);
  ring(GL_POLYGON, 5, 1, 4);
  glShadeModel(GL_SMOOTH);
  glLineWidth(1);

  glPointSize(4);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  Cell(9, size);
  ring(GL_TRIANGLES, 3, 2, -1, 0.7f);
  Cell(10, size);
  ring(GL_POLYGON, 6, 1, 5);
  Cell(11, size);
  ring(GL_QUADS, 4, 2);
  glPointSize(1);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// The user's clip planes on every board's card, which clips by them itself: a plane given while the processor
// transforms (here for the stipple's pattern) clips on the card too, once the card transforms again; and a plane
// stays where it was given in the eye's space when a new projection moves it in the card's clip space.
void PlanesGivenWhileTheProcessorTransformed(int, int) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  std::array<GLubyte, 128> halftone;
  halftone.fill(0x55);
  glPolygonStipple(halftone.data());
  glEnable(GL_POLYGON_STIPPLE);
  glColor3f(0.2f, 0.4f, 0.8f);
  glRectf(-0.3f, -0.3f, 0.3f, 0.3f);
  const GLdouble plane[] = {1, 0.5, 0, 0.1};
  glClipPlane(GL_CLIP_PLANE0, plane);
  glEnable(GL_CLIP_PLANE0);
  glRectf(-0.2f, -0.6f, 0.2f, -0.4f);
  glDisable(GL_POLYGON_STIPPLE);
  glColor3f(0.9f, 0.3f, 0.1f);
  glRectf(-0.9f, -0.9f, 0.9f, 0.9f);
}

void PlanesUnderANewProjection(int, int) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLdouble plane[] = {1, 0.5, 0, 0.1};
  glClipPlane(GL_CLIP_PLANE0, plane);
  glEnable(GL_CLIP_PLANE0);
  glColor3f(0.2f, 0.4f, 0.8f);
  glRectf(-0.9f, 0.5f, 0.9f, 0.9f);
  glMatrixMode(GL_PROJECTION);
  glOrtho(-2, 2, -1.5, 1.5, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glColor3f(0.9f, 0.3f, 0.1f);
  glRectf(-1.8f, -1.4f, 1.8f, 0.6f);
}

// A projection that flattens depth cannot be inverted, so no plane in clip space stands for one given in the eye's:
// the draws under it are still cut where the eye's planes lie, and not where an earlier projection put them. A plane
// given under it, and the projection after it, keep the planes where the eye has them.
void PlanesUnderASingularProjection(int, int) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLdouble rightOfAQuarter[] = {1, 0, 0, 0.25};
  glClipPlane(GL_CLIP_PLANE0, rightOfAQuarter);
  glEnable(GL_CLIP_PLANE0);
  glMatrixMode(GL_PROJECTION);
  glScalef(0.5f, 1, 1);
  glMatrixMode(GL_MODELVIEW);
  glColor3f(0.2f, 0.4f, 0.8f);
  glRectf(-1.8f, 0.5f, 1.8f, 0.9f);
  glMatrixMode(GL_PROJECTION);
  const GLfloat flattening[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  glLoadMatrixf(flattening);
  glMatrixMode(GL_MODELVIEW);
  glColor3f(0.9f, 0.3f, 0.1f);
  glRectf(-0.9f, -0.2f, 0.9f, 0.4f);
  const GLdouble slanting[] = {0.5, 1, 0, 0.6};
  glClipPlane(GL_CLIP_PLANE1, slanting);
  glEnable(GL_CLIP_PLANE1);
  glColor3f(0.3f, 0.8f, 0.3f);
  glRectf(-0.9f, -0.9f, 0.9f, -0.3f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -1.5, 1.5, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glColor3f(0.8f, 0.8f, 0.2f);
  glRectf(-1.8f, -1.4f, 1.8f, -0.6f);
}

// Outlines and corners of polygons whose clip planes cross the inner edges of the fan that they are drawn by: the edge
// that a plane makes across a polygon is drawn whole, and the corners at its ends as points, however the plane meets
// the fan's triangles. Planes cut off the fan's first corner, a corner further on, a quad's corner across its diagonal
// and a quad strip's, two at once, and some of the polygons' own edges are hidden by their edge flags.
void OutlinesCutAcrossInnerEdges(int, int size) {
  Clear();
  struct Ring {
    GLenum mode;
    int corners;
    std::vector<int> cuts;  // the corners that planes cut off
    uint32_t hidden = 0;    // the corners whose edges are hidden
    float depth = 0.5f;     // how far towards the centre a plane cuts
  };
  const auto draw = [](const Ring& ring) {
    const auto angle = [&](int i) {
      return 6.2831853f * (static_cast<float>(i) + 0.3f) / static_cast<float>(ring.corners);
    };
    for (size_t k = 0; k < ring.cuts.size(); ++k) {
      const float x = std::cos(angle(ring.cuts[k])), y = std::sin(angle(ring.cuts[k]));
      const GLdouble equation[] = {-x, -y, 0, 0.42 * (1 - ring.depth) + 0.5 * (x + y)};
      glClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(k), equation);
      glEnable(GL_CLIP_PLANE0 + static_cast<GLenum>(k));
    }
    glBegin(ring.mode);
    for (int i = 0; i < ring.corners; ++i) {
      // A quad strip takes its corners zigzagging across the ring.
      const int at = ring.mode == GL_QUAD_STRIP ? (i % 2 ? i / 2 : ring.corners - 1 - i / 2) : i;
      glEdgeFlag((ring.hidden >> i & 1) == 0);
      glColor3f(i % 3 == 0, i % 3 == 1, 0.3f + 0.2f * (i % 4));
      glVertex2f(0.5f + 0.42f * std::cos(angle(at)), 0.5f + 0.42f * std::sin(angle(at)));
    }
    glEnd();
    glEdgeFlag(GL_TRUE);
    for (size_t k = 0; k < ring.cuts.size(); ++k) glDisable(GL_CLIP_PLANE0 + static_cast<GLenum>(k));
  };
  const Ring outlines[] = {
      {GL_POLYGON, 6, {0}},        {GL_POLYGON, 8, {3}, 0, 0.6f},
      {GL_POLYGON, 5, {0, 2}},     {GL_POLYGON, 7, {0, 4}, 0b1000011},
      {GL_QUADS, 4, {1}, 0, 0.6f}, {GL_QUAD_STRIP, 6, {2}},
  };
  const Ring corners[] = {
      {GL_POLYGON, 6, {0}},
      {GL_POLYGON, 8, {2, 5}},
      {GL_POLYGON, 7, {0, 4}, 0b1000011},
      {GL_QUADS, 4, {1}, 0, 0.6f},
  };
  int cell = 0;
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  for (const Ring& ring : outlines) {
    glLineWidth(cell % 2 ? 3.0f : 1.0f);
    Cell(cell++, size);
    draw(ring);
  }
  glLineWidth(1);
  glPointSize(4);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  for (const Ring& ring : corners) {
    Cell(cell++, size);
    draw(ring);
  }
  glPointSize(1);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

INSTANTIATE_TEST_SUITE_P(
    ClipPlanesGrid, Features,
    ::testing::Combine(::testing::Values(Feature{"Clipping", Clipping},
                                         Feature{"PlanesGivenWhileTheProcessorTransformed",
                                                 PlanesGivenWhileTheProcessorTransformed},
                                         Feature{"PlanesUnderANewProjection", PlanesUnderANewProjection},
                                         Feature{"PlanesUnderASingularProjection", PlanesUnderASingularProjection},
                                         Feature{"PerspectiveClipPlanes", PerspectiveClipPlanes}),
                       ::testing::ValuesIn(kDrawingGenerations)),
    NameOf);

// Outlines that user planes cut. The third generation's card clips them itself; the first generation's engine clips
// each edge alone, so its layer clips them on the processor and hands the card what is left in the window's
// coordinates; the second and fourth generations' layers leave them to the processor.
INSTANTIATE_TEST_SUITE_P(ClippedOutlinesGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"ClippedOutlines", ClippedOutlines},
                                                              Feature{"OutlinesCutAcrossInnerEdges",
                                                                      OutlinesCutAcrossInnerEdges}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);

// The driver's own mesh draws: lit triangles from separate index lists, two calls that share a primitive, and a wire
// frame whose hidden edges and back faces the processor leaves out.
TEST_F(ThirdGenerationEngine, DrawsTheDriversOwnMeshCommands) {
  ExpectTheRoadsAgree([](int, int) {
    const auto drawElements = Command<PFNGLDRAWELEMENTSQVLPROC>("glDrawElementsQVL");
    const auto drawWire = Command<PFNGLDRAWWIRETRIANGLESQVLPROC>("glDrawWireTrianglesQVL");
    ASSERT_NE(drawElements, nullptr);
    ASSERT_NE(drawWire, nullptr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::array<GLfloat, 18> positions{-0.9f, -0.9f, 0, 0, -0.9f, 0, -0.9f, 0, 0, 0, 0, 0, 0.9f, 0, 0, 0, 0.9f, 0};
    const std::array<GLfloat, 9> normals{0, 0, 1, 0.6f, 0, 0.8f, 0, 0.6f, 0.8f};
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const std::array<GLuint, 6> corners{0, 1, 2, 3, 4, 5}, faces{0, 1, 2, 2, 0, 1};
    drawElements(GL_TRIANGLES, 3, corners.data(), faces.data(), nullptr);
    drawElements(GL_TRIANGLES, 3, corners.data() + 3, faces.data() + 3, nullptr);
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_NORMAL_ARRAY);

    // Two triangles each way round, with every edge, alternate edges, or none drawn.
    const std::array<GLfloat, 12> wire{-0.8f, 0.1f, 0, -0.1f, 0.1f, 0, -0.45f, 0.8f, 0, 0.6f, -0.6f, 0};
    struct Triangle {
      GLint corners[3];
      GLuint flags;
    };
    const std::array<Triangle, 4> triangles{{{{0, 1, 2}, 7}, {{1, 0, 3}, 5}, {{1, 3, 2}, 0x8 | 7}, {{3, 1, 2}, 3}}};
    glColor3f(0.9f, 0.8f, 0.2f);
    glLineWidth(2);
    drawWire(4, triangles.data(), reinterpret_cast<const void*>(intptr_t{4}), wire.data());
    glEnable(GL_CULL_FACE);
    glTranslatef(0.2f, -0.3f, 0);
    glColor3f(0.2f, 0.9f, 0.9f);
    drawWire(4, triangles.data(), reinterpret_cast<const void*>(intptr_t{4}), wire.data());
    glDisable(GL_CULL_FACE);
    glDisableClientState(GL_VERTEX_ARRAY);
  });
}

// Points whose size falls off with distance, in two viewports: the engine's factors follow the viewport.
TEST_F(ThirdGenerationEngine, AttenuatedPointsFollowTheViewport) {
  ExpectTheRoadsAgree([](int width, int height) {
    const auto pointParameterv = Command<PFNGLPOINTPARAMETERFVARBPROC>("glPointParameterfvARB");
    ASSERT_NE(pointParameterv, nullptr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glFrustum(-0.5, 0.5, -0.5, 0.5, 1, 6);
    glMatrixMode(GL_MODELVIEW);
    const std::array<GLfloat, 3> attenuation{0.2f, 0.3f, 0.05f};
    pointParameterv(GL_DISTANCE_ATTENUATION_EXT, attenuation.data());
    glPointSize(14);
    for (int half = 0; half < 2; ++half) {
      glViewport(half * width / 2, 0, half == 0 ? width / 2 : width / 4, half == 0 ? height : height / 2);
      glBegin(GL_POINTS);
      for (int i = 0; i < 24; ++i) {
        glColor3f(0.3f + 0.03f * i, 0.9f - 0.03f * i, 0.5f);
        glVertex3f(-1.2f + 0.1f * i, 0.8f - 0.07f * i, -1.2f - 0.18f * i);
      }
      glEnd();
    }
  });
}

// Patches given by immediate mode with the coordinates of two units, each its own at every vertex: the staging keeps
// both units' coordinates with each vertex, and the patch's new vertices mix them.
TEST_F(ThirdGenerationEngine, TessellatesPatchesWithTheCoordinatesOfTwoUnits) {
  ExpectTheRoadsAgree([](int, int) {
    const auto pnTrianglesi = Command<PFNGLPNTRIANGLESIZRVPROC>("glPNTrianglesiZRV");
    ASSERT_NE(pnTrianglesi, nullptr);
    const auto activeTexture = Command<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
    const auto texCoord = Command<PFNGLMULTITEXCOORD2FARBPROC>("glMultiTexCoord2fARB");
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pnTrianglesi(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 1);
    glEnable(GL_PN_TRIANGLES_ZRV);
    GLuint names[2] = {};
    glGenTextures(2, names);
    const std::array<GLubyte, 16> checks = {250, 40, 40, 255, 40, 250, 40, 255, 40, 40, 250, 255, 250, 250, 40, 255};
    for (int unit = 0; unit < 2; ++unit) {
      activeTexture(GL_TEXTURE0_ARB + unit);
      glBindTexture(GL_TEXTURE_2D, names[unit]);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, checks.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glEnable(GL_TEXTURE_2D);
    }
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < 40; ++i) {
      const float f = static_cast<float>(i) / 40;
      glNormal3f(0, 0, 1);
      texCoord(GL_TEXTURE0_ARB, 3 * f, static_cast<float>(i % 2));
      texCoord(GL_TEXTURE1_ARB, static_cast<float>(i % 2), 2 * f);
      glVertex3f(-0.9f + 1.8f * f, i % 2 ? 0.5f : -0.5f, 0);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    activeTexture(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_PN_TRIANGLES_ZRV);
  });
}

// Coloured patches given by immediate mode, in primitives longer than one batch of the staging arrays: the engine
// tessellates what the processor does, and the lines and polygons beside them are drawn whole and closed.
TEST_F(ThirdGenerationEngine, TessellatesImmediatePatchesAcrossBatches) {
  ExpectTheRoadsAgree([](int, int) {
    const auto pnTrianglesi = Command<PFNGLPNTRIANGLESIZRVPROC>("glPNTrianglesiZRV");
    ASSERT_NE(pnTrianglesi, nullptr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    pnTrianglesi(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 2);
    glEnable(GL_PN_TRIANGLES_ZRV);
    const auto vertex = [](float x, float y) {
      const float z = 0.3f * std::sin(3 * x) * std::cos(2 * y);
      const float nx = -0.9f * std::cos(3 * x) * std::cos(2 * y), ny = 0.6f * std::sin(3 * x) * std::sin(2 * y);
      const float length = std::sqrt(nx * nx + ny * ny + 1);
      glNormal3f(nx / length, ny / length, 1 / length);
      glColor3f(0.5f + 0.5f * nx / length, 0.5f + 0.5f * ny / length, 0.3f);
      glVertex3f(x, y, z);
    };
    for (int row = 0; row < 2; ++row) {
      const float y = -0.9f + 0.25f * row;
      glBegin(GL_TRIANGLE_STRIP);  // 100 vertices: a batch and a carried rest
      for (int i = 0; i < 50; ++i) {
        vertex(-0.9f + 0.036f * i, y);
        vertex(-0.9f + 0.036f * i, y + 0.2f);
      }
      glEnd();
    }
    glBegin(GL_TRIANGLE_FAN);  // 90 vertices round one centre
    vertex(0.2f, 0.3f);
    for (int i = 0; i < 89; ++i) {
      const float angle = 6.2832f * static_cast<float>(i) / 88;
      vertex(0.2f + 0.55f * std::cos(angle), 0.3f + 0.55f * std::sin(angle));
    }
    glEnd();
    glBegin(GL_TRIANGLES);  // 25 triangles, a batch and one more
    for (int i = 0; i < 25; ++i) {
      const float x = -0.9f + 0.07f * i;
      vertex(x, 0.6f);
      vertex(x + 0.06f, 0.6f);
      vertex(x + 0.03f, 0.85f);
    }
    glEnd();
    const auto ring = [&](GLenum mode, int count, float cx, float cy, float radius) {
      glBegin(mode);
      for (int i = 0; i < count; ++i) {
        const float angle = 6.2832f * static_cast<float>(i) / static_cast<float>(count);
        vertex(cx + radius * std::cos(angle), cy + radius * (i % 2 == 0 ? 1.0f : 0.9f) * std::sin(angle));
      }
      glEnd();
    };
    ring(GL_LINE_LOOP, 100, -0.55f, 0.1f, 0.3f);
    ring(GL_POLYGON, 80, 0.7f, -0.55f, 0.25f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    ring(GL_POLYGON, 80, 0.7f, 0.55f, 0.25f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  });
}

// Vertices blended between two modelviews by their weights, given by immediate mode or from an array. Lit, so that
// the blended normals show too.
void BlendedStrip(bool fromArrays) {
  const auto vertexBlend = Command<PFNGLVERTEXBLENDARBPROC>("glVertexBlendARB");
  const auto weightfv = Command<PFNGLWEIGHTFVARBPROC>("glWeightfvARB");
  const auto weightPointer = Command<PFNGLWEIGHTPOINTERARBPROC>("glWeightPointerARB");
  ASSERT_NE(vertexBlend, nullptr);
  ASSERT_NE(weightfv, nullptr);
  ASSERT_NE(weightPointer, nullptr);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW1_ARB);
  glLoadIdentity();
  glRotatef(40, 0, 0, 1);
  glScalef(0.6f, 1.2f, 1);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_VERTEX_BLEND_ARB);
  vertexBlend(2);
  constexpr int kSteps = 16;
  std::vector<GLfloat> positions, colours, weights, normals;
  for (int i = 0; i <= kSteps; ++i) {
    const float x = -0.8f + 0.1f * static_cast<float>(i), t = static_cast<float>(i) / kSteps;
    for (const float y : {-0.5f, 0.2f}) {
      positions.insert(positions.end(), {x, y});
      colours.insert(colours.end(), {0.2f + 0.05f * static_cast<float>(i), 0.8f - 0.04f * static_cast<float>(i), 0.4f});
      weights.insert(weights.end(), {1 - t, t});
      normals.insert(normals.end(), {0.6f * (t - 0.5f), y, 0.8f});
    }
  }
  const GLsizei count = 2 * (kSteps + 1);
  if (fromArrays) {
    glVertexPointer(2, GL_FLOAT, 0, positions.data());
    glColorPointer(3, GL_FLOAT, 0, colours.data());
    weightPointer(2, GL_FLOAT, 0, weights.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_WEIGHT_ARRAY_ARB);
    glDrawArrays(GL_QUAD_STRIP, 0, count);
    glDisableClientState(GL_WEIGHT_ARRAY_ARB);
    glDisableClientState(GL_COLOR_ARRAY);
  } else {
    glBegin(GL_QUAD_STRIP);
    for (GLsizei i = 0; i < count; ++i) {
      glColor3fv(&colours[3 * i]);
      weightfv(2, &weights[2 * i]);
      glVertex2fv(&positions[2 * i]);
    }
    glEnd();
  }
  // The same strip lit, lower down, by a light whose colour the blended normals turn.
  glTranslatef(0, -0.35f, 0);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat light[] = {0.3f, 0.5f, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  if (fromArrays) {
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_WEIGHT_ARRAY_ARB);
    glDrawArrays(GL_QUAD_STRIP, 0, count);
    glDisableClientState(GL_WEIGHT_ARRAY_ARB);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  } else {
    glBegin(GL_QUAD_STRIP);
    for (GLsizei i = 0; i < count; ++i) {
      glNormal3fv(&normals[3 * i]);
      weightfv(2, &weights[2 * i]);
      glVertex2fv(&positions[2 * i]);
    }
    glEnd();
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_VERTEX_BLEND_ARB);
}

// The engine blends them itself: its vertices bring their weights.
constexpr uint32_t kWeightsInput = 1u << 19;

TEST_F(ThirdGenerationEngine, BlendsImmediateVerticesByTheirWeights) {
  const Program program = [](int, int) { BlendedStrip(false); };
  ExpectTheRoadsAgree(program);
  EXPECT_GE(DrawsTakingInputs(kWeightsInput, program), 2u);
}

TEST_F(ThirdGenerationEngine, BlendsArrayVerticesByTheirWeights) {
  const Program program = [](int, int) { BlendedStrip(true); };
  ExpectTheRoadsAgree(program);
  EXPECT_GE(DrawsTakingInputs(kWeightsInput, program), 2u);
}

// A lit strip blended between two modelviews, whose vertices give the second vertex stream beside their own, from
// `low` to `high` in y. Which stream the first vertex unit takes is left as it stands.
void TwoStreamStrip(float low, float high) {
  const auto weightfv = Command<PFNGLWEIGHTFVARBPROC>("glWeightfvARB");
  const auto streamVertex = Command<PFNGLVERTEXSTREAM3FZRVPROC>("glVertexStream3fZRV");
  const auto streamNormal = Command<PFNGLNORMALSTREAM3FZRVPROC>("glNormalStream3fZRV");
  ASSERT_TRUE(weightfv && streamVertex && streamNormal);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 12; ++i) {
    const float x = -0.8f + 0.13f * static_cast<float>(i), t = static_cast<float>(i) / 12;
    const std::array<GLfloat, 2> weights{1 - t, t};
    for (const float y : {low, high}) {
      weightfv(2, weights.data());
      streamNormal(GL_VERTEX_STREAM1_ZRV, 0.5f * y, -0.4f * x, 0.8f);
      streamVertex(GL_VERTEX_STREAM1_ZRV, 0.8f * x, y + 0.2f * x, 0);
      glNormal3f(0.3f * x, 0, 0.95f);
      glVertex2f(x, y);
    }
  }
  glEnd();
}

// Vertex blending between two modelviews, lit, with `strips` drawn in between.
void WithTwoStreamBlending(const std::function<void(PFNGLVERTEXBLENDENVIZRVPROC)>& strips) {
  const auto vertexBlend = Command<PFNGLVERTEXBLENDARBPROC>("glVertexBlendARB");
  const auto blendEnv = Command<PFNGLVERTEXBLENDENVIZRVPROC>("glVertexBlendEnviZRV");
  ASSERT_TRUE(vertexBlend && blendEnv);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW1_ARB);
  glLoadIdentity();
  glRotatef(-25, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_VERTEX_BLEND_ARB);
  vertexBlend(2);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  strips(blendEnv);
  glDisable(GL_LIGHTING);
  blendEnv(GL_VERTEX_SOURCE_ZRV, GL_VERTEX_STREAM0_ZRV);
  glDisable(GL_VERTEX_BLEND_ARB);
}

// Vertices whose first vertex unit takes its positions and normals from the second vertex stream, which they give
// beside their own.
void SecondStreamStrip(int, int) {
  WithTwoStreamBlending([](PFNGLVERTEXBLENDENVIZRVPROC blendEnv) {
    blendEnv(GL_VERTEX_SOURCE_ZRV, GL_VERTEX_STREAM1_ZRV);
    TwoStreamStrip(-0.6f, 0.5f);
  });
}

// Three strips between which only the stream that the first vertex unit takes changes: from the first stream to the
// second and back. Each draw must see the choice made just before it.
void StreamChangedBetweenStrips(int, int) {
  WithTwoStreamBlending([](PFNGLVERTEXBLENDENVIZRVPROC blendEnv) {
    TwoStreamStrip(0.35f, 0.85f);
    blendEnv(GL_VERTEX_SOURCE_ZRV, GL_VERTEX_STREAM1_ZRV);
    TwoStreamStrip(-0.25f, 0.25f);
    blendEnv(GL_VERTEX_SOURCE_ZRV, GL_VERTEX_STREAM0_ZRV);
    TwoStreamStrip(-0.85f, -0.35f);
  });
}

// The first vertex unit takes its positions and normals from the second vertex stream, which the vertices give
// beside their own.
TEST_F(ThirdGenerationEngine, BlendsVerticesWithASecondStream) {
  constexpr uint32_t kSecondStreamInputs = 7u << 19;  // weights, the stream's position and its normal
  const Program program = SecondStreamStrip;
  ExpectTheRoadsAgree(program);
  EXPECT_GE(DrawsTakingInputs(kSecondStreamInputs, program), 1u);
}

// Curved patches lit by the normals that they interpolate: each vertex's own normal turns the light's colour. The
// lower rows come from arrays, with texture coordinates that the patches interpolate too.
TEST_F(ThirdGenerationEngine, LightsPatchesByTheirInterpolatedNormals) {
  ExpectTheRoadsAgree([](int, int) {
    const auto pnTrianglesi = Command<PFNGLPNTRIANGLESIZRVPROC>("glPNTrianglesiZRV");
    ASSERT_NE(pnTrianglesi, nullptr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat light[] = {0.4f, 0.3f, 1, 0}, diffuse[] = {0.9f, 0.7f, 0.3f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    pnTrianglesi(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 3);
    glEnable(GL_PN_TRIANGLES_ZRV);

    constexpr int kColumns = 10;
    std::vector<GLfloat> positions, normals, coordinates;
    const auto vertex = [&](float x, float y) {
      coordinates.insert(coordinates.end(), {0.5f + 0.5f * x, 0.5f + 0.5f * y});
      const float z = 0.3f * std::sin(3 * x) * std::cos(2 * y);
      const float nx = -0.9f * std::cos(3 * x) * std::cos(2 * y), ny = 0.6f * std::sin(3 * x) * std::sin(2 * y);
      const float length = std::sqrt(nx * nx + ny * ny + 1);
      positions.insert(positions.end(), {x, y, z});
      normals.insert(normals.end(), {nx / length, ny / length, 1 / length});
    };
    for (int row = 0; row < 6; ++row) {
      const float y = -0.9f + 0.3f * static_cast<float>(row);
      for (int i = 0; i < kColumns; ++i) {
        vertex(-0.9f + 0.2f * static_cast<float>(i), y);
        vertex(-0.9f + 0.2f * static_cast<float>(i), y + 0.3f);
      }
    }
    constexpr GLsizei kStrip = 2 * kColumns;
    for (int row = 3; row < 6; ++row) {
      glBegin(GL_TRIANGLE_STRIP);
      for (GLsizei i = row * kStrip; i < (row + 1) * kStrip; ++i) {
        glNormal3fv(&normals[3 * i]);
        glVertex3fv(&positions[3 * i]);
      }
      glEnd();
    }
    const std::array<GLubyte, 16> texels{255, 255, 255, 255, 60, 120, 255, 255, 255, 90, 60, 255, 120, 255, 120, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (int row = 0; row < 3; ++row) glDrawArrays(GL_TRIANGLE_STRIP, row * kStrip, kStrip);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_PN_TRIANGLES_ZRV);
    glDisable(GL_LIGHTING);
  });
}

// Vertices blended between modelviews; only the third generation's engine blends them itself. The first generation's
// layer blends weights from arrays and positions from a second stream on the processor, the second's every blended
// vertex. The fourth's
// does not yet draw a second stream as the software does (the table of cells lists it as open).
INSTANTIATE_TEST_SUITE_P(VertexBlendGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"BlendedVertices",
                                                                      [](int, int) { BlendedStrip(false); }}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(BlendedArraysGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"BlendedArrayVertices",
                                                                      [](int, int) { BlendedStrip(true); }}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
// On the cards that draw blended vertices. The fourth generation's card draws the strips of the first stream, and
// leaves the one of the second to the processor.
INSTANTIATE_TEST_SUITE_P(
    StreamChangeGrid, Features,
    ::testing::Combine(::testing::Values(Feature{"StreamChangedBetweenStrips", StreamChangedBetweenStrips}),
                       ::testing::Values(sim::Generation::kG1, sim::Generation::kG3, sim::Generation::kG4)),
    NameOf);
INSTANTIATE_TEST_SUITE_P(SecondStreamGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"SecondStreamVertices", SecondStreamStrip}),
                                            ::testing::Values(sim::Generation::kG1, sim::Generation::kG2,
                                                              sim::Generation::kG3)),
                         NameOf);

// Each generation moves the coordinates its own way: a bump unit, a first pass of the combiner, a pixel shader's
// node whose matrix changes from cell to cell while the shader stays, a pixel program's signed offsets.
INSTANTIATE_TEST_SUITE_P(BumpMapGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"BumpMaps", BumpMaps}),
                                            ::testing::ValuesIn(kDrawingGenerations)),
                         NameOf);
// The third generation's card has eight units.
INSTANTIATE_TEST_SUITE_P(ThirdGenerationGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"EightUnits", EightUnits}),
                                            ::testing::Values(sim::Generation::kG3)),
                         NameOf);
// The fourth generation's layer offers eight units too.
INSTANTIATE_TEST_SUITE_P(FourthGenerationGrid, Features,
                         ::testing::Combine(::testing::Values(Feature{"EightUnits", EightUnits}),
                                            ::testing::Values(sim::Generation::kG4)),
                         NameOf);

}  // namespace
}  // namespace zrv::test
