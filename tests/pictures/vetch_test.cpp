// The example scenes on a second-generation board, frame after frame, with the recorder of repeated frames in place:
// the card decodes every frame as it decoded the second. (Neither example is recorded: the showcase clears twice a
// frame, between parts of different sizes, and the quadrics are too small a frame.) A scene of lit spheres, large
// enough to be recorded, is replayed from the fourth frame on the second and the third generation's boards, and gives
// the card the same primitives and picture in every frame as it does with the recorder off, a vertex moved in one
// frame included. Every picture program, made large enough to be recorded, does the same on both boards. A frame whose
// primitive ends before its recording's does leaves the third generation's next frames the colour in force.
#include <GL/glext.h>
#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "examples/showcase/mesh.h"
#include "opengl/base/driver.h"
#include "opengl/state/settings.h"

#include "examples/quadrics/scene.h"
#include "examples/showcase/scene.h"
#include "platform/adapter/adapter.h"
#include "platform/win32/win32.h"
#include "tests/pictures/catalog.h"
#include "tests/pictures/known_fields.h"
#include "tests/pictures/primitive_tally.h"
#include "tests/pictures/two_roads.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

constexpr WindowArea kArea = {40, 30, 160, 120};

struct Frame {
  std::vector<sim::Draw> draws;
};

bool SameVertices(const std::vector<sim::Draw>& a, const std::vector<sim::Draw>& b) {
  std::vector<sim::DrawVertex> left, right;
  for (const sim::Draw& draw : a) std::ranges::copy(draw.vertices, std::back_inserter(left));
  for (const sim::Draw& draw : b) std::ranges::copy(draw.vertices, std::back_inserter(right));
  const auto same = [](const sim::DrawVertex& x, const sim::DrawVertex& y) {
    return x.position == y.position && x.colour == y.colour && x.normal == y.normal && x.texCoord == y.texCoord;
  };
  return std::ranges::equal(left, right, same);
}

class RepeatedScenes : public WglTest {
 protected:
  RepeatedScenes() {
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = sim::Generation::kG2;
  }

  void SetUp() override {
    Start(kArea);
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { frame_.draws.push_back(draw); });
  }
  void TearDown() override {
    machine().adapter().drawEngine().Watch(nullptr);
    ShutDown();
  }

  Frame Present(const std::function<void(int, int)>& draw) {
    frame_ = {};
    draw(kArea.width, kArea.height);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_TRUE(SwapBuffers(dc()));
    glFinish();
    return std::exchange(frame_, {});
  }

  void ExpectReplaysDecodeAsStreamed(const std::function<void(int, int)>& draw) {
    Present(draw);  // The first frame also makes what the scene keeps.
    const Frame streamed = Present(draw);
    ASSERT_FALSE(streamed.draws.empty());
    for (int frame = 3; frame <= 7; ++frame) {
      SCOPED_TRACE(frame);
      const Frame seen = Present(draw);
      EXPECT_TRUE(SameVertices(seen.draws, streamed.draws));
    }
  }

 private:
  Frame frame_;
};

TEST_F(RepeatedScenes, TheShowcaseDecodesTheSameInEveryFrame) {
  showcase::Scene scene;
  ExpectReplaysDecodeAsStreamed([&](int width, int height) { scene.Draw(width, height, 0); });
}

TEST_F(RepeatedScenes, TheQuadricsDecodeTheSameInEveryFrame) {
  quadrics::Scene scene;
  ExpectReplaysDecodeAsStreamed([&](int width, int height) { scene.Draw(width, height); });
}

// Five lit spheres, each vertex by vertex (about 0x25000 words a frame, under one clear), and a strip of coloured
// squares in front. `moved` is the index of a vertex of the middle sphere that is drawn elsewhere, or -1.
void Spheres(const showcase::Mesh& sphere, int width, int height, int moved) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  LookFrom(7);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  for (int s = 0; s < 5; ++s) {
    glPushMatrix();
    glTranslatef(-2.4f + 1.2f * s, s % 2 == 0 ? 0.4f : -0.2f, 0);
    glRotatef(25.0f * s, 1, 1, 0);
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < sphere.indices.size(); ++i) {
      const auto& [position, normal] = sphere.vertices[sphere.indices[i]];
      glNormal3f(normal.x, normal.y, normal.z);
      const float nudge = s == 2 && static_cast<int>(i) == moved ? 0.6f : 0;
      glVertex3f(position.x + nudge, position.y + nudge, position.z);
    }
    glEnd();
    glPopMatrix();
  }
  glDisable(GL_LIGHTING);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 40; ++i) {
    glColor3f(i / 40.0f, 1 - i / 40.0f, 0.5f);
    glVertex3f(-2 + i * 0.1f, -1.8f, 1);
    glVertex3f(-2 + i * 0.1f, -1.5f, 1);
  }
  glEnd();
}

