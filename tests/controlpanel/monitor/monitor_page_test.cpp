// The monitor page as the display panel shows it: its start from the monitor keys, detection and apply with the mode
// question and the keep dialog, the failures that must leave every key as it was, and Have Disk.
#include <gmock/gmock.h>

#include <commctrl.h>

#include <bit>

#include "common/escape.h"
#include "common/vox_escape_records.h"
#include "common/vox_escapes.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/edid.h"
#include "platform/win32/controls/person.h"
#include "platform/win32/controls/picture.h"
#include "platform/win32/shell/rundll.h"
#include "platform/win32/user/help_requests.h"
#include "platform/win32/win32.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

// Ids of the page's controls, by which the tests find, click and read them.
enum : int {
  kDescription = 1000,
  kModelTree = 1002,
  kDetected = 1003,
  kCurrentModelTree = 1004,
  kStandardList = 1006,
  kHaveDisk = 1008,
  kTabs = 1009,
  // Sizes and refresh rates are two runs of 17 labels, 1028 to 1044 and 1011 to 1027. The runs
  // touch, so a row index past 16 would read a label of the other column.
  kFirstSize = 1028,
  kFirstRefresh = 1011,
  kByHand = 1051,
  kCustom = 1054,
  kRefreshLabel = 1055,
  kRefreshCombo = 1056,
  kGammaTrackBar = 49,
  kGammaReset = 1057,
};

// Holds what belongs to the page as a whole and not to one display's monitor key: its options, the
// last detected models and the number of the last INF copy. It lies outside the device key, so
// DeviceTree does not cover it.
constexpr char kMonitorSelect[] = R"(SOFTWARE\DENTROVA\QVLZEMonitorSelect)";

std::vector<uint8_t> AbcEdid() {
  std::vector<uint8_t> edid = sim::CrtEdid();
  // Bytes 8 to 11 of an EDID name the maker and the product, the product with its low byte first;
  // with these the monitor is ABC1234, a model that the monitor INF knows.
  const uint8_t id[] = {0x04, 0x43, 0x34, 0x12};
  std::copy(std::begin(id), std::end(id), edid.begin() + 8);
  // The checksum covers the 128-byte base block, so it must be made anew after any byte in it
  // changes.
  sim::SetEdidChecksum(std::span(edid).first(128));
  return edid;
}

// Boots a machine with a chosen monitor, opens the page on it and reads back the three places
// where an apply shows: the registry, the driver's user limits and the current mode. Answers to
// message boxes and dialogs are scripted before the step that raises them, because such a step
// returns only when they are closed.
class MonitorPage : public PageTest {
 protected:
  // One key for each display, numbered from 0 by its last digit: Mon0000 is the first display,
  // Mon0001 the second.
  static std::string MonitorKey(int digit = 0) { return DeviceKey() + R"(\Mon000)" + std::to_string(digit); }

  // Without administrator rights the page reaches the registry through the registry service's pipe.
  void BootWith(std::vector<uint8_t> edid, bool withFlatPanel = false, bool administrator = true) {
    // Only the first monitor gets this EDID; a flat panel, when asked for, keeps its own. An empty
    // vector makes a monitor that reports none.
    Boot(withFlatPanel, administrator,
         [&](sim::MachineConfig& config) { config.adapter.monitors.front().edid = edid; });
  }
  HWND OpenPage() {
    const HWND window = Open("zrvpmon");
    // Lets the page finish the work that it puts off until after it is shown.
    Wait(200);
    return window;
  }
  void ApplyAndWait() {
    Apply();
    Wait(200);
  }
  std::string TextValue(const std::string& name, const std::string& key) const {
    const auto value = Value(name, key);
    // A marker that no test expects, so a missing value fails the comparison with a readable
    // message.
    return value ? value->AsText() : "(missing)";
  }
  std::optional<uint32_t> Dword(const std::string& name, const std::string& key) const {
    const auto value = Value(name, key);
    // A missing value and one that is not a DWORD both come back empty.
    return value ? value->AsDword() : std::nullopt;
  }
  bool HasKey(const std::string& key) { return machine().registry().HasKey(key); }
  // Every value and sub-key below the device key, for comparing before and after.
  std::map<std::string, sim::RegistryKey> DeviceTree() {
    std::map<std::string, sim::RegistryKey> tree;
    // A std::function, because the walk calls itself for each sub-key and a plain lambda has no
    // name for itself.
    const std::function<void(const std::string&)> walk = [&](const std::string& path) {
      if (auto values = machine().registry().ValuesOf(path)) tree[path] = *values;
      // A key that cannot be listed counts as one without children, which ends the walk there.
      for (const std::string& child : machine().registry().SubKeysOf(path).value_or(std::vector<std::string>{})) {
        walk(path + "\\" + child);
      }
    };
    walk(DeviceKey());
    return tree;
  }
  // Asks the display driver itself, so a test sees the limits in force and not merely what the
  // registry says.
  std::optional<VoxDisplayLimits> Limits(uint32_t display = 0) {
    const HDC dc = CreateDCA(nullptr, R"(\\.\DISPLAY1)", nullptr, nullptr);
    struct {
      EscapePacketHeader header;
    } packet{{sizeof(EscapePacketHeader), VOX_ESC_GET_DISPLAY_LIMITS, display, 0}};
    VoxDisplayLimits limits{};
    // The record states its own size to the driver, so it is set before the call.
    limits.size = sizeof limits;
    const int status = ExtEscape(dc, ZRV_ESCAPE_PACKET, sizeof packet, reinterpret_cast<LPCSTR>(&packet), sizeof limits,
                                 reinterpret_cast<LPSTR>(&limits));
    DeleteDC(dc);
    // This escape answers 0 for success, where ExtEscape's usual sign of success is a positive
    // value.
    return status == 0 ? std::optional(limits) : std::nullopt;
  }
  DEVMODEA CurrentMode() {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(R"(\\.\DISPLAY1)", ENUM_CURRENT_SETTINGS, &mode);
    return mode;
  }
  // Text of the selected item. With nothing selected the query fails and the buffer, cleared
  // beforehand, gives an empty string.
  std::string TreeSelection(int tree) {
    const HWND control = GetDlgItem(page, tree);
    const auto item = SendMessageA(control, TVM_GETNEXTITEM, TVGN_CARET, 0);
    char text[128] = {};
    TVITEMA request{};
    request.mask = TVIF_TEXT | TVIF_HANDLE;
    request.hItem = reinterpret_cast<HTREEITEM>(item);
    request.pszText = text;
    request.cchTextMax = sizeof text;
    SendMessageA(control, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&request));
    return text;
  }
  // The first model item of that text, below any root.
  HTREEITEM FindModel(const std::string& wanted) {
    const HWND tree = GetDlgItem(page, kModelTree);
    // Roots are manufacturers and their children are models, so two levels are enough. A
    // manufacturer's own name is never compared, and the first match wins when two manufacturers
    // list the same text.
    for (auto root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); root != 0;
         root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, root)) {
      for (auto item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, root); item != 0;
           item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, item)) {
        char text[128] = {};
        TVITEMA request{};
        request.mask = TVIF_TEXT | TVIF_HANDLE;
        request.hItem = reinterpret_cast<HTREEITEM>(item);
        request.pszText = text;
        request.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&request));
        if (wanted == text) return reinterpret_cast<HTREEITEM>(item);
      }
    }
    return nullptr;
  }
  // Picks another refresh rate of the combo box, so that the apply has a mode to change.
  void ChooseOtherRefresh() {
    const HWND combo = GetDlgItem(page, kRefreshCombo);
    const auto count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    // A failed assertion here leaves only this helper, and the calling test runs on.
    ASSERT_GT(count, 1);
    const auto chosen = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // Picks entry 0 unless that is the current one, then entry 1; hence the need for at least two.
    sim::ChooseListItem(combo, chosen == 0 ? 1 : 0, true);
    Wait(0);
  }
  // The user agrees to a mode change the apply asks for, and keeps the new mode.
  void KeepAnyNewMode() {
    // Must be called before the apply, since both the question and the keep dialog come up inside
    // it.
    ScriptMessageBoxes({IDOK});
    // The keep dialog is the active window while it is open, so its Yes button is found there and
    // not on the page.
    machine().win32().dialogs().Script([] { sim::ClickButton(GetDlgItem(GetActiveWindow(), IDYES)); });
  }
  void ScriptMessageBoxes(std::vector<int> answers) { machine().win32().messageBoxes().Script(answers); }
  void TheFlatPanelsRefreshList(bool limitsOff);
  // Captions of the message boxes shown so far. Contains compares whole captions, so "Monitor"
  // does not match "Monitor limits".
  std::vector<std::string> BoxCaptions() {
    std::vector<std::string> captions;
    for (const auto& box : machine().win32().messageBoxes().Boxes()) captions.push_back(box.caption);
    return captions;
  }
};

