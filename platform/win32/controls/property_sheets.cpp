// Property sheets: a dialog with a row of tabs, one page below it at a time, and the buttons OK, Cancel and Apply.
// Pages are made when first shown and are told PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY and PSN_RESET as the person
// turns them and presses the buttons; they ask for the Apply button with PSM_CHANGED.
#include "platform/win32/controls/property_sheets.h"

#include <commctrl.h>

#include "platform/win32/controls/controls.h"
#include "platform/win32/controls/dialogs.h"
#include "platform/win32/win32.h"

// Runs property sheets on a dialog built in memory. PropertySheetA gathers the pages into one
// Sheet record, LayOut turns it into a dialog template, and SheetProcedure takes it over at
// WM_INITDIALOG and frees it at WM_NCDESTROY. Tabs, buttons and PSM messages share a few helpers:
// Leave asks the current page, Show makes and displays another, Apply and Press carry out the
// buttons. Pages answer through Tell, and one without a window counts as agreeing. OK and Cancel
// only hide the sheet; the modal call, or the owner of a modeless sheet, destroys it.
struct _PSP {
  PROPSHEETPAGEA description;
  HWND window = nullptr;
  bool changed = false;
};

namespace sim {
namespace {

constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kSmallestPageWidth = 212;
constexpr int kSmallestPageHeight = 114;

const ResourceDialog* TemplateOf(const PROPSHEETPAGEA& page) {
  if ((page.dwFlags & PSP_DLGINDIRECT) != 0) return reinterpret_cast<const ResourceDialog*>(page.pszTemplate);
  return FindDialog(page.hInstance, page.pszTemplate);
}

// Ends a page's record, not its window, which has to be gone first. The callback runs before the
// delete because it is handed the description inside the record, and the parent's count drops to
// match the rise in CreatePropertySheetPageA.
void Release(HPROPSHEETPAGE page) {
  if ((page->description.dwFlags & PSP_USECALLBACK) != 0 && page->description.pfnCallback != nullptr) {
    page->description.pfnCallback(nullptr, PSPCB_RELEASE, &page->description);
  }
  if (page->description.pcRefParent != nullptr) --*page->description.pcRefParent;
  delete page;
}

// A unique_ptr in PropertySheetA owns this until WM_INITDIALOG, then the window does. resource
// points into controls and caption, so neither may change between LayOut and the creation of the
// window. current is an index into pages, or -1 while no page is up.
struct Sheet {
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<ResourceControl> controls;
  ResourceDialog resource{};
  std::string caption;
  HWND window = nullptr;
  HWND tabs = nullptr;
  RECT pageArea{};
  int current = -1;
  bool applied = false;
  bool closed = false;
  INT_PTR restart = 0;
  UINT startPage = 0;
  bool* takenOver = nullptr;  // Set once the sheet's window owns the record.

