/*
 * Tests property sheets with two pages, and the display panel that gathers pages from registered
 * extensions. RunSheet queues the person's steps and then opens the sheet, which blocks until it
 * is closed. Meanwhile PageProcedure logs each notification and answers it as the shared Pages
 * record says, so a test can change the answers between clicks. The Panel tests work on the
 * simulated registry, where extensions are listed and settings end up.
 */
#include <commctrl.h>

#include "platform/win32/controls/person.h"
#include "platform/win32/controls/property_sheets.h"
#include "platform/win32/shell/display_panel.h"
#include "tests/platform/dialogs/resources/test_resources.h"
#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using namespace resources;
using testing::ElementsAre;
using testing::IsEmpty;

// What the pages heard, as "PAGE NOTIFICATION", and how the test wants them to answer.
struct Pages {
  std::vector<std::string> heard;
  // Sent back for PSN_APPLY; PSNRET_INVALID_NOCHANGEPAGE makes the page refuse.
  LRESULT applyAnswer = PSNRET_NOERROR;
  // Sent back for PSN_KILLACTIVE, where TRUE refuses to let the page go.
  LRESULT killAnswer = FALSE;
  // When set, a page that is applied also asks the sheet for a restart, which changes what
  // PropertySheetA returns.
  bool restart = false;
  // The numbers of the released pages, in order, including pages that were never shown.
  std::vector<std::string> released;
};
Pages* pages = nullptr;

// Codes without a name here come out as numbers, so an unexpected notification still shows up in a
// comparison.
std::string NameOf(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "active";
    case PSN_KILLACTIVE: return "leave";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_QUERYCANCEL: return "cancel?";
    default: return std::to_string(static_cast<int>(code));
  }
}

INT_PTR PageProcedure(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto& description = *reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
    // Only WM_INITDIALOG brings the page description, so its number is kept in the window for
    // later notifications.
    SetWindowLongPtrA(page, DWLP_USER, description.lParam);
    pages->heard.push_back(std::to_string(description.lParam) + " init");
    return TRUE;
  }
  if (message == WM_COMMAND) {
    // Tells the sheet that this page has changes, which is what enables Apply.
    SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return TRUE;
  }
  if (message != WM_NOTIFY) return FALSE;
  const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
  // The window, not the record, knows the page number, because both pages share this procedure.
  const LONG_PTR number = GetWindowLongPtrA(page, DWLP_USER);
  pages->heard.push_back(std::to_string(number) + " " + NameOf(header.code));
  LRESULT answer = 0;
  if (header.code == PSN_APPLY) {
    answer = pages->applyAnswer;
    if (pages->restart) SendMessageA(GetParent(page), PSM_RESTARTWINDOWS, 0, 0);
  }
  if (header.code == PSN_KILLACTIVE) answer = pages->killAnswer;
  // A dialog procedure's return value only says that the message was handled. The real answer has
  // to be left in DWLP_MSGRESULT.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
  return TRUE;
}

UINT PageCallback(HWND, UINT message, PROPSHEETPAGEA* page) {
  if (message == PSPCB_RELEASE) pages->released.push_back(std::to_string(page->lParam));
  // The result matters when the page is about to be created, where 0 would prevent it.
  return 1;
}

class Sheets : public PlainDisplayTest {
 protected:
  Sheets() { pages = &record; }
  ~Sheets() override { pages = nullptr; }

  // Describes a page, while the overload further down finds the window of the one shown. Without
  // PSP_USECALLBACK the callback would be ignored and released would stay empty.
  PROPSHEETPAGEA Page(WORD id, LPARAM number) {
    PROPSHEETPAGEA page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_USECALLBACK;
    page.hInstance = library;
    page.pszTemplate = MAKEINTRESOURCEA(id);
    page.pfnDlgProc = PageProcedure;
    page.lParam = number;
    page.pfnCallback = PageCallback;
    return page;
  }

  // Shows a sheet with pages 1 and 2 and returns the result of PropertySheetA. If the steps run
  // out while the sheet is still open, it is cancelled.
  INT_PTR RunSheet(std::vector<std::function<void(HWND sheet)>> steps) {
    const PROPSHEETPAGEA descriptions[] = {Page(kFirstPage, 1), Page(kSecondPage, 2)};
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.pszCaption = "Sheet";
    header.nPages = 2;
    header.ppsp = descriptions;
    for (auto& step : steps) {
      // Each step is queued with its own copy and looks up the sheet only when it runs, since the
      // window doesn't exist yet at this point.
      machine.win32().dialogs().Script([step] { step(GetActiveWindow()); });
    }
    return PropertySheetA(&header);
  }

