#include <gmock/gmock.h>

#include <prsht.h>

#include "platform/win32/controls/dialogs.h"
#include "platform/win32/controls/person.h"
#include "platform/win32/controls/property_sheets.h"
#include "platform/win32/win32.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;

constexpr char kProfiles[] = R"(SOFTWARE\DENTROVA\QVL ZE\Profiles)";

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
  std::optional<uint32_t> DeviceDword(const std::string& name) const {
    const auto value = Value(name);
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

}  // namespace
}  // namespace zrv::test
