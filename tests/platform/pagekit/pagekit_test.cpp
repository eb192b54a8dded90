/*
 * Shows one property page in a real sheet and follows its two members into the controls and back.
 * A script plays the person while PropertySheetA runs: it changes both controls, has one apply
 * refused and then lets the second close the sheet.
 */
#include <pagekit.h>

#include "platform/win32/controls/person.h"
#include "platform/win32/controls/property_sheets.h"
#include "tests/platform/dialogs/resources/test_resources.h"
#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using namespace resources;

// A page whose two members follow its check box and track bar, and which counts what it applies.
class OptionPage final : public pagekit::PropertyPage {
 public:
  OptionPage() : PropertyPage(kFirstPage) {}

  int option = BST_CHECKED;
  int level = 40;
  int applied = 0;
  bool refuse = false;

 protected:
  // The same two lines serve both directions, filling the controls from the members and the
  // members from the controls.
  void DoDataExchange(pagekit::DataExchange& exchange) override {
    exchange.Check(kOptionCheck, option);
    exchange.Slider(kLevelSlider, level);
  }
  BOOL OnInitDialog() override {
    // The range is set before the base class's handler, so it is in place for whatever that does
    // with the slider.
    SendMessageA(Item(kLevelSlider), TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    return PropertyPage::OnInitDialog();
  }
  bool OnCommand(WORD id, WORD code, HWND) override {
    // Only a click on the check box marks the page as changed; moving the slider does not.
    if (id == kOptionCheck && code == BN_CLICKED) SetModified();
    return true;
  }
  BOOL OnApply() override {
    if (refuse) return FALSE;
    ++applied;
    return TRUE;
  }
};

using PageKit = PlainDisplayTest;

TEST_F(PageKit, APageShowsItsMembersAndTakesBackWhatThePersonChanged) {
  pagekit::Application application;
  application.SetInstance(LoadLibraryA(kLibrary));
  OptionPage page;
  // The script is only handed over here. Its checks run once the sheet is open.
  machine.win32().dialogs().Script([&] {
    EXPECT_EQ(SendMessageA(page.Item(kLevelSlider), TBM_GETPOS, 0, 0), 40);
    EXPECT_EQ(IsDlgButtonChecked(page.Window(), kOptionCheck), BST_CHECKED);
    sim::ClickButton(page.Item(kOptionCheck));
    sim::DragTrackBar(page.Item(kLevelSlider), 75);
    // The refusing OnApply returns before it counts, so two clicks on OK leave applied at 1.
    page.refuse = true;
    const HWND sheet = GetParent(page.Window());
    sim::ClickButton(GetDlgItem(sheet, IDOK));
    EXPECT_FALSE(sim::IsSheetClosed(sheet));  // The refused apply keeps it open.
    page.refuse = false;
    sim::ClickButton(GetDlgItem(sheet, IDOK));
  });
  const HPROPSHEETPAGE handle = CreatePropertySheetPageA(&page.Description());
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  header.nPages = 1;
  HPROPSHEETPAGE pages[] = {handle};
  header.phpage = pages;
  EXPECT_EQ(PropertySheetA(&header), 1);
  EXPECT_EQ(page.option, BST_UNCHECKED);
  EXPECT_EQ(page.level, 75);
  EXPECT_EQ(page.applied, 1);
  EXPECT_EQ(page.Window(), nullptr);
}

}  // namespace
}  // namespace zrv::test
