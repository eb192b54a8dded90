/*
 * Builds dialogs from resource templates and answers the Win32 dialog calls on them. Both creation
 * calls find the template with FindDialog and pass it to CreateFromTemplate, which makes the
 * window, stores its procedure and records it in Dialogs before making the controls and sending
 * WM_INITDIALOG. Messages reach DefDlgProcA, which offers them to the stored procedure first. A
 * modal dialog waits in RunModal until EndDialog marks its record as ended; the record, guarded by
 * a mutex, carries the result back to DialogBoxParamA.
 */
#include "platform/win32/controls/dialogs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/win32/controls/controls.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

Dialogs& TheDialogs() { return Win32::Current().dialogs(); }

// Messages whose answer is what the procedure returns, not what it left in DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) { return message == WM_INITDIALOG || message == WM_CTLCOLORSTATIC; }

constexpr POINT kPopupPlace = {32, 32};

}  // namespace

void Dialogs::Script(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  script_.push_back(std::move(action));
}

// Puts a fresh record in place of any old one, so a handle that is used again does not start out
// as ended.
void Dialogs::Add(HWND dialog, bool modal) {
  std::lock_guard lock(mutex_);
  records_[dialog] = {modal};
}

void Dialogs::Forget(HWND dialog) {
  std::lock_guard lock(mutex_);
  records_.erase(dialog);
}

// Only marks the record; the window stays. A second call replaces the result, and a handle without
// a record is refused.
bool Dialogs::End(HWND dialog, INT_PTR result) {
  std::lock_guard lock(mutex_);
  const auto found = records_.find(dialog);
  if (found == records_.end()) return false;
  found->second.ended = true;
  found->second.result = result;
  return true;
}

// A dialog without a record counts as ended, so that a wait does not go on for one that has been
// destroyed.
bool Dialogs::HasEnded(HWND dialog) {
  std::lock_guard lock(mutex_);
  const auto found = records_.find(dialog);
  return found == records_.end() || found->second.ended;
}

// Gives nothing both for an unknown dialog and for one still open; DialogBoxParamA turns that into
// IDCANCEL.
std::optional<INT_PTR> Dialogs::ResultOf(HWND dialog) {
  std::lock_guard lock(mutex_);
  const auto found = records_.find(dialog);
  return found != records_.end() && found->second.ended ? std::optional(found->second.result) : std::nullopt;
}

// Takes the action off the queue under the lock but leaves running it to the caller. An action may
// itself call Script or EndDialog, which take the same mutex, and that mutex cannot be locked
// twice by one thread.
std::optional<std::function<void()>> Dialogs::NextAction() {
  std::lock_guard lock(mutex_);
  if (script_.empty()) return std::nullopt;
  std::function<void()> action = std::move(script_.front());
  script_.pop_front();
  return action;
}

bool Dialogs::RunNextAction() {
  const auto action = NextAction();
  if (action) (*action)();
  return action.has_value();
}

void Dialogs::RunModal(const std::function<bool()>& done, const std::function<void()>& giveUp) {
  bool gaveUp = false;
  while (!done()) {
    MSG message;
    // Waiting messages go before the script, so an action finds the effects of the previous one
    // already dispatched. Each pass handles one message or one action and then tests `done` again.
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Puts the quit message back for the message loop outside this one, which would otherwise
        // never see it. The wait ends here although `done` may not hold.
        PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      DispatchMessageA(&message);
      continue;
    }
    if (const auto action = NextAction()) {
      (*action)();
      continue;
    }
    if (!Win32::Current().messages().HasTimers()) {
      if (gaveUp) return;
      // Set before the call, so that `giveUp` runs once only. The loop then goes round again to
      // dispatch what it posted, and returns when the queue and script are empty once more.
      gaveUp = true;
      giveUp();
      continue;
    }
    // A timer is still running, so its message may yet change something: sleep until one arrives
    // instead of spinning.
    WaitMessage();
  }
}

// A module offers its resources by exporting a function under an agreed name, which returns the
// table.
const ResourceTable* ResourcesOf(HINSTANCE instance) {
  const auto table = reinterpret_cast<ResourceTableProc>(GetProcAddress(instance, kResourceTableExport));
  return table != nullptr ? table() : nullptr;
}

const ResourceDialog* FindDialog(HINSTANCE instance, LPCSTR name) {
  const ResourceTable* table = ResourcesOf(instance);
  if (table == nullptr || name == nullptr) return nullptr;
  // A name such as "#102" stands for the number.
  WORD id = 0;
  // Must come before name[0] is read: a name made with MAKEINTRESOURCE is a small number in place
  // of a pointer, and there is no text behind it.
  if (IS_INTRESOURCE(name)) {
    id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  } else if (name[0] == '#') {
    const char* end = name + std::strlen(name);
    // The digits must reach the end of the name: "#102" gives 102, while "#10x" stops at the x and
    // finds nothing.
    if (std::from_chars(name + 1, end, id).ptr != end) return nullptr;
  } else {
    // Templates are kept by number alone, so a textual name matches none.
    return nullptr;
  }
  for (const ResourceDialog& dialog : std::span(table->dialogs, table->dialogCount)) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}

