#include <gmock/gmock.h>

#include <prsht.h>
#include <wingdi_paint.h>
#include <wingdi_shapes.h>

#include "common/boards.h"
#include "platform/win32/controls/dialogs.h"
#include "platform/win32/controls/person.h"
#include "platform/win32/controls/property_sheets.h"
#include "platform/win32/user/help_requests.h"
#include "platform/win32/win32.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;

constexpr char kProfiles[] = R"(SOFTWARE\DENTROVA\QVL ZE\Profiles)";
// The device key of a consumer board's display.
constexpr char kConsumerKey[] = R"(System\CurrentControlSet\Services\ZRV2CONS\Device0)";

enum : int {
  kList = 27,
  kNew = 29,
  kDelete = 30,
  kEdit = 32,
  kOptionsGroup = 33,
  kNewName = 34,
  kOptionB = 1033,
  kDeviceOption = 1034,
  kOverlay = 1035,
  kOptionA = 1037,
  kOptionBCaption = 1041,
  kOptionACaption = 1042,
  kDeviceOptionCaption = 1043,
  kOverlayCaption = 1044,
};

class ConfigPage : public PageTest {
 protected:
  void AddProfile(const std::string& name, uint32_t capabilities, uint32_t deleteable = 1) {
    const std::string key = std::string(kProfiles) + "\\" + name;
    SetValue("Capabilities", sim::RegistryValue::Dword(capabilities), key);
    SetValue("CapabilitiesEx", sim::RegistryValue::Dword(0), key);
    SetValue("Deleteable", sim::RegistryValue::Dword(deleteable), key);
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    const HWND list = GetDlgItem(page, kList);
    const auto count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char name[256] = {};
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
      names.push_back(name);
    }
    return names;
  }
  int Selected() const { return static_cast<int>(SendMessageA(GetDlgItem(page, kList), LB_GETCURSEL, 0, 0)); }
  void Select(int index) { sim::ChooseListItem(GetDlgItem(page, kList), index, false); }
  // Runs the new-profile dialog with the names typed in turn; the last one is confirmed or, when it is empty, the
  // dialog is cancelled.
  void NewProfile(const std::vector<std::string>& names) {
    sim::Dialogs& dialogs = sim::Win32::Current().dialogs();
    for (const std::string& name : names) {
      dialogs.Script([name] {
        const HWND dialog = GetActiveWindow();
        if (name.empty()) {
          SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
          return;
        }
        sim::TypeText(GetDlgItem(dialog, kNewName), name);
        sim::ClickButton(GetDlgItem(dialog, IDOK));
      });
    }
    Click(kNew);
  }
  bool SubKeyExists(const std::string& name) const {
    return Value("Capabilities", std::string(kProfiles) + "\\" + name).has_value();
  }
  // A consumer board in workstation mode (a second-generation board that is one unless its settings say otherwise),
  // whose displays name the consumer miniport's keys.
  void BootConsumerBoard() {
    Boot(false, true, [](sim::MachineConfig& config) {
      config.consumerService = "ZRV2CONS";
      config.adapter.generation = sim::Generation::kG2;
      config.adapter.deviceId = device_id::kTessel6600;
    });
  }
  // A click in the middle of a skinned control, as the mouse gives it.
  void ClickSkinned(int id) {
    const HWND control = GetDlgItem(page, id);
    RECT client{};
    GetClientRect(control, &client);
    const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessageA(control, WM_LBUTTONUP, 0, middle);
    Pump();
  }
  bool Ticked(int id) const { return SendMessageA(GetDlgItem(page, id), BM_GETSTATE, 0, 0) == 4; }
  std::optional<uint32_t> DeviceDword(const std::string& name, const std::string& key = DeviceKey()) const {
    const auto value = Value(name, key);
    if (!value || value->data.size() != 4) return std::nullopt;
    uint32_t bits = 0;
    std::memcpy(&bits, value->data.data(), 4);
    return bits;
  }
};

