// Quadrics as the simulated engine receives them: how many vertices, where, with which normals and coordinates,
// and which way each face turns.
#include <GL/glu.h>
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <set>

#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/draw_engine.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using Vector = sim::DrawVertex::Vector;
using Polygon = std::vector<sim::DrawVertex>;

// The quadric's error callback is passed only the code and no user pointer, so the codes have to
// be gathered in a global that SetUp() empties for each test.
std::vector<GLenum> reported;
void Report(GLenum error) { reported.push_back(error); }

double Dot3(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vector& v) { return std::sqrt(Dot3(v, v)); }

// Newell's normal, which has the length of twice the area and the direction about which the polygon turns.
Vector Turning(const Polygon& polygon) {
  Vector normal{};
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vector& a = polygon[i].position;
    const Vector& b = polygon[(i + 1) % polygon.size()].position;
    // Each edge adds its share, and the sum does not depend on the starting corner. The unit
    // square in z = 0, taken counterclockwise, gives (0, 0, 2), and a polygon without area gives
    // zero.
    normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
    normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
    normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  return normal;
}

Vector Centre(const Polygon& polygon) {
  Vector centre{};
  for (const sim::DrawVertex& v : polygon) {
    // This is the mean of the corners and not the centroid of the area, which is enough to tell on
    // which side of a face the outside lies.
    for (int i = 0; i < 3; ++i) centre[i] += v.position[i] / polygon.size();
  }
  return centre;
}

// The fraction of a turn from +y towards +x.
double TurnOf(const Vector& p) {
  // With x and y exchanged in atan2, +y is 0 and +x is 0.25. A point on -x comes out as -0.25 and
  // is raised to 0.75 below.
  const double turn = std::atan2(p[0], p[1]) / (2 * std::numbers::pi);
  // A turn that rounding leaves just under zero is taken as zero, since adding one would put it at
  // the far end of the texture.
  return turn < -1e-6 ? turn + 1 : std::max(turn, 0.0);
}

MATCHER_P(IsNear, expected, "") {
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::abs(arg[i] - expected[i]) > 1e-5) return false;
  }
  return true;
}

// The fixture watches the simulated draw engine, so the tests judge the vertices that have passed
// through GL and the adapter, not the calls GLU made. A test draws, calls Take(), and then looks
// at vertices and primitives.
class Quadrics : public WglTest {
 protected:
  void SetUp() override {
    Start();
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { draws_.push_back(draw); });
    // Lit and textured, so that the engine is sent normals and coordinates.
    glEnable(GL_LIGHTING);
    const std::vector<GLuint> texels(4, 0xFFFFFFFF);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The default filter for shrinking needs mipmaps, and with only level 0 loaded the texture
    // would be incomplete and GL would treat texturing as off.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    quadric_ = gluNewQuadric();
    gluQuadricTexture(quadric_, GL_TRUE);
    gluQuadricCallback(quadric_, GLU_ERROR, reinterpret_cast<void (*)()>(Report));
    // The list outlives a test, so codes from an earlier one must not be counted here.
    reported.clear();
  }

  void TearDown() override {
    gluDeleteQuadric(quadric_);
    WglTest::TearDown();
  }

  GLUquadric* quadric() { return quadric_; }

  // What was drawn since the last call.
  void Take() {
    // The pending calls have to be carried out before draws_ is read, or the last shapes might be
    // missing from it.
    glFinish();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    vertices.clear(), primitives.clear();
    // The exchange leaves draws_ empty, so the next Take() sees only what is drawn after this one.
    for (const sim::Draw& draw : std::exchange(draws_, {})) {
      vertices.insert(vertices.end(), draw.vertices.begin(), draw.vertices.end());
      for (auto& primitive : draw.Primitives()) primitives.push_back(std::move(primitive));
    }
  }

  // Every face with an area turns about its outward direction, or against it.
  void ExpectFacing(double sign, const std::function<Vector(const Vector&)>& outwards) const {
    int faces = 0;
    for (const Polygon& face : primitives) {
      const Vector turning = Turning(face);
      // Faces that shrink to a line or a point, as can happen at a pole or at the centre of a
      // disk, have no direction to compare.
      if (Length(turning) < 1e-9) continue;
      ++faces;
      EXPECT_GT(sign * Dot3(turning, outwards(Centre(face))), 0);
    }
    // Without this the check would pass when nothing was drawn or when every face was degenerate.
    EXPECT_GT(faces, 0);
  }

  std::vector<sim::DrawVertex> vertices;
  std::vector<Polygon> primitives;

 private:
  GLUquadric* quadric_ = nullptr;
  std::vector<sim::Draw> draws_;
};

