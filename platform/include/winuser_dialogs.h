// Dialogs, the standard controls, resources by number, focus and capture, help and the clipboard's format names.
// Include <windows.h>.
#pragma once

#include <winuser.h>

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Turns a resource number into a name argument: 101 becomes the pointer value 0x65. The cast to
// WORD drops anything above 65535.
#define MAKEINTRESOURCEA(id) ((LPSTR)(ULONG_PTR)(WORD)(id))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// Tells such a number from real text: a value below 0x10000 leaves nothing after the shift. A null
// pointer passes the test too, as number 0.
#define IS_INTRESOURCE(name) (((ULONG_PTR)(name) >> 16) == 0)
// Builds the wParam of WM_COMMAND, with the control's number low and its notification high:
// MAKEWPARAM(7, EN_CHANGE) is 0x03000007.
#define MAKEWPARAM(low, high) ((WPARAM)((DWORD)LOWORD(low) | (DWORD)LOWORD(high) << 16))
#define MAKELRESULT(low, high) ((LRESULT)((DWORD)LOWORD(low) | (DWORD)LOWORD(high) << 16))

// The words of a dialog's window that the dialog manager keeps.
inline constexpr int DWLP_MSGRESULT = 0;
// The DWLP_ offsets are 8 bytes apart, one pointer each on a 64-bit build. The first,
// DWLP_MSGRESULT, is where a dialog procedure leaves a message's result before it returns TRUE, as
// its own return value mostly says just whether it handled the message.
inline constexpr int DWLP_DLGPROC = 8;
// The word left to the program. It covers bytes 16 to 23 of the window's extra bytes.
inline constexpr int DWLP_USER = 16;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWLP_HWNDPARENT = -8;

inline constexpr DWORD WS_DISABLED = 0x8000000;
// The same bit as WS_MINIMIZEBOX, as WS_TABSTOP is that of WS_MAXIMIZEBOX. WS_CHILD in the style
// tells which reading applies, so do not test these on a top-level window.
inline constexpr DWORD WS_GROUP = 0x20000;
inline constexpr DWORD WS_TABSTOP = 0x10000;
inline constexpr DWORD WS_VSCROLL = 0x200000;
inline constexpr DWORD WS_HSCROLL = 0x100000;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x200;
// Has the value of WS_TABSTOP but belongs to the extended style. It lets tab navigation go into
// the window's children.
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x10000;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CONTROL = 0x400;
inline constexpr DWORD DS_CENTER = 0x800;

inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;

// Buttons: styles, messages, states and notifications.
inline constexpr DWORD BS_PUSHBUTTON = 0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 1;
inline constexpr DWORD BS_CHECKBOX = 2;
inline constexpr DWORD BS_AUTOCHECKBOX = 3;
inline constexpr DWORD BS_RADIOBUTTON = 4;
inline constexpr DWORD BS_GROUPBOX = 7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 9;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
// The button kinds are numbers, not bits, so mask first and compare for equality: BS_OWNERDRAW,
// 0xB, contains both bits of BS_AUTOCHECKBOX, 3.
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr UINT BM_GETCHECK = 0xF0;
inline constexpr UINT BM_SETCHECK = 0xF1;
inline constexpr UINT BM_GETSTATE = 0xF2;
inline constexpr UINT BM_SETSTATE = 0xF3;
inline constexpr UINT BM_CLICK = 0xF5;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
// BM_GETSTATE combines these: a checked button that is pressed and has the focus gives 1 + 4 + 8 =
// 13. Mask the answer before comparing it with BST_CHECKED.
inline constexpr WPARAM BST_PUSHED = 4;
inline constexpr WPARAM BST_FOCUS = 8;
// Being zero, it leaves the wParam of WM_COMMAND equal to the bare control number. Other
// notifications fill the high word, so use LOWORD for the number.
inline constexpr WORD BN_CLICKED = 0;

