// Primitives larger than a recording: each goes on in the next recording, and the frame keeps recording and then
// replays; the card sees every line and triangle once, as immediate mode draws them.
#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Gt;

class G3VetchCarry : public G3VetchTest {
 protected:
  // Recordings of 0x4000 words: each of the primitives below crosses at least one.
  void AdjustSettings(gl::DeviceProcRecord& driver) override { driver.VETCHBufferSize = 0x4000; }

  // A strip, a fan and a loop of 2500 coloured vertices each, after array draws that make the frame large enough.
  static void SendFrame(const Scene& scene) {
    Send(scene);
    const GLenum modes[] = {GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_LINE_LOOP};
    for (uint32_t m = 0; m < 3; ++m) {
      glBegin(modes[m]);
      for (uint32_t v = 0; v < 2500; ++v) {
        const auto f = static_cast<float>(v);
        glColor4f(0.0003f * f, 0.5f, 1.0f - 0.0002f * f, 1.0f);
        // Fans turn about their first vertex; the others zigzag along x.
        const float x = m == 1 && v == 0 ? 0.0f : -0.95f + 0.00076f * f;
        const float y =
            m == 1 && v == 0 ? 0.0f : -0.5f + 0.3f * static_cast<float>(m) + 0.05f * static_cast<float>(v % 2);
        glVertex3f(x, y, 0.0001f * static_cast<float>(v % 5));
      }
      glEnd();
    }
  }

  uint32_t CarriedRecordings() {
    uint32_t carried = 0;
    for (const gl::VetchRecording* r = Recorder().firstRecording; r != nullptr; r = r->next) {
      carried += r->carriedBegin == 0 ? 1 : 0;
    }
    return carried;
  }
};

TEST_F(G3VetchCarry, PrimitivesAcrossFullRecordingsAreRecordedReplayedAndDrawnOnce) {
  const Scene scene = LargeScene(30);
  const FrameSeen immediate = RunFrame([&] { SendFrame(scene); });
  ASSERT_EQ(Recorder().state, gl::VetchState::kIdle);
  uint32_t calls = 0;
  for (int frame = 0; frame < 5; ++frame) {
    const FrameSeen seen = RunFrame([&] { SendFrame(scene); });
    ExpectSame(seen.primitives, immediate.primitives);
    if (frame >= 2) calls += seen.calls;
  }
  EXPECT_EQ(Recorder().state, gl::VetchState::kReplay);
  EXPECT_THAT(CarriedRecordings(), Gt(2u));
  EXPECT_THAT(calls, Gt(0u));
}

// A strip of one colour, set before it, that crosses recordings: when the colour changes between frames, the part of
// the strip carried into each later recording must draw with it too, not with the colour it was recorded with.
TEST_F(G3VetchCarry, APrimitiveAcrossRecordingsDrawsWithTheColourOfItsFrame) {
  const Scene scene = LargeScene();
  const auto send = [&](float red) {
    Send(scene);
    glColor4f(red, 0.5f, 0.25f, 1.0f);
    glBegin(GL_TRIANGLE_STRIP);
    for (uint32_t v = 0; v < 6000; ++v) {
      const auto f = static_cast<float>(v);
      glVertex3f(-0.95f + 0.0003f * f, 0.85f + 0.05f * static_cast<float>(v % 2), 0.0001f * static_cast<float>(v % 5));
    }
    glEnd();
  };
  const float reds[] = {0.125f, 0.125f, 0.125f, 0.125f, 0.75f, 0.375f, 0.375f, 1.0f};
  uint32_t calls = 0;
  Primitives immediate;  // the first frame's, which the recorder only measures
  for (size_t frame = 0; frame < std::size(reds); ++frame) {
    const FrameSeen seen = RunFrame([&] { send(reds[frame]); });
    if (frame == 0) immediate = seen.primitives;
    ExpectSame(seen.primitives, immediate);
    if (frame >= 3) calls += seen.calls;
    // The colour as the vertex engine read it: its input after the position, for an unlit primitive.
    uint32_t stripVertices = 0, wrong = 0;
    for (const sim::Draw& draw : draws_) {
      for (size_t i = 0; i < draw.vertices.size() && i < draw.inputs.size(); ++i) {
        // The scene's draws lie below the strip, and the swap's rectangle beside the view.
        if (draw.vertices[i].position[1] < 0.8f || draw.vertices[i].position[0] >= 100) continue;
        stripVertices += 1;
        if (draw.inputs[i][1] != std::array<float, 4>{reds[frame], 0.5f, 0.25f, 1.0f}) wrong += 1;
      }
    }
    EXPECT_GE(stripVertices, 6000u) << "frame " << frame;
    EXPECT_EQ(wrong, 0u) << "frame " << frame << ": strip vertices of another colour";
  }
  EXPECT_EQ(Recorder().state, gl::VetchState::kReplay);
  EXPECT_THAT(CarriedRecordings(), Gt(0u));
  EXPECT_THAT(calls, Gt(0u));
}

