// Texture coordinates given by every form of glMultiTexCoord while a vertex program is in force on the fourth
// generation, by a context alone and by one that shares its objects with another: the program shows each vertex's
// coordinates as its colour, and the card draws every cell's square as the software rasteriser does.
#include <GL/glext.h>

#include <array>
#include <string>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

// This must stay the unit that the vertex program reads as vertex.texcoord[1]; coordinates given
// to another unit would not reach the colour.
constexpr GLenum kUnit = GL_TEXTURE1_ARB;
constexpr int kCells = 8;  // Along each side.
constexpr WindowArea kGridArea = {40, 30, 160, 160};

// The coordinates of unit 1 an eighth as strong, so that whole numbers make colours.
constexpr char kCoordinatesAsColour[] = R"(!!ARBvp1.0
PARAM mvp[4] = { state.matrix.mvp };
DP4 result.position.x, mvp[0], vertex.position;
DP4 result.position.y, mvp[1], vertex.position;
DP4 result.position.z, mvp[2], vertex.position;
DP4 result.position.w, mvp[3], vertex.position;
MUL result.color, vertex.texcoord[1], 0.125;
END
)";

// Converts all four values even for a form that reads fewer. The array is a temporary that lives
// until the end of the full expression, so a caller may pass its data() straight to a command,
// which reads the values before it returns, but must not keep the pointer.
template <typename T>
std::array<T, 4> As(const float* v) {
  return {static_cast<T>(v[0]), static_cast<T>(v[1]), static_cast<T>(v[2]), static_cast<T>(v[3])};
}

