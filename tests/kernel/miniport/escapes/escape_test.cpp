/*
 * Sends escape requests to the driver on a simulated board with two CRTs and compares the replies
 * with what the board then shows. A typical test boots to a 1280x1024 desktop, builds a payload
 * that begins with its own size in bytes, sends it and checks the status or the words that come
 * back. Settings that should outlast a restart take a longer path: the driver hands them out one
 * at a time, StorePendingSettings writes them to the registry, and only then is the driver
 * restarted and asked again. The last test sends thousands of random payloads instead.
 */
#include <map>
#include <random>

#include "common/vox_escape_records.h"
#include "common/vox_escapes.h"
#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;

// The tests tell these codes apart: kNotSupported for something the board does not offer, kRefused
// for arguments or ownership that do not fit, kNotFound for the end of a list or an unknown value,
// and kFailed for a playback call made in the wrong state.
constexpr uint32_t kNotSupported = ERROR_INVALID_FUNCTION;
constexpr uint32_t kFailed = ERROR_GEN_FAILURE;
constexpr uint32_t kNotFound = ERROR_DEV_NOT_EXIST;
constexpr uint32_t kRefused = ERROR_INVALID_PARAMETER;

// Display 0 and display 1 are CRTs, one on each DAC.
class Escapes : public RequestTest {
 protected:
  // Runs before the test body, so a test can still replace the monitors or add a third one, as
  // long as it does so before booting.
  void SetUp() override { config.adapter.monitors.push_back({sim::Output::kCrt2}); }

  void BootToDesktop() {
    // The default mode has to come first, because a first start accepts no other.
    BootToDefaultMode();
    ASSERT_EQ(SetMode({0, 1280, 1024, 32, 60}).status, NO_ERROR);
  }

  // A payload of `size` bytes: its size word, the words given, and zeros.
  static Bytes Record(uint32_t size, std::initializer_list<uint32_t> words) {
    // The size word counts itself: Record(16, {5}) gives the words 16, 5, 0, 0. Words beyond
    // `size` would be cut off by the resize.
    Bytes bytes = Pack(size);
    for (uint32_t word : words) std::ranges::copy(Pack(word), std::back_inserter(bytes));
    bytes.resize(size);
    return bytes;
  }

  std::vector<uint32_t> FirstWords(const Reply& reply, size_t count) {
    std::vector<uint32_t> words = reply.Words();
    // A reply that is too short is filled up with zeros, so it shows up as a mismatch and not as a
    // read past the end.
    words.resize(count);
    return words;
  }

  VoxControllerConfig Config(uint32_t controller) {
    return Escape(VOX_ESC_GET_CONTROLLER_CONFIG, controller, {}, 76).As<VoxControllerConfig>();
  }

  // Several records go end to end in one payload, which lets one call change both controllers
  // together. The 8 bytes that come back are the size and a mask with one bit for each controller
  // in use.
  Reply Configure(const auto&... records) { return Escape(VOX_ESC_SET_CONTROLLER_CONFIG, 0, Pack(records...), 8); }

  // Does what the control panel does after a change.
  std::map<std::string, Bytes> StorePendingSettings() {
    std::map<std::string, Bytes> stored;
    // Asks until the driver reports something other than success. A setting is handed out once, so
    // a second run straight after the first finds nothing.
    for (Reply reply; (reply = Escape(VOX_ESC_GET_NEXT_REGISTRY_SETTING, 0, {}, 1288)).status == NO_ERROR;) {
      const auto setting = reply.As<VoxRegistrySetting>();
      // The record's data field has a fixed size, and only the first `length` bytes belong to the
      // value.
      const Bytes data(setting.data.begin(), setting.data.begin() + setting.length);
      // A repeated name ends the loop, otherwise a driver that kept offering the same setting
      // would hang the test. ADD_FAILURE is used because the fatal assertions cannot stand in a
      // function that returns a value.
      if (!stored.emplace(setting.name.data(), data).second) {
        ADD_FAILURE() << setting.name.data() << " was handed out twice";
        break;
      }
      // Without this write a restarted driver would not find the change.
      SetValue(setting.name.data(), sim::RegistryValue{.data = data});
    }
    return stored;
  }
};

