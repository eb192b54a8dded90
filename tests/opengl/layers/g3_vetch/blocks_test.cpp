// Primitives recorded as blocks of vertices: glBegin, glVertex and glEnd record and compare through the recorder's
// entries, and each vertex is staged in the primitive's block. Replayed, the blocks draw what immediate mode drew.
#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Gt;

class G3VetchBlocks : public G3VetchTest {
 protected:
  // A large frame of draws, then primitives of immediate mode.
  void Frame(const Scene& draws, const std::vector<Draw>& primitives) {
    Send(draws);
    for (const Draw& primitive : primitives) {
      glBegin(primitive.mode);
      for (size_t v = 0; v < primitive.positions.size(); v += 3) glVertex3fv(&primitive.positions[v]);
      glEnd();
    }
  }
};

TEST_F(G3VetchBlocks, RecordedPrimitivesReplayAsTheyWereDrawn) {
  const Scene draws = LargeScene();
  std::vector<Draw> primitives;
  for (uint32_t p = 0; p < 12; ++p) primitives.push_back(DrawOf(100 + p, 6));
  Scene all = draws;
  all.insert(all.end(), primitives.begin(), primitives.end());
  uint32_t calls = 0;
  for (int f = 0; f < 7; ++f) {
    const FrameSeen seen = RunFrame([&] { Frame(draws, primitives); });
    ExpectSame(seen.primitives, Expected(all));
    if (f >= 5) {
      calls += seen.calls;
      // Every vertex came from the recording, the primitives' in one draw of their merged block.
      EXPECT_EQ(seen.packetDraws, 0u);
      EXPECT_EQ(seen.draws, draws.size() + 1);
    }
  }
  EXPECT_THAT(calls, Gt(0u));
  EXPECT_EQ(Recorder().state, VetchState::kReplay);
  EXPECT_TRUE(Recorder().active);
}

TEST_F(G3VetchBlocks, AVertexThatChangesShowsInItsFrame) {
  const Scene draws = LargeScene();
  std::vector<Draw> primitives;
  for (uint32_t p = 0; p < 12; ++p) primitives.push_back(DrawOf(100 + p, 6));
  for (int f = 0; f < 6; ++f) RunFrame([&] { Frame(draws, primitives); });
  std::vector<Draw> changed = primitives;
  changed[5].positions[4] += 0.25f;
  Scene all = draws;
  all.insert(all.end(), changed.begin(), changed.end());
  ExpectSame(RunFrame([&] { Frame(draws, changed); }).primitives, Expected(all));
}

// Blocks drawn into the window, as the card rasterises them.
class G3VetchPictures : public G3VetchTest {
 protected:
  G3VetchPictures() { config.adapter.rasterises = true; }
};

// A flat polygon takes the colour of its first vertex, independent triangles that of their last: a polygon of three
// vertices, recorded and replayed, keeps its first vertex's colour under flat shading, as the same triangle of a fan
// or a strip keeps its last.
TEST_F(G3VetchPictures, AFlatPolygonOfThreeVerticesKeepsItsFirstVertexColour) {
  const Scene draws = LargeScene();
  struct Case {
    GLenum mode;
    uint32_t colour;  // the pixel in the middle, as RGBA bytes
  };
  for (const Case& c :
       {Case{GL_POLYGON, 0xFF0000FF}, Case{GL_TRIANGLE_FAN, 0xFFFF0000}, Case{GL_TRIANGLE_STRIP, 0xFFFF0000}}) {
    SCOPED_TRACE(c.mode);
    uint32_t pixel = 0;
    const auto frame = [&] {
      glShadeModel(GL_FLAT);
      Send(draws);
      glBegin(c.mode);
      glColor3f(1, 0, 0);
      glVertex2f(-0.8f, -0.8f);
      glColor3f(0, 1, 0);
      glVertex2f(0.8f, -0.8f);
      glColor3f(0, 0, 1);
      glVertex2f(0, 0.8f);
      glEnd();
      glReadPixels(32, 28, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
      glShadeModel(GL_SMOOTH);
    };
    for (int f = 0; f < 7; ++f) {
      SCOPED_TRACE(f);
      RunFrame(frame);
      EXPECT_EQ(pixel, c.colour);
    }
    EXPECT_EQ(Recorder().state, VetchState::kReplay);
    EXPECT_TRUE(Recorder().active);
  }
}

}  // namespace
}  // namespace zrv::test
