// One program drawn twice: by a hardware layer on the card's own 3D engine, and by the software rasteriser, so that
// the two pictures can be compared.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>

#include "platform/adapter/adapter.h"
#include "tests/pictures/known_fields.h"
#include "tests/pictures/primitive_tally.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {

inline constexpr WindowArea kPictureArea = {40, 30, 200, 150};
// At most this share of pixels may differ by more than kTolerance in a channel.
inline constexpr double kMostDiffering = 0.01;
inline constexpr int kTolerance = 3;

inline double ShareDiffering(const sim::Image& a, const sim::Image& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const auto apart = [&](int shift) {
      return std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels.at(i) >> shift & 0xFF));
    };
    differing += std::max({apart(0), apart(8), apart(16)}) > kTolerance;
  }
  return static_cast<double>(differing) / a.pixels.size();
}

// The pixels that differ from the first, which lies in the background: a picture that shows little has few.
inline size_t PixelsUnlikeTheFirst(const sim::Image& picture) {
  return std::ranges::count_if(picture.pixels, [&](uint32_t pixel) { return pixel != picture.pixels[0]; });
}

// A flat view in which (0, 0) to (right, top) fills the viewport, with no modelview transform: given the window's
// size, vertices count in its pixels.
inline void SpanTheViewport(double right, double top) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, right, 0, top, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// The pictures' frustum, and a scene `distance` units in front of the eye.
inline void LookFrom(float distance) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.55, 0.55, -0.41, 0.41, 1, 30);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -distance);
}

using Program = std::function<void(int width, int height)>;

class TwoRoads : public WglTest {
 protected:
  explicit TwoRoads(const WindowArea& area = kPictureArea, sim::Generation generation = sim::Generation::kG1)
      : area_(area) {
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = generation;
  }

  // The window's picture after one frame of the program, drawn by the card or by the processor.
  sim::Image Picture(bool hardware, const Program& program) {
    Set(gl::setting::kForceSoftware, hardware ? 0 : 1);
    Start(area_, format_);
    programDraws_ = 0;
    machine().adapter().drawEngine().Watch([this, hardware](const sim::Draw& draw) {
      programDraws_ += HoldsProgramPrimitives(draw, area_.width, area_.height);
      if (programWatcher_) programWatcher_(draw);
      if (hardware && watcher_) watcher_(draw);
    });
    program(area_.width, area_.height);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_TRUE(SwapBuffers(dc()));
    sim::Image picture = WindowImage();
    if (hardware) ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
    ShutDown();
    return picture;
  }

  // While a picture's program runs, shows `watcher` each draw that the card decodes, on either road; null stops it.
  // The draw engine has one watcher, which the picture keeps for itself.
  void WatchDraws(std::function<void(const sim::Draw&)> watcher) { programWatcher_ = std::move(watcher); }

  // The card drew some of the program's draws, and on the software road none: there it draws only the clears and
  // copies, and the layer's own draws are none of the program's.
  void ExpectTheRoadsAgree(const Program& program) {
    const sim::Image software = Picture(false, program);
    EXPECT_EQ(programDraws_, 0u) << "the card drew some of the program's draws on the software road";
    const sim::Image hardware = Picture(true, program);
    EXPECT_GT(programDraws_, 0u) << "the card drew none of the program's draws";
    EXPECT_LE(ShareDiffering(hardware, software), kMostDiffering);
    EXPECT_GT(PixelsUnlikeTheFirst(hardware), hardware.pixels.size() / 20) << "the picture is nearly empty";
  }

  // The roads agree where the layer leaves all of the program's draws to the processor: the card draws none of them.
  void ExpectTheRoadsAgreeOnTheProcessor(const Program& program) {
    const sim::Image software = Picture(false, program);
    const sim::Image hardware = Picture(true, program);
    EXPECT_EQ(programDraws_, 0u) << "the card drew what the processor should";
    EXPECT_LE(ShareDiffering(hardware, software), kMostDiffering);
  }