// Whether the user's language is written from right to left (Arabic, Hebrew, Farsi, Urdu): its dialogs are laid out
// mirrored.
bool WritesRightToLeft() {
  char language[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, language, sizeof language) <= 0) return false;
  // The first two letters tell the language and the third its variant, so both ARA and ARE count
  // as Arabic.
  const std::string_view prefix(language, std::min<size_t>(2, std::strlen(language)));
  for (const std::string_view each : {"AR", "HE", "FA", "UR"}) {
    if (prefix.size() == 2 && std::toupper(prefix[0]) == each[0] && std::toupper(prefix[1]) == each[1]) return true;
  }
  return false;
}

HWND CreateFromTemplate(HINSTANCE instance, const ResourceDialog& resource, HWND parent, DLGPROC procedure,
                        LPARAM parameter, bool modal) {
  const bool child = (resource.style & WS_CHILD) != 0;
  const POINT place = child ? POINT{0, 0} : kPopupPlace;
  const DWORD layout = WritesRightToLeft() ? WS_EX_LAYOUTRTL : 0;
  // WS_VISIBLE is held back, so that the dialog does not appear before its controls exist and
  // WM_INITDIALOG has been answered.
  const HWND dialog =
      CreateWindowExA(WS_EX_CONTROLPARENT | layout, kDialogClass, resource.caption, resource.style & ~WS_VISIBLE,
                      place.x, place.y, resource.width, resource.height, parent, nullptr, instance, nullptr);
  if (dialog == nullptr) return nullptr;
  // Stored before the controls are made, so the procedure already hears what they send to their
  // parent while being created.
  SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
  // Recorded before WM_INITDIALOG, because the procedure may call EndDialog there, and End refuses
  // a dialog without a record.
  TheDialogs().Add(dialog, modal);

  HWND firstStop = nullptr;
  for (const ResourceControl& control : std::span(resource.controls, resource.controlCount)) {
    const HWND made = CreateWindowExA(0, control.className, control.text,
                                      control.style | WS_CHILD | (control.hidden ? 0 : WS_VISIBLE), control.x,
                                      control.y, control.width, control.height, dialog,
                                      reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(control.id)), instance, nullptr);
    // One control that cannot be made undoes the whole dialog; destroying it takes the controls
    // made so far along.
    if (made == nullptr) {
      DestroyWindow(dialog);
      return Fail<HWND>(ERROR_CLASS_DOES_NOT_EXIST);
    }
    // The template's order is the order of the keyboard, the foremost first.
    SetWindowPos(made, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (firstStop == nullptr && (control.style & WS_TABSTOP) != 0 && (control.style & WS_DISABLED) == 0)
      firstStop = made;
  }
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstStop), parameter) != 0 &&
      firstStop != nullptr) {
    SetFocus(firstStop);
  }
  // The procedure may have destroyed the dialog during WM_INITDIALOG, and the caller must not get
  // a dead handle.
  if (!IsWindow(dialog)) return nullptr;
  // A dialog that ended itself during WM_INITDIALOG is never shown, even if its template asks for
  // it.
  if ((resource.style & WS_VISIBLE) != 0 && !TheDialogs().HasEnded(dialog)) ShowDialog(dialog);
  return dialog;
}

void ShowDialog(HWND dialog) {
  // Activation gives the focus to the window; a dialog keeps it on the control that had it.
  const HWND focus = GetFocus();
  ShowWindow(dialog, SW_SHOW);
  // Only a focus that was inside this dialog is put back; one in another window is left to the
  // activation.
  if (focus != nullptr && IsChild(dialog, focus) && GetFocus() != focus) SetFocus(focus);
}

void AddDialogClass(WindowManager& windows) {
  windows.AddClass({kDialogClass, 0, DefDlgProcA, SystemColor(COLOR_BTNFACE), kDialogExtraBytes});
}

}  // namespace sim

using namespace sim;

