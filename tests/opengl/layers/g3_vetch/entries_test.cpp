// Frames of immediate-mode primitives that repeat: coloured and textured ones, and lit ones with a material of their
// own, large enough to be recorded. Every replayed frame gives the card the vertices and materials of the frame that
// immediate mode drew, and a vertex, colour or material that changes shows in the frame it changes in.
#include <GL/glext.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "opengl/base/current_context.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/layers/g3/vetch/entries.h"
#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Gt;

constexpr uint32_t kFrontDiffuse = 0x8D0;

struct Vertex {
  std::array<float, 3> position;
  std::array<float, 4> color;
  std::array<float, 3> normal;
  std::array<float, 2> texCoord;
};

struct Primitive {
  bool lit = false;
  std::array<float, 4> diffuse{};
  std::vector<Vertex> vertices;
};

using ImmediateScene = std::vector<Primitive>;

// 120 primitives of 120 vertices, half of them lit: some 0x23000 words of immediate packets.
ImmediateScene SceneOf(uint32_t primitives = 120, uint32_t vertices = 120) {
  ImmediateScene scene;
  for (uint32_t p = 0; p < primitives; ++p) {
    Primitive primitive{.lit = p % 2 == 1};
    const auto f = static_cast<float>(p);
    primitive.diffuse = {0.25f + 0.005f * f, 0.5f, 0.75f - 0.005f * f, 1.0f};
    const Draw positions = G3VetchTest::DrawOf(p, vertices);
    for (uint32_t v = 0; v < vertices; ++v) {
      const auto g = static_cast<float>(v);
      primitive.vertices.push_back(
          {{positions.positions[3 * v], positions.positions[3 * v + 1], positions.positions[3 * v + 2]},
           {0.003f * g, 1.0f - 0.004f * g, 0.5f, 0.25f + 0.002f * f},
           {0.0f, 0.6f, 0.8f},
           {0.01f * g, 0.007f * f}});
    }
    scene.push_back(std::move(primitive));
  }
  return scene;
}

void SendPrimitive(const Primitive& primitive) {
  if (primitive.lit) {
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, primitive.diffuse.data());
  } else {
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
  }
  glBegin(GL_TRIANGLES);
  for (const Vertex& v : primitive.vertices) {
    if (primitive.lit) {
      glNormal3fv(v.normal.data());
    } else {
      glColor4fv(v.color.data());
      glTexCoord2fv(v.texCoord.data());
    }
    glVertex3fv(v.position.data());
  }
  glEnd();
}

void SendImmediate(const ImmediateScene& scene) {
  for (const Primitive& primitive : scene) SendPrimitive(primitive);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
}

// A vertex as the vertex engine took it (its inputs: the position first, then the colour of an unlit primitive), with
// the front diffuse material of its draw.
constexpr uint32_t kColorInput = 1;
struct Seen {
  std::array<std::array<float, 4>, 32> inputs;
  std::array<uint32_t, 4> diffuse{};
  // A byte colour that a recorded element keeps is each byte times the float nearest 1/255, which may lie one unit in
  // the last place from the byte over 255 that the packed colour register gives the immediate road.
  bool operator==(const Seen& other) const {
    for (size_t i = 0; i < inputs.size(); ++i) {
      for (size_t c = 0; c < 4; ++c) {
        const auto a = std::bit_cast<int32_t>(inputs[i][c]), b = std::bit_cast<int32_t>(other.inputs[i][c]);
        if (a != b && (i != kColorInput || std::abs(int64_t{a} - b) > 1)) return false;
      }
    }
    return diffuse == other.diffuse;
  }
};

