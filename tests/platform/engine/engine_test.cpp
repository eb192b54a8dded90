#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Words = std::vector<uint32_t>;

// A first-generation chip with its ring at the start of video memory, and a 32-bit surface of 512-byte rows behind
// it.
class Engine : public testing::Test {
 protected:
  static constexpr uint32_t kSurfaceOffset = 0x10000;

  Engine() {
    chip.Write(0x1C0, chip.VideoMemoryBase());
    chip.Write(0x1C1, 12);
    chip.Write(0x1D0, 1);
    Run({0x10501, surface, 512, 0x1056B, surface, 512});
  }

  void Run(const Words& words) {
    const uint32_t start = chip.Read(0x1C5);
    std::memcpy(&chip.VideoMemory()[4 * start], words.data(), 4 * words.size());
    chip.Write(0x1C5, start + words.size());
  }

  Words Stored(uint32_t offset, size_t count) {
    Words words(count);
    chip.ReadMemory(surface + offset, words.data(), 4 * count);
    return words;
  }

  Machine machine{{.stage = BootStage::kHardware, .adapter = {.generation = Generation::kG1}}};
  Chip& chip = machine.adapter().chip();
  const uint32_t surface = chip.VideoMemoryBase() + kSurfaceOffset;
};

// Faults of the calling thread that found a page of memory not yet given to it.
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Writes each page of video memory from `offset` on with what it holds, and answers how many faults that took. The
// sanitizer's checks would fault on pages of their own.
[[gnu::no_sanitize_address]] long FaultsWriting(Chip& chip, uint32_t offset, uint32_t bytes) {
  const long before = PageFaults();
  for (uint32_t at = 0; at < bytes; at += kPageSize) {
    volatile uint8_t& byte = chip.VideoMemory()[offset + at];
    byte = byte;
  }
  return PageFaults() - before;
}

TEST_F(Engine, TheRingIsInMemoryOnceItsSizeIsSet) {
  constexpr uint32_t kRingOffset = 0x100000, kElsewhere = 0x200000, kRingBytes = 4 << 12;
  FaultsWriting(chip, 0, kPageSize);  // The page of the ring that the fixture wrote, to find this code in memory.
  chip.Write(0x1C0, chip.VideoMemoryBase() + kRingOffset);
  chip.Write(0x1C1, 12);
  EXPECT_EQ(FaultsWriting(chip, kRingOffset, kRingBytes), 0);
  EXPECT_GE(FaultsWriting(chip, kElsewhere, kRingBytes), kRingBytes / kPageSize) << "memory that is not the ring";
}

TEST_F(Engine, MalformedWorkIsAFault) {
  const std::pair<Words, const char*> cases[] = {
      {{0x20578, 1, 2}, "malformed packet 0x20578"},
      {{0xC0007700, 0}, "malformed packet 0xC0007700"},
      {{0xC0001100, 0}, "malformed packet 0xC0001100"},
      {{0, 0}, "malformed packet 0x0"},
      {{0x51B, 0, 0xC0021B00, 0, 0, 0x10001}, "control word"},
      {{0x5F0, 0}, "no upload"},
      {{0x51B, 0x52F036DA, 0xC0011100, 0, 0x10081}, "end of its row"},
      {{0xC0032500, 0x80000000, 0x10171, 0, 0}, "malformed draw"},
      {{0xC0012800, 0, 0x103E1}, "malformed draw"},
      {{0x101CE, 0x7F000000, 2}, "0x7F000000"},
  };
  for (const auto& [words, text] : cases) {
    Run(words);
    EXPECT_THAT(machine.report().Take(), ElementsAre(HasSubstr(text)));
  }
}

TEST_F(Engine, AnUploadMayBeCopiedOverItselfThroughAWriteMask) {
  Run({0x51B, 0x53CC36FF, 0x1050E, 0, 0x10003, 0x285F0, 0x1A, 0x2B, 0x3C});
  Run({0x5B3, 0x0F, 0x51B, 0x12CC36F3, 0xC0021B00, 0, 0x10000, 0x30001});
  EXPECT_THAT(Stored(0, 5), ElementsAre(0x1A, 0x2A, 0x3B, 0x0C, 0));
}

