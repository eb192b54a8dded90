/*
 * Moves values between dialog controls and variables in either direction, and routes the messages
 * of a property sheet page to the methods of a page object. The page puts its own address in the
 * description given to the sheet; Procedure ties that address to the window at WM_INITDIALOG and
 * passes later messages to Dispatch. UpdateData runs DoDataExchange with a DataExchange, whose
 * saving flag sets the direction. The Application should exist and have its instance before a page
 * is built, because the constructor takes the resource module from it.
 */
#include <pagekit.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pagekit {
namespace {

Application* current = nullptr;

}  // namespace

HWND DataExchange::Control(int id) {
  const HWND control = GetDlgItem(dialog_, id);
  // A missing control marks the whole exchange as failed, but the remaining fields are still
  // exchanged.
  if (control == nullptr) failed_ = true;
  return control;
}

// A longest of 0 means no limit. When saving, a text that is too long fails the exchange and
// leaves value as it was.
void DataExchange::Text(int id, std::string& value, size_t longest) {
  const HWND control = Control(id);
  if (control == nullptr) return;
  if (!saving_) {
    SetWindowTextA(control, value.c_str());
    return;
  }
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1);
  GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  if (longest != 0 && std::strlen(text.data()) > longest) {
    failed_ = true;
    return;
  }
  value = text.data();
}

void DataExchange::Check(int id, int& value) {
  const HWND control = Control(id);
  if (control == nullptr) return;
  if (saving_) {
    value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
  } else {
    SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

// The buttons must have consecutive ids from firstId. When saving, index becomes -1 if none is
// checked.
void DataExchange::Radio(int firstId, int count, int& index) {
  if (!saving_) {
    for (int each = 0; each < count; ++each)
      CheckDlgButton(dialog_, firstId + each, each == index ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  index = -1;
  for (int each = 0; each < count; ++each) {
    if (IsDlgButtonChecked(dialog_, firstId + each) == BST_CHECKED) index = each;
  }
}

void DataExchange::ComboIndex(int id, int& index) {
  const HWND control = Control(id);
  if (control == nullptr) return;
  char name[16] = {};
  GetClassNameA(control, name, sizeof name);
  // List boxes and combo boxes use different messages for the same question, so the window class
  // decides which to send.
  const bool combo = lstrcmpiA(name, WC_COMBOBOXA) == 0;
  if (saving_) {
    index = static_cast<int>(SendMessageA(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  } else {
    SendMessageA(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}

void DataExchange::Slider(int id, int& position) {
  const HWND control = Control(id);
  if (control == nullptr) return;
  if (saving_) {
    position = static_cast<int>(SendMessageA(control, TBM_GETPOS, 0, 0));
  } else {
    SendMessageA(control, TBM_SETPOS, TRUE, position);
  }
}

PropertyPage::PropertyPage(UINT templateId) {
  description_.dwSize = sizeof description_;
  description_.pszTemplate = MAKEINTRESOURCEA(templateId);
  description_.pfnDlgProc = Procedure;
  description_.lParam = reinterpret_cast<LPARAM>(this);
  if (Application* application = Application::Current()) description_.hInstance = application->ResourceInstance();
}

PropertyPage::~PropertyPage() = default;

bool PropertyPage::UpdateData(bool saving) {
  DataExchange exchange(window_, saving);
  DoDataExchange(exchange);
  return !exchange.Failed();
}

void PropertyPage::SetModified(bool changed) {
  SendMessageA(GetParent(window_), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(window_), 0);
}

BOOL PropertyPage::OnInitDialog() {
  UpdateData(false);
  return TRUE;
}

bool PropertyPage::OnCommand(WORD, WORD, HWND) { return false; }

bool PropertyPage::OnNotify(const NMHDR& header, LRESULT& result) {
  // Each answer has its own convention: -1 refuses activation, while TRUE at PSN_KILLACTIVE keeps
  // the user on the page.
  switch (header.code) {
    case PSN_SETACTIVE: result = OnSetActive() ? 0 : -1; return true;
    case PSN_KILLACTIVE: result = OnKillActive() ? FALSE : TRUE; return true;
    case PSN_APPLY: result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; return true;
    case PSN_RESET:
      OnReset();
      result = 0;
      return true;
    default: return false;
  }
}

INT_PTR PropertyPage::OnMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

INT_PTR PropertyPage::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The sheet hands the page its own copy of the description, whose value is the page object.
    auto* page = reinterpret_cast<PropertyPage*>(reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
    page->window_ = window;
    return page->OnInitDialog();
  }
  // Messages that arrive before WM_INITDIALOG find no page stored yet and get the default
  // handling.
  auto* page = reinterpret_cast<PropertyPage*>(GetWindowLongPtrA(window, DWLP_USER));
  if (page == nullptr) return FALSE;
  // Only the link to the window is cut; the page object is not deleted here.
  if (message == WM_NCDESTROY) {
    page->window_ = nullptr;
    return FALSE;
  }
  return page->Dispatch(message, wParam, lParam);
}

INT_PTR PropertyPage::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
  if (message == WM_NOTIFY) {
    LRESULT result = 0;
    if (!OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result)) return FALSE;
    // A dialog procedure's return value only tells that the message was handled, so the real
    // answer to the sheet goes through DWLP_MSGRESULT.
    SetWindowLongPtrA(window_, DWLP_MSGRESULT, result);
    return TRUE;
  }
  bool handled = false;
  const INT_PTR result = OnMessage(message, wParam, lParam, handled);
  return handled ? result : FALSE;
}

Application::Application() { current = this; }

Application::~Application() {
  // A newer Application may have taken the place, and it must stay registered.
  if (current == this) current = nullptr;
}

Application* Application::Current() { return current; }

void Application::SetInstance(HINSTANCE instance) {
  instance_ = instance;
  // A resource module that is already set is kept.
  if (resources_ == nullptr) resources_ = instance;
}

}  // namespace pagekit
