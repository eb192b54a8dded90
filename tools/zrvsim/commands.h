// What zrvsim can do. The commands throw an exception with a one-line message when something goes wrong.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/adapter/adapter_config.h"
#include "platform/adapter/image.h"
#include "platform/machine/desktop_mode.h"

namespace sim {

struct BoardOptions {
  Generation generation = Generation::kG1;
  std::vector<uint8_t> edid;  // Empty for the board's own monitor.
  bool flatPanel = false;     // A flat panel on the DVI connector beside the monitor.
  bool consumer = false;      // A consumer-line board in workstation mode, whose displays name the consumer service.
  std::string language;       // The user's language as its abbreviation; empty for the machine's own.
};

// Every block of a binary EDID. Throws std::invalid_argument, with a one-line message, for a file that holds none. When
// the file holds more or fewer blocks than the EDID counts, says so on standard error and takes the blocks that are
// there, with erased blocks in place of the missing extensions.
std::vector<uint8_t> ReadEdidFile(const std::string& path);

struct RunOptions {
  std::string program;
  DesktopMode mode;
  std::map<std::string, uint32_t> settings;
  bool hardware = false;
  std::optional<uint32_t> frames;
  std::string screenshotFile;
  std::vector<int> answers;  // To the program's message boxes, in turn.
};

struct PanelOptions {
  std::string device = R"(\\.\DISPLAY1)";
  std::string page;
  std::string screenshotFile;
  std::string scriptFile;
  std::string thenRun;  // A program that runs on the machine once the panel has closed; the picture is its screen.
};

struct HookOptions {
  DesktopMode mode = {2560, 1024, 32, 60};
  std::map<std::string, uint32_t> settings;  // The placement hook's, by name.
  int cursorX = 1500;
  int cursorY = 10;
};

struct SetupOptions {
  bool remove = false;
  bool switchOff = true;               // The answer to the uninstaller's last question.
  std::string hostVersion;             // A modelling host of this version, or none.
  std::string hostAnswer = "install";  // To the plug-in installer: install, keep or never.
};

struct MaxOptions {
  std::string build = "zrvmaxgl5";
  std::string screenshotFile;
};

// Text of a program of the user's language, in the code page of that language, as UTF-8.
std::string Utf8FromAnsi(const std::string& text, const std::string& language);

struct MachineConfig;
class Adapter;
class Machine;
MachineConfig DescribeBoard(const BoardOptions& board);
// Fails with all of the problems, one to a line, if there are any.
void RequireNoProblems(const std::vector<std::string>& problems);

// With `shownOnly`, only the modes that the monitor is driven at as they are: each mode is set, and left out when the
// monitor is sent a smaller one or another refresh.
void PrintModes(const BoardOptions& board, bool shownOnly);
// What the first controller that runs sends its monitor.
std::optional<DesktopMode> ShownMode(const Adapter& adapter);
// Opens the display properties with the installed page libraries, plays the script and saves the picture.
void ShowPanel(const BoardOptions& board, const PanelOptions& options);
// Prints the share of pixels of two pictures of one size that differ by more than `tolerance` in some channel.
void ComparePictures(const std::string& first, const std::string& second, uint32_t tolerance);
// Answers the result of the program's WinMain.
int RunProgram(const BoardOptions& board, const RunOptions& options);
struct ProgramRun {
  int status = 0;
  std::optional<Image> screen;  // After the last swap, when the options name a screenshot file.
};
// Runs the program on a machine that is up, in the desktop mode that it has, with the options' settings and answers.
ProgramRun RunProgramOn(Machine& machine, const RunOptions& options);
// Runs the window-placement hook's loader on a desktop of the mode, which a stand-in driver shows as one display, and
// prints what the hook does to a program's windows. Answers 0, or the loader's exit code when it gave up.
int RunHookLoader(const HookOptions& options);
// Installs the package's display device as the installation framework does, logs on (which runs the plug-in
// installer), and with `remove` takes the device away again, printing what each step changed. Answers 1 when the
// removal did not take the device.
int RunSetup(const BoardOptions& board, const SetupOptions& options);

// Loads the build of the modelling host's viewport driver into a stand-in host, opens its four viewports on a small
// scene and saves the screen.
int ShowMaxViewports(const BoardOptions& board, const MaxOptions& options);

}  // namespace sim
