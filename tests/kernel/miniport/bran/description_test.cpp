/*
 * Checks what BRAN learns about the chip, its BIOS and the bridges before the chip itself is
 * initialized, and how it then adjusts the host bridge and the AGP level. The table-driven tests
 * set `config` and `registry` for a row, let Describe build a new machine from them, and compare
 * the fields left in `bran` or the registers of the bridge. Anything written straight into the
 * simulated hardware or the parameters has to come after PowerOn, which discards the previous
 * state.
 */
#include "common/boards.h"
#include "tests/kernel/miniport/bran/bran_fixture.h"

namespace zrv::test {
namespace {

using namespace mini;
using enum BranChipsetFlag;

using BranDescription = BranTest;

TEST_F(BranDescription, RefusesBadRecordsAndASecondStart) {
  PowerOn();
  // The size and the version are put back after each refusal, and the same records must then
  // succeed. This shows that a refused call does not count as a start.
  bran.size -= 4;
  EXPECT_EQ(BranInitialize(bran, parameters), kInvalid);
  bran.size += 4;
  ++parameters.version;
  EXPECT_EQ(BranInitialize(bran, parameters), kBadVersion);
  --parameters.version;
  EXPECT_EQ(BranInitialize(bran, parameters), kSuccess);
  EXPECT_EQ(BranInitialize(bran, parameters), kAlreadyInitialized);

  BranChipsetInfo tooSmall{.size = 4, .flags = {}};
  EXPECT_EQ(BranGetChipsetInfo(bran, tooSmall), kBadVersion);
}

TEST_F(BranDescription, TakesTheNewestRevisionThatIsNotNewerThanTheChip) {
  const struct {
    uint16_t device;
    uint32_t key;
    uint32_t step;  // 0: refused.
  } kCases[] = {{device_id::kQvl4500, 0, 1},       {device_id::kQvl4500, 0x8000, 3}, {device_id::kVireo5200, 0xFF, 4},
                {device_id::kVireo5200, 0x105, 5}, {device_id::kVireo6500, 1, 0},    {0x1234, 0, 0}};
  for (const auto& [device, key, step] : kCases) {
    // Each case needs a new instance, since a second start is refused. The refused rows also rely
    // on the zero that PowerOn leaves in `chipStep`.
    PowerOn();
    parameters.deviceId = device;
    parameters.revisionKey = key;
    EXPECT_EQ(BranInitialize(bran, parameters), step != 0 ? kSuccess : kInvalid) << device << " " << key;
    EXPECT_EQ(bran.chip.chipStep, step) << device << " " << key;
  }
}

TEST_F(BranDescription, KnowsEveryBoardOfOurs) {
  PowerOn();
  // Restoring this copy undoes the start without building a machine for each board. The revision
  // key stays that of the configured adapter.
  const BranInstance fresh = bran;
  for (const Board& board : kBoards) {
    bran = fresh;
    parameters.deviceId = board.deviceId;
    EXPECT_EQ(BranInitialize(bran, parameters), kSuccess) << board.model;
    EXPECT_EQ(bran.chip.family, board.family);
  }
}

TEST_F(BranDescription, ReadsTheBiosFindsTheBridgesAndTurnsBusMasteringOn) {
  Describe();
  BranBiosChipInfo info;
  ASSERT_EQ(BranGetBiosChipInfo(bran, info), kSuccess);
  EXPECT_EQ(info.boardId, subsystem_id::kTesselQ7);
  EXPECT_EQ(info.memoryTypeCode, LoadUnaligned<uint32_t>("DGD1"));
  // Clocks count in units of 10 kHz, so 30600 is 306 MHz and the reference of 2700 is 27 MHz.
  EXPECT_EQ(info.memoryClock, 30600);
  EXPECT_EQ(info.engineClock, 32400);
  EXPECT_EQ(info.referenceFrequency, 2700);
  EXPECT_EQ(info.dacSpeed, 40000);

  BranChipsetInfo chipset;
  ASSERT_EQ(BranGetChipsetInfo(bran, chipset), kSuccess);
  EXPECT_EQ(chipset.hostBridgeId, config.hostBridgeId);
  EXPECT_EQ(chipset.agpBridgeSlot, 1);
  EXPECT_TRUE(chip().function().Dword(sim::pci::kCommand) & sim::pci::kBusMaster);
}

// A bridge is written as device ID, then vendor ID, as in the first dword of its configuration
// space. The same bridge 0x0691'1106 costs a G3 its AGP writes but a G2 only fast writes, and the
// option that forces them on helps the G2 and not the G1.
TEST_F(BranDescription, ChipsetFlagsFollowChipBridgeAndOptions) {
  const struct {
    Generation generation;
    uint32_t bridge;
    const char16_t* option;
    Flags<BranChipsetFlag> flags;
  } kCases[] = {
      {Generation::kG3, 0x0100'6D42, u"", {}},
      {Generation::kG3, 0x0100'6D42, u"DisableAGPFW", kNoFastWrite},
      {Generation::kG3, 0x0691'1106, u"", kNoAgpWrites},
      {Generation::kG2, 0x0691'1106, u"", kNoFastWrite},
      {Generation::kG2, 0x0691'1106, u"ForceAGPFastWriteON", {}},
      {Generation::kG2, 0x2530'8086, u"", {}},
      {Generation::kG1, 0x0691'1106, u"ForceAGPFastWriteON", kNoFastWrite},
  };
  for (const auto& each : kCases) {
    config.generation = each.generation;
    config.hostBridgeId = each.bridge;
    registry = {{each.option, 1}};
    Describe();
    // `each` is a reference into the array, so the subtraction gives the row's index.
    EXPECT_EQ(bran.chipsetFlags.ToWord(), each.flags.ToWord()) << "case " << &each - kCases;
  }
}

TEST_F(BranDescription, PlainPciForbidsAgpWritesAndTheBiosCanForbidDualView) {
  config.bus = sim::BusKind::kPci;
  config.editBios = [](Bytes& image) { image[sim::bios::kHeader + 7] = 0; };
  Describe();
  EXPECT_EQ(bran.chipsetFlags, Flags(kNoAgpWrites, kNoDualView));
}

TEST_F(BranDescription, ACyclicCapabilityListMeansPlainPci) {
  PowerOn();
  // The low byte is the capability's ID and the next byte the offset of the following capability,
  // here its own. A walk without a bound would never leave it.
  constexpr uint32_t kPointsToItself = sim::pci::kAdapterAgpCapability << 8 | 0x01;
  chip().function().Define(sim::pci::kAdapterAgpCapability, kPointsToItself);
  ASSERT_EQ(BranInitialize(bran, parameters), kSuccess);
  EXPECT_EQ(bran.chip.busKind, BranBusKind::kPci);
}

// Level 8 is what remains when nothing lowers it. An AgpLevel of 4 is taken, even on a bridge that
// would otherwise get 1, while a value of 3 is ignored and leaves 8. For bridge 0x0691'1106 the
// revision decides: 191 gives 1, 196 gives 2 and 197 gives 8. The last row fails, yet its level is
// still checked.
TEST_F(BranDescription, ChoosesTheAgpLevel) {
  const struct {
    uint32_t bridge;
    uint8_t revision;
    const char16_t* value;
    uint32_t data;
    uint32_t level;
    BranStatus status = kSuccess;
  } kCases[] = {
      {0x0100'6D42, 2, u"AgpLevel", 4, 4},   {0x0100'6D42, 2, u"AgpLevel", 3, 8},
      {0x0100'6D42, 2, u"AiBVersion", 1, 1}, {0x2530'8086, 2, u"AiBVersion", 1, 8},
      {0x0391'1106, 1, u"", 0, 2},           {0x0391'1106, 1, u"DisableChipsetFixs", 1, 8},
      {0x0691'1106, 191, u"", 0, 1},         {0x0691'1106, 196, u"", 0, 2},
      {0x0691'1106, 197, u"", 0, 8},         {0x0691'1106, 191, u"AgpLevel", 4, 4},
      {0x3575'8086, 64, u"", 0, 1},          {0x2500'8086, 1, u"", 0, 8, kFailed},
  };
  for (const auto& each : kCases) {
    config.hostBridgeId = each.bridge;
    config.hostBridgeRevision = each.revision;
    registry = {{each.value, each.data}};
    Describe();
    EXPECT_EQ(BranApplyChipsetFixes(bran), each.status) << "case " << &each - kCases;
    EXPECT_EQ(bran.chip.agpLevel, each.level) << "case " << &each - kCases;
  }
}

// The values before and after show that only certain bits may change: 0x1 to 0x41 sets bit 6, 0x1
// to 0x2001 sets bit 13, and 0xFFFF to 0x5FFF clears bits 15 and 13.
TEST_F(BranDescription, FixesBridgesInTheirConfigurationSpace) {
  const struct {
    uint32_t bridge;
    const char16_t* option;
    uint32_t offset, before, after;
  } kCases[] = {{0x0305'1106, u"", 172, 0x1, 0x41},
                {0x1541'10B9, u"", 64, 0x1, 0x80000001},
                {0x1541'10B9, u"DisableALIFix", 64, 0x1, 0x1},
                {0x7180'8086, u"", 176, 0x1, 0x2001},
                {0x7190'8086, u"", 176, 0xFFFF, 0x5FFF}};
  for (const auto& each : kCases) {
    config.hostBridgeId = each.bridge;
    registry = {{each.option, 1}};
    Describe();
    // The starting value goes in after Describe, which replaces the bridge along with the machine,
    // and before the fixes that read it.
    HostBridge().Write(each.offset, Pack(each.before));
    EXPECT_EQ(BranApplyChipsetFixes(bran), kSuccess);
    EXPECT_EQ(HostBridge().Dword(each.offset), each.after) << "case " << &each - kCases;
  }
}

}  // namespace
}  // namespace zrv::test