TEST_F(MonitorPage, DetectingTheEdidsModelAndApplyingWritesTheMonitorKey) {
  BootWith(AbcEdid());
  ASSERT_NE(OpenPage(), nullptr);
  // No monitor key yet: detection is the default, but with nothing stored the page starts choosing by hand.
  EXPECT_TRUE(Checked(kByHand));
  Click(kDetected);
  EXPECT_TRUE(Checked(kDetected));
  EXPECT_EQ(TreeSelection(kCurrentModelTree), "ABC 1234 Colour Monitor");
  EXPECT_TRUE(ApplyEnabled());
  EXPECT_NE(Text(kFirstSize), "");

  // The detected model may force another mode, and whether it does is not what this test is about.
  KeepAnyNewMode();
  ApplyAndWait();
  EXPECT_EQ(TextValue("DriverDesc", MonitorKey()), "ABC 1234 Colour Monitor");
  EXPECT_EQ(TextValue("VendorID", MonitorKey()), R"(Monitor\ABC1234)");
  // The model's section in the INF, which shows that the model was installed and not merely named.
  EXPECT_EQ(TextValue("InfSection", MonitorKey()), "ABC1234.Install");
  EXPECT_EQ(TextValue("MaxResolution", MonitorKey()), "1280,1024");
  EXPECT_EQ(Dword("Autodetect", MonitorKey()), 1u);
  EXPECT_EQ(Dword("DisableSettings", MonitorKey()), 0u);
  ASSERT_TRUE(Value("EDID", MonitorKey()));
  // The key keeps the EDID that the model was detected from, so that a later detection can tell
  // whether the monitor has changed.
  EXPECT_EQ(Value("EDID", MonitorKey())->data, AbcEdid());
  EXPECT_EQ(TextValue("LastDetected", kMonitorSelect), "ABC1234");
  // No MonSave key may be left behind once an apply has succeeded.
  EXPECT_FALSE(HasKey(DeviceKey() + R"(\MonSave0)"));
  EXPECT_FALSE(HasKey(DeviceKey() + R"(\MonSave)"));
  EXPECT_EQ(Text(kDescription), "ABC 1234 Colour Monitor");
  // Detection switches the user limits off, so the monitor's own decide.
  ASSERT_TRUE(Limits());
  EXPECT_EQ(Limits()->enabled, 0u);
}

// Most monitors made now say EDID 1.4, whose base block has the fields that are read where 1.3 has them.
TEST_F(MonitorPage, AMonitorOfEdidRevisionFourIsDetectedAndHeldToItsRanges) {
  std::vector<uint8_t> edid = AbcEdid();
  // Byte 19 is the EDID's revision. The checksum has to follow it, or the block would no longer be
  // valid.
  edid[19] = 4;
  sim::SetEdidChecksum(std::span(edid).first(128));
  BootWith(edid);
  ASSERT_NE(OpenPage(), nullptr);
  Click(kDetected);
  EXPECT_TRUE(Checked(kDetected));
  EXPECT_EQ(TreeSelection(kCurrentModelTree), "ABC 1234 Colour Monitor");
  // That caption belongs to the message for a detection that failed.
  EXPECT_THAT(BoxCaptions(), testing::Not(testing::Contains("Monitor detection")));
  // Its own limits of 160 Hz and 130 kHz hold.
  EXPECT_EQ(Text(kFirstSize), "640x480");
  EXPECT_EQ(Text(kFirstRefresh), "160Hz");
}