class G3VetchEntries : public G3VetchTest {
 protected:
  void SetUp() override {
    G3VetchTest::SetUp();
    const std::array<uint32_t, 4> texels{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glEnable(GL_LIGHT0);
    Settle();
  }

  // The inputs that the vertex engine reads: the position, then the normal of a lit primitive, or the colour and the
  // coordinates of an unlit one. Those that the primitive's layout does not name hold whatever was last written.
  std::vector<Seen> Frame(const std::function<void()>& calls, const std::function<uint32_t(size_t)>& used) {
    RunFrame(calls);
    std::vector<Seen> seen;
    for (const sim::Draw& draw : draws_) {
      std::array<uint32_t, 4> diffuse{};
      for (uint32_t i = 0; i < 4; ++i) {
        const auto at = draw.registers.find(kFrontDiffuse + i);
        diffuse[i] = at != draw.registers.end() ? at->second : 0;
      }
      for (size_t v = 0; v < draw.vertices.size() && v < draw.inputs.size(); ++v) {
        if (draw.vertices[v].position[0] >= 100) continue;
        Seen vertex{{}, diffuse};
        std::copy_n(draw.inputs[v].begin(), used(seen.size()), vertex.inputs.begin());
        seen.push_back(vertex);
      }
    }
    return seen;
  }
  std::vector<Seen> Frame(const ImmediateScene& scene) {
    std::vector<uint32_t> used;
    for (const Primitive& primitive : scene) used.insert(used.end(), primitive.vertices.size(), primitive.lit ? 2 : 3);
    return Frame([&] { SendImmediate(scene); }, [&](size_t v) { return v < used.size() ? used[v] : 2; });
  }

  static void ExpectSameVertices(const std::vector<Seen>& seen, const std::vector<Seen>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    const auto [at, _] = std::ranges::mismatch(seen, expected);
    if (at == seen.end()) return;
    const auto index = static_cast<size_t>(at - seen.begin());
    const Seen& a = *at;
    const Seen& b = expected[index];
    ADD_FAILURE() << "vertex " << index << " of " << seen.size() << ": inputs "
                  << ::testing::PrintToString(std::array{a.inputs[0], a.inputs[1], a.inputs[2], a.inputs[3]}) << " / "
                  << ::testing::PrintToString(std::array{b.inputs[0], b.inputs[1], b.inputs[2], b.inputs[3]})
                  << ", diffuse " << ::testing::PrintToString(a.diffuse) << " / "
                  << ::testing::PrintToString(b.diffuse);
  }

  bool Replaying() { return Recorder().state == gl::VetchState::kReplay && Recorder().active; }

  GLuint texture_ = 0;
};

// The index in the decoded frame of vertex v of primitive p (every primitive draws all its vertices).
size_t IndexOf(const ImmediateScene& scene, size_t p, size_t v) {
  size_t index = v;
  for (size_t i = 0; i < p; ++i) index += scene[i].vertices.size();
  return index;
}

TEST_F(G3VetchEntries, ReplayedFramesDecodeAsImmediateModeDrewThem) {
  const ImmediateScene scene = SceneOf();
  Frame(scene);  // The first frame starts from the state that the context was made with.
  const std::vector<Seen> immediate = Frame(scene);
  // The decoded frame carries what the calls gave: the check below is not of two empty frames.
  ASSERT_EQ(immediate.size(), IndexOf(scene, scene.size(), 0));
  EXPECT_EQ(immediate[IndexOf(scene, 4, 7)].inputs[kColorInput], scene[4].vertices[7].color);
  EXPECT_EQ(immediate[IndexOf(scene, 4, 7)].inputs[2][0], scene[4].vertices[7].texCoord[0]);
  EXPECT_EQ(immediate[IndexOf(scene, 5, 7)].inputs[1][1], scene[5].vertices[7].normal[1]);
  EXPECT_EQ(immediate[IndexOf(scene, 5, 0)].diffuse[0], std::bit_cast<uint32_t>(scene[5].diffuse[0]));
  uint32_t calls = 0;
  for (int frame = 2; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    ExpectSameVertices(Frame(scene), immediate);
    if (Replaying()) calls += 1;
  }
  EXPECT_THAT(calls, Gt(0u));
  EXPECT_TRUE(Replaying());
}

struct Change {
  const char* name;
  std::function<void(ImmediateScene&, std::vector<Seen>&)> apply;  // the scene, and what the card must see
  bool runsOut = false;  // the changed frame goes on past the end of the recording
};

class G3VetchEntryChanges : public G3VetchEntries, public ::testing::WithParamInterface<Change> {};

TEST_P(G3VetchEntryChanges, AChangeShowsInItsFrameAndTheNextFrameIsWhole) {
  const ImmediateScene scene = SceneOf();
  Frame(scene);
  const std::vector<Seen> immediate = Frame(scene);
  for (int frame = 0; frame < 6 && !Replaying(); ++frame) Frame(scene);
  ASSERT_TRUE(Replaying());
  ExpectSameVertices(Frame(scene), immediate);

  ImmediateScene changed = scene;
  std::vector<Seen> expected = immediate;
  GetParam().apply(changed, expected);
  ExpectSameVertices(Frame(changed), expected);
  EXPECT_EQ(gl::G3(*ctx).vetchStreamEndedFrame == Recorder().frameCount, GetParam().runsOut);
  ExpectSameVertices(Frame(scene), immediate);
  EXPECT_TRUE(Replaying());
}

INSTANTIATE_TEST_SUITE_P(Changes, G3VetchEntryChanges,
                         ::testing::Values(Change{"OneVertex",
                                                  [](ImmediateScene& s, std::vector<Seen>& e) {
                                                    s[40].vertices[10].position[0] += 0.125f;
                                                    e[IndexOf(s, 40, 10)].inputs[0][0] = s[40].vertices[10].position[0];
                                                  }},
                                           // The sign of x and a low bit of y: two changes that a weak mix of
                                           // the words lets cancel.
                                           Change{"OneVertexMirroredAndNudged",
                                                  [](ImmediateScene& s, std::vector<Seen>& e) {
                                                    auto& position = s[40].vertices[10].position;
                                                    position[0] = -position[0];
                                                    position[1] = std::bit_cast<float>(
                                                        std::bit_cast<uint32_t>(position[1]) ^ 0x10u);
                                                    auto& seen = e[IndexOf(s, 40, 10)].inputs[0];
                                                    seen[0] = position[0];
                                                    seen[1] = position[1];
                                                  }},
                                           Change{"FirstVertex",
                                                  [](ImmediateScene& s, std::vector<Seen>& e) {
                                                    s[40].vertices[0].position[1] += 0.125f;
                                                    e[IndexOf(s, 40, 0)].inputs[0][1] = s[40].vertices[0].position[1];
                                                  }},
                                           Change{"FirstColour",
                                                  [](ImmediateScene& s, std::vector<Seen>& e) {
                                                    s[60].vertices[0].color[2] = 0.125f;
                                                    e[IndexOf(s, 60, 0)].inputs[kColorInput][2] = 0.125f;
                                                  }},
                                           Change{"OneColour",
                                                  [](ImmediateScene& s, std::vector<Seen>& e) {
                                                    s[60].vertices[3].color[1] = 0.125f;
                                                    e[IndexOf(s, 60, 3)].inputs[kColorInput][1] = 0.125f;
                                                  }},
                                           // Only a bit of each alpha's exponent: the last word of each call.
                                           Change{"EveryAlphaOfAPrimitive",
                                                  [](ImmediateScene& s, std::vector<Seen>& e) {
                                                    for (size_t v = 0; v < s[60].vertices.size(); ++v) {
                                                      float& alpha = s[60].vertices[v].color[3];
                                                      alpha = std::bit_cast<float>(std::bit_cast<uint32_t>(alpha) ^
                                                                                   0x20000000u);
                                                      e[IndexOf(s, 60, v)].inputs[kColorInput][3] = alpha;
                                                    }
                                                  }},
                                           // Calls past the end of the recording: a primitive after the last,
                                           // whose glBegin finds the end of the stream, and vertices after the
                                           // last one recorded, which miss at its glEnd. They draw immediately.
                                           Change{"APrimitiveAfterTheLast",
                                                  [](ImmediateScene& s, std::vector<Seen>& e) {
                                                    Primitive added = s.back();
                                                    const size_t from = IndexOf(s, s.size() - 1, 0);
                                                    for (size_t v = 0; v < added.vertices.size(); ++v) {
                                                      added.vertices[v].position[0] += 0.0625f;
                                                      e.push_back(e[from + v]);
                                                      e.back().inputs[0][0] = added.vertices[v].position[0];
                                                    }
                                                    s.push_back(std::move(added));
                                                  },
                                                  true},
                                           Change{"TheLastPrimitiveLonger",
                                                  [](ImmediateScene& s, std::vector<Seen>& e) {
                                                    const size_t from = IndexOf(s, s.size() - 1, 0);
                                                    for (size_t v = 0; v < 6; ++v) {
                                                      Vertex more = s.back().vertices[v];
                                                      more.position[0] += 0.0625f;
                                                      s.back().vertices.push_back(more);
                                                      e.push_back(e[from + v]);
                                                      e.back().inputs[0][0] = more.position[0];
                                                    }
                                                  }},
                                           Change{"OneMaterial",
                                                  [](ImmediateScene& s, std::vector<Seen>& e) {
                                                    // The unlit primitive after it draws with the same registers.
                                                    s[51].diffuse[2] = 0.0625f;
                                                    for (size_t v = IndexOf(s, 51, 0); v < IndexOf(s, 53, 0); ++v) {
                                                      e[v].diffuse[2] = std::bit_cast<uint32_t>(0.0625f);
                                                    }
                                                  }}),
                         [](const auto& info) { return info.param.name; });

// A colour given between primitives, which the primitive after it takes for all its vertices: a new one misses outside
// any primitive, and the primitive after it draws with it in that frame and the frames after.
TEST_F(G3VetchEntries, AColourBetweenPrimitivesShowsInItsFrame) {
  const ImmediateScene scene = SceneOf();
  std::array<float, 4> between{0.25f, 0.5f, 0.75f, 1};
  const auto frame = [&] {
    SendImmediate(scene);
    glColor4fv(between.data());
    glBegin(GL_TRIANGLES);
    glVertex3f(-0.5f, -0.5f, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glVertex3f(0, 0.5f, 0);
    glEnd();
  };
  std::vector<uint32_t> usedCounts;
  for (const Primitive& p : scene) usedCounts.insert(usedCounts.end(), p.vertices.size(), p.lit ? 2 : 3);
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  Frame(frame, used);
  std::vector<Seen> expected = Frame(frame, used);
  ASSERT_EQ(expected.size(), IndexOf(scene, scene.size(), 3));
  for (int f = 0; f < 6 && !Replaying(); ++f) Frame(frame, used);
  ASSERT_TRUE(Replaying());
  ExpectSameVertices(Frame(frame, used), expected);
  for (const std::array<float, 4> colour : {std::array{0.125f, 0.25f, 0.0625f, 0.5f}, between}) {
    between = colour;
    for (size_t v = expected.size() - 3; v < expected.size(); ++v) expected[v].inputs[kColorInput] = colour;
    for (int f = 0; f < 2; ++f) {
      SCOPED_TRACE(::testing::PrintToString(colour) + " frame " + std::to_string(f));
      ExpectSameVertices(Frame(frame, used), expected);
    }
  }
  EXPECT_TRUE(Replaying());
}

// A glBegin whose mode is no mode, while the stream compares, through the table's entry and through the quick one that
// the thread's fast slot holds after a matched glBegin: the error, also where the value equals the recorded word of a
// primitive whose mode differs from the one before it, and nothing of the calls up to glEnd is drawn.
TEST_F(G3VetchEntries, ABeginWithABadModeIsAnErrorWhileComparing) {
  const ImmediateScene scene = SceneOf();
  GLenum mode = GL_LINES;
  void (*begin)(GLenum) = glBegin;
  GLenum error = GL_NO_ERROR;
  const auto frame = [&] {
    SendImmediate(scene);
    glBegin(GL_TRIANGLES);
    glVertex3f(-0.5f, -0.5f, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glVertex3f(0, 0.5f, 0);
    glEnd();
    begin(mode);
    glVertex3f(-0.5f, -0.5f, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glEnd();
    error = glGetError();
  };
  const auto used = [](size_t) { return 1u; };
  Frame(frame, used);
  const std::vector<Seen> expected = Frame(frame, used);
  ASSERT_EQ(expected.size(), IndexOf(scene, scene.size(), 5));
  for (int f = 0; f < 6 && !Replaying(); ++f) Frame(frame, used);
  ASSERT_TRUE(Replaying());
  ExpectSameVertices(Frame(frame, used), expected);
  EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<Seen> withoutLines(expected.begin(), expected.end() - 2);
  for (void (*entry)(GLenum) : {glBegin, gl::G3VetchBeginQuick}) {
    for (const GLenum bad : {GLenum{0x80000000 | GL_LINES}, GLenum{GL_POLYGON + 1}}) {
      SCOPED_TRACE(::testing::Message() << (entry == glBegin ? "table " : "quick ") << bad);
      begin = entry;
      mode = bad;
      ExpectSameVertices(Frame(frame, used), withoutLines);
      EXPECT_EQ(error, static_cast<GLenum>(GL_INVALID_ENUM));
      begin = glBegin;
      mode = GL_LINES;
      ExpectSameVertices(Frame(frame, used), expected);
      EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
    }
  }
}

// Calls that the primitive's fixed layout cannot carry after its first vertex: the primitive leaves the recorder and
// draws as immediate mode drew it, in every frame.
TEST_F(G3VetchEntries, APrimitiveThatOutgrowsItsLayoutDrawsAsImmediateMode) {
  const ImmediateScene scene = SceneOf();
  const auto frame = [&] {
    SendImmediate(scene);
    glBegin(GL_TRIANGLES);
    glVertex3f(-0.5f, -0.5f, 0);
    glColor4f(0.25f, 0.5f, 0.75f, 1);  // none before the first vertex
    glVertex3f(0.5f, -0.5f, 0);
    glVertex2f(0, 0.5f);  // another position size
    glEnd();
  };
  const std::vector<uint32_t> usedCounts = [&] {
    std::vector<uint32_t> used;
    for (const Primitive& p : scene) used.insert(used.end(), p.vertices.size(), p.lit ? 2 : 3);
    return used;
  }();
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  ASSERT_EQ(immediate.size(), IndexOf(scene, scene.size(), 3));
  EXPECT_EQ(immediate.back().inputs[kColorInput], (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    ExpectSameVertices(Frame(frame, used), immediate);
  }
}

// A frame whose first primitive cannot be recorded (an edge flag inside it) leaves its recording empty: the frames
// after it draw what immediate mode draws, and the recorder takes the next one from the start of that recording.
TEST_F(G3VetchEntries, AFrameStoppedAtItsFirstPrimitiveIsRecordedAgain) {
  const ImmediateScene scene = SceneOf();
  bool edgeFlag = true;
  const auto frame = [&] {
    glBegin(GL_TRIANGLES);
    glVertex3f(-0.5f, -0.5f, 0);
    if (edgeFlag) glEdgeFlag(GL_FALSE);
    glVertex3f(0.5f, -0.5f, 0);
    glVertex3f(0, 0.5f, 0);
    glEnd();
    glEdgeFlag(GL_TRUE);
    SendImmediate(scene);
  };
  const auto used = [](size_t) { return 1u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  ASSERT_EQ(immediate.size(), IndexOf(scene, scene.size(), 3));
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    ExpectSameVertices(Frame(frame, used), immediate);
    EXPECT_FALSE(Replaying());
  }
  edgeFlag = false;
  uint32_t replayed = 0;
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(4 + f);
    ExpectSameVertices(Frame(frame, used), immediate);
    replayed += Replaying();
  }
  EXPECT_THAT(replayed, Gt(0u));
}

// glMaterial's checks while the frame records and while it compares: the errors are raised and nothing is stored.
TEST_F(G3VetchEntries, MaterialCallsAreCheckedInEveryFrame) {
  const ImmediateScene scene = SceneOf();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::array<GLint, 4> indexes{1, 2, 3, 0};
  std::vector<gl::VetchState> states;
  const auto frame = [&] {
    SendImmediate(scene);
    states.push_back(Recorder().state);
    glMaterialf(GL_FRONT, GL_SHININESS, 10);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    glMaterialf(GL_FRONT, GL_SHININESS, nan);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE});
    glMateriali(GL_FRONT, GL_SHININESS, 129);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE});
    glMaterialf(GL_FRONT, GL_SHININESS, -1);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE});
    glMaterialf(GL_LEFT, GL_SHININESS, 1);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_ENUM});
    glMaterialf(GL_FRONT, GL_DIFFUSE, 1);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_ENUM});
    glMaterialiv(GL_FRONT, GL_COLOR_INDEXES, indexes.data());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 10.0f);
    glMaterialf(GL_FRONT, GL_SHININESS, 0);
  };
  for (int f = 0; f < 7; ++f) Frame(frame, [](size_t) { return 2u; });
  EXPECT_NE(std::ranges::find(states, gl::VetchState::kRecord), states.end());
  EXPECT_NE(std::ranges::find(states, gl::VetchState::kReplay), states.end());
}