// A user profile with option A off: Edit, tick both options, Apply. The device key gets bit 12 alone, and because
// the installation's RebootFlags name bit 12, the sheet is told to offer a restart.
TEST_F(ConfigPage, TickingBothOptionsStoresBitTwelveAndAsksForARestart) {
  for (const bool administrator : {true, false}) {
    SCOPED_TRACE(administrator ? "direct" : "through the registry service");
    Boot(false, administrator);
    AddProfile("Studio", 0x2000);
    SetValue("CurrentProfile", sim::RegistryValue::Text("Studio"));
    ASSERT_NE(Open("zrvpcfg"), nullptr);
    EXPECT_THAT(Listed(), ElementsAre("Standard", "Studio"));
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(Text(kOptionsGroup), "Options of Studio");
    EXPECT_FALSE(Checked(kOptionA));
    EXPECT_FALSE(Checked(kOptionB));
    EXPECT_FALSE(Enabled(kOptionA));
    Click(kEdit);
    ASSERT_TRUE(Enabled(kOptionA));
    Click(kOptionA);
    Click(kOptionB);
    Apply();
    EXPECT_EQ(DeviceDword("Capabilities"), 0x1000u);
    EXPECT_EQ(Value("CurrentProfile"), sim::RegistryValue::Text("Studio"));
    EXPECT_EQ(Value("Capabilities", std::string(kProfiles) + "\\Studio"), sim::RegistryValue::Dword(0x1000));
    EXPECT_TRUE(sim::SheetAskedToRestart(GetParent(page)));
    TearDown();
  }
}

TEST_F(ConfigPage, OnlyTheDeviceOptionChangedAsksForNoRestart) {
  Boot();
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  EXPECT_FALSE(Enabled(kDelete));
  EXPECT_FALSE(Enabled(kEdit));
  // The device key holds the default profile's word first, so that only bit 11 differs.
  Apply();
  Click(kDeviceOption);
  Apply();
  EXPECT_EQ(DeviceDword("Capabilities").value_or(0) & 0x800, 0x800u);
  EXPECT_EQ(Value("CurrentProfile"), sim::RegistryValue::Text("Default"));
  EXPECT_FALSE(sim::SheetAskedToRestart(GetParent(page)));
}

// Key names do not tell letters of either case apart, so "default" or "studio" would overwrite a profile; a
// backslash would name a key below the profile's.
TEST_F(ConfigPage, NewProfileNamesAreRefusedWhenTakenInAnyCaseOrHoldingABackslash) {
  Boot();
  AddProfile("Studio", 0);
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  NewProfile({"default", "STUDIO", R"(a\b)", "Fast"});
  std::vector<std::string> texts;
  for (const auto& box : sim::Win32::Current().messageBoxes().Boxes()) texts.push_back(box.text);
  EXPECT_THAT(texts, ElementsAre("A profile of this name exists already.", "A profile of this name exists already.",
                                 "A profile name cannot contain a backslash."));
  EXPECT_THAT(Listed(), ElementsAre("Standard", "Studio", "Fast"));
  EXPECT_EQ(Selected(), 2);
  EXPECT_TRUE(Enabled(kDelete));
  Apply();
  EXPECT_TRUE(SubKeyExists("Fast"));
  EXPECT_EQ(Value("CurrentProfile"), sim::RegistryValue::Text("Fast"));
}

