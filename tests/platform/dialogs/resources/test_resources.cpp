// A resource library for the tests of dialogs and property sheets.
#include "tests/platform/dialogs/resources/test_resources.h"

#include <windows.h>

#include <commctrl.h>
#include <restable.h>

#include <cstring>
#include <iterator>

namespace {

using namespace zrv::test::resources;

// The order here is the Tab order. WS_GROUP starts a group, so First and Second exclude each other
// while Other group stands alone.
constexpr ResourceControl kChoiceControls[] = {
    {WC_STATICA, "Pick one", 0, SS_LEFT, 8, 8, 100, 14},
    {WC_BUTTONA, "First", kFirstRadio, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 8, 24, 100, 14},
    {WC_BUTTONA, "Second", kSecondRadio, BS_AUTORADIOBUTTON, 8, 40, 100, 14},
    {WC_BUTTONA, "Other group", kOtherRadio, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 8, 56, 100, 14},
    {WC_EDITA, "", kNameEdit, WS_TABSTOP | WS_DISABLED, 8, 72, 100, 18},
    {WC_BUTTONA, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 96, 60, 22},
    {WC_BUTTONA, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 72, 96, 60, 22},
};

// Both sheet pages use these controls and so share their ids; the tests tell the pages apart by
// their lParam.
constexpr ResourceControl kPageControls[] = {
    {WC_BUTTONA, "Option", kOptionCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 8, 8, 100, 14},
    {TRACKBAR_CLASSA, "", kLevelSlider, WS_TABSTOP, 8, 30, 120, 24},
};

// One page is wider and the other taller, so neither size covers both.
constexpr ResourceDialog kDialogs[] = {
    {kChoiceDialog, "Choose", WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 130, kChoiceControls,
     std::size(kChoiceControls)},
    {kFirstPage, "First page", WS_CHILD, 240, 120, kPageControls, std::size(kPageControls)},
    {kSecondPage, "Second page", WS_CHILD, 200, 150, kPageControls, std::size(kPageControls)},
};

constexpr ResourceString kStrings[] = {{kGreeting, "Hello from the resources"}};

constexpr ResourceTable kTable = {kDialogs, std::size(kDialogs), kStrings, std::size(kStrings), nullptr, 0, nullptr, 0};

}  // namespace

// C linkage and default visibility keep the name findable in the built library. The table is
// static, so the caller has nothing to free.
extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() { return &kTable; }

// An entry for rundll32: keeps its arguments and the process that ran it where the test can read them.
extern "C" __attribute__((visibility("default"))) void RecordArguments(HWND, HINSTANCE instance, LPSTR arguments,
                                                                       int show) {
  HKEY key;
  // On failure nothing is recorded, and a reader finds no values.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "RunDll", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) return;
  // The size of a REG_SZ value counts the terminating null, hence the + 1.
  RegSetValueExA(key, "Arguments", 0, REG_SZ, reinterpret_cast<const BYTE*>(arguments),
                 static_cast<DWORD>(std::strlen(arguments) + 1));
  // Goes in step with names below: a new value needs a name at the same index and a higher loop
  // limit. The instance is kept only as 1 or 0, since a handle would mean nothing in another
  // process.
  const DWORD values[] = {GetCurrentProcessId(), static_cast<DWORD>(show), instance != nullptr};
  const char* names[] = {"Process", "Show", "Instance"};
  for (int i = 0; i < 3; ++i) RegSetValueExA(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]), 4);
  RegCloseKey(key);
}