// What the card drew in one frame: each point, line, triangle or quad with its vertices' positions and colours, and
// the window's picture; and how many calls of recordings the application's streams held.
struct Shown {
  std::vector<std::vector<std::array<float, 8>>> primitives;
  sim::Image picture;
  uint32_t calls = 0;
  PrimitiveTally tally;
  uint32_t draws = 0, streamed = 0;  // the card's draws of the program, and those that read vertices from streams
};

// Where two frames' primitives first part, or nothing when they do not.
std::string FirstDifference(const std::vector<std::vector<std::array<float, 8>>>& seen,
                            const std::vector<std::vector<std::array<float, 8>>>& expected) {
  const auto [at, _] = std::ranges::mismatch(seen, expected);
  if (at == seen.end() && seen.size() == expected.size()) return "";
  const size_t index = static_cast<size_t>(at - seen.begin());
  std::string text = "primitive " + std::to_string(index) + " of " + std::to_string(seen.size()) + " (expected " +
                     std::to_string(expected.size()) + "):";
  const auto print = [&](const auto& primitives) {
    text += " {";
    if (index < primitives.size()) {
      for (const auto& v : primitives[index]) {
        text += " (";
        for (float f : v) text += std::to_string(f) + " ";
        text += ")";
      }
    }
    text += " }";
  };
  print(seen);
  text += " for";
  print(expected);
  return text;
}

// Watches what the card of the generation draws and runs.
class RecorderTest : public WglTest {
 protected:
  explicit RecorderTest(sim::Generation generation) : generation_(generation) {
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = generation;
  }

  // The recorder on or off, the engine transforming.
  void StartRecorder(bool recorder, const WindowArea& area) {
    SetDeviceValue("Capabilities", recorder ? 0 : static_cast<int32_t>(gl::kCapsNoVetch));
    Set(gl::setting::kFastTcl, 1);
    Start(area);
  }

  // What the card draws and runs goes into `shown` from now on.
  void Watch(Shown& shown) {
    machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
      shown.tally += TallyOf(draw);
      if (HoldsProgramPrimitives(draw, area_.width, area_.height)) {
        shown.draws += 1;
        shown.streamed += draw.fromArrays;
      }
      for (const auto& primitive : draw.Primitives()) {
        // The triangle at the origin that ends a primitive draws nothing, and merged primitives have one less.
        const auto atOrigin = [](const sim::DrawVertex& v) {
          return v.position == sim::DrawVertex::Vector{0, 0, 0, 1};
        };
        if (std::ranges::all_of(primitive, atOrigin)) continue;
        // The third generation's card decodes no colour of a vertex that comes from streams, and a lit vertex's
        // colour register is not what it draws with: there the positions are compared, and the pictures show the rest.
        const bool colours = generation_ != sim::Generation::kG3;
        auto& out = shown.primitives.emplace_back();
        for (const sim::DrawVertex& v : primitive) {
          const sim::DrawVertex::Vector colour = colours ? v.colour : sim::DrawVertex::Vector{};
          out.push_back(
              {v.position[0], v.position[1], v.position[2], v.position[3], colour[0], colour[1], colour[2], colour[3]});
        }
      }
    });
    machine().adapter().commandProcessor().Watch([&](std::span<const uint32_t> words) {
      shown.calls += static_cast<uint32_t>(std::ranges::count(words, 0x000101CCu));
    });
  }

  // What `draw` gives, counted on the software road.
  PrimitiveTally Given(const WindowArea& area, const std::function<void()>& draw) {
    Set(gl::setting::kForceSoftware, 1);
    Start(area);
    const PrimitiveTally given = FedBackPrimitives(draw);
    ShutDown();
    Set(gl::setting::kForceSoftware, 0);
    return given;
  }

  void StopWatching() {
    machine().adapter().drawEngine().Watch(nullptr);
    machine().adapter().commandProcessor().Watch(nullptr);
  }

  // `count` frames, each drawn by `draw(frame)` from 1 on, swapped and kept with what the card drew for it, with the
  // recorder on or off.
  template <typename DrawFrame>
  std::vector<Shown> DrawFrames(bool recorder, const WindowArea& area, int count, DrawFrame draw) {
    StartRecorder(recorder, area);
    area_ = area;
    Shown shown;
    Watch(shown);
    std::vector<Shown> frames;
    for (int frame = 1; frame <= count; ++frame) {
      shown = {};
      draw(frame);
      EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
      EXPECT_TRUE(SwapBuffers(dc()));
      glFinish();
      shown.picture = WindowImage();
      frames.push_back(std::move(shown));
    }
    StopWatching();
    ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
    ShutDown();
    return frames;
  }

 private:
  sim::Generation generation_;
  WindowArea area_;
};