  static HWND Page(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  static void Turn(HWND sheet, int index) { sim::ChooseTab(GetDlgItem(sheet, sim::kSheetTabs), index); }
  // The button's state shows whether the sheet holds changes that have not been applied.
  static bool CanApply(HWND sheet) { return IsWindowEnabled(GetDlgItem(sheet, sim::kApplyButton)); }

  Pages record;
  HINSTANCE library = LoadLibraryA(kLibrary);
};

TEST_F(Sheets, ApplyReachesEveryMadePageAfterTheShownOneLetsGo) {
  const INT_PTR result = RunSheet({
      [](HWND sheet) { EXPECT_FALSE(CanApply(sheet)); },
      [](HWND sheet) { sim::ClickButton(GetDlgItem(Page(sheet), kOptionCheck)); },
      [](HWND sheet) {
        EXPECT_TRUE(CanApply(sheet));
        Turn(sheet, 1);
      },
      [](HWND sheet) { sim::ClickButton(GetDlgItem(sheet, sim::kApplyButton)); },
      [](HWND sheet) {
        EXPECT_FALSE(CanApply(sheet));
        sim::ClickButton(GetDlgItem(sheet, IDCANCEL));
      },
  });
  // The sheet was closed with Cancel, but changes had been applied before, so the result is 1 and
  // not 0.
  EXPECT_EQ(result, 1);
  // Page 2 is made only when it is turned to. Apply first asks the shown page to let go ("2
  // leave") and then goes through the pages from the first.
  EXPECT_THAT(record.heard, ElementsAre("1 init", "1 active", "1 leave", "2 init", "2 active", "2 leave", "1 apply",
                                        "2 apply", "1 cancel?", "2 cancel?", "1 reset", "2 reset"));
  EXPECT_THAT(record.released, ElementsAre("1", "2"));
}

TEST_F(Sheets, APageThatRefusesKeepsTheSheetWhereItIs) {
  // The first turn is refused, so the tab stays at 0 and page 2 is never made.
  record.killAnswer = TRUE;
  const INT_PTR result = RunSheet({
      [](HWND sheet) {
        Turn(sheet, 1);
        EXPECT_EQ(SendMessageA(GetDlgItem(sheet, sim::kSheetTabs), TCM_GETCURSEL, 0, 0), 0);
        // The step captures nothing and reaches the record through the global pointer.
        pages->killAnswer = FALSE;
        pages->applyAnswer = PSNRET_INVALID_NOCHANGEPAGE;
        sim::ClickButton(GetDlgItem(sheet, IDOK));
        EXPECT_TRUE(IsWindowVisible(sheet));  // The refused OK leaves it open.
        pages->applyAnswer = PSNRET_NOERROR;
        pages->restart = true;
        sim::ClickButton(GetDlgItem(sheet, IDOK));
      },
  });
  // The restart asked for during the second OK replaces the usual result.
  EXPECT_EQ(result, ID_PSRESTARTWINDOWS);
  // The three leaves are the refused turn and the two OKs; only the OKs go on to apply.
  EXPECT_THAT(record.heard, ElementsAre("1 init", "1 active", "1 leave", "1 leave", "1 apply", "1 leave", "1 apply"));
}

TEST_F(Sheets, NobodyAtTheScreenCancelsTheSheet) {
  EXPECT_EQ(RunSheet({}), 0);
  EXPECT_THAT(record.heard, ElementsAre("1 init", "1 active", "1 cancel?", "1 reset"));
  // Page 2 was never made and heard nothing, yet its description is released as well.
  EXPECT_THAT(record.released, ElementsAre("1", "2"));
}

TEST_F(Sheets, APageThatIsNeverAddedIsDestroyedByItsMaker) {
  PROPSHEETPAGEA description = Page(kFirstPage, 5);
  UINT references = 0;
  // The counter is 1 while the page exists and drops back when it is destroyed.
  description.pcRefParent = &references;
  const HPROPSHEETPAGE page = CreatePropertySheetPageA(&description);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(references, 1u);
  EXPECT_TRUE(DestroyPropertySheetPage(page));
  EXPECT_EQ(references, 0u);
  EXPECT_THAT(record.released, ElementsAre("5"));
  // A size too small for the structure is refused, and no page is made.
  description.dwSize = 4;
  EXPECT_EQ(CreatePropertySheetPageA(&description), nullptr);
}

class Panel : public PlainDisplayTest {
 protected:
  // 0xFFFF stands for a value that is missing or not a number, so a failed lookup can't be taken
  // for a setting of 0 or 1.
  static DWORD Setting(const char* name) {
    const auto value = sim::Machine::Current().registry().Get(R"(USER\Panel\Settings)", name);
    return value ? value->AsDword().value_or(0xFFFF) : 0xFFFF;
  }
};

TEST_F(Panel, TheTestPageShowsTheDevicesModesAndKeepsWhatThePersonSets) {
  {
    sim::DisplayPanel panel(R"(\\.\DISPLAY1)");
    EXPECT_THAT(panel.Problems(), IsEmpty());
    ASSERT_NE(panel.Sheet(), nullptr);
    const HWND page = panel.ShowPage("Settings");
    ASSERT_NE(page, nullptr);
    char text[64] = {};
    // These control numbers belong to the panel's test page. Some also occur in test_resources.h,
    // where they mean other controls.
    GetDlgItemTextA(page, 1003, text, sizeof text);
    EXPECT_STREQ(text, "64 by 48 pixels");  // The plain display's mode.
    const HWND slider = GetDlgItem(page, 1002);
    // Positions run from 0 to 2, one for each of three modes. Position 1 is 80 by 60 and is what
    // "Area" holds later.
    EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 2);

    sim::DragTrackBar(slider, 1);
    GetDlgItemTextA(page, 1003, text, sizeof text);
    EXPECT_STREQ(text, "80 by 60 pixels");
    sim::ClickButton(GetDlgItem(page, 1004));
    sim::ClickButton(GetDlgItem(page, 1006));
    sim::ClickButton(GetDlgItem(panel.Sheet(), sim::kApplyButton));
  }
  // The panel is gone by now, so the settings have to have reached the registry and not just the
  // page.
  EXPECT_EQ(Setting("Area"), 1u);
  EXPECT_EQ(Setting("Extend"), 1u);
  EXPECT_EQ(Setting("LargeFonts"), 1u);
}