// glDrawArrays refuses the same arguments whichever road takes it: the layer's own draw while the frame is not
// recorded, the recorder's while it records and while it compares, and each pair of a multi-draw.
TEST_F(G3VetchEntries, ArrayDrawArgumentsAreRefusedAlikeOnEveryRoad) {
  struct Case {
    GLenum mode;
    GLint first;
    GLsizei count;
    GLenum error;
  };
  const Case cases[] = {
      {GL_POINTS, -1, 0, GL_INVALID_VALUE},     {GL_POINTS, -1, 1, GL_INVALID_VALUE},
      {GL_TRIANGLES, -3, 6, GL_INVALID_VALUE},  {GL_TRIANGLES, 0, -1, GL_INVALID_VALUE},
      {GL_TRIANGLES, -1, -1, GL_INVALID_VALUE}, {GL_POLYGON + 1, 0, 3, GL_INVALID_ENUM},
      {GL_TRIANGLES, 0, 0, GL_NO_ERROR},        {GL_TRIANGLES, 0, 3, GL_NO_ERROR},
  };
  const ImmediateScene scene = SceneOf();
  const Draw small = DrawOf(3, 6);
  std::vector<gl::VetchState> states;
  const auto frame = [&] {
    SendImmediate(scene);
    states.push_back(Recorder().state);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, small.positions.data());
    for (const Case& c : cases) {
      glDrawArrays(c.mode, c.first, c.count);
      EXPECT_EQ(glGetError(), c.error) << "glDrawArrays(" << c.mode << ", " << c.first << ", " << c.count
                                       << ") in a frame of state " << static_cast<int>(states.back());
    }
    const GLint firsts[] = {0, -1, 3};
    const GLsizei counts[] = {3, 3, 3};
    gl::glMultiDrawArraysEXT(GL_TRIANGLES, firsts, counts, 3);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE});
    glDisableClientState(GL_VERTEX_ARRAY);
  };
  for (int f = 0; f < 7; ++f) Frame(frame, [](size_t) { return 2u; });
  EXPECT_NE(std::ranges::find(states, gl::VetchState::kIdle), states.end());
  EXPECT_NE(std::ranges::find(states, gl::VetchState::kRecord), states.end());
  EXPECT_NE(std::ranges::find(states, gl::VetchState::kReplay), states.end());
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// Client arrays of positions and byte colours drawn by glArrayElement inside primitives and by glDrawElements, after
// a large immediate-mode frame: the replayed frames decode as the first did, and a changed colour byte shows.
struct ColoredArrays {
  std::vector<float> positions;
  std::vector<GLubyte> colors;
  std::vector<GLushort> indices;
};