TEST_F(Quadrics, ASphereIsStacksOfStripsWithItsCentresDirectionForNormal) {
  gluSphere(quadric(), 0.5, 8, 4);
  Take();
  // Each of the 4 stacks is a strip with two vertices at each of 9 slice edges, because the first
  // edge is repeated to close the ring. That makes 72.
  EXPECT_EQ(vertices.size(), 4u * 2 * 9);
  for (const sim::DrawVertex& v : vertices) {
    const Vector& p = v.position;
    EXPECT_NEAR(Length(p), 0.5, 1e-6);
    // The normal is the position divided by the radius, and dividing by 0.5 is doubling.
    EXPECT_THAT(v.normal, IsNear(Vector{2 * p[0], 2 * p[1], 2 * p[2]}));
    // The coordinate runs from 0 at the bottom pole through 0.5 at the equator to 1 at the top.
    // The clamp is needed because acos gives NaN for a ratio that rounding has pushed past 1.
    EXPECT_NEAR(v.texCoord[0][1], 1 - std::acos(std::clamp(2 * p[2], -1.0f, 1.0f)) / std::numbers::pi, 1e-6);
    if (std::hypot(p[0], p[1]) > 1e-6) {
      const double s = v.texCoord[0][0];
      // The closing edge of the ring lies where the first one does but carries s = 1, while
      // TurnOf() gives 0 there. The poles are left out above because every turn meets in them.
      EXPECT_NEAR(s == 1 ? 0 : s, TurnOf(p), 1e-6);
    }
  }
  ExpectFacing(1, [](const Vector& centre) { return centre; });
}

TEST_F(Quadrics, FacingInwardsTurnsTheNormalsAndTheFaces) {
  gluQuadricOrientation(quadric(), GLU_INSIDE);
  gluSphere(quadric(), 0.5, 6, 3);
  Take();
  EXPECT_EQ(vertices.size(), 3u * 2 * 7);
  for (const sim::DrawVertex& v : vertices) {
    EXPECT_THAT(v.normal, IsNear(Vector{-2 * v.position[0], -2 * v.position[1], -2 * v.position[2]}));
  }
  ExpectFacing(-1, [](const Vector& centre) { return centre; });
}

TEST_F(Quadrics, FlatNormalsGiveEachFaceItsOwn) {
  gluQuadricNormals(quadric(), GLU_FLAT);
  gluSphere(quadric(), 0.5, 8, 4);
  Take();
  std::set<Vector> normals;
  for (const Polygon& face : primitives) {
    // The corners must agree exactly, since one normal is meant for the whole face.
    for (const sim::DrawVertex& corner : face) EXPECT_EQ(corner.normal, face[0].normal);
    normals.insert(face[0].normal);
    const Vector centre = Centre(face);
    EXPECT_NEAR(Length(face[0].normal), 1, 1e-6);
    EXPECT_GT(Dot3(face[0].normal, centre) / Length(centre), 0.95);
  }
  // With 8 slices and 4 stacks there are 32 facets, and no two of them may share a normal.
  EXPECT_EQ(normals.size(), 4u * 8);
}

