// A third-generation context that draws the same frame of array draws again and again, as programs do, and what the
// card decodes and runs of each frame: its primitives by their positions, the recording calls in the application's
// buffers, and the clip-control writes around them.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "opengl/base/driver.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/settings.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {

inline constexpr uint32_t kCallHeader = 0x000101CC;
inline constexpr uint32_t kClipControlHeader = 0x00000887;
inline constexpr uint32_t kClipBypass = 0x10000;

using Position = std::array<float, 3>;
using Primitives = std::vector<std::vector<Position>>;

// One glDrawArrays of its own positions.
struct Draw {
  GLenum mode = GL_TRIANGLES;
  std::vector<float> positions;  // three a vertex
};
using Scene = std::vector<Draw>;

struct FrameSeen {
  Primitives primitives;
  uint32_t calls = 0;                 // call packets in the application's buffers
  std::vector<uint32_t> clipControl;  // the values written to the clip-control register, in order
  uint32_t packetDraws = 0;           // draws whose vertices came in register packets, not from arrays or streams
  uint32_t draws = 0;
};

class G3VetchTest : public DriverTest {
 protected:
  // The tests read the decoded draws; the card need not rasterise them.
  G3VetchTest() {
    config.adapter.generation = sim::Generation::kG3;
    config.adapter.rasterises = false;
  }

  void SetUp() override {
    Start();
    SetSetting(gl::setting::kFastTcl.name, 1);
    AdjustSettings(gl::Driver());
    ctx = &CreateContext(OpenWindow({100, 50, 164, 114}));
    Settle();
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { draws_.push_back(draw); });
    machine().adapter().commandProcessor().Watch(
        [this](std::span<const uint32_t> words) { streams_.emplace_back(words.begin(), words.end()); });
    clearAlone_ = RunClear();
  }
  void TearDown() override {
    machine().adapter().drawEngine().Watch(nullptr);
    machine().adapter().commandProcessor().Watch(nullptr);
    DriverTest::TearDown();
  }

  // Before the context is made: the driver's settings as the process read them.
  virtual void AdjustSettings(gl::DeviceProcRecord&) {}

  void Settle() {
    gl::CoreValidateIfPending(*ctx);
    glFinish();
  }

  gl::VetchContextState& Recorder() { return gl::Vetch(*ctx); }

  // Draw d of a scene: n vertices in the view, each of its own, shifted by (dx, 0).
 public:
  static Draw DrawOf(uint32_t d, uint32_t n, float dx = 0, GLenum mode = GL_TRIANGLES) {
    Draw draw{.mode = mode};
    for (uint32_t i = 0; i < n; ++i) {
      draw.positions.push_back(-0.9f + 0.0018f * static_cast<float>(i) + dx);
      draw.positions.push_back(-0.9f + 0.025f * static_cast<float>(d % 72) + 0.01f * static_cast<float>(i % 3));
      draw.positions.push_back(0.001f * static_cast<float>(i % 7));
    }
    return draw;
  }
  // Enough words a frame for the recorder to take it: 60 draws of 800 vertices, about 0x23000 words.
 protected:
  static Scene LargeScene(uint32_t draws = 60, uint32_t vertices = 800) {
    Scene scene;
    for (uint32_t d = 0; d < draws; ++d) scene.push_back(DrawOf(d, vertices));
    return scene;
  }

  static void Send(const Scene& scene) {
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const Draw& draw : scene) {
      glVertexPointer(3, GL_FLOAT, 0, draw.positions.data());
      glDrawArrays(draw.mode, 0, static_cast<GLsizei>(draw.positions.size() / 3));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
  }

  // The frame boundary hands the recorder's frame over: what the card is sent meanwhile is what a clear sends alone,
  // so nothing of the frame before is drawn again there.
  FrameSeen RunFrame(const std::function<void()>& calls) {
    const FrameSeen boundary = RunClear();
    EXPECT_EQ(boundary.calls, clearAlone_.calls) << "call packets sent at the frame boundary";
    EXPECT_EQ(boundary.draws, clearAlone_.draws) << "draws sent at the frame boundary";
    ExpectSame(boundary.primitives, clearAlone_.primitives);
    draws_.clear();
    streams_.clear();
    calls();
    EXPECT_TRUE(DrvSwapBuffers(ctx->handle->dc));
    glFinish();
    return Observed();
  }
  FrameSeen RunFrame(const Scene& scene) {
    return RunFrame([&] { Send(scene); });
  }

  // Frames until the recorder replays; false when it never does.
  bool RunUntilReplaying(const Scene& scene, int most = 6) {
    for (int frame = 0; frame < most; ++frame) {
      RunFrame(scene);
      if (Recorder().state == gl::VetchState::kReplay && Recorder().active) return true;
    }
    return false;
  }

  // The triangles of the scene as the card must see them.
  static Primitives Expected(const Scene& scene) {
    Primitives all;
    for (const Draw& draw : scene) {
      for (size_t v = 0; v + 9 <= draw.positions.size(); v += 9) {
        std::vector<Position> triangle;
        for (size_t k = 0; k < 3; ++k) {
          triangle.push_back({draw.positions[v + 3 * k], draw.positions[v + 3 * k + 1], draw.positions[v + 3 * k + 2]});
        }
        all.push_back(triangle);
      }
    }
    return all;
  }

  static void ExpectSame(const Primitives& seen, const Primitives& expected) {
    const auto [at, _] = std::ranges::mismatch(seen, expected);
    if (at == seen.end() && seen.size() == expected.size()) return;
    const size_t index = static_cast<size_t>(at - seen.begin());
    ADD_FAILURE() << "primitive " << index << " of " << seen.size() << " (expected " << expected.size()
                  << "): " << (at != seen.end() ? ::testing::PrintToString(*at) : "none");
  }

  gl::GlContext* ctx = nullptr;
  std::vector<sim::Draw> draws_;

 private:
  FrameSeen Observed() {
    FrameSeen seen;
    // The swap's rectangle covers the window in its own coordinates; the scene lies in the view volume and near it.
    const auto swapRectangle = [](const sim::Draw& draw) {
      return std::ranges::all_of(draw.vertices, [](const sim::DrawVertex& v) { return v.position[0] >= 100; });
    };
    for (const sim::Draw& draw : draws_) {
      if (swapRectangle(draw)) continue;
      seen.draws += 1;
      if (!draw.fromArrays) seen.packetDraws += 1;
      for (const auto& each : draw.Primitives()) {
        std::vector<Position> positions;
        for (const sim::DrawVertex& v : each) positions.push_back({v.position[0], v.position[1], v.position[2]});
        seen.primitives.push_back(std::move(positions));
      }
    }
    for (const std::vector<uint32_t>& stream : streams_) {
      for (size_t i = 0; i + 1 < stream.size(); ++i) {
        if (stream[i] == kCallHeader) seen.calls += 1;
        if (stream[i] == kClipControlHeader) seen.clipControl.push_back(stream[i + 1]);
      }
    }
    return seen;
  }

  // A clear and what the card is sent for it.
  FrameSeen RunClear() {
    draws_.clear();
    streams_.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    Settle();
    return Observed();
  }

  std::vector<std::vector<uint32_t>> streams_;
  FrameSeen clearAlone_;
};

}  // namespace zrv::test
