/*
 * Starts the miniport on many simulated boards and systems and checks what it finds, publishes and
 * refuses. EveryBoard runs the same three tests on each Installation of the list: a plain start, a
 * sleep, and a start with failing system services. The Discovery tests change one thing each, such
 * as the revision, the video BIOS or the capability list. Changes to config come before the
 * machine is powered on, whereas faults and PCI registers are set on the machine between PowerOn()
 * and the start.
 */
#include <random>

#include "common/boards.h"
#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

using sim::BusKind, sim::Generation, sim::SystemVersion, sim::Topology;
using ::testing::Contains, ::testing::ElementsAre;

using Discovery = RequestTest;

// One row of the board list: what to build, and the views and flags expected from it. The name
// ends up in the name of the test.
struct Installation {
  const char* name;
  SystemVersion system;
  sim::AdapterConfig adapter;
  size_t views;
  Flags<AdapterFlag> flags;
};

class EveryBoard : public RequestTest, public ::testing::WithParamInterface<Installation> {
 protected:
  void SetUp() override {
    config.system = GetParam().system;
    config.adapter = GetParam().adapter;
  }
};

TEST_P(EveryBoard, StartsAndShowsItsDefaultMode) {
  BootToDefaultMode();
  // The comparison covers these four flags only, but in both directions: one too many fails as
  // surely as one missing.
  constexpr Flags<AdapterFlag> kTelling{MP_FLAG_AGP, MP_FLAG_PAIRED, MP_FLAG_MULTIFUNCTION, MP_FLAG_SOLSTRA_BOARD};
  EXPECT_EQ((Adapter().AdapterFlags & kTelling).ToWord(), GetParam().flags.ToWord());
  EXPECT_EQ(machine().videoPort().Views().size(), GetParam().views);
  EXPECT_EQ(Dword("HardwareInformation.MemorySize"), adapter().board().MemorySize());
  // The switch must be on exactly when the adapter has a single chip.
  EXPECT_EQ(Switches().Has(feature::DisableSolstra), adapter().ChipCount() == 1);
  EXPECT_TRUE(adapter().Mode().enabled);
  EXPECT_EQ(adapter().Mode().width, 640u);
  EXPECT_THAT(machine().videoPort().ErrorLog(), ::testing::IsEmpty());
}

TEST_P(EveryBoard, ShowsItsModeAgainAfterSleep) {
  BootToDefaultMode();
  const VoxModeRecord mode = DefaultMode();
  Tell(IOCTL_VIDEO_RESET_DEVICE);
  ASSERT_EQ(view().SetPowerState(VideoPowerOff), NO_ERROR);
  adapter().LosePower();
  ASSERT_EQ(view().SetPowerState(VideoPowerOn), NO_ERROR);
  // Power alone is not expected to bring the picture back; the mode is set again, as it was
  // recorded before the sleep.
  ASSERT_EQ(SetMode(mode).status, NO_ERROR);
  EXPECT_TRUE(adapter().Mode().enabled);
  EXPECT_EQ(adapter().Mode().width, mode.width);
}

// The machine reports whatever a failed start still holds, and any misuse along the way.
TEST_P(EveryBoard, SurvivesAFailureOfEachAllocationAndMapping) {
  for (sim::Service service : {sim::Service::kKernelAllocation, sim::Service::kKernelMapping}) {
    // The number of calls that succeed grows by one each round, and all later ones fail. If a
    // start makes five calls, rounds 0 to 4 each meet a failure and round 5 is the first without
    // one.
    for (uint64_t successes = 0;; ++successes) {
      SCOPED_TRACE(successes);
      PowerOn();
      machine().faults().Fail(service, successes, sim::FaultInjector::kForever);
      const VP_STATUS status = Start();
      // Heal() tells how many calls were made to fail. As long as there were any, the status may
      // be either, and only the cleaning up matters.
      if (machine().faults().Heal(service) != 0) continue;
      EXPECT_EQ(status, NO_ERROR);
      // Shows that at least two calls were made to fail, so the loop cannot pass by testing
      // nothing.
      EXPECT_GT(successes, 1u);
      break;
    }
  }
}

constexpr SystemVersion kXp = SystemVersion::kWindowsXp;
constexpr SystemVersion k2000 = SystemVersion::kWindows2000;

