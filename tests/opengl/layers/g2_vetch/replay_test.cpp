// Frames that repeat are recorded once and then replayed through calls of the recording; whatever changes in a frame
// shows in that frame; groups outside the view are not sent; and every primitive decodes as the program drew it,
// however the recordings split it.
#include "opengl/layers/common/vetch/hash.h"
#include "opengl/layers/g2/vetch/vetch.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/validation_state.h"
#include "tests/opengl/layers/g2_vetch/vetch_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Gt;

TEST_F(VetchTest, RepeatedFramesRecordOnTheThirdAndReplayAsCallsFromTheFourth) {
  const Scene scene = LargeScene();
  const Primitives expected = Expected(scene);
  for (int frame = 1; frame <= 6; ++frame) {
    SCOPED_TRACE(frame);
    const FrameSeen seen = RunFrame(scene);
    ExpectSame(seen.primitives, expected);
    if (frame <= 2) {
      EXPECT_EQ(seen.calls, 0u);
    } else {
      // The frame being recorded is drawn from its recording too.
      EXPECT_THAT(seen.calls, Gt(0u));
      EXPECT_EQ(seen.streamedVertices, 0u);
      EXPECT_EQ(Recorder().state, frame == 3 ? VetchState::kRecord : VetchState::kReplay);
    }
  }
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(VetchTest, SmallFramesAreNeverRecorded) {
  const Scene scene = LargeScene(GL_TRIANGLES, 300, 40);  // About 0x17000 words.
  for (int frame = 1; frame <= 6; ++frame) {
    const FrameSeen seen = RunFrame(scene);
    EXPECT_EQ(seen.calls, 0u);
    ExpectSame(seen.primitives, Expected(scene));
  }
  EXPECT_EQ(Recorder().state, VetchState::kIdle);
}

struct Change {
  const char* name;
  void (*apply)(Scene&);
};

const Change kChanges[] = {
    {"one x", [](Scene& s) { s.shapes[17].vertices[100].position[0] += 0.25f; }},
    {"one red", [](Scene& s) { s.shapes[3].vertices[7].colour[0] = 1.0f; }},
    // The sign of one x and a low bit of its y: two changes that a weak mix of the words lets cancel.
    {"one x mirrored and its y nudged",
     [](Scene& s) {
       std::array<float, 4>& position = s.shapes[17].vertices[100].position;
       position[0] = -position[0];
       position[1] = std::bit_cast<float>(std::bit_cast<uint32_t>(position[1]) ^ 0x10u);
     }},
    {"a vertex more", [](Scene& s) { s.shapes[30].vertices.push_back(VetchTest::VertexAt(30, 1000)); }},
    {"a primitive ended early", [](Scene& s) { s.shapes[44].vertices.resize(150); }},
    {"a shape left out", [](Scene& s) { s.shapes.erase(s.shapes.begin() + 12); }},
    {"a shape added",
     [](Scene& s) { s.shapes.insert(s.shapes.begin() + 5, VetchTest::ShapeOf(GL_TRIANGLES, 99, 30)); }},
    {"another mode", [](Scene& s) { s.shapes[20].mode = GL_TRIANGLE_STRIP; }},
};

class Changes : public VetchTest, public ::testing::WithParamInterface<Change> {};

// A change that the recording can no longer be matched past ends the replay, and the recorder gives up when too little
// of the frame was replayed; either way the frame shows the change, and the next one does not.
TEST_P(Changes, ShowInTheFrameTheyAreMadeIn) {
  const Scene scene = LargeScene();
  for (int frame = 1; frame <= 4; ++frame) RunFrame(scene);
  ASSERT_EQ(Recorder().state, VetchState::kReplay);
  Scene changed = scene;
  GetParam().apply(changed);
  ExpectSame(RunFrame(changed).primitives, Expected(changed));
  ExpectSame(RunFrame(scene).primitives, Expected(scene));
}

INSTANTIATE_TEST_SUITE_P(OneFrame, Changes, ::testing::ValuesIn(kChanges), [](const auto& info) {
  std::string name = info.param.name;
  std::ranges::replace(name, ' ', '_');
  return name;
});

TEST_F(VetchTest, AChangedDiffuseColourReachesTheDrawsAfterIt) {
  constexpr uint32_t kDiffuseRed = 0x8D0;
  const Scene scene = LargeScene();
  const auto frame = [&](float red) {
    return RunFrame([&] {
      for (size_t s = 0; s < scene.shapes.size(); ++s) {
        if (s == 10) {
          const GLfloat diffuse[] = {red, 0.5f, 0.25f, 1.0f};
          glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        }
        Send(scene.shapes[s]);
      }
    });
  };
  // The last value that the card took, which only the frame's one call sets.
  const auto redOfShape10 = [&] { return CardFloat(kDiffuseRed); };
  for (int n = 0; n < 5; ++n) frame(0.75f);
  EXPECT_THAT(frame(0.75f).calls, Gt(0u));
  EXPECT_EQ(redOfShape10(), 0.75f);
  frame(0.125f);
  EXPECT_EQ(redOfShape10(), 0.125f);
}

TEST_F(VetchTest, AGroupOutsideTheViewIsNotSentAndLeavesItsLastColour) {
  Scene scene;
  for (uint32_t s = 0; s < 60; ++s) scene.shapes.push_back(ShapeOf(GL_TRIANGLES, s, 300, s >= 15 && s < 45 ? 5.0f : 0));
  scene.shapes[45].keepColour = true;  // Its first vertex has the colour that the last shape outside left.
  const auto inside = [](const Primitives& primitives) {
    Primitives kept;
    std::ranges::copy_if(primitives, std::back_inserter(kept), [](const auto& p) { return p[0].position[0] < 2; });
    return kept;
  };
  const Primitives expected = Expected(scene);
  for (int frame = 1; frame <= 3; ++frame) ExpectSame(RunFrame(scene).primitives, expected);
  const FrameSeen replayed = RunFrame(scene);
  EXPECT_THAT(replayed.calls, Gt(0u));
  EXPECT_EQ(inside(replayed.primitives), inside(expected));
  EXPECT_LT(replayed.primitives.size(), expected.size());
}

TEST_F(VetchTest, APausingCallInsideAPrimitiveKeepsItWhole) {
  Scene scene = LargeScene(GL_TRIANGLE_STRIP, 301);
  const FrameSeen* last = nullptr;
  std::vector<FrameSeen> frames;
  for (int frame = 1; frame <= 5; ++frame) {
    frames.push_back(RunFrame([&] {
      for (const Shape& shape : scene.shapes) {
        glBegin(shape.mode);
        for (size_t i = 0; i < shape.vertices.size(); ++i) {
          const Seen& v = shape.vertices[i];
          if (i == 150) glEdgeFlag(GL_TRUE);  // No packet of its own: it pauses the recorder.
          glColor3f(v.colour[0], v.colour[1], v.colour[2]);
          glVertex3f(v.position[0], v.position[1], v.position[2]);
        }
        glEnd();
      }
    }));
    last = &frames.back();
    EXPECT_EQ(last->primitives, Expected(scene)) << frame;
  }
  EXPECT_THAT(last->calls, Gt(0u));
}

TEST_F(VetchTest, TheRecorderEndsARecordingThatItsTablesCannotSeeThroughAList) {
  const Scene scene = LargeScene();
  glNewList(1, GL_COMPILE);
  Send(ShapeOf(GL_TRIANGLES, 70, 30));
  glEndList();
  Scene expectedScene = scene;
  expectedScene.shapes.insert(expectedScene.shapes.begin() + 20, ShapeOf(GL_TRIANGLES, 70, 30));
  for (int frame = 1; frame <= 6; ++frame) {
    const FrameSeen seen = RunFrame([&] {
      for (size_t s = 0; s < scene.shapes.size(); ++s) {
        if (s == 20) glCallList(1);
        Send(scene.shapes[s]);
      }
    });
    SCOPED_TRACE(frame);
    ExpectSame(seen.primitives, Expected(expectedScene));
  }
}

// A node that the engine cannot draw from its buffer (a fan longer than one draw) goes through the immediate entries:
// the recorder stops for the rest of the frame and asks for validation, and the frame still draws whole.
TEST_F(VetchTest, ANodeDrawnThroughTheEntriesStopsTheRecorderForTheFrame) {
  const Scene scene = LargeScene();
  const Shape fan = ShapeOf(GL_TRIANGLE_FAN, 72, 0x10000);
  glNewList(1, GL_COMPILE);
  Send(fan);
  glEndList();
  Scene expectedScene = scene;
  expectedScene.shapes.insert(expectedScene.shapes.begin() + 30, fan);
  const Primitives expected = Expected(expectedScene);
  int framesActiveAtTheList = 0;
  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    const FrameSeen seen = RunFrame([&] {
      // Every frame boundary asks the generic node replays to validate first, too.
      EXPECT_NE(ctx->validation->PendingNodeRevalidation, 0u);
      for (size_t s = 0; s < scene.shapes.size(); ++s) {
        if (s == 30) {
          framesActiveAtTheList += Recorder().active ? 1 : 0;
          glCallList(1);
          // The validation that the node's first glBegin ran has taken the recorder's gates out again.
          EXPECT_FALSE(Recorder().active);
          EXPECT_NE(ctx->immediate->glBegin, VetchBeginGate);
        }
        Send(scene.shapes[s]);
      }
    });
    ExpectSame(seen.primitives, expected);
  }
  EXPECT_GT(framesActiveAtTheList, 0);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// A list large enough for its own video memory takes the recordings' memory: the recorder stops, and frames go on
// drawing from the stream.
TEST_F(VetchTest, CompilingALargeListGivesUpTheRecordings) {
  const Scene scene = LargeScene();
  for (int frame = 1; frame <= 4; ++frame) RunFrame(scene);
  ASSERT_EQ(Recorder().state, VetchState::kReplay);
  const Shape small = ShapeOf(GL_TRIANGLES, 71, 30);
  glNewList(1, GL_COMPILE);
  Send(small);
  glEndList();
  EXPECT_NE(Recorder().firstRecording, nullptr);  // Small lists leave the recorder alone.
  glNewList(2, GL_COMPILE);
  for (int i = 0; i < 1100; ++i) Send(ShapeOf(GL_LINE_STRIP, 70, 3));
  glEndList();
  EXPECT_EQ(Recorder().firstRecording, nullptr);
  EXPECT_FALSE(Recorder().enabled);
  for (int frame = 1; frame <= 4; ++frame) {
    const FrameSeen seen = RunFrame(scene);
    EXPECT_EQ(seen.calls, 0u);
    ExpectSame(seen.primitives, Expected(scene));
  }
}

// A list node too small for a vertex buffer of its own is recorded as packets into video memory, which the
// recordings give up. (Only a list of points is such a node while the recorder is on.)
TEST_F(VetchTest, RecordingASmallListNodeGivesUpTheRecordings) {
  const Scene scene = LargeScene();
  for (int frame = 1; frame <= 4; ++frame) RunFrame(scene);
  ASSERT_EQ(Recorder().state, VetchState::kReplay);
  glNewList(1, GL_COMPILE);
  Send(ShapeOf(GL_POINTS, 71, 3));
  glEndList();
  EXPECT_EQ(Recorder().firstRecording, nullptr);
  EXPECT_FALSE(Recorder().enabled);
  const FrameSeen seen = RunFrame(scene);
  EXPECT_EQ(seen.calls, 0u);
  ExpectSame(seen.primitives, Expected(scene));
}

TEST_F(VetchTest, CallsThatGLRefusesAreRefusedDuringReplayAsWell) {
  const Scene scene = LargeScene();
  for (int frame = 1; frame <= 4; ++frame) RunFrame(scene);
  ASSERT_EQ(Recorder().state, VetchState::kReplay);
  RunFrame([&] {
    glBegin(GL_TRIANGLES);
    glBegin(GL_TRIANGLES);
    glEnd();
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});
    glEnd();
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});
    glBegin(GL_POLYGON + 1);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_ENUM});
    glDrawArrays(GL_TRIANGLES, 0, -1);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE});
    glDrawElements(GL_TRIANGLES, 3, GL_FLOAT, nullptr);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_ENUM});
    for (const Shape& shape : scene.shapes) Send(shape);
  });
}