// The window procedure of the dialog class. WM_NCCREATE and WM_CREATE arrive inside
// CreateWindowExA, before CreateFromTemplate has stored a dialog procedure, and so go straight to
// the default handling.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_NCCREATE && message != WM_CREATE) {
    const auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    if (procedure != nullptr) {
      // Nonzero means that the procedure has dealt with the message, and the default handling is
      // skipped; zero lets it go on.
      if (const INT_PTR handled = procedure(dialog, message, wParam, lParam)) {
        return AnswersDirectly(message) ? handled : GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
      }
    }
  }
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_CLOSE:
      // Closing acts like pressing Cancel: the procedure gets IDCANCEL and decides itself whether
      // to end the dialog. The message is posted, so WM_CLOSE returns before that happens.
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    // From here on HasEnded is true for this handle, and its result is gone.
    case WM_NCDESTROY: TheDialogs().Forget(dialog); break;
    default: break;
  }
  return DefWindowProcA(dialog, message, wParam, lParam);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM parameter) {
  const ResourceDialog* resource = FindDialog(instance, name);
  if (resource == nullptr) return Fail<HWND>(ERROR_RESOURCE_NAME_NOT_FOUND);
  return CreateFromTemplate(instance, *resource, parent, procedure, parameter, false);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM parameter) {
  const ResourceDialog* resource = FindDialog(instance, name);
  if (resource == nullptr) return Fail<INT_PTR>(ERROR_RESOURCE_NAME_NOT_FOUND, -1);
  // The owner is the window that the person sees the dialog over: the parent's top-level window.
  HWND owner = parent;
  while (owner != nullptr && GetParent(owner) != nullptr) owner = GetParent(owner);
  // EnableWindow answers whether the window was disabled before. An owner that was already
  // disabled, as by an outer modal dialog, is thus remembered and stays disabled afterwards.
  const bool ownerWasEnabled = owner != nullptr && !EnableWindow(owner, FALSE);
  const HWND dialog = CreateFromTemplate(instance, *resource, parent, procedure, parameter, true);
  // Stays -1 when the dialog cannot be made; the owner is enabled again in that case too.
  INT_PTR result = -1;
  if (dialog != nullptr) {
    if (!TheDialogs().HasEnded(dialog)) ShowDialog(dialog);
    TheDialogs().RunModal(
        [&] { return TheDialogs().HasEnded(dialog) || !IsWindow(dialog); },
        [&] { SendMessageA(dialog, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL))); });
    // Read before DestroyWindow, since WM_NCDESTROY drops the record. A wait that ended without
    // EndDialog, through a quit message for example, gives IDCANCEL.
    result = TheDialogs().ResultOf(dialog).value_or(IDCANCEL);
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  return result;
}

// Marks and hides the dialog but does not destroy it, so the procedure that calls this can go on
// using its controls. A modal dialog is destroyed by DialogBoxParamA after its wait.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  if (!TheDialogs().End(dialog, result)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// Looks at direct children only; when two have the same number, the foremost wins.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND child : ChildrenInOrder(dialog)) {
    if (GetWindowLongPtrA(child, GWLP_ID) == id) return child;
  }
  return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE);
}

int GetDlgCtrlID(HWND control) { return static_cast<int>(GetWindowLongPtrA(control, GWLP_ID)); }

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  const HWND control = GetDlgItem(dialog, id);
  return control != nullptr && SetWindowTextA(control, text);
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int capacity) {
  const HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) {
    // Without the control the caller still gets an empty text, not what its buffer held before.
    if (capacity > 0) text[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(control, text, capacity));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits read two ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295" otherwise.
  const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  char text[32] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  std::string_view digits = text;
  while (digits.starts_with(' ')) digits.remove_prefix(1);
  // Wider than either result, so the range test sees the true number: -1 and 4294967295 stay
  // distinct here.
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool fits = isSigned ? value >= INT32_MIN && value <= INT32_MAX : value >= 0 && value <= UINT32_MAX;
  // The whole text must be a number: "  42" gives 42, while "12a", an empty text and an unsigned
  // "-5" fail. Failure returns 0, which only `translated` can tell from a real 0.
  const bool good = !digits.empty() && error == std::errc() && end == digits.data() + digits.size() && fits;
  if (translated != nullptr) *translated = good;
  return good ? static_cast<UINT>(value) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  const HWND button = GetDlgItem(dialog, id);
  if (button == nullptr) return FALSE;
  SendMessageA(button, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int checked) {
  for (HWND child : ChildrenInOrder(dialog)) {
    const int id = GetDlgCtrlID(child);
    // Sets one button and clears the rest of the range in a single pass; children outside the
    // range are untouched.
    if (id >= first && id <= last) SendMessageA(child, BM_SETCHECK, id == checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  for (HWND child : ChildrenInOrder(dialog)) {
    if ((GetWindowLongPtrA(child, GWL_STYLE) & WS_TABSTOP) != 0 && IsWindowEnabled(child) && IsWindowVisible(child)) {
      stops.push_back(child);
    }
  }
  if (stops.empty()) return nullptr;
  const auto self = std::ranges::find(stops, control);
  // A control that is not a stop, or null, starts at the first stop, or at the last when going
  // back.
  if (self == stops.end()) return previous ? stops.back() : stops.front();
  const size_t index = static_cast<size_t>(self - stops.begin());
  // Adding the size less one steps back without going below zero: of three stops, index 0 goes
  // back to (0 + 2) % 3 = 2, and index 2 goes on to 0.
  return stops[(index + (previous ? stops.size() - 1 : 1)) % stops.size()];
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR text, int capacity) {
  const ResourceTable* table = ResourcesOf(instance);
  if (capacity <= 0 || text == nullptr) return 0;
  // Emptied before the search, so that a string that is not found leaves an empty text.
  text[0] = '\0';
  if (table == nullptr) return Fail<int>(ERROR_RESOURCE_TYPE_NOT_FOUND, 0);
  for (const ResourceString& string : std::span(table->strings, table->stringCount)) {
    if (string.id == id) return CopyText(string.text, std::span(text, capacity));
  }
  return Fail<int>(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
}
