/*
 * Starts a small miniport on the video port and checks record versions, mapped registers, requests
 * and registry values. Start passes Entry to the port, Entry registers the callbacks, and
 * FindAdapter then maps the registers and asks for a second view. After a successful start, tests
 * reach the miniport through Views, and IoControl leads to serve, which a test must set
 * beforehand.
 */
#include <cstring>

#include "tests/platform/kernel/kernel_fixture.h"

namespace sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A miniport that maps its registers and runs the test's code for each request.
struct SmallMiniport {
  // The callbacks capture nothing, so a test passes its choices in through statics, which outlive
  // the test that set them.
  static inline bool initializes;
  static inline std::function<VP_STATUS(VIDEO_REQUEST_PACKET&)> serve;

  ULONG* registers;

  static VP_STATUS FindAdapter(PVOID extension, PVOID, PWSTR, PVIDEO_PORT_CONFIG_INFO config, PUCHAR) {
    VIDEO_ACCESS_RANGE ranges[3];
    const VP_STATUS status = VideoPortGetAccessRanges(extension, 0, nullptr, 3, ranges, nullptr, nullptr, nullptr);
    // The miniport never releases this mapping, so it is what a failed start leaves behind.
    static_cast<SmallMiniport*>(extension)->registers =
        static_cast<ULONG*>(VideoPortGetDeviceBase(extension, ranges[2].RangeStart, ranges[2].RangeLength, 0));
    using Create = decltype(&VideoPortCreateSecondaryDisplay);
    // The service is looked up by name because the older port lacks it; a null result leaves the
    // miniport with one view.
    if (auto create =
            reinterpret_cast<Create>(config->VideoPortGetProcAddress(extension, "VideoPortCreateSecondaryDisplay"))) {
      PVOID secondary;
      create(extension, &secondary, VIDEO_DUALVIEW_REMOVABLE);
    }
    return status;
  }

  static ULONG Entry(PVOID driver, PVOID path) {
    VIDEO_HW_INITIALIZATION_DATA data{};
    data.HwDeviceExtensionSize = sizeof(SmallMiniport);
    data.HwFindAdapter = FindAdapter;
    data.HwInitialize = [](PVOID) -> BOOLEAN { return initializes; };
    data.HwStartIO = [](PVOID, PVIDEO_REQUEST_PACKET request) -> BOOLEAN {
      request->StatusBlock->Status = serve(*request);
      return TRUE;
    };
    // The newer record is offered first. If the port refuses it, the older one is tried, and the
    // accepted size is kept for the version test.
    for (ULONG size : {SIZE_OF_WXP_VIDEO_HW_INITIALIZATION_DATA, SIZE_OF_W2K_VIDEO_HW_INITIALIZATION_DATA}) {
      data.HwInitDataSize = size;
      if (VideoPortInitialize(driver, path, &data, nullptr) == NO_ERROR) {
        acceptedSize = size;
        break;
      }
    }
    return NO_ERROR;
  }
  static inline ULONG acceptedSize;
};

VP_STATUS Start(Machine& machine, bool initializes = true) {
  SmallMiniport::initializes = initializes;
  return machine.videoPort().Start(SmallMiniport::Entry);
}

TEST(VideoPortVersions, OnlyTheNewerPortHasTheNewerRecordAndServices) {
  for (const bool old : {true, false}) {
    Machine machine(
        {.system = old ? SystemVersion::kWindows2000 : SystemVersion::kWindowsXp, .stage = BootStage::kHardware});
    ASSERT_EQ(Start(machine), NO_ERROR);
    EXPECT_EQ(SmallMiniport::acceptedSize,
              old ? SIZE_OF_W2K_VIDEO_HW_INITIALIZATION_DATA : SIZE_OF_WXP_VIDEO_HW_INITIALIZATION_DATA);
    EXPECT_EQ(machine.videoPort().Views().size(), old ? 1 : 2);
    EXPECT_EQ(machine.registry().Get("HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video1").has_value(), !old);
  }
}

