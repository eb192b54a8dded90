// Windows, messages, hooks, monitors and display settings. Include <windows.h>.
// Windows have no frame: the client area is the whole window.
#pragma once

#include <winbase.h>
#include <wingdi.h>

// Declares the window system's interface: the message, style and key numbers, the structures that
// calls and messages carry, and the functions themselves. A program registers a class that names
// its WNDPROC, creates windows of that class, then loops over GetMessageA or PeekMessageA and
// hands each message to DispatchMessageA, which calls the procedure. SendMessageA reaches the
// procedure without that loop, and DefWindowProcA takes what the procedure leaves. A second group
// of calls describes monitors and display modes and changes the modes. The inline functions are
// the ones whose answer is fixed on a machine without window frames or a keyboard.
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HHOOK);
DECLARE_HANDLE(HMONITOR);
using HCURSOR = HICON;
using ATOM = WORD;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);
using MONITORENUMPROC = BOOL (*)(HMONITOR monitor, HDC dc, LPRECT area, LPARAM data);

// Going through DWORD_PTR lets a handle or pointer be taken apart as well as a number. The result
// is unsigned: a coordinate of -5 packed into a message comes back as 65531 until it is cast to a
// signed 16-bit type.
#define LOWORD(value) ((WORD)(DWORD_PTR)(value))
// Keeps bits 16 to 31 and drops whatever lies above them in a 64-bit value: 0x00030002 gives 3.
#define HIWORD(value) ((WORD)((DWORD_PTR)(value) >> 16))
// The shift binds tighter than the bitwise or, so just the high part moves: MAKELPARAM(640, 480)
// is 0x01E00280. The cast to DWORD before the shift keeps a high word of 0x8000 or more out of a
// sign bit, and the result widens with zeros.
#define MAKELPARAM(low, high) ((LPARAM)((DWORD)LOWORD(low) | (DWORD)LOWORD(high) << 16))
// Puts a 16-bit number where a name pointer is expected. Such a value must be recognised by its
// size and never read as a string.
#define MAKEINTATOM(atom) ((LPSTR)(ULONG_PTR)(WORD)(atom))
#define IDC_ARROW MAKEINTATOM(32512)
// The same number as IDC_ARROW. The two are told apart by the function that receives them,
// LoadIconA or LoadCursorA.
#define IDI_APPLICATION MAKEINTATOM(32512)
#define IDI_WINLOGO MAKEINTATOM(32517)
#define HWND_DESKTOP ((HWND)0)
// Equal to HWND_DESKTOP and to a null window, so its meaning comes from the parameter: as the
// after argument of SetWindowPos it is the top of the stacking order.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// Stands for a set of windows as the target of a message. It is not a window that other calls can
// ask about.
#define HWND_BROADCAST ((HWND)0xFFFF)

