// The fourth generation's draw packet on the card: each is checked and decoded into a draw that a test can watch,
// with its primitive, count and carried indices, and one that makes no sense is a fault and no draw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using Words = std::vector<uint32_t>;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Writes hand-made packets into memory that the chip reads and checks two outcomes: draws, which a
// watcher appends to `draws`, and faults, which the tests take from the machine's report. The
// constructor programs the chip and registers the watcher before a test can send anything. Results
// are checked as soon as `Run` returns, with no wait between. Each test gets a new fixture, so its
// chip and its list of draws start afresh.
class DrawPacket : public testing::Test {
 protected:
  DrawPacket() {
    // The packets' base is the start of video memory, so `Run` can use a word index times four as
    // its offset there.
    chip.Write(0x1C0, chip.VideoMemoryBase());
    chip.Write(0x1C1, 12);
    chip.Write(0x1D0, 1);
    machine.adapter().drawEngine().Watch([this](const Draw& draw) { draws.push_back(draw); });
  }
  // Appends after the words already sent: 0x1C5 holds the next free word index, and moving it on
  // hands over the new words, so the copy must come first. The index never wraps here.
  void Run(const Words& words) {
    const uint32_t start = chip.Read(0x1C5);
    std::memcpy(&chip.VideoMemory()[4 * start], words.data(), 4 * words.size());
    chip.Write(0x1C5, start + words.size());
  }

  Machine machine{{.stage = BootStage::kHardware, .adapter = {.generation = Generation::kG4}}};
  // Declared after `machine`, since members are built in order and this one is fetched from it.
  Chip& chip = machine.adapter().chip();
  std::vector<Draw> draws;
};

TEST_F(DrawPacket, StreamedAndIndexedDrawsAreDecoded) {
  // Six quad vertices from the streams; a five-index strip, whose last word has only its low half in use; and a
  // skip packet of eighteen words between them, which the card steps over.
  Words skip{0xC0111000};
  // The header's count field is one less than the words that follow: 0x11 means eighteen, so
  // nineteen with the header.
  skip.resize(19, 0x3F800000);
  Run({0xC0003600, 0x0006008D});
  Run(skip);
  // The high half of 0x00050046 is the count, five. Indices lie two to a word, low half first, so
  // 0x00030002 gives 2, then 3, and 0xBEEF must not appear as a sixth.
  Run({0xC0033600, 0x00050046, 0x00010000, 0x00030002, 0xBEEF0004});
  EXPECT_THAT(machine.report().Take(), IsEmpty());
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].primitive, Primitive::kQuads);
  EXPECT_EQ(draws[0].control, 0x0006008Du);
  EXPECT_THAT(draws[0].indices, IsEmpty());
  EXPECT_EQ(draws[1].primitive, Primitive::kTriangleStrip);
  EXPECT_THAT(draws[1].indices, ElementsAre(0, 1, 2, 3, 4));
  const DrawEngine::Totals totals = machine.adapter().drawEngine().GetTotals();
  EXPECT_EQ(totals.draws, 2u);
  EXPECT_EQ(totals.unknownState, 2u) << "the card runs no microcode yet, so it cannot say what the draws looked like";
}

TEST_F(DrawPacket, MalformedDrawsAreFaultsAndDrawNothing) {
  const struct {
    Words packet;
    const char* why;
  } cases[] = {
      {{0xC0003600, 0x00030087}, "no primitive has the code 0x7"},
      {{0xC0003600, 0x00000084}, "no vertices"},
      {{0xC0003600, 0x00030004}, "neither way or both"},
      {{0xC0013600, 0x000300C4, 0}, "neither way or both"},
      {{0xC0003600, 0x00030184}, "no meaning"},
      {{0xC0013600, 0x00030084, 0}, "1 words after a draw from the streams"},
      {{0xC0013600, 0x00050044, 0}, "5 indices in 1 words"},
      {{0xC0033600, 0x00030044, 0, 0, 0}, "3 indices in 3 words"},
  };
  for (const auto& c : cases) {
    Run(c.packet);
    // One matcher means exactly one fault for each packet.
    EXPECT_THAT(machine.report().Take(), ElementsAre(HasSubstr(c.why))) << c.why;
  }
  EXPECT_THAT(draws, IsEmpty());
  Run({0xC0003600, 0x00030084});
  EXPECT_EQ(draws.size(), 1u) << "the card goes on with the packets after a bad one";
}

TEST_F(DrawPacket, MalformedStatePacketsAreFaults) {
  const struct {
    Words packet;
    const char* why;
  } cases[] = {
      {{0xC0022500, 0, 0, 0}, "a block load of 3 words"},
      {{0xC00B2500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3001, 0, 0}, "a code block of 12289 dwords"},
      {{0xC0032B00, 0, 3, 0, 0}, "an inline code packet of 4 words for unit 0"},
      {{0xC0022B00, 2, 1, 0}, "for unit 2"},
      {{0xC0022D00, 0x10000, 0, 0}, "a fetch constant load at 0x10000 of 2 words"},
      {{0xC0062D00, 0x10003, 0, 0, 0, 0, 0, 0}, "a fetch constant load at 0x10003"},
      {{0xC0062D00, 0x100BE, 0, 0, 0, 0, 0, 0}, "a fetch constant load at 0x100BE"},
      {{0xC0082D00, 0x100FC, 0, 0, 0, 0, 0, 0, 0, 0}, "a loop constant load at 0x100FC of 8 words"},
      {{0xC0002D00, 0x100C0}, "a loop constant load at 0x100C0 of 0 words"},
      {{0xC0022D00, 4, 0, 0}, "a constant load at 0x4 of 2 words"},
      {{0xC0042D00, 2047, 0, 0, 0, 0}, "a constant load at 0x7FF"},
  };
  for (const auto& c : cases) {
    Run(c.packet);
    EXPECT_THAT(machine.report().Take(), ElementsAre(HasSubstr(c.why))) << c.why;
  }
  // Four values from 2044 end at 2047, whereas the refused load at 2047 would run on to 2050.
  Run({0xC0042D00, 2044, 0, 0, 0, 0});
  EXPECT_THAT(machine.report().Take(), IsEmpty()) << "the last vector of the vertex bank";
}

}  // namespace
}  // namespace sim
