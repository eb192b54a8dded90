// Frames of immediate-mode primitives, each with a colour of its own given before its glBegin, that change in one call
// and then repeat again: the changed frame shows the change, and the frame after it draws every primitive with its own
// vertices and colour, the recordings that the miss passed through left as they were recorded.
#include <string>

#include "opengl/layers/g3/vetch/entries.h"
#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

constexpr uint32_t kColorInput = 1;

struct Flat {
  std::array<float, 4> color;
  std::vector<Position> vertices;
};
using FlatScene = std::vector<Flat>;

// 200 primitives of 180 vertices: some 0x23000 words of immediate packets.
FlatScene FlatSceneOf() {
  FlatScene scene;
  for (uint32_t p = 0; p < 200; ++p) {
    const auto f = static_cast<float>(p);
    Flat flat{{0.1f + 0.004f * f, 0.9f - 0.004f * f, 0.25f + 0.001f * f, 1.0f}, {}};
    const Draw positions = G3VetchTest::DrawOf(p, 180);
    for (size_t v = 0; v + 3 <= positions.positions.size(); v += 3) {
      flat.vertices.push_back({positions.positions[v], positions.positions[v + 1], positions.positions[v + 2]});
    }
    scene.push_back(std::move(flat));
  }
  return scene;
}

// `begin` opens every primitive after the first, which enters the recorder's tables: the quick entry stands for the
// thread's fast slot after a matched glBegin.
// `between` runs after each primitive, with its index.
void SendFlat(const FlatScene& scene, void (*begin)(GLenum) = glBegin,
              const std::function<void(size_t)>& between = nullptr) {
  for (const Flat& flat : scene) {
    glColor4fv(flat.color.data());
    (&flat == &scene.front() ? glBegin : begin)(GL_TRIANGLES);
    for (const Position& v : flat.vertices) glVertex3fv(v.data());
    glEnd();
    if (between) between(static_cast<size_t>(&flat - scene.data()));
  }
}

// A vertex as the engine took it: its position and its colour.
struct Taken {
  std::array<float, 4> position;
  std::array<float, 4> color;
  bool operator==(const Taken&) const = default;
};

class G3VetchMisses : public G3VetchTest {
 protected:
  std::vector<Taken> Frame(const FlatScene& scene, void (*begin)(GLenum) = glBegin,
                           const std::function<void(size_t)>& between = nullptr) {
    RunFrame([&] { SendFlat(scene, begin, between); });
    std::vector<Taken> taken;
    for (const sim::Draw& draw : draws_) {
      for (size_t v = 0; v < draw.vertices.size() && v < draw.inputs.size(); ++v) {
        if (draw.vertices[v].position[0] >= 100) continue;
        taken.push_back({draw.inputs[v][0], draw.inputs[v][kColorInput]});
      }
    }
    return taken;
  }

  static std::vector<Taken> Expected(const FlatScene& scene) {
    std::vector<Taken> expected;
    for (const Flat& flat : scene) {
      for (const Position& v : flat.vertices) expected.push_back({{v[0], v[1], v[2], 1}, flat.color});
    }
    return expected;
  }

  static void ExpectSameVertices(const std::vector<Taken>& seen, const std::vector<Taken>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    const auto [at, _] = std::ranges::mismatch(seen, expected);
    if (at == seen.end()) return;
    const auto index = static_cast<size_t>(at - seen.begin());
    ADD_FAILURE() << "vertex " << index << " (primitive " << index / 180
                  << "): " << ::testing::PrintToString(std::array{at->position, at->color}) << " / "
                  << ::testing::PrintToString(std::array{expected[index].position, expected[index].color});
  }

  bool Replaying() { return Recorder().state == gl::VetchState::kReplay && Recorder().active; }
};

struct Miss {
  const char* name;
  std::function<void(FlatScene&)> apply;
  bool quick = false;  // the frames after it open their primitives through the quick entry
};

class G3VetchMissKinds : public G3VetchMisses, public ::testing::WithParamInterface<Miss> {};

TEST_P(G3VetchMissKinds, TheChangedFrameShowsItAndTheNextDrawsEveryPrimitiveWithItsOwnColour) {
  const FlatScene scene = FlatSceneOf();
  const std::vector<Taken> expected = Expected(scene);
  Frame(scene);
  ExpectSameVertices(Frame(scene), expected);
  for (int frame = 0; frame < 6 && !Replaying(); ++frame) Frame(scene);
  ASSERT_TRUE(Replaying());
  ExpectSameVertices(Frame(scene), expected);

  FlatScene changed = scene;
  GetParam().apply(changed);
  {
    SCOPED_TRACE("changed frame");
    ExpectSameVertices(Frame(changed), Expected(changed));
  }
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame) + " after");
    ExpectSameVertices(Frame(scene, GetParam().quick ? gl::G3VetchBeginQuick : glBegin), expected);
  }
  EXPECT_TRUE(Replaying());
}

INSTANTIATE_TEST_SUITE_P(
    Misses, G3VetchMissKinds,
    ::testing::Values(Miss{"InTheMiddleOfAPrimitive", [](FlatScene& s) { s[40].vertices[10][0] += 0.125f; }},
                      Miss{"AtTheFirstVertex", [](FlatScene& s) { s[40].vertices[0][1] += 0.125f; }},
                      Miss{"OnAColourBetweenPrimitives", [](FlatScene& s) { s[40].color[1] = 0.0625f; }},
                      Miss{"InTwoPrimitives",
                           [](FlatScene& s) {
                             s[40].vertices[10][0] += 0.125f;
                             s[41].vertices[20][0] += 0.125f;
                           }},
                      Miss{"InTheMiddleThenQuickBegins", [](FlatScene& s) { s[40].vertices[10][0] += 0.125f; }, true},
                      Miss{"OnAColourThenQuickBegins", [](FlatScene& s) { s[40].color[1] = 0.0625f; }, true}),
    [](const auto& info) { return info.param.name; });

// A glEnd with no primitive open, between two compared primitives: the error, nothing else drawn or left out, and
// the frames after it replay.
TEST_F(G3VetchMisses, AStrayEndWhileComparingIsAnError) {
  const FlatScene scene = FlatSceneOf();
  const std::vector<Taken> expected = Expected(scene);
  for (int frame = 0; frame < 8 && !Replaying(); ++frame) Frame(scene);
  ASSERT_TRUE(Replaying());
  GLenum error = GL_NO_ERROR;
  const auto strayEnd = [&](size_t p) {
    if (p != 100) return;
    glEnd();
    error = glGetError();
  };
  ExpectSameVertices(Frame(scene, glBegin, strayEnd), expected);
  EXPECT_EQ(error, static_cast<GLenum>(GL_INVALID_OPERATION));
  ExpectSameVertices(Frame(scene), expected);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(Replaying());
}

}  // namespace
}  // namespace zrv::test