// On the second and the third generation's card.
class RecordedScene : public RecorderTest, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  RecordedScene() : RecorderTest(GetParam()) {}

  // Seven frames of the spheres, with the recorder on or off; in frame `movedFrame` one vertex is moved.
  std::vector<Shown> Frames(bool recorder, int movedFrame) {
    const showcase::Mesh sphere = showcase::Mesh::Sphere(0.5f);
    return DrawFrames(recorder, kArea, 7,
                      [&](int frame) { Spheres(sphere, kArea.width, kArea.height, frame == movedFrame ? 1000 : -1); });
  }
};

TEST_P(RecordedScene, ReplayedFramesShowWhatTheStreamShows) {
  constexpr int kMovedFrame = 6;
  const showcase::Mesh sphere = showcase::Mesh::Sphere(0.5f);
  const PrimitiveTally given = Given(kArea, [&] { Spheres(sphere, kArea.width, kArea.height, -1); });
  const std::vector<Shown> plain = Frames(false, kMovedFrame);
  const std::vector<Shown> replayed = Frames(true, kMovedFrame);
  ASSERT_EQ(replayed.size(), plain.size());
  // The moved vertex changes the picture, so that a replay of the old frame would show.
  EXPECT_NE(plain[kMovedFrame - 1].picture.pixels, plain[kMovedFrame - 2].picture.pixels);
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(plain[i].calls, 0u);
    // Recorded in the third frame, replayed in the fourth and fifth; the moved vertex is a miss, and a frame that
    // replays too little of its recording ends the recorder.
    if (i + 1 >= 3 && i + 1 <= 5) {
      EXPECT_GT(replayed[i].calls, 0u);
    }
    EXPECT_EQ(FirstDifference(replayed[i].primitives, plain[i].primitives), "") << "the decoded primitives differ";
    EXPECT_EQ(plain[i].tally, given) << "primitives dropped or decoded more than once";
    EXPECT_EQ(replayed[i].tally, given) << "primitives dropped or decoded more than once, with the recorder";
    EXPECT_TRUE(replayed[i].picture.pixels == plain[i].picture.pixels) << "the pictures differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, RecordedScene, ::testing::Values(sim::Generation::kG2, sim::Generation::kG3),
                         [](const auto& info) { return info.param == sim::Generation::kG2 ? "Second" : "Third"; });

// The quadrics example as a program of its own.
void Quadrics(int width, int height) {
  const quadrics::Scene scene;
  scene.Draw(width, height);
}

[[maybe_unused]] const bool kCatalogued = Catalogue({{"Quadrics", Quadrics}});