  // A request to restart outweighs the rest. Otherwise the result is 1 when Apply succeeded at
  // least once, even if Cancel closed the sheet afterwards, and 0 when it did not.
  INT_PTR Result() const { return restart != 0 ? restart : applied ? 1 : 0; }
};

Sheet* SheetOf(HWND window) { return reinterpret_cast<Sheet*>(GetWindowLongPtrA(window, DWLP_USER)); }

// A page's answer to a notification: what it left in DWLP_MSGRESULT when it handled it.
LRESULT Tell(Sheet& sheet, HPROPSHEETPAGE page, UINT code, LPARAM lParam = 0) {
  // 0 is also the answer that lets things go on, for PSN_KILLACTIVE as for PSN_APPLY, so pages not
  // shown yet do not hold up OK.
  if (page->window == nullptr || !IsWindow(page->window)) return 0;
  PSHNOTIFY notification{{sheet.window, 0, code}, lParam};
  // Clears what an earlier notification left, or an old PSNRET_INVALID could pass for the answer
  // of a page that handles this one without setting a result.
  SetWindowLongPtrA(page->window, DWLP_MSGRESULT, 0);
  return SendMessageA(page->window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notification));
}

void UpdateApply(Sheet& sheet) {
  const bool changed = std::ranges::any_of(sheet.pages, &_PSP::changed);
  EnableWindow(GetDlgItem(sheet.window, kApplyButton), changed);
}

// Makes the page's window on first use and leaves it hidden, so that Show can send PSN_SETACTIVE
// before it appears. After a failure the page stays unmade and a later call tries again.
bool MakePage(Sheet& sheet, HPROPSHEETPAGE page) {
  if (page->window != nullptr) return true;
  const ResourceDialog* found = TemplateOf(page->description);
  if (found == nullptr) return false;
  ResourceDialog resource = *found;
  resource.style = (resource.style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD | DS_CONTROL;
  page->window = CreateFromTemplate(page->description.hInstance, resource, sheet.window, page->description.pfnDlgProc,
                                    reinterpret_cast<LPARAM>(&page->description), false);
  if (page->window == nullptr) return false;
  MoveWindow(page->window, sheet.pageArea.left, sheet.pageArea.top, Width(sheet.pageArea), Height(sheet.pageArea),
             FALSE);
  return true;
}

bool Leave(Sheet& sheet) {
  if (sheet.current < 0) return true;
  return Tell(sheet, sheet.pages[static_cast<size_t>(sheet.current)], PSN_KILLACTIVE) == 0;
}

// Does not ask the old page, so callers that must ask call Leave first. The old page is hidden
// only after the new one has been made; a failure leaves it in place.
bool Show(Sheet& sheet, int index) {
  if (index < 0 || index >= static_cast<int>(sheet.pages.size())) return false;
  const HPROPSHEETPAGE page = sheet.pages[static_cast<size_t>(index)];
  if (!MakePage(sheet, page)) return false;
  if (sheet.current >= 0 && sheet.current != index) {
    ShowWindow(sheet.pages[static_cast<size_t>(sheet.current)]->window, SW_HIDE);
  }
  sheet.current = index;
  // The tab control sends no notification for TCM_SETCURSEL, so this does not come back as
  // TCN_SELCHANGE, even while Show is answering one.
  SendMessageA(sheet.tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  Tell(sheet, page, PSN_SETACTIVE);
  ShowWindow(page->window, SW_SHOW);
  return true;
}

bool Turn(Sheet& sheet, int index) {
  if (index == sheet.current) return true;
  return Leave(sheet) && Show(sheet, index);
}

// Tells the pages in order once the current one agrees to leave, and stops at the first refusal.
// With three pages where the second answers PSNRET_INVALID, the first has already applied, the
// third is not told, and the second comes to the front. The changed flags are cleared only when no
// page refuses.
bool Apply(Sheet& sheet, bool closing) {
  if (!Leave(sheet)) return false;
  for (size_t index = 0; index < sheet.pages.size(); ++index) {
    const LRESULT answer = Tell(sheet, sheet.pages[index], PSN_APPLY, closing);
    if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) {
      if (answer == PSNRET_INVALID) Show(sheet, static_cast<int>(index));
      return false;
    }
  }
  sheet.applied = true;
  for (HPROPSHEETPAGE page : sheet.pages) page->changed = false;
  UpdateApply(sheet);
  return true;
}

// Hides rather than destroys: PropertySheetA still has to read Result from the record, and a
// modeless owner learns of the end when PSM_GETCURRENTPAGEHWND begins to answer 0.
void Close(Sheet& sheet) {
  sheet.closed = true;
  ShowWindow(sheet.window, SW_HIDE);
}

void Press(Sheet& sheet, WPARAM button) {
  switch (button) {
    case PSBTN_OK:
      if (Apply(sheet, true)) Close(sheet);
      break;
    case PSBTN_APPLYNOW:
      // PSM_PRESSBUTTON comes here too, so the button's state is checked again. On a sheet without
      // the button GetDlgItem gives null, which does not count as enabled.
      if (IsWindowEnabled(GetDlgItem(sheet.window, kApplyButton))) Apply(sheet, false);
      break;
    case PSBTN_CANCEL:
      // The pages are asked before the first PSN_RESET goes out, so that a refusal leaves no page
      // already reset.
      for (HPROPSHEETPAGE page : sheet.pages) {
        if (Tell(sheet, page, PSN_QUERYCANCEL) != 0) return;
      }
      for (HPROPSHEETPAGE page : sheet.pages) Tell(sheet, page, PSN_RESET);
      Close(sheet);
      break;
    default: break;
  }
}

HPROPSHEETPAGE PageOfWindow(Sheet& sheet, HWND window) {
  const auto found = std::ranges::find(sheet.pages, window, &_PSP::window);
  return found != sheet.pages.end() ? *found : nullptr;
}

std::string TitleOf(const PROPSHEETPAGEA& page) {
  if ((page.dwFlags & PSP_USETITLE) != 0 && page.pszTitle != nullptr && IS_INTRESOURCE(page.pszTitle) == 0) {
    return page.pszTitle;
  }
  const ResourceDialog* resource = TemplateOf(page);
  return resource != nullptr && resource->caption != nullptr ? resource->caption : "";
}

void AddTab(Sheet& sheet, HPROPSHEETPAGE page, size_t index) {
  std::string title = TitleOf(page->description);
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = title.data();
  SendMessageA(sheet.tabs, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
}

// The boolean a dialog procedure returns here only says that it handled the message; the sender's
// value travels in DWLP_MSGRESULT.
INT_PTR Answer(HWND window, LRESULT value) {
  SetWindowLongPtrA(window, DWLP_MSGRESULT, value);
  return TRUE;
}

INT_PTR SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto& sheet = *reinterpret_cast<Sheet*>(lParam);
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    *sheet.takenOver = true;
    sheet.window = window;
    sheet.tabs = GetDlgItem(window, kSheetTabs);
    for (size_t index = 0; index < sheet.pages.size(); ++index) AddTab(sheet, sheet.pages[index], index);
    UpdateApply(sheet);
    // A start page past the end becomes the last one: 9 with three pages gives index 2. The
    // subtraction cannot wrap, since PropertySheetA refuses a sheet without pages. If that page
    // cannot be made, the first is tried.
    if (!Show(sheet, static_cast<int>(std::min<size_t>(sheet.startPage, sheet.pages.size() - 1)))) Show(sheet, 0);
    return FALSE;
  }
  Sheet* sheet = SheetOf(window);
  if (sheet == nullptr) return FALSE;
  switch (message) {
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (header.hwndFrom != sheet->tabs) return FALSE;
      if (header.code == TCN_SELCHANGING) return Answer(window, Leave(*sheet) ? FALSE : TRUE);
      if (header.code == TCN_SELCHANGE) Show(*sheet, static_cast<int>(SendMessageA(sheet->tabs, TCM_GETCURSEL, 0, 0)));
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == IDOK) Press(*sheet, PSBTN_OK);
      if (LOWORD(wParam) == IDCANCEL) Press(*sheet, PSBTN_CANCEL);
      if (LOWORD(wParam) == kApplyButton) Press(*sheet, PSBTN_APPLYNOW);
      return TRUE;
    case PSM_CHANGED:
    case PSM_UNCHANGED:
      if (HPROPSHEETPAGE page = PageOfWindow(*sheet, reinterpret_cast<HWND>(wParam))) {
        page->changed = message == PSM_CHANGED;
        UpdateApply(*sheet);
      }
      return Answer(window, 0);
    // The larger request stays: ID_PSRESTARTWINDOWS is 2 and ID_PSREBOOTSYSTEM 3, so a later wish
    // for a mere restart does not undo a reboot.
    case PSM_RESTARTWINDOWS: sheet->restart = std::max(sheet->restart, ID_PSRESTARTWINDOWS); return Answer(window, 0);
    case PSM_REBOOTSYSTEM: sheet->restart = ID_PSREBOOTSYSTEM; return Answer(window, 0);
    case PSM_PRESSBUTTON: Press(*sheet, wParam); return Answer(window, 0);
    case PSM_APPLY: return Answer(window, Apply(*sheet, false));
    case PSM_CANCELTOCLOSE:
      EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
      SetDlgItemTextA(window, IDOK, "Close");
      return Answer(window, 0);
    case PSM_SETCURSEL: {
      int index = static_cast<int>(wParam);
      if (lParam != 0) {
        const auto found = std::ranges::find(sheet->pages, reinterpret_cast<HPROPSHEETPAGE>(lParam));
        index = found != sheet->pages.end() ? static_cast<int>(found - sheet->pages.begin()) : -1;
      }
      return Answer(window, Turn(*sheet, index));
    }
    case PSM_ADDPAGE: {
      const auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam);
      if (page == nullptr) return Answer(window, FALSE);
      sheet->pages.push_back(page);
      AddTab(*sheet, page, sheet->pages.size() - 1);
      return Answer(window, TRUE);
    }
    case PSM_REMOVEPAGE: {
      auto found = lParam != 0
                       ? std::ranges::find(sheet->pages, reinterpret_cast<HPROPSHEETPAGE>(lParam))
                       : sheet->pages.begin() + std::min<ptrdiff_t>(static_cast<ptrdiff_t>(wParam),
                                                                    static_cast<ptrdiff_t>(sheet->pages.size()));
      // An index past the end was brought to end() above, so it is refused just like an unknown
      // handle. The last remaining page is kept, because the sheet needs one to show.
      if (found == sheet->pages.end() || sheet->pages.size() == 1) return Answer(window, FALSE);
      const int index = static_cast<int>(found - sheet->pages.begin());
      const HPROPSHEETPAGE page = *found;
      sheet->pages.erase(found);
      SendMessageA(sheet->tabs, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
      if (page->window != nullptr) DestroyWindow(page->window);
      Release(page);
      if (index == sheet->current) {
        // The old index may now name the page that moved up, which Show must not take for the one
        // to hide. With the last of three pages removed, index 2 becomes min(2, 1) = 1.
        sheet->current = -1;
        Show(*sheet, std::min(index, static_cast<int>(sheet->pages.size()) - 1));
      } else if (index < sheet->current) {
        // Keeps the same page current: with page 3 up and page 1 removed, it is now found at 2.
        --sheet->current;
      }
      return Answer(window, TRUE);
    }
    case PSM_GETCURRENTPAGEHWND:
      return Answer(window, sheet->closed || sheet->current < 0
                                ? 0
                                : reinterpret_cast<LRESULT>(sheet->pages[static_cast<size_t>(sheet->current)]->window));
    case PSM_GETTABCONTROL: return Answer(window, reinterpret_cast<LRESULT>(sheet->tabs));
    case PSM_SETTITLEA: SetWindowTextA(window, reinterpret_cast<LPCSTR>(lParam)); return Answer(window, 0);
    // Child windows are gone by the time this message comes, so the pages' records can be freed.
    // Clearing DWLP_USER makes SheetOf return null instead of the deleted sheet.
    case WM_NCDESTROY:
      SetWindowLongPtrA(window, DWLP_USER, 0);
      for (HPROPSHEETPAGE page : sheet->pages) Release(page);
      delete sheet;
      return FALSE;
    default: return FALSE;
  }
}

