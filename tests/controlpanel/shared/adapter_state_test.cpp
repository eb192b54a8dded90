/*
 * Checks how the pages learn which displays the adapter drives, which registry key belongs to it
 * and what state to store. The functions under test send escape packets and put what they learn
 * into the record behind AdapterState(), which the tests then read. A filter in the simulated
 * graphics engine sits between the two: a test can answer chosen packets itself and let the driver
 * answer the rest. Most results depend on a refresh, so a test installs its answers first and
 * calls PageRefreshAdapterState afterwards.
 */
#include "controlpanel/shared/adapter_state.h"

#include <gmock/gmock.h>

#include <cstring>
#include <functional>

#include "controlpanel/shared/registry.h"
#include "platform/kernel/video_port.h"
#include "platform/win32/win32.h"

namespace zrv::page {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// A first-generation board with one CRT, whose display driver's packets a test may answer itself.
class AdapterStateTest : public testing::Test {
 protected:
  // Answers a packet, or nothing to let the driver answer it.
  using Answer = std::function<std::optional<int>(uint32_t function, uint32_t index, std::span<char> reply)>;

  // The record is not a member but is reached by reference, so it is cleared before use; the
  // device name is what the packets' device context is opened from.
  AdapterStateTest() {
    state_ = {};
    state_.deviceName = R"(\\.\DISPLAY1)";
  }
  // The filter holds a pointer to this fixture and has to go before it does. The machine is still
  // alive here, since members are destroyed after this body.
  ~AdapterStateTest() override {
    machine_.win32().engine().FilterEscapes(nullptr);
    state_ = {};
  }

  // Puts the answer in front of the driver. Packets are counted whether the test or the driver
  // answers them; other escapes pass through uncounted.
  void AnswerPackets(Answer answer) {
    machine_.win32().engine().FilterEscapes(
        [this, answer](const sim::GraphicsEngine::EscapeCall& call, const std::function<int()>& deliver) {
          // An input shorter than the header goes straight to the driver, because the copy below
          // would read past its end.
          if (call.code != ZRV_ESCAPE_PACKET || call.input.size() < sizeof(EscapePacketHeader)) return deliver();
          EscapePacketHeader header;
          std::memcpy(&header, call.input.data(), sizeof header);
          ++packets_;
          const std::optional<int> answered = answer(header.function, header.index, call.output);
          return answered ? *answered : deliver();
        });
  }

  // Copies no more than the caller's buffer holds, so a short buffer gets the beginning of the
  // record and the packet still succeeds.
  template <typename Record>
  static std::optional<int> Reply(std::span<char> reply, const Record& record) {
    std::memcpy(reply.data(), &record, std::min(reply.size(), sizeof record));
    return kPacketOk;
  }

  static sim::MachineConfig Config() {
    sim::MachineConfig config;
    config.adapter.generation = sim::Generation::kG1;
    return config;
  }