// The first argument is empty on purpose, so the tests carry no prefix. The names must differ and
// hold only letters, digits and underscores, as GoogleTest requires. In this list Windows XP gets
// two views except on the first generation, and Windows 2000 gets one unless the board has two
// functions.
INSTANTIATE_TEST_SUITE_P(
    , EveryBoard,
    ::testing::Values(
        Installation{"Agp", kXp, {}, 2, {MP_FLAG_AGP, MP_FLAG_PAIRED}},
        Installation{"Windows2000", k2000, {}, 1, {MP_FLAG_AGP}},
        Installation{"Pci", kXp, {.bus = BusKind::kPci}, 2, {MP_FLAG_PAIRED}},
        Installation{"NotTheBootAdapter", kXp, {.bootDevice = false}, 2, {MP_FLAG_AGP, MP_FLAG_PAIRED}},
        Installation{"DualFunction",
                     k2000,
                     {.topology = Topology::kDualFunction},
                     2,
                     {MP_FLAG_AGP, MP_FLAG_PAIRED, MP_FLAG_MULTIFUNCTION}},
        Installation{"TwoChips", k2000, {.topology = Topology::kTwoChip}, 1, {MP_FLAG_AGP, MP_FLAG_SOLSTRA_BOARD}},
        Installation{"PciOnWindows2000", k2000, {.bus = BusKind::kPci}, 1, {}},
        Installation{"DualFunctionOnXp",
                     kXp,
                     {.topology = Topology::kDualFunction},
                     2,
                     {MP_FLAG_AGP, MP_FLAG_PAIRED, MP_FLAG_MULTIFUNCTION}},
        Installation{"PellhamOnXp",
                     kXp,
                     {.topology = Topology::kTwoChip, .biosMarker = ".PH2"},
                     2,
                     {MP_FLAG_AGP, MP_FLAG_PAIRED, MP_FLAG_SOLSTRA_BOARD}},
        Installation{"FirstGeneration", kXp, {.generation = Generation::kG1}, 1, {MP_FLAG_AGP}},
        Installation{"SecondGeneration", kXp, {.generation = Generation::kG2}, 2, {MP_FLAG_AGP, MP_FLAG_PAIRED}},
        Installation{"FourthGeneration", kXp, {.generation = Generation::kG4}, 2, {MP_FLAG_AGP, MP_FLAG_PAIRED}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Discovery, PublishesTheAdapterInTheKeysOfBothViews) {
  Boot();
  for (int view : {0, 1}) {
    EXPECT_EQ(Text("HardwareInformation.ChipType", view), "QVL 4500");
    EXPECT_EQ(Text("HardwareInformation.AdapterString", view), "Tessel Q7");
    EXPECT_EQ(Text("HardwareInformation.MemoryType", view), "DDR SDRAM");
    EXPECT_EQ(Text("HardwareInformation.DacType", view), "Internal DAC (400 MHz)");
    EXPECT_THAT(Text("HardwareInformation.BiosString", view), ::testing::MatchesRegex("[0-9]\\.[0-9][0-9]"));
    // Three UTF-16 units and no terminating zero.
    EXPECT_EQ(Value("HardwareInformation.RevisionID", view)->data, Pack(u'A', u'1', u'3'));
  }
  EXPECT_EQ(Value("DefaultMode")->data, Pack(VoxModeRecord{0, 640, 480, 16, 60}));
}

TEST_F(Discovery, SettlesTheSystemLevel) {
  const std::tuple<SystemVersion, uint16_t, OsLevel> cases[] = {{k2000, 4, OsLevel::kWindows2000},
                                                                {kXp, 0, OsLevel::kWindowsXp},
                                                                {kXp, 1, OsLevel::kWindowsXpSp1},
                                                                {kXp, 2, OsLevel::kWindowsXpSp2},
                                                                {kXp, 3, OsLevel::kWindowsXp}};
  // Service pack 3 has no level of its own here and falls back to that of plain Windows XP.
  for (const auto& [system, servicePack, level] : cases) {
    config.system = system;
    config.servicePack = servicePack;
    PowerOn();
    Boot();
    EXPECT_EQ(Adapter().SystemLevel, level) << servicePack;
  }
}

TEST_F(Discovery, RefusesAListedDeviceOfAnotherRevision) {
  config.adapter.pciRevision = 0x01;
  EXPECT_EQ(Start(), ERROR_DEV_NOT_EXIST);
}

TEST_F(Discovery, RefusesAVideoBiosThatIsTooShort) {
  // Byte 2 of the image is its length in units of 512 bytes, so it now claims 1536.
  config.adapter.editBios = [](std::vector<uint8_t>& image) { image[2] = 3; };
  // The error code is the same for both, and the unique value tells which of the two ways of
  // getting the BIOS logged it.
  for (const auto& [bootDevice, uniqueValue] : {std::pair{true, 26u}, std::pair{false, 3074u}}) {
    config.adapter.bootDevice = bootDevice;
    PowerOn();
    EXPECT_NE(Start(), NO_ERROR);
    EXPECT_THAT(machine().videoPort().ErrorLog(), Contains(sim::LoggedError{0xC1010002, uniqueValue}));
  }
}

TEST_F(Discovery, FailsWhenTheVideoBiosEndsBeforeItsHeader) {
  config.adapter.editBios = [](std::vector<uint8_t>& image) {
    // The word at 0x48 is the little-endian offset of the header. Pointing it 8 bytes before the
    // end of the image leaves only the beginning of a header there.
    const size_t header = image[2] * 512 - 8;
    image[0x48] = header;
    image[0x49] = header >> 8;
  };
  EXPECT_NE(Start(), NO_ERROR);
}

TEST_F(Discovery, AsksThePortForTheVideoBiosWhenItsLegacyWindowCannotBeMapped) {
  PowerOn();
  // No call succeeds first and exactly one fails, so this hits the very first mapping of the
  // start. The test relies on that being the legacy window.
  machine().faults().Fail(sim::Service::kKernelMapping, 0, 1);
  BootToDefaultMode();
  // Proves that the failure really happened, without which the fallback would not have been tried.
  EXPECT_EQ(machine().faults().Heal(sim::Service::kKernelMapping), 1u);
  EXPECT_THAT(Text("HardwareInformation.BiosString"), ::testing::MatchesRegex("[0-9]\\.[0-9][0-9]"));
}

TEST_F(Discovery, NeitherCrashesNorHangsOnAGarbledVideoBios) {
  for (uint32_t seed = 0; seed < 12; ++seed) {
    config.adapter.editBios = [seed](std::vector<uint8_t>& image) {
      // Seeded inside the lambda, so a seed garbles the image in the same way however often it is
      // applied.
      std::mt19937 random(seed);
      const size_t header = image[0x48] | image[0x49] << 8;
      for (int i = 0; i < 16; ++i) image[header + random() % 96] = random();
      if (seed == 0) image[0x48] = image[0x49] = 0xFF;
    };
    PowerOn();
    // The result does not matter, as some garbled images may still start. What counts is that the
    // call returns and leaks nothing.
    Start();
    // A garbled table may well name registers that do not exist.
    std::vector<std::string> problems = machine().ShutDown();
    EXPECT_THAT(problems, ::testing::Each(::testing::Not(::testing::StartsWith("leak")))) << seed;
  }
}

TEST_F(Discovery, GivesUpOnAChipThatNeverAnswers) {
  PowerOn();
  chip().SetAnswering(false);
  EXPECT_NE(Start(), NO_ERROR);
}

TEST_F(Discovery, RunsOverPciWhenTheCapabilityListIsACircle) {
  PowerOn();
  // The entry gets an identifier that is not the one for AGP, and its next pointer leads back to
  // itself. A walk without a limit would never end.
  Pci(kAdapterFunction).Define(sim::pci::kAdapterAgpCapability, sim::pci::kAdapterAgpCapability << 8 | 0x05);
  Boot();
  EXPECT_FALSE(Adapter().AdapterFlags.Has(MP_FLAG_AGP));
}

TEST_F(Discovery, AddsARecordToTheCrashDump) {
  config.adapter.generation = Generation::kG2;
  Boot();
  const Reply dump{0, view().CollectCrashData(0xEA)};
  ASSERT_EQ(dump.bytes.size(), 1168u);
  // The third word repeats the size of the whole record, so it has to change along with the check
  // above.
  EXPECT_THAT((dump.As<std::array<uint32_t, 4>>()), ElementsAre(0x5A525642, 0x424C4B30, 1168, 0x10001));
  EXPECT_EQ(dump.As<uint16_t>(22), device_id::kTessel6600);
  EXPECT_EQ(dump.As<uint64_t>(40), config.systemMemorySize);
  EXPECT_EQ(dump.As<uint32_t>(60), chip().Read(912));
  // The record is filled up to byte 72, and the remaining 1096 bytes must be zero rather than
  // leftovers.
  EXPECT_THAT(std::span(dump.bytes).subspan(72), ::testing::Each(0));
}

TEST_F(Discovery, HidesTheCursorsAndStopsTheSecondControllerForTextMode) {
  BootToDefaultMode();
  // The bits are set by hand, so the checks below cannot pass merely because they were never on.
  chip().Stored(20) |= 1u << 16;
  chip().Stored(254) |= 1u << 16 | 1u << 25;
  // False tells the system that it still has to set the text mode itself.
  EXPECT_FALSE(view().ResetHardware());
  EXPECT_EQ(chip().Stored(20) & 1u << 16, 0u);
  EXPECT_EQ(chip().Stored(254) & (1u << 16 | 1u << 25), 0u);
}

}  // namespace
}  // namespace zrv::test
