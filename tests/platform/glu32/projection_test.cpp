// The matrices that GLU builds, read back from GL, and the mapping between object and window coordinates.
#include <GL/glu.h>
#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <string_view>

#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAreArray;
using testing::Pointwise;
using Matrix = std::array<double, 16>;

// Each test hands GLU a call and compares what comes back from GL or through the output pointers
// with values worked out by hand. Matrices are sixteen doubles in GL's column order, so a
// translation stands in elements 12 to 14 and the bottom row in 3, 7, 11 and 15.
class Projection : public WglTest {
 protected:
  void SetUp() override { Start(); }

  // What the call does to an identity matrix of the stack.
  template <typename Call>
  Matrix Built(GLenum stack, Call call) {
    glMatrixMode(stack);
    // GLU multiplies onto the top of the selected stack, so the mode has to be chosen and the
    // identity loaded before the call. Only then is the result the call's own matrix and not a
    // product with an earlier one.
    glLoadIdentity();
    call();
    Matrix matrix;
    glGetDoublev(stack == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, matrix.data());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    return matrix;
  }
};

// Single-precision matrices inside the driver.
auto Near(const Matrix& expected) { return Pointwise(DoubleNear(1e-6), expected); }

TEST_F(Projection, PerspectiveAndOrthographicMatricesHaveTheirWorkedValues) {
  // The cotangent of half of 90 degrees is 1, which the aspect of 2 halves to 0.5 for x. Depth
  // gives (3 + 1) / (1 - 3) = -2 and 2 * 3 * 1 / (1 - 3) = -3.
  EXPECT_THAT(Built(GL_PROJECTION, [] { gluPerspective(90, 2, 1, 3); }),
              Near({0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}));
  EXPECT_THAT(Built(GL_PROJECTION, [] { gluPerspective(60, 1, 1, 10); }),
              Near({std::sqrt(3.0), 0, 0, 0, 0, std::sqrt(3.0), 0, 0, 0, 0, -11.0 / 9, -1, 0, 0, -20.0 / 9, 0}));
  // Width 4 scales x by 2 / 4 and height 2 scales y by 2 / 2, and both centres move to the origin
  // by -1. The z of -1 comes from the implied near and far of -1 and 1.
  EXPECT_THAT(Built(GL_PROJECTION, [] { gluOrtho2D(0, 4, 0, 2); }),
              Near({0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1}));
}

TEST_F(Projection, AViewWithoutExtentLeavesTheMatrixAlone) {
  const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Equal near and far, a zero aspect and a zero angle would each lead to a division by zero. The
  // call must return without multiplying, and Built() also checks that no GL error is left behind.
  EXPECT_THAT(Built(GL_PROJECTION, [] { gluPerspective(90, 1, 2, 2); }), Near(identity));
  EXPECT_THAT(Built(GL_PROJECTION, [] { gluPerspective(90, 0, 1, 2); }), Near(identity));
  EXPECT_THAT(Built(GL_PROJECTION, [] { gluPerspective(0, 1, 1, 2); }), Near(identity));
}