ColoredArrays ArraysOf(uint32_t n) {
  ColoredArrays arrays;
  const Draw draw = G3VetchTest::DrawOf(7, n, 0.05f);
  arrays.positions = draw.positions;
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t c = 0; c < 4; ++c) arrays.colors.push_back(static_cast<GLubyte>(17 * i + 60 * c));
  }
  for (uint32_t i = 0; i + 2 < n; i += 3) {
    for (uint32_t k : {2u, 1u, 0u}) arrays.indices.push_back(static_cast<GLushort>(i + k));
  }
  return arrays;
}

TEST_F(G3VetchEntries, ArrayElementsAndElementDrawsReplayAndShowAChangedColour) {
  const ImmediateScene scene = SceneOf();
  ColoredArrays arrays = ArraysOf(48);
  const auto frame = [&] {
    SendImmediate(scene);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, arrays.colors.data());
    glBegin(GL_TRIANGLES);
    for (GLint i = 0; i < 24; ++i) glArrayElement(i);
    glEnd();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(arrays.indices.size()), GL_UNSIGNED_SHORT, arrays.indices.data());
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  };
  std::vector<uint32_t> usedCounts;
  for (const Primitive& p : scene) usedCounts.insert(usedCounts.end(), p.vertices.size(), p.lit ? 2 : 3);
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  const size_t elements = IndexOf(scene, scene.size(), 0);
  ASSERT_EQ(immediate.size(), elements + 24 + arrays.indices.size());
  // Element 5's colour, as the engine took it.
  EXPECT_FLOAT_EQ(immediate[elements + 5].inputs[kColorInput][0], static_cast<float>(arrays.colors[20]) / 255);
  for (int f = 0; f < 6 && !Replaying(); ++f) ExpectSameVertices(Frame(frame, used), immediate);
  ASSERT_TRUE(Replaying());
  ExpectSameVertices(Frame(frame, used), immediate);

  // One byte of element 5, which both the element and the element draw (its fourth index) use.
  arrays.colors[20] = 255;
  const std::vector<Seen> changed = Frame(frame, used);
  ASSERT_EQ(changed.size(), immediate.size());
  EXPECT_EQ(changed[elements + 5].inputs[kColorInput][0], 1.0f);
  EXPECT_EQ(changed[elements + 24 + 3].inputs[kColorInput][0], 1.0f);
  EXPECT_TRUE(std::equal(changed.begin(), changed.begin() + static_cast<ptrdiff_t>(elements), immediate.begin()));
  // The element draw that missed at the frame's end left the recorder: it records again and replays.
  arrays.colors[20] = ArraysOf(48).colors[20];
  for (int f = 0; f < 4; ++f) ExpectSameVertices(Frame(frame, used), immediate);
  EXPECT_TRUE(Replaying());
}

// A recorded element's byte colour is each byte times the float nearest 1/255: 0 gives 0, 1 that float and 255 exactly
// 1, in the frame that records it and in those that replay it.
TEST_F(G3VetchEntries, ARecordedElementsByteColourIsEachByteTimesTheFloatNearestOneIn255) {
  const ImmediateScene scene = SceneOf();
  ColoredArrays arrays = ArraysOf(66);
  for (size_t i = 0; i < arrays.colors.size(); ++i) arrays.colors[i] = static_cast<GLubyte>(i);
  gl::VetchState state{};
  const auto frame = [&] {
    SendImmediate(scene);
    state = Recorder().active ? Recorder().state : gl::VetchState::kIdle;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, arrays.colors.data());
    glBegin(GL_TRIANGLES);
    for (GLint i = 0; i < 66; ++i) glArrayElement(i);
    glEnd();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  };
  std::vector<uint32_t> usedCounts;
  for (const Primitive& p : scene) usedCounts.insert(usedCounts.end(), p.vertices.size(), p.lit ? 2 : 3);
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  const float k = std::bit_cast<float>(0x3B808081u);
  const size_t elements = IndexOf(scene, scene.size(), 0);
  int streamed = 0;
  for (int f = 0; f < 8; ++f) {
    SCOPED_TRACE(f);
    const std::vector<Seen> seen = Frame(frame, used);
    ASSERT_EQ(seen.size(), elements + 66);
    if (state == gl::VetchState::kIdle) continue;
    streamed += 1;
    for (size_t i = 0; i < 66; ++i) {
      const std::array<float, 4>& colour = seen[elements + i].inputs[kColorInput];
      for (size_t c = 0; c < 4; ++c) {
        const GLubyte byte = arrays.colors[4 * i + c];
        ASSERT_EQ(std::bit_cast<uint32_t>(colour[c]), std::bit_cast<uint32_t>(static_cast<float>(byte) * k))
            << "byte " << int{byte};
      }
    }
    EXPECT_EQ(seen[elements].inputs[kColorInput][1], k);
    EXPECT_EQ(seen[elements + 63].inputs[kColorInput][3], 1.0f);
  }
  EXPECT_GT(streamed, 1);
  EXPECT_TRUE(Replaying());
}