TEST_F(Engine, TilesHaveTheirDocumentedPlaces) {
  const auto fillPixel = [this](uint32_t tiling, uint32_t x, uint32_t y) {
    Run({0x5C0, tiling, 0x51F, tiling, 0x51B, 0x52F036DA, 0xC0011100, y << 16 | x, (y + 1) << 16 | (x + 1)});
  };
  fillPixel(1, 1, 9);
  EXPECT_THAT(Stored(3 * 2048 + 256 + 4, 1), ElementsAre(1)) << "the second row of tiles has its pairs exchanged";
  fillPixel(2, 5, 3);
  EXPECT_THAT(Stored(1024 + 32 + 16 + 4, 1), ElementsAre(2));
}

uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }

TEST_F(Engine, AnIndexedDrawFetchesItsVerticesFromTheArrays) {
  const Words memory = {F(1), F(2), 0, F(3), F(4), 0, 0xFF0000FF};
  chip.WriteMemory(surface, memory.data(), 4 * memory.size());
  std::vector<Draw> draws;
  machine.adapter().drawEngine().Watch([&](const Draw& draw) { draws.push_back(draw); });
  Run({0xC0032F00, 2, 0x00010302, surface, surface + 24, 0xC0032800, 0x8, 0x303D3, 0x00000001, 0x0001});

  ASSERT_EQ(draws.size(), 1u);
  const DrawVertex first{.position = {1, 2, 0, 1}, .colour = {1, 0, 0, 1}};
  const DrawVertex second{.position = {3, 4, 0, 1}, .colour = {1, 0, 0, 1}};
  EXPECT_THAT(draws[0].Primitives(), ElementsAre(ElementsAre(second, first), ElementsAre(first, second)));
}

// Unit 0's combiner takes the texel as it is.
TEST_F(Engine, ATexturedRectangleHalvesItsSourceWithABoxFilter) {
  const uint32_t source = surface + 512;
  const Words texels = {0, 40, 1, 1, 0, 0, 0, 0, 80, 120, 1, 1};
  chip.WriteMemory(source, texels.data(), 4 * texels.size());
  Run({0x6070E, 0x1010, 6 << 10, surface, 0, 128, 0x1800001E, 0x20101});
  Run({0x40715, 0x11000003, 0x1246, source, 0x802800, 0x800500});
  Run({0xC00D2500, 0x80, 0x30138, F(0), F(1), F(0), F(2), F(0), F(0), F(0), F(0), F(2), F(0), F(4), F(0)});
  EXPECT_THAT(Stored(0, 3), ElementsAre(60, 1, 0));
  EXPECT_EQ(machine.adapter().drawEngine().GetTotals().draws, 0u);
}

// The stencil's operation where the depth test passes lies in bits 26-24 of the depth control: a flat rectangle keeps
// the stencil or replaces it by the reference itself, and one that increments it is the rasteriser's. The field of the
// depth test's failure, which cannot happen here, changes nothing.
TEST_F(Engine, ARectanglesStencilTakesTheOperationOfAPassingDepthTest) {
  constexpr uint32_t kDepthOffset = 0x8000, kStencil = 0x07000000, kReference = 5;
  struct Case {
    uint32_t depthPass, depthFail, stencil;
  };
  for (const Case& c : {Case{0, 2, 7}, Case{2, 0, kReference}, Case{3, 0, 8}}) {
    SCOPED_TRACE(testing::Message() << "depth pass " << c.depthPass << ", depth fail " << c.depthFail);
    const Words depth(8, kStencil);
    chip.WriteMemory(surface + kDepthOffset, depth.data(), 4 * depth.size());
    Run({0x6070E, 0, 6 << 10 | 1 << 7, surface, 0, 128, 0x180080DE, 0x04010001});
    Run({0x20707, 0xFF00FF00, 0, surface + kDepthOffset, 0x1070A, 128,
         2 | 7 << 12 | c.depthFail << 20 | c.depthPass << 24});
    Run({0x75F, kReference | 0xFF << 16 | 0xFFu << 24});
    Run({0xC0072500, 0, 0x30138, F(0), F(2), F(0), F(0), F(4), F(0)});
    EXPECT_THAT(Stored(0, 4), testing::Each(0xFF00FF00));
    EXPECT_THAT(Stored(kDepthOffset, 4), testing::Each(c.stencil << 24));
  }
  EXPECT_THAT(machine.report().Take(), testing::IsEmpty());
}

}  // namespace
}  // namespace sim
