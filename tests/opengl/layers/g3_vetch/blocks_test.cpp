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

}  // namespace
}  // namespace zrv::test
