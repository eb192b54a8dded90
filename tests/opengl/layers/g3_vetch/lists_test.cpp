// Display lists called in a repeated frame are recorded with it and replayed as part of it; the card sees the list's
// geometry as the application drew it, also after the list is defined again, and a list that does not fit the
// recording runs as it would without the recorder.
#include <algorithm>

#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Gt;

constexpr GLuint kList = 7;

// Triangles compared whatever order the list's optimiser left their vertices and them in.
Primitives Normalised(Primitives primitives) {
  for (auto& p : primitives) std::ranges::sort(p);
  std::ranges::sort(primitives);
  return primitives;
}

void DefineList(GLuint name, const Draw& draw) {
  glNewList(name, GL_COMPILE);
  glBegin(draw.mode);
  for (size_t v = 0; v + 3 <= draw.positions.size(); v += 3) {
    glColor3f(0.2f + 0.001f * static_cast<float>(v % 200), 0.5f, 0.7f);
    glVertex3fv(&draw.positions[v]);
  }
  glEnd();
  glEndList();
}

class G3VetchLists : public G3VetchTest, public ::testing::WithParamInterface<bool> {
 protected:
  void AdjustSettings(gl::DeviceProcRecord& driver) override {
    if (!GetParam()) driver.Capabilities |= gl::kCapsNoVetch;
  }

  // The scene's first half, the list, then the second half, the list called between two recorded draws.
  FrameSeen RunWithList(const Scene& scene, GLuint name) {
    return RunFrame([&] {
      glEnableClientState(GL_VERTEX_ARRAY);
      for (size_t d = 0; d < scene.size(); ++d) {
        if (d == scene.size() / 2) glCallList(name);
        glVertexPointer(3, GL_FLOAT, 0, scene[d].positions.data());
        glDrawArrays(scene[d].mode, 0, static_cast<GLsizei>(scene[d].positions.size() / 3));
      }
      glDisableClientState(GL_VERTEX_ARRAY);
    });
  }

  static Primitives ExpectedWithList(const Scene& scene, const Draw& list) {
    Scene all = scene;
    all.push_back(list);
    return Normalised(Expected(all));
  }

  // Whether the first recording holds a call of the list.
  bool RecordedListCall(GLuint name) {
    const gl::VetchRecording* recording = Recorder().firstRecording;
    if (recording == nullptr) return false;
    const uint32_t key = (name ^ 0x08888888u) & 0x3FFFFFFFu;
    for (uint32_t i = 0; i < recording->compareUsed && i < recording->compare.size(); ++i) {
      if ((recording->compare[i] & 0x3FFFFFFFu) == key) return true;
    }
    return false;
  }
};

TEST_P(G3VetchLists, FramesWithAListDrawItAlsoAfterItIsDefinedAgain) {
  const Scene scene = LargeScene();
  const Draw first = DrawOf(80, 300, 0.3f);
  const Draw second = DrawOf(80, 240, 0.5f);
  DefineList(kList, first);

  uint32_t calls = 0;
  for (int frame = 0; frame < 6; ++frame) {
    const FrameSeen seen = RunWithList(scene, kList);
    ExpectSame(Normalised(seen.primitives), ExpectedWithList(scene, first));
    if (frame >= 4) calls += seen.calls;
  }
  if (GetParam()) {
    EXPECT_EQ(Recorder().state, gl::VetchState::kReplay);
    EXPECT_TRUE(RecordedListCall(kList));
    EXPECT_THAT(calls, Gt(0u));
  }

  // The name now stands for other geometry: the replayed call must not draw the old.
  DefineList(kList, second);
  for (int frame = 0; frame < 4; ++frame) {
    const FrameSeen seen = RunWithList(scene, kList);
    ExpectSame(Normalised(seen.primitives), ExpectedWithList(scene, second));
  }
}

INSTANTIATE_TEST_SUITE_P(RecorderOnAndOff, G3VetchLists, ::testing::Bool());

