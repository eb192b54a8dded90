// Primitives recorded as blocks of vertices: glBegin and glEnd record and compare through the recorder's entries, and
// a vertex entry of the recording table (here the test's own, as the layer's vertex entries use the recording core)
// stages each vertex in the primitive's block. Replayed, the blocks draw what immediate mode drew.
#include <cstring>

#include "opengl/base/current_context.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/vetch/attribute_calls.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/state/dispatch_table.h"
#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Gt;

void RecordVertex3fv(const GLfloat* v) {
  GlContext& ctx = CurrentContext();
  G3VetchState& own = G3(ctx).vetchState;
  const std::array<GLfloat, 3> position{v[0], v[1], v[2]};
  if (own.openPrimitive == kG3VetchNone) return ctx.immediate->glVertex3fv(v);
  own.attributesSet |= vetch_layout::kPosition3;
  if (!own.blockOpen && !G3VetchOpenFirstBlock(ctx)) return ctx.immediate->glVertex3fv(v);
  std::array<uint32_t, 3> words{};
  std::memcpy(words.data(), v, sizeof words);
  if (!G3VetchStageVertex(ctx, words, v[0], v[1], v[2])) return ctx.immediate->glVertex3fv(v);
  G3VetchAppendWord(ctx, G3VetchVertexCall(position).Word());
}

class G3VetchBlocks : public G3VetchTest {
 protected:
  void SetUp() override {
    G3VetchTest::SetUp();
    VetchEmitDispatchTable(*ctx).glVertex3fv = RecordVertex3fv;
  }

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