TEST_F(MonitorPage, AnUnansweredKeepDialogRestoresTheModeAndTheKeysAfterFifteenSeconds) {
  BootWith(AbcEdid());
  ASSERT_NE(OpenPage(), nullptr);
  Click(kDetected);
  // This first apply succeeds and gives the stored state that the second one must return to.
  KeepAnyNewMode();
  ApplyAndWait();
  const auto keysBefore = DeviceTree();
  const DEVMODEA before = CurrentMode();
  const auto clockBefore = machine().clock().Now();

  Click(kByHand);
  ChooseOtherRefresh();
  // Only the mode question is answered. The keep dialog gets no script, so its own time limit has
  // to close it.
  ScriptMessageBoxes({IDOK});
  ApplyAndWait();

  // The apply returns only after the dialog has run out, so the machine's clock must have moved on
  // by the whole fifteen seconds.
  EXPECT_GE(machine().clock().Now() - clockBefore, std::chrono::milliseconds(15000));
  EXPECT_EQ(CurrentMode().dmDisplayFrequency, before.dmDisplayFrequency);
  // The whole device key is compared, so a value or key left behind fails the test as surely as
  // one that was changed.
  EXPECT_EQ(DeviceTree(), keysBefore);
  EXPECT_EQ(Limits()->enabled, 0u);
  // The user's choice stays on the page, which is marked changed again.
  EXPECT_TRUE(Checked(kByHand));
  // The page marks itself changed a little after the apply has ended, not within it.
  Wait(200);
  EXPECT_TRUE(ApplyEnabled());
}

TEST_F(MonitorPage, DecliningTheModeQuestionChangesNothing) {
  BootWith(AbcEdid());
  // Both values are stored, so the page starts in the by-hand mode and the click on kCustom below
  // is a real change.
  SetValue("DisableSettings", sim::RegistryValue::Dword(0), MonitorKey());
  SetValue("Autodetect", sim::RegistryValue::Dword(0), MonitorKey());
  ASSERT_NE(OpenPage(), nullptr);
  const auto keysBefore = DeviceTree();
  const auto limitsBefore = Limits();
  Click(kCustom);
  ChooseOtherRefresh();
  // Scripted after the click on kCustom, because that click raises a box of its own, "Monitor
  // limits", which would otherwise use up the answer.
  ScriptMessageBoxes({IDCANCEL});
  ApplyAndWait();
  EXPECT_EQ(DeviceTree(), keysBefore);
  ASSERT_TRUE(limitsBefore);
  // The driver's limits must be as before too: with only the keys compared, limits set too early
  // would go unnoticed.
  EXPECT_EQ(Limits()->enabled, limitsBefore->enabled);
  EXPECT_EQ(Limits()->width, limitsBefore->width);
}

TEST_F(MonitorPage, LimitsOffWritesDisableSettingsAndOpenUserLimits) {
  BootWith(AbcEdid());
  ASSERT_NE(OpenPage(), nullptr);
  Click(kCustom);
  EXPECT_THAT(BoxCaptions(), testing::Contains("Monitor limits"));
  KeepAnyNewMode();
  ApplyAndWait();
  // The two values are stored together: limits off also ends the automatic detection.
  EXPECT_EQ(Dword("DisableSettings", MonitorKey()), 1u);
  EXPECT_EQ(Dword("Autodetect", MonitorKey()), 0u);
  const auto limits = Limits();
  ASSERT_TRUE(limits);
  // Limits off does not switch the driver's user limits off. They are switched on and set wide,
  // 2048x1536 at 100 Hz, so that they replace the monitor's own; after a detection enabled is 0
  // instead.
  EXPECT_EQ(limits->enabled, 1u);
  EXPECT_EQ(limits->width, 2048u);
  EXPECT_EQ(limits->height, 1536u);
  EXPECT_EQ(limits->refresh, 100u);
}

// The table lists each size the miniport offers once, in the reverse of its reports, at the highest rate it has.
TEST_F(MonitorPage, ResolutionTableShowsEachSizeOnceAtItsHighestRate) {
  // Small sizes are held by the 160 Hz and large ones by the 130 kHz: at 2048x1536, 85 Hz would
  // need 1536 * 85 = 130,560 lines a second even without blanking, so 75 Hz is the highest rate
  // listed.
  BootWith(AbcEdid());
  ASSERT_NE(OpenPage(), nullptr);
  // The detected monitor's own limits, 160 Hz and 130 kHz, hold.
  const std::pair<const char*, const char*> rows[] = {
      {"640x480", "160Hz"},  {"800x600", "160Hz"},   {"1024x768", "150Hz"},  {"1152x864", "120Hz"},
      {"1280x960", "120Hz"}, {"1280x1024", "100Hz"}, {"1600x1200", "100Hz"}, {"1792x1344", "90Hz"},
      {"1920x1440", "85Hz"}, {"2048x1536", "75Hz"},
  };
  // All 17 rows are read, because those after the last size must be blank and not hold leftovers.
  for (int k = 0; k < 17; ++k) {
    SCOPED_TRACE(k);
    const bool shown = k < static_cast<int>(std::size(rows));
    EXPECT_EQ(Text(kFirstSize + k), shown ? rows[k].first : "");
    EXPECT_EQ(Text(kFirstRefresh + k), shown ? rows[k].second : "");
  }
}

TEST_F(MonitorPage, StartsInTheModeTheMonitorKeyHolds) {
  // An empty optional means that the value is not stored at all, which the page must tell from a
  // stored 0.
  struct Case {
    std::optional<uint32_t> disable, autodetect;
    int radio;
  };
  // DisableSettings of 1 wins over Autodetect of 1. Autodetect of 0 means by hand even when
  // DisableSettings is missing, and with Autodetect missing the page takes detection as the
  // default.
  for (const Case& each : {Case{1, 1, kCustom}, Case{std::nullopt, 0, kByHand}, Case{0, std::nullopt, kDetected}}) {
    BootWith(AbcEdid());
    SetValue("DriverDesc", sim::RegistryValue::Text("ABC 1234 Colour Monitor"), MonitorKey());
    SetValue("VendorID", sim::RegistryValue::Text(R"(Monitor\ABC1234)"), MonitorKey());
    SetValue("EDID", sim::RegistryValue{REG_BINARY, AbcEdid()}, MonitorKey());
    if (each.disable) SetValue("DisableSettings", sim::RegistryValue::Dword(*each.disable), MonitorKey());
    if (each.autodetect) SetValue("Autodetect", sim::RegistryValue::Dword(*each.autodetect), MonitorKey());
    ASSERT_NE(OpenPage(), nullptr);
    EXPECT_TRUE(Checked(each.radio)) << each.radio;
    // The tree of models to choose from shows only in the by-hand mode.
    EXPECT_EQ(IsWindowVisible(GetDlgItem(page, kModelTree)) != FALSE, each.radio == kByHand);
    // One display: no tabs, no second refresh.
    EXPECT_EQ(SendDlgItemMessageA(page, kTabs, TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kRefreshCombo)));
    if (each.radio == kByHand) {
      EXPECT_EQ(TreeSelection(kModelTree), "ABC 1234 Colour Monitor");
    }
    // Each case boots a machine of its own, so the last one is taken down here. The fixture's
    // teardown still follows after the final case and must bear the second call.
    TearDown();
  }
}