// glArrayElement outside any primitive, between recorded primitives: what the immediate entry makes of it, in the
// frames that record and replay alike, with no error, and replay goes on after it.
TEST_F(G3VetchEntries, AnArrayElementOutsideAPrimitiveTakesTheImmediateEntry) {
  const ImmediateScene scene = SceneOf();
  const ColoredArrays arrays = ArraysOf(8);
  GLenum error = GL_NO_ERROR;
  const auto frame = [&] {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, arrays.colors.data());
    SendImmediate(scene);
    for (const float x : {-0.5f, 0.0f}) {
      // The first triangle takes the frame back into the recorder's tables; the element comes between the two.
      if (x == 0) glArrayElement(5);
      glBegin(GL_TRIANGLES);
      glVertex3f(x - 0.25f, -0.5f, 0);
      glVertex3f(x + 0.25f, -0.5f, 0);
      glVertex3f(x, 0.5f, 0);
      glEnd();
      if (x != 0) glColor4f(0.125f, 0.25f, 0.375f, 1);
    }
    error = glGetError();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  };
  std::vector<uint32_t> usedCounts;
  for (const Primitive& p : scene) usedCounts.insert(usedCounts.end(), p.vertices.size(), p.lit ? 2 : 3);
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  ASSERT_EQ(immediate.size(), IndexOf(scene, scene.size(), 6));
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    ExpectSameVertices(Frame(frame, used), immediate);
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
  }
  EXPECT_TRUE(Replaying());
}

// An element draw is walked at the width of its index type: with bytes, shorts and ints alike, the replayed frames
// decode as the first did, and a moved position shows in its frame.
class G3VetchIndexTypes : public G3VetchEntries, public ::testing::WithParamInterface<GLenum> {};

TEST_P(G3VetchIndexTypes, ElementDrawsOfEveryIndexTypeReplayAndShowAMovedVertex) {
  const ImmediateScene scene = SceneOf();
  ColoredArrays arrays = ArraysOf(48);
  std::vector<GLubyte> bytes(arrays.indices.begin(), arrays.indices.end());
  std::vector<GLuint> ints(arrays.indices.begin(), arrays.indices.end());
  const GLenum type = GetParam();
  const void* indices = type == GL_UNSIGNED_BYTE    ? static_cast<const void*>(bytes.data())
                        : type == GL_UNSIGNED_SHORT ? static_cast<const void*>(arrays.indices.data())
                                                    : static_cast<const void*>(ints.data());
  const auto frame = [&] {
    SendImmediate(scene);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, arrays.colors.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(arrays.indices.size()), type, indices);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  };
  std::vector<uint32_t> usedCounts;
  for (const Primitive& p : scene) usedCounts.insert(usedCounts.end(), p.vertices.size(), p.lit ? 2 : 3);
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  const size_t elements = IndexOf(scene, scene.size(), 0);
  ASSERT_EQ(immediate.size(), elements + arrays.indices.size());
  for (int f = 0; f < 6 && !Replaying(); ++f) ExpectSameVertices(Frame(frame, used), immediate);
  ASSERT_TRUE(Replaying());
  ExpectSameVertices(Frame(frame, used), immediate);

  // The x of element 4, which the draw's indices (2, 1, 0, 5, 4, 3, ...) also put at vertex 4.
  arrays.positions[3 * 4] += 0.25f;
  const std::vector<Seen> moved = Frame(frame, used);
  ASSERT_EQ(moved.size(), immediate.size());
  EXPECT_EQ(moved[elements + 4].inputs[0][0], arrays.positions[3 * 4]);
  EXPECT_NE(moved[elements + 4].inputs[0][0], immediate[elements + 4].inputs[0][0]);
  EXPECT_TRUE(std::equal(moved.begin(), moved.begin() + static_cast<ptrdiff_t>(elements), immediate.begin()));
}

INSTANTIATE_TEST_SUITE_P(IndexTypes, G3VetchIndexTypes,
                         ::testing::Values(GLenum{GL_UNSIGNED_BYTE}, GLenum{GL_UNSIGNED_SHORT},
                                           GLenum{GL_UNSIGNED_INT}));
}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// The current colour, normal and coordinates as glGet gives them after a frame's calls: a replayed frame leaves those
// of its last calls, as immediate mode does, also where the frame before ended with others.
TEST_F(G3VetchEntries, MatchedCallsLeaveTheCurrentValuesOfTheirFrame) {
  const ImmediateScene scene = SceneOf();
  std::array<float, 4> color{}, texCoord{};
  std::array<float, 3> normal{};
  bool replaying = false;
  const auto frame = [&] {
    replaying = Replaying();
    SendImmediate(scene);
    glGetFloatv(GL_CURRENT_COLOR, color.data());
    glGetFloatv(GL_CURRENT_NORMAL, normal.data());
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoord.data());
    // The next frame starts from other values, which its matched calls must replace.
    glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
    glNormal3f(1, 0, 0);
    glTexCoord4f(0.25f, 0.75f, 0.5f, 0.5f);
  };
  const Vertex& lastUnlit = scene[scene.size() - 2].vertices.back();
  const Vertex& lastLit = scene.back().vertices.back();
  ASSERT_FALSE(scene[scene.size() - 2].lit);
  ASSERT_TRUE(scene.back().lit);
  uint32_t replayed = 0;
  for (int f = 0; f < 8; ++f) {
    SCOPED_TRACE(f);
    Frame(frame, [](size_t) { return 2u; });
    EXPECT_EQ(color, lastUnlit.color);
    EXPECT_EQ(normal, lastLit.normal);
    EXPECT_EQ(texCoord, (std::array<float, 4>{lastUnlit.texCoord[0], lastUnlit.texCoord[1], 0, 1}));
    replayed += replaying;
  }
  EXPECT_THAT(replayed, Gt(0u));
}

