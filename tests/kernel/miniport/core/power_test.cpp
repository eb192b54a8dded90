/*
 * Sends power and child-enumeration requests through the simulated video port to a booted
 * miniport. The power tests switch the view off, let the adapter lose its state, switch it on
 * again and look at modes, registers and interrupts. The child tests edit the monitors in config
 * before Boot() and compare what QueryChild reports. Both suites are aliases of one fixture and
 * differ only in the name under which their tests are listed.
 */
#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

using Power = RequestTest;
using Children = RequestTest;

constexpr ULONG kFirstDisplay = 0x10000000;
constexpr ULONG kFirmwareCrt = 0x100;

TEST_F(Power, EachKindOfIdentifierHasItsOwnAnswers) {
  struct Case {
    ULONG id;
    ULONG state;
    VP_STATUS get;
    VP_STATUS set;
  };
  constexpr VP_STATUS kInvalid = ERROR_INVALID_PARAMETER;
  BootToDefaultMode();
  // The rows share one booted machine, and a state that is accepted is really applied before the
  // next row runs. Asking and setting are judged apart: the adapter reports that it can be on but
  // refuses to be told so, while shutdown is the reverse.
  for (const Case& c :
       {Case{DISPLAY_ADAPTER_HW_ID, VideoPowerOn, NO_ERROR, kInvalid},
        Case{DISPLAY_ADAPTER_HW_ID, VideoPowerShutdown, ERROR_INVALID_FUNCTION, NO_ERROR},
        Case{DISPLAY_ADAPTER_HW_ID, 7, ERROR_INVALID_FUNCTION, kInvalid},
        Case{kFirstDisplay, VideoPowerOff, NO_ERROR, NO_ERROR},
        Case{kFirstDisplay, VideoPowerShutdown, kInvalid, NO_ERROR}, Case{kFirstDisplay, 0, kInvalid, kInvalid},
        Case{kFirstDisplay | 0xF, VideoPowerOn, NO_ERROR, kInvalid}, Case{0x300, VideoPowerOn, NO_ERROR, NO_ERROR},
        Case{0x80000004, VideoPowerOff, NO_ERROR, NO_ERROR}, Case{0x80000006, VideoPowerOff, kInvalid, kInvalid}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.id << " to " << c.state);
    EXPECT_EQ(view().GetPowerState(c.state, c.id), c.get);
    EXPECT_EQ(view().SetPowerState(c.state, c.id), c.set);
  }
}

TEST_F(Power, TheModeComesBackAfterTheChipHasLostEverything) {
  BootToDefaultMode();
  const sim::DisplayMode before = adapter().Mode();
  auto* manager = Ask<MemoryManagerRecord*>(IOCTL_ZRV_GET_MEMORY_MANAGER);
  // The test puts its own callback into the record that the driver handed out. As it adds one to
  // the version, kVersion + 1 below means that the reset and the hibernation together called it
  // exactly once.
  manager->notify = [](MemoryManagerRecord& record) { ++record.version; };

  Tell(IOCTL_VIDEO_RESET_DEVICE);
  ASSERT_EQ(view().SetPowerState(VideoPowerHibernate), NO_ERROR);
  EXPECT_EQ(manager->version, MemoryManagerRecord::kVersion + 1);
  EXPECT_TRUE(HasAllBits(manager->flags, MemoryManagerRecord::kContentsLostFlags));
  adapter().LosePower();

  ASSERT_EQ(view().SetPowerState(VideoPowerOn), NO_ERROR);
  ASSERT_EQ(SetMode({0, 640, 480, 16, 60}).status, NO_ERROR);
  EXPECT_TRUE(adapter().Mode().enabled);
  EXPECT_EQ(adapter().Mode().refresh, before.refresh);
  EXPECT_EQ(adapter().Mode().start, before.start);
}

TEST_F(Power, AChipThatDoesNotComeBackIsReportedAndMayBeTriedAgain) {
  BootToDefaultMode();
  ASSERT_EQ(view().SetPowerState(VideoPowerOff), NO_ERROR);
  adapter().LosePower();
  chip().SetAnswering(false);
  EXPECT_EQ(view().SetPowerState(VideoPowerOn), ERROR_DEV_NOT_EXIST);

  chip().SetAnswering(true);
  // There is no second VideoPowerOff, so the failed attempt must leave enough behind for this one
  // to do the whole job.
  ASSERT_EQ(view().SetPowerState(VideoPowerOn), NO_ERROR);
  EXPECT_EQ(SetMode({0, 640, 480, 16, 60}).status, NO_ERROR);
  EXPECT_TRUE(adapter().Mode().enabled);
}