  // The order of these members matters: the process needs the machine, the thread needs the
  // process, and AdapterState() is called when all three exist.
  sim::Machine machine_{Config()};
  sim::Process& process_ = machine_.CreateProcess("control.exe");
  sim::Thread thread_{process_};
  PageAdapterState& state_ = AdapterState();
  int packets_ = 0;
};

// The index is the number less one. DISPLAY10 gives 9, where reading only the first digit would
// give 0; a name without a number, or with one of six digits, gives nothing.
TEST_F(AdapterStateTest, ADisplayIsNamedByItsWholeNumber) {
  EXPECT_EQ(DisplayIndexOf(R"(\\.\DISPLAY1)"), 0);
  EXPECT_EQ(DisplayIndexOf(R"(\\.\DISPLAY10)"), 9);
  EXPECT_EQ(DisplayIndexOf(R"(\\.\DISPLAY11)"), 10);
  EXPECT_EQ(DisplayIndexOf(R"(\\.\DISPLAY)"), std::nullopt);
  EXPECT_EQ(DisplayIndexOf(R"(\\.\DISPLAY123456)"), std::nullopt);
}

TEST_F(AdapterStateTest, ABufferWithoutASizeIsRefusedUnsent) {
  // Answers nothing itself; it is installed so that the packets are counted.
  AnswerPackets([](uint32_t, uint32_t, std::span<char>) { return std::nullopt; });
  const HDC dc = CreateDCA(nullptr, state_.deviceName.c_str(), nullptr, nullptr);
  // The first element carries the record's size in bytes: eight elements of four bytes make 32.
  uint32_t record[8] = {32};
  // A size of zero beside a buffer is refused on either side of the call, and the count below
  // shows that no packet went out.
  EXPECT_EQ(PageSendPacket(dc, VOX_ESC_GET_ADAPTER_INFO, 0, 32, record, 0, record), kPacketRefused);
  EXPECT_EQ(PageSendPacket(dc, VOX_ESC_GET_ADAPTER_INFO, 0, 0, record, 32, record), kPacketRefused);
  EXPECT_EQ(packets_, 0);
  EXPECT_EQ(PageSendPacket(dc, VOX_ESC_GET_ADAPTER_INFO, 0, 32, record, 32, record), kPacketOk);
  EXPECT_EQ(record[0], 32u);
  DeleteDC(dc);
}

TEST_F(AdapterStateTest, TheMiniportsOneCrtIsTheOneDisplayOfTheFirstGroup) {
  PageRefreshAdapterState();
  EXPECT_EQ(state_.detectedDisplays.connectedDisplays & kAnalogueMonitor, kAnalogueMonitor);
  EXPECT_THAT(state_.displayGroup, ElementsAre(kAnalogueMonitor, 0u));
  EXPECT_EQ(state_.activeDisplayCount, 1);
  EXPECT_EQ(state_.monitorNumber[0], 0);
  // The desktop is as wide as the first controller's picture, so it is not spanned over two
  // displays.
  EXPECT_EQ(state_.desktopMode.dmPelsWidth, state_.controllerConfig[0].width);
  EXPECT_THAT(PageAdapterProblem(), IsEmpty());
  EXPECT_TRUE(PageHasHandledDisplay());
  EXPECT_TRUE(PageIsOwnDisplay(false));
  EXPECT_THAT(std::string(state_.deviceKeyPath), ::testing::StrCaseEq(sim::View::KeyPathOf(0)));
}

TEST_F(AdapterStateTest, GroupsTheConnectedDisplays) {
  struct Case {
    uint32_t connected;
    uint32_t first, second;
    int count, firstDigit;
  };
  // With 0x5 connected, 0x1 goes to the first group and 0x4 to the second, which makes two active
  // displays. With 0x8 both groups stay empty, yet the count is still 1.
  const Case cases[] = {
      {0x1, 0x1, 0, 1, 0}, {0x5, 0x1, 0x4, 2, 0}, {0x4, 0x4, 0, 1, 1}, {0x8, 0, 0, 1, 1}, {0x3, 0x1, 0x2, 2, 0},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.connected);
    // Only the detection is answered here; the controllers' configuration still comes from the
    // driver.
    AnswerPackets([&](uint32_t function, uint32_t, std::span<char> reply) -> std::optional<int> {
      if (function != VOX_ESC_DETECT_DISPLAYS) return std::nullopt;
      return Reply(reply, VoxDetectDisplaysReply{sizeof(VoxDetectDisplaysReply), each.connected});
    });
    PageRefreshAdapterState();
    EXPECT_THAT(state_.displayGroup, ElementsAre(each.first, each.second));
    EXPECT_EQ(state_.activeDisplayCount, each.count);
    EXPECT_EQ(state_.monitorNumber[0], each.firstDigit);
  }
}

TEST_F(AdapterStateTest, AFlatPanelAloneIsHandledOnlyOnASpannedDesktop) {
  // Captured by reference, so changing it alters the later replies without installing a new
  // answer.
  bool spanned = false;
  AnswerPackets([&](uint32_t function, uint32_t index, std::span<char> reply) -> std::optional<int> {
    if (function == VOX_ESC_DETECT_DISPLAYS) return Reply(reply, VoxDetectDisplaysReply{20, kFlatPanel});
    if (function != VOX_ESC_GET_CONTROLLER_CONFIG) return std::nullopt;
    VoxControllerConfig controller{.size = 76, .controller = index, .displays = index == 0 ? kFlatPanel : 0u};
    DEVMODEA desktop{};
    desktop.dmSize = sizeof desktop;
    EnumDisplaySettingsA(R"(\\.\DISPLAY1)", ENUM_CURRENT_SETTINGS, &desktop);
    // A spanned desktop is twice as wide as one controller's picture: 1600 columns would leave 800
    // for each. Taking the current mode keeps the reply consistent with the simulated desktop.
    controller.width = spanned ? desktop.dmPelsWidth / 2 : desktop.dmPelsWidth;
    controller.height = desktop.dmPelsHeight;
    controller.placement[2] = spanned ? 1 : 0;
    return Reply(reply, controller);
  });
  EXPECT_FALSE(PageHasHandledDisplay());
  spanned = true;
  // No refresh is called in this test, so the changed result shows that the function asks the
  // driver anew.
  EXPECT_TRUE(PageHasHandledDisplay());
}