// A byte colour given between a recorded primitive's vertices is each byte times the float nearest 1/255, as the
// element's is, for the four-byte and the three-byte forms, every byte in every channel, in the frame that records it
// and in those that replay it.
TEST_F(G3VetchEntries, ARecordedByteColourCallIsEachByteTimesTheFloatNearestOneIn255) {
  const ImmediateScene scene = SceneOf();
  constexpr int kVertices = 2 * 256;
  const Draw positions = G3VetchTest::DrawOf(0, kVertices);
  // Vertex v gives byte v / 2, and its reverse in green: the even vertices by four bytes, the odd by three.
  const auto bytesOf = [](int v) {
    const auto b = static_cast<GLubyte>(v / 2);
    return std::array<GLubyte, 4>{b, static_cast<GLubyte>(255 - b), b, v % 2 == 0 ? b : GLubyte{255}};
  };
  gl::VetchState state{};
  const auto frame = [&] {
    SendImmediate(scene);
    state = Recorder().active ? Recorder().state : gl::VetchState::kIdle;
    glBegin(GL_TRIANGLES);
    for (int v = 0; v < kVertices; ++v) {
      const std::array<GLubyte, 4> bytes = bytesOf(v);
      v % 2 == 0 ? glColor4ubv(bytes.data()) : glColor3ubv(bytes.data());
      glVertex3fv(&positions.positions[3 * static_cast<size_t>(v)]);
    }
    glEnd();
  };
  std::vector<uint32_t> usedCounts;
  for (const Primitive& p : scene) usedCounts.insert(usedCounts.end(), p.vertices.size(), p.lit ? 2 : 3);
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  const float k = std::bit_cast<float>(0x3B808081u);
  const size_t elements = IndexOf(scene, scene.size(), 0);
  int recorded = 0;
  for (int f = 0; f < 8; ++f) {
    SCOPED_TRACE(f);
    const std::vector<Seen> seen = Frame(frame, used);
    ASSERT_EQ(seen.size(), elements + kVertices);
    if (state == gl::VetchState::kIdle) continue;
    recorded += 1;
    for (int v = 0; v < kVertices; ++v) {
      const std::array<float, 4>& colour = seen[elements + static_cast<size_t>(v)].inputs[kColorInput];
      const std::array<GLubyte, 4> bytes = bytesOf(v);
      for (size_t c = 0; c < 4; ++c) {
        ASSERT_EQ(std::bit_cast<uint32_t>(colour[c]), std::bit_cast<uint32_t>(static_cast<float>(bytes[c]) * k))
            << "vertex " << v << ", channel " << c;
      }
    }
  }
  EXPECT_GT(recorded, 1);
  EXPECT_TRUE(Replaying());
}

// A material given between the vertices of an unlit primitive, which the recorder takes (a lit one stops it, since the
// card then lights from its program's constants): the primitive leaves the recorder, and the material registers that
// the lit primitive after it is drawn with are those of immediate mode in every frame, also when the value changes.
TEST_F(G3VetchEntries, AMaterialInsideAPrimitiveReachesTheCardInEveryFrame) {
  const ImmediateScene scene = SceneOf();
  std::array<float, 4> inside{0.875f, 0.125f, 0.25f, 1};
  const auto frame = [&] {
    SendImmediate(scene);
    const std::array<float, 4> before{0.125f, 0.75f, 0.375f, 1};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, before.data());
    glBegin(GL_TRIANGLES);
    glVertex3f(-0.5f, -0.5f, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glVertex3f(0, 0.5f, 0);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, inside.data());
    glVertex3f(-0.5f, 0.5f, 0);
    glVertex3f(0.5f, 0.5f, 0);
    glVertex3f(0, 0.875f, 0);
    glEnd();
    glEnable(GL_LIGHTING);
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    glVertex3f(-0.25f, -0.25f, 0);
    glVertex3f(0.25f, -0.25f, 0);
    glVertex3f(0, 0.25f, 0);
    glEnd();
    glDisable(GL_LIGHTING);
  };
  std::vector<uint32_t> usedCounts;
  for (const Primitive& p : scene) usedCounts.insert(usedCounts.end(), p.vertices.size(), p.lit ? 2 : 3);
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  ASSERT_EQ(immediate.size(), IndexOf(scene, scene.size(), 9));
  EXPECT_EQ(immediate.back().diffuse[0], std::bit_cast<uint32_t>(inside[0]));
  bool replayed = false;
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    ExpectSameVertices(Frame(frame, used), immediate);
    replayed = replayed || Replaying();
  }
  EXPECT_TRUE(replayed);
  inside[0] = 0.5f;
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(6 + f);
    const std::vector<Seen> changed = Frame(frame, used);
    ASSERT_EQ(changed.size(), immediate.size());
    EXPECT_EQ(changed.back().diffuse[0], std::bit_cast<uint32_t>(0.5f));
    // The first primitive, unlit, is drawn with the registers that the frame before left.
    const auto from = static_cast<ptrdiff_t>(IndexOf(scene, 1, 0));
    EXPECT_TRUE(std::equal(changed.begin() + from, changed.end() - 9, immediate.begin() + from));
  }
}

// Array elements inside a primitive, and the same arrays by glDrawArrays: every word of a position counts, so a frame
// whose element has moved in x or in y shows it, and the frame after it, as before, replays.
enum class ArrayCommand { kArrayElement, kDrawArrays };

class G3VetchArrayWords : public G3VetchEntries, public ::testing::WithParamInterface<std::tuple<ArrayCommand, int>> {};

TEST_P(G3VetchArrayWords, AnElementMovedInOneComponentShowsInItsFrame) {
  const auto [command, component] = GetParam();
  const ImmediateScene scene = SceneOf();
  ColoredArrays arrays = ArraysOf(24);
  const auto frame = [&] {
    SendImmediate(scene);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, arrays.colors.data());
    if (command == ArrayCommand::kArrayElement) {
      glBegin(GL_TRIANGLES);
      for (GLint i = 0; i < 24; ++i) glArrayElement(i);
      glEnd();
    } else {
      glDrawArrays(GL_TRIANGLES, 0, 24);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  };
  std::vector<uint32_t> usedCounts;
  for (const Primitive& p : scene) usedCounts.insert(usedCounts.end(), p.vertices.size(), p.lit ? 2 : 3);
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  const size_t elements = IndexOf(scene, scene.size(), 0);
  ASSERT_EQ(immediate.size(), elements + 24);
  for (int f = 0; f < 6 && !Replaying(); ++f) ExpectSameVertices(Frame(frame, used), immediate);
  ASSERT_TRUE(Replaying());
  ExpectSameVertices(Frame(frame, used), immediate);

  const float original = arrays.positions[3 * 4 + component];
  arrays.positions[3 * 4 + component] = original + 0.25f;
  std::vector<Seen> expected = immediate;
  expected[elements + 4].inputs[0][component] = original + 0.25f;
  ExpectSameVertices(Frame(frame, used), expected);
  arrays.positions[3 * 4 + component] = original;
  for (int f = 0; f < 4; ++f) ExpectSameVertices(Frame(frame, used), immediate);
  EXPECT_TRUE(Replaying());
}

INSTANTIATE_TEST_SUITE_P(CommandsAndComponents, G3VetchArrayWords,
                         ::testing::Combine(::testing::Values(ArrayCommand::kArrayElement, ArrayCommand::kDrawArrays),
                                            ::testing::Values(0, 1)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == ArrayCommand::kArrayElement ? "ArrayElement"
                                                                                                     : "DrawArrays") +
                                  (std::get<1>(info.param) == 0 ? "X" : "Y");
                         });