// Points enough to make any frame one that the recorder takes, drawn with every mask closed and every test off, so
// that the picture is the program's own. Each comes with all its attributes, for fewer vertices to the words.
void PadFrame() {
  constexpr int kPrimitives = 8, kPoints = 1000;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glStencilMask(0);
  for (GLenum capability :
       {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND, GL_LIGHTING, GL_FOG, GL_TEXTURE_1D, GL_TEXTURE_2D,
        GL_CULL_FACE, GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5}) {
    glDisable(capability);
  }
  for (int p = 0; p < kPrimitives; ++p) {
    glBegin(GL_POINTS);
    for (int i = 0; i < kPoints; ++i) {
      const float f = 0.001f * static_cast<float>(i);
      glColor4f(f, 0.5f, 1 - f, 1);
      glNormal3f(0, f, 1);
      glTexCoord4f(f, f, 0, 1);
      glVertex4f(-0.5f + f, -0.5f + 0.1f * static_cast<float>(p), 0, 1);
    }
    glEnd();
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

constexpr int kPictureFrames = 4;

// The programs whose frames the recorder does not take, on a generation: a frame cleared more than once is parts of
// unequal size, and a recording stopped by the first primitive (by an edge flag or a state that its streams cannot
// carry) holds nothing to replay. The rest are replayed.
struct NotReplayed {
  const char* name;
  sim::Generation generation;
};
constexpr NotReplayed kNotReplayed[] = {
    {"ClearsCopiesAndASwap", sim::Generation::kG2},
    {"ClearsCopiesAndASwap", sim::Generation::kG3},
    {"DepthAndStencilClears", sim::Generation::kG2},
    {"DepthAndStencilClears", sim::Generation::kG3},
    {"BufferFills", sim::Generation::kG2},
    {"BufferFills", sim::Generation::kG3},
    {"Showcase", sim::Generation::kG2},
    {"Showcase", sim::Generation::kG3},
    {"UnfilledPolygons", sim::Generation::kG3},
    // Each vertex gives the second unit's coordinate, which the third generation's recorder does not record: the
    // call goes through to the immediate entries and stops the recording at the first primitive, on every frame.
    {"BumpMaps", sim::Generation::kG3},
};

bool Replayed(const std::string& name, sim::Generation generation) {
  return std::ranges::none_of(
      kNotReplayed, [&](const NotReplayed& each) { return each.name == name && each.generation == generation; });
}

// Every picture program, frame after frame behind enough padding to be recorded in the third frame and replayed in the
// fourth, on the second and the third generation's card.
class EveryPicture : public RecorderTest,
                     public ::testing::WithParamInterface<std::tuple<CataloguedProgram, sim::Generation>> {
 protected:
  EveryPicture() : RecorderTest(std::get<1>(GetParam())) {}

  std::vector<Shown> Frames(bool recorder) {
    const CataloguedProgram& program = std::get<0>(GetParam());
    return DrawFrames(recorder, program.area, kPictureFrames, [&](int) {
      program.program(program.area.width, program.area.height);
      PadFrame();
    });
  }
};

// The programs that lie wholly inside the view volume and cull nothing, and whose primitives the layer of the
// generation hands to the card: each frame of them decodes each primitive once, with the recorder or without.
struct CountedProgram {
  const char* name;
  sim::Generation generation;
};
constexpr CountedProgram kCountedPrograms[] = {
    {"BlendFactors", sim::Generation::kG2},    {"BlendFactors", sim::Generation::kG3},
    {"LogicOps", sim::Generation::kG2},        {"LogicOps", sim::Generation::kG3},
    {"StencilAndDepth", sim::Generation::kG2}, {"StencilAndDepth", sim::Generation::kG3},
    {"AlphaFogMasks", sim::Generation::kG2},   {"AlphaFogMasks", sim::Generation::kG3},
    {"Lines", sim::Generation::kG2},           {"GeneratedCoordinates", sim::Generation::kG3},
};

bool Counted(const std::string& name, sim::Generation generation) {
  return std::ranges::any_of(
      kCountedPrograms, [&](const CountedProgram& each) { return each.name == name && each.generation == generation; });
}

TEST_P(EveryPicture, LooksAndDecodesAsWithoutTheRecorder) {
  const auto& [program, generation] = GetParam();
  std::optional<PrimitiveTally> given;
  if (Counted(program.name, generation)) {
    given = Given(program.area, [&] {
      program.program(program.area.width, program.area.height);
      PadFrame();
    });
  }
  const std::vector<Shown> plain = Frames(false);
  const std::vector<Shown> replayed = Frames(true);
  ASSERT_EQ(replayed.size(), plain.size());
  uint32_t calls = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(i + 1);
    calls += replayed[i].calls;
    if (given) {
      EXPECT_EQ(plain[i].tally, *given) << "primitives dropped or decoded more than once";
      EXPECT_EQ(replayed[i].tally, *given) << "primitives dropped or decoded more than once, with the recorder";
    }
    EXPECT_EQ(FirstDifference(replayed[i].primitives, plain[i].primitives), "") << "the decoded primitives differ";
    EXPECT_TRUE(replayed[i].picture.pixels == plain[i].picture.pixels) << "the pictures differ";
  }
  if (Replayed(program.name, generation)) {
    EXPECT_GT(calls, 0u) << "nothing was replayed";
  } else {
    EXPECT_EQ(calls, 0u) << "replayed, against the list of those that are not";
  }
}

// Every program on both boards, with the recorder or without.
std::vector<std::tuple<CataloguedProgram, sim::Generation>> EveryProgramOnBothBoards() {
  std::vector<std::tuple<CataloguedProgram, sim::Generation>> cells;
  for (const CataloguedProgram& program : PictureCatalog()) {
    for (sim::Generation generation : {sim::Generation::kG2, sim::Generation::kG3}) {
      cells.emplace_back(program, generation);
    }
  }
  return cells;
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryPicture, ::testing::ValuesIn(EveryProgramOnBothBoards()), [](const auto& info) {
  return std::get<0>(info.param).name + "On" + GenerationName(std::get<1>(info.param));
});

// A strip of lit squares whose diffuse material changes from square to square, and a strip of coloured squares
// without light. In a frame `change` is 1 one square's colour differs, 2 one square's material.
void ColoursAndMaterials(int width, int height, int change) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  constexpr int kSquares = 8;
  for (int i = 0; i < kSquares; ++i) {
    const float left = -0.9f + 0.22f * static_cast<float>(i);
    const std::array<float, 4> diffuse = {0.2f + 0.1f * static_cast<float>(i), change == 2 && i == 5 ? 0.9f : 0.3f,
                                          0.8f - 0.1f * static_cast<float>(i), 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse.data());
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex2f(left, 0.1f);
    glVertex2f(left + 0.2f, 0.1f);
    glVertex2f(left + 0.2f, 0.8f);
    glVertex2f(left, 0.8f);
    glEnd();
  }
  glDisable(GL_LIGHTING);
  glBegin(GL_QUADS);
  for (int i = 0; i < kSquares; ++i) {
    const float left = -0.9f + 0.22f * static_cast<float>(i);
    glColor3f(0.1f * static_cast<float>(i), change == 1 && i == 2 ? 0.1f : 0.9f, 0.5f);
    glVertex2f(left, -0.8f);
    glVertex2f(left + 0.2f, -0.8f);
    glVertex2f(left + 0.2f, -0.1f);
    glVertex2f(left, -0.1f);
  }
  glEnd();
}