inline constexpr UINT WM_NULL = 0;
inline constexpr UINT WM_CREATE = 1;
inline constexpr UINT WM_DESTROY = 2;
inline constexpr UINT WM_MOVE = 3;
inline constexpr UINT WM_SIZE = 5;
inline constexpr UINT WM_ACTIVATE = 6;
inline constexpr UINT WM_SETFOCUS = 7;
inline constexpr UINT WM_KILLFOCUS = 8;
inline constexpr UINT WM_PAINT = 0xF;
inline constexpr UINT WM_CLOSE = 0x10;
// Ends a message loop: GetMessageA answers zero when it takes this one out of the queue. It
// belongs to the thread, so its hwnd is null and dispatching it reaches no window procedure.
inline constexpr UINT WM_QUIT = 0x12;
inline constexpr UINT WM_ERASEBKGND = 0x14;
inline constexpr UINT WM_SHOWWINDOW = 0x18;
// Its lParam points to a WINDOWPOS that the procedure may edit before the change takes place. By
// WM_WINDOWPOSCHANGED the change has been made.
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x46;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x47;
inline constexpr UINT WM_DISPLAYCHANGE = 0x7E;
// Arrives before WM_CREATE with the same CREATESTRUCTA in lParam, which makes it the usual place
// to attach an object to the window.
inline constexpr UINT WM_NCCREATE = 0x81;
// Comes after WM_DESTROY and is the last message of a window, so data kept in GWLP_USERDATA can be
// released here and not earlier.
inline constexpr UINT WM_NCDESTROY = 0x82;
inline constexpr UINT WM_KEYDOWN = 0x100;
inline constexpr UINT WM_KEYUP = 0x101;
inline constexpr UINT WM_CHAR = 0x102;
inline constexpr UINT WM_COMMAND = 0x111;
inline constexpr UINT WM_SYSCOMMAND = 0x112;
inline constexpr UINT WM_TIMER = 0x113;
inline constexpr UINT WM_MOUSEMOVE = 0x200;
inline constexpr UINT WM_LBUTTONDOWN = 0x201;
inline constexpr UINT WM_LBUTTONUP = 0x202;
inline constexpr UINT WM_RBUTTONDOWN = 0x204;
inline constexpr UINT WM_RBUTTONUP = 0x205;
// The numbers start again from a low value here, so look in both runs before adding a message. The
// value also decides which range filters catch it: a filter from WM_MOUSEMOVE to WM_RBUTTONUP
// (0x200 to 0x205) includes WM_LBUTTONDBLCLK, 0x203, listed further down.
inline constexpr UINT WM_ENABLE = 0xA;
inline constexpr UINT WM_SETTEXT = 0xC;
inline constexpr UINT WM_GETTEXT = 0xD;
inline constexpr UINT WM_GETTEXTLENGTH = 0xE;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x15;
inline constexpr UINT WM_DRAWITEM = 0x2B;
inline constexpr UINT WM_SETFONT = 0x30;
inline constexpr UINT WM_GETFONT = 0x31;
inline constexpr UINT WM_NOTIFY = 0x4E;
inline constexpr UINT WM_HELP = 0x53;
inline constexpr UINT WM_CONTEXTMENU = 0x7B;
inline constexpr UINT WM_GETDLGCODE = 0x87;
inline constexpr UINT WM_INITDIALOG = 0x110;
inline constexpr UINT WM_HSCROLL = 0x114;
inline constexpr UINT WM_VSCROLL = 0x115;
inline constexpr UINT WM_CHANGEUISTATE = 0x127;
inline constexpr UINT WM_UPDATEUISTATE = 0x128;
inline constexpr UINT WM_QUERYUISTATE = 0x129;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x138;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x203;
inline constexpr UINT WM_CAPTURECHANGED = 0x215;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x30F;
inline constexpr UINT WM_PALETTECHANGED = 0x311;
// Start of the numbers private to a window class. The same number can mean different things to two
// classes, so such a message should go just to windows whose class is known.
inline constexpr UINT WM_USER = 0x400;
inline constexpr UINT WM_APP = 0x8000;
// The SIZE_ values are the wParam of WM_SIZE. Its lParam packs the new client width in the low
// word and the height in the high word. A minimised window reports a size of zero, which code that
// divides by the height must expect.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
// Keys. A letter's key has the code of its capital, and a digit's that of the digit.
inline constexpr int VK_LBUTTON = 0x1;
inline constexpr int VK_RBUTTON = 0x2;
// Sits among the mouse buttons but is the Ctrl+Break key, so a test for codes 1 to 6 does not
// yield mouse buttons alone.
inline constexpr int VK_CANCEL = 0x3;
inline constexpr int VK_MBUTTON = 0x4;
inline constexpr int VK_XBUTTON1 = 0x5;
inline constexpr int VK_XBUTTON2 = 0x6;
inline constexpr int VK_BACK = 0x8;
inline constexpr int VK_TAB = 0x9;
inline constexpr int VK_CLEAR = 0xC;
inline constexpr int VK_RETURN = 0xD;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
// The Alt key, not the key that opens a context menu, which is VK_APPS.
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SELECT = 0x29;
inline constexpr int VK_PRINT = 0x2A;
inline constexpr int VK_EXECUTE = 0x2B;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
// The codes between VK_HELP and this one hold the digits, 0x30 to 0x39, and the capital letters,
// 0x41 to 0x5A, which are written as character constants.
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
// The ten digits are consecutive, so VK_NUMPAD0 + 7 is VK_NUMPAD7. This range and the function
// keys overlap the lower-case letters: 'a' is 0x61, the code of VK_NUMPAD1, so a letter must be
// made a capital before it is used as a key code.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD1 = 0x61;
inline constexpr int VK_NUMPAD2 = 0x62;
inline constexpr int VK_NUMPAD3 = 0x63;
inline constexpr int VK_NUMPAD4 = 0x64;
inline constexpr int VK_NUMPAD5 = 0x65;
inline constexpr int VK_NUMPAD6 = 0x66;
inline constexpr int VK_NUMPAD7 = 0x67;
inline constexpr int VK_NUMPAD8 = 0x68;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
// F1 to F24 run without a gap, so key n is VK_F1 + n - 1: F12 is 0x70 + 11 = 0x7B.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_F13 = 0x7C;
inline constexpr int VK_F14 = 0x7D;
inline constexpr int VK_F15 = 0x7E;
inline constexpr int VK_F16 = 0x7F;
inline constexpr int VK_F17 = 0x80;
inline constexpr int VK_F18 = 0x81;
inline constexpr int VK_F19 = 0x82;
inline constexpr int VK_F20 = 0x83;
inline constexpr int VK_F21 = 0x84;
inline constexpr int VK_F22 = 0x85;
inline constexpr int VK_F23 = 0x86;
inline constexpr int VK_F24 = 0x87;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// Each modifier has a left code followed by its right one. Key messages carry the code without a
// side, such as VK_SHIFT, so a comparison of their wParam with these does not match.
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
// The OEM codes form two runs, 0xBA to 0xC0 and 0xDB to 0xDE. Except for plus, comma, minus and
// period, the character on the key depends on the keyboard layout.
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;
// Which buttons and keys were down, in the wParam of a mouse message.
inline constexpr WPARAM MK_LBUTTON = 1;
// These are bits to be tested with a mask and are not the VK_ codes: the right button is 2 in both
// sets, but the middle one is 0x10 here and 4 there.
inline constexpr WPARAM MK_RBUTTON = 2;
inline constexpr WPARAM MK_SHIFT = 4;
inline constexpr WPARAM MK_CONTROL = 8;
inline constexpr WPARAM MK_MBUTTON = 0x10;
inline constexpr WPARAM MK_XBUTTON1 = 0x20;
inline constexpr WPARAM MK_XBUTTON2 = 0x40;
// The low word of WM_ACTIVATE's wParam.
inline constexpr WORD WA_INACTIVE = 0;
// Compare these with LOWORD(wParam), since the high word tells whether the window is minimised:
// 0x00010000 still means WA_INACTIVE.
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;
// WM_SYSCOMMAND's wParam, whose low four bits are the system's.
inline constexpr WPARAM SC_SCREENSAVE = 0xF140;
// Mask the wParam with 0xFFF0 before comparing: 0xF172 & 0xFFF0 is 0xF170, which a direct
// comparison would miss.
inline constexpr WPARAM SC_MONITORPOWER = 0xF170;