TEST_F(Quadrics, ACylinderNarrowsFromItsBaseToItsTop) {
  gluCylinder(quadric(), 0.5, 0.25, 0.5, 6, 2);
  Take();
  EXPECT_EQ(vertices.size(), 2u * 2 * 7);
  std::set<float> heights;
  for (const sim::DrawVertex& v : vertices) {
    const Vector& p = v.position;
    heights.insert(p[2]);
    const float radius = std::hypot(p[0], p[1]);
    // The radius falls from 0.5 at z = 0 to 0.25 at z = 0.5, so half way up, at z = 0.25, it is
    // 0.375.
    EXPECT_NEAR(radius, 0.5 - 0.5 * p[2], 1e-6);
    // Square to the slope: half a unit of height loses a quarter of radius.
    const float across = std::hypot(0.5f, 0.25f);
    // With a slant of about 0.559, the normal has about 0.894 pointing away from the axis and
    // 0.447 pointing up.
    EXPECT_THAT(v.normal, IsNear(Vector{p[0] / radius * 0.5f / across, p[1] / radius * 0.5f / across, 0.25f / across}));
    EXPECT_NEAR(v.texCoord[0][1], 2 * p[2], 1e-6);
    const double s = v.texCoord[0][0];
    EXPECT_NEAR(s == 1 ? 0 : s, TurnOf(p), 1e-6);
  }
  EXPECT_THAT(heights, ElementsAre(0, 0.25, 0.5));
  ExpectFacing(1, [](const Vector& centre) { return Vector{centre[0], centre[1], 0}; });
}

TEST_F(Quadrics, ADiskFacesPlusZAndMapsTheTextureAcrossItsOuterCircle) {
  gluDisk(quadric(), 0.25, 0.5, 8, 2);
  Take();
  EXPECT_EQ(vertices.size(), 2u * 2 * 9);
  std::set<float> radii;
  for (const sim::DrawVertex& v : vertices) {
    const Vector& p = v.position;
    // Rounding to five places lets vertices of one circle fall together in the set, which would
    // otherwise hold several almost equal radii.
    radii.insert(std::round(std::hypot(p[0], p[1]) * 1e5) / 1e5);
    EXPECT_EQ(p[2], 0);
    EXPECT_THAT(v.normal, IsNear(Vector{0, 0, 1}));
    // The outer circle has a diameter of 1, so x from -0.5 to 0.5 maps straight to s from 0 to 1.
    EXPECT_NEAR(v.texCoord[0][0], 0.5 + p[0], 1e-6);
    EXPECT_NEAR(v.texCoord[0][1], 0.5 + p[1], 1e-6);
  }
  EXPECT_THAT(radii, ElementsAre(0.25, 0.375, 0.5));
  ExpectFacing(1, [](const Vector&) { return Vector{0, 0, 1}; });
}

TEST_F(Quadrics, APartialDiskSweepsClockwiseFromPlusYWhicheverWayItIsGiven) {
  std::vector<std::set<std::pair<float, float>>> corners;
  for (const double start : {0.0, 90.0}) {
    // The second pass starts at +x and sweeps back by 90 degrees, so both cover the quarter
    // between +y and +x. Each must have the same corners and still face +z, though the sweep is
    // reversed.
    gluPartialDisk(quadric(), 0.1, 0.5, 4, 1, start, start == 0 ? 90 : -90);
    Take();
    EXPECT_EQ(vertices.size(), 2u * 5);
    auto& set = corners.emplace_back();
    for (const sim::DrawVertex& v : vertices) {
      EXPECT_GT(v.position[0], -1e-6);
      EXPECT_GT(v.position[1], -1e-6);
      // The corners are compared as a set on a grid of 1e-5, because the two sweeps visit them in
      // different orders and may round differently.
      set.insert({std::round(v.position[0] * 1e5f), std::round(v.position[1] * 1e5f)});
    }
    ExpectFacing(1, [](const Vector&) { return Vector{0, 0, 1}; });
  }
  EXPECT_EQ(corners[0], corners[1]);
}