TEST_F(Escapes, DescribeTheAdapterAndItsDisplays) {
  BootToDesktop();
  EXPECT_EQ(Escape(VOX_ESC_GET_ADAPTER_INFO, 0, {}, 32).As<VoxAdapterInfoReply>().controllerCount, 2u);
  const auto second = Escape(VOX_ESC_GET_DISPLAY_INFO, 1, {}, 32).As<VoxDisplayInfoReply>();
  EXPECT_EQ(second.displayClass, DisplayClass::kCrt);
  EXPECT_EQ(second.connector, 2u);
  // After the size come the timing's totals and visible parts, each less one: 1688 / 8 - 1 = 210,
  // 1280 / 8 - 1 = 159, 1066 - 1 = 1065 and 1024 - 1 = 1023. The clock is in steps of 10 kHz, so
  // 10800 is 108 MHz.
  EXPECT_THAT(FirstWords(Escape(VOX_ESC_GET_CONTROLLER_TIMING, 0, {}, 96), 7),
              ElementsAre(96, 210, 159, 1065, 1023, 10800, 0));
  EXPECT_STREQ((Escape(VOX_ESC_GET_VIEW_REGISTRY_NAMES, 0, {}, 528).As<std::array<char, 256>>(260).data()),
               "VOXDriver0");
  EXPECT_EQ(Escape(VOX_ESC_GET_VIEW_REGISTRY_NAMES, 0, {}, 528, 1).status, kRefused);
  EXPECT_THAT((Escape(VOX_ESC_GET_REGISTRY_PATH, 0, {}, 1288).As<std::array<char, 256>>(4).data()),
              ::testing::StartsWith("System\\"));

  EXPECT_EQ(Escape(VOX_ESC_DETECT_DISPLAYS, 0, {}, 20).Word(1), 0b11u);
  // Unplugged while the driver runs: the second answer must come from looking at the outputs
  // again, not from what was found at boot.
  adapter().outputs().Unplug(sim::Output::kCrt2);
  EXPECT_EQ(Escape(VOX_ESC_DETECT_DISPLAYS, 0, {}, 20).Word(1), 0b01u);
}

TEST_F(Escapes, TheEdidComesBackWholeByEitherRoad) {
  BootToDesktop();
  const Bytes& edid = config.adapter.monitors[0].edid;
  const Reply reply = Escape(VOX_ESC_GET_DISPLAY_EDID, 0, {}, 280);
  // Word 1 is the length of the EDID, and the bytes themselves start at offset 8, after the size
  // and this length.
  EXPECT_EQ(reply.Word(1), 128u);
  EXPECT_THAT((reply.As<std::array<uint8_t, 128>>(8)), ::testing::ElementsAreArray(edid));

  // A transaction that sets the monitor's address counter to 8, and one that reads on from there.
  VoxDdcAccessRecord access{.size = sizeof access, .operation = 5, .writeCount = 2, .data = {0xA0, 8}};
  EXPECT_EQ(Escape(VOX_ESC_DDC_I2C_ACCESS, 0, Pack(access), sizeof access).status, NO_ERROR);
  // 0xA1 is the same I2C address with the read bit set. No offset is sent, so the four bytes must
  // be numbers 8 to 11, where the first transaction left the counter.
  access = {.size = sizeof access, .operation = 5, .writeCount = 1, .readCount = 4, .data = {0xA1}};
  const auto read = Escape(VOX_ESC_DDC_I2C_ACCESS, 0, Pack(access), sizeof access).As<VoxDdcAccessRecord>();
  EXPECT_THAT(std::span(read.data).first(read.readCount), ::testing::ElementsAreArray(&edid[8], 4));
  // Nothing else in the record changes, so the refusal can only be due to the count.
  access.readCount = 257;
  EXPECT_EQ(Escape(VOX_ESC_DDC_I2C_ACCESS, 0, Pack(access), sizeof access).status, kRefused);
}