inline constexpr UINT CS_VREDRAW = 1;
inline constexpr UINT CS_HREDRAW = 2;
// Gives each window of the class a DC of its own that keeps its state between GetDC calls. Code
// that binds a long-lived context to the window's DC relies on this.
inline constexpr UINT CS_OWNDC = 0x20;
inline constexpr DWORD WS_OVERLAPPED = 0;
// Uses the top bit, so a style held in a signed LONG is negative when this is set. Convert it to
// DWORD before comparing or shifting.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x4000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x2000000;
// Two bits, WS_BORDER and WS_DLGFRAME together. A test for a caption must compare the masked value
// with WS_CAPTION, because a non-zero result also fits a window with just a border.
inline constexpr DWORD WS_CAPTION = 0xC00000;
inline constexpr DWORD WS_BORDER = 0x800000;
inline constexpr DWORD WS_DLGFRAME = 0x400000;
inline constexpr DWORD WS_SYSMENU = 0x80000;
inline constexpr DWORD WS_THICKFRAME = 0x40000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x20000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x10000;
// The sum of WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX and WS_MAXIMIZEBOX: 0xC00000 +
// 0x80000 + 0x40000 + 0x20000 + 0x10000.
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0xCF0000;
// WS_POPUP, WS_BORDER and WS_SYSMENU together.
inline constexpr DWORD WS_POPUPWINDOW = 0x80880000;
// The WS_EX_ values belong to the separate extended style, the first argument of CreateWindowExA
// and the GWL_EXSTYLE word. Their bits mean something else in the ordinary style.
inline constexpr DWORD WS_EX_TOPMOST = 8;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x100;
inline constexpr DWORD WS_EX_APPWINDOW = 0x40000;
// The window's client area runs from right to left: its children are placed from its right edge, points map to it
// mirrored and its DCs draw mirrored (texts still read left to right).
inline constexpr DWORD WS_EX_LAYOUTRTL = 0x400000;
// A marker, not a coordinate. It must be replaced before arithmetic: adding a negative offset to
// INT32_MIN overflows.
inline constexpr int CW_USEDEFAULT = INT32_MIN;
// A class may name a system colour in hbrBackground as this index plus one, cast to HBRUSH. The
// one is added so that index 0 differs from a null brush.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int SW_HIDE = 0;
// The SW_ values are commands to compare, not bits to combine: SW_SHOWMAXIMIZED is 3 without being
// a mixture of 1 and 2.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWDEFAULT = 10;
// The SWP_NO flags switch parts of SetWindowPos off, so zero flags mean move, resize, restack and
// activate. SWP_NOSIZE | SWP_NOMOVE, 3, ignores the four numbers and just restacks and activates.
inline constexpr UINT SWP_NOSIZE = 1;
inline constexpr UINT SWP_NOMOVE = 2;
inline constexpr UINT SWP_NOZORDER = 4;
inline constexpr UINT SWP_NOACTIVATE = 0x10;
inline constexpr UINT SWP_SHOWWINDOW = 0x40;
inline constexpr UINT SWP_HIDEWINDOW = 0x80;
// Negative indexes name the window's built-in words. Indexes from zero up are byte offsets into
// the cbWndExtra bytes that its class asked for.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWL_STYLE = -16;
// The same slot as GWLP_USERDATA. A pointer stored there must be read and written with the LongPtr
// functions, because the Long ones carry 32 bits.
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
inline constexpr UINT SMTO_NORMAL = 0;
// A message box's buttons, icon and default button.
inline constexpr UINT MB_OK = 0;
inline constexpr UINT MB_OKCANCEL = 1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 2;
inline constexpr UINT MB_YESNOCANCEL = 3;
inline constexpr UINT MB_YESNO = 4;
inline constexpr UINT MB_RETRYCANCEL = 5;
inline constexpr UINT MB_CANCELTRYCONTINUE = 6;
inline constexpr UINT MB_ICONHAND = 0x10;
// MB_ICONHAND, MB_ICONSTOP and MB_ICONERROR share one value, as do the warning pair and the
// information pair, so they cannot be separate cases of one switch.
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_DEFBUTTON1 = 0;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFBUTTON4 = 0x300;
inline constexpr UINT MB_TYPEMASK = 0xF;
// The masks split a type into its fields. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124:
// MB_TYPEMASK leaves 4, yes and no, and MB_DEFMASK leaves 0x100, the second button. The default
// counts positions, so here it stands for IDNO, whose number is 7.
inline constexpr UINT MB_DEFMASK = 0xF00;
// The buttons, as a message box answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// Not the same answer as IDRETRY: this one belongs to MB_CANCELTRYCONTINUE, while IDRETRY belongs
// to the boxes with a Retry button.
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;
inline constexpr int WH_GETMESSAGE = 3;
inline constexpr int WH_CALLWNDPROC = 4;
// A hook procedure acts when its code is this. For a code below zero it must pass the call on with
// CallNextHookEx and return that result.
inline constexpr int HC_ACTION = 0;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
// The virtual screen can begin left of or above zero, as the primary monitor has its corner at the
// origin. With a 1920-wide monitor to the left of an equal one, this is -1920 and the width 3840,
// so the right edge is -1920 + 3840 = 1920 and not the width.
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_SAMEDISPLAYFORMAT = 81;
inline constexpr UINT SPI_GETWORKAREA = 0x30;
// Lets the MonitorFrom functions answer null when nothing matches, so the caller must check. The
// other two choose a monitor instead.
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
// Passed in place of a mode index. It and ENUM_REGISTRY_SETTINGS sit at the top of the DWORD
// range, where a loop that counts modes from 0 does not get to them.
inline constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF;
inline constexpr DWORD ENUM_REGISTRY_SETTINGS = 0xFFFFFFFE;
// Every mode of the display driver; the platform prunes none by the monitor, so these are all the modes.
inline constexpr DWORD EDS_RAWMODE = 2;
inline constexpr DWORD CDS_UPDATEREGISTRY = 1;
inline constexpr DWORD CDS_GLOBAL = 8;
inline constexpr DWORD CDS_SET_PRIMARY = 0x10;
// Used with CDS_UPDATEREGISTRY to store a mode without applying it. Several displays can be staged
// this way, then applied together by a last call with a null device and a null mode.
inline constexpr DWORD CDS_NORESET = 0x10000000;
// Asks whether the mode would be accepted and leaves the display as it is.
inline constexpr DWORD CDS_TEST = 2;
inline constexpr DWORD CDS_FULLSCREEN = 4;
inline constexpr DWORD CDS_RESET = 0x40000000;
inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
// Positive, while the failures are negative: the settings were accepted but need a restart.
// Testing for below zero and testing for non-zero therefore treat this result differently.
inline constexpr LONG DISP_CHANGE_RESTART = 1;
inline constexpr LONG DISP_CHANGE_BADFLAGS = -4;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;
inline constexpr LONG DISP_CHANGE_BADPARAM = -5;

