// The display panel's own page, shown when no page library is installed: the device's modes, a few settings that it
// keeps for the user, and a dialog with the list of modes. It is built as a page library is, a module with a shell
// extension and its own resources, and reaches the system only through its published calls.
#include <windows.h>

#include <commctrl.h>
#include <restable.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The ids from kExtendCheck to kLargeFonts must stay consecutive: PageProcedure tests them as one
// range, and CheckRadioButton clears the range from kSmallFonts to kLargeFonts.
enum : WORD {
  kPageTemplate = 100,
  kModesTemplate = 101,
  kModeCombo = 1001,
  kAreaSlider = 1002,
  kAreaText = 1003,
  kExtendCheck = 1004,
  kSmallFonts = 1005,
  kLargeFonts = 1006,
  kDeviceTree = 1007,
  kModesButton = 1008,
  kModesList = 1101,
};

enum : UINT {
  kNoModesText = 1,
  kAreaFormat = 2,
  kNoSuchDevice = 3,
};

constexpr ResourceControl kPageControls[] = {
    {WC_STATICA, "Display:", 0, SS_LEFT, 8, 8, 60, 14},
    {WC_TREEVIEWA, "", kDeviceTree, WS_TABSTOP | WS_BORDER | TVS_HASLINES, 72, 6, 270, 56},
    {WC_STATICA, "Screen area", 0, SS_LEFT, 8, 72, 90, 14},
    {TRACKBAR_CLASSA, "", kAreaSlider, WS_TABSTOP, 8, 88, 160, 24},
    {WC_STATICA, "", kAreaText, SS_CENTER, 8, 114, 160, 14},
    {WC_STATICA, "Colours", 0, SS_LEFT, 182, 72, 90, 14},
    {WC_COMBOBOXA, "", kModeCombo, CBS_DROPDOWNLIST | WS_TABSTOP, 182, 88, 160, 20},
    {WC_BUTTONA, "Font size", 0, BS_GROUPBOX, 182, 112, 160, 50},
    {WC_BUTTONA, "Small fonts", kSmallFonts, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 190, 126, 140, 14},
    {WC_BUTTONA, "Large fonts", kLargeFonts, BS_AUTORADIOBUTTON, 190, 142, 140, 14},
    {WC_BUTTONA, "Extend my desktop onto this monitor", kExtendCheck, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 8, 170,
     280, 14},
    {WC_BUTTONA, "All modes...", kModesButton, BS_PUSHBUTTON | WS_TABSTOP, 262, 190, 80, 22},
};

// The buttons use IDOK and IDCANCEL, which ModesProcedure tests for; Enter and Escape send the
// same ids.
constexpr ResourceControl kModesControls[] = {
    {WC_LISTVIEWA, "", kModesList, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, 8, 8, 264, 150},
    {WC_BUTTONA, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 116, 166, 75, 23},
    {WC_BUTTONA, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 197, 166, 75, 23},
};

constexpr ResourceDialog kDialogs[] = {
    {kPageTemplate, "Settings", WS_CHILD, 350, 220, kPageControls, std::size(kPageControls)},
    {kModesTemplate, "All Modes", WS_POPUP | WS_CAPTION | WS_VISIBLE, 280, 196, kModesControls,
     std::size(kModesControls)},
};

constexpr ResourceString kStrings[] = {
    {kNoModesText, "The display offers no modes."},
    {kAreaFormat, "%lu by %lu pixels"},
    {kNoSuchDevice, "The display cannot be found."},
};

constexpr ResourceTable kResources = {kDialogs, std::size(kDialogs), kStrings, std::size(kStrings), nullptr, 0, nullptr,
                                      0};

// Lies under HKEY_CURRENT_USER, so each user has separate settings. ReadSetting and WriteSettings
// both use it.
constexpr const char* kSettingsKey = R"(Panel\Settings)";

struct Mode {
  DWORD width, height, bits, refresh;
};

// What the page shows and keeps, for the device that the panel named.
struct PageState {
  std::string deviceName;
  // The modes keep the order in which the system lists them, and a row of the mode dialog is an
  // index into this vector.
  std::vector<Mode> modes;
  // Distinct width and height pairs in order of first appearance; the slider's position is an
  // index into this vector.
  std::vector<std::pair<DWORD, DWORD>> areas;
  // Distinct colour depths in order of first appearance, matching the entries of the combo box one
  // for one.
  std::vector<DWORD> depths;
};

