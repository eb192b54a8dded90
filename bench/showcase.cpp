// The showcase's frame drawn by each board's card, its own 3D engine rasterising, against the same frame drawn by the
// processor's software rasteriser on the same board. Each side's time is the whole frame's processor time, the card's
// drawing on the host included, since that is what the row is for.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "bench/harness.h"
#include "examples/showcase/scene.h"

namespace zrv::bench {
namespace {

// One frame takes from a fifth of a second to seconds: once untimed, so that the textures and lists have reached the
// card, and once timed, on each side.
constexpr Turns kOneFrame{.repetitions = 1, .iterations = 1};

// Whether the golden knot shows, as the picture tests see it: a frame that drew less would time less.
bool KnotShows() {
  std::vector<std::array<uint8_t, 4>> pixels(Session::kSize * Session::kSize);
  glReadPixels(0, 0, Session::kSize, Session::kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  const auto gold = [](const std::array<uint8_t, 4>& pixel) { return pixel[0] > 200 && pixel[2] < 60; };
  return std::ranges::count_if(pixels, gold) > 1000;
}

template <sim::Generation kBoard, Path kPath>
void TimeFrame(benchmark::State& state) {
  const Session session(kPath, kBoard, {.card = Card::kDraws, .stencilBits = 8});
  const showcase::Scene scene;
  const HDC dc = wglGetCurrentDC();
  TimeWithAdapter(state, [&] {
    scene.Draw(Session::kSize, Session::kSize, 0);
    SwapBuffers(dc);
    glFinish();
  });
  if (!KnotShows()) state.SkipWithError("the frame does not show the knot");
}

template <sim::Generation kBoard>
Row FrameRow(const char* name) {
  return Row(name, 2, TimeFrame<kBoard, Path::kHardware>, TimeFrame<kBoard, Path::kSoftware>, kOneFrame);
}

const Row g1Showcase = FrameRow<sim::Generation::kG1>("g1 showcase");
const Row g2Showcase = FrameRow<sim::Generation::kG2>("g2 showcase");
const Row g3Showcase = FrameRow<sim::Generation::kG3>("g3 showcase");
const Row g4Showcase = FrameRow<sim::Generation::kG4>("g4 showcase");

}  // namespace
}  // namespace zrv::bench