TEST_F(Escapes, TheTwoModeSearchesAgree) {
  BootToDesktop();
  std::vector<uint32_t> enumerated, found;
  // Declared outside the loops so that the status that ended the enumeration can be checked
  // afterwards: it must be the end of the list and not some other failure.
  Reply reply;
  for (uint32_t n = 0; (reply = Escape(VOX_ESC_ENUM_CONTROLLER_MODE, 0, Pack(n, 1u), 24)).status == NO_ERROR; ++n) {
    const auto mode = reply.As<VoxModeAnswer>();
    if (mode.width == 1024 && mode.height == 768) enumerated.push_back(mode.refresh);
  }
  EXPECT_EQ(reply.status, kNotFound);
  for (uint32_t n = 0; (reply = Escape(VOX_ESC_FIND_MODE, 0, Record(36, {n, 1, 1024, 768}), 8)).status == NO_ERROR;
       ++n) {
    found.push_back(reply.Word(1));
  }
  // Keeps the comparison below from passing on two empty lists. That one also demands the same
  // order and the same repeats.
  EXPECT_THAT(found, ::testing::IsSupersetOf({60u, 75u}));
  EXPECT_EQ(found, enumerated);
}

// The monitor page writes the monitor that the user chose into the display's monitor key, then sends the limits.
TEST_F(Escapes, TheChosenMonitorsLimitsHoldForTheListAndForTheModeSet) {
  // Three separate maxima, which may come from different modes: the fastest mode need not be the
  // widest.
  struct ListedModes {
    uint32_t widest = 0, highest = 0, fastest = 0;
  };
  // What the monitor page is offered for the first display.
  const auto ModesForTheMonitor = [this] {
    ListedModes most;
    Reply reply;
    for (uint32_t n = 0; (reply = Escape(VOX_ESC_ENUM_CONTROLLER_MODE, 0, Pack(n, 1u), 24)).status == NO_ERROR; ++n) {
      const auto mode = reply.As<VoxModeAnswer>();
      most = {std::max(most.widest, mode.width), std::max(most.highest, mode.height),
              std::max(most.fastest, mode.refresh)};
    }
    return most;
  };
  BootToDesktop();
  // The monitor says for itself that it takes up to 160 Hz and 130 kHz.
  const ListedModes detected = ModesForTheMonitor();
  EXPECT_EQ(detected.widest, 2048u);
  EXPECT_LE(detected.fastest, 160u);
  // The detected list must reach beyond 100 Hz, otherwise the limits set later would have nothing
  // to cut.
  EXPECT_GT(detected.fastest, 100u);

  // A model chosen by hand: at most 1280x1024, 31-80 kHz and 55-75 Hz; the page's own limit is 100 Hz.
  SetValue(R"(Mon0000\Autodetect)", 0);
  SetValue(R"(Mon0000\MaxResolution)", sim::RegistryValue::Text("1280,1024"));
  SetValue(R"(Mon0000\MODES\1280,1024\Mode1)", sim::RegistryValue::Text("31.0-80.0,55.0-75.0,+,+"));
  const VoxDisplayLimits pageLimits{32, 1, 2048, 1536, 100};
  // Sent after the registry values, in the order that the monitor page uses.
  ASSERT_EQ(Escape(VOX_ESC_SET_DISPLAY_LIMITS, 0, Pack(pageLimits)).status, NO_ERROR);
  const ListedModes chosen = ModesForTheMonitor();
  EXPECT_EQ(chosen.widest, 1280u);
  EXPECT_EQ(chosen.highest, 1024u);
  // The stricter limit wins for each property: the page allows 100 Hz and the model 75, so 75
  // remains.
  EXPECT_EQ(chosen.fastest, 75u);
  for (const VoxModeRecord& asked : {VoxModeRecord{0, 1024, 768, 32, 200}, {0, 1600, 1200, 32, 85}}) {
    // A mode beyond the limits is not refused. The request succeeds and the board shows something
    // that stays within them, which is why the checks look at the adapter.
    ASSERT_EQ(SetMode(asked).status, NO_ERROR);
    const sim::DisplayMode shown = adapter().Mode(0);
    EXPECT_LE(shown.width, 1280u);
    EXPECT_LE(shown.refresh, 75.5);
    EXPECT_LE(shown.pixelClock / shown.horizontalTotal, 80'500.0);
  }

  // Monitor limits off: only the page's own limit holds.
  SetValue(R"(Mon0000\DisableSettings)", 1);
  // The limits are the same as before and are sent again after the registry change, so the
  // difference in the list comes from the switched-off monitor limits alone.
  ASSERT_EQ(Escape(VOX_ESC_SET_DISPLAY_LIMITS, 0, Pack(pageLimits)).status, NO_ERROR);
  const ListedModes unlimited = ModesForTheMonitor();
  EXPECT_EQ(unlimited.widest, 2048u);
  // The monitor itself takes up to 160 Hz, so 100 can only come from the page.
  EXPECT_EQ(unlimited.fastest, 100u);
  ASSERT_EQ(SetMode({0, 1024, 768, 32, 200}).status, NO_ERROR);
  EXPECT_LE(adapter().Mode(0).refresh, 100.5);
}

TEST_F(Escapes, AControllerCanShowAPartOfTheDesktopAndBeGivenUpAgain) {
  BootToDesktop();
  const VoxControllerConfig first = Config(0);
  VoxControllerConfig second = Config(1);
  second.displays = 0b10;
  second.width = 800;
  second.height = 600;
  second.refresh = 75;
  second.x = 64;
  second.y = 10;
  // Both records are sent although only the second differs. The second controller shows an 800x600
  // part of the 1280x1024 desktop, starting at (64, 10).
  ASSERT_THAT(Configure(first, second).Words(), ElementsAre(8, 0b11));
  EXPECT_EQ(adapter().Mode(1).width, 800u);
  EXPECT_NEAR(adapter().Mode(1).refresh, 75, 0.5);
  EXPECT_EQ(std::pair(Config(1).x, Config(1).y), std::pair(64, 10));

  // An empty display mask gives the controller up; the other values in the record stay as they
  // were.
  second.displays = 0;
  ASSERT_THAT(Configure(first, second).Words(), ElementsAre(8, 0b01));
  EXPECT_FALSE(adapter().Mode(1).enabled);
  // Controller 0 is in use, and the last word names the controller that was just given up.
  EXPECT_THAT(Escape(VOX_ESC_GET_VIEW_CONTROLLERS, 0, {}, 12).Words(), ElementsAre(12, 0b01, 0b10));

  StorePendingSettings();
  Restart();
  SetMode(DefaultMode());
  // The second monitor is still plugged in, so only the stored settings can keep its controller
  // out of use after the restart.
  EXPECT_EQ(Escape(VOX_ESC_GET_VIEW_CONTROLLERS, 0, {}, 12).Word(1), 0b01u);
}

TEST_F(Escapes, AnImpossibleConfigurationChangesNothing) {
  BootToDesktop();
  const VoxControllerConfig before = Config(0);
  using Spoil = void (*)(VoxControllerConfig&);
  for (int index = 0; Spoil spoil : std::initializer_list<Spoil>{
                          [](auto& c) { c.controller = 2; }, [](auto& c) { c.displays = 0x80; },
                          [](auto& c) { c.width = 1600, c.height = 1200; }, [](auto& c) { c.refresh = 61; },
                          [](auto& c) { c.x = 8; }, [](auto& c) { c.y = -1; },
                          [](auto& c) {
                            c.placement = {0, 0, 640, 1024};
                          },
                          [](auto& c) { c.overlayValue = 1 << 20; }}) {
    // Each round starts again from the accepted configuration, so a refusal is due to what this
    // one function changed, for instance a size above the desktop's 1280x1024.
    VoxControllerConfig spoiled = before;
    spoil(spoiled);
    EXPECT_EQ(Configure(spoiled).status, kRefused) << index++;
  }
  // Both controllers now claim the same display. Either record could pass alone, so the pair has
  // to be checked as a whole.
  VoxControllerConfig twin = before;
  twin.controller = 1;
  EXPECT_EQ(Configure(before, twin).status, kRefused);
  // Shows that the unspoiled record is acceptable, which gives the refusals above their meaning.
  EXPECT_EQ(Escape(VOX_ESC_TEST_CONTROLLER_CONFIG, 0, Pack(before)).status, NO_ERROR);
  EXPECT_EQ(Pack(Config(0)), Pack(before));
}

TEST_F(Escapes, AMappingIsAnsweredWithEachControllersMode) {
  BootToDesktop();
  const Reply reply = Escape(VOX_ESC_VALIDATE_DISPLAY_MAPPING, 0,
                             Pack(VoxDisplayMapping{12, 0, 0b10}, VoxDisplayMapping{12, 1, 0b01}), 60);
  // The size is 52 = 4 + 2 x 24, what was really written, though the buffer had 60 bytes. Each
  // entry then gives its own size, the controller, width, height and refresh rate, and a zero.
  EXPECT_THAT(reply.Words(), ElementsAre(52, 24, 0, 1280, 1024, 60, 0, 24, 1, 1280, 1024, 60, 0));
  EXPECT_EQ(Escape(VOX_ESC_VALIDATE_DISPLAY_MAPPING, 0, Pack(VoxDisplayMapping{12, 0, 0}), 28).status, kRefused);
}

TEST_F(Escapes, AStoredGammaRampIsInThePaletteAfterARestart) {
  BootToDesktop();
  std::array<std::array<uint8_t, 4>, 256> ramp;
  // Red falls while green rises and blue stays at zero, so swapped channels or a reversed order
  // would be noticed.
  for (int i = 0; i < 256; ++i) ramp[i] = {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), 0, 0};
  // 1032 = 4 + 256 x 4 + 4: the size, the ramp and a closing word.
  ASSERT_EQ(Escape(VOX_ESC_SET_CONTROLLER_GAMMA, 0, Pack(1032u, ramp, 0u)).status, NO_ERROR);
  EXPECT_EQ(Escape(VOX_ESC_GET_CONTROLLER_GAMMA, 0, {}, 1032).bytes, Pack(1032u, ramp, 0u));
  const auto palette = adapter().controllers().PaletteOf(0);

  // Indexing the map gives an empty value if the name is absent, which the size check catches
  // before anything is read from it.
  const Reply red{0, StorePendingSettings()["VOXDriverGammaData_Index0Red"]};
  ASSERT_EQ(red.bytes.size(), 512u);
  // Offset 2 is entry 1, whose red is 254. Multiplying by 257 repeats the byte in both halves: 254
  // x 257 = 0xFEFE.
  EXPECT_EQ(red.As<uint16_t>(2), 254 * 257);
  EXPECT_THAT(StorePendingSettings(), ::testing::IsEmpty());
  Restart();
  SetMode(DefaultMode());
  // Back to the mode in which the palette was saved, so that the two can be compared whole.
  SetMode({0, 1280, 1024, 32, 60});
  EXPECT_EQ(adapter().controllers().PaletteOf(0), palette);
}