// The short form of WNDCLASSEXA, without cbSize and hIconSm. The shift of the first fields means
// that one cannot be cast to the other.
struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  // Extra bytes for each window of the class, reached by the non-negative indexes of
  // GetWindowLongPtrA. cbClsExtra is one block shared by the class.
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct WNDCLASSEXA {
  // Must hold sizeof(WNDCLASSEXA) before the structure is passed to RegisterClassExA.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

struct CREATESTRUCTA {
  // The last argument of CreateWindowExA. It is how a creator gives its own pointer to the window
  // procedure, which has no other link to it when the first messages arrive.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // In the reverse order of CreateWindowExA's arguments, so name the fields instead of filling
  // them by position.
  int cy, cx, y, x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

// One queue entry. GetMessageA and PeekMessageA fill it, and DispatchMessageA passes its first
// four fields to the window procedure; time and pt do not reach it as arguments.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// What a WH_CALLWNDPROC hook's lParam points to.
struct CWPSTRUCT {
  // The fields run opposite to those of MSG, so a pointer to one must not be treated as a pointer
  // to the other.
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x, y, cx, cy;
  // SWP_ flags, which decide whether the other fields count: with SWP_NOSIZE set, cx and cy are
  // not a new size.
  UINT flags;
};

struct PAINTSTRUCT {
  HDC hdc;
  // Non-zero when the background still has to be erased by the painter.
  BOOL fErase;
  RECT rcPaint;
};

// Both rectangles are in virtual screen coordinates, so a monitor beside the primary one does not
// start at zero. rcWork is the part left for application windows.
struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};

// Deriving from MONITORINFO lets its address go straight to GetMonitorInfoA. cbSize must be set to
// sizeof(MONITORINFOEXA), as that size is what says there is room for szDevice.
struct MONITORINFOEXA : MONITORINFO {
  CHAR szDevice[32];
};

using WNDCLASS = WNDCLASSA;
using WNDCLASSEX = WNDCLASSEXA;
using CREATESTRUCT = CREATESTRUCTA;
using LPCREATESTRUCT = CREATESTRUCTA*;
using MONITORINFOEX = MONITORINFOEXA;

#pragma GCC visibility push(default)
extern "C" {

// Answers zero on failure. The atom can stand in for the class name through MAKEINTATOM.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// Counts up or down by one and answers the new count. The cursor is visible while the count is
// zero or more, so each hide needs its own show.
int ShowCursor(BOOL show);
// The box is not drawn: its caption and text go to the debugger, and it answers at once with one of its buttons, the
// default one unless the machine's script says otherwise.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The window procedure runs before this returns, starting with WM_NCCREATE, so it cannot depend on
// a variable that the caller sets from the result.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
BOOL DestroyWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetForegroundWindow(HWND window);
HWND SetFocus(HWND window);
HWND GetActiveWindow();
HWND GetParent(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
int GetClassNameA(HWND window, LPSTR name, int capacity);
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR text, int capacity);
// Zero may be the stored value as well as a failure.
LONG_PTR GetWindowLongPtrA(HWND window, int index);
// Answers the previous value. When GWLP_WNDPROC is replaced, that is the old procedure, which the
// new one must call through CallWindowProcA for messages it does not handle.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
// The low 32 bits of the same values.
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
// Relative to the window itself, so left and top are zero. GetWindowRect gives the same extent in
// screen coordinates, since there is no frame between them.
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// The rectangle stays as it is because a window is all client area: a client size of 640 by 480
// asks for a window of 640 by 480.
inline BOOL AdjustWindowRect(LPRECT, DWORD /*style*/, BOOL /*menu*/) { return TRUE; }
inline BOOL AdjustWindowRectEx(LPRECT, DWORD /*style*/, BOOL /*menu*/, DWORD /*exStyle*/) { return TRUE; }

HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
// Pairs with GetDC and GetWindowDC. A DC from BeginPaint is given back with EndPaint instead.
int ReleaseDC(HWND window, HDC dc);
HWND WindowFromDC(HDC dc);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
// The part of the client area that waits to be painted; false when none does.
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND window);
// Takes the waiting region away as it starts the paint. A WM_PAINT handler that neither calls this
// nor validates the window is sent WM_PAINT again and again.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

UINT RegisterWindowMessageA(LPCSTR name);
// Waits for a message. The BOOL has three outcomes: zero for WM_QUIT, -1 for an error and another
// value for a message, so a loop that tests just for non-zero also runs on errors.
BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last);
// Returns at once with FALSE when nothing matches. It reports WM_QUIT as an ordinary message, so
// the caller must look for it. First and last both zero mean no filter.
BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// Returns when the queue holds a message.
BOOL WaitMessage();
inline BOOL TranslateMessage(const MSG*) { return FALSE; }  // The machine has no keyboard.
LRESULT DispatchMessageA(const MSG* message);
// Queues the message and returns before it is handled, so lParam must not point to the caller's
// local data. SendMessageA waits for the procedure's answer.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The exit code travels as the wParam of WM_QUIT.
void PostQuitMessage(int exitCode);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT milliseconds,
                            DWORD_PTR* result);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// Hooks watch one thread of the calling process.
