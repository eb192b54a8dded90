/*
 * Runs dialogs from the test resource library and checks their creation, keyboard order, results
 * and control calls. A modal dialog blocks its caller, so a test queues the person's actions with
 * Then before opening it, and the dialog carries them out while it waits. ChoiceProcedure logs
 * what it gets into the fixture's record through the global seen pointer, and the tests compare
 * that log once the dialog is over.
 */
#include <commctrl.h>

#include "platform/win32/controls/person.h"
#include "tests/platform/dialogs/resources/test_resources.h"
#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using namespace resources;
using testing::ElementsAre;

struct Seen {
  std::vector<std::string> events;
  LPARAM initParameter = 0;
};
// The dialog procedure has no access to the fixture, so it writes through this pointer, which is
// valid only while a Dialogs test exists.
Seen* seen = nullptr;

INT_PTR ChoiceProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    seen->initParameter = lParam;
    seen->events.push_back("init");
    // TRUE leaves the first focus to the dialog manager, which the modal test relies on when it
    // finds the first radio focused.
    return TRUE;
  }
  // Only clicks are logged, so an edit's change notifications don't appear among the events.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    seen->events.push_back("clicked " + std::to_string(LOWORD(wParam)));
    // 42 differs from IDOK, so a caller that gets 42 has the value given to EndDialog and not the
    // button's id.
    if (LOWORD(wParam) == IDOK) EndDialog(dialog, 42);
    if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (message == WM_TIMER) {
    seen->events.push_back("timer");
    EndDialog(dialog, 15);
    return TRUE;
  }
  return FALSE;
}

class Dialogs : public PlainDisplayTest {
 protected:
  Dialogs() { seen = &record; }
  ~Dialogs() override { seen = nullptr; }

  // The person's next action while a modal dialog waits.
  void Then(std::function<void()> action) { machine.win32().dialogs().Script(std::move(action)); }
  static HWND Foreground() { return GetActiveWindow(); }

  Seen record;
  HINSTANCE library = LoadLibraryA(kLibrary);
};