TEST_F(Projection, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ) {
  EXPECT_THAT(Built(GL_MODELVIEW, [] { gluLookAt(0, 0, 5, 0, 0, 0, 0, 1, 0); }),
              Near({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}));
  // From +x towards the origin with +z up: +y is to the right, +z up, and the origin one unit ahead.
  EXPECT_THAT(Built(GL_MODELVIEW, [] { gluLookAt(1, 0, 0, 0, 0, 0, 0, 0, 1); }),
              Near({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 1}));
  // An up that is not square to the view is made so.
  EXPECT_THAT(Built(GL_MODELVIEW, [] { gluLookAt(0, 0, 0, 0, 0, -2, 0, 3, 1); }),
              Near({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(Projection, PickMatrixMagnifiesTheRegionToTheWholeView) {
  GLint viewport[4] = {0, 0, 100, 50};
  // The scale is 100 / 4 in x and 50 / 2 in y. The shift is (100 - 2 * 10) / 4 = 20 and (50 - 2 *
  // 20) / 2 = 5, which brings the picked centre to the middle of the view.
  EXPECT_THAT(Built(GL_PROJECTION, [&] { gluPickMatrix(10, 20, 4, 2, viewport); }),
              Near({25, 0, 0, 0, 0, 25, 0, 0, 0, 0, 1, 0, 20, 5, 0, 1}));
  EXPECT_THAT(Built(GL_PROJECTION, [&] { gluPickMatrix(10, 20, 0, 2, viewport); }),
              Near({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(Projection, ProjectAndUnprojectAreEachOthersInverse) {
  const Matrix model = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const Matrix projection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};  // gluPerspective(90, 1, 1, 3)
  const GLint viewport[4] = {10, 20, 200, 100};
  std::array<double, 3> window{}, object{};
  ASSERT_TRUE(gluProject(0.5, -0.5, -2, model.data(), projection.data(), viewport, &window[0], &window[1], &window[2]));
  // Clip space holds (0.5, -0.5, 1) with w = 2, so the divided point is (0.25, -0.25, 0.5). The
  // viewport then gives 10 + 200 * 1.25 / 2 = 135 and 20 + 100 * 0.75 / 2 = 57.5, and depth
  // becomes 1.5 / 2.
  EXPECT_THAT(window, Pointwise(DoubleNear(1e-12), std::array{135.0, 57.5, 0.75}));
  ASSERT_TRUE(
      gluUnProject(135, 57.5, 0.75, model.data(), projection.data(), viewport, &object[0], &object[1], &object[2]));
  EXPECT_THAT(object, Pointwise(DoubleNear(1e-12), std::array{0.5, -0.5, -2.0}));

  // A moved and turned model goes there and back too.
  const Matrix turned = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0.25, 0, -1.5, 1};
  ASSERT_TRUE(
      gluProject(0.1, 0.2, -0.3, turned.data(), projection.data(), viewport, &window[0], &window[1], &window[2]));
  ASSERT_TRUE(gluUnProject(window[0], window[1], window[2], turned.data(), projection.data(), viewport, &object[0],
                           &object[1], &object[2]));
  EXPECT_THAT(object, Pointwise(DoubleNear(1e-12), std::array{0.1, 0.2, -0.3}));
}

TEST_F(Projection, APointThatCannotBeMappedIsRefused) {
  const Matrix model = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const Matrix projection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
  const Matrix flat = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const GLint viewport[4] = {0, 0, 64, 64};
  double x = 7, y = 7, z = 7;
  // This projection sets w to -z, so a point at z = 0 would be divided by zero.
  EXPECT_FALSE(gluProject(1, 1, 0, model.data(), projection.data(), viewport, &x, &y, &z)) << "in the eye's plane";
  EXPECT_FALSE(gluUnProject(1, 1, 0.5, flat.data(), projection.data(), viewport, &x, &y, &z)) << "singular";
  // One of the sevens is looked at after both refusals, to show that a failed call leaves its
  // output as it was.
  EXPECT_EQ(x, 7);
}

TEST_F(Projection, AProgramThatLoadsTheLibraryByNameFindsTheSameCalls) {
  const HMODULE library = LoadLibraryA("GLU32.DLL");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(GetProcAddress(library, "gluPerspective"), reinterpret_cast<FARPROC>(&gluPerspective));
  EXPECT_EQ(GetProcAddress(library, "gluTessVertex"), reinterpret_cast<FARPROC>(&gluTessVertex));
  // Windows ignores the case of a module name and adds .dll to one without an extension, so both
  // spellings must lead to one module.
  EXPECT_EQ(GetModuleHandleA("glu32"), library);
}

TEST(Strings, EveryErrorOfGlAndGluHasItsText) {
  // A null result becomes a text of its own, because building a string_view from a null pointer is
  // undefined. The view also makes the comparisons go by characters and not by addresses.
  const auto text = [](GLenum error) {
    const GLubyte* found = gluErrorString(error);
    return found != nullptr ? std::string_view(reinterpret_cast<const char*>(found)) : "(none)";
  };
  EXPECT_EQ(text(GL_NO_ERROR), "no error");
  EXPECT_EQ(text(GL_INVALID_ENUM), "invalid enumerant");
  EXPECT_EQ(text(GL_STACK_UNDERFLOW), "stack underflow");
  EXPECT_EQ(text(GL_OUT_OF_MEMORY), "out of memory");
  EXPECT_EQ(text(GLU_INVALID_VALUE), "invalid value");
  EXPECT_EQ(text(GLU_INCOMPATIBLE_GL_VERSION), "incompatible GL version");
  for (GLenum error = GLU_TESS_ERROR1; error <= GLU_TESS_ERROR6; ++error) EXPECT_NE(text(error), "(none)");
  EXPECT_EQ(text(GLU_TESS_ERROR7), "(none)");
  EXPECT_EQ(text(0x1234), "(none)");
}

TEST(Strings, TheLibraryGivesItsVersionAndNoExtensions) {
  EXPECT_STREQ(reinterpret_cast<const char*>(gluGetString(GLU_VERSION)), "1.2");
  EXPECT_STREQ(reinterpret_cast<const char*>(gluGetString(GLU_EXTENSIONS)), "");
  EXPECT_EQ(gluGetString(GL_VENDOR), nullptr);
}

}  // namespace
}  // namespace zrv::test