TEST_F(MonitorPage, NoWriteAccessTellsTheUserAndWritesNothing) {
  BootWith(AbcEdid());
  ASSERT_NE(OpenPage(), nullptr);
  // The change is made while the registry still works, so that only the apply meets the failure.
  Click(kDetected);
  const auto keysBefore = DeviceTree();
  FailRegistryWrites();
  ApplyAndWait();
  HealRegistryWrites();
  EXPECT_THAT(BoxCaptions(), testing::Contains("Monitor"));
  EXPECT_EQ(DeviceTree(), keysBefore);
  // Checked by itself because this key lies outside the tree compared above.
  EXPECT_FALSE(Value("LastDetected", kMonitorSelect));
  Wait(200);
  // The changes were not stored, so the page must still offer to apply them.
  EXPECT_TRUE(ApplyEnabled());
}

TEST_F(MonitorPage, DetectionWithoutAnEdidFallsBackToChoosingByHand) {
  // A monitor without an EDID, so there is nothing to detect a model from.
  BootWith({});
  ASSERT_NE(OpenPage(), nullptr);
  Click(kDetected);
  EXPECT_THAT(BoxCaptions(), testing::Contains("Monitor detection"));
  // The click on detection does not hold: the page tells the user and goes to the mode that works
  // without an EDID.
  EXPECT_TRUE(Checked(kByHand));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kModelTree)));
}

TEST_F(MonitorPage, GammaOptionShowsTheStoredGammaWithinItsBounds) {
  // The track bar counts hundredths of a gamma, so 2.5 stands at 250. A stored 5.0 lies out of
  // bounds and the last value is a NaN, which fails every comparison; both show as 100, a gamma of
  // 1.0, and not as the nearest bound.
  for (const auto& [stored, position] :
       {std::pair{5.0f, 100}, std::pair{2.5f, 250}, std::pair{std::bit_cast<float>(0x7FC00000u), 100}}) {
    BootWith(AbcEdid());
    SetValue("ShowGamma", sim::RegistryValue::Dword(1), kMonitorSelect);
    // The registry holds the float's bits in a DWORD, not a rounded number.
    SetValue("DisplayGammaValueR", sim::RegistryValue::Dword(std::bit_cast<uint32_t>(stored)),
             R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)");
    ASSERT_NE(OpenPage(), nullptr);
    EXPECT_EQ(SendDlgItemMessageA(page, kGammaTrackBar, TBM_GETPOS, 0, 0), position) << stored;
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kGammaReset)));
    TearDown();
  }
}

TEST_F(MonitorPage, GammaAloneIsAppliedWithoutAModeQuestion) {
  BootWith(AbcEdid());
  SetValue("ShowGamma", sim::RegistryValue::Dword(1), kMonitorSelect);
  ASSERT_NE(OpenPage(), nullptr);
  // Position 200 is a gamma of 2.0, the value expected in the registry below.
  sim::DragTrackBar(GetDlgItem(page, kGammaTrackBar), 200);
  Wait(0);
  ApplyAndWait();
  EXPECT_EQ(Dword("DisplayGammaValueG", R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)"), std::bit_cast<uint32_t>(2.0f));
  // No answers were scripted: gamma goes in without a mode change, so there must be nothing to
  // ask.
  EXPECT_THAT(BoxCaptions(), testing::Not(testing::Contains("Monitor")));
}

TEST_F(MonitorPage, ACrtAndAFlatPanelGetATabEachWithTheSecondRefreshOnTheSecond) {
  BootWith(AbcEdid(), true);
  ASSERT_NE(OpenPage(), nullptr);
  const HWND tabs = GetDlgItem(page, kTabs);
  ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kRefreshLabel)));
  // The page shows one display at a time, and the detection and apply below act on the second.
  sim::ChooseTab(tabs, 1);
  Wait(0);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kRefreshLabel)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kRefreshCombo)));
  EXPECT_NE(Text(kFirstSize), "");
  Click(kDetected);
  KeepAnyNewMode();
  ApplyAndWait();
  // The flat panel's model is the generic monitor under the panel's own name.
  EXPECT_EQ(TextValue("VendorID", MonitorKey(1)), "*PNP09FF");
  // The second display's value has a 1 after the name, while the first display's has no number.
  EXPECT_TRUE(Value("LastDetected1", kMonitorSelect));
  // The first display was not touched, so the apply must not install a model for it.
  EXPECT_FALSE(Value("DriverDesc", MonitorKey(0)));
}

// The panel runs at 60 Hz: its list holds only what a panel takes, and the rate that it runs at is the one chosen.
TEST_F(MonitorPage, TheFlatPanelsRefreshListOffersItsOwnRatesAndChoosesTheOneItRunsAt) {
  for (const bool limitsOff : {false, true}) {
    SCOPED_TRACE(limitsOff ? "monitor limits off" : "detected");
    TheFlatPanelsRefreshList(limitsOff);
  }
}

// Boots, checks and takes down a machine of its own, so that one test can run it for both
// settings.
void MonitorPage::TheFlatPanelsRefreshList(bool limitsOff) {
  Boot(true, true, [&](sim::MachineConfig& config) {
    config.adapter.monitors.front().edid = AbcEdid();
    // Set in the machine's configuration, so the value is there from the start of the boot, where
    // SetValue would come only after it.
    if (limitsOff) config.registry[MonitorKey(1)]["DisableSettings"] = sim::RegistryValue::Dword(1);
  });
  ASSERT_NE(OpenPage(), nullptr);
  sim::ChooseTab(GetDlgItem(page, kTabs), 1);
  Wait(0);
  const HWND combo = GetDlgItem(page, kRefreshCombo);
  std::vector<uint32_t> rates;
  for (LRESULT i = 0, count = SendMessageA(combo, CB_GETCOUNT, 0, 0); i < count; ++i) {
    // Each entry carries its rate as a number in its item data, so the displayed text need not be
    // parsed.
    rates.push_back(static_cast<uint32_t>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
  }
  ASSERT_FALSE(rates.empty());
  EXPECT_THAT(rates, testing::Each(testing::AllOf(testing::Ge(56u), testing::Le(75u))));
  const LRESULT chosen = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 when nothing is chosen, which would be a wild index on the next line.
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(rates[static_cast<size_t>(chosen)], 60u);
  TearDown();
}

// Item images of a tree: the normal and the selected one.
std::pair<int, int> ItemImages(HWND tree, LRESULT item) {
  TVITEMA request{};
  request.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  request.hItem = reinterpret_cast<HTREEITEM>(item);
  // Preset to -1, so a query that fails is not mistaken for image 0.
  request.iImage = request.iSelectedImage = -1;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&request));
  return {request.iImage, request.iSelectedImage};
}

