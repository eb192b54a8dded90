// A replayed colour, normal or coordinate call sends nothing and leaves its value in the recording: whatever reads the
// current values afterwards, a query, a list, the next immediate vertex, must find the last call's, at every point
// where the replay stops comparing.
#include <optional>

#include "opengl/layers/common/vetch/recording_record.h"
#include "tests/opengl/layers/g2_vetch/vetch_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Gt;

// The current values as GL reports them.
struct Current {
  std::array<float, 4> colour{};
  std::array<float, 3> normal{};
  std::array<float, 4> texCoord{};
  bool operator==(const Current&) const = default;
};

void PrintTo(const Current& c, std::ostream* out) {
  *out << "colour " << ::testing::PrintToString(c.colour) << " normal " << ::testing::PrintToString(c.normal)
       << " coordinates " << ::testing::PrintToString(c.texCoord);
}

Current Query() {
  Current c;
  glGetFloatv(GL_CURRENT_COLOR, c.colour.data());
  glGetFloatv(GL_CURRENT_NORMAL, c.normal.data());
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, c.texCoord.data());
  return c;
}

// Each vertex's normal and coordinates are made from its position, so that the last call of each is known.
std::array<float, 3> NormalOf(const Seen& v) { return {v.position[1], -v.position[0], 0.5f + v.position[2]}; }
std::array<float, 2> TexCoordOf(const Seen& v) { return {v.position[0] * 2, v.position[1] + 0.25f}; }

Current After(const Seen& v) {
  const auto n = NormalOf(v);
  const auto st = TexCoordOf(v);
  return {.colour = {v.colour[0], v.colour[1], v.colour[2], 1}, .normal = n, .texCoord = {st[0], st[1], 0, 1}};
}

void SendWithAttributes(const Shape& shape) {
  glBegin(shape.mode);
  for (const Seen& v : shape.vertices) {
    const auto n = NormalOf(v);
    const auto st = TexCoordOf(v);
    glTexCoord2f(st[0], st[1]);
    glColor3f(v.colour[0], v.colour[1], v.colour[2]);
    glNormal3f(n[0], n[1], n[2]);
    glVertex3f(v.position[0], v.position[1], v.position[2]);
  }
  glEnd();
}

// Where the frame stops comparing: a query between two shapes, a list called there, a call that differs from the
// recording, a primitive that the recording does not have, or nothing but the frame's end.
enum class Break { kQuery, kList, kChangedColour, kChangedVertex, kExtraPrimitive, kFrameEnd };

struct Case {
  const char* name;
  Break at;
};

const Case kCases[] = {
    {"query", Break::kQuery},
    {"list", Break::kList},
    {"changed_colour", Break::kChangedColour},
    {"changed_vertex", Break::kChangedVertex},
    {"extra_primitive", Break::kExtraPrimitive},
    {"frame_end", Break::kFrameEnd},
};

class CurrentValues : public VetchTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CurrentValues, AfterABreakAreThoseOfTheLastCall) {
  constexpr size_t kMiddle = 29;
  const Scene scene = LargeScene(GL_TRIANGLES, 300, 60);
  // The list's triangle has no colour of its own: it takes the one in force.
  const Shape plain = ShapeOf(GL_TRIANGLES, 71, 3);
  glNewList(1, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  for (const Seen& v : plain.vertices) glVertex3f(v.position[0], v.position[1], v.position[2]);
  glEnd();
  glEndList();

  const Break at = GetParam().at;
  for (int frame = 1; frame <= 6; ++frame) {
    SCOPED_TRACE(frame);
    const bool replayed = frame >= 5;
    Scene drawn = scene;
    if (replayed && at == Break::kChangedColour) drawn.shapes[kMiddle].vertices.back().colour = {0.75f, 0.125f, 1, 1};
    if (replayed && at == Break::kChangedVertex) drawn.shapes[kMiddle].vertices[120].position[1] += 0.0625f;
    std::optional<Current> inFrame;
    std::optional<Current> afterList;
    const FrameSeen seen = RunFrame([&] {
      for (size_t s = 0; s < drawn.shapes.size(); ++s) {
        SendWithAttributes(drawn.shapes[s]);
        if (s != kMiddle) continue;
        if (at == Break::kQuery) inFrame = Query();
        if (at == Break::kList) {
          glCallList(1);
          afterList = Query();
        }
      }
      if (at == Break::kExtraPrimitive) {
        glBegin(GL_TRIANGLES);
        for (const Seen& v : plain.vertices) glVertex3f(v.position[0], v.position[1], v.position[2]);
        glEnd();
      }
    });
    if (frame == 4) {
      EXPECT_EQ(Recorder().state, VetchState::kReplay);
    }
    if (replayed) {
      EXPECT_THAT(seen.calls, Gt(0u));
    }

    const Current middle = After(drawn.shapes[kMiddle].vertices.back());
    const Current last = After(drawn.shapes.back().vertices.back());
    if (inFrame) {
      EXPECT_EQ(*inFrame, middle);
    }
    if (afterList) {
      EXPECT_EQ(*afterList, middle);
    }
    EXPECT_EQ(Query(), last);

    Primitives expected = Expected(drawn);
    if (at == Break::kList || at == Break::kExtraPrimitive) {
      std::vector<Seen> vertices = plain.vertices;
      const auto& colour = (at == Break::kList ? middle : last).colour;
      for (Seen& v : vertices) v.colour = colour;
      const Primitives extra = ExpectedOf(GL_TRIANGLES, vertices);
      const auto place =
          at == Break::kList ? expected.begin() + static_cast<ptrdiff_t>((kMiddle + 1) * 100) : expected.end();
      expected.insert(place, extra.begin(), extra.end());
    }
    ExpectSame(seen.primitives, expected);
  }
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

INSTANTIATE_TEST_SUITE_P(Breaks, CurrentValues, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An immediate primitive after the replayed frame starts from the values that the frame's last calls left.
TEST_F(VetchTest, TheNextFramesFirstVertexTakesTheReplayedFramesLastColour) {
  const Scene scene = LargeScene(GL_TRIANGLES, 300, 60);
  for (int frame = 1; frame <= 5; ++frame)
    RunFrame([&] {
      for (const Shape& shape : scene.shapes) SendWithAttributes(shape);
    });
  ASSERT_EQ(Recorder().state, VetchState::kReplay);
  const Current last = After(scene.shapes.back().vertices.back());
  Shape plain = ShapeOf(GL_TRIANGLES, 71, 3);
  plain.keepColour = true;
  const FrameSeen seen = RunFrame([&] {
    glBegin(GL_TRIANGLES);
    for (const Seen& v : plain.vertices) glVertex3f(v.position[0], v.position[1], v.position[2]);
    glEnd();
  });
  ASSERT_EQ(seen.primitives.size(), 1u);
  for (const Seen& v : seen.primitives[0]) EXPECT_EQ(v.colour, last.colour);
  EXPECT_EQ(Query(), last);
}

}  // namespace
}  // namespace zrv::test