TEST_F(Panel, ABrokenExtensionIsReportedAndTheOthersStillShow) {
  sim::Registry& registry = machine.registry();
  const std::string broken = std::string(sim::kPanelExtensions) + R"(\Broken)";
  registry.Set(broken, "Library", sim::RegistryValue::Text("no_such_library.dll"));
  registry.Set(broken, "ClassId", sim::RegistryValue::Text("{D5744004-E0B5-11CF-9419-0000C01BA164}"));
  const std::string good = std::string(sim::kPanelExtensions) + R"(\Sample)";
  registry.Set(good, "Library", sim::RegistryValue::Text(sim::kTestPageLibrary));
  registry.Set(good, "ClassId", sim::RegistryValue::Text("{00000000-0000-0000-0000-000000000001}"));
  registry.Set(std::string(sim::kPanelExtensions) + R"(\Unreadable)", "ClassId",
               sim::RegistryValue::Text("{nonsense}"));

  sim::DisplayPanel panel(R"(\\.\DISPLAY2)");
  // The entry with the unreadable class id gives neither a problem nor a page; only the library
  // that fails to load is named.
  EXPECT_THAT(panel.Problems(), ElementsAre("Broken: no_such_library.dll does not load"));
  EXPECT_THAT(panel.PageOwners(), ElementsAre("Sample"));
  // The name was registered as "Sample", so the lookup ignores case.
  EXPECT_NE(panel.ShowPage("sample"), nullptr);
}

TEST_F(Panel, TheDataObjectHandsOverTheDeviceNameAsWideText) {
  IDataObject* data = sim::NewDisplayDeviceData(R"(\\.\DISPLAY2)");
  FORMATETC format = {static_cast<CLIPFORMAT>(RegisterClipboardFormatA("display device")), nullptr, DVASPECT_CONTENT,
                      -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(medium.hGlobal))), u"\\\\.\\DISPLAY2");
  // 12 characters and the terminating null, at 2 bytes each, make 26.
  EXPECT_EQ(GlobalSize(medium.hGlobal), 26u);
  // The medium has to be released before the structure is used for another request.
  ReleaseStgMedium(&medium);
  format.cfFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Other"));
  EXPECT_EQ(data->GetData(&format, &medium), DV_E_FORMATETC);
  // 0 means that the test held the last reference.
  EXPECT_EQ(data->Release(), 0u);
  EXPECT_EQ(sim::ParseClassId("{D5744004-E0B5-11CF-9419-0000C01BA164}")->Data4[7], 0x64);
  // One digit short, so there is no result.
  EXPECT_FALSE(sim::ParseClassId("{D5744004-E0B5-11CF-9419-0000C01BA16}"));
}

}  // namespace
}  // namespace zrv::test
