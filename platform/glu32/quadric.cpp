// Quadrics: spheres, cylinders and cones, disks and parts of disks, drawn as grids of rings and slices.
//
// Angles run from the +y axis towards +x, so that a point at angle a lies at (r sin a, r cos a). Facing outwards,
// a grid's quadrilaterals wind counter-clockwise as seen from outside; facing inwards, from inside.
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <numbers>
#include <utility>

struct GLUquadric {
  GLenum drawStyle = GLU_FILL;
  GLenum normals = GLU_SMOOTH;
  GLenum orientation = GLU_OUTSIDE;
  bool texture = false;
  void (*error)(GLenum) = nullptr;
};

namespace {

struct Point {
  double position[3];
  double normal[3];  // Facing outwards.
  double texture[2];
};

// Ring indices run from 0 to `rings`, column indices from 0 to `columns`; a closed grid's last column is its first.
struct Grid {
  int rings;
  int columns;
  bool closed;
  bool planar;         // Its faces all lie in one plane, so that its silhouette is only its boundary.
  bool nextRingFirst;  // Which ring comes first in a strip that faces outwards.
  std::function<Point(double ring, double column)> at;
  std::function<bool(int ring)> isPoint;  // All of a ring's columns meet in one point.
};

void Report(const GLUquadric* quadric, GLenum error) {
  if (quadric->error != nullptr) quadric->error(error);
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

double Turn(double column, int columns) { return column >= columns ? 0 : 2 * std::numbers::pi * column / columns; }

class Painter {
 public:
  Painter(const GLUquadric& quadric, const Grid& grid) : quadric_(quadric), grid_(grid) {}

  void Draw() const {
    switch (quadric_.drawStyle) {
      case GLU_FILL: quadric_.normals == GLU_FLAT ? Facets() : Strips(); break;
      case GLU_LINE: Outline(false); break;
      case GLU_SILHOUETTE: Outline(grid_.planar); break;
      case GLU_POINT: Points(); break;
    }
  }

 private:
  double Facing() const { return quadric_.orientation == GLU_INSIDE ? -1 : 1; }

  void Normal(const double* normal) const {
    glNormal3d(Facing() * normal[0], Facing() * normal[1], Facing() * normal[2]);
  }

  void Vertex(int ring, int column) const {
    const Point point = grid_.at(ring, column);
    if (quadric_.normals != GLU_NONE && !(quadric_.drawStyle == GLU_FILL && quadric_.normals == GLU_FLAT)) {
      Normal(point.normal);
    }
    if (quadric_.texture) glTexCoord2dv(point.texture);
    glVertex3dv(point.position);
  }

  // The two rings of a band in the order that winds towards the side that the quadric faces.
  std::pair<int, int> Band(int ring) const {
    const bool nextFirst = grid_.nextRingFirst == (quadric_.orientation == GLU_OUTSIDE);
    return nextFirst ? std::pair{ring + 1, ring} : std::pair{ring, ring + 1};
  }

  void Strips() const {
    for (int ring = 0; ring < grid_.rings; ++ring) {
      const auto [first, second] = Band(ring);
      glBegin(GL_QUAD_STRIP);
      for (int column = 0; column <= grid_.columns; ++column) {
        Vertex(first, column);
        Vertex(second, column);
      }
      glEnd();
    }
  }

  // Separate quadrilaterals, so that each has its own normal whatever the shade model.
  void Facets() const {
    glBegin(GL_QUADS);
    for (int ring = 0; ring < grid_.rings; ++ring) {
      const auto [first, second] = Band(ring);
      for (int column = 0; column < grid_.columns; ++column) {
        Normal(grid_.at(ring + 0.5, column + 0.5).normal);
        Vertex(first, column);
        Vertex(second, column);
        Vertex(second, column + 1);
        Vertex(first, column + 1);
      }
    }
    glEnd();
  }

  int LastColumn() const { return grid_.closed ? grid_.columns - 1 : grid_.columns; }

  void Ring(int ring) const {
    if (grid_.isPoint(ring)) return;
    glBegin(grid_.closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (int column = 0; column <= LastColumn(); ++column) Vertex(ring, column);
    glEnd();
  }

  void Column(int column) const {
    glBegin(GL_LINE_STRIP);
    for (int ring = 0; ring <= grid_.rings; ++ring) Vertex(ring, column);
    glEnd();
  }

  void Rings(bool boundaryOnly) const {
    for (int ring = 0; ring <= grid_.rings; ++ring) {
      if (!boundaryOnly || ring == 0 || ring == grid_.rings) Ring(ring);
    }
  }

  void Columns(bool boundaryOnly) const {
    if (boundaryOnly && grid_.closed) return;
    for (int column = 0; column <= LastColumn(); ++column) {
      if (!boundaryOnly || column == 0 || column == grid_.columns) Column(column);
    }
  }

  void Outline(bool boundaryOnly) const {
    Rings(boundaryOnly);
    Columns(boundaryOnly);
  }

  void Points() const {
    glBegin(GL_POINTS);
    for (int ring = 0; ring <= grid_.rings; ++ring) {
      const int last = grid_.isPoint(ring) ? 0 : LastColumn();
      for (int column = 0; column <= last; ++column) Vertex(ring, column);
    }
    glEnd();
  }

  const GLUquadric& quadric_;
  const Grid& grid_;
};

void Draw(const GLUquadric* quadric, const Grid& grid) { Painter(*quadric, grid).Draw(); }

// Rings run from `inner` to `outer` across the plane z = 0, which faces +z.
void DrawDisk(const GLUquadric* quadric, double inner, double outer, int slices, int loops, double start,
              double sweep) {
  const bool whole = sweep >= 360;
  const auto radius = [=](double ring) { return inner + (outer - inner) * ring / loops; };
  const auto angle = [=](double column) {
    return whole ? Turn(column, slices) : Radians(start + sweep * column / slices);
  };
  const auto at = [=](double ring, double column) {
    const double r = radius(ring), a = angle(column);
    const double x = r * std::sin(a), y = r * std::cos(a);
    const double s = outer > 0 ? 0.5 + x / (2 * outer) : 0.5, t = outer > 0 ? 0.5 + y / (2 * outer) : 0.5;
    return Point{{x, y, 0}, {0, 0, 1}, {s, t}};
  };
  Draw(quadric, {loops, slices, whole, true, true, at, [=](int ring) { return radius(ring) == 0; }});
}

}  // namespace

GLUquadric* gluNewQuadric() { return new (std::nothrow) GLUquadric; }

void gluDeleteQuadric(GLUquadric* quadric) { delete quadric; }

void gluQuadricCallback(GLUquadric* quadric, GLenum which, void (*callback)()) {
  if (which != GLU_ERROR) return Report(quadric, GLU_INVALID_ENUM);
  quadric->error = reinterpret_cast<void (*)(GLenum)>(callback);
}

void gluQuadricDrawStyle(GLUquadric* quadric, GLenum drawStyle) {
  if (drawStyle != GLU_POINT && drawStyle != GLU_LINE && drawStyle != GLU_FILL && drawStyle != GLU_SILHOUETTE) {
    return Report(quadric, GLU_INVALID_ENUM);
  }
  quadric->drawStyle = drawStyle;
}

void gluQuadricNormals(GLUquadric* quadric, GLenum normals) {
  if (normals != GLU_SMOOTH && normals != GLU_FLAT && normals != GLU_NONE) return Report(quadric, GLU_INVALID_ENUM);
  quadric->normals = normals;
}

void gluQuadricOrientation(GLUquadric* quadric, GLenum orientation) {
  if (orientation != GLU_OUTSIDE && orientation != GLU_INSIDE) return Report(quadric, GLU_INVALID_ENUM);
  quadric->orientation = orientation;
}

void gluQuadricTexture(GLUquadric* quadric, GLboolean textureCoords) { quadric->texture = textureCoords != GL_FALSE; }

// Ring 0 is the pole at +z. Texture coordinates run from t = 1 there to 0 at the other pole.
void gluSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks) {
  if (radius < 0 || slices < 2 || stacks < 1) return Report(quadric, GLU_INVALID_VALUE);
  const auto at = [=](double ring, double column) {
    const double polar = std::numbers::pi * ring / stacks, turn = Turn(column, slices);
    const double direction[3] = {std::sin(polar) * std::sin(turn), std::sin(polar) * std::cos(turn), std::cos(polar)};
    return Point{{radius * direction[0], radius * direction[1], radius * direction[2]},
                 {direction[0], direction[1], direction[2]},
                 {column / slices, 1 - ring / stacks}};
  };
  Draw(quadric, {stacks, slices, true, false, true, at, [=](int ring) { return ring == 0 || ring == stacks; }});
}

// Along +z from the base at z = 0 to the top at z = height.
void gluCylinder(GLUquadric* quadric, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks) {
  if (base < 0 || top < 0 || height < 0 || slices < 2 || stacks < 1) return Report(quadric, GLU_INVALID_VALUE);
  const auto radius = [=](double ring) { return base + (top - base) * ring / stacks; };
  const auto at = [=](double ring, double column) {
    const double turn = Turn(column, slices), r = radius(ring);
    double normal[3] = {height * std::sin(turn), height * std::cos(turn), base - top};
    const double length = std::hypot(normal[0], normal[1], normal[2]);
    if (length > 0) {
      for (double& component : normal) component /= length;
    }
    return Point{{r * std::sin(turn), r * std::cos(turn), height * ring / stacks},
                 {normal[0], normal[1], normal[2]},
                 {column / slices, ring / stacks}};
  };
  Draw(quadric, {stacks, slices, true, false, false, at, [=](int ring) { return radius(ring) == 0; }});
}

void gluDisk(GLUquadric* quadric, GLdouble inner, GLdouble outer, GLint slices, GLint loops) {
  if (inner < 0 || outer < inner || slices < 2 || loops < 1) return Report(quadric, GLU_INVALID_VALUE);
  DrawDisk(quadric, inner, outer, slices, loops, 0, 360);
}

// A sweep that turns backwards is drawn forwards from its end, so that it faces the same way.
void gluPartialDisk(GLUquadric* quadric, GLdouble inner, GLdouble outer, GLint slices, GLint loops, GLdouble start,
                    GLdouble sweep) {
  if (inner < 0 || outer < inner || slices < 2 || loops < 1) return Report(quadric, GLU_INVALID_VALUE);
  sweep = std::clamp(sweep, -360.0, 360.0);
  if (sweep < 0) start += sweep, sweep = -sweep;
  DrawDisk(quadric, inner, outer, slices, loops, start, sweep);
}