// What changes in each frame: nothing until the recorder has replayed, then a colour, then a material.
constexpr std::array<int, 7> kChanges = {0, 0, 0, 0, 1, 0, 2};

class ChangedFrame : public RecorderTest, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  ChangedFrame() : RecorderTest(GetParam()) {}

  std::vector<Shown> Frames(bool recorder) {
    return DrawFrames(recorder, kPictureArea, static_cast<int>(std::size(kChanges)), [&](int frame) {
      ColoursAndMaterials(kPictureArea.width, kPictureArea.height, kChanges[frame - 1]);
      PadFrame();
    });
  }
};

TEST_P(ChangedFrame, ShowsAChangedColourOrMaterialInItsFrame) {
  const std::vector<Shown> plain = Frames(false);
  const std::vector<Shown> replayed = Frames(true);
  ASSERT_EQ(replayed.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(i + 1);
    // The third generation's card lights by programs that read the material from their constants: there the
    // recording carries each material as the loads of those constants.
    const bool shows = kChanges[i] != 0;
    if (shows) {
      EXPECT_NE(plain[i].picture.pixels, plain[0].picture.pixels) << "the change does not show";
      EXPECT_GT(replayed[i - 1].calls, 0u) << "the frame before the change was not replayed";
    }
    EXPECT_EQ(FirstDifference(replayed[i].primitives, plain[i].primitives), "") << "the decoded primitives differ";
    EXPECT_TRUE(replayed[i].picture.pixels == plain[i].picture.pixels) << "the pictures differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, ChangedFrame, ::testing::Values(sim::Generation::kG2, sim::Generation::kG3),
                         [](const auto& info) { return GenerationName(info.param); });

// A bar that takes the colour in force, which the frame before left, then a strip of squares, each of its own colour.
// In a frame `early` is set the strip ends after the colour of its sixth square, before that square's corners, so
// that the next frame's bar takes that colour.
void StripEndedEarly(int width, int height, bool early) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_QUADS);
  glVertex2f(-0.9f, -0.8f);
  glVertex2f(0.9f, -0.8f);
  glVertex2f(0.9f, -0.1f);
  glVertex2f(-0.9f, -0.1f);
  glEnd();
  constexpr int kSquares = 8;
  glBegin(GL_QUADS);
  for (int i = 0; i < kSquares; ++i) {
    const float left = -0.9f + 0.22f * static_cast<float>(i);
    glColor3f(0.12f * static_cast<float>(i), 0.9f - 0.1f * static_cast<float>(i), 0.5f);
    if (early && i == 5) break;
    glVertex2f(left, 0.1f);
    glVertex2f(left + 0.2f, 0.1f);
    glVertex2f(left + 0.2f, 0.8f);
    glVertex2f(left, 0.8f);
  }
  glEnd();
}

// The strip ends early once the recorder has replayed the frame, and again two frames later, when the bar's recorded
// colour has been rewritten with the one that the first early end left.
constexpr std::array<bool, 7> kEarly = {false, false, false, false, true, false, true};

class EarlyEnd : public RecorderTest {
 protected:
  EarlyEnd() : RecorderTest(sim::Generation::kG3) {}