// Recordings too small for the room that a list's capture asks: the list is never captured, and runs as it would
// without the recorder, frame after frame.
class G3VetchListsInSmallRecordings : public G3VetchLists {
 protected:
  void AdjustSettings(gl::DeviceProcRecord& driver) override { driver.VETCHBufferSize = 0x4000; }
};

TEST_P(G3VetchListsInSmallRecordings, AListThatNoRecordingHasRoomForRunsImmediately) {
  const Scene scene = LargeScene();
  const Draw list = DrawOf(80, 300, 0.3f);
  DefineList(kList, list);
  for (int frame = 0; frame < 5; ++frame) {
    const FrameSeen seen = RunWithList(scene, kList);
    ExpectSame(Normalised(seen.primitives), ExpectedWithList(scene, list));
    EXPECT_FALSE(RecordedListCall(kList)) << "frame " << frame;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Recorder, G3VetchListsInSmallRecordings, ::testing::Values(true));

// A list whose commands outgrow the room left in the recording: its capture is given up, and it runs as it would
// without the recorder; the same list with fewer commands is captured. The room is made small by the recording's size,
// just over what a capture asks to find free.
class G3VetchOversizedLists : public G3VetchLists {
 protected:
  void AdjustSettings(gl::DeviceProcRecord& driver) override { driver.VETCHBufferSize = 0x48000; }

  // `colours` colour commands, each of its own value, then the draw.
  static void DefineColouredList(GLuint name, const Draw& draw, uint32_t colours) {
    glNewList(name, GL_COMPILE);
    for (uint32_t c = 0; c < colours; ++c) glColor3f(static_cast<float>(c) / static_cast<float>(colours), 0.5f, 0.5f);
    glBegin(draw.mode);
    for (size_t v = 0; v + 3 <= draw.positions.size(); v += 3) glVertex3fv(&draw.positions[v]);
    glEnd();
    glEndList();
  }
};

TEST_P(G3VetchOversizedLists, AListLargerThanTheRoomLeftRunsAsWithoutTheRecorder) {
  const Scene scene = LargeScene();
  const Draw list = DrawOf(80, 300, 0.3f);
  // Each colour command writes a packet of four words; 0x48000 words hold about 73,000 of them.
  const bool oversized = GetParam();
  DefineColouredList(kList, list, oversized ? 80000 : 1000);
  for (int frame = 0; frame < 5; ++frame) {
    const FrameSeen seen = RunWithList(scene, kList);
    ExpectSame(Normalised(seen.primitives), ExpectedWithList(scene, list));
  }
  EXPECT_EQ(RecordedListCall(kList), !oversized);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(ListSizes, G3VetchOversizedLists, ::testing::Bool());

// Array draws made while a list is compiled and executed, in frames that record and replay: they draw through the
// layer's own draws, once each, and the frames around them replay.
TEST_F(G3VetchTest, ArrayDrawsInsideAListBeingMadeDrawOnce) {
  const Scene scene = LargeScene();
  const Draw inList = DrawOf(90, 60, 0.2f);
  std::vector<GLuint> indices(inList.positions.size() / 3);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<GLuint>(i);
  const auto frame = [&] {
    Send(Scene(scene.begin(), scene.begin() + 30));
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, inList.positions.data());
    glNewList(kList, GL_COMPILE_AND_EXECUTE);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(indices.size()));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    glEndList();
    glDisableClientState(GL_VERTEX_ARRAY);
    Send(Scene(scene.begin() + 30, scene.end()));
  };
  Scene all(scene.begin(), scene.begin() + 30);
  all.push_back(inList);
  all.push_back(inList);
  all.insert(all.end(), scene.begin() + 30, scene.end());
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    ExpectSame(Normalised(RunFrame(frame).primitives), Normalised(Expected(all)));
  }
  EXPECT_EQ(Recorder().state, gl::VetchState::kReplay);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace zrv::test