// A primitive that starts with a vertex of its own, after a colour that no recorded call holds (an immediate call
// between a state change and glBegin), and goes on with colours that its layout, fixed at the first vertex, has no room
// for: elements of a colour array, or colour calls. It leaves the recorder in every frame and draws as immediate mode
// drew it, its first vertex with the colour given before glBegin.
class G3VetchOutgrownColours : public G3VetchEntries, public ::testing::WithParamInterface<bool> {};

TEST_P(G3VetchOutgrownColours, DrawAsImmediateModeDrewThem) {
  const bool byElements = GetParam();
  const ImmediateScene scene = SceneOf();
  const ColoredArrays arrays = ArraysOf(6);
  const auto frame = [&] {
    SendImmediate(scene);
    glColor4f(0.25f, 0.25f, 0.25f, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, arrays.colors.data());
    glBegin(GL_TRIANGLES);
    glVertex3f(-0.5f, -0.5f, 0);
    if (byElements) {
      glArrayElement(1);
      glArrayElement(2);
    } else {
      glColor4f(0.5f, 0.75f, 0.125f, 1);
      glVertex3f(0.5f, -0.5f, 0);
      glVertex3f(0, 0.5f, 0);
    }
    glEnd();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  };
  std::vector<uint32_t> usedCounts;
  for (const Primitive& p : scene) usedCounts.insert(usedCounts.end(), p.vertices.size(), p.lit ? 2 : 3);
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  ASSERT_EQ(immediate.size(), IndexOf(scene, scene.size(), 3));
  EXPECT_EQ(immediate[immediate.size() - 3].inputs[kColorInput], (std::array<float, 4>{0.25f, 0.25f, 0.25f, 1}));
  EXPECT_FLOAT_EQ(immediate.back().inputs[kColorInput][0],
                  byElements ? static_cast<float>(arrays.colors[8]) / 255 : 0.5f);
  bool replayed = false;
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    ExpectSameVertices(Frame(frame, used), immediate);
    replayed = replayed || Replaying();
  }
  EXPECT_TRUE(replayed);
}

INSTANTIATE_TEST_SUITE_P(ElementsAndCalls, G3VetchOutgrownColours, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ArrayElements" : "ColourCalls"; });

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// Six vertices of every one of the 32 array layouts (double or float positions; no colour, four bytes, three or four
// floats; normals, lit; two coordinates, textured), each drawn by glDrawArrays, by glDrawElements and element by
// element, after a large immediate-mode frame: the recorder records and compares every layout by every command, and
// the replayed frames decode the positions that the first frame decoded, each once, and a moved one in its frame.
struct LayoutArrays {
  std::vector<float> floats;
  std::vector<double> doubles;
  std::vector<GLubyte> bytes;
  std::vector<float> colors;
  std::vector<float> normals;
  std::vector<float> coords;
};

LayoutArrays LayoutArraysOf(uint32_t layout) {
  LayoutArrays arrays;
  const Draw draw = G3VetchTest::DrawOf(layout, 6, 0.03f * static_cast<float>(layout));
  arrays.floats = draw.positions;
  arrays.doubles.assign(draw.positions.begin(), draw.positions.end());
  for (uint32_t v = 0; v < 6; ++v) {
    const auto f = static_cast<float>(v);
    for (uint32_t c = 0; c < 4; ++c) {
      arrays.bytes.push_back(static_cast<GLubyte>(40 * v + 50 * c + layout));
      arrays.colors.push_back(0.1f * f + 0.2f * static_cast<float>(c));
    }
    arrays.normals.insert(arrays.normals.end(), {0.1f * f, 0.6f, 0.8f});
    arrays.coords.insert(arrays.coords.end(), {0.2f * f, 0.5f});
  }
  return arrays;
}

void DrawLayout(uint32_t layout, const LayoutArrays& arrays, std::vector<uint32_t>& formats) {
  const uint32_t color = layout >> 1 & 3;
  const bool normals = (layout & 8) != 0, coords = (layout & 16) != 0;
  // Lit vertices take the colour array through the colour material.
  normals ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
  normals ? glEnable(GL_COLOR_MATERIAL) : glDisable(GL_COLOR_MATERIAL);
  coords ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
  glEnableClientState(GL_VERTEX_ARRAY);
  if (layout & 1) {
    glVertexPointer(3, GL_DOUBLE, 0, arrays.doubles.data());
  } else {
    glVertexPointer(3, GL_FLOAT, 0, arrays.floats.data());
  }
  color != 0 ? glEnableClientState(GL_COLOR_ARRAY) : glDisableClientState(GL_COLOR_ARRAY);
  if (color == 1) glColorPointer(4, GL_UNSIGNED_BYTE, 0, arrays.bytes.data());
  if (color == 2) glColorPointer(3, GL_FLOAT, 4 * sizeof(float), arrays.colors.data());
  if (color == 3) glColorPointer(4, GL_FLOAT, 0, arrays.colors.data());
  normals ? glEnableClientState(GL_NORMAL_ARRAY) : glDisableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, 0, arrays.normals.data());
  coords ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, arrays.coords.data());
  glDrawArrays(GL_TRIANGLES, 0, 6);
  formats.push_back(gl::G3(gl::CurrentContext()).paths->arrayFormatIndex);
  const GLubyte indices[] = {5, 4, 3, 2, 1, 0};
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, indices);
  glBegin(GL_TRIANGLES);
  for (GLint i = 0; i < 6; ++i) glArrayElement(i);
  glEnd();
}

void EndLayouts() {
  for (GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
    glDisableClientState(array);
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_TEXTURE_2D);
}

