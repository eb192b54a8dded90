// The hook procedures, which run on the thread of every window of the desktop and move and size it into one half.
#include <array>
#include <cstring>

#include "setup/zrvhook/hook_library.h"
#include "setup/zrvhook/placement.h"

namespace zrv::hook {
namespace {

enum class HookKind { kApplication, kLogin };
enum class Next { kPassOn, kStop };

constexpr DWORD kPlacedAlone = WS_POPUP | WS_CHILD | WS_MINIMIZE | WS_MAXIMIZE;
// Pop-up windows of these exact styles are menus and tips, which are never centred.
constexpr DWORD kBorderedPopup = WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER;
constexpr DWORD kClippingPopup = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr UINT kReposition = SWP_NOZORDER | SWP_NOACTIVATE;

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

bool OnDisplay(HWND window) { return HookIsSpannedDesktop() && HookGetMonitorRect(window); }

POINT CursorNow() {
  POINT point = {};
  GetCursorPos(&point);
  return point;
}

RECT WindowRect(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

void Reposition(HWND window, const RECT& rect) {
  SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, kReposition);
}

void PlaceOrdinary(HWND window) {
  if (const std::optional<RECT> placed = HookComputePlacement(WindowRect(window))) Reposition(window, *placed);
}

void PlaceMaximized(HWND window, std::optional<POINT> point) {
  if (const std::optional<RECT> half = HookComputeMaximizedRect(window, point)) Reposition(window, *half);
}

bool IsClass(HWND window, const char* name, int capacity) {
  std::array<char, 100> className{};
  GetClassNameA(window, className.data(), std::min<int>(capacity, className.size()));
  return std::strcmp(className.data(), name) == 0;
}

// Answers the one size query that the window was subclassed for, then gives the window its own procedure back.
LRESULT HookSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC saved = SavedWindowProc();
  if (message != WM_GETMINMAXINFO) return CallWindowProcA(saved, window, message, wParam, lParam);

  ProcessState& local = Local();
  if (local.cursorPoint.x == -1) local.cursorPoint = CursorNow();
  if (const std::optional<RECT> half = HookComputeMaximizedRect(window, local.cursorPoint)) {
    auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
    limits.ptMaxSize = {half->right - half->left, half->bottom - half->top};
    limits.ptMaxPosition = {half->left, half->top};
  }
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
  SavedWindowProc() = nullptr;
  return 0;
}

void OnMoveOrSize(HookKind kind, HWND window) {
  if (Local().inSizeMove || !OnDisplay(window) || (StyleOf(window) & kPlacedAlone) != 0 || Shared().windows == 0)
    return;
  const std::optional<RECT> placed = HookComputePlacement(WindowRect(window));
  if (placed && (kind == HookKind::kLogin || IsWindowVisible(window))) Reposition(window, *placed);
}

void OnDisplayChange(HWND window) {
  HookFindMonitorRect();
  if (OnDisplay(window) && (StyleOf(window) & WS_MAXIMIZE) != 0 && Shared().fullScreen != 0) {
    PlaceMaximized(window, std::nullopt);
  }
}

void OnSizeQuery(HookKind kind, HWND window) {
  if (!OnDisplay(window) || Shared().fullScreen == 0 || SavedWindowProc() != nullptr) return;
  if ((StyleOf(window) & WS_CHILD) != 0) return;
  SavedWindowProc() =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HookSubclassProc)));
  if (kind == HookKind::kApplication) Local().maximizePending = 1;
}

Next OnPositionChanging(HWND window, WINDOWPOS& position) {
  if (Local().inSizeMove || !OnDisplay(window)) return Next::kPassOn;
  const DWORD style = StyleOf(window);
  if ((style & WS_POPUP) == 0 || (style & WS_CHILD) != 0 || Shared().reports == 0) return Next::kPassOn;
  if (style == kBorderedPopup || style == kClippingPopup || (position.flags & SWP_SHOWWINDOW) == 0) {
    return Next::kPassOn;
  }
  if (IsClass(window, "BaseBar", 100)) return Next::kStop;
  if (const std::optional<RECT> centred = HookCenterInChosenHalf(window, WindowRect(window))) {
    position.flags &= ~SWP_NOMOVE;
    position.x = centred->left;
    position.y = centred->top;
    Reposition(window, *centred);
  }
  return Next::kPassOn;
}

void OnPositionChanged(HookKind kind, HWND window, const WINDOWPOS& position) {
  if (Local().inSizeMove || !OnDisplay(window)) return;
  const DWORD style = StyleOf(window);
  if ((style & (WS_CHILD | WS_POPUP)) != 0) return;
  if ((position.flags & (SWP_NOSIZE | SWP_NOMOVE)) == (SWP_NOSIZE | SWP_NOMOVE)) return;

  const bool maximized = (style & WS_MAXIMIZE) != 0;
  const bool minimized = (style & WS_MINIMIZE) != 0;
  if (kind == HookKind::kApplication && maximized) {
    if (Local().maximizePending != 1) return;
    Local().maximizePending = 0;
    if (Shared().fullScreen != 0) PlaceMaximized(window, Local().cursorPoint);
  } else if (!maximized && !minimized && Shared().windows != 0) {
    PlaceOrdinary(window);
  }
}

void OnSystemCommand(HWND window) {
  if (Shared().fullScreen != 0 && HookGetMonitorRect(window)) Local().cursorPoint = CursorNow();
}

void OnExitSizeMove(HWND window) {
  Local().inSizeMove = 0;
  if (!OnDisplay(window)) return;
  const DWORD style = StyleOf(window);
  if ((style & (WS_CHILD | WS_POPUP)) != 0) return;
  if ((style & WS_MAXIMIZE) != 0) {
    if (Shared().fullScreen == 0) return;
    Local().cursorPoint = CursorNow();
    PlaceMaximized(window, Local().cursorPoint);
  } else if (Shared().windows != 0) {
    PlaceOrdinary(window);
  }
}

Next Act(HookKind kind, const CWPSTRUCT& call) {
  const HWND window = call.hwnd;
  switch (call.message) {
    case WM_MOVE:
    case WM_SIZE: OnMoveOrSize(kind, window); break;
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE: OnDisplayChange(window); break;
    case WM_GETMINMAXINFO: OnSizeQuery(kind, window); break;
    case WM_WINDOWPOSCHANGING: return OnPositionChanging(window, *reinterpret_cast<WINDOWPOS*>(call.lParam));
    case WM_WINDOWPOSCHANGED: OnPositionChanged(kind, window, *reinterpret_cast<const WINDOWPOS*>(call.lParam)); break;
    case WM_SYSCOMMAND: OnSystemCommand(window); break;
    case WM_ENTERSIZEMOVE: Local().inSizeMove = 1; break;
    case WM_EXITSIZEMOVE: OnExitSizeMove(window); break;
    default: break;
  }
  return Next::kPassOn;
}

LRESULT HookProcedure(HookKind kind, int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code >= 0 && call != nullptr && call->hwnd != nullptr && Act(kind, *call) == Next::kStop) return 0;
  const uint32_t next = kind == HookKind::kApplication ? Shared().appHook : Shared().loginHook;
  return CallNextHookEx(static_cast<HHOOK>(ULongToHandle(next)), code, wParam, lParam);
}

}  // namespace
}  // namespace zrv::hook

using namespace zrv::hook;

LRESULT AppHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return HookProcedure(HookKind::kApplication, code, wParam, lParam);
}

LRESULT LoginHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return HookProcedure(HookKind::kLogin, code, wParam, lParam);
}