  // The points, lines and triangles that the program gives, as the software road hands them to feedback: those that
  // are neither clipped nor culled.
  PrimitiveTally GivenPrimitives(const Program& program) {
    Set(gl::setting::kForceSoftware, 1);
    Start(area_, format_);
    const PrimitiveTally given = FedBackPrimitives([&] { program(area_.width, area_.height); });
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    ShutDown();
    return given;
  }

  // The roads agree, and the card decodes each primitive that the program gives from its packets once: none is
  // dropped or drawn twice, as one re-sent after a flush or replayed would be. For a program whose primitives lie
  // wholly inside the view volume and the window, of which none is culled, and which the layer hands to the card.
  void ExpectTheRoadsAgreeAndDecodeOnce(const Program& program) { ExpectTheRoadsAgreeDecoding(program, program); }

  // The same for a program of which the layer hands the card only the primitives that `onCard` gives, and leaves
  // the rest to the processor: the card decodes each of those once and none of the others.
  void ExpectTheRoadsAgreeDecoding(const Program& program, const Program& onCard) {
    const PrimitiveTally given = GivenPrimitives(onCard);
    PrimitiveTally decoded;
    const std::function<void(const sim::Draw&)> watcher = watcher_;
    watcher_ = [&](const sim::Draw& draw) {
      decoded += ProgramTally(draw, area_.width, area_.height);
      if (watcher) watcher(draw);
    };
    ExpectTheRoadsAgree(program);
    watcher_ = watcher;
    EXPECT_EQ(decoded, given) << "primitives dropped or decoded more than once";
  }

  // The hardware's picture when each word written to `index` that `pick` chooses is changed by `change`. The words
  // are found packet by packet; `previous` is what the register before it was last given, and `since` counts the
  // words that `index` has had since then.
  using Pick = bool (*)(uint32_t word, uint32_t previous, uint32_t since);
  sim::Image PictureWithRegisterChanged(const Program& program, uint32_t index, Pick pick,
                                        uint32_t (*change)(uint32_t)) {
    size_t changed = 0;
    uint32_t previous = 0;
    uint32_t since = 0;
    Set(gl::setting::kForceSoftware, 0);
    Start(area_);
    machine().adapter().commandProcessor().Rewrite([&](std::span<uint32_t> stream) {
      const auto visit = [&](uint32_t target, uint32_t& word) {
        if (target == index && pick(word, previous, since++)) {
          word = change(word);
          ++changed;
        }
        if (target == index - 1) {
          previous = word;
          since = 0;
        }
      };
      for (size_t at = 0; at < stream.size();) {
        const uint32_t header = stream[at];
        const uint32_t kind = header >> 30;
        const size_t words = kind == 2 ? 0 : kind == 1 ? 2 : (header >> 16 & 0x3FFF) + 1;
        if (at + words >= stream.size()) break;
        for (size_t i = 0; i < words; ++i) {
          if (kind == 0) visit((header & 0x1FFF) + (header & 0x8000 ? 0 : i), stream[at + 1 + i]);
          if (kind == 1) visit(i == 0 ? header & 0x7FF : header >> 11 & 0x7FF, stream[at + 1 + i]);
        }
        at += 1 + words;
      }
    });
    program(area_.width, area_.height);
    EXPECT_TRUE(SwapBuffers(dc()));
    sim::Image picture = WindowImage();
    machine().adapter().commandProcessor().Rewrite(nullptr);
    EXPECT_GT(changed, 0u) << "no such word was emitted";
    ShutDown();
    return picture;
  }

  WindowArea area_;
  PIXELFORMATDESCRIPTOR format_ = UsualPixelFormat();
  uint64_t programDraws_ = 0;  // Of the program's draws, those that the card decoded in the last picture.
  // Shown each draw of the card's picture, when set.
  std::function<void(const sim::Draw&)> watcher_;
  std::function<void(const sim::Draw&)> programWatcher_;
};

// The generations whose layers hand draws to the card.
inline constexpr sim::Generation kDrawingGenerations[] = {sim::Generation::kG1, sim::Generation::kG2,
                                                          sim::Generation::kG3, sim::Generation::kG4};

inline std::string GenerationName(sim::Generation generation) {
  return "G" + std::to_string(static_cast<int>(generation));
}

}  // namespace zrv::test