  std::vector<Shown> Frames(bool recorder) {
    return DrawFrames(recorder, kPictureArea, static_cast<int>(std::size(kEarly)), [&](int frame) {
      PadFrame();
      StripEndedEarly(kPictureArea.width, kPictureArea.height, kEarly[frame - 1]);
    });
  }
};

TEST_F(EarlyEnd, APrimitiveEndedBeforeItsRecordingLeavesTheColourInForce) {
  const std::vector<Shown> plain = Frames(false);
  const std::vector<Shown> replayed = Frames(true);
  ASSERT_EQ(replayed.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(i + 1);
    if (kEarly[i]) {
      EXPECT_NE(plain[i].picture.pixels, plain[0].picture.pixels) << "the early end does not show";
      EXPECT_GT(replayed[i - 1].calls, 0u) << "the frame before the early end was not replayed";
    }
    EXPECT_EQ(FirstDifference(replayed[i].primitives, plain[i].primitives), "") << "the decoded primitives differ";
    EXPECT_TRUE(replayed[i].picture.pixels == plain[i].picture.pixels) << "the pictures differ";
  }
}

// Stippled outlines of each primitive that takes a polygon mode, from glBegin and from arrays. GL starts the pattern
// afresh at each triangle and quad, which the third generation's engine does not, so the layer hands those to the
// processor: a recorded stream that holds them must too.
void StippledOutlines(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(2, 0x1F3F);
  const int w = width / 3, h = height / 2;
  const auto part = [&](int i) { glViewport(i % 3 * w, i / 3 * h, w, h); };
  const auto corner = [](float x, float y) {
    glColor3f(0.55f + 0.4f * x, 0.5f + 0.45f * y, 0.6f - 0.3f * x);
    glVertex2f(x, y);
  };
  part(0);
  glBegin(GL_TRIANGLES);
  for (int t = 0; t < 4; ++t) {
    const float x = t % 2 ? 0.05f : -0.9f, y = t / 2 ? 0.05f : -0.9f;
    corner(x, y);
    corner(x + 0.85f, y + 0.1f);
    corner(x + 0.2f, y + 0.8f);
  }
  glEnd();
  part(1);
  glBegin(GL_QUADS);
  for (int q = 0; q < 4; ++q) {
    const float x = q % 2 ? 0.05f : -0.9f, y = q / 2 ? 0.05f : -0.9f;
    corner(x, y);
    corner(x + 0.8f, y + 0.1f);
    corner(x + 0.75f, y + 0.8f);
    corner(x + 0.05f, y + 0.7f);
  }
  glEnd();
  for (const GLenum mode : {GL_TRIANGLE_STRIP, GL_QUAD_STRIP}) {
    part(mode == GL_TRIANGLE_STRIP ? 2 : 3);
    glBegin(mode);
    for (int i = 0; i < 8; ++i) corner(-0.85f + 0.55f * static_cast<float>(i / 2), i % 2 ? 0.8f : -0.75f);
    glEnd();
  }
  part(4);
  glBegin(GL_POLYGON);
  for (int i = 0; i < 9; ++i) {
    const float angle = 6.2831853f * (static_cast<float>(i) + 0.3f) / 9;
    corner(0.85f * std::cos(angle), 0.85f * std::sin(angle));
  }
  glEnd();
  part(5);
  std::array<std::array<float, 2>, 8> fan{};
  for (size_t i = 0; i < fan.size(); ++i) {
    const float angle = 6.2831853f * (static_cast<float>(i) + 0.3f) / 8;
    fan[i] = {0.85f * std::cos(angle), 0.85f * std::sin(angle)};
  }
  glColor3f(0.9f, 0.8f, 0.3f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, fan.data());
  glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(fan.size()));
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_LINE_STIPPLE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

class RecordedOutlines : public RecorderTest {
 protected:
  RecordedOutlines() : RecorderTest(sim::Generation::kG3) {}

  std::vector<Shown> Frames(bool recorder) {
    return DrawFrames(recorder, kPictureArea, kPictureFrames + 2, [&](int) {
      PadFrame();
      StippledOutlines(kPictureArea.width, kPictureArea.height);
    });
  }
};

// The recorder on, every frame stipples as the software does.
TEST_F(RecordedOutlines, FramesStippleAsTheSoftwareDoes) {
  Set(gl::setting::kForceSoftware, 1);
  const std::vector<Shown> software = Frames(false);
  Set(gl::setting::kForceSoftware, 0);
  const std::vector<Shown> recorded = Frames(true);
  ASSERT_EQ(recorded.size(), software.size());
  for (size_t i = 0; i < software.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_GT(PixelsUnlikeTheFirst(software[i].picture), software[i].picture.pixels.size() / 50);
    EXPECT_LE(ShareDiffering(recorded[i].picture, software[i].picture), kMostDiffering) << "the pictures differ";
  }
}

