#include "controlpanel/shared/page_window.h"

#include <winver.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "controlpanel/shared/com_server.h"

namespace zrv::page {
namespace {

// The procedure each subclassed tab control had before.
std::map<HWND, WNDPROC> tabProcedures;

LRESULT EraselessTabProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto found = tabProcedures.find(window);
  if (found == tabProcedures.end()) return DefWindowProcA(window, message, wParam, lParam);
  const WNDPROC old = found->second;
  if (message == WM_ERASEBKGND) return TRUE;
  if (message == WM_NCDESTROY) tabProcedures.erase(found);
  return CallWindowProcA(old, window, message, wParam, lParam);
}

}  // namespace

RECT ItemRectInClient(HWND dialog, int item) {
  RECT rect{};
  const HWND control = GetDlgItem(dialog, item);
  if (control == nullptr || !GetWindowRect(control, &rect)) return {};
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ScreenToClient(dialog, &corners[0]);
  ScreenToClient(dialog, &corners[1]);
  if (PageLaysOutRightToLeft(dialog)) std::swap(corners[0].x, corners[1].x);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

bool PageLaysOutRightToLeft(HWND dialog) { return (GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }

void SubclassEraselessTab(HWND tab) {
  if (tab == nullptr || tabProcedures.contains(tab)) return;
  const auto old = SetWindowLongPtrA(tab, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EraselessTabProcedure));
  tabProcedures[tab] = reinterpret_cast<WNDPROC>(old);
}

std::optional<PageHelpRequest> PageHelpRequestOf(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_HELP) {
    return PageHelpRequest{reinterpret_cast<HWND>(wParam),
                           {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}};
  }
  const auto* request = reinterpret_cast<const HELPINFO*>(lParam);
  if (request == nullptr) return std::nullopt;
  return PageHelpRequest{static_cast<HWND>(request->hItemHandle), request->MousePos};
}

void PageShowHelpTopic(const PageHelpRequest& request, const std::string& helpFile, DWORD topic, int base) {
  if (helpFile.empty() || topic == 0) return;
  WinHelpA(request.window, helpFile.c_str(), HELP_CONTEXTPOPUP, topic + static_cast<DWORD>(base));
}

void PageInsertTab(HWND tabs, int index, std::string label) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = label.data();
  SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

std::string ResourceString(UINT id) {
  char text[512] = {};
  if (LoadStringA(Application().ResourceInstance(), id, text, sizeof text) <= 0) return {};
  return text;
}

std::string WithArgument(const std::string& format, const std::string& argument) {
  std::string text = format;
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

std::optional<long> NumberOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' ? std::optional(value) : std::nullopt;
}

std::string PageHelpFile(UINT nameString) {
  char folder[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) return {};
  const std::string name = ResourceString(nameString);
  if (name.empty()) return {};
  std::string path = std::string(folder) + "\\Help\\" + name;
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? path : std::string();
}

}  // namespace zrv::page