TEST_F(Dialogs, AModalDialogIsMadeFromItsTemplateAndEndsWithWhatEndDialogGives) {
  ASSERT_NE(library, nullptr);
  const HWND owner = ShowNewWindow({0, 0, 40, 40});
  Then([&] {
    const HWND dialog = Foreground();
    // The owner is disabled while its modal dialog is open and has to be enabled again afterwards,
    // which is checked below.
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kFirstRadio));
    // The template's order is the keyboard's, and a disabled control is no stop.
    EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, kOtherRadio), FALSE), GetDlgItem(dialog, IDOK));
    sim::ClickButton(GetDlgItem(dialog, kSecondRadio));
    sim::ClickButton(GetDlgItem(dialog, kFirstRadio));
    // This radio starts a group of its own in the template, so checking it leaves the first one
    // checked.
    sim::ClickButton(GetDlgItem(dialog, kOtherRadio));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kFirstRadio), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kSecondRadio), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kOtherRadio), BST_CHECKED);
    // The edit is disabled, so the click has no effect and the log goes straight from 1003 to 1.
    sim::ClickButton(GetDlgItem(dialog, kNameEdit));
    sim::ClickButton(GetDlgItem(dialog, IDOK));
  });
  EXPECT_EQ(DialogBoxParamA(library, MAKEINTRESOURCEA(kChoiceDialog), owner, ChoiceProcedure, 77), 42);
  EXPECT_EQ(record.initParameter, 77);
  EXPECT_THAT(record.events, ElementsAre("init", "clicked 1002", "clicked 1001", "clicked 1003", "clicked 1"));
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST_F(Dialogs, NobodyAtTheScreenCancelsAModalDialogUnlessATimerIsComing) {
  // With no action queued, the dialog is cancelled like a press of Cancel, which is the "clicked
  // 2". The text "#100" names the template by number, as MAKEINTRESOURCEA does.
  EXPECT_EQ(DialogBoxParamA(library, "#100", nullptr, ChoiceProcedure, 0), IDCANCEL);
  EXPECT_THAT(record.events, ElementsAre("init", "clicked 2"));

  record.events.clear();
  const sim::Duration start = machine.clock().Now();
  // A pending timer keeps the dialog open. The simulated clock moves on to the moment it is due,
  // so the 15 seconds pass to within a millisecond.
  Then([&] { SetTimer(Foreground(), 1, 15'000, nullptr); });
  EXPECT_EQ(DialogBoxParamA(library, MAKEINTRESOURCEA(kChoiceDialog), nullptr, ChoiceProcedure, 0), 15);
  EXPECT_THAT(record.events, ElementsAre("init", "timer"));
  EXPECT_GE(machine.clock().Now() - start, std::chrono::milliseconds(15'000));
  EXPECT_LT(machine.clock().Now() - start, std::chrono::milliseconds(15'001));
}

TEST_F(Dialogs, MissingTemplatesAndResourcesFail) {
  EXPECT_EQ(DialogBoxParamA(library, MAKEINTRESOURCEA(999), nullptr, ChoiceProcedure, 0), -1);
  // A null module is not the library, so the template isn't found there.
  EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kChoiceDialog), nullptr, ChoiceProcedure, 0), nullptr);
  char text[64] = "stale";
  EXPECT_EQ(LoadStringA(library, kGreeting, text, sizeof text), 24);
  EXPECT_STREQ(text, "Hello from the resources");
  // The size includes the terminating null, so 6 leaves room for the 5 letters of "Hello". An
  // unknown number returns 0 and empties the buffer.
  EXPECT_EQ(LoadStringA(library, kGreeting, text, 6), 5);
  EXPECT_STREQ(text, "Hello");
  EXPECT_EQ(LoadStringA(library, 12345, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(record.events.empty());
}

TEST_F(Dialogs, AModelessDialogReportsItsControlsThroughTheDialogCalls) {
  const HWND dialog = CreateDialogParamA(library, MAKEINTRESOURCEA(kChoiceDialog), nullptr, ChoiceProcedure, 0);
  ASSERT_NE(dialog, nullptr);
  // The template has WS_VISIBLE, so no ShowWindow is needed.
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(SetDlgItemInt(dialog, kNameEdit, static_cast<UINT>(-25), TRUE));
  BOOL translated = FALSE;
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, kNameEdit, &translated, TRUE)), -25);
  EXPECT_TRUE(translated);
  // The text is "-25", which can't be read as unsigned, so the call reports failure through
  // translated.
  GetDlgItemInt(dialog, kNameEdit, &translated, FALSE);
  EXPECT_FALSE(translated);
  // Clears the whole range of ids from first to last and checks one, so the three radio ids have
  // to stay consecutive.
  CheckRadioButton(dialog, kFirstRadio, kOtherRadio, kSecondRadio);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kSecondRadio), BST_CHECKED);
  EXPECT_EQ(GetDlgItem(dialog, 4321), nullptr);
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, kOtherRadio)), kOtherRadio);
  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_FALSE(IsWindow(GetDlgItem(dialog, kOtherRadio)));
}

WNDPROC original = nullptr;

// Changes only lower-case letters and passes every message on, so the edit still does all its own
// work.
LRESULT Upper(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam >= 'a' && wParam <= 'z') wParam -= 'a' - 'A';
  return CallWindowProcA(original, window, message, wParam, lParam);
}

TEST_F(Dialogs, ASubclassedControlSeesItsMessagesFirstAndCaptureMovesWithNotice) {
  const HWND dialog = CreateDialogParamA(library, MAKEINTRESOURCEA(kChoiceDialog), nullptr, ChoiceProcedure, 0);
  const HWND edit = GetDlgItem(dialog, kNameEdit);
  // The template disables this edit, and a disabled control would take no typing.
  EnableWindow(edit, TRUE);
  // The call returns the procedure it replaces. It has to be stored before text is typed, since
  // Upper forwards through it.
  original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Upper)));
  sim::TypeText(edit, "ab1");
  char text[16];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "AB1");
  EXPECT_EQ(GetFocus(), edit);

  const HWND button = GetDlgItem(dialog, IDOK);
  // SetCapture returns the previous holder: none at first, then the edit once the button takes
  // over.
  EXPECT_EQ(SetCapture(edit), nullptr);
  EXPECT_EQ(SetCapture(button), edit);
  EXPECT_EQ(GetCapture(), button);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace zrv::test