TEST_F(AdapterStateTest, AMalformedReplyKeepsTheRecordAndIsReported) {
  // Fills the record with good replies first, so that there is something to keep.
  PageRefreshAdapterState();
  const VoxControllerConfig before = state_.controllerConfig[0];
  AnswerPackets([&](uint32_t function, uint32_t, std::span<char> reply) -> std::optional<int> {
    // The wrong sizes, 12 and 0, make these replies malformed. The values 0xFF and 1 would show up
    // in the checks below if they were taken over.
    if (function == VOX_ESC_DETECT_DISPLAYS) return Reply(reply, VoxDetectDisplaysReply{12, 0xFF});
    if (function == VOX_ESC_GET_CONTROLLER_CONFIG) return Reply(reply, VoxControllerConfig{.size = 0, .width = 1});
    return std::nullopt;
  });
  PageRefreshAdapterState();
  EXPECT_THAT(state_.displayGroup, ElementsAre(kAnalogueMonitor, 0u));
  EXPECT_EQ(state_.controllerConfig[0].width, before.width);
  EXPECT_THAT(PageAdapterProblem(), Not(IsEmpty()));
}

TEST_F(AdapterStateTest, ThePartnersEditionIsFoundInTheAdapterStringInAnyCase) {
  // Set by hand because no refresh runs here; the adapter string is looked up below this key.
  state_.deviceKeyPath.Append(sim::View::KeyPathOf(0));
  // Builds the text as little-endian UTF-16 by putting a zero after each character, so T becomes
  // 54 00 in hexadecimal, and ends it with two zeros. This holds for ASCII only.
  const auto wide = [](std::string_view text) {
    sim::RegistryValue value{REG_BINARY, {}};
    for (const char c : text) value.data.insert(value.data.end(), {static_cast<uint8_t>(c), 0});
    value.data.insert(value.data.end(), {0, 0});
    return value;
  };
  machine_.registry().Set(sim::View::KeyPathOf(0), "HardwareInformation.AdapterString", wide("Tessel 4400"));
  PageDetectPartnerEdition();
  EXPECT_FALSE(state_.partnerEdition);
  machine_.registry().Set(sim::View::KeyPathOf(0), "HardwareInformation.AdapterString", wide("Tessel peLion 64"));
  PageDetectPartnerEdition();
  EXPECT_TRUE(state_.partnerEdition);
}

TEST_F(AdapterStateTest, DisplayStateIsStoredOnlyWhenEveryValueIsWrittenWhole) {
  constexpr char kStateKey[] = R"(SOFTWARE\DENTROVA\PageTestState)";
  struct Pending {
    const char* name;
    uint32_t length;
  };
  // The answer below hands out these settings one at a time from the front; assigning a new list
  // starts another round under the same answer.
  std::vector<Pending> pending;
  AnswerPackets([&](uint32_t function, uint32_t, std::span<char> reply) -> std::optional<int> {
    auto setting = std::make_unique<VoxRegistrySetting>();
    std::memset(setting.get(), 0, sizeof *setting);
    setting->size = sizeof *setting;
    if (function == VOX_ESC_GET_REGISTRY_PATH) {
      std::strcpy(setting->name.data(), kStateKey);
      return Reply(reply, *setting);
    }
    if (function != VOX_ESC_GET_NEXT_REGISTRY_SETTING) return std::nullopt;
    // The failure marks the end of the list and is no error: the first store below meets it and
    // still succeeds.
    if (pending.empty()) return kPacketFailed;
    std::strcpy(setting->name.data(), pending.front().name);
    setting->length = pending.front().length;
    // Fills the data whatever the length says, so the stored size can come only from the length.
    std::memset(setting->data.data(), 0x5A, setting->data.size());
    pending.erase(pending.begin());
    return Reply(reply, *setting);
  });

  // A length of 1024 is the longest that is taken; 1025 in the next round is refused.
  pending = {{"First", 4}, {"Second", 1024}};
  EXPECT_TRUE(PageStoreDisplayState(state_.deviceName.c_str()));
  EXPECT_EQ(machine_.registry().Get(kStateKey, "Second")->data.size(), 1024u);

  pending = {{"Third", 2}, {"TooLong", 1025}};
  EXPECT_FALSE(PageStoreDisplayState(state_.deviceName.c_str()));
  // Settings written before the refused one stay; the failure does not undo them.
  EXPECT_TRUE(machine_.registry().Get(kStateKey, "Third"));
  EXPECT_FALSE(machine_.registry().Get(kStateKey, "TooLong"));

  pending = {{"Fourth", 2}};
  machine_.faults().Fail(sim::Service::kRegistryWrite, 0, 100);
  EXPECT_FALSE(PageStoreDisplayState(state_.deviceName.c_str()));
  machine_.faults().Heal(sim::Service::kRegistryWrite);
  EXPECT_FALSE(machine_.registry().Get(kStateKey, "Fourth"));
}

}  // namespace
}  // namespace zrv::page