TEST_F(Escapes, AFineRampIsKeptToTheLastBit) {
  BootToDesktop();
  std::array<std::array<uint16_t, 4>, 256> ramp;
  for (uint16_t i = 0; i < 256; ++i)
    ramp[i] = {static_cast<uint16_t>(i * 257 ^ 0x5A), 0xFFFF, static_cast<uint16_t>(i), 0};
  // The values would not survive a detour through 8 bits: red has unequal halves, such as 0x015B
  // for entry 1, and blue lies wholly in the lower byte.
  ASSERT_EQ(Escape(VOX_ESC_SET_CONTROLLER_GAMMA16, 0, Pack(2056u, ramp, 0u)).status, NO_ERROR);
  EXPECT_EQ(Escape(VOX_ESC_GET_CONTROLLER_GAMMA16, 0, {}, 2056).bytes, Pack(2056u, ramp, 0u));

  std::map<std::string, Bytes> stored = StorePendingSettings();
  std::array<uint16_t, 256> red;
  for (int i = 0; i < 256; ++i) red[i] = ramp[i][0];
  EXPECT_EQ(stored["VOXDriverGammaData_Index0Red"], Pack(red));
  EXPECT_EQ(stored["VOXDriverGammaData_Index0Green"], Bytes(512, 0xFF));
  // Without the closing word the payload has 2052 bytes, while its size word still promises 2056.
  EXPECT_EQ(Escape(VOX_ESC_SET_CONTROLLER_GAMMA16, 0, Pack(2056u, ramp)).status, ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(Escapes, SwitchesLimitsAndAdjustmentsSurviveARestart) {
  constexpr uint32_t kHorizontalPosition = 5;
  BootToDesktop();
  EXPECT_EQ(Escape(VOX_ESC_SET_FEATURE_FLAG, 0, Record(32, {2, 1})).status, NO_ERROR);
  EXPECT_EQ(Escape(VOX_ESC_GET_FEATURE_FLAG, 0, Record(32, {6}), 32).status, kRefused);
  const VoxDisplayLimits limits{32, 1, 1600, 1200, 85};
  EXPECT_EQ(Escape(VOX_ESC_SET_DISPLAY_LIMITS, 0, Pack(limits)).status, NO_ERROR);

  // The furthest value is taken from the driver, so the tests on either side of it hold whatever
  // the range is.
  const uint32_t furthest = Escape(VOX_ESC_GET_ADJUSTMENT_KIND_RANGE, 0, Record(16, {kHorizontalPosition}), 32).Word(3);
  // The table of ranges must agree with the reply for the single kind: for kind 5 the value is
  // word 4 x 5 - 1 = 19.
  EXPECT_EQ(Escape(VOX_ESC_GET_DISPLAY_ADJUSTMENT_RANGES, 0, {}, 404).Word(4 * kHorizontalPosition - 1), furthest);
  EXPECT_EQ(Escape(VOX_ESC_SET_ADJUSTMENT_KIND, 0, Record(16, {kHorizontalPosition, furthest + 1})).status, kRefused);
  // An unknown kind is answered differently from a known kind with a value out of range.
  EXPECT_EQ(Escape(VOX_ESC_SET_ADJUSTMENT_KIND, 0, Record(16, {22, 0})).status, kNotSupported);
  EXPECT_EQ(Escape(VOX_ESC_SET_ADJUSTMENT_KIND, 0, Record(16, {kHorizontalPosition, furthest})).status, NO_ERROR);

  StorePendingSettings();
  Restart();
  SetMode(DefaultMode());
  SetMode({0, 1280, 1024, 32, 60});
  EXPECT_EQ(Escape(VOX_ESC_GET_FEATURE_FLAG, 0, Record(32, {2}), 32).Word(2), 1u);
  EXPECT_EQ(Escape(VOX_ESC_GET_DISPLAY_LIMITS, 0, {}, 32).bytes, Pack(limits));
  const Reply values = Escape(VOX_ESC_GET_DISPLAY_ADJUSTMENT, 0, {}, 104);
  EXPECT_EQ(values.Word(kHorizontalPosition), furthest);
  // The reply must be usable as a request just as it came, size word included.
  EXPECT_EQ(Escape(VOX_ESC_SET_DISPLAY_ADJUSTMENT, 0, values.bytes).status, NO_ERROR);
}

TEST_F(Escapes, TheClocksOfAWorkstationBoardCanOnlyBeRead) {
  BootToDesktop();
  const Reply clocks = Escape(VOX_ESC_GET_CLOCK_INFO, 0, {}, 80);
  // The escape answers in steps a hundred times finer than the registry value, and the integer
  // division drops the rest.
  EXPECT_EQ(clocks.Word(2) / 100, Dword("HardwareInformation.CurrentMemoryClockSpeed"));
  EXPECT_EQ(clocks.Word(10) / 100, Dword("HardwareInformation.CurrentChipClockSpeed"));
  EXPECT_EQ(Escape(VOX_ESC_SET_CLOCKS, 0, Record(32, {0, 0, 20000})).status, kNotSupported);
}

TEST_F(Escapes, ATransmitterOptionChangesUnderTheRunningDesktopAndIsKept) {
  constexpr uint32_t kReducedBlanking = 1;
  config.adapter.monitors = {{sim::Output::kPanel}};
  BootToDesktop();
  const auto value = [&] { return Escape(VOX_ESC_GET_TMDS_OPTION, 0, Record(8, {kReducedBlanking}), 8).Word(1); };
  // The opposite of the present value, so that the request really changes something whatever the
  // default is.
  const uint32_t other = !value();
  EXPECT_EQ(Escape(VOX_ESC_GET_TMDS_OPTION_SUPPORT, 0, {}, 16).Word(1) & kReducedBlanking, kReducedBlanking);
  EXPECT_EQ(Escape(VOX_ESC_GET_TMDS_OPTION, 0, {}, 8).status, ERROR_INSUFFICIENT_BUFFER);
  // The option itself is known, but it takes only 0 or 1.
  EXPECT_EQ(Escape(VOX_ESC_SET_TMDS_OPTION, 0, Record(16, {kReducedBlanking, 2})).status, kNotFound);
  EXPECT_EQ(Escape(VOX_ESC_SET_TMDS_OPTION, 0, Record(16, {kReducedBlanking, other})).status, NO_ERROR);
  EXPECT_EQ(adapter().Mode().width, 1280u);
  StorePendingSettings();
  Restart();
  // Read straight after the restart, before a mode is set.
  EXPECT_EQ(value(), other);
}

TEST_F(Escapes, ADesktopBoardHasNoPowerStates) {
  BootToDesktop();
  EXPECT_EQ(Escape(VOX_ESC_GET_POWER_STATES, 0, {}, 224).status, kNotSupported);
  EXPECT_EQ(Escape(VOX_ESC_SET_POWER_STATE, 0, Record(32, {1})).status, kNotSupported);
  // Unlike the two requests above, this one is answered even without power states.
  EXPECT_THAT(FirstWords(Escape(VOX_ESC_GET_POWER_SOURCE_SETTINGS, 0, {}, 532), 5),
              ElementsAre(532, 0xF, 0, 136, 0x1FF));
}

TEST_F(Escapes, TheOverlayHasOneOwnerOfEachKind) {
  // The video BIOS offers the first and the exclusive kind.
  config.adapter.editBios = [](Bytes& image) {
    const auto word = [&](size_t offset) { return image[offset] | image[offset + 1] << 8; };
    // Follows one 16-bit pointer at 0x48 and another at offset 54 of what it leads to, then
    // changes a single byte there. The edit is registered before booting, so that the driver
    // starts with the changed image.
    image[word(word(0x48) + 54) + 7] = 0x9;
  };
  BootToDesktop();
  const auto acquire = [&](uint32_t mode) { return Escape(VOX_ESC_OVERLAY_ACQUIRE, 0, Record(12, {mode}), 8).status; };
  EXPECT_EQ(acquire(2), kNotSupported);
  EXPECT_EQ(acquire(1), NO_ERROR);
  EXPECT_EQ(acquire(1), kRefused);
  // The exclusive kind has to wait until the first kind is released, and then succeeds below.
  EXPECT_EQ(acquire(3), kRefused);
  EXPECT_EQ(Escape(VOX_ESC_OVERLAY_RELEASE, 0x1).status, NO_ERROR);
  EXPECT_EQ(acquire(3), NO_ERROR);
  // The first kind was given back already; that another kind is held now does not make this
  // release valid.
  EXPECT_EQ(Escape(VOX_ESC_OVERLAY_RELEASE, 0x1).status, kRefused);
}

TEST_F(Escapes, ReservedBandwidthIsGivenBackExactly) {
  BootToDesktop();
  const auto available = [&] { return Escape(VOX_ESC_OVERLAY_GET_MODE_INFO, 0, {}, 152).As<uint64_t>(4); };
  const uint64_t before = available();
  const Bytes stream = Record(32, {60, 720, 0, 0, 0, 2});
  ASSERT_THAT(Escape(VOX_ESC_OVERLAY_RESERVE_BANDWIDTH, 0, stream, 8).Words(), ElementsAre(8, 2));
  // The same stream is refused while its reservation stands, so a repeated request cannot take the
  // bandwidth twice.
  EXPECT_EQ(Escape(VOX_ESC_OVERLAY_RESERVE_BANDWIDTH, 0, stream, 8).status, kRefused);
  EXPECT_EQ(Escape(VOX_ESC_OVERLAY_FREE_BANDWIDTH, 1).status, kRefused);
  // The number to free is the 2 that the reservation answered; 1 was never handed out.
  EXPECT_EQ(Escape(VOX_ESC_OVERLAY_FREE_BANDWIDTH, 2).status, NO_ERROR);
  EXPECT_EQ(available(), before);
}

TEST_F(Escapes, APlaybackModeIsLentAndTakenBack) {
  BootToDesktop();
  const Bytes desktop = Pack(Config(0));
  const auto play = [&](const VoxPlaybackMode& mode) {
    return Escape(VOX_ESC_OVERLAY_SET_CONTROLLER_MODE, 0, Pack(mode)).status;
  };
  // Nothing has been lent yet, so there is nothing to restore.
  EXPECT_EQ(Escape(VOX_ESC_OVERLAY_RESTORE_CONTROLLER_MODE).status, kFailed);
  EXPECT_EQ(play({.width = 800, .height = 600, .bitsPerPixel = 16}), kRefused);
  ASSERT_EQ(play({.width = 800, .height = 600}), NO_ERROR);
  EXPECT_EQ(adapter().Mode().width, 800u);
  // Refused for the state and not for the values, hence kFailed: a second loan would otherwise
  // lose track of the desktop mode to return to.
  EXPECT_EQ(play({.width = 640, .height = 480}), kFailed);
  ASSERT_EQ(Escape(VOX_ESC_OVERLAY_RESTORE_CONTROLLER_MODE).status, NO_ERROR);
  EXPECT_EQ(adapter().Mode().width, 1280u);
  EXPECT_EQ(Pack(Config(0)), desktop);
}

// Escapes come from user mode. Small numbers get past the first checks, and large ones find the arithmetic.
TEST_F(Escapes, GarbledRequestsDoNoHarm) {
  config.adapter.monitors.push_back({sim::Output::kPanel});
  BootToDesktop();
  // The fixed seed lets a failing round be repeated with the same build.
  std::mt19937 random(1);
  constexpr uint32_t kTelling[] = {0, 0, 0, 1, 1, 2, 3, 5, 16, 32, 60, 104, 136, 480, 640, 0x7FFFFFFF, 0x80000000, ~0u};
  // Used for the payload and, drawn separately, for the reply buffer, so the two often disagree
  // with each other and with the size word.
  constexpr uint32_t kSizes[] = {0, 4, 8, 12, 16, 24, 32, 36, 40, 76, 104, 152, 288, 300, 1288, 2056};
  const auto pick = [&](const auto& choices) { return choices[random() % std::size(choices)]; };
  for (int round = 0; round < 6000; ++round) {
    // Four groups of functions, 30 numbers each: draws of 2 and 5 give 0x130005. Numbers that no
    // function uses are tried as well.
    const uint32_t function = 0x110000 + random() % 4 * 0x10000 + random() % 30;
    // Its very purpose is to write any register.
    if (function == VOX_ESC_OVERLAY_SET_DISPLAY_OFFSET) continue;
    Bytes payload;
    // The sizes are multiples of 4, so the loop ends exactly at the size drawn; for 0 the payload
    // stays empty.
    for (uint32_t size = pick(kSizes); payload.size() < size;)
      std::ranges::copy(Pack(pick(kTelling)), std::back_inserter(payload));
    const Reply reply = Escape(function, random() % 4, payload, pick(kSizes), random() % 4 == 0);
    // The status is left open, since a garbled request may succeed or fail; only the words of the
    // reply are checked.
    ASSERT_THAT(reply.Words(), ::testing::Each(::testing::Ne(0xCDCDCDCD))) << std::hex << function;
  }
}

}  // namespace
}  // namespace zrv::test