// A strip whose vertices each follow eight normal calls: inside a primitive those take a compare word and no command
// room, so the compare words fill a recording before its commands do, and the strip goes on in the next one.
TEST_F(G3VetchCarry, AttributeCallsThatFillTheCompareWordsFirstMoveOnToTheNextRecording) {
  const Scene scene = LargeScene(30);
  const auto send = [&] {
    Send(scene);
    glBegin(GL_TRIANGLE_STRIP);
    for (uint32_t v = 0; v < 4000; ++v) {
      const auto f = static_cast<float>(v);
      for (uint32_t k = 0; k < 8; ++k) glNormal3f(0.0001f * f, 0.125f * static_cast<float>(k), 1.0f);
      glVertex3f(-0.95f + 0.0004f * f, 0.85f + 0.05f * static_cast<float>(v % 2), 0.0f);
    }
    glEnd();
  };
  const FrameSeen immediate = RunFrame(send);
  uint32_t calls = 0;
  for (int frame = 0; frame < 5; ++frame) {
    const FrameSeen seen = RunFrame(send);
    ExpectSame(seen.primitives, immediate.primitives);
    if (frame >= 2) calls += seen.calls;
  }
  EXPECT_EQ(Recorder().state, gl::VetchState::kReplay);
  EXPECT_THAT(CarriedRecordings(), Gt(1u));
  EXPECT_THAT(calls, Gt(0u));
}

// A line loop of coloured vertices; 2500 of them cross at least one recording.
void SendLoop(float lastX = 0, uint32_t vertices = 2500) {
  glBegin(GL_LINE_LOOP);
  for (uint32_t v = 0; v < vertices; ++v) {
    const auto f = static_cast<float>(v);
    glColor4f(0.0001f * f, 0.5f, 1.0f - 0.0001f * f, 1.0f);
    const float x = v == vertices - 1 ? lastX : -0.95f + 1.9f * f / static_cast<float>(vertices);
    glVertex3f(x, 0.4f + 0.05f * static_cast<float>(v % 2), 0.0001f * static_cast<float>(v % 5));
  }
  glEnd();
}

// A loop whose last vertex moves in a replayed frame: the miss falls in the part that went on in a later recording,
// immediate mode takes the loop over there, and the loop is still closed by its first vertex.
TEST_F(G3VetchCarry, ALoopLeftInItsCarriedPartIsStillClosed) {
  const Scene scene = LargeScene();
  const auto changed = [&] { Send(scene), SendLoop(0.5f); };
  const FrameSeen immediate = RunFrame(changed);
  ASSERT_EQ(Recorder().state, gl::VetchState::kIdle);
  for (int frame = 0; frame < 4; ++frame) RunFrame([&] { Send(scene), SendLoop(); });
  ASSERT_EQ(Recorder().state, gl::VetchState::kReplay);
  ASSERT_THAT(CarriedRecordings(), Gt(0u));
  const FrameSeen seen = RunFrame(changed);
  EXPECT_THAT(seen.calls, Gt(0u));
  ExpectSame(seen.primitives, immediate.primitives);
}