// Lays the sheet out around its largest page.
void LayOut(Sheet& sheet, const PROPSHEETHEADERA& header) {
  int width = kSmallestPageWidth;
  int height = kSmallestPageHeight;
  for (HPROPSHEETPAGE page : sheet.pages) {
    if (const ResourceDialog* resource = TemplateOf(page->description)) {
      width = std::max<int>(width, resource->width);
      height = std::max<int>(height, resource->height);
    }
  }
  const int tabsWidth = width + 2 * kMargin;
  const int tabsHeight = height + kTabRowHeight + 2 * kMargin;
  sheet.pageArea = {2 * kMargin, kMargin + kTabRowHeight + kMargin, 2 * kMargin + width,
                    kMargin + kTabRowHeight + kMargin + height};
  const int sheetWidth = tabsWidth + 2 * kMargin;
  const int buttonsTop = kMargin + tabsHeight + kMargin;
  // The buttons line up from the right in steps of 82, width plus margin. On a sheet 328 wide,
  // which a page 300 wide gives, OK starts at 82, Cancel at 164 and Apply at 246, ending 7 before
  // the edge. Without Apply the other two keep their places.
  sheet.controls = {
      {WC_TABCONTROLA, "", kSheetTabs, WS_TABSTOP, kMargin, kMargin, static_cast<short>(tabsWidth),
       static_cast<short>(tabsHeight)},
      {WC_BUTTONA, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP,
       static_cast<short>(sheetWidth - 3 * (kButtonWidth + kMargin)), static_cast<short>(buttonsTop), kButtonWidth,
       kButtonHeight},
      {WC_BUTTONA, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP,
       static_cast<short>(sheetWidth - 2 * (kButtonWidth + kMargin)), static_cast<short>(buttonsTop), kButtonWidth,
       kButtonHeight},
  };
  if ((header.dwFlags & PSH_NOAPPLYNOW) == 0) {
    sheet.controls.push_back({WC_BUTTONA, "&Apply", kApplyButton, BS_PUSHBUTTON | WS_TABSTOP,
                              static_cast<short>(sheetWidth - (kButtonWidth + kMargin)), static_cast<short>(buttonsTop),
                              kButtonWidth, kButtonHeight});
  }
  sheet.caption = header.pszCaption != nullptr && !IS_INTRESOURCE(header.pszCaption) ? header.pszCaption : "";
  sheet.resource = {0,
                    sheet.caption.c_str(),
                    WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                    static_cast<short>(sheetWidth),
                    static_cast<short>(buttonsTop + kButtonHeight + kMargin),
                    sheet.controls.data(),
                    static_cast<UINT>(sheet.controls.size())};
}

}  // namespace

