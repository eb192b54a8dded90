// The common controls: track bars, tabs, trees and lists, and property sheets. Include <windows.h> first.
#pragma once

#include <prsht.h>

// Gives a program the class names, messages, styles and records for driving the common controls. A
// control is created by class name, then filled and queried by sending it TBM_, TCM_, TVM_ or LVM_
// numbers, often with a record whose mask tells which fields count. Track bars report to the
// parent by scroll messages; tabs, trees and lists report by notifications with TCN_, TVN_ or LVN_
// codes. Image lists are not windows: functions create and fill them, and a message hands one to a
// tree. Texts are narrow throughout, and aliases at the end drop the A suffix from some names.
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define WC_TABCONTROLA "SysTabControl32"
#define WC_TREEVIEWA "SysTreeView32"
#define WC_LISTVIEWA "SysListView32"
#define WC_BUTTONA "Button"
#define WC_STATICA "Static"
#define WC_EDITA "Edit"
#define WC_COMBOBOXA "ComboBox"
#define WC_LISTBOXA "ListBox"

struct INITCOMMONCONTROLSEX {
  // The caller sets this to sizeof(INITCOMMONCONTROLSEX), 8 bytes for the two DWORDs, before
  // passing the record.
  DWORD dwSize;
  DWORD dwICC;
};

// Track bars send WM_HSCROLL (or WM_VSCROLL with TBS_VERT) to their parent, with the control as lParam.
inline constexpr DWORD TBS_AUTOTICKS = 1;
// Zero, so it cannot be tested with &: a track bar is horizontal when TBS_VERT is absent.
inline constexpr DWORD TBS_HORZ = 0;
inline constexpr DWORD TBS_VERT = 2;
inline constexpr DWORD TBS_NOTICKS = 0x10;
// Track bar messages count up from WM_USER, the range private to each window class, so the same
// number sent to another kind of window means something else.
inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
// Packs both ends into one lParam, 16 bits each. A range such as 0 to 100000 does not fit and
// needs TBM_SETRANGEMIN and TBM_SETRANGEMAX.
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
inline constexpr WORD TB_LINEUP = 0;
inline constexpr WORD TB_LINEDOWN = 1;
inline constexpr WORD TB_PAGEUP = 2;
inline constexpr WORD TB_PAGEDOWN = 3;
// The codes arrive in the low word of the scroll message's wParam. Only this one and TB_THUMBTRACK
// carry the position in the high word; after the others, ask with TBM_GETPOS.
inline constexpr WORD TB_THUMBPOSITION = 4;
inline constexpr WORD TB_THUMBTRACK = 5;
inline constexpr WORD TB_TOP = 6;
inline constexpr WORD TB_BOTTOM = 7;
inline constexpr WORD TB_ENDTRACK = 8;

// Tabs: a row of labels that sends TCN_SELCHANGING and TCN_SELCHANGE to its parent.
inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_GETITEMA = TCM_FIRST + 5;
inline constexpr UINT TCM_SETITEMA = TCM_FIRST + 6;
inline constexpr UINT TCM_INSERTITEMA = TCM_FIRST + 7;
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
inline constexpr UINT TCIF_TEXT = 1;
inline constexpr UINT TCIF_PARAM = 8;
// Notification codes count down from an unsigned value that wraps: 0u - 550u is 0xFFFFFDDA and
// TCN_SELCHANGE is 0xFFFFFDD9. Compare them as UINT, as a signed or wider type may not match.
inline constexpr UINT TCN_FIRST = 0u - 550u;
inline constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
inline constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