// One form of the command, given (s, t, r, q) in whole numbers; the forms of fewer components leave the rest to GL.
using Give = void (*)(const gl::DispatchTable& e, const float* v);
// The lambdas capture nothing, so that they convert to plain function pointers in a constant
// table; the commands therefore come in as an argument. A form's place in the table is also its
// cell in the grid.
constexpr Give kForms[] = {
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord1dARB(kUnit, v[0]); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord1dvARB(kUnit, As<GLdouble>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord1fARB(kUnit, v[0]); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord1fvARB(kUnit, v); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord1iARB(kUnit, GLint(v[0])); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord1ivARB(kUnit, As<GLint>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord1sARB(kUnit, GLshort(v[0])); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord1svARB(kUnit, As<GLshort>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord2dARB(kUnit, v[0], v[1]); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord2dvARB(kUnit, As<GLdouble>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord2fARB(kUnit, v[0], v[1]); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord2fvARB(kUnit, v); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord2iARB(kUnit, GLint(v[0]), GLint(v[1])); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord2ivARB(kUnit, As<GLint>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord2sARB(kUnit, GLshort(v[0]), GLshort(v[1])); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord2svARB(kUnit, As<GLshort>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord3dARB(kUnit, v[0], v[1], v[2]); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord3dvARB(kUnit, As<GLdouble>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord3fARB(kUnit, v[0], v[1], v[2]); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord3fvARB(kUnit, v); },
    [](const gl::DispatchTable& e, const float* v) {
      e.glMultiTexCoord3iARB(kUnit, GLint(v[0]), GLint(v[1]), GLint(v[2]));
    },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord3ivARB(kUnit, As<GLint>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) {
      e.glMultiTexCoord3sARB(kUnit, GLshort(v[0]), GLshort(v[1]), GLshort(v[2]));
    },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord3svARB(kUnit, As<GLshort>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord4dARB(kUnit, v[0], v[1], v[2], v[3]); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord4dvARB(kUnit, As<GLdouble>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord4fARB(kUnit, v[0], v[1], v[2], v[3]); },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord4fvARB(kUnit, v); },
    [](const gl::DispatchTable& e, const float* v) {
      e.glMultiTexCoord4iARB(kUnit, GLint(v[0]), GLint(v[1]), GLint(v[2]), GLint(v[3]));
    },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord4ivARB(kUnit, As<GLint>(v).data()); },
    [](const gl::DispatchTable& e, const float* v) {
      e.glMultiTexCoord4sARB(kUnit, GLshort(v[0]), GLshort(v[1]), GLshort(v[2]), GLshort(v[3]));
    },
    [](const gl::DispatchTable& e, const float* v) { e.glMultiTexCoord4svARB(kUnit, As<GLshort>(v).data()); },
};
// A form past the last cell would have its square above the top of the view, where clipping
// removes it. The 32 forms fill the lower four of the eight rows.
static_assert(std::size(kForms) <= kCells * kCells);

// The parameter tells whether a second context shares the drawing context's objects.
class ProgramCoordinates : public TwoRoads, public ::testing::WithParamInterface<bool> {
 protected:
  // The watcher counts quads and not draws, since one decoded draw may hold several squares. Quads
  // without exported values are left out.
  ProgramCoordinates() : TwoRoads(kGridArea, sim::Generation::kG4) {
    watcher_ = [this](const sim::Draw& draw) {
      if (draw.primitive == sim::Primitive::kQuads && !draw.exported.empty()) squares_ += draw.Primitives().size();
    };
  }

  bool Shares() const { return GetParam(); }

  // Each form's square in a cell of its own, its corners' coordinates apart.
  void Grid(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.25f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The second context is never made current here: it matters only as a partner in sharing. It
    // joins before the program object is made, and lives until the last square has been given.
    HGLRC other = nullptr;
    if (Shares()) {
      other = wglCreateContext(dc());
      ASSERT_TRUE(wglShareLists(context(), other));
    }
    GLuint name = 0;
    ext.glGenProgramsARB(1, &name);
    ext.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, name);
    // The length leaves out the array's closing null, which is no part of the program's text.
    ext.glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, sizeof(kCoordinatesAsColour) - 1,
                           kCoordinatesAsColour);
    glEnable(GL_VERTEX_PROGRAM_ARB);
    const float side = 2.0f / kCells;
    for (size_t cell = 0; cell < std::size(kForms); ++cell) {
      // The view runs from -1 to 1, so a cell is 0.25 wide, and a margin of 0.02 on each side
      // keeps neighbours apart. Cell 9 lies in column 1 of row 1: x0 = -1 + 0.25 + 0.02 = -0.73
      // and x1 = -0.73 + 0.21 = -0.52, while the next square starts at -0.48.
      const float x0 = -1 + side * (cell % kCells) + 0.02f, y0 = -1 + side * (cell / kCells) + 0.02f;
      const float x1 = x0 + side - 0.04f, y1 = y0 + side - 0.04f;
      const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      glBegin(GL_QUADS);
      for (int corner = 0; corner < 4; ++corner) {
        // Corner 0 has (1, 5, 2, 4) and corner 3 has (4, 2, 3, 7). Whole numbers pass through
        // GLint and GLshort unchanged, and an eighth of 1 to 7 is 0.125 to 0.875, so no colour is
        // clamped. A form of one component leaves t and r at 0, hence no green or blue.
        const float strq[4] = {float(1 + corner), float(5 - corner), float(2 + corner % 2), float(4 + corner)};
        // The coordinates must come before the vertex, which takes whatever is current when it is
        // given.
        kForms[cell](ext, strq);
        glVertex2fv(corners[corner]);
      }
      glEnd();
    }
    glDisable(GL_VERTEX_PROGRAM_ARB);
    if (other != nullptr) {
      EXPECT_TRUE(wglDeleteContext(other));
    }
  }

  size_t squares_ = 0;  // that the card's vertex programs made
};

TEST_P(ProgramCoordinates, EveryFormGivesTheCoordinatesThatTheSoftwareDraws) {
  const Program grid = [this](int width, int height) { Grid(width, height); };
  const sim::Image software = Picture(false, grid);
  // Both pictures run the same grid, so each run makes its own program and, when sharing, its own
  // second context.
  const sim::Image hardware = Picture(true, grid);
  EXPECT_LE(ShareDiffering(hardware, software), kMostDiffering);
  // The pictures would also agree if the processor drew the squares for the card, so the count is
  // checked too: one quad for each form over the whole test.
  EXPECT_EQ(squares_, std::size(kForms)) << "a square was lost, doubled or left to the processor";
}

// Bool() gives false and then true, so the test runs once alone and once sharing.
INSTANTIATE_TEST_SUITE_P(Contexts, ProgramCoordinates, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SharingObjects" : "Alone"; });

}  // namespace
}  // namespace zrv::test
