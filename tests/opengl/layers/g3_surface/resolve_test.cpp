// The pass that resolves a multisample buffer into its colour buffer, and the samples block of a copy's destination.
#include <gmock/gmock.h>

#include <bit>
#include <vector>

#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/resolve.h"
#include "tests/opengl/layers/g3_pixel/packet_reader.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g3;

class ResolvePass : public ::testing::Test {
 protected:
  PacketLog Write(const ResolveRequest& request) {
    // The 64 extra words give a pass that is too long room to land inside the vector, so the size
    // check below can report it.
    words_.assign(kResolvePassWords + 64, 0xDEADBEEF);
    uint32_t* end = G3WriteResolvePass(target_, words_.data(), request);
    EXPECT_LE(end - words_.data(), static_cast<ptrdiff_t>(kResolvePassWords));
    // Only the words up to the returned end are parsed, which keeps the filler out of the log.
    return PacketLog({words_.data(), end});
  }
  // Source and destination share the rectangle and pitch, 640 pixels of 4 bytes, but differ in
  // address, so a mix-up of the two shows in the registers. The tiling applies to the destination
  // alone.
  static ResolveRequest Request(Rect rect, uint32_t state, uint32_t tiling = 0) {
    return {
        .source = {.address = 0x100000,
                   .pitchPixels = 640,
                   .pitchBytes = 2560,
                   .rect = rect,
                   .sampleAddress = 0x800000,
                   .sampleWord = 0x1234,
                   .state = state,
                   .clearValue = 0xFF336699},
        .destination = {.address = 0x400000, .pitchPixels = 640, .pitchBytes = 2560, .tiling = tiling, .rect = rect}};
  }

  BlitTarget target_{.antialiased = true, .samples = 4, .resolveMode = true, .boardWord = 0x12};
  std::vector<uint32_t> words_;
};

TEST_F(ResolvePass, OnePointCoversTheRectangleFromRowZeroOfMovedAddresses) {
  // The rectangle is 100 wide and 50 high. Its left edge stays in the coordinates, giving the
  // centre 8 + 50 = 58, while its top of 16 goes into the addresses.
  const PacketLog log = Write(Request({8, 16, 108, 66}, kSamplesRendered));
  ASSERT_FALSE(log.Malformed());
  ASSERT_EQ(log.Draws().size(), 1u);
  EXPECT_EQ(log.Draws()[0].header, 0xC0023500u);
  EXPECT_EQ(log.Draws()[0].control, 0x10031u);
  // 50 rows from row 0 of addresses 16 rows further on: the centre lies at row 25.
  EXPECT_THAT(log.Draws()[0].Vertices<2>(), ::testing::ElementsAre(std::array<float, 2>{58.0f, 25.0f}));
  // The size is in sixths of a pixel, height in the low half and width in the high half: 300 and
  // 600.
  EXPECT_EQ(log.Last(0x1087), (50u * 6) | (100u * 6) << 16);
  // Both addresses move by 16 * 2560 = 0xA000 bytes, to 0x10A000 for the source and 0x40A000 for
  // the destination.
  EXPECT_EQ(log.Last(0x138A), 0x100000u + 16 * 2560);
  EXPECT_EQ(log.Last(0x13A0), 0x400000u + 16 * 2560);
  EXPECT_EQ(log.Last(0x138E), 640u | 0xC00000u);
  EXPECT_EQ(log.Last(0x13A1), 640u);
  EXPECT_EQ(log.Last(0x1395), 0x800000u);
  EXPECT_EQ(log.Last(0x1399), 0x1234u);
  EXPECT_EQ(log.Last(0x1008), 5u) << "4 samples";
  EXPECT_EQ(log.Last(0x1006), 0x12u);
  EXPECT_EQ(log.Last(0x1385), 0xFF336699u);
  EXPECT_THAT(log.Run(0x11A9, 4), ::testing::ElementsAre(0x1B00u, 0xFu, 0xFu, 0xFu));
  EXPECT_THAT(log.Run(0x882, 4), ::testing::ElementsAre(0x300203u, 0x10001u, 0x48001u, 0x48001u));
  // The whole sequence is checked because the last value alone would not show that the resolve was
  // ever turned on.
  EXPECT_THAT(log.All(0x13A2), ::testing::ElementsAre(3u, 0u)) << "on for the point only";
  EXPECT_EQ(log.Last(0x1380), 0u) << "a drawn buffer does not resolve on write";
  // Samples that were drawn need no flush here; the next test expects the pair of writes for
  // cleared ones.
  EXPECT_EQ(log.Count(0x1392), 0u);
}