TEST_F(Quadrics, LinesSilhouettesAndPoints) {
  struct Case {
    GLenum style;
    std::function<void(GLUquadric*)> draw;
    size_t primitives;
    size_t corners;  // Of each.
  };
  // The counts are sums of segments or points. A disk of 4 slices drawn in lines has 4 spokes and
  // 4 outer edges, and an inner radius of zero adds no circle. A quarter disk has 5 spokes, as its
  // ends do not meet, and its silhouette keeps only the 2 outermost. A sphere of 2 stacks has one
  // ring of 4 edges and 4 meridians of 2 pieces. As points it has 2 poles and 4 corners. The
  // cone's tip adds no edges.
  const Case cases[] = {
      {GLU_LINE, [](GLUquadric* q) { gluDisk(q, 0, 0.5, 4, 1); }, 4 + 4, 2},
      {GLU_SILHOUETTE, [](GLUquadric* q) { gluDisk(q, 0, 0.5, 4, 1); }, 4, 2},
      {GLU_SILHOUETTE, [](GLUquadric* q) { gluDisk(q, 0.25, 0.5, 4, 3); }, 4 + 4, 2},
      {GLU_POINT, [](GLUquadric* q) { gluDisk(q, 0, 0.5, 4, 1); }, 1 + 4, 1},
      {GLU_LINE, [](GLUquadric* q) { gluPartialDisk(q, 0, 0.5, 4, 1, 0, 90); }, 4 + 5, 2},
      {GLU_SILHOUETTE, [](GLUquadric* q) { gluPartialDisk(q, 0, 0.5, 4, 1, 0, 90); }, 4 + 2, 2},
      {GLU_LINE, [](GLUquadric* q) { gluSphere(q, 0.5, 4, 2); }, 4 + 4 * 2, 2},
      {GLU_POINT, [](GLUquadric* q) { gluSphere(q, 0.5, 4, 2); }, 2 + 4, 1},
      {GLU_LINE, [](GLUquadric* q) { gluCylinder(q, 0.5, 0, 0.5, 4, 1); }, 4 + 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << ", case " << &c - cases);
    gluQuadricDrawStyle(quadric(), c.style);
    c.draw(quadric());
    Take();
    EXPECT_EQ(primitives.size(), c.primitives);
    for (const Polygon& primitive : primitives) EXPECT_EQ(primitive.size(), c.corners);
  }
}

TEST_F(Quadrics, WithoutNormalsOrCoordinatesTheCurrentOnesStay) {
  gluQuadricNormals(quadric(), GLU_NONE);
  gluQuadricTexture(quadric(), GL_FALSE);
  // GL's current normal and coordinates have to be set before the sphere, which must send none of
  // its own and so leave these on every vertex.
  glNormal3f(0, 0, -1);
  glTexCoord2f(0.25f, 0.75f);
  gluSphere(quadric(), 0.5, 4, 2);
  Take();
  ASSERT_FALSE(vertices.empty());
  for (const sim::DrawVertex& v : vertices) {
    EXPECT_THAT(v.normal, IsNear(Vector{0, 0, -1}));
    EXPECT_EQ(v.texCoord[0][0], 0.25f);
    EXPECT_EQ(v.texCoord[0][1], 0.75f);
  }
}

TEST_F(Quadrics, BadArgumentsAreReportedToTheCallbackAndDrawNothing) {
  // In turn, these calls have a negative radius, a single slice, a negative height, an inner
  // radius larger than the outer, and no loops. Each reports one invalid value.
  gluSphere(quadric(), -1, 8, 4);
  gluSphere(quadric(), 1, 1, 4);
  gluCylinder(quadric(), 0.5, 0.5, -1, 8, 1);
  gluDisk(quadric(), 0.5, 0.25, 8, 1);
  gluPartialDisk(quadric(), 0, 0.5, 8, 0, 0, 90);
  Take();
  EXPECT_THAT(primitives, ElementsAre());

  // These are all real GLU names, but each is given to a setting that does not take it. The
  // setting must report it and keep its old value, which the disk drawn afterwards shows with its
  // 2 * 5 vertices.
  gluQuadricDrawStyle(quadric(), GLU_SMOOTH);
  gluQuadricNormals(quadric(), GLU_FILL);
  gluQuadricOrientation(quadric(), GLU_NONE);
  gluQuadricCallback(quadric(), GLU_TESS_BEGIN, nullptr);
  gluDisk(quadric(), 0, 0.5, 4, 1);
  Take();
  EXPECT_EQ(vertices.size(), 2u * 5) << "still filled, smooth and outside";
  EXPECT_THAT(reported,
              ElementsAre(GLU_INVALID_VALUE, GLU_INVALID_VALUE, GLU_INVALID_VALUE, GLU_INVALID_VALUE, GLU_INVALID_VALUE,
                          GLU_INVALID_ENUM, GLU_INVALID_ENUM, GLU_INVALID_ENUM, GLU_INVALID_ENUM));
}

}  // namespace
}  // namespace zrv::test