TEST_F(ConfigPage, ADeletedProfileGoesAtApplyAndTheOneAfterItIsKept) {
  Boot();
  AddProfile("Alpha", 0);
  AddProfile("Beta", 0);
  AddProfile("Gamma", 0);
  AddProfile("Locked", 0, 0);
  SetValue("Capabilities", sim::RegistryValue::Dword(0), std::string(kProfiles) + "\\" + std::string(120, 'x'));
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  // A name too long for a profile is not listed.
  EXPECT_THAT(Listed(), ElementsAre("Standard", "Alpha", "Beta", "Gamma", "Locked"));
  Select(4);
  EXPECT_FALSE(Enabled(kDelete));
  EXPECT_TRUE(Enabled(kEdit));
  Select(1);
  sim::Win32::Current().messageBoxes().Script(std::array{IDYES});
  Click(kDelete);
  EXPECT_THAT(Listed(), ElementsAre("Standard", "Beta", "Gamma", "Locked"));
  EXPECT_EQ(Selected(), 1);
  Apply();
  EXPECT_FALSE(SubKeyExists("Alpha"));
  for (const char* kept : {"Beta", "Gamma", "Locked"}) EXPECT_TRUE(SubKeyExists(kept)) << kept;
  EXPECT_TRUE(SubKeyExists(std::string(120, 'x')));
}

// A profile key that cannot be deleted is stepped over: Apply ends, the key stays and the next profile is kept.
TEST_F(ConfigPage, ApplyEndsWhenADeletedProfilesKeyCannotGo) {
  Boot();
  AddProfile("Alpha", 0);
  AddProfile("Beta", 0);
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  Select(1);
  sim::Win32::Current().messageBoxes().Script(std::array{IDYES});
  Click(kDelete);
  FailRegistryWrites();
  Apply();
  HealRegistryWrites();
  EXPECT_TRUE(machine().registry().HasKey(std::string(kProfiles) + R"(\Alpha)"));
  EXPECT_TRUE(SubKeyExists("Beta"));
}

TEST_F(ConfigPage, DeletingTheLastProfileSelectsTheOneBefore) {
  Boot();
  AddProfile("Alpha", 0);
  AddProfile("Beta", 0);
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  Select(2);
  sim::Win32::Current().messageBoxes().Script(std::array{IDNO, IDYES});
  Click(kDelete);
  EXPECT_THAT(Listed(), ElementsAre("Standard", "Alpha", "Beta"));
  Click(kDelete);
  EXPECT_THAT(Listed(), ElementsAre("Standard", "Alpha"));
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Text(kOptionsGroup), "Options of Alpha");
}

// A profile stored under the shown name of the default profile, in any case, is no user profile; a current profile
// that is gone selects the default one.
TEST_F(ConfigPage, TheDefaultProfileIsListedOnce) {
  Boot();
  SetValue("Capabilities", sim::RegistryValue::Dword(0x2000), std::string(kProfiles) + "\\Default");
  AddProfile("standard", 0);
  SetValue("CurrentProfile", sim::RegistryValue::Text("Gone"));
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  EXPECT_THAT(Listed(), ElementsAre("Standard"));
  EXPECT_EQ(Selected(), 0);
  EXPECT_FALSE(Checked(kOptionA));
  Apply();
  EXPECT_TRUE(SubKeyExists("Default"));
}

TEST_F(ConfigPage, TheOverlayOptionIsOnlyForAConsumerBoard) {
  for (const bool flatPanel : {false, true}) {
    Boot(flatPanel);
    ASSERT_NE(Open("zrvpcfg"), nullptr);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kOverlay)));
    TearDown();
  }
}

TEST_F(ConfigPage, OnlyThePrimaryDisplayHasAPage) {
  Boot(true);
  Open("zrvpcfg", R"(\\.\DISPLAY2)");
  EXPECT_THAT(Owners(), testing::Contains("zrvpadj"));
  EXPECT_THAT(Owners(), testing::Not(testing::Contains("zrvpcfg")));
}

// The first-generation board is no workstation board: its consumer display has a key but no page, where the
// workstation board below has one.
TEST_F(ConfigPage, AConsumerBoardOutsideWorkstationModeHasNoPage) {
  Boot(false, true, [](sim::MachineConfig& config) { config.consumerService = "ZRV2CONS"; });
  EXPECT_EQ(Open("zrvpcfg"), nullptr);
  TearDown();
  BootConsumerBoard();
  EXPECT_NE(Open("zrvpcfg"), nullptr);
}

