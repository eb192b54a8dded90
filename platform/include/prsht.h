// Property sheets: pages made from dialog templates, the sheet that holds them and what the two tell each other.
// Include <windows.h> first.
#pragma once

#include <winuser_dialogs.h>

struct _PSP;
using HPROPSHEETPAGE = _PSP*;
struct PROPSHEETPAGEA;
using LPFNPSPCALLBACKA = UINT (*)(HWND window, UINT message, PROPSHEETPAGEA* page);
using LPFNADDPROPSHEETPAGE = BOOL (*)(HPROPSHEETPAGE page, LPARAM parameter);

inline constexpr DWORD PSP_DEFAULT = 0;
inline constexpr DWORD PSP_DLGINDIRECT = 1;
inline constexpr DWORD PSP_USEICONID = 8;
inline constexpr DWORD PSP_USETITLE = 0x20;
inline constexpr DWORD PSP_USECALLBACK = 0x80;
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

struct PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCSTR pszTemplate;
  LPCSTR pszIcon;
  LPCSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKA pfnCallback;
  UINT* pcRefParent;
};
using LPPROPSHEETPAGEA = PROPSHEETPAGEA*;
using LPCPROPSHEETPAGEA = const PROPSHEETPAGEA*;

inline constexpr DWORD PSH_DEFAULT = 0;
inline constexpr DWORD PSH_PROPSHEETPAGE = 8;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x80;
inline constexpr DWORD PSH_MODELESS = 0x400;

struct PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  LPCSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
  // With PSH_PROPSHEETPAGE the pages' descriptions, otherwise their handles.
  const PROPSHEETPAGEA* ppsp;
  HPROPSHEETPAGE* phpage;
};
using LPCPROPSHEETHEADERA = const PROPSHEETHEADERA*;

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;

// What the sheet tells a page, as WM_NOTIFY. A page answers through DWLP_MSGRESULT.
inline constexpr UINT PSN_FIRST = 0u - 200u;
inline constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
inline constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
inline constexpr UINT PSN_APPLY = PSN_FIRST - 2;
inline constexpr UINT PSN_RESET = PSN_FIRST - 3;
inline constexpr UINT PSN_HELP = PSN_FIRST - 5;
inline constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;
inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

// What a page asks of its sheet, sent to the sheet's window (the page's parent).
inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_REMOVEPAGE = WM_USER + 102;
inline constexpr UINT PSM_ADDPAGE = WM_USER + 103;
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_RESTARTWINDOWS = WM_USER + 105;
inline constexpr UINT PSM_REBOOTSYSTEM = WM_USER + 106;
inline constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
inline constexpr UINT PSM_APPLY = WM_USER + 110;
inline constexpr UINT PSM_SETTITLEA = WM_USER + 111;
inline constexpr UINT PSM_UNCHANGED = WM_USER + 109;
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
inline constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
// PSM_PRESSBUTTON's buttons.
inline constexpr WPARAM PSBTN_OK = 1;
inline constexpr WPARAM PSBTN_APPLYNOW = 2;
inline constexpr WPARAM PSBTN_CANCEL = 3;
// What a modal sheet answers when a page asked for a restart.
inline constexpr INT_PTR ID_PSRESTARTWINDOWS = 2;
inline constexpr INT_PTR ID_PSREBOOTSYSTEM = 3;

#pragma GCC visibility push(default)
extern "C" {
HPROPSHEETPAGE CreatePropertySheetPageA(LPCPROPSHEETPAGEA page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Modal unless PSH_MODELESS: runs until OK or Cancel is pressed and answers 1 when something was applied, 0 when not,
// ID_PSRESTARTWINDOWS or ID_PSREBOOTSYSTEM when a page asked for it, or -1 on failure. Modeless, it answers the
// sheet's window.
INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header);
}
#pragma GCC visibility pop

#define PropSheet_Changed(sheet, page) SendMessageA(sheet, PSM_CHANGED, (WPARAM)(page), 0)
#define PropSheet_UnChanged(sheet, page) SendMessageA(sheet, PSM_UNCHANGED, (WPARAM)(page), 0)
#define PropSheet_RestartWindows(sheet) SendMessageA(sheet, PSM_RESTARTWINDOWS, 0, 0)
#define PropSheet_RebootSystem(sheet) SendMessageA(sheet, PSM_REBOOTSYSTEM, 0, 0)
#define PropSheet_PressButton(sheet, button) PostMessageA(sheet, PSM_PRESSBUTTON, (WPARAM)(button), 0)
#define PropSheet_SetCurSel(sheet, page, index) SendMessageA(sheet, PSM_SETCURSEL, (WPARAM)(index), (LPARAM)(page))
#define PropSheet_GetCurrentPageHwnd(sheet) ((HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0))

using PROPSHEETPAGE = PROPSHEETPAGEA;
using PROPSHEETHEADER = PROPSHEETHEADERA;
#define CreatePropertySheetPage CreatePropertySheetPageA
#define PropertySheet PropertySheetA
