// Primitives recorded as blocks of vertices: glBegin, glVertex and glEnd record and compare through the recorder's
// entries, and each vertex is staged in the primitive's block. Replayed, the blocks draw what immediate mode drew.
#include "opengl/layers/g3/draw/array_streams.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/vetch/record.h"
#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using g3::InputKind;
using g3::StreamLayout;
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

// Primitives of every mode as the card takes them: points, lines, triangles and quads by their positions, a polygon
// as the triangles of its fan, so that a polygon cut into two blocks about its first vertex draws the same.
class G3VetchModes : public G3VetchTest {
 protected:
  Primitives Shapes(const std::function<void()>& calls) {
    RunFrame(calls);
    Primitives shapes;
    for (const sim::Draw& draw : draws_) {
      if (std::ranges::all_of(draw.vertices, [](const sim::DrawVertex& v) { return v.position[0] >= 100; })) continue;
      for (const auto& each : draw.Primitives()) {
        std::vector<Position> positions;
        for (const sim::DrawVertex& v : each) positions.push_back({v.position[0], v.position[1], v.position[2]});
        if (draw.primitive != sim::Primitive::kPolygon) {
          shapes.push_back(std::move(positions));
          continue;
        }
        for (size_t k = 2; k < positions.size(); ++k) shapes.push_back({positions[0], positions[k - 1], positions[k]});
      }
    }
    return shapes;
  }

  // `count` vertices of one primitive about (x, y), each with a colour of its own; a fan turns about the first.
  // Vertex `moved`, if any, is drawn elsewhere.
  static void Primitive(GLenum mode, uint32_t count, float x, float y, uint32_t moved = UINT32_MAX) {
    glBegin(mode);
    for (uint32_t v = 0; v < count; ++v) {
      const auto f = static_cast<float>(v);
      glColor4f(0.0003f * f, 0.5f, 1.0f - 0.0002f * f, 1.0f);
      const bool centre = mode == GL_TRIANGLE_FAN && v == 0;
      const float dy = v == moved ? 0.125f : 0.0f;
      glVertex3f(centre ? x : x + 0.0007f * f, dy + (centre ? y : y + 0.03f * static_cast<float>(v % 2)), 0.0001f * f);
    }
    glEnd();
  }

  void ExpectReplayDrawsAsImmediate(const std::function<void()>& calls) {
    Shapes(calls);
    const Primitives immediate = Shapes(calls);
    ASSERT_FALSE(immediate.empty());
    for (int f = 0; f < 5; ++f) {
      SCOPED_TRACE(f);
      ExpectSame(Shapes(calls), immediate);
    }
    EXPECT_EQ(Recorder().state, VetchState::kReplay);
    EXPECT_TRUE(Recorder().active);
  }
};

// Runs of small primitives of every mode and of counts with and without vertices left over, which may be recorded
// as the primitive they draw and merge with the one before: each draws its own shapes, and no vertex left over
// shifts the next primitive's.
TEST_F(G3VetchModes, SmallPrimitivesOfEveryModeReplayAsDrawn) {
  const Scene draws = LargeScene();
  ExpectReplayDrawsAsImmediate([&] {
    Send(draws);
    for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; ++mode) {
      for (uint32_t count = 2; count <= 7; ++count) {
        for (int again = 0; again < 2; ++again) {
          Primitive(mode, count, -0.9f + 0.18f * static_cast<float>(mode), -0.8f + 0.2f * static_cast<float>(count));
        }
      }
    }
  });
}

// Primitives of every mode whose vertices do not fit one block: each block's draw ends on a whole primitive, and the
// next one goes on from the vertices the rest needs (a loop is closed at its end).
TEST_F(G3VetchModes, PrimitivesLargerThanABlockReplayAsDrawn) {
  const Scene draws = LargeScene(30);
  ExpectReplayDrawsAsImmediate([&] {
    Send(draws);
    for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; ++mode) {
      Primitive(mode, 2501, -0.95f, -0.9f + 0.18f * static_cast<float>(mode));
    }
  });
}