// How many pixels of a colour the window's picture holds inside a control.
size_t PixelsOfColourIn(HWND window, HWND control, uint32_t colour) {
  const sim::Image picture = sim::PictureOf(window);
  RECT outer{}, inner{};
  GetWindowRect(window, &outer);
  GetWindowRect(control, &inner);
  size_t count = 0;
  for (LONG y = inner.top; y < inner.bottom; ++y) {
    for (LONG x = inner.left; x < inner.right; ++x) {
      // The rectangles are in screen coordinates and the picture starts at the window's corner, so
      // the window's origin is taken off. The comparison adds 1 for each match.
      count += picture.At(uint32_t(x - outer.left), uint32_t(y - outer.top)) == colour;
    }
  }
  return count;
}

TEST_F(MonitorPage, TheTreesShowAManufacturerPictureBesideMakersAndAScreenBesideModels) {
  constexpr uint32_t kScreenBlue = 0x0000B0, kFactoryYellow = 0xF0D000;
  BootWith(AbcEdid());
  // Starts the page in the by-hand mode, where the model tree is visible and can be counted in the
  // picture.
  SetValue("Autodetect", sim::RegistryValue::Dword(0), MonitorKey());
  ASSERT_NE(OpenPage(), nullptr);
  const HWND models = GetDlgItem(page, kModelTree), current = GetDlgItem(page, kCurrentModelTree);
  const auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(models, TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
  ASSERT_NE(images, nullptr);
  // Both trees use one image list: image 0 for manufacturers and image 1 for models.
  EXPECT_EQ(SendMessageA(current, TVM_GETIMAGELIST, TVSIL_NORMAL, 0), reinterpret_cast<LRESULT>(images));
  EXPECT_EQ(ImageList_GetImageCount(images), 2);

  const LRESULT maker = SendMessageA(models, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  ASSERT_NE(maker, 0);
  const LRESULT model = SendMessageA(models, TVM_GETNEXTITEM, TVGN_CHILD, maker);
  ASSERT_NE(model, 0);
  EXPECT_EQ(ItemImages(models, maker), std::pair(0, 0));
  EXPECT_EQ(ItemImages(models, model), std::pair(1, 1));
  // The tree of the current model has no manufacturer level, so its root is already a model and
  // carries the screen.
  EXPECT_EQ(ItemImages(current, SendMessageA(current, TVM_GETNEXTITEM, TVGN_ROOT, 0)), std::pair(1, 1));

  // Makers alone show factories; an opened maker shows its models' screens too. The white around them is the
  // tree's own field.
  for (LRESULT root = maker; root != 0; root = SendMessageA(models, TVM_GETNEXTITEM, TVGN_NEXT, root))
    SendMessageA(models, TVM_EXPAND, TVE_COLLAPSE, root);
  EXPECT_GT(PixelsOfColourIn(page, models, kFactoryYellow), 0u);
  // With every manufacturer closed no model row is drawn, so a single blue pixel would mean a
  // screen beside a manufacturer.
  EXPECT_EQ(PixelsOfColourIn(page, models, kScreenBlue), 0u);
  SendMessageA(models, TVM_EXPAND, TVE_EXPAND, maker);
  EXPECT_GT(PixelsOfColourIn(page, models, kScreenBlue), 0u);
}

TEST_F(MonitorPage, ThroughTheRegistryPipeTheModesAreReadAndLimitsOffIsStored) {
  // The last argument boots without administrator rights, so the page's reads and its apply go
  // through the pipe.
  BootWith(AbcEdid(), false, false);
  SetValue("DisableSettings", sim::RegistryValue::Dword(0), MonitorKey());
  SetValue("Autodetect", sim::RegistryValue::Dword(0), MonitorKey());
  SetValue("DriverDesc", sim::RegistryValue::Text("ABC 1234 Colour Monitor"), MonitorKey());
  SetValue("VendorID", sim::RegistryValue::Text(R"(Monitor\ABC1234)"), MonitorKey());
  SetValue("EDID", sim::RegistryValue{REG_BINARY, AbcEdid()}, MonitorKey());
  ASSERT_NE(OpenPage(), nullptr);
  EXPECT_TRUE(Checked(kByHand));
  EXPECT_EQ(TreeSelection(kModelTree), "ABC 1234 Colour Monitor");
  EXPECT_EQ(Text(kDescription), "ABC 1234 Colour Monitor");

  Click(kCustom);
  KeepAnyNewMode();
  ApplyAndWait();
  // Changing values of an existing monitor key works through the pipe, unlike the installing of a
  // model in the next test.
  EXPECT_EQ(Dword("DisableSettings", MonitorKey()), 1u);
  EXPECT_EQ(Dword("Autodetect", MonitorKey()), 0u);
  EXPECT_EQ(Limits()->enabled, 1u);
}

// Through the pipe a model is installed by way of a key that only an administrator may make: the install fails, the
// monitor key is as it was, and the page stays changed.
TEST_F(MonitorPage, AModelThatCannotBeInstalledThroughThePipeLeavesTheMonitorKey) {
  BootWith(AbcEdid(), false, false);
  // A marker: the detected model would overwrite this description if any part of the install
  // reached the key.
  SetValue("DriverDesc", sim::RegistryValue::Text("Kept"), MonitorKey());
  SetValue("Autodetect", sim::RegistryValue::Dword(1), MonitorKey());
  ASSERT_NE(OpenPage(), nullptr);
  Click(kDetected);
  const auto keysBefore = DeviceTree();
  KeepAnyNewMode();
  ApplyAndWait();
  EXPECT_EQ(DeviceTree(), keysBefore);
  // The key used on the way to an install must not be left over after the failure.
  EXPECT_FALSE(HasKey(R"(SOFTWARE\Monitor_TMP)"));
  EXPECT_FALSE(Value("LastDetected", kMonitorSelect));
  Wait(200);
  EXPECT_TRUE(ApplyEnabled());
}

TEST_F(MonitorPage, ContextHelpNamesTheTopicOfTheControlUnderThePoint) {
  constexpr char kHelpFile[] = R"(C:\WINNT\Help\zrvpmon.hlp)";
  constexpr ULONG_PTR kBase = 0x3000;
  const auto askAbout = [&](int id) {
    const HWND control = GetDlgItem(page, id);
    RECT rect{};
    GetWindowRect(control, &rect);
    // WM_CONTEXTMENU carries screen coordinates; two pixels inside the corner is surely within the
    // control.
    SendMessageA(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), MAKELPARAM(rect.left + 2, rect.top + 2));
  };
  // Every request must name the same file and ask for a pop-up. The topics are returned without
  // their common base, so 0x3001 reads as 1.
  const auto topics = [&] {
    std::vector<ULONG_PTR> asked;
    for (const sim::HelpRequest& request : machine().win32().help().All()) {
      EXPECT_EQ(request.file, kHelpFile);
      EXPECT_EQ(request.command, static_cast<UINT>(HELP_CONTEXTPOPUP));
      asked.push_back(request.data - kBase);
    }
    return asked;
  };

  BootWith(AbcEdid());
  ASSERT_NE(OpenPage(), nullptr);
  askAbout(kModelTree);
  EXPECT_THAT(topics(), testing::IsEmpty()) << "no help file, no help";
  TearDown();

  BootWith(AbcEdid(), true);
  // The file has to exist in the help folder before the page asks for any help, as the first half
  // of the test shows.
  machine().win32().files().Replace(kHelpFile, "help");
  SetValue("ShowHaveDisk", sim::RegistryValue::Dword(0), kMonitorSelect);
  ASSERT_NE(OpenPage(), nullptr);
  // Of these five, kModelTree, kCustom and kDetected give the topics 1, 3 and 6; the two hidden
  // controls add nothing.
  for (const int id : {kModelTree, kCustom, kHaveDisk, kRefreshLabel, kDetected}) askAbout(id);
  sim::ChooseTab(GetDlgItem(page, kTabs), 1);
  Wait(0);
  // The same button has another topic on the second tab: 4 here, 3 on the first. The refresh label
  // is visible now and gives 12.
  askAbout(kCustom);
  askAbout(kRefreshLabel);
  const HWND byHand = GetDlgItem(page, kByHand);
  RECT rect{};
  GetWindowRect(byHand, &rect);
  // F1 help comes as WM_HELP with the control named in the record, and must lead to the same kind
  // of request, here topic 5.
  HELPINFO request{sizeof request, HELPINFO_WINDOW, kByHand, byHand, 0, {rect.left + 2, rect.top + 2}};
  EXPECT_EQ(SendMessageA(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&request)), 0);
  // Have Disk is hidden by its option and the second refresh by the first tab: neither has a topic.
  EXPECT_THAT(topics(), testing::ElementsAre(1u, 3u, 6u, 4u, 12u, 5u));
}