TEST_F(Power, RegistersAreSavedEvenWhileTheEngineHangs) {
  constexpr uint32_t kEngineStatus = 912, kAgpBase = 92;
  BootToDefaultMode();
  // Set before the power goes off, so that the value can only return if it was saved while bit 31
  // of the status said busy.
  chip().Stored(kAgpBase) = 0xE000'0000;
  chip().OnRead(kEngineStatus, [] { return 1u << 31; });
  ASSERT_EQ(view().SetPowerState(VideoPowerOff), NO_ERROR);
  adapter().LosePower();
  chip().OnRead(kEngineStatus, [] { return 0; });
  ASSERT_EQ(view().SetPowerState(VideoPowerOn), NO_ERROR);
  EXPECT_EQ(chip().Stored(kAgpBase), 0xE000'0000);
}

TEST_F(Power, TheOwnHandlersSourceOutlivesThePausesOfTheMultimediaLibrary) {
  constexpr uint32_t kSoftwareBit = 1u << 25;
  SetValue("CPXTSInterruptSource", interrupt_source::kSoftware);
  BootToDefaultMode();
  // An exact comparison: no other interrupt may be enabled, before the power cycle or after it.
  EXPECT_EQ(chip().EnabledInterrupts(0), kSoftwareBit);
  view().SetPowerState(VideoPowerOff);
  adapter().LosePower();
  view().SetPowerState(VideoPowerOn);
  EXPECT_EQ(chip().EnabledInterrupts(0), kSoftwareBit);
}

TEST_F(Children, AMonitorIsReportedWithAsMuchOfItsEdidAsFits) {
  Boot();
  const std::vector<uint8_t>& edid = config.adapter.monitors[0].edid;
  const sim::ChildDevice child = view().QueryChild(1, 0, 128);
  EXPECT_EQ(child.answer, VIDEO_ENUM_MORE_DEVICES);
  EXPECT_EQ(child.type, Monitor);
  // This is kFirstDisplay with 0x80 added. A monitor whose EDID is rejected comes back as plain
  // kFirstDisplay, as ABadEdidIsLeftOut shows.
  EXPECT_EQ(child.id, 0x10000080u);
  EXPECT_EQ(child.descriptor, edid);
  EXPECT_THAT(view().QueryChild(1, 0, 16).descriptor, ::testing::ElementsAreArray(edid.data(), 16));
}

// The descriptor holds the blocks that were read and no more, however much room the system gives it.
TEST_F(Children, AMonitorIsReportedWithTheBlocksOfItsEdid) {
  std::vector<uint8_t> extended = config.adapter.monitors[0].edid;
  // Byte 126 of an EDID counts its extension blocks. It is covered by the checksum in byte 127,
  // which therefore has to be computed again afterwards.
  extended[126] = 1;
  sim::SetEdidChecksum(extended);
  std::vector<uint8_t> extension(128, 0x5A);
  extension[0] = 0x02;
  sim::SetEdidChecksum(extension);
  extended.insert(extended.end(), extension.begin(), extension.end());

  // The braced list copies both EDIDs before the loop starts, so the assignment in the body does
  // not disturb them.
  for (const std::vector<uint8_t>& edid : {config.adapter.monitors[0].edid, extended}) {
    config.adapter.monitors[0].edid = edid;
    PowerOn();
    Boot();
    EXPECT_EQ(view().QueryChild(1).descriptor, edid);
    // Room for 192 bytes yields all 128 of the short EDID, but only one and a half blocks of the
    // 256-byte one.
    EXPECT_EQ(view().QueryChild(1, 0, 192).descriptor,
              std::vector(edid.begin(), edid.begin() + std::min<ptrdiff_t>(std::ssize(edid), 192)));
  }
}

TEST_F(Children, ABadEdidIsLeftOut) {
  config.adapter.monitors[0].edid[127] ^= 1;
  Boot();
  EXPECT_EQ(view().QueryChild(1).id, kFirstDisplay);
}

TEST_F(Children, ADisplayThatTheFirmwareNamesIsNotReportedAgain) {
  Boot();
  EXPECT_EQ(view().QueryChild(0, 0x300).answer, VIDEO_ENUM_INVALID_DEVICE);
  EXPECT_EQ(view().QueryChild(0, kFirmwareCrt).id, kFirmwareCrt);
  // Depends on the query before it: once the firmware's name for the CRT has been accepted, index
  // 1 no longer yields the monitor that the other tests find there.
  EXPECT_EQ(view().QueryChild(1).answer, VIDEO_ENUM_INVALID_DEVICE);
}

TEST_F(Children, EnumerationCanBeLimitedToOneMonitor) {
  config.adapter.monitors.push_back({sim::Output::kPanel});
  SetValue("DisableMultiMonEnum", 1);
  Boot();
  // The second round shows that the limit holds for each enumeration and that the one monitor is
  // not used up by the first.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(std::ranges::count(view().EnumerateChildren(), Monitor, &sim::ChildDevice::type), 1);
  }
}

}  // namespace
}  // namespace zrv::test
