// Push buttons, check boxes, radio buttons and group boxes; static texts and pictures; edit fields.
#include <wingdi_paint.h>

#include "platform/win32/controls/control_base.h"
#include "platform/win32/user/window_manager.h"

namespace sim {
namespace {

DWORD ButtonType(HWND button) { return StyleOf(button) & BS_TYPEMASK; }

bool IsRadio(HWND window) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  const DWORD type = ButtonType(window);
  return lstrcmpiA(name, WC_BUTTONA) == 0 && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// The radio buttons of the button's group: from the last sibling before it that starts a group up to the next one.
std::vector<HWND> GroupOf(HWND button) {
  const std::vector<HWND> siblings = ChildrenInOrder(GetParent(button));
  const auto self = std::ranges::find(siblings, button);
  if (self == siblings.end()) return {button};
  auto first = self;
  while (first != siblings.begin() && (StyleOf(*first) & WS_GROUP) == 0) --first;
  auto last = std::next(self);
  while (last != siblings.end() && (StyleOf(*last) & WS_GROUP) == 0) ++last;
  std::vector<HWND> group;
  std::copy_if(first, last, std::back_inserter(group), IsRadio);
  return group;
}

void Click(HWND button, ButtonState& state) {
  switch (ButtonType(button)) {
    case BS_AUTOCHECKBOX:
      state.check = state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      InvalidateRect(button, nullptr, TRUE);
      break;
    case BS_AUTORADIOBUTTON:
      for (HWND each : GroupOf(button)) {
        if (auto* other = StateOf<ButtonState>(each)) other->check = each == button ? BST_CHECKED : BST_UNCHECKED;
        InvalidateRect(each, nullptr, TRUE);
      }
      break;
    default: break;
  }
  Command(button, BN_CLICKED);
}

void DrawOwnersItem(HWND button, const ButtonState& state) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(ControlId(button));
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = (state.pushed ? ODS_SELECTED : 0) | (IsWindowEnabled(button) ? 0 : ODS_DISABLED) |
                   (GetFocus() == button ? ODS_FOCUS : 0);
  item.hwndItem = button;
  item.hDC = GetDC(button);
  GetClientRect(button, &item.rcItem);
  SendMessageA(GetParent(button), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  ReleaseDC(button, item.hDC);
}

LRESULT ButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) Attach(button, std::make_shared<ButtonState>());
  auto* state = StateOf<ButtonState>(button);
  if (state == nullptr) return DefWindowProcA(button, message, wParam, lParam);
  if (const auto result = FontMessage(*state, message, wParam)) return *result;
  switch (message) {
    case WM_GETDLGCODE: return DLGC_BUTTON;
    case BM_GETCHECK: return static_cast<LRESULT>(state->check);
    case BM_SETCHECK:
      state->check = wParam;
      InvalidateRect(button, nullptr, TRUE);
      return 0;
    case BM_GETSTATE:
      return static_cast<LRESULT>(state->check | (state->pushed ? BST_PUSHED : 0) |
                                  (GetFocus() == button ? BST_FOCUS : 0));
    case BM_SETSTATE:
      state->pushed = wParam != 0;
      InvalidateRect(button, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      state->pushed = true;
      SetCapture(button);
      if (ButtonType(button) != BS_GROUPBOX) SetFocus(button);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == button) ReleaseCapture();
      if (std::exchange(state->pushed, false)) Click(button, *state);
      return 0;
    case BM_CLICK:
      if (!IsWindowEnabled(button)) return 0;
      SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageA(button, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE) SendMessageA(button, BM_CLICK, 0, 0);
      return 0;
    case WM_PAINT:
      if (ButtonType(button) == BS_OWNERDRAW) DrawOwnersItem(button, *state);
      break;
    default: break;
  }
  return DefWindowProcA(button, message, wParam, lParam);
}

LRESULT StaticProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) Attach(control, std::make_shared<PictureState>());
  auto* state = StateOf<PictureState>(control);
  if (state == nullptr) return DefWindowProcA(control, message, wParam, lParam);
  if (const auto result = FontMessage(*state, message, wParam)) return *result;
  switch (message) {
    case WM_CREATE: {
      // A bitmap static of a template shows the bitmap that its text names, from the module that made it.
      const auto& creation = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if ((creation.style & SS_TYPEMASK) == SS_BITMAP && creation.lpszName != nullptr && creation.lpszName[0] != 0) {
        state->image = LoadBitmapA(creation.hInstance, creation.lpszName);
        state->ownsImage = state->image != nullptr;
      }
      return 0;
    }
    case WM_NCDESTROY:
      if (state->ownsImage) DeleteObject(state->image);
      state->image = nullptr;
      state->ownsImage = false;
      return DefWindowProcA(control, message, wParam, lParam);
    case STM_SETIMAGE:
      InvalidateRect(control, nullptr, TRUE);
      // The picture handed back is the caller's to keep from now on.
      state->ownsImage = false;
      return reinterpret_cast<LRESULT>(std::exchange(state->image, reinterpret_cast<HANDLE>(lParam)));
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(state->image);
    default: return DefWindowProcA(control, message, wParam, lParam);
  }
}

LRESULT EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) Attach(edit, std::make_shared<EditState>());
  auto* state = StateOf<EditState>(edit);
  if (state == nullptr) return DefWindowProcA(edit, message, wParam, lParam);
  if (const auto result = FontMessage(*state, message, wParam)) return *result;
  switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case EM_LIMITTEXT: state->limit = wParam; return 0;
    case EM_SETSEL: return 0;
    case WM_SETTEXT: {
      std::string text = TextArgument(lParam);
      if (state->limit != 0 && text.size() > state->limit) text.resize(state->limit);
      SetTitle(edit, text.c_str());
      InvalidateRect(edit, nullptr, TRUE);
      Command(edit, EN_CHANGE);
      return TRUE;
    }
    case WM_CHAR: {
      if ((StyleOf(edit) & ES_READONLY) != 0) return 0;
      char text[1024] = {};
      GetWindowTextA(edit, text, sizeof text);
      std::string now = text;
      if (wParam == VK_BACK) {
        if (now.empty()) return 0;
        now.pop_back();
      } else if (wParam >= ' ' && wParam < 0x7F) {
        if ((state->limit != 0 && now.size() >= state->limit) ||
            ((StyleOf(edit) & ES_NUMBER) != 0 && (wParam < '0' || wParam > '9'))) {
          return 0;
        }
        now.push_back(static_cast<char>(wParam));
      } else {
        return 0;
      }
      SetTitle(edit, now.c_str());
      InvalidateRect(edit, nullptr, TRUE);
      Command(edit, EN_CHANGE);
      return 0;
    }
    default: return DefWindowProcA(edit, message, wParam, lParam);
  }
}

}  // namespace

WNDPROC ButtonClassProcedure() { return ButtonProcedure; }
WNDPROC StaticClassProcedure() { return StaticProcedure; }
WNDPROC EditClassProcedure() { return EditProcedure; }

}  // namespace sim