// Primitives that alternate between triangles and points after the array draws, each as large as a recording can
// take between two of them. Where a recording ends in front of a glBegin and the next frame begins that primitive
// with the other mode, the frame gives replay up there: nothing of the next recording is skipped to find a primitive
// of that mode, and the rest of the frame is drawn as immediate mode draws it.
TEST_F(G3VetchCarry, AnotherModeWhereTheNextRecordingBeginsGivesTheFrameUp) {
  const Scene scene = LargeScene(30);
  constexpr uint32_t kPrimitives = 60;
  constexpr uint32_t kNone = ~0u;
  uint32_t boundary = kNone;
  const auto modeOf = [](uint32_t p, uint32_t changed) -> GLenum {
    const GLenum mode = p % 2 == 0 ? GL_TRIANGLES : GL_POINTS;
    return p != changed ? mode : mode == GL_TRIANGLES ? GL_POINTS : GL_TRIANGLES;
  };
  const auto positionOf = [](uint32_t p, uint32_t v) {
    return Position{-0.95f + 0.015f * static_cast<float>(v),
                    -0.9f + 0.03f * static_cast<float>(p) + 0.01f * static_cast<float>(v % 3), 0.0f};
  };
  const auto send = [&](uint32_t changed) {
    Send(scene);
    for (uint32_t p = 0; p < kPrimitives; ++p) {
      const gl::VetchRecording* before = Recorder().currentRecording;
      const bool recording = Recorder().state == gl::VetchState::kRecord && Recorder().active;
      glBegin(modeOf(p, changed));
      // The recorder went on in a new recording that this primitive begins.
      if (recording && boundary == kNone && p > 0 && Recorder().currentRecording != before &&
          Recorder().compareCursor == 2) {
        boundary = p;
      }
      for (uint32_t v = 0; v < 120; ++v) {
        glColor4f(0.005f * static_cast<float>(v), 0.5f, 0.01f * static_cast<float>(p), 1.0f);
        glVertex3fv(positionOf(p, v).data());
      }
      glEnd();
    }
  };
  const auto expected = [&](uint32_t changed) {
    Primitives all = Expected(scene);
    for (uint32_t p = 0; p < kPrimitives; ++p) {
      const uint32_t size = modeOf(p, changed) == GL_TRIANGLES ? 3 : 1;
      for (uint32_t v = 0; v < 120; v += size) {
        std::vector<Position> each;
        for (uint32_t k = 0; k < size; ++k) each.push_back(positionOf(p, v + k));
        all.push_back(each);
      }
    }
    return all;
  };
  ExpectSame(RunFrame([&] { send(kNone); }).primitives, expected(kNone));
  for (int frame = 0; frame < 4; ++frame) RunFrame([&] { send(kNone); });
  ASSERT_EQ(Recorder().state, gl::VetchState::kReplay);
  ASSERT_NE(boundary, kNone);
  const FrameSeen same = RunFrame([&] { send(kNone); });
  ExpectSame(same.primitives, expected(kNone));
  EXPECT_EQ(Recorder().missCount, 0u);

  const FrameSeen changed = RunFrame([&] { send(boundary); });
  ExpectSame(changed.primitives, expected(boundary));
  EXPECT_THAT(changed.calls, Gt(0u));
  EXPECT_EQ(Recorder().state, gl::VetchState::kIdle);
  EXPECT_EQ(Recorder().missCount, 0u);
  EXPECT_EQ(Recorder().skippedWords, 0u);
}

// A budget of one recording: when it is full no other can be had, and the frame's rest, the primitive that filled it
// included, is drawn as immediate mode draws it; the recorded part replays in the frames after.
class G3VetchOneRecording : public G3VetchCarry, public ::testing::WithParamInterface<bool> {
 protected:
  void AdjustSettings(gl::DeviceProcRecord& driver) override {
    driver.VETCHBufferSize = 0x4000;
    driver.VETCHMaxBufferSize = 0x4000;
  }
};