// Static texts and pictures, and edit fields.
inline constexpr DWORD SS_LEFT = 0;
inline constexpr DWORD SS_CENTER = 1;
inline constexpr DWORD SS_RIGHT = 2;
inline constexpr DWORD SS_BITMAP = 0xE;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
inline constexpr UINT STM_SETIMAGE = 0x172;
inline constexpr UINT STM_GETIMAGE = 0x173;
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr UINT EM_SETSEL = 0xB1;
inline constexpr UINT EM_LIMITTEXT = 0xC5;
inline constexpr WORD EN_CHANGE = 0x300;

// Combo boxes and list boxes. Items are texts with a pointer-sized value each.
inline constexpr DWORD CBS_DROPDOWNLIST = 3;
// CB_ADDSTRING then places an item by its text, so its index is the message's answer and not the
// old count. CB_INSERTSTRING puts it where told, without sorting.
inline constexpr DWORD CBS_SORT = 0x100;
inline constexpr UINT CB_ADDSTRING = 0x143;
inline constexpr UINT CB_DELETESTRING = 0x144;
inline constexpr UINT CB_GETCOUNT = 0x146;
inline constexpr UINT CB_GETCURSEL = 0x147;
inline constexpr UINT CB_GETLBTEXT = 0x148;
// Does not count the closing zero, so the buffer for CB_GETLBTEXT needs one byte more.
inline constexpr UINT CB_GETLBTEXTLEN = 0x149;
inline constexpr UINT CB_INSERTSTRING = 0x14A;
inline constexpr UINT CB_RESETCONTENT = 0x14B;
// Matches the beginning of an item, so "640" finds "640x480". CB_FINDSTRINGEXACT wants the whole
// text.
inline constexpr UINT CB_FINDSTRING = 0x14C;
inline constexpr UINT CB_SELECTSTRING = 0x14D;
inline constexpr UINT CB_SETCURSEL = 0x14E;
inline constexpr UINT CB_GETITEMDATA = 0x150;
inline constexpr UINT CB_SETITEMDATA = 0x151;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x158;
// Also the answer of CB_GETCURSEL when nothing is selected, so check for it before using the
// result as an index.
inline constexpr LRESULT CB_ERR = -1;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr DWORD LBS_SORT = 2;
inline constexpr UINT LB_ADDSTRING = 0x180;
inline constexpr UINT LB_INSERTSTRING = 0x181;
inline constexpr UINT LB_DELETESTRING = 0x182;
inline constexpr UINT LB_RESETCONTENT = 0x184;
inline constexpr UINT LB_SETCURSEL = 0x186;
inline constexpr UINT LB_GETCURSEL = 0x188;
inline constexpr UINT LB_GETTEXT = 0x189;
inline constexpr UINT LB_GETTEXTLEN = 0x18A;
inline constexpr UINT LB_GETCOUNT = 0x18B;
inline constexpr UINT LB_FINDSTRING = 0x18F;
inline constexpr UINT LB_GETITEMDATA = 0x199;
inline constexpr UINT LB_SETITEMDATA = 0x19A;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x1A2;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr WORD LBN_SELCHANGE = 1;

// What a control asks of the dialog manager's keyboard handling.
inline constexpr LRESULT DLGC_WANTARROWS = 1;
// Makes the control receive keys such as Tab, Enter and Escape that the dialog manager would
// otherwise act on.
inline constexpr LRESULT DLGC_WANTALLKEYS = 4;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// An owner-drawn control's request.
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 1;
// The ODA_ values say why drawing is asked for and the ODS_ values how the item looks now. The
// numbers clash: 4 is ODA_FOCUS as an action and ODS_DISABLED as a state.
inline constexpr UINT ODA_SELECT = 2;
inline constexpr UINT ODA_FOCUS = 4;
inline constexpr UINT ODS_SELECTED = 1;
inline constexpr UINT ODS_DISABLED = 4;
inline constexpr UINT ODS_FOCUS = 0x10;

// Reached through the lParam of WM_DRAWITEM, which goes to the control's parent. The painter draws
// in hDC within rcItem and must leave the DC's selected objects as it found them.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};