// The head that the test INFs share: a monitor INF with one manufacturer, whose models each test
// adds in a [Disk] section.
constexpr char kDiskInf[] = "[Version]\nSignature=\"$CHICAGO$\"\nClass=Monitor\n[Manufacturer]\nDisk=Disk\n";

TEST_F(MonitorPage, HaveDiskOfOneManufacturerSelectsItsFirstModelAtOnce) {
  BootWith(AbcEdid());
  machine().win32().files().Replace(R"(A:\ONE.INF)",
                                    std::string(kDiskInf) + "[Disk]\n\"Disk One\"=D1\n\"Disk 0\"=D0\n");
  machine().win32().fileDialogs().Script(R"(A:\ONE.INF)");
  ASSERT_NE(OpenPage(), nullptr);
  Click(kHaveDisk);
  // The first model as the tree sorts them, not as the file lists them: "Disk 0" comes before
  // "Disk One".
  EXPECT_EQ(TreeSelection(kModelTree), "Disk 0");
  EXPECT_TRUE(ApplyEnabled());
}

// The stored number of the last copy, and the number that the next copy takes. A stored number is a value that the
// user's registry may hold corrupt: one with the top bit set counts as none, and one past three digits as 999.
class HaveDiskCopies : public MonitorPage, public testing::WithParamInterface<std::pair<uint32_t, int>> {};

TEST_P(HaveDiskCopies, FilesKeptByAnApplyBecomeNumberedCopiesOfTheMonitorInf) {
  const auto [stored, next] = GetParam();
  BootWith(AbcEdid());
  SetValue("LastOEM", sim::RegistryValue::Dword(stored), kMonitorSelect);
  // This model's section sets a MaxResolution of 800,600, by which the test can see that the INF's
  // own settings reached the monitor key.
  machine().win32().files().Replace(R"(A:\ONE.INF)", std::string(kDiskInf) +
                                                         "[Disk]\n\"Disk One\"=D1,DSK0001\n[D1]\nAddReg=R\n[R]\n"
                                                         "HKR,,MaxResolution,,\"800,600\"\n");
  machine().win32().files().Replace(R"(A:\TWO.INF)", std::string(kDiskInf) + "[Disk]\n\"Disk Two\"=D2,DSK0002\n[D2]\n");
  // The wildcard stands for a choice that brings in every INF of the disk, so two files wait for
  // their numbers.
  machine().win32().fileDialogs().Script(R"(A:\*.inf)");
  ASSERT_NE(OpenPage(), nullptr);
  Click(kByHand);
  Click(kHaveDisk);
  // The button that leads back to the standard list appears once the tree shows a disk's models.
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, kStandardList)));
  const HTREEITEM model = FindModel("Disk One");
  ASSERT_NE(model, nullptr);
  sim::ChooseTreeItem(GetDlgItem(page, kModelTree), model);
  Wait(0);
  KeepAnyNewMode();
  ApplyAndWait();
  EXPECT_EQ(TextValue("DriverDesc", MonitorKey()), "Disk One");
  EXPECT_EQ(TextValue("MaxResolution", MonitorKey()), "800,600");
  // The path recorded is the disk's, not that of the numbered copy.
  EXPECT_EQ(TextValue("InfPath", MonitorKey()), R"(A:\ONE.INF)");
  // The file added last takes the first new number.
  const auto copy = [&](int number) {
    return machine().win32().files().Contents(R"(C:\WINNT\INF\MONITOR.)" + std::to_string(number));
  };
  // With a stored number of 1, TWO.INF becomes MONITOR.2 and ONE.INF becomes MONITOR.3, and 3 is
  // stored as the new last number.
  EXPECT_EQ(copy(next), machine().win32().files().Contents(R"(A:\TWO.INF)"));
  EXPECT_EQ(copy(next + 1), machine().win32().files().Contents(R"(A:\ONE.INF)"));
  EXPECT_EQ(Dword("LastOEM", kMonitorSelect), static_cast<uint32_t>(next + 1));
}