TEST_P(G3VetchOneRecording, WhatTheRecordingCannotHoldIsDrawnImmediately) {
  const Scene scene = LargeScene();
  // One strip larger than the recording, which fills inside it; or separate triangles, which fill it between two.
  const bool oneStrip = GetParam();
  const auto send = [&] {
    Send(Scene(scene.begin(), scene.begin() + 3));
    if (oneStrip) glBegin(GL_TRIANGLE_STRIP);
    for (uint32_t v = 0; v < (oneStrip ? 6000u : 1800u); ++v) {
      if (!oneStrip && v % 3 == 0) glBegin(GL_TRIANGLES);
      const auto f = static_cast<float>(v);
      glColor4f(0.0001f * f, 0.5f, 0.25f, 1.0f);
      glVertex3f(-0.95f + 0.0003f * f, 0.85f + 0.05f * static_cast<float>(v % 2), 0.0f);
      if (!oneStrip && v % 3 == 2) glEnd();
    }
    if (oneStrip) glEnd();
    Send(Scene(scene.begin() + 3, scene.end()));
  };
  const FrameSeen immediate = RunFrame(send);
  ASSERT_EQ(Recorder().state, gl::VetchState::kIdle);
  uint32_t calls = 0;
  for (int frame = 0; frame < 5; ++frame) {
    const FrameSeen seen = RunFrame(send);
    ExpectSame(seen.primitives, immediate.primitives);
    if (frame >= 2) calls += seen.calls;
  }
  ASSERT_NE(Recorder().firstRecording, nullptr);
  EXPECT_EQ(Recorder().firstRecording->next, nullptr);
  EXPECT_EQ(Recorder().state, gl::VetchState::kReplay);
  EXPECT_THAT(calls, Gt(0u));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(WhereItFills, G3VetchOneRecording, ::testing::Bool());

// A budget of two recordings and a loop larger than both: the loop goes on as a strip in the second, which fills too,
// and immediate mode takes the rest of it over; the loop is closed by its first vertex all the same.
class G3VetchTwoRecordings : public G3VetchCarry {
 protected:
  void AdjustSettings(gl::DeviceProcRecord& driver) override {
    driver.VETCHBufferSize = 0x4000;
    driver.VETCHMaxBufferSize = 0x8000;
  }

  // An unrecorded frame of the calls, then five more, each decoding as the first did; answers the call packets that
  // the five sent.
  uint32_t CallsOfFramesLikeTheFirst(const std::function<void()>& send) {
    const FrameSeen immediate = RunFrame(send);
    EXPECT_EQ(Recorder().state, gl::VetchState::kIdle);
    uint32_t calls = 0;
    for (int frame = 0; frame < 5; ++frame) {
      SCOPED_TRACE(frame);
      const FrameSeen seen = RunFrame(send);
      ExpectSame(seen.primitives, immediate.primitives);
      calls += seen.calls;
    }
    return calls;
  }
};

TEST_F(G3VetchTwoRecordings, ALoopThatTheRecorderHandsOverIsStillClosed) {
  const Scene scene = LargeScene();
  const auto send = [&] {
    Send(Scene(scene.begin(), scene.begin() + 3));
    SendLoop(0, 6000);
    Send(Scene(scene.begin() + 3, scene.end()));
  };
  const uint32_t calls = CallsOfFramesLikeTheFirst(send);
  EXPECT_THAT(CarriedRecordings(), Gt(0u));
  EXPECT_THAT(calls, Gt(0u));
}

// Every other mode in the same place: the second recording fills inside the primitive, which the recorder hands over
// there. Replay draws what the first recording closed of it by call and goes on in immediate mode from the vertices
// that the rest needs, so each line and triangle is drawn once and the scene stays replayed. (A polygon goes on as a
// second polygon from its first and last vertex, as immediate mode's full streams split it: the same triangles, but
// not the same decoded primitive, so it is not among the modes here.)
class G3VetchHandedOver : public G3VetchTwoRecordings, public ::testing::WithParamInterface<GLenum> {};

TEST_P(G3VetchHandedOver, EachPrimitiveIsDrawnOnceAndTheSceneStaysReplayed) {
  const GLenum mode = GetParam();
  const Scene scene = LargeScene();
  const auto send = [&] {
    Send(Scene(scene.begin(), scene.begin() + 3));
    glBegin(mode);
    for (uint32_t v = 0; v < 6000; ++v) {
      const auto f = static_cast<float>(v);
      glColor4f(0.0001f * f, 0.5f, 1.0f - 0.0001f * f, 1.0f);
      // A fan turns about its first vertex; the others zigzag along x.
      const bool centre = mode == GL_TRIANGLE_FAN && v == 0;
      glVertex3f(centre ? 0.0f : -0.95f + 0.0003f * f, centre ? 0.0f : 0.4f + 0.05f * static_cast<float>(v % 2),
                 0.0001f * static_cast<float>(v % 5));
    }
    glEnd();
    Send(Scene(scene.begin() + 3, scene.end()));
  };
  const uint32_t calls = CallsOfFramesLikeTheFirst(send);
  EXPECT_EQ(Recorder().state, gl::VetchState::kReplay);
  EXPECT_THAT(CarriedRecordings(), Gt(0u));
  EXPECT_THAT(calls, Gt(0u));
}

INSTANTIATE_TEST_SUITE_P(Modes, G3VetchHandedOver,
                         ::testing::Values(GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP,
                                           GL_TRIANGLE_FAN, GL_QUADS, GL_QUAD_STRIP));

}  // namespace
}  // namespace zrv::test