TEST_F(VetchTest, AFullBudgetKeepsTheRecorderOff) {
  uint32_t& budget = *Recorder().shared.budget;
  const uint32_t before = budget;
  budget = Driver().VETCHMaxBufferSize - Driver().VETCHBufferSize + 1;  // Held by the recordings of others.
  const Scene scene = LargeScene();
  for (int frame = 1; frame <= 5; ++frame) {
    const FrameSeen seen = RunFrame(scene);
    EXPECT_EQ(seen.calls, 0u);
    ExpectSame(seen.primitives, Expected(scene));
  }
  EXPECT_FALSE(Recorder().enabled);
  budget = before;
}

// Recordings far smaller than a frame: every mode is split across them, inside its primitives.
class SmallRecordings : public VetchTest, public ::testing::WithParamInterface<std::pair<GLenum, sim::Primitive>> {
 protected:
  void AdjustSettings(DeviceProcRecord& driver) override {
    saved_ = driver;
    driver.VETCHBufferSize = 0x1800;
    driver.VETCHBboxThreshold = 0x400;
  }
  void TearDown() override {
    VetchTest::TearDown();
    Driver() = saved_;
  }

 private:
  DeviceProcRecord saved_;
};

TEST_P(SmallRecordings, PrimitivesSplitAcrossRecordingsDecodeWhole) {
  const GLenum mode = GetParam().first;
  Scene scene = LargeScene(mode, 301);
  scene.shapes[2].vertices.resize(2);  // A line loop or strip of two vertices is written as a line.
  scene.shapes[5].vertices.resize(3);  // A strip or fan of three as a triangle.
  const Primitives expected = Expected(scene);
  for (int frame = 1; frame <= 5; ++frame) {
    SCOPED_TRACE(frame);
    const FrameSeen seen = RunFrame(scene);
    ExpectSame(seen.primitives, expected);
    if (frame >= 4) {
      EXPECT_THAT(seen.calls, Gt(0u));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, SmallRecordings, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::to_string(info.param.first); });

// The compare words: every word of a packet counts, and none is taken for a marker or a begin.
TEST(VetchHash, EveryWordOfAPacketChangesTheWord) {
  const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  const uint32_t plain[] = {0x00020924, bits(1), bits(2), bits(3)};
  const std::vector<std::vector<uint32_t>> others = {
      {0x00020924, bits(-1), bits(-2), bits(3)},
      {0x00020924, bits(2), bits(1), bits(3)},
      {0x00020924, bits(1), bits(2), bits(3.0000002f)},
      {0x000208C4, bits(1), bits(2), bits(3)},
      {0x00020924, bits(1), bits(2)},
  };
  for (const auto& other : others) EXPECT_NE(VetchHash(other), VetchHash(plain));
}

TEST(VetchHash, WordsWithAMeaningOfTheirOwnAreMovedOff) {
  for (uint32_t reserved : {kVetchMarkerNextRecording, kVetchMarkerGroup, kVetchMarkerEnd, kVetchMarkerInvalid,
                            kVetchEndWord, VetchBeginWord(0, 0x244), VetchBeginWord(1, 0x24F)}) {
    const uint32_t moved = VetchRemapReserved(reserved);
    EXPECT_NE(moved, reserved);
    EXPECT_FALSE(IsVetchMarker(moved) || IsVetchBeginWord(moved) || moved == kVetchEndWord) << std::hex << moved;
  }
  EXPECT_EQ(VetchRemapReserved(0x12345678), 0x12345678u);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// With a texture on the first unit, each primitive has a block before its begin that glEnd fills with the units'
// projective switches; it is recorded and replayed with the primitive, also where one is carried on.
class TexturedRecordings : public VetchTest {
 protected:
  void SetUp() override {
    VetchTest::SetUp();
    const GLubyte texel[4] = {200, 100, 50, 255};
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glEnable(GL_TEXTURE_2D);
  }
};

TEST_F(TexturedRecordings, PrimitivesWithAPrefixReplayAndShowAChange) {
  const auto frame = [&](const Scene& scene) {
    return RunFrame([&] {
      for (const Shape& shape : scene.shapes) {
        glBegin(shape.mode);
        for (const Seen& v : shape.vertices) {
          glTexCoord4f(v.position[0], v.position[1], 0, 1 + v.position[2]);
          glColor3f(v.colour[0], v.colour[1], v.colour[2]);
          glVertex3f(v.position[0], v.position[1], v.position[2]);
        }
        glEnd();
      }
    });
  };
  const Scene scene = LargeScene(GL_TRIANGLE_STRIP, 301, 48);
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    const FrameSeen seen = frame(scene);
    ExpectSame(seen.primitives, Expected(scene));
    if (n >= 4) {
      EXPECT_THAT(seen.calls, ::testing::Gt(0u));
      EXPECT_TRUE(gl::IsVetchPrefixBegin(Recorder().firstRecording->compare[0]));
    }
  }
  Scene changed = scene;
  changed.shapes[9].vertices[200].position[1] += 0.125f;
  ExpectSame(frame(changed).primitives, Expected(changed));
  ExpectSame(frame(scene).primitives, Expected(scene));
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace zrv::test