// Help: the request of WM_HELP and the pop-up help of WinHelpA.
inline constexpr int HELPINFO_WINDOW = 1;
inline constexpr UINT HELP_CONTEXT = 1;
inline constexpr UINT HELP_QUIT = 2;
inline constexpr UINT HELP_CONTEXTPOPUP = 8;
inline constexpr UINT HELP_WM_HELP = 0xC;

struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
using LPHELPINFO = HELPINFO*;

// Keyboard cues of WM_CHANGEUISTATE and its kin.
inline constexpr WORD UIS_SET = 1;
// The action is the low word of the wParam and the UISF_ bits the high one. The bits hide cues, so
// MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0x00010002, makes the focus rectangle visible.
inline constexpr WORD UIS_CLEAR = 2;
inline constexpr WORD UIS_INITIALIZE = 3;
inline constexpr WORD UISF_HIDEFOCUS = 1;
inline constexpr WORD UISF_HIDEACCEL = 2;

// Text drawing.
inline constexpr UINT DT_LEFT = 0;
inline constexpr UINT DT_TOP = 0;
inline constexpr UINT DT_CENTER = 1;
inline constexpr UINT DT_RIGHT = 2;
// Takes effect together with DT_SINGLELINE. DT_LEFT and DT_TOP are zero, so they are the default
// and cannot be tested as bits.
inline constexpr UINT DT_VCENTER = 4;
inline constexpr UINT DT_BOTTOM = 8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
// Measures instead of drawing: the rectangle is changed to fit the text.
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;

#pragma GCC visibility push(default)
extern "C" {

// Dialogs come from templates in a resource library (see <restable.h>), named by number or by text.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure, LPARAM parameter);
// Runs the dialog until EndDialog, and answers what EndDialog was given, or -1 when there is no such template.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure, LPARAM parameter);
// Ends a dialog run by DialogBoxParamA. One made by CreateDialogParamA is closed with
// DestroyWindow.
BOOL EndDialog(HWND dialog, INT_PTR result);
// For window procedures of private dialog classes. It calls the dialog procedure itself, so
// calling it from there would recurse.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int capacity);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Zero is a possible number as well as the failure answer, and translated tells them apart.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks one button and clears the others whose numbers lie from first to last, so the group needs
// consecutive numbers.
BOOL CheckRadioButton(HWND dialog, int first, int last, int checked);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

int GetWindowTextLengthA(HWND window);
HWND GetWindow(HWND window, UINT relation);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL IsChild(HWND parent, HWND window);
HWND GetFocus();
// Sends mouse messages to this window even when the pointer is outside it. Pair it with
// ReleaseCapture, and expect WM_CAPTURECHANGED when another window takes over.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

DWORD GetSysColor(int index);
// The brush belongs to the system, so the caller must not delete it.
HBRUSH GetSysColorBrush(int index);

// Resources of a library loaded with LoadLibraryA (see <restable.h>).
int LoadStringA(HINSTANCE instance, UINT id, LPSTR text, int capacity);

// Pop-up help is recorded by the machine, not shown.
BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);

// Format numbers from 0xC000 up, one for each name, which ignores case.
UINT RegisterClipboardFormatA(LPCSTR name);

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL InflateRect(LPRECT rect, int dx, int dy);
// The left and top edges count as inside, the right and bottom ones do not: in a rectangle from 0
// to 10, x = 10 is outside.
BOOL PtInRect(const RECT* rect, POINT point);
}
#pragma GCC visibility pop

inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_CHILD = 5;

#define CreateDialogParam CreateDialogParamA
#define DialogBoxParam DialogBoxParamA
#define DefDlgProc DefDlgProcA
#define SendDlgItemMessage SendDlgItemMessageA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define GetWindowTextLength GetWindowTextLengthA
#define LoadString LoadStringA
#define WinHelp WinHelpA
#define RegisterClipboardFormat RegisterClipboardFormatA
// Passes 0 as the parameter, so the lParam of WM_INITDIALOG is 0. Use the Param form to hand the
// dialog a pointer.
#define CreateDialog(instance, name, parent, procedure) CreateDialogParamA(instance, name, parent, procedure, 0)
#define DialogBox(instance, name, parent, procedure) DialogBoxParamA(instance, name, parent, procedure, 0)