TEST_F(ConfigPage, OnAConsumerBoardTheBoxesAreSkinnedWithTheirCaptionsBeside) {
  BootConsumerBoard();
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kOverlay)));
  for (const auto& [box, caption, enabled] :
       {std::tuple{kOptionB, kOptionBCaption, false}, std::tuple{kOptionA, kOptionACaption, false},
        std::tuple{kDeviceOption, kDeviceOptionCaption, true}, std::tuple{kOverlay, kOverlayCaption, true}}) {
    SCOPED_TRACE(box);
    EXPECT_EQ(Text(box), "");
    EXPECT_NE(Text(caption), "");
    EXPECT_EQ(Enabled(caption), enabled);
    RECT boxRect{}, captionRect{};
    GetWindowRect(GetDlgItem(page, box), &boxRect);
    GetWindowRect(GetDlgItem(page, caption), &captionRect);
    EXPECT_EQ(boxRect.right - boxRect.left, 22);
    EXPECT_EQ(captionRect.left - boxRect.left, 30);
    EXPECT_EQ(captionRect.top - boxRect.top, 4);
  }
  // The push buttons are shaped and take the skin's height.
  RECT button{};
  GetWindowRect(GetDlgItem(page, kNew), &button);
  EXPECT_EQ(button.bottom - button.top, 23);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(GetDlgItem(page, kNew), shape), ERROR);
  DeleteObject(shape);
}

// As on a workstation board: a user profile with option A off, Edit, tick both options through the skinned boxes,
// Apply; the consumer miniport's device key gets bit 12 alone.
TEST_F(ConfigPage, OnAConsumerBoardTickingTheSkinnedOptionsStoresTheProfile) {
  BootConsumerBoard();
  const std::string studio = std::string(kProfiles) + "\\Studio";
  AddProfile("Studio", 0x2000);
  SetValue("CurrentProfile", sim::RegistryValue::Text("Studio"), kConsumerKey);
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  EXPECT_FALSE(Ticked(kOptionA));
  EXPECT_FALSE(Enabled(kOptionA));
  ClickSkinned(kEdit);
  ASSERT_TRUE(Enabled(kOptionA));
  EXPECT_TRUE(Enabled(kOptionACaption));
  ClickSkinned(kOptionA);
  ClickSkinned(kOptionB);
  EXPECT_TRUE(Ticked(kOptionA));
  EXPECT_TRUE(Ticked(kOptionB));
  Apply();
  EXPECT_EQ(DeviceDword("Capabilities", kConsumerKey), 0x1000u);
  EXPECT_EQ(Value("Capabilities", studio), sim::RegistryValue::Dword(0x1000));
  // The overlay option is the consumer board's own.
  ClickSkinned(kOverlay);
  EXPECT_TRUE(Ticked(kOverlay));
  EXPECT_TRUE(ApplyEnabled());
}

// A skinned box answers help for its caption too; the overlay option has a topic of its own.
TEST_F(ConfigPage, OnAConsumerBoardHelpCoversTheCaptions) {
  BootConsumerBoard();
  constexpr char kHelpFile[] = R"(C:\WINNT\Help\zrvogl.hlp)";
  sim::Win32::Current().files().Replace(kHelpFile, "help");
  ASSERT_NE(Open("zrvpcfg"), nullptr);
  std::vector<DWORD> topics;
  for (const int caption : {kOptionACaption, kOptionBCaption, kDeviceOptionCaption, kOverlayCaption}) {
    RECT rect{};
    GetWindowRect(GetDlgItem(page, caption), &rect);
    SendMessageA(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(rect.right - 2, rect.top + 2));
  }
  for (const sim::HelpRequest& request : sim::Win32::Current().help().All()) topics.push_back(request.data);
  // The topics follow the help base, string 1.
  EXPECT_THAT(topics, ElementsAre(3005u, 3006u, 3007u, 3008u));
}

}  // namespace
}  // namespace zrv::test