TEST_F(ResolvePass, AClearedBufferResolvesOnWriteByTheDrawablesKind) {
  struct Case {
    uint32_t kind;
    uint32_t state;
    bool resolveMode;
    uint32_t tiling;
    uint32_t colourControl;
    std::vector<uint32_t> sampleFlush;
  };
  // Resolving on write takes both cleared samples and a suitable kind: 0, 4 and 5 do it, 1 does
  // not. It sets 0x400, and resolveMode adds 0x200. Where it doesn't happen, the flush is left out
  // too.
  const std::vector<Case> cases = {
      {0, kSamplesCleared, true, 0, 0x600, {0x400300, 0x000300}},
      {4, kSamplesCleared, false, 0, 0x400, {0x400300, 0x000300}},
      {5, kSamplesCleared, true, kMacroTiled, 0x600, {0x400300, 0x000300}},
      // The second tiling kind needs no flush of the samples.
      {0, kSamplesCleared, true, kMicroTiled, 0x600, {}},
      {1, kSamplesCleared, true, 0, 0, {}},
      {0, kSamplesResolved, true, 0, 0, {}},
  };
  for (const Case& c : cases) {
    // The target outlives each round of the loop, so every case sets both fields again.
    target_.resolveKind = c.kind;
    target_.resolveMode = c.resolveMode;
    const PacketLog log = Write(Request({0, 0, 64, 32}, c.state, c.tiling));
    const auto label = ::testing::Message() << "kind " << c.kind << ", state " << c.state << ", tiling " << c.tiling;
    EXPECT_EQ(log.Last(0x1380), c.colourControl) << label;
    EXPECT_EQ(log.All(0x1392), c.sampleFlush) << label;
    EXPECT_EQ(log.Last(0x138E) >> 16 & 3, c.tiling) << label;
  }
}

TEST(MultisampleState, TheDestinationsSamplesAndWhetherItResolvesOnWrite) {
  struct Case {
    bool antialiased;
    int32_t samples;
    bool multisampled;
    uint32_t state;
    std::vector<uint32_t> block;  // 0x1008, 0x1004, 0x1005, 0x13A2, 0x1395, 0x1399, 0x10FA
    uint32_t colourControl;
  };
  // The rows differ in what switches the samples off. Without a surface the sample address and
  // word become 0; on a target that isn't antialiased they are still written, but the mode and
  // positions take their defaults. Only the second row resolves on write.
  const std::vector<Case> cases = {
      {true, 2, true, kSamplesRendered, {1, 0x33393993, 0x03393939, 0, 0x800000, 0x77, 0xFFFFFF}, 0x100},
      {true, 6, true, kSamplesCleared, {7, 0x11951153, 0x017B37B9, 0, 0x800000, 0x77, 0xFFFFFF}, 0x700},
      {true, 4, false, kSamplesCleared, {0, 0x66666666, 0x06666666, 0, 0, 0, 0xFFFFFF}, 0x100},
      {false, 4, true, kSamplesCleared, {0, 0x66666666, 0x06666666, 0, 0x800000, 0x77, 0xFFFFFF}, 0x100},
  };
  for (const Case& c : cases) {
    const BlitTarget target{.antialiased = c.antialiased, .samples = c.samples, .resolveMode = true};
    const SampleBufferRecord surface{.sampleAddress = 0x800000, .sampleWord = 0x77, .state = c.state};
    std::vector<uint32_t> words(kMultisampleBlockWords + 8, 0xDEADBEEF);
    // This value is both input and output. The resolve bits must be cleared when the copy doesn't
    // want them, while the unrelated bit 0x100 has to survive: 0x700 comes back as 0x100 or stays
    // 0x700.
    uint32_t colourControl = 0x100 | 0x600;  // the caller's, with the resolve bits of the last copy
    uint32_t* end = G3BuildMultisampleState(target, words.data(), c.multisampled ? &surface : nullptr, colourControl);
    // The block has the same length in every case, even without a surface, so a caller can reserve
    // a fixed number of words.
    ASSERT_EQ(end - words.data(), static_cast<ptrdiff_t>(kMultisampleBlockWords));
    const PacketLog log({words.data(), end});
    std::vector<uint32_t> block;
    // Registers are looked up by number, so the order here has to match the list beside the block
    // field, not the order in which the packets were written.
    for (const uint32_t reg : {0x1008u, 0x1004u, 0x1005u, 0x13A2u, 0x1395u, 0x1399u, 0x10FAu})
      block.push_back(log.Last(reg));
    const auto label = ::testing::Message() << c.samples << " samples, state " << c.state;
    EXPECT_EQ(block, c.block) << label;
    EXPECT_EQ(colourControl, c.colourControl) << label;
  }
}

}  // namespace
}  // namespace zrv::test
