// Dialogs made from the templates of resource libraries, whether modal or not, and the wait of a modal one, in which
// the person at the screen acts by the machine's script, and otherwise closes the dialog as Escape would.
#pragma once

#include <windows.h>

#include <restable.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace sim {

inline constexpr const char* kDialogClass = "#32770";
// Room for DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER.
inline constexpr size_t kDialogExtraBytes = 24;

class Dialogs {
 public:
  // What the person at the screen does next while a modal dialog or sheet waits, in order.
  void Script(std::function<void()> action);

  void Add(HWND dialog, bool modal);
  void Forget(HWND dialog);
  bool End(HWND dialog, INT_PTR result);
  bool HasEnded(HWND dialog);
  std::optional<INT_PTR> ResultOf(HWND dialog);

  // Serves messages until `done` holds, running the script when nothing else is to be done. With no script left and
  // no timer that could still change anything, `giveUp` runs once (closing the dialog), and the wait ends after it.
  void RunModal(const std::function<bool()>& done, const std::function<void()>& giveUp);
  // Runs the script's next action; false when it has none.
  bool RunNextAction();

 private:
  struct Record {
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
  };

  std::optional<std::function<void()>> NextAction();

  std::mutex mutex_;
  std::map<HWND, Record> records_;
  std::deque<std::function<void()>> script_;
};

// The table of a module's resources, or null when it has none.
const ResourceTable* ResourcesOf(HINSTANCE instance);
const ResourceDialog* FindDialog(HINSTANCE instance, LPCSTR name);
// A dialog made from a template, as CreateDialogParamA makes it; null when a control cannot be made.
HWND CreateFromTemplate(HINSTANCE instance, const ResourceDialog& dialog, HWND parent, DLGPROC procedure,
                        LPARAM parameter, bool modal);

// Shows the dialog with the focus where its initialisation put it.
void ShowDialog(HWND dialog);

void AddDialogClass(class WindowManager& windows);

}  // namespace sim