// Every primitive mode, with a colour at each vertex, in cells of the window; the strips, fans, loops and polygons have
// more vertices than a staging batch holds, and a quad strip is textured.
template <typename Pointer>
Pointer Command(const char* name) {
  return reinterpret_cast<Pointer>(wglGetProcAddress(name));
}

void EveryModeInBatches(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  SpanTheViewport(5, 2);
  glPointSize(2);
  constexpr std::array<GLenum, 10> kModes = {GL_POINTS,     GL_LINES,          GL_LINE_LOOP,    GL_LINE_STRIP,
                                             GL_TRIANGLES,  GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS,
                                             GL_QUAD_STRIP, GL_POLYGON};
  constexpr int kVertices = 120;
  for (size_t m = 0; m < kModes.size(); ++m) {
    const float left = static_cast<float>(m % 5), bottom = static_cast<float>(m / 5);
    const bool ring = kModes[m] == GL_LINE_LOOP || kModes[m] == GL_TRIANGLE_FAN || kModes[m] == GL_POLYGON;
    glBegin(kModes[m]);
    if (kModes[m] == GL_TRIANGLE_FAN) glVertex2f(left + 0.5f, bottom + 0.5f);
    for (int i = 0; i < kVertices; ++i) {
      const float f = static_cast<float>(i) / kVertices;
      glColor3f(f, 1 - f, i % 3 == 0 ? 1.0f : 0.3f);
      if (ring) {
        const float angle = 6.2831853f * f;
        glVertex2f(left + 0.5f + 0.45f * std::cos(angle), bottom + 0.5f + 0.45f * std::sin(angle));
      } else {
        // Pairs across the cell, which the strips join and the lists and quads take in turn.
        glVertex2f(left + 0.05f + 0.9f * f, bottom + (i % 2 == 0 ? 0.1f : 0.9f) - 0.3f * (i % 4 == 3));
      }
    }
    glEnd();
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const std::array<GLubyte, 16> checks = {250, 40, 40, 255, 40, 250, 40, 255, 40, 40, 250, 255, 250, 250, 40, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, checks.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 8; ++i) {
    glColor3f(1, 1, 0.5f + 0.05f * i);
    glTexCoord2f(static_cast<float>(i) / 2, 0);
    glVertex2f(0.2f + 0.5f * i, 0.4f);
    glTexCoord2f(static_cast<float>(i) / 2, 1);
    glVertex2f(0.2f + 0.5f * i, 0.6f);
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &name);
}

// Strips whose vertices bring the other attributes that a captured primitive stages: normals lit with and without
// colour material, a secondary colour summed in, normals that a sphere map reads without lighting, the coordinates of
// two units, and weights that blend two modelviews, unlit and lit.
void StagedAttributeStrips(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  SpanTheViewport(5, 2);
  const GLfloat toLight[] = {0.3f, 0.4f, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, toLight);
  glEnable(GL_LIGHT0);
  const auto strip = [](int cell, auto each) {
    const float left = static_cast<float>(cell % 5), bottom = static_cast<float>(cell / 5);
    glBegin(GL_TRIANGLE_STRIP);
    constexpr int kVertices = 100;
    for (int i = 0; i < kVertices; ++i) {
      const float f = static_cast<float>(i) / kVertices;
      each(f, i);
      glVertex2f(left + 0.05f + 0.9f * f, bottom + (i % 2 == 0 ? 0.1f : 0.9f));
    }
    glEnd();
  };
  const auto normal = [](float f, int i) { glNormal3f(f - 0.5f, i % 2 == 0 ? -0.4f : 0.4f, 1); };
  glEnable(GL_LIGHTING);
  strip(0, normal);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  strip(1, [&](float f, int i) { glColor3f(f, 1 - f, 0.5f), normal(f, i); });
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_LIGHTING);
  const auto secondaryColor = Command<PFNGLSECONDARYCOLOR3FEXTPROC>("glSecondaryColor3fEXT");
  glEnable(GL_COLOR_SUM_EXT);
  strip(2, [&](float f, int) { glColor3f(0.3f, 0.2f, f), secondaryColor(f, 0.5f * f, 0); });
  glDisable(GL_COLOR_SUM_EXT);

  GLuint names[2] = {};
  glGenTextures(2, names);
  const std::array<GLubyte, 16> checks = {250, 40, 40, 255, 40, 250, 40, 255, 40, 40, 250, 255, 250, 250, 40, 255};
  const auto activeTexture = Command<PFNGLACTIVETEXTUREARBPROC>("glActiveTextureARB");
  const auto texCoord = Command<PFNGLMULTITEXCOORD2FARBPROC>("glMultiTexCoord2fARB");
  for (int unit = 0; unit < 2; ++unit) {
    activeTexture(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, names[unit]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, checks.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  activeTexture(GL_TEXTURE0_ARB);
  glEnable(GL_TEXTURE_2D);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  strip(3, [&](float f, int i) { glColor3f(1, 1, 1), normal(f, i); });
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  activeTexture(GL_TEXTURE1_ARB);
  glEnable(GL_TEXTURE_2D);
  strip(4, [&](float f, int i) {
    texCoord(GL_TEXTURE0_ARB, 3 * f, static_cast<float>(i % 2));
    texCoord(GL_TEXTURE1_ARB, static_cast<float>(i % 2), 2 * f);
  });
  glDisable(GL_TEXTURE_2D);
  activeTexture(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(2, names);

  const auto vertexBlend = Command<PFNGLVERTEXBLENDARBPROC>("glVertexBlendARB");
  const auto weightfv = Command<PFNGLWEIGHTFVARBPROC>("glWeightfvARB");
  glMatrixMode(GL_MODELVIEW1_ARB);
  glLoadIdentity();
  glTranslatef(0.3f, 0.2f, 0);
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_VERTEX_BLEND_ARB);
  vertexBlend(2);
  const auto blended = [&](float f, int) {
    const GLfloat weights[] = {1 - f, f};
    weightfv(2, weights);
  };
  strip(5, [&](float f, int i) { glColor3f(0.9f, f, 0.4f), blended(f, i); });
  glEnable(GL_LIGHTING);
  strip(6, [&](float f, int i) { normal(f, i), blended(f, i); });
  glDisable(GL_LIGHTING);
  glDisable(GL_VERTEX_BLEND_ARB);
}

// Once the recorder has given up on a context that it recorded in (the moved vertex of the sixth frame ends it),
// immediate mode goes through the capture rows: each primitive is staged, then drawn from a stream by draw packets.
// The seventh frame draws every mode, the eighth the other attributes that a vertex is staged with.
class CapturedImmediateMode : public RecorderTest {
 protected:
  static constexpr int kMovedFrame = 6, kFrames = 8;
  CapturedImmediateMode() : RecorderTest(sim::Generation::kG3) {}

  std::vector<Shown> Frames(bool recorder) {
    const showcase::Mesh sphere = showcase::Mesh::Sphere(0.5f);
    return DrawFrames(recorder, kArea, kFrames, [&](int frame) {
      if (frame <= kMovedFrame) return Spheres(sphere, kArea.width, kArea.height, frame == kMovedFrame ? 1000 : -1);
      frame == kFrames ? StagedAttributeStrips(kArea.width, kArea.height)
                       : EveryModeInBatches(kArea.width, kArea.height);
    });
  }
};

TEST_F(CapturedImmediateMode, DrawsEachPrimitiveFromItsStreamAsTheRegistersAndTheProcessorDrawIt) {
  Set(gl::setting::kForceSoftware, 1);
  const std::vector<Shown> software = Frames(false);
  Set(gl::setting::kForceSoftware, 0);
  const std::vector<Shown> plain = Frames(false);
  const std::vector<Shown> captured = Frames(true);
  ASSERT_EQ(captured.size(), static_cast<size_t>(kFrames));
  for (size_t i = kMovedFrame; i < captured.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(plain[i].streamed, 0u);
    // A draw for each batch: in the seventh frame ten primitives of 120 vertices and the textured strip, in the
    // eighth seven strips of 100.
    EXPECT_EQ(captured[i].draws, i + 1 == kFrames ? 14u : 21u);
    EXPECT_EQ(captured[i].streamed, captured[i].draws) << "drawn from register packets";
    // A polygon longer than a batch goes on as a fan of its triangles, so the draws are compared by their pictures.
    EXPECT_TRUE(captured[i].picture.pixels == plain[i].picture.pixels) << "the pictures differ";
    EXPECT_GT(PixelsUnlikeTheFirst(software[i].picture), software[i].picture.pixels.size() / 10);
    EXPECT_LE(ShareDiffering(captured[i].picture, software[i].picture), kMostDiffering);
  }
}

}  // namespace
}  // namespace zrv::test