// Null until DllGetClassObject sets it. The strings, the mode dialog and the page template are all
// loaded through it.
HINSTANCE module = nullptr;
// One state for the whole module: Initialize fills in the name, and the dialog procedures read it
// without needing the extension object.
PageState page;
// Counts the living extensions and factories; DllCanUnloadNow allows unloading only at zero.
LONG objects = 0;

std::string Text(UINT id) {
  char text[256];
  LoadStringA(module, id, text, sizeof text);
  return text;
}

// Reads the device's modes afresh and derives the two lists without repeats. With 640 x 480 at 8
// bits, 640 x 480 at 16 and 800 x 600 at 16, modes has three entries, areas two and depths two,
// {8, 16}.
void ReadModes() {
  page.modes.clear();
  page.areas.clear();
  page.depths.clear();
  DEVMODEA mode{};
  // The size must be set before the call, since the system uses it to tell which form of the
  // structure it was given.
  mode.dmSize = sizeof mode;
  // The call fails once index passes the last mode, which ends the loop. An unknown device fails
  // at once and leaves all three lists empty.
  for (DWORD index = 0; EnumDisplaySettingsA(page.deviceName.c_str(), index, &mode); ++index) {
    page.modes.push_back({mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, mode.dmDisplayFrequency});
    const std::pair area{mode.dmPelsWidth, mode.dmPelsHeight};
    if (std::find(page.areas.begin(), page.areas.end(), area) == page.areas.end()) page.areas.push_back(area);
    if (std::find(page.depths.begin(), page.depths.end(), mode.dmBitsPerPel) == page.depths.end()) {
      page.depths.push_back(mode.dmBitsPerPel);
    }
  }
}

// Writes the size for the slider's present position. It must be called again after each change
// made in code, because TBM_SETPOS does not send the page a scroll message.
void ShowArea(HWND dialog) {
  const auto index = static_cast<size_t>(SendDlgItemMessageA(dialog, kAreaSlider, TBM_GETPOS, 0, 0));
  // With no modes the slider stands at 0 and areas is empty, so this test also selects the text
  // for a display without modes.
  if (index >= page.areas.size()) {
    SetDlgItemTextA(dialog, kAreaText, Text(kNoModesText).c_str());
    return;
  }
  char text[64];
  // The resource string is the format, so it must keep its two %lu in this order, width and then
  // height. The casts make the arguments match them.
  std::snprintf(text, sizeof text, Text(kAreaFormat).c_str(), static_cast<unsigned long>(page.areas[index].first),
                static_cast<unsigned long>(page.areas[index].second));
  SetDlgItemTextA(dialog, kAreaText, text);
}

// Gives fallback when the key or value is absent, and also when the value is not a REG_DWORD of
// four bytes, so a wrongly typed entry is treated as if it were not there.
DWORD ReadSetting(const char* name, DWORD fallback) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
  DWORD value = 0, size = sizeof value, type = 0;
  const bool read =
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof value;
  RegCloseKey(key);
  return read ? value : fallback;
}

// Saves the four settings, creating the key if needed, and returns true only if every one was
// written.
bool WriteSettings(HWND dialog) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The order must match names below. Area and Colours are saved as positions in page.areas and
  // page.depths, not as pixels or bits. Large fonts alone are recorded, since small fonts are the
  // other case.
  const DWORD values[] = {static_cast<DWORD>(SendDlgItemMessageA(dialog, kAreaSlider, TBM_GETPOS, 0, 0)),
                          static_cast<DWORD>(SendDlgItemMessageA(dialog, kModeCombo, CB_GETCURSEL, 0, 0)),
                          IsDlgButtonChecked(dialog, kExtendCheck), IsDlgButtonChecked(dialog, kLargeFonts)};
  const char* names[] = {"Area", "Colours", "Extend", "LargeFonts"};
  bool written = true;
  for (size_t i = 0; i < std::size(values); ++i) {
    // The result is gathered with &= rather than by leaving the loop, so one failure does not keep
    // the later values from being tried, and the key is still closed.
    written &= RegSetValueExA(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]),
                              sizeof values[i]) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return written;
}

