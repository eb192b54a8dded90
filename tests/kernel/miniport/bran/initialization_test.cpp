/*
 * Runs BranInitializeChip against simulated boards and checks the memory it finds, the tables it
 * follows in the BIOS image and the clocks it sets. A test shapes the board through `config`, the
 * BIOS through ReplaceTable or `editBios`, and the options through `registry`, then initializes
 * and reads the chip's registers back. Tests that need a hook or a register value in the chip call
 * Describe first and InitializeChip afterwards, because Describe builds a new chip. Time is the
 * simulated clock's, so limits on waiting can be checked exactly.
 */
#include <random>

#include "common/boards.h"
#include "tests/kernel/miniport/bran/bran_fixture.h"

namespace zrv::test {
namespace {

using namespace mini;
using namespace std::chrono_literals;

// These are indices of 32-bit registers, as the chip's Read and Write take them. The BIOS tables
// use byte offsets instead, which Store and Modify derive.
constexpr uint32_t kBusControl = 12;
constexpr uint32_t kCrtcControl = 20;
constexpr uint32_t kMemorySize = 62;
constexpr uint32_t kMemoryControl = 80;
constexpr uint32_t kVideoMemoryLocation = 82;
constexpr uint32_t kMemoryStatus = 84;
constexpr uint32_t kCrtc2Control = 254;
constexpr uint32_t kSpare = 300;

constexpr uint8_t kRevision0 = 0;
constexpr uint16_t kEnd = 0;
// Register 300 becomes offset 1200, or 0x4B0. A 32-bit value follows in the table.
constexpr uint16_t Store(uint32_t index) { return static_cast<uint16_t>(index << 2); }
// Bit 14 marks a change in place: a mask of the bits to keep follows, then the bits to set. For
// register 300 the word is 0x44B0.
constexpr uint16_t Modify(uint32_t index) { return 0x4000 | Store(index); }
constexpr uint16_t kDelay = 0x8000;

using BranMemory = BranTest;

// Each working channel adds 64 bits of width. On a G3 with 16 MB channels, mask 0b1000 spoils one
// pair and leaves the other, 32 MB at 128 bits; 0b0110 spoils both pairs, and a single channel of
// 16 MB remains. A preference of 1 narrows a board even when all its channels work.
TEST_F(BranMemory, ProbesSizeAndWidthOfEveryKindOfBoard) {
  const struct {
    Generation generation;
    uint32_t channelMegabytes, deadChannels, preference;
    uint32_t megabytes, width;
  } kCases[] = {
      {Generation::kG1, 32, 0b00, 0, 64, 128},    {Generation::kG1, 16, 0b10, 0, 16, 64},
      {Generation::kG1, 16, 0b01, 0, 16, 64},     {Generation::kG1, 32, 0b00, 1, 32, 64},
      {Generation::kG2, 64, 0b00, 2, 128, 128},   {Generation::kG2, 32, 0b10, 0, 32, 64},
      {Generation::kG3, 32, 0b0000, 0, 128, 256}, {Generation::kG3, 8, 0b0000, 1, 16, 128},
      {Generation::kG3, 16, 0b1000, 0, 32, 128},  {Generation::kG3, 16, 0b0001, 0, 32, 128},
      {Generation::kG3, 16, 0b0110, 0, 16, 64},   {Generation::kG4, 64, 0b0000, 0, 256, 256},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(&each - kCases);
    config = {.generation = each.generation,
              .bootDevice = false,
              .channelMegabytes = each.channelMegabytes,
              .deadChannels = each.deadChannels};
    Describe();
    // Set after Describe, because PowerOn clears the whole instance.
    bran.chip.setup.channelPreference = each.preference;
    ASSERT_EQ(InitializeChip(), kSuccess);
    EXPECT_EQ(bran.chip.memorySize, each.megabytes * kMegabyte);
    EXPECT_EQ(bran.chip.memoryWidth, each.width);
    EXPECT_EQ(chip().Read(kMemorySize), each.megabytes * kMegabyte);

    // What the probe left in the chip must read back as the same memory.
    bran.options.Set(BranOption::kDisableMemInit);
    // With memory initialization disabled, a chip that no BIOS has started is refused, so the
    // second pass has to claim a usable BIOS.
    bran.biosFlags.Set(BranBiosFlag::kUsable);
    ASSERT_EQ(InitializeChip(), kSuccess);
    EXPECT_EQ(bran.chip.memorySize, each.megabytes * kMegabyte);
    EXPECT_EQ(bran.chip.memoryWidth, each.width);
  }
}

TEST_F(BranMemory, ProbesTheSingleChannelOfANarrowChip) {
  config = {.generation = Generation::kG1, .bootDevice = false, .deviceId = device_id::kVireo4100};
  ASSERT_EQ(DescribeAndInitialize(), kSuccess);
  EXPECT_EQ(bran.chip.memorySize, 32 * kMegabyte);
  EXPECT_EQ(bran.chip.memoryWidth, 64);
}

TEST_F(BranMemory, AnIntegratedChipTakesWhatTheSystemBiosSetAside) {
  config = {.generation = Generation::kG1, .deviceId = device_id::kVireo3100};
  Describe();
  // The location register holds the first and last 64 KB blocks: 0x1E00 to 0x1FFF is 0x1E00'0000
  // to 0x1FFF'FFFF, or 32 MB. The size register is given 112 MB on purpose, to show that it does
  // not decide.
  chip().Write(kVideoMemoryLocation, 0x1FFF'1E00);
  chip().Write(kMemorySize, 7 << 24);
  ASSERT_EQ(InitializeChip(), kSuccess);
  EXPECT_EQ(location, 0x1E00'0000);
  EXPECT_EQ(bran.chip.memorySize, 32 * kMegabyte);
}

TEST_F(BranMemory, TheDirectorysRecordReplacesTheProbe) {
  // These two bytes lie before the address in the header, hence the lead of 2 below.
  constexpr uint8_t kMegabytes = 48, kLowerPair = 1;
  ReplaceTable(sim::bios::kTableDirectory,
               Pack(kMegabytes, kLowerPair, uint16_t{1}, uint8_t{9}, kEnd, kEnd, uint16_t{0x1000}), 2);
  ASSERT_EQ(DescribeAndInitialize(), kSuccess);
  EXPECT_EQ(bran.chip.memorySize, 48 * kMegabyte);
  EXPECT_EQ(bran.chip.memoryWidth, 128);
  EXPECT_EQ(chip().Read(kMemoryControl) & 0x7, kLowerPair);
}

TEST_F(BranMemory, IsLimitedAndPlacedAtTheFrameBuffersAddress) {
  Describe();
  // The limit lies below the board's 128 MB and so sets the size. The visible part comes to 64 MB,
  // which is the aperture's length and also 96 less the hidden 32.
  bran.chip.setup.memorySizeLimit = 96 * kMegabyte;
  bran.chip.setup.apertureLength = 64 * kMegabyte;
  bran.chip.setup.hiddenMemorySize = 32 * kMegabyte;
  ASSERT_EQ(InitializeChip(), kSuccess);
  EXPECT_EQ(bran.chip.memorySize, 96 * kMegabyte);
  EXPECT_EQ(bran.chip.visibleMemorySize, 64 * kMegabyte);
  EXPECT_EQ(chip().Reach(location, ~0u).data(), chip().VideoMemory().data());
  // The chip must reach all 96 MB from the new address, not only the visible part, and the
  // displayed image has to move along with the memory.
  EXPECT_EQ(chip().Reach(location, ~0u).size(), 96 * kMegabyte);
  EXPECT_EQ(machine->adapter().Mode(1).start, location);
}

TEST_F(BranMemory, NoWorkingMemoryFailsAndPutsTheDisplayBack) {
  config.deadChannels = 0b1111;
  // The table changes the CRTC register during initialization, so finding the earlier value
  // afterwards proves that the failure path restored it.
  ReplaceTable(sim::bios::kFirstRegisterTable, Pack(kRevision0, Store(kCrtcControl), 0x0400'0000u, kEnd));
  Describe();
  chip().Write(kCrtcControl, 0x0300'0600);
  EXPECT_EQ(InitializeChip(), kInvalid);
  EXPECT_EQ(chip().Read(kCrtcControl), 0x0300'0600);
}

TEST_F(BranMemory, WaitsForTheControllerEnd) {
  constexpr uint32_t kReadyButNeverIdle = 0x10;
  for (const auto& [status, result] : {std::pair{0u, kFailed}, {kReadyButNeverIdle, kInvalid}}) {
    Describe();
    // The register never changes, so only a limit on the wait can end the call. Status 0 never
    // becomes ready and gives kFailed; 0x10 is ready but stays busy and gives kInvalid.
    chip().OnRead(kMemoryStatus, [=] { return status; });
    EXPECT_EQ(InitializeChip(), result);
    EXPECT_LT(machine->clock().Now(), 2s);
  }
}

using BranTables = BranTest;

TEST_F(BranTables, RegisterTableWritesModifiesSkipsAndWaits) {
  // An empty table gives the time that initialization takes by itself, to be subtracted from the
  // second run.
  ReplaceTable(sim::bios::kFirstRegisterTable, Pack(kRevision0, kEnd));
  ASSERT_EQ(DescribeAndInitialize(), kSuccess);
  const sim::Duration withoutDelay = machine->clock().Now();

  ReplaceTable(sim::bios::kFirstRegisterTable,
               Pack(kRevision0, Store(kSpare), 0x1234'5678u, Modify(kSpare), 0xFFFF'0000u, 0xABu, Store(kBusControl),
                    ~0u, kDelay, uint16_t{2000}, Store(kCrtcControl), 0x600u, kEnd));
  ASSERT_EQ(DescribeAndInitialize(), kSuccess);
  // 0x1234'5678 masked with 0xFFFF'0000 and joined with 0xAB gives 0x1234'00AB. The write to the
  // bus control register is skipped, and the value meant for the first CRTC's register is expected
  // in the second's.
  EXPECT_EQ(chip().Read(kSpare), 0x1234'00AB);
  EXPECT_EQ(chip().Read(kBusControl), 0);
  EXPECT_EQ(chip().Read(kCrtc2Control), 0x600);
  // The delay entry accounts for 2000 of these microseconds.
  EXPECT_EQ(machine->clock().Now() - withoutDelay, 2386us);

  registry[u"DisableFullAdapterInit"] = 1;
  ASSERT_EQ(DescribeAndInitialize(), kSuccess);
  EXPECT_EQ(chip().Read(kSpare), 0);
}

TEST_F(BranTables, BadRegisterTablesFail) {
  Bytes endless = {kRevision0};
  while (endless.size() < 9000) std::ranges::copy(Pack(Store(kSpare), 1u), std::back_inserter(endless));

  // The first table has an unknown revision, and the second an offset that is not a multiple of
  // four. The other two lack an end mark: 5000 bytes stop one byte into an entry, since entries
  // take six bytes after the revision, while the longer table holds 1500 whole entries and must
  // end in kInvalid.
  const std::pair<Bytes, BranStatus> kCases[] = {{Pack(uint8_t{1}, kEnd), kFailed},
                                                 {Pack(kRevision0, uint16_t{Store(kSpare) + 1}, 0u, kEnd), kFailed},
                                                 {Bytes(endless.begin(), endless.begin() + 5000), kFailed},
                                                 {endless, kInvalid}};
  for (const auto& [table, status] : kCases) {
    ReplaceTable(sim::bios::kFirstRegisterTable, table);
    EXPECT_EQ(DescribeAndInitialize(), status) << table.size();
  }
}

TEST_F(BranTables, TheSizingTablesAreFoundByDirectoryOrByWalking) {
  constexpr uint32_t kLatency = 85, kRefresh = 94;
  for (Generation generation : {Generation::kG2, Generation::kG3}) {
    config.generation = generation;
    ASSERT_EQ(DescribeAndInitialize(), kSuccess);
    EXPECT_EQ(chip().Read(kLatency), 0x0F0F'0F0F);
    EXPECT_EQ(chip().Read(kRefresh), 0x221);
  }
}

// The two blocks differ in their last condition byte, and only the one with 0x80 may run. Had the
// first run too, the spare register would hold 0x1FF instead of 0x100, and 0x11 and 0x22 would
// appear among the serial writes.
TEST_F(BranTables, FurtherTableRunsOnlyTheBlocksThatApply) {
  constexpr uint32_t kSerialData = 38;
  constexpr uint16_t kEndOfBlock = 0xFFFF;
  using Block = std::array<uint8_t, 6>;
  ReplaceTable(sim::bios::kFurtherInitTable,
               Pack(std::array<uint8_t, 4>{2, 0, 0, 2},  //
                    Block{0, 0, 4, 0x70, 0, 0x00}, Store(kSpare), 0xFFu, uint16_t{0xC011}, uint8_t{0x22}, kEndOfBlock,
                    Block{0, 0, 4, 0x70, 0, 0x80}, Modify(kSpare), ~0u, 0x100u, uint16_t{0xA000 | 40}, 0u, 0x55u,
                    uint16_t{0xC033}, uint8_t{0x44}, kEndOfBlock),
               0);
  Describe();
  std::vector<uint32_t> serial;
  // The hook goes in between the two stages, so it sits on the new chip and sees all the writes of
  // its initialization.
  chip().OnWrite(kSerialData, [&](const sim::RegisterWrite& write) { serial.push_back(write.value); });
  ASSERT_EQ(InitializeChip(), kSuccess);
  EXPECT_EQ(chip().Read(kSpare), 0x100);
  EXPECT_EQ(Pll(40), 0x55);
  EXPECT_THAT(serial, ::testing::ElementsAre(0x70, 0x33, 0x44));
}

TEST_F(BranTables, AChipThatNoBiosStartedNeedsTheWholeInitialization) {
  config.bootDevice = false;
  registry = {{u"DisableMemInit", 1}};
  EXPECT_EQ(DescribeAndInitialize(), kFailed);

  // Assigning the map drops the earlier option. Skipping the full adapter initialization still
  // leaves the memory probe, which finds the board's 128 MB.
  registry = {{u"DisableFullAdapterInit", 1}};
  EXPECT_EQ(DescribeAndInitialize(), kSuccess);
  EXPECT_EQ(bran.chip.memorySize, 128 * kMegabyte);
}

TEST_F(BranTables, GarbledImagesEndInAStatus) {
  // A fixed seed makes each run garble the same bytes, so a failing round can be repeated.
  std::mt19937 random(7);
  int failures = 0;
  for (int round = 0; round < 40; ++round) {
    config.generation = Generation{1 + round % 3};
    config.channelMegabytes = 4;
    config.editBios = [&](Bytes& image) {
      for (int i = 0; i < 30; ++i) image[sim::bios::kHeader + random() % 0x180] = static_cast<uint8_t>(random());
      // Every fourth image is also cut off within the 384 bytes from the header on, so that reads
      // run past its end.
      if (round % 4 == 0) image.resize(sim::bios::kHeader + random() % 0x180);
    };
    registry = {{u"DisableHobnail", 1}, {u"MCLK", 20000}, {u"XCLK", 20000}};
    failures += DescribeAndInitialize() != kSuccess;
    EXPECT_LT(machine->clock().Now(), 60s);
  }
  // Enough rounds have to fail to show that the damage reaches the parser. The rounds that succeed
  // are fine as well.
  EXPECT_GT(failures, 10);
}

class BranClockOverride : public BranTest {
 protected:
  BranClockOverride() { registry = {{u"DisableHobnail", 1}, {u"MCLK", 18000}, {u"XCLK", 22500}}; }

  // In units of 10 kHz, from the feedback divider at `shift` and the post-divider code in a PLL register.
  uint32_t Clock(unsigned shift, uint32_t control) {
    // Code 1 leaves the clock as it is, 2 halves it and 3 quarters it.
    return sim::BoardModel::ClockOf(Pll(0x0A) >> shift & 0xFF) >> ((Pll(control) & 0x7) - 1);
  }
  // Both feedback dividers share PLL register 0x0A, the memory's in bits 8 to 15 and the engine's
  // in bits 16 to 23.
  uint32_t MemoryClock() { return Clock(8, 0x12); }
  uint32_t EngineClock() { return Clock(16, 0x0D); }
};

TEST_F(BranClockOverride, MovesBothClocksButNotAWideMemorys) {
  config.generation = Generation::kG2;
  ASSERT_EQ(DescribeAndInitialize(), kSuccess);
  EXPECT_EQ(MemoryClock(), 18000);
  EXPECT_EQ(EngineClock(), 22500);
  EXPECT_EQ(bran.chip.memoryClock, 18000);

  // The G3's memory is 256 bits wide and keeps its 306 MHz, while the engine still follows the
  // override.
  config.generation = Generation::kG3;
  ASSERT_EQ(DescribeAndInitialize(), kSuccess);
  EXPECT_EQ(MemoryClock(), 30600);
  EXPECT_EQ(EngineClock(), 22500);
}

TEST_F(BranClockOverride, LaneEntriesChangeOneByteAndPollsGiveUpInSilence) {
  // The first entry stores four bytes, lowest first, as 0x4433'2211. The second changes lane 2
  // alone: 0x33 masked with 0x0F and joined with 0xA0 gives 0xA3. The poll entry 0x84 then runs
  // out without failing the call.
  ReplaceTable(sim::bios::kPllTable, {1, 40, 0x11, 0x22, 0x33, 0x44, 0x40 | 40, 2, 0x0F, 0xA0, 0x84, 0});
  ASSERT_EQ(DescribeAndInitialize(), kSuccess);
  EXPECT_EQ(Pll(40), 0x44A3'2211);
}

TEST_F(BranClockOverride, FailsOnWhatItCannotFollow) {
  ReplaceTable(sim::bios::kPllTable, {2, 0});
  EXPECT_EQ(DescribeAndInitialize(), kFailed) << "a newer table";
  // Lanes count from 0 to 3, one for each byte of a PLL register.
  ReplaceTable(sim::bios::kPllTable, {1, 0x40 | 40, 4, 0, 0, 0});
  EXPECT_EQ(DescribeAndInitialize(), kFailed) << "a fifth lane";
  // This replaces the previous edit, so the PLL table is the board's own again and only the zeroed
  // reference frequency can cause the failure.
  ReplaceTable(sim::bios::kPllInformation, Bytes(110), 0);
  EXPECT_EQ(DescribeAndInitialize(), kFailed) << "no reference frequency";
}

}  // namespace
}  // namespace zrv::test