struct TCITEMA {
  // TCIF_ bits naming the fields that are to be read or written; a field whose bit is clear is
  // ignored.
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

// Image lists: pictures of one size, drawn beside the items of trees.
struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;
// A flag to be combined with one colour depth, whose value is its number of bits: ILC_COLOR24 |
// ILC_MASK is 0x18 | 0x1 = 0x19.
inline constexpr UINT ILC_MASK = 0x1;
inline constexpr UINT ILC_COLOR = 0;
inline constexpr UINT ILC_COLOR4 = 0x4;
inline constexpr UINT ILC_COLOR8 = 0x8;
inline constexpr UINT ILC_COLOR24 = 0x18;

// Trees. Items are handles; each has a text and a value.
struct _TREEITEM;
using HTREEITEM = _TREEITEM*;
// The special handles are small negative numbers, sign-extended to pointer width so that they
// match no real item. They are macros because an integer cast to a pointer cannot initialise a
// constexpr.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)
inline constexpr UINT TV_FIRST = 0x1100;
inline constexpr UINT TVM_INSERTITEMA = TV_FIRST + 0;
inline constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
inline constexpr UINT TVM_EXPAND = TV_FIRST + 2;
inline constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
inline constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
inline constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
inline constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
inline constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
inline constexpr UINT TVM_GETITEMA = TV_FIRST + 12;
inline constexpr UINT TVM_SETITEMA = TV_FIRST + 13;
inline constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
inline constexpr WPARAM TVGN_ROOT = 0;
inline constexpr WPARAM TVGN_NEXT = 1;
inline constexpr WPARAM TVGN_PREVIOUS = 2;
inline constexpr WPARAM TVGN_PARENT = 3;
inline constexpr WPARAM TVGN_CHILD = 4;
// With TVM_GETNEXTITEM this asks for the selected item; with TVM_SELECTITEM it moves the
// selection.
inline constexpr WPARAM TVGN_CARET = 9;
inline constexpr WPARAM TVSIL_NORMAL = 0;
inline constexpr WPARAM TVE_COLLAPSE = 1;
inline constexpr WPARAM TVE_EXPAND = 2;
inline constexpr UINT TVIF_TEXT = 1;
inline constexpr UINT TVIF_IMAGE = 2;
inline constexpr UINT TVIF_PARAM = 4;
inline constexpr UINT TVIF_STATE = 8;
inline constexpr UINT TVIF_HANDLE = 0x10;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x20;
inline constexpr UINT TVIF_CHILDREN = 0x40;
// State bits are changed through state and stateMask together: only bits set in stateMask are
// touched. To collapse the flag TVIS_EXPANDED alone, the mask is 0x20 and the state 0.
inline constexpr UINT TVIS_SELECTED = 2;
inline constexpr UINT TVIS_EXPANDED = 0x20;
inline constexpr DWORD TVS_HASBUTTONS = 1;
inline constexpr DWORD TVS_HASLINES = 2;
inline constexpr DWORD TVS_LINESATROOT = 4;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x20;
inline constexpr UINT TVN_FIRST = 0u - 400u;
inline constexpr UINT TVN_SELCHANGINGA = TVN_FIRST - 1;
inline constexpr UINT TVN_SELCHANGEDA = TVN_FIRST - 2;
inline constexpr UINT TVN_SELCHANGED = TVN_SELCHANGEDA;
inline constexpr UINT TVC_UNKNOWN = 0;
inline constexpr UINT TVC_BYMOUSE = 1;

struct TVITEMA {
  // TVIF_ bits, which must not be mixed with those of the other controls: 8 is TVIF_STATE here but
  // TCIF_PARAM for a tab.
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  // The size of the buffer at pszText when a text is fetched; it plays no part when a text is set.
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};

struct TVINSERTSTRUCTA {
  HTREEITEM hParent;
  // A sibling under hParent, or TVI_FIRST, TVI_LAST or TVI_SORT to choose the place without one.
  HTREEITEM hInsertAfter;
  TVITEMA item;
};

struct NMTREEVIEWA {
  // Must stay first: the notification's lParam is taken as an NMHDR pointer to read the code, then
  // cast to this record.
  NMHDR hdr;
  UINT action;
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
};

// Lists in report form: rows of texts in columns, each row with a value and a state.
inline constexpr DWORD LVS_REPORT = 1;
inline constexpr DWORD LVS_SINGLESEL = 4;
inline constexpr DWORD LVS_SHOWSELALWAYS = 8;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;
inline constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;
inline constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
// The search begins after the row given in wParam, so pass -1 to include row 0, then pass each
// answer back to find the next; -1 is also the answer when none is left.
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
inline constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
inline constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
inline constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
inline constexpr UINT LVIF_TEXT = 1;
inline constexpr UINT LVIF_PARAM = 4;
inline constexpr UINT LVIF_STATE = 8;
inline constexpr UINT LVIS_FOCUSED = 1;
inline constexpr UINT LVIS_SELECTED = 2;
inline constexpr LPARAM LVNI_ALL = 0;
inline constexpr LPARAM LVNI_SELECTED = 2;
inline constexpr UINT LVCF_WIDTH = 2;
inline constexpr UINT LVCF_TEXT = 4;
inline constexpr UINT LVN_FIRST = 0u - 100u;
inline constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;

struct LVITEMA {
  UINT mask;
  int iItem;
  // Column 0 is the item itself, and higher numbers are the texts in the other columns of its row.
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

struct LVCOLUMNA {
  // LVCF_ bits, not LVIF_ ones: 4 means the text here but lParam in an LVITEMA.
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
};

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  // Compare with uOldState to find what changed. From old 1 to new 3, 3 & ~1 is 2, so the row has
  // just become selected; a row losing its selection sends the same code.
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};

#pragma GCC visibility push(default)
extern "C" {
// Every control class is always registered; these answer TRUE.
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
// A tree does not take ownership of a list set with TVM_SETIMAGELIST, so its creator destroys it,
// once no tree draws from it.
BOOL ImageList_Destroy(HIMAGELIST list);
// The bitmap's pixels of the mask colour are transparent; a bitmap wider than the list's images adds several.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
}
#pragma GCC visibility pop

using TCITEM = TCITEMA;
using TVITEM = TVITEMA;
using TVINSERTSTRUCT = TVINSERTSTRUCTA;
using NMTREEVIEW = NMTREEVIEWA;
using LVITEM = LVITEMA;
using LVCOLUMN = LVCOLUMNA;
// These aliases are fixed to the narrow forms and do not depend on UNICODE.
#define TCM_INSERTITEM TCM_INSERTITEMA
#define TCM_GETITEM TCM_GETITEMA
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define TRACKBAR_CLASS TRACKBAR_CLASSA
#define WC_TABCONTROL WC_TABCONTROLA
#define WC_TREEVIEW WC_TREEVIEWA
#define WC_LISTVIEW WC_LISTVIEWA