TEST_F(G3VetchEntries, EveryArrayLayoutByEveryCommandReplaysItsPositions) {
  const ImmediateScene scene = SceneOf();
  std::vector<LayoutArrays> arrays;
  for (uint32_t layout = 0; layout < 32; ++layout) arrays.push_back(LayoutArraysOf(layout));
  std::vector<uint32_t> formats;
  const auto frame = [&] {
    formats.clear();
    SendImmediate(scene);
    for (uint32_t layout = 0; layout < 32; ++layout) DrawLayout(layout, arrays[layout], formats);
    EndLayouts();
  };
  std::vector<uint32_t> usedCounts;
  for (const Primitive& p : scene) usedCounts.insert(usedCounts.end(), p.vertices.size(), p.lit ? 2 : 3);
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 1u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  const size_t elements = IndexOf(scene, scene.size(), 0);
  ASSERT_EQ(immediate.size(), elements + 32 * 18);
  std::vector<uint32_t> all(32);
  std::iota(all.begin(), all.end(), 0u);
  EXPECT_EQ(formats, all) << "every layout is drawn by its fast-path format";
  // Layout 5's third vertex, by its glDrawArrays: narrowed from its double.
  EXPECT_EQ(immediate[elements + 5 * 18 + 2].inputs[0][0], static_cast<float>(arrays[5].doubles[6]));
  for (int f = 0; f < 6 && !Replaying(); ++f) ExpectSameVertices(Frame(frame, used), immediate);
  ASSERT_TRUE(Replaying());
  for (int f = 0; f < 2; ++f) ExpectSameVertices(Frame(frame, used), immediate);

  // The y of layout 30's element 3, which each of its three draws takes.
  arrays[30].floats[3 * 3 + 1] += 0.25f;
  std::vector<Seen> expected = immediate;
  const size_t at = elements + 30 * 18;
  for (size_t v : {at + 3, at + 6 + 2, at + 12 + 3}) expected[v].inputs[0][1] = arrays[30].floats[3 * 3 + 1];
  ExpectSameVertices(Frame(frame, used), expected);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// A primitive's colours under the colour material, by colour calls or by the elements of a colour array: after a
// replayed frame the current colour is the last one given, and the material that followed it is that colour too, as
// immediate mode leaves them.
class G3VetchTrackedColours : public G3VetchEntries, public ::testing::WithParamInterface<bool> {};

TEST_P(G3VetchTrackedColours, LeaveTheCurrentColourAndTheMaterialThatFollowsIt) {
  const bool byElements = GetParam();
  const ImmediateScene scene = SceneOf();
  const ColoredArrays arrays = ArraysOf(3);
  std::array<float, 4> color{}, diffuse{};
  bool replaying = false;
  const auto frame = [&] {
    replaying = Replaying();
    SendImmediate(scene);
    glEnable(GL_COLOR_MATERIAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
    if (byElements) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(4, GL_UNSIGNED_BYTE, 0, arrays.colors.data());
    }
    glBegin(GL_TRIANGLES);
    for (GLint i = 0; i < 3; ++i) {
      if (!byElements) glColor4ubv(&arrays.colors[4 * i]);
      glArrayElement(i);
    }
    glEnd();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glGetFloatv(GL_CURRENT_COLOR, color.data());
    glDisable(GL_COLOR_MATERIAL);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
    // The next frame starts from another colour, which its replayed calls must replace.
    glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  };
  std::array<float, 4> last{};
  for (int c = 0; c < 4; ++c) last[c] = static_cast<float>(arrays.colors[8 + c]) / 255;
  uint32_t replayed = 0;
  for (int f = 0; f < 8; ++f) {
    SCOPED_TRACE(f);
    Frame(frame, [](size_t) { return 1u; });
    for (int c = 0; c < 4; ++c) {
      EXPECT_FLOAT_EQ(color[c], last[c]) << c;
      EXPECT_FLOAT_EQ(diffuse[c], last[c]) << c;
    }
    replayed += replaying;
  }
  EXPECT_THAT(replayed, Gt(0u));
}

INSTANTIATE_TEST_SUITE_P(CallsAndElements, G3VetchTrackedColours, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ArrayElements" : "ColourCalls"; });

// A primitive without attribute calls of its own, after one whose colours and coordinates lie in its vertices: its
// block takes the colour and the coordinates in force as constants, which the card's registers never got. A vertex of
// it that changes ends the replay there, and the vertices matched before it go out as immediate packets: they draw
// with the values in force, as immediate mode did, not with what the registers held from before.
TEST_F(G3VetchEntries, APrimitiveTakenOverByImmediateModeKeepsTheValuesInForce) {
  const ImmediateScene scene = SceneOf();
  constexpr size_t kAfter = 40;
  ASSERT_FALSE(scene[kAfter].lit);
  ASSERT_TRUE(scene[kAfter - 1].lit);
  Draw plain = G3VetchTest::DrawOf(200, 30, 0.5f);
  const auto frame = [&] {
    for (size_t p = 0; p < scene.size(); ++p) {
      SendPrimitive(scene[p]);
      if (p != kAfter) continue;
      glBegin(GL_TRIANGLES);
      for (size_t v = 0; v < plain.positions.size(); v += 3) glVertex3fv(&plain.positions[v]);
      glEnd();
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
  };
  std::vector<uint32_t> usedCounts;
  for (size_t p = 0; p < scene.size(); ++p) {
    usedCounts.insert(usedCounts.end(), scene[p].vertices.size(), scene[p].lit ? 2 : 3);
    if (p == kAfter) usedCounts.insert(usedCounts.end(), 30, 3);
  }
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  const size_t first = IndexOf(scene, kAfter + 1, 0);
  ASSERT_EQ(immediate.size(), IndexOf(scene, scene.size(), 30));
  const Vertex& inForce = scene[kAfter].vertices.back();
  EXPECT_EQ(immediate[first].inputs[kColorInput], inForce.color);
  EXPECT_EQ(immediate[first + 29].inputs[2][1], inForce.texCoord[1]);
  for (int f = 0; f < 6 && !Replaying(); ++f) Frame(frame, used);
  ASSERT_TRUE(Replaying());
  ExpectSameVertices(Frame(frame, used), immediate);

  plain.positions[3 * 12] += 0.125f;
  std::vector<Seen> expected = immediate;
  expected[first + 12].inputs[0][0] = plain.positions[3 * 12];
  ExpectSameVertices(Frame(frame, used), expected);
  plain.positions[3 * 12] -= 0.125f;
  ExpectSameVertices(Frame(frame, used), immediate);
}

// An array draw that the recorder cannot take, right after a primitive whose colours and coordinates lay in its
// vertices: the draw leaves the recorder and goes to the layer's own entry, which takes what the arrays lack from the
// values in force, as in immediate mode.
TEST_F(G3VetchEntries, ADrawThatLeavesTheRecorderTakesTheValuesInForce) {
  const ImmediateScene scene = SceneOf();
  constexpr size_t kAfter = 40;
  const Draw plain = G3VetchTest::DrawOf(200, 30, 0.5f);
  bool replayed = false;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, plain.positions.data());
  gl::glLockArraysEXT(0, 30);
  const auto frame = [&] {
    for (size_t p = 0; p < scene.size(); ++p) {
      SendPrimitive(scene[p]);
      if (p != kAfter) continue;
      replayed |= Replaying();
      glDrawArrays(GL_TRIANGLES, 0, 30);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
  };
  std::vector<uint32_t> usedCounts;
  for (size_t p = 0; p < scene.size(); ++p) {
    usedCounts.insert(usedCounts.end(), scene[p].vertices.size(), scene[p].lit ? 2 : 3);
    if (p == kAfter) usedCounts.insert(usedCounts.end(), 30, 3);
  }
  const auto used = [&](size_t v) { return v < usedCounts.size() ? usedCounts[v] : 2u; };
  Frame(frame, used);
  const std::vector<Seen> immediate = Frame(frame, used);
  const size_t first = IndexOf(scene, kAfter + 1, 0);
  ASSERT_EQ(immediate.size(), IndexOf(scene, scene.size(), 30));
  EXPECT_EQ(immediate[first].inputs[kColorInput], scene[kAfter].vertices.back().color);
  replayed = false;
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    ExpectSameVertices(Frame(frame, used), immediate);
  }
  EXPECT_TRUE(replayed);
  gl::glUnlockArraysEXT();
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace
}  // namespace zrv::test