// 1 is followed by 2. 0xFFFFFFF0 has its top bit set and counts as none, so numbering starts at 0.
// 0x7FFFFFFF is read as 999, so the next copy takes 1000.
INSTANTIATE_TEST_SUITE_P(Stored, HaveDiskCopies,
                         testing::Values(std::pair(1u, 2), std::pair(0xFFFFFFF0u, 0), std::pair(0x7FFFFFFFu, 1000)));

// A corrupt number reads as the largest that a copy's extension holds: the copies up to it are all in the list.
TEST_F(MonitorPage, TheStandardListHoldsTheCopiesUpToTheLargestNumberAnExtensionHolds) {
  BootWith(AbcEdid());
  SetValue("LastOEM", sim::RegistryValue::Dword(0x7FFFFFFF), kMonitorSelect);
  // No file exists between 0 and 999, so the list must pass over gaps and not stop at the first
  // missing number; 1000 lies just past the end.
  for (const int number : {0, 999, 1000}) {
    machine().win32().files().Replace(R"(C:\WINNT\INF\MONITOR.)" + std::to_string(number),
                                      std::string(kDiskInf) + "[Disk]\n\"Copy " + std::to_string(number) + "\"=C\n");
  }
  ASSERT_NE(OpenPage(), nullptr);
  Click(kByHand);
  // The copies come in addition to the models of the standard monitor INF.
  EXPECT_NE(FindModel("ABC 1234 Colour Monitor"), nullptr);
  EXPECT_NE(FindModel("Copy 0"), nullptr);
  EXPECT_NE(FindModel("Copy 999"), nullptr);
  EXPECT_EQ(FindModel("Copy 1000"), nullptr);
}

TEST_F(MonitorPage, EachDisplayIsJudgedByItsOwnRecordsWhenApplied) {
  BootWith(AbcEdid(), true);
  // Display 0 was set by hand to one model; the user picks another there, then turns to the second display.
  SetValue("DriverDesc", sim::RegistryValue::Text("ABC 2000 Colour Monitor"), MonitorKey());
  SetValue("VendorID", sim::RegistryValue::Text(R"(Monitor\ABC2000)"), MonitorKey());
  SetValue("InfSection", sim::RegistryValue::Text("ABC2000.Install"), MonitorKey());
  SetValue("EDID", sim::RegistryValue{REG_BINARY, AbcEdid()}, MonitorKey());
  SetValue("Autodetect", sim::RegistryValue::Dword(0), MonitorKey());
  ASSERT_NE(OpenPage(), nullptr);
  ASSERT_TRUE(Checked(kByHand));
  const HTREEITEM model = FindModel("ABC 1234 Colour Monitor");
  ASSERT_NE(model, nullptr);
  sim::ChooseTreeItem(GetDlgItem(page, kModelTree), model);
  Wait(0);
  // The apply now comes while the other display is on show, so the change to display 0 must be
  // found from that display's own records and not from the visible controls.
  sim::ChooseTab(GetDlgItem(page, kTabs), 1);
  Wait(0);
  KeepAnyNewMode();
  ApplyAndWait();
  EXPECT_EQ(TextValue("DriverDesc", MonitorKey()), "ABC 1234 Colour Monitor");
  // The newly chosen model was really installed, not only its name replaced.
  EXPECT_EQ(TextValue("MaxResolution", MonitorKey()), "1280,1024");
}

// The desktop's size is one that both mode lists hold, so a model chosen by hand keeps it: only the refresh rate may
// change.
TEST_F(MonitorPage, AModelChosenByHandKeepsADesktopSizeThatTheMonitorAllows) {
  BootWith(AbcEdid());
  // With no model stored, this is enough to start the page in the by-hand mode.
  SetValue("Autodetect", sim::RegistryValue::Dword(0), MonitorKey());
  ASSERT_NE(OpenPage(), nullptr);
  const DEVMODEA before = CurrentMode();
  const HTREEITEM model = FindModel("ABC 1234 Colour Monitor");
  ASSERT_NE(model, nullptr);
  sim::ChooseTreeItem(GetDlgItem(page, kModelTree), model);
  Wait(0);
  KeepAnyNewMode();
  ApplyAndWait();
  EXPECT_EQ(TextValue("DriverDesc", MonitorKey()), "ABC 1234 Colour Monitor");
  // Only the size is compared, since the refresh rate may have had to follow the model.
  EXPECT_EQ(CurrentMode().dmPelsWidth, before.dmPelsWidth);
  EXPECT_EQ(CurrentMode().dmPelsHeight, before.dmPelsHeight);
}

