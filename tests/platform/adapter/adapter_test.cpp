/*
 * Drives a simulated display adapter through its registers and checks what the adapter, its
 * outputs and the attached memory then show. The fixture's Read and Write go through the bus with
 * byte offsets, while chip.Write and chip.Read take a register index. Time passes only where a
 * test advances the clock, and Run then lets the adapter catch up. Problems gather in the shared
 * report, which has to be empty when a test ends.
 */
#include "platform/adapter/adapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "common/numeric.h"
#include "platform/adapter/capture_dma.h"

namespace sim {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr uint32_t kVideoMemory = 0xC000'0000;

class AdapterTest : public ::testing::Test {
 protected:
  AdapterTest() {
    chip.Write(82, 0xC7FF'C000);
    chip.function().Define(pci::kCommand, pci::kDecodesMemory | pci::kBusMaster);
  }
  // A test that provokes a report has to take it itself, because whatever is left over fails here.
  void TearDown() override { EXPECT_THAT(report.Take(), IsEmpty()); }

  uint32_t Read(uint32_t byteOffset) { return chip.ReadFromBus(byteOffset, 4); }
  void Write(uint32_t byteOffset, uint32_t value) { chip.WriteFromBus(byteOffset, 4, value); }
  void WritePll(uint32_t index, uint32_t value) {
    // The one-byte write picks the PLL register and leaves the higher bytes of the word alone, so
    // the 0x300 that SetMode put there survives. The index has to go first, since the data at 0x0C
    // lands in the register it names.
    chip.WriteFromBus(0x08, 1, 0x80 | index);
    Write(0x0C, value);
  }

  // 1280x1024 on the first controller, 27 MHz * 108 / (9 * 3).
  void SetMode(uint32_t format) {
    Write(0x08, 0x300);
    WritePll(0x03, 9 << 18);
    // The upper field holds a code, not the divider: 4 stands for division by 3.
    WritePll(0x07, 4 << 16 | 108);
    WritePll(0x08, 3);
    // Sizes are stored less one, horizontally in units of 8 pixels: (0x9F + 1) * 8 = 1280 shown of
    // (0xD2 + 1) * 8 = 1688 in all. The next line gives 1024 shown of 1066 lines.
    Write(0x200, 0x009F'00D2);
    Write(0x208, 0x03FF'0429);
    Write(0x22C, 2048 / 8);
    Write(0x23C, kVideoMemory);
    Write(0x50, 1 << 25 | format << 8);
  }

  Clock clock;
  Report report;
  AdapterConfig config;
  // Takes the three members above, so it has to be declared after them.
  Adapter adapter{config, clock, report};
  Chip& chip = adapter.chip();
};

TEST_F(AdapterTest, NarrowWritesTouchOnlyTheirLanes) {
  Write(0x400, 0x1122'3344);
  chip.WriteFromBus(0x401, 1, 0xAA);
  EXPECT_EQ(chip.ReadFromBus(0x400, 2), 0xAA44);
  EXPECT_EQ(chip.ReadFromBus(0x402, 2), 0x1122);

  chip.RaiseInterrupt(0x4000'0101);
  // Writing a one clears that pending bit. Only bits 8 to 15 are in this lane, so 0x4000'0101
  // loses 0x100 and keeps the rest.
  chip.WriteFromBus(17 * 4 + 1, 1, 0x01);
  EXPECT_EQ(Read(17 * 4), 0x4000'0001);

  chip.ReadFromBus(0x402, 4);
  EXPECT_THAT(report.Take(), ElementsAre(HasSubstr("misplaced")));
}

TEST_F(AdapterTest, InterruptsOnlyForEnabledSources) {
  chip.RaiseInterrupt(0x4, 1);
  // The source was raised with 1 as second argument, so the enable bits at register 16 don't cover
  // it. Register 578 enables it and 579 acknowledges it.
  Write(16 * 4, 0x4);
  EXPECT_FALSE(adapter.IsInterrupting());
  Write(578 * 4, 0x4);
  EXPECT_TRUE(adapter.IsInterrupting());
  Write(579 * 4, 0x4);
  EXPECT_FALSE(adapter.IsInterrupting());
}

TEST_F(AdapterTest, RefreshFollowsTheDividersAndTheBeamFollowsTheClock) {
  SetMode(6);
  EXPECT_DOUBLE_EQ(adapter.Mode().pixelClock, 108e6);
  EXPECT_NEAR(adapter.Mode().refresh, 60.02, 0.01);

  Write(16 * 4, 0x1);
  clock.Advance(8ms);
  adapter.Run();
  EXPECT_EQ(Read(0x210) >> 16, 511);
  EXPECT_EQ(Read(0x5C), 0);
  EXPECT_FALSE(adapter.IsInterrupting());
  clock.Advance(8300us);
  adapter.Run();
  EXPECT_EQ(Read(0x5C), 0x3);
  EXPECT_TRUE(adapter.IsInterrupting());
  clock.Advance(1s);
  // 1.0163 s at 60.02 Hz is just under 61 frames, so 60 are complete.
  EXPECT_EQ(Read(133 * 4), 60);

  // The 2 adds two fifths to the multiplier: 27 MHz * 108.4 / 27 = 108.4 MHz.
  WritePll(0x04, (0x18 | 2) << 19);
  EXPECT_DOUBLE_EQ(adapter.Mode().pixelClock, 108.4e6);
  WritePll(0x02, 1);
  EXPECT_EQ(adapter.Mode().refresh, 0);
}

// Each colour channel is widened to 8 bits and looked up on its own. In format 3, 0x2020 has red 8
// and green 1, which become 0x40 and 0x08; entry 0x40 gives red 0x01, and entry 0x08, never
// written, gives green 0x08.
TEST_F(AdapterTest, ScansOutEachFormatThroughThePalette) {
  const struct {
    uint32_t format, size, pixel, shown;
  } kCases[] = {
      {2, 1, 0x40, 0x010203}, {3, 2, 0x2020, 0x010800}, {4, 2, 0x0200, 0x000200}, {6, 4, 0xFF10'4080, 0x100280}};
  Write(0xB0, 0x40);
  Write(0xB4, 0x010203);
  Write(0x224, 0x10000);
  for (const auto& [format, size, pixel, shown] : kCases) {
    SetMode(format);
    // The last visible pixel depends on the size, the 2048-pixel pitch and the start offset all at
    // once, so a mistake in one of them misses it.
    chip.WriteMemory(kVideoMemory + 0x10000 + (1023 * 2048 + 1279) * size, &pixel, size);
    const Image image = adapter.ScanOut();
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 1024);
    EXPECT_EQ(image.At(1279, 1023), shown) << "format " << format;
    EXPECT_EQ(image.At(1278, 1023), 0);
  }
  EXPECT_THAT(adapter.ScanOut(1).pixels, IsEmpty());
}

TEST_F(AdapterTest, SensesWhatIsPluggedInWhileTheComparatorIsOn) {
  EXPECT_EQ(Read(0x58) & 0x80, 0);
  Write(0x58, 0x8);
  Write(0x88C, 0x10);
  EXPECT_EQ(Read(0x58), 0x88);
  EXPECT_EQ(Read(0x88C), 0x10);

  adapter.outputs().Unplug(Output::kCrt);
  adapter.outputs().Plug({Output::kCrt2});
  adapter.outputs().Plug({Output::kPanel});
  adapter.outputs().ConnectTv(TvInput::kSVideo);
  EXPECT_EQ(Read(0x58), 0x08);
  EXPECT_EQ(Read(0x88C), 0x4000'0030);
  EXPECT_EQ(Read(0x284), 0x100);
  EXPECT_EQ(Read(17 * 4), 0x10);
}

// The master's side of the DDC wires.
class DdcMaster {
 public:
  DdcMaster(Chip& chip, uint32_t index) : chip_(chip), index_(index) {}

  // Data falling while the clock is high marks a start. It ends with the clock low and data
  // released, so another Start can follow without a stop in between.
  void Start() {
    SetClock(true);
    SetData(true);
    SetData(false);
    SetClock(false);
    SetData(true);
  }
  void Stop() {
    SetData(false);
    SetClock(true);
    SetData(true);
  }
  // Sends the highest bit first, then releases the wire for a ninth clock, in which the device
  // pulls it low to acknowledge.
  bool Send(uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) Exchange(byte >> bit & 1);
    return !Exchange(true);
  }
  uint8_t Receive(bool acknowledge) {
    int byte = 0;
    for (int bit = 0; bit < 8; ++bit) byte = byte << 1 | Exchange(true);
    Exchange(!acknowledge);
    return static_cast<uint8_t>(byte);
  }

 private:
  // A set bit pulls the wire low and a clear one releases it, hence the inversion. The mask keeps
  // the other wire as it is.
  void SetData(bool high) { chip_.Write(index_, high ? 0 : ~0u, 0x10000); }
  void SetClock(bool high) { chip_.Write(index_, high ? 0 : ~0u, 0x20000); }
  // Data changes only while the clock is low, since a change while it is high would read as a
  // start or stop.
  bool Exchange(bool out) {
    SetData(out);
    SetClock(true);
    const bool in = (chip_.Read(index_) & 0x100) != 0;
    SetClock(false);
    return in;
  }

  Chip& chip_;
  uint32_t index_;
};

TEST_F(AdapterTest, TheMonitorServesItsEdidBitByBitAfterRepeatedStarts) {
  DdcMaster vga(chip, 24);
  const auto address = [&](DdcMaster& bus, uint8_t device) {
    for (int i = 0; i < 11; ++i) bus.Start();
    return bus.Send(device);
  };
  EXPECT_FALSE(address(vga, 0xA2));
  vga.Stop();
  ASSERT_TRUE(address(vga, 0xA0) && vga.Send(8));
  vga.Stop();
  ASSERT_TRUE(address(vga, 0xA1));
  std::vector<uint8_t> edid(128);
  // Reading begins at the offset 8 set before and wraps after byte 127, so i = 120 yields byte 0.
  // The last byte is not acknowledged, which makes the device let go of the wire before Stop.
  for (size_t i = 0; i < edid.size(); ++i) edid[(8 + i) % 128] = vga.Receive(i != 127);
  vga.Stop();
  EXPECT_EQ(edid, CrtEdid());

  DdcMaster dvi(chip, 25);
  EXPECT_FALSE(address(dvi, 0xA0));
}

TEST(Edid, BlocksAreWellFormed) {
  for (const auto& edid : {CrtEdid(), PanelEdid()}) {
    ASSERT_EQ(edid.size(), 128);
    EXPECT_EQ(std::accumulate(edid.begin(), edid.end(), 0) % 256, 0);
    // The low 8 bits and the upper nibble of another byte make up the size: 0x00 and 5 give 0x500
    // = 1280.
    EXPECT_EQ(edid[56] | (edid[58] >> 4) << 8, 1280);
    EXPECT_EQ(edid[59] | (edid[61] >> 4) << 8, 1024);
  }
}

TEST_F(AdapterTest, ReachesSystemMemoryThroughTheGartAndFaultsElsewhere) {
  constexpr uint32_t kBus = 0x0200'0000, kWindow = 0xE800'0000;
  const LowMemory pages(3 * kPageSize);
  adapter.systemMemory().Attach(kBus, pages.data(), 3);
  // The first page holds the table itself: window page 0 leads to the third page and window page 1
  // to the second, so neighbours in the window are apart in memory.
  zrv::StoreUnaligned(pages.data(), std::array{kBus + 2 * kPageSize, kBus + kPageSize});
  chip.Write(118, kBus);
  chip.Write(119, kWindow);
  chip.Write(120, kWindow + 3 * kPageSize - 1);
  chip.Write(116, 1);

  uint32_t word = 0x4433'2211;
  ASSERT_TRUE(chip.WriteMemory(kWindow + kPageSize - 2, &word, 4));
  EXPECT_EQ(pages.data()[3 * kPageSize - 1], 0x22);
  EXPECT_EQ(pages.data()[kPageSize], 0x33);

  // In turn: a read running into a window page without an entry, one running over the end of video
  // memory, and one just behind the attached pages.
  for (uint32_t address : {kWindow + 2 * kPageSize - 2, kVideoMemory + 128 * kMegabyte - 2, kBus + 3 * kPageSize}) {
    EXPECT_FALSE(chip.ReadMemory(address, &word, 4));
    EXPECT_THAT(report.Take(), ElementsAre(HasSubstr("unmapped")));
  }
  // Without the bus master bit the chip can't reach system memory, even where pages are attached.
  chip.function().Define(pci::kCommand, pci::kDecodesMemory);
  EXPECT_THAT(chip.Reach(kBus, 4), IsEmpty());
}

TEST_F(AdapterTest, ACaptureTransferWalksItsListAndThenInterrupts) {
  constexpr uint32_t kBus = 0x0200'0000;
  const LowMemory page(kPageSize);
  adapter.systemMemory().Attach(kBus, page.data(), 1);
  std::iota(chip.VideoMemory().begin(), chip.VideoMemory().begin() + 8, 1);
  // Source, destination, then a byte count whose top bit marks the last entry. Video memory starts
  // 1, 2, 3, so 1, 2 land at 0x102 and 3 at 0x100, which gives 3, 0, 1, 2, 0.
  const CaptureDma::Descriptor list[] = {{kVideoMemory, kBus + 0x102, 2, 0},
                                         {kVideoMemory + 2, kBus + 0x100, 0x8000'0001, 0}};
  std::memcpy(page.data(), list, sizeof list);

  Write(0x7A0, kBus | 1);
  adapter.Run();
  // The transfer takes clock time, so a Run without an advance must not finish it.
  EXPECT_NE(Read(0x7B0) & 0x1F, 8);
  clock.Advance(1ms);
  adapter.Run();
  EXPECT_EQ(Read(0x7B0) & 0x1F, 8);
  EXPECT_EQ(Read(17 * 4), 0x8000'0000);
  EXPECT_THAT(page.bytes().subspan(0x100, 5), ElementsAre(3, 0, 1, 2, 0));
}

}  // namespace
}  // namespace sim