// Lists each display adapter with its state as a child item, and selects the one whose page this
// is.
void FillDeviceTree(HWND dialog) {
  const HWND tree = GetDlgItem(dialog, kDeviceTree);
  // Deleting the root empties the tree, so filling it again does not double the entries.
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  DISPLAY_DEVICEA device{};
  device.cb = sizeof device;
  for (DWORD index = 0; EnumDisplayDevicesA(nullptr, index, &device, 0); ++index) {
    std::string text = std::string(device.DeviceName) + " (" + device.DeviceString + ")";
    TVINSERTSTRUCTA insertion{};
    insertion.hParent = TVI_ROOT;
    insertion.hInsertAfter = TVI_LAST;
    insertion.item.mask = TVIF_TEXT | TVIF_PARAM;
    insertion.item.pszText = text.data();
    insertion.item.lParam = static_cast<LPARAM>(index);
    const auto item =
        reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insertion)));
    const char* state =
        (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) != 0 ? "On the desktop" : "Not attached";
    // The copy keeps the mask and the device index; only the parent and the text change. The
    // parent must already be inserted, because its handle is needed here.
    TVINSERTSTRUCTA detail = insertion;
    detail.hParent = item;
    detail.item.pszText = const_cast<char*>(state);
    SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&detail));
    // The comparison ignores case, so the name from the panel need not match the system's spelling
    // in that respect.
    if (lstrcmpiA(device.DeviceName, page.deviceName.c_str()) == 0) {
      SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    }
  }
}