// The model's INF allows 1280x1024 at most and 55-75 Hz: the table, the refresh list and the mode that the apply sets
// keep within that, and the monitor is never sent more.
TEST_F(MonitorPage, AModelChosenByHandNarrowsTheAllowedModesAndTheAppliedRefresh) {
  BootWith(AbcEdid());
  SetValue("Autodetect", sim::RegistryValue::Dword(0), MonitorKey());
  ASSERT_NE(OpenPage(), nullptr);
  const HTREEITEM model = FindModel("ABC 1234 Colour Monitor");
  ASSERT_NE(model, nullptr);
  sim::ChooseTreeItem(GetDlgItem(page, kModelTree), model);
  Wait(0);
  std::vector<std::string> sizes, rates;
  // The rows are filled without gaps, so the first blank one ends the list.
  for (int k = 0; k < 17 && !Text(kFirstSize + k).empty(); ++k) {
    sizes.push_back(Text(kFirstSize + k));
    rates.push_back(Text(kFirstRefresh + k));
  }
  EXPECT_THAT(sizes, testing::ElementsAre("640x480", "800x600", "1024x768", "1152x864", "1280x960", "1280x1024"));
  EXPECT_THAT(rates, testing::Each(testing::Eq("75Hz")));

  KeepAnyNewMode();
  ApplyAndWait();
  EXPECT_EQ(TextValue("MaxResolution", MonitorKey()), "1280,1024");
  const DEVMODEA applied = CurrentMode();
  EXPECT_LE(applied.dmPelsWidth, 1280u);
  EXPECT_GE(applied.dmDisplayFrequency, 55u);
  EXPECT_LE(applied.dmDisplayFrequency, 75u);
  // Reads what the board actually sends to the monitor, which may differ from the mode that the
  // system reports.
  const sim::DisplayMode shown = machine().adapter().Mode(0);
  // Half a hertz of room, because a real pixel clock rarely gives a round rate.
  EXPECT_LE(shown.refresh, 75.5);
  // The pixel clock divided by the pixels of a whole line gives lines per second. 1280x1024 at 75
  // Hz runs at about 80 kHz, so the bound leaves a little room above it.
  EXPECT_LE(shown.pixelClock / shown.horizontalTotal, 80'500.0);

  // Another mode asked of the system afterwards is held to the monitor too.
  DEVMODEA fast = applied;
  fast.dmPelsWidth = 1024;
  fast.dmPelsHeight = 768;
  fast.dmDisplayFrequency = 200;
  fast.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  // The result is not looked at: the system may refuse the mode or lower its rate, as long as the
  // board's output stays within the monitor's range.
  ChangeDisplaySettingsA(&fast, 0);
  EXPECT_LE(machine().adapter().Mode(0).refresh, 75.5);
}

// With a flat panel beside it, the monitor has a desktop of its own, which the second controller drives.
TEST_F(MonitorPage, TheSecondDesktopsPageListsItsMonitorsModes) {
  BootWith(AbcEdid(), true);
  ASSERT_NE(Open("zrvpmon", R"(\\.\DISPLAY2)"), nullptr);
  Wait(200);
  EXPECT_EQ(Text(kFirstSize), "640x480");
  EXPECT_EQ(Text(kFirstRefresh), "160Hz");
  std::string largest;
  // Sizes are listed from small to large, so the last row that is not blank holds the largest.
  for (int k = 0; k < 17 && !Text(kFirstSize + k).empty(); ++k) largest = Text(kFirstSize + k);
  EXPECT_EQ(largest, "2048x1536");
}

TEST_F(MonitorPage, HaveDiskWithoutAMonitorInfReturnsToTheStandardList) {
  BootWith(AbcEdid());
  // A well-formed INF, but of the printer class, so the disk offers no monitor model.
  machine().win32().files().Replace(R"(A:\README.INF)", "[Version]\nSignature=\"$CHICAGO$\"\nClass=Printer\n");
  machine().win32().fileDialogs().Script(R"(A:\*.inf)");
  ASSERT_NE(OpenPage(), nullptr);
  Click(kHaveDisk);
  EXPECT_THAT(BoxCaptions(), testing::Contains("Have Disk"));
  // The way back to the standard list is hidden because the page is already showing that list
  // again.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kStandardList)));
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// Runs the entry points that the page's module offers to rundll32, with no page open.
class MonitorEntries : public MonitorPage {
 protected:
  void Run(const std::string& command) {
    const auto parsed = sim::ParseRunDll(command);
    ASSERT_TRUE(parsed);
    // An empty result means that the command was found and ran.
    EXPECT_EQ(sim::RunDll(*parsed), std::nullopt);
  }
};

TEST_F(MonitorEntries, ReloadSchedulesTheDetectionForTheNextLogOn) {
  BootWith(AbcEdid());
  Run("rundll32 zrvpmon.dll,ReloadPnPDetection");
  // Windows runs a RunOnce command one time, at the next log-on, so the detection itself is only
  // scheduled here.
  EXPECT_EQ(TextValue("QVLZEDetectPnPMonitor", R"(SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce)"),
            "rundll32 zrvpmon.dll,MonitorDetect");
}

TEST_F(MonitorEntries, DetectionInstallsAChangedMonitorAndLeavesAKnownOne) {
  BootWith(AbcEdid());
  Run("rundll32 zrvpmon.dll,MonitorDetect");
  EXPECT_EQ(TextValue("DriverDesc", MonitorKey()), "ABC 1234 Colour Monitor");
  EXPECT_EQ(TextValue("LastDetected", kMonitorSelect), "ABC1234");
  EXPECT_EQ(Value("EDID", MonitorKey())->data, AbcEdid());
  EXPECT_EQ(Dword("DisableSettings", MonitorKey()), 0u);
  // Nor may the detection leave a saved copy of the monitor key behind.
  EXPECT_FALSE(HasKey(DeviceKey() + R"(\MonSave0)"));

  // Detected again with the same monitor: nothing is installed.
  SetValue("DriverDesc", sim::RegistryValue::Text("Kept"), MonitorKey());
  // The stored EDID equals the monitor's, so the marker set above must survive; an install would
  // write the model's name over it.
  Run("rundll32 zrvpmon.dll,MonitorDetect");
  EXPECT_EQ(TextValue("DriverDesc", MonitorKey()), "Kept");
}

TEST_F(MonitorEntries, DetectionLeavesADisplayChosenByHand) {
  BootWith(AbcEdid());
  SetValue("Autodetect", sim::RegistryValue::Dword(0), MonitorKey());
  Run("rundll32 zrvpmon.dll,MonitorDetect");
  // A stored Autodetect of 0 keeps the display as the user set it, although the monitor would be
  // recognised.
  EXPECT_FALSE(Value("DriverDesc", MonitorKey()));
  EXPECT_FALSE(Value("LastDetected", kMonitorSelect));
}

// The board's two displays are a pair for the high-resolution monitor, but neither offers the mode of its halves:
// the dialog does not show and nothing is changed.
TEST_F(MonitorEntries, TheHighResolutionDialogStaysAwayWithoutAModeForBothHalves) {
  BootWith(AbcEdid(), true);
  bool shown = false;
  // If the dialog does show, it is noted and closed at once, so the test fails at the check below
  // instead of waiting for an answer.
  machine().win32().dialogs().Script([&] {
    shown = true;
    EndDialog(GetActiveWindow(), IDCANCEL);
  });
  const auto pruningBefore = Value("PruningMode");
  const DEVMODEA before = CurrentMode();
  Run("rundll32 zrvpmon.dll,DetectHighResMonitor");
  EXPECT_FALSE(shown);
  EXPECT_EQ(Value("PruningMode"), pruningBefore);
  EXPECT_EQ(CurrentMode().dmPelsWidth, before.dmPelsWidth);
  EXPECT_EQ(CurrentMode().dmPelsHeight, before.dmPelsHeight);
  EXPECT_FALSE(Value("HighResEnabled", kMonitorSelect));
}

}  // namespace
}  // namespace zrv::test