using VideoPortTest = KernelTest;

TEST_F(VideoPortTest, WhatAMiniportKeepsAfterAFailedStartIsALeak) {
  EXPECT_NE(Start(machine, false), NO_ERROR);
  EXPECT_TRUE(machine.videoPort().Views().empty());
  EXPECT_THAT(machine.ShutDown(), ElementsAre(HasSubstr("leak: device base")));
}

TEST_F(VideoPortTest, MappedRegistersLeadToTheChipAndAreNotMemory) {
  ASSERT_EQ(Start(machine), NO_ERROR);
  ULONG* registers = static_cast<SmallMiniport*>(machine.videoPort().Views()[0].Extension())->registers;
  // The pointer counts in ULONGs, so this is byte offset 1200, which the chip knows as register
  // 300.
  VideoPortWriteRegisterUlong(registers + 300, 0xABCD);
  EXPECT_EQ(machine.adapter().chip().Read(300), 0xABCD);
  EXPECT_FALSE(MmIsAddressValid(registers));

  machine.adapter().chip().SetAnswering(false);
  EXPECT_EQ(VideoPortReadRegisterUlong(registers + 300), ~0u);
}

TEST_F(VideoPortTest, ARequestHasOneBufferAndReturnsOnlyWhatIsReported) {
  ASSERT_EQ(Start(machine), NO_ERROR);
  View& view = machine.videoPort().Views()[0];
  ULONG reported = 3;
  SmallMiniport::serve = [&](VIDEO_REQUEST_PACKET& request) {
    EXPECT_EQ(request.InputBuffer, request.OutputBuffer);
    // Input and output share the buffer, so ab still stands in front of cd. With 3 bytes reported,
    // only abc is copied out and the last dot stays.
    std::memcpy(static_cast<char*>(request.OutputBuffer) + 2, "cd", 2);
    request.StatusBlock->Information = reported;
    return ExGetPreviousMode() == KernelMode ? NO_ERROR : ERROR_ACCESS_DENIED;
  };
  char output[] = "....";
  EXPECT_EQ(view.IoControl(1, "ab", 2, output, 4), NO_ERROR);
  EXPECT_STREQ(output, "abc.");

  // Five bytes exceed the caller's four, which the port reports; taking the report below keeps
  // TearDown from finding it.
  reported = 5;
  EXPECT_EQ(view.IoControl(1, "ab", 2, output, 4, nullptr, UserMode), ERROR_ACCESS_DENIED);
  EXPECT_THAT(machine.report().Take(), ElementsAre(HasSubstr("more output")));
}

TEST_F(VideoPortTest, EachViewHasItsOwnKeyAndABackslashLeadsToASubkey) {
  ASSERT_EQ(Start(machine), NO_ERROR);
  auto& views = machine.videoPort().Views();
  const ULONG written = 7;
  ASSERT_EQ(VideoPortSetRegistryParameters(views[1].Extension(), u"Sub\\Name", &written, 4), NO_ERROR);
  // The part before the backslash became a subkey of the second view's key, and the rest the
  // value's name.
  EXPECT_EQ(machine.registry().Get(views[1].KeyPath() + "\\Sub", "Name")->AsDword(), 7);

  const auto copy = [](PVOID, PVOID out, PWSTR, PVOID data, ULONG length) -> VP_STATUS {
    std::memcpy(out, data, length);
    return NO_ERROR;
  };
  ULONG read = 0;
  // The first view fails because the value sits under the second's key; the lower-case path shows
  // that case doesn't matter.
  EXPECT_NE(VideoPortGetRegistryParameters(views[0].Extension(), u"sub\\name", FALSE, copy, &read), NO_ERROR);
  EXPECT_EQ(VideoPortGetRegistryParameters(views[1].Extension(), u"sub\\name", FALSE, copy, &read), NO_ERROR);
  EXPECT_EQ(read, 7);
}

}  // namespace
}  // namespace sim