HHOOK SetWindowsHookExA(int type, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Leaving this call out of a hook procedure keeps earlier hooks from seeing the event.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

BOOL IntersectRect(LPRECT result, const RECT* first, const RECT* second);
BOOL OffsetRect(LPRECT rect, int dx, int dy);

int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT parameter, PVOID data, UINT flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
// The procedure answers FALSE to stop early. The data argument reaches it unchanged, commonly as a
// pointer to where results are gathered.
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC procedure, LPARAM data);
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* description, DWORD flags);
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD index, DEVMODEA* mode);
BOOL EnumDisplaySettingsExA(LPCSTR device, DWORD index, DEVMODEA* mode, DWORD flags);
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
LONG ChangeDisplaySettingsExA(LPCSTR device, DEVMODEA* mode, HWND, DWORD flags, LPVOID);
}
#pragma GCC visibility pop

// Supplies the extended style of 0 and passes the other eleven arguments on.
#define CreateWindowA(...) CreateWindowExA(0, __VA_ARGS__)
#define CreateWindow CreateWindowA
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define LoadCursor LoadCursorA
#define LoadIcon LoadIconA
#define MessageBox MessageBoxA
#define CreateWindowEx CreateWindowExA
#define GetClassName GetClassNameA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define RegisterWindowMessage RegisterWindowMessageA
// Plain macros like these replace the word wherever it appears, so a class member called
// GetMessage is renamed too, in each source that includes this header. Both its declaration and
// its uses must see the macro.
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define PostMessage PostMessageA
#define SendMessage SendMessageA
#define SendMessageTimeout SendMessageTimeoutA
#define DefWindowProc DefWindowProcA
#define CallWindowProc CallWindowProcA
#define SetWindowsHookEx SetWindowsHookExA
#define SystemParametersInfo SystemParametersInfoA
#define GetMonitorInfo GetMonitorInfoA
#define EnumDisplayDevices EnumDisplayDevicesA
#define EnumDisplaySettings EnumDisplaySettingsA
#define EnumDisplaySettingsEx EnumDisplaySettingsExA
#define ChangeDisplaySettings ChangeDisplaySettingsA
#define ChangeDisplaySettingsEx ChangeDisplaySettingsExA