// Fills the page from the device and then from the saved settings. ReadModes must come first,
// because the slider's range and the combo box are built from its lists, and ShowArea last,
// because it reads the slider.
void LoadPage(HWND dialog) {
  ReadModes();
  FillDeviceTree(dialog);
  // The range is inclusive, so five areas give 0 to 4. The empty case is tested first because
  // size() - 1 would wrap round to a huge number.
  SendDlgItemMessageA(dialog, kAreaSlider, TBM_SETRANGE, TRUE,
                      MAKELPARAM(0, page.areas.empty() ? 0 : page.areas.size() - 1));
  SendDlgItemMessageA(dialog, kModeCombo, CB_RESETCONTENT, 0, 0);
  for (DWORD depth : page.depths) {
    const std::string text = std::to_string(depth) + " bits";
    SendDlgItemMessageA(dialog, kModeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }

  DEVMODEA current{};
  current.dmSize = sizeof current;
  // These stay at the first entry if the current mode cannot be read or is not in the lists.
  size_t area = 0, depth = 0;
  if (EnumDisplaySettingsA(page.deviceName.c_str(), ENUM_CURRENT_SETTINGS, &current)) {
    for (size_t i = 0; i < page.areas.size(); ++i) {
      if (page.areas[i] == std::pair{current.dmPelsWidth, current.dmPelsHeight}) area = i;
    }
    for (size_t i = 0; i < page.depths.size(); ++i) {
      if (page.depths[i] == current.dmBitsPerPel) depth = i;
    }
  }
  // A saved position wins over the display's current one, which serves only as the fallback. The
  // slider holds a position beyond its range at the nearest end.
  SendDlgItemMessageA(dialog, kAreaSlider, TBM_SETPOS, TRUE,
                      static_cast<LPARAM>(ReadSetting("Area", static_cast<DWORD>(area))));
  SendDlgItemMessageA(dialog, kModeCombo, CB_SETCURSEL, ReadSetting("Colours", static_cast<DWORD>(depth)), 0);
  CheckDlgButton(dialog, kExtendCheck, ReadSetting("Extend", BST_UNCHECKED));
  // Any saved value other than zero means large fonts, and exactly one of the two buttons ends up
  // checked.
  CheckRadioButton(dialog, kSmallFonts, kLargeFonts, ReadSetting("LargeFonts", 0) != 0 ? kLargeFonts : kSmallFonts);
  ShowArea(dialog);
}

// Shows page.modes as a table and ends with 100 plus the chosen row on OK, or IDCANCEL on Cancel.
// The rows are inserted in the order of the vector, without sorting, so a row number can be used
// as an index by the caller.
INT_PTR ModesProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    const HWND list = GetDlgItem(dialog, kModesList);
    const char* headings[] = {"Width", "Height", "Bits", "Hz"};
    for (int column = 0; column < 4; ++column) {
      LVCOLUMNA heading{};
      heading.mask = LVCF_TEXT | LVCF_WIDTH;
      heading.cx = 60;
      heading.pszText = const_cast<char*>(headings[column]);
      SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
    }
    for (size_t row = 0; row < page.modes.size(); ++row) {
      const Mode& mode = page.modes[row];
      const DWORD fields[] = {mode.width, mode.height, mode.bits, mode.refresh};
      for (int column = 0; column < 4; ++column) {
        std::string text = std::to_string(fields[column]);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        item.iSubItem = column;
        item.pszText = text.data();
        // Column 0 creates the row and the others set texts in it, so column 0 has to come first.
        SendMessageA(list, column == 0 ? LVM_INSERTITEMA : LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
      }
    }
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // Starting from -1 searches from the top. The result is -1 when no row is selected.
    const LRESULT chosen =
        SendDlgItemMessageA(dialog, kModesList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    // The offset keeps rows apart from IDCANCEL, which is 2: row 0 ends with 100 and row 3 with
    // 103. OK without a selection gives 100 - 1 = 99, which the caller ignores because it lies
    // below 100.
    EndDialog(dialog, LOWORD(wParam) == IDOK ? 100 + chosen : IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

// Tells the sheet that this page has changes to apply, which enables its Apply button.
void MarkChanged(HWND dialog) { SendMessageA(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0); }

// Handles the page's messages. Changes only alter the controls and mark the page; the settings are
// written at PSN_APPLY.
INT_PTR PageProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: LoadPage(dialog); return TRUE;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kAreaSlider)) {
        ShowArea(dialog);
        // The text follows the slider during a drag, but the page is marked as changed only when
        // the movement ends.
        if (LOWORD(wParam) == TB_ENDTRACK) MarkChanged(dialog);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kModesButton && HIWORD(wParam) == BN_CLICKED) {
        const INT_PTR chosen = DialogBoxParamA(module, MAKEINTRESOURCEA(kModesTemplate), dialog, ModesProcedure, 0);
        // Filters out cancelling, OK without a row and a dialog that could not be opened, all of
        // which give less than 100.
        if (chosen >= 100 && static_cast<size_t>(chosen - 100) < page.modes.size()) {
          const Mode& mode = page.modes[static_cast<size_t>(chosen - 100)];
          // The chosen mode is turned back into an area, which is what the slider holds. Its depth
          // and refresh rate are not carried over to the page.
          for (size_t i = 0; i < page.areas.size(); ++i) {
            if (page.areas[i] == std::pair{mode.width, mode.height})
              SendDlgItemMessageA(dialog, kAreaSlider, TBM_SETPOS, TRUE, static_cast<LPARAM>(i));
          }
          ShowArea(dialog);
          MarkChanged(dialog);
        }
      } else if ((LOWORD(wParam) == kModeCombo && HIWORD(wParam) == CBN_SELCHANGE) ||
                 (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= kExtendCheck && LOWORD(wParam) <= kLargeFonts)) {
        MarkChanged(dialog);
      }
      return TRUE;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (header.code == PSN_APPLY) {
        const bool written = WriteSettings(dialog);
        if (!written) MessageBoxA(dialog, "The settings could not be saved.", "Settings", MB_OK | MB_ICONERROR);
        // On failure the sheet stays open with this page in front, so the user can try again. The
        // value must go through DWLP_MSGRESULT; returning TRUE only says that the message was
        // handled.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, written ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
        return TRUE;
      }
      if (header.code == PSN_SETACTIVE || header.code == PSN_KILLACTIVE || header.code == PSN_RESET) {
        // Zero accepts activation and lets the user leave the page.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// The object that the panel asks for a page: Initialize learns which display is meant, and
// AddPages then adds the page. It is counted by reference and deletes itself at the last Release.
struct Extension final : IShellExtInit, IShellPropSheetExt {
  // Starts at one, the reference of whoever creates the object, which that creator must release.
  ULONG count = 1;
  Extension() { ++objects; }
  ~Extension() { --objects; }

  STDMETHODIMP QueryInterface(REFIID id, void** result) override {
    *result = nullptr;
    // The two interfaces have separate addresses within the object, so each needs its own cast.
    // IUnknown is always answered with the same one, as COM requires so that callers can compare
    // identities.
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IShellExtInit)) *result = static_cast<IShellExtInit*>(this);
    if (IsEqualIID(id, IID_IShellPropSheetExt)) *result = static_cast<IShellPropSheetExt*>(this);
    if (*result == nullptr) return E_NOINTERFACE;
    ++count;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --count;
    if (left == 0) delete this;
    return left;
  }

  // Takes the display's name from the data object and keeps it only if the system knows the
  // device; after a failure page.deviceName is unchanged.
  STDMETHODIMP Initialize(LPCITEMIDLIST, IDataObject* data, HKEY) override {
    if (data == nullptr) return E_FAIL;
    // Registering a format name that is already registered returns the same number, so both sides
    // meet by the name alone.
    FORMATETC format = {static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Display Device")), nullptr, DVASPECT_CONTENT,
                        -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK || medium.hGlobal == nullptr) return E_FAIL;
    const auto* wide = static_cast<const WCHAR*>(GlobalLock(medium.hGlobal));
    std::string name;
    for (size_t i = 0; wide[i] != 0 && i < 127 && (i + 1) * sizeof(WCHAR) <= GlobalSize(medium.hGlobal); ++i) {
      // Only the low byte of each wide character is kept, which is enough for a name in ASCII. The
      // loop takes at most 127 characters.
      name.push_back(static_cast<char>(wide[i]));
    }
    GlobalUnlock(medium.hGlobal);
    // The medium is released only after the name has been copied and the memory unlocked, since
    // wide points into it.
    ReleaseStgMedium(&medium);
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // Asking for mode 0 serves as the test that the device exists and offers at least one mode.
    if (!EnumDisplaySettingsA(name.c_str(), 0, &mode)) return CLASS_E_CLASSNOTAVAILABLE;
    page.deviceName = name;
    return S_OK;
  }
  STDMETHODIMP AddPages(LPFNADDPROPSHEETPAGE addPage, LPARAM parameter) override {
    if (addPage == nullptr) return E_FAIL;
    PROPSHEETPAGEA description{};
    description.dwSize = sizeof description;
    description.hInstance = module;
    description.pszTemplate = MAKEINTRESOURCEA(kPageTemplate);
    description.pfnDlgProc = PageProcedure;
    const HPROPSHEETPAGE made = CreatePropertySheetPageA(&description);
    // Once addPage accepts the page it belongs to the sheet, which destroys it. If it refuses, the
    // handle is still owned here and has to be destroyed.
    if (made != nullptr && !addPage(made, parameter)) DestroyPropertySheetPage(made);
    return S_OK;
  }
  STDMETHODIMP ReplacePage(UINT, LPFNADDPROPSHEETPAGE, LPARAM) override { return E_FAIL; }
};

struct Factory final : IClassFactory {
  ULONG count = 1;
  Factory() { ++objects; }
  ~Factory() { --objects; }

  STDMETHODIMP QueryInterface(REFIID id, void** result) override {
    *result = nullptr;
    if (!IsEqualIID(id, IID_IUnknown) && !IsEqualIID(id, IID_IClassFactory)) return E_NOINTERFACE;
    *result = this;
    ++count;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --count;
    if (left == 0) delete this;
    return left;
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID id, void** result) override {
    *result = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* extension = new Extension;
    // The new object starts with one reference. If the interface is known, QueryInterface makes it
    // two and the Release below leaves one for the caller; if not, that Release brings it to zero
    // and deletes the object.
    const HRESULT status = extension->QueryInterface(id, result);
    extension->Release();
    return status;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() { return &kResources; }

// It has one class, which it serves whatever the number asked for.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID id, void** result) {
  *result = nullptr;
  // Set here because a class object is asked for before any extension exists, so it is ready when
  // a page or a string is loaded.
  module = GetModuleHandleA("panel_test_page");
  // The same pattern as in CreateInstance: a refused interface leaves no factory behind.
  auto* factory = new Factory;
  const HRESULT status = factory->QueryInterface(id, result);
  factory->Release();
  return status;
}

// An extension or factory still in use keeps the module loaded, as its code is needed for the last
// Release.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return objects == 0 ? S_OK : S_FALSE; }