// A vertex that changes in a later block of a primitive larger than one: the changed frame draws the primitive with
// it, the blocks before it as they were recorded, and the frame after draws the recorded primitive again.
class G3VetchLaterBlocks : public G3VetchModes, public ::testing::WithParamInterface<GLenum> {};

TEST_P(G3VetchLaterBlocks, AChangeInALaterBlockOfAPrimitiveShowsInItsFrame) {
  const Scene draws = LargeScene();
  const GLenum mode = GetParam();
  const auto frame = [&](uint32_t moved) {
    return [&draws, mode, moved] {
      Send(draws);
      Primitive(mode, 2501, -0.95f, 0.5f, moved);
    };
  };
  Shapes(frame(UINT32_MAX));
  const Primitives changed = Shapes(frame(2400));
  const Primitives immediate = Shapes(frame(UINT32_MAX));
  for (int f = 0; f < 6 && !(Recorder().state == VetchState::kReplay && Recorder().active); ++f) {
    ExpectSame(Shapes(frame(UINT32_MAX)), immediate);
  }
  ASSERT_EQ(Recorder().state, VetchState::kReplay);
  ExpectSame(Shapes(frame(UINT32_MAX)), immediate);
  ExpectSame(Shapes(frame(2400)), changed);
  ExpectSame(Shapes(frame(UINT32_MAX)), immediate);
}

INSTANTIATE_TEST_SUITE_P(Modes, G3VetchLaterBlocks,
                         ::testing::Values(GLenum{GL_TRIANGLE_STRIP}, GLenum{GL_LINE_LOOP}, GLenum{GL_POLYGON}));

// A primitive larger than one block in which a call comes that its layout cannot carry (a vertex of two components
// among those of three): recording stops there, and the frame that records draws the blocks that filled before it as
// well as the rest of the primitive, as every frame after does.
TEST_F(G3VetchModes, APrimitiveLeftAfterItsFirstBlockFilledDrawsWhole) {
  const Scene draws = LargeScene();
  ExpectReplayDrawsAsImmediate([&] {
    Send(draws);
    glBegin(GL_TRIANGLE_STRIP);
    for (uint32_t v = 0; v < 3000; ++v) {
      const auto f = static_cast<float>(v);
      glColor4f(0.0003f * f, 0.5f, 1.0f - 0.0002f * f, 1.0f);
      const float x = -0.95f + 0.0006f * f, y = 0.5f + 0.03f * static_cast<float>(v % 2);
      if (v == 2700) {
        glVertex2f(x, y);
      } else {
        glVertex3f(x, y, 0);
      }
    }
    glEnd();
  });
}

// An array draw whose streams the block cannot describe (none at all, or a coordinate set of another unit) is left to
// the caller before any video memory is taken for its vertices.
TEST_F(G3VetchBlocks, AVertexBufferDrawThatCannotBeDescribedTakesNoVideoMemory) {
  const Scene draws = LargeScene();
  StreamLayout none;
  StreamLayout otherUnit;
  otherUnit.count = 2;
  otherUnit.inputs[1] = {.kind = InputKind::kTexCoord, .unit = 1, .constant = true, .components = 4};
  uint32_t tried = 0;
  for (int f = 0; f < 4; ++f) {
    RunFrame([&] {
      Send(draws);
      if (Recorder().state != VetchState::kRecord || !Recorder().active) return;
      StreamLayout& layout = G3(*ctx).arrayStreams->layout;
      const StreamLayout kept = layout;
      for (const StreamLayout& undescribed : {none, otherUnit}) {
        const uint64_t taken = Recorder().extraWords;
        const uint32_t at = Recorder().copyWrite;
        layout = undescribed;
        uint32_t* out = nullptr;
        EXPECT_EQ(G3VetchRecordVertexBufferDraw(*ctx, out, GL_TRIANGLES, 3, 3, 9, 0), 1u);
        layout = kept;
        EXPECT_EQ(Recorder().extraWords, taken);
        EXPECT_EQ(Recorder().copyWrite, at);
        EXPECT_EQ(out, nullptr);
        tried += 1;
      }
    });
  }
  EXPECT_THAT(tried, Gt(0u));
}

}  // namespace
}  // namespace zrv::test
