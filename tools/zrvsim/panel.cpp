// zrvsim panel: the display properties of the simulated machine, driven by a script and saved as a picture.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/win32/controls/person.h"
#include "platform/win32/controls/picture.h"
#include "platform/win32/controls/property_sheets.h"
#include "platform/win32/shell/display_panel.h"
#include "platform/win32/shell/package_data.h"
#include "platform/win32/win32.h"
#include "tools/zrvsim/commands.h"
#include "tools/zrvsim/png_file.h"

namespace sim {
namespace {

constexpr DWORD kLookAfterMilliseconds = 500;

// The window that the person looks at: the foremost enabled dialog, which is the sheet unless a dialog is open.
HWND Foremost() {
  for (HWND window : Win32::Current().windows().TopLevelWindows()) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpiA(name, kDialogClass) == 0 && IsWindowVisible(window) && IsWindowEnabled(window)) return window;
  }
  return nullptr;
}

// A control of the foremost dialog by number: on the sheet, the current page's comes before the sheet's own.
HWND ControlNumbered(int id) {
  const HWND dialog = Foremost();
  if (dialog == nullptr) return nullptr;
  const auto page = reinterpret_cast<HWND>(SendMessageA(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
  if (page != nullptr && IsChild(dialog, page)) {
    if (const HWND control = GetDlgItem(page, id)) return control;
  }
  return GetDlgItem(dialog, id);
}

struct Step {
  size_t line;
  std::string verb;
  std::string target;
  std::string value;
};

std::vector<Step> ReadScript(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::invalid_argument(path + ": cannot be read");
  std::vector<Step> steps;
  std::string text;
  for (size_t line = 1; std::getline(file, text); ++line) {
    if (const size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    Step step{line};
    if (!(words >> step.verb)) continue;
    words >> step.target;
    std::getline(words >> std::ws, step.value);
    while (!step.value.empty() && std::isspace(static_cast<unsigned char>(step.value.back()))) step.value.pop_back();
    const bool known = (step.verb == "click" && !step.target.empty()) || (step.verb == "set" && !step.target.empty()) ||
                       (step.verb == "page" && !step.target.empty()) || step.verb == "apply" || step.verb == "ok";
    if (!known) {
      throw std::invalid_argument(path + ":" + std::to_string(line) +
                                  ": not 'click N', 'set N VALUE', 'page NAME', 'apply' or 'ok'");
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

class PanelSession {
 public:
  PanelSession(DisplayPanel& panel, std::vector<std::string>& problems) : panel_(panel), problems_(problems) {}

  void Do(const Step& step) {
    const auto complain = [&](const std::string& what) {
      problems_.push_back("script line " + std::to_string(step.line) + ": " + what);
    };
    if (step.verb == "page") {
      if (panel_.ShowPage(step.target + (step.value.empty() ? "" : " " + step.value)) == nullptr) {
        complain("no page " + step.target);
      }
      return;
    }
    if (step.verb == "apply" || step.verb == "ok") {
      PostMessageA(panel_.Sheet(), PSM_PRESSBUTTON, step.verb == "ok" ? PSBTN_OK : PSBTN_APPLYNOW, 0);
      return;
    }
    char* end = nullptr;
    const long id = std::strtol(step.target.c_str(), &end, 0);
    const HWND control = *end == '\0' ? ControlNumbered(static_cast<int>(id)) : nullptr;
    if (control == nullptr) return complain("no control " + step.target + " in the window shown");
    if (step.verb == "click") {
      // A person's click on a greyed control does nothing; the script's author should hear of it.
      if (!IsWindowEnabled(control)) return complain("control " + step.target + " is disabled and takes no click");
      ClickButton(control);
    } else if (!UseControl(control, step.value)) {
      complain("control " + step.target + " takes no '" + step.value + "'");
    }
  }

 private:
  DisplayPanel& panel_;
  std::vector<std::string>& problems_;
};

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// Like a person, the script acts a moment after the window shows, once its start-up timers have run.
void LookAtTheScreen() {
  Sleep(kLookAfterMilliseconds);
  Pump();
}

// The desktop mode of the first display, as a program sees it.
std::string CurrentMode(Machine& machine) {
  DesktopMode mode;
  machine.CreateProcess("mode.exe").Run([&] {
    DEVMODEA current{};
    current.dmSize = sizeof current;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current)) return;
    mode = {current.dmPelsWidth, current.dmPelsHeight, current.dmBitsPerPel, current.dmDisplayFrequency};
  });
  return mode.Name();
}

}  // namespace

void ShowPanel(const BoardOptions& board, const PanelOptions& options) {
  const std::vector<Step> steps = options.scriptFile.empty() ? std::vector<Step>{} : ReadScript(options.scriptFile);
  MachineConfig config = DescribeBoard(board);
  if (board.language.empty()) config.language = "ENU";
  const std::string language = config.language;
  Machine machine(std::move(config));
  InstallPackageData(machine);
  std::vector<std::string> problems;
  const bool pictureOfPanel = !options.screenshotFile.empty() && options.thenRun.empty();
  std::optional<Image> picture;
  {
    Process& process = machine.CreateProcess("control.exe");
    const Thread thread(process);
    DisplayPanel panel(options.device);
    for (const std::string& problem : panel.Problems()) problems.push_back(problem);
    if (panel.Sheet() == nullptr) RequireNoProblems(problems);
    Pump();

    if (!options.page.empty() && panel.ShowPage(options.page) == nullptr) {
      std::string names;
      for (const std::string& owner : panel.PageOwners()) names += " " + owner;
      throw std::runtime_error("no page " + options.page + "; the panel has:" + names);
    }
    PanelSession session(panel, problems);
    Dialogs& dialogs = machine.win32().dialogs();
    // The look and the act are two steps, so that a dialog that a timer opens while the person looks is on the
    // screen, waiting, when the act comes.
    for (const Step& step : steps) {
      dialogs.Script(LookAtTheScreen);
      dialogs.Script([&, step] {
        // What the panel showed last before OK closed it.
        if (pictureOfPanel && step.verb == "ok") {
          if (const HWND shown = Foremost()) picture = PictureOf(shown);
        }
        session.Do(step);
      });
      dialogs.Script(Pump);
    }
    dialogs.Script(LookAtTheScreen);
    dialogs.Script([&] {
      if (const HWND shown = Foremost(); shown != nullptr && pictureOfPanel) picture = PictureOf(shown);
    });
    while (dialogs.RunNextAction()) Pump();
    if (IsWindow(panel.Sheet()) && !IsSheetClosed(panel.Sheet())) {
      SendMessageA(panel.Sheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      Pump();
    }
    for (const auto& box : machine.win32().messageBoxes().Boxes()) {
      std::cout << "message box \"" << Utf8FromAnsi(box.caption, language) << "\": " << Utf8FromAnsi(box.text, language)
                << '\n';
    }
  }
  if (!options.thenRun.empty()) {
    RunOptions run;
    run.program = options.thenRun;
    run.screenshotFile = options.screenshotFile;
    const ProgramRun ran = RunProgramOn(machine, run);
    std::cout << std::filesystem::path(run.program).filename().string() << " ended with " << ran.status
              << " on a desktop of " << CurrentMode(machine) << '\n';
    picture = ran.screen;
  }
  for (const std::string& problem : machine.ShutDown()) problems.push_back(problem);
  RequireNoProblems(problems);
  if (!options.screenshotFile.empty()) {
    if (!picture) throw std::runtime_error("the panel closed before its picture was taken");
    WritePng(*picture, options.screenshotFile);
  }
}

}  // namespace sim