std::vector<HWND> SheetPages(HWND sheetWindow) {
  std::vector<HWND> windows;
  if (Sheet* sheet = SheetOf(sheetWindow)) {
    for (HPROPSHEETPAGE page : sheet->pages) windows.push_back(page->window);
  }
  return windows;
}

bool IsSheetClosed(HWND sheetWindow) {
  Sheet* sheet = IsWindow(sheetWindow) ? SheetOf(sheetWindow) : nullptr;
  return sheet == nullptr || sheet->closed;
}

bool SheetAskedToRestart(HWND sheetWindow) {
  Sheet* sheet = IsWindow(sheetWindow) ? SheetOf(sheetWindow) : nullptr;
  return sheet != nullptr && sheet->restart != 0;
}

}  // namespace sim

using namespace sim;

HPROPSHEETPAGE CreatePropertySheetPageA(LPCPROPSHEETPAGEA description) {
  if (description == nullptr || description->dwSize < sizeof *description) {
    return Fail<HPROPSHEETPAGE>(ERROR_INVALID_PARAMETER);
  }
  auto* page = new _PSP{*description};
  // A callback that answers 0 refuses the page. The record is deleted without Release, so no
  // PSPCB_RELEASE follows and the parent's count, not raised yet, is not lowered.
  if ((page->description.dwFlags & PSP_USECALLBACK) != 0 && page->description.pfnCallback != nullptr &&
      page->description.pfnCallback(nullptr, PSPCB_CREATE, &page->description) == 0) {
    delete page;
    return nullptr;
  }
  if (page->description.pcRefParent != nullptr) ++*page->description.pcRefParent;
  return page;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (page == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (page->window != nullptr && IsWindow(page->window)) DestroyWindow(page->window);
  Release(page);
  return TRUE;
}

INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header) {
  if (header == nullptr || header->dwSize < sizeof *header || header->nPages == 0) {
    return Fail<INT_PTR>(ERROR_INVALID_PARAMETER, -1);
  }
  auto sheet = std::make_unique<Sheet>();
  sheet->startPage = header->nStartPage;
  for (UINT index = 0; index < header->nPages; ++index) {
    const HPROPSHEETPAGE page = (header->dwFlags & PSH_PROPSHEETPAGE) != 0
                                    ? CreatePropertySheetPageA(&header->ppsp[index])
                                    : header->phpage[index];
    if (page != nullptr) sheet->pages.push_back(page);
  }
  if (sheet->pages.empty()) return Fail<INT_PTR>(ERROR_INVALID_PARAMETER, -1);
  LayOut(*sheet, *header);

  const bool modal = (header->dwFlags & PSH_MODELESS) == 0;
  Sheet& kept = *sheet;
  bool takenOver = false;
  kept.takenOver = &takenOver;
  const HWND parent = header->hwndParent;
  // EnableWindow returns nonzero when the window was disabled before. An owner that was already
  // disabled is therefore not enabled at the end.
  const bool ownerWasEnabled = modal && parent != nullptr && !EnableWindow(parent, FALSE);
  const HWND window = CreateFromTemplate(header->hInstance, kept.resource, parent, SheetProcedure,
                                         reinterpret_cast<LPARAM>(sheet.get()), modal);
  // Settles who frees the record. Once WM_INITDIALOG has run the window does, even if creation
  // fails after that; before it the unique_ptr does, and the pages have to be released by hand
  // below.
  if (takenOver) sheet.release();
  if (window == nullptr) {
    if (!takenOver) {
      for (HPROPSHEETPAGE page : kept.pages) Release(page);
    }
    if (ownerWasEnabled) EnableWindow(parent, TRUE);
    return -1;
  }
  ShowDialog(window);
  if (!modal) return reinterpret_cast<INT_PTR>(window);

  // The order of this test matters: when the window is gone, so is the record, and kept must not
  // be read. The same holds for the result below.
  Win32::Current().dialogs().RunModal([&] { return !IsWindow(window) || kept.closed; },
                                      [&] { Press(kept, PSBTN_CANCEL); });
  const INT_PTR result = IsWindow(window) ? kept.Result() : 0;
  if (IsWindow(window)) DestroyWindow(window);
  if (ownerWasEnabled) EnableWindow(parent, TRUE);
  return result;
}
