// Every picture program on every drawing board, on a desktop of 16 bits a pixel with dithering off: the card's picture
// and the software rasteriser's may differ by one step of the desktop's 5-6-5 colours (the roads round apart), and by
// no more.
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "tests/pictures/catalog.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

// The share of pixels whose red or blue differs by more than one 5-bit step, or whose green by more than one 6-bit
// step, once widened to 8 bits.
double ShareBeyondOneStep(const sim::Image& a, const sim::Image& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const auto apart = [&](int shift) {
      return std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels.at(i) >> shift & 0xFF));
    };
    differing += apart(0) > 9 || apart(8) > 5 || apart(16) > 9;
  }
  return static_cast<double>(differing) / a.pixels.size();
}

using Cell = std::tuple<CataloguedProgram, sim::Generation>;

class SixteenBitDesktop : public TwoRoads, public ::testing::WithParamInterface<Cell> {
 protected:
  SixteenBitDesktop() : TwoRoads(std::get<0>(GetParam()).area, std::get<1>(GetParam())) {
    config.mode = {640, 480, 16, 60};
  }
};

TEST_P(SixteenBitDesktop, TheRoadsAgreeWithinOneStep) {
  const CataloguedProgram& program = std::get<0>(GetParam());
  const auto undithered = [&](int width, int height) {
    glDisable(GL_DITHER);
    program.program(width, height);
  };
  const sim::Image software = Picture(false, undithered);
  const sim::Image hardware = Picture(true, undithered);
  ASSERT_EQ(hardware.pixels.size(), software.pixels.size());
  EXPECT_LE(ShareBeyondOneStep(hardware, software), kMostDiffering);
}

std::vector<Cell> EveryProgramOnEveryBoard() {
  std::vector<Cell> cells;
  for (const CataloguedProgram& program : PictureCatalog()) {
    for (sim::Generation generation : kDrawingGenerations) cells.emplace_back(program, generation);
  }
  return cells;
}

INSTANTIATE_TEST_SUITE_P(Programs, SixteenBitDesktop, ::testing::ValuesIn(EveryProgramOnEveryBoard()),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "On" + GenerationName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace zrv::test
