// The command line of zrvsim.
#include <CLI/CLI.hpp>
#include <array>
#include <cstdio>
#include <iostream>
#include <set>

#include <windows.h>

#include "tools/zrvsim/commands.h"

namespace {

// Declares the subcommands and their options, parses the command line into plain option structures
// and hands these to the one command that was named. Options are bound by reference to locals of
// main, and their callbacks fill those locals while the parser runs, so bad values are refused
// before a machine is booted. The commands report trouble by throwing, and main turns the
// exception's type into the exit status and one message on standard error.
constexpr int kFailure = 1;
// Used for the parser's own errors and for std::invalid_argument, so a command that meets a
// malformed input file should throw that type; other exceptions end in kFailure.
constexpr int kBadUsage = 2;

// Shown under the help of the whole tool and of 'run'. It spells out the exit statuses, so it has
// to change along with the two constants above and the catch clauses in main. A program's own
// WinMain may also answer 1 or 2, which is passed on as it is.
constexpr const char* kFooter = R"(A program is a shared object with a WinMain:
  g++ -shared -fPIC -Iplatform/include program.cpp -o program.so
Its windows get WM_CLOSE after --frames swaps, or when it waits for a message that nothing can send. Its message
boxes are not shown: each answers at once with its default button, unless --answer names another of its buttons.

The modes are the board's, whatever the monitor; 'modes --shown' lists those that the monitor is sent as they are. A
mode that the monitor cannot show is set as the nearest one below it that it can, and standard error says what the
monitor then shows: a flat panel takes no refresh above 75 Hz and nothing wider than 1600 pixels at 60 Hz or more, and
no monitor is driven outside the line rates, refresh rates and pixel clock that its EDID gives.

The exit status is WinMain's. It is 2 for a bad argument or a missing or malformed file, and 1 for a refused mode, a missing
symbol, an adapter fault or a leak; one line then says what went wrong. A font, brush or other graphics object that
the program leaves undeleted is no leak: the system frees it at the program's exit, and a line says so.

The program's own calls to open files (fopen) find them whatever the case of their names, and take a backslash for
a slash, as the system's disks do.)";

// Checks only the form of the text. Whether the board and the monitor offer such a mode is left to
// the command that sets it.
sim::DesktopMode ParseMode(const std::string& text) {
  sim::DesktopMode mode;
  // The field widths keep the numbers small enough not to overflow: five digits for a side, two
  // for the depth and three for the refresh. What the scan cannot read keeps its default.
  std::sscanf(text.c_str(), "%5ux%5ux%2u@%3u", &mode.width, &mode.height, &mode.bitsPerPixel, &mode.refresh);
  // Writing the mode out again and comparing catches what the scan lets through. '800x600' lacks
  // its depth and refresh, '800x600x32@60Hz' has text left over and '0800x600x32@60' has a leading
  // zero; none of them equals the name made from the numbers read.
  if (mode.Name() != text) throw CLI::ValidationError("--mode", "'" + text + "' is not WIDTHxHEIGHTxBITS@HZ");
  return mode;
}

// A mode that a desktop can have: a size that a board can scan out and a colour depth that it knows.
sim::DesktopMode ParseDesktopMode(const std::string& text) {
  constexpr uint32_t kLargestSide = 4096;
  const sim::DesktopMode mode = ParseMode(text);
  const bool depthKnown =
      mode.bitsPerPixel == 8 || mode.bitsPerPixel == 16 || mode.bitsPerPixel == 24 || mode.bitsPerPixel == 32;
  // ParseMode accepts '0x600x32@60' and '99999x600x32@60', because both read back as they were
  // written, so the limits are checked here. A side of 4096 passes and one of 4097 does not.
  if (mode.width == 0 || mode.height == 0 || mode.width > kLargestSide || mode.height > kLargestSide || !depthKnown ||
      mode.refresh == 0) {
    throw CLI::ValidationError("--mode", "'" + text + "' is no desktop: each side 1 to " +
                                             std::to_string(kLargestSide) +
                                             " pixels, 8, 16, 24 or 32 bits and a refresh above 0");
  }
  return mode;
}

// Splits at the first '=', so a name cannot contain one, and 'A=1=2' is refused because the number
// ends before the second '='. An empty name or an empty value is refused too.
std::pair<std::string, uint32_t> ParseSetting(const std::string& text) {
  const size_t equals = text.find('=');
  if (equals != 0 && equals != std::string::npos) {
    const char* digits = text.c_str() + equals + 1;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: '0x10' is 16 and '010' is 8. The wide type leaves
    // room to see a number that does not fit 32 bits, and one too large even for it is clamped to
    // a value that the range check refuses.
    const long long value = std::strtoll(digits, &end, 0);
    // The range joins those of signed and unsigned 32-bit numbers, so both '-1' and '4294967295'
    // are taken, and both are stored as 0xFFFFFFFF.
    if (end != digits && *end == '\0' && value >= INT32_MIN && value <= UINT32_MAX) {
      return {text.substr(0, equals), static_cast<uint32_t>(value)};
    }
  }
  throw CLI::ValidationError("--set", "'" + text + "' is not NAME=VALUE with a 32-bit number");
}

// Called for each subcommand that boots a board, with the same structure each time. That works
// because exactly one subcommand is accepted on a command line. The structure must outlive the
// parsing, since the callbacks keep references to it.
void AddBoardOptions(CLI::App& command, sim::BoardOptions& board) {
  static const std::map<std::string, sim::Generation> kBoards = {{"g1", sim::Generation::kG1},
                                                                 {"g2", sim::Generation::kG2},
                                                                 {"g3", sim::Generation::kG3},
                                                                 {"g4", sim::Generation::kG4}};
  // The membership check runs before the callback, so the lookup with at() finds its name. A new
  // generation needs an entry in the map and a mention in the help text.
  command
      .add_option_function<std::string>(
          "--board", [&](const std::string& name) { board.generation = kBoards.at(name); },
          "The board's generation: g1 (the default), g2, g3 or g4")
      ->check(CLI::IsMember(kBoards))
      ->option_text("NAME");
  // Reads the file while the command line is being parsed. The exception is changed into the
  // parser's own type, so that a malformed EDID is reported as a bad argument with the reader's
  // message kept.
  const auto readEdid = [&](const std::string& path) {
    try {
      board.edid = sim::ReadEdidFile(path);
    } catch (const std::invalid_argument& error) {
      throw CLI::ValidationError(error.what());
    }
  };
  command
      .add_option_function<std::string>("--edid", readEdid,
                                        "Give the monitor this binary EDID, every block of it. A digital monitor is "
                                        "plugged into the DVI connector, as a flat panel, any other into the VGA "
                                        "connector")
      ->check(CLI::ExistingFile)
      ->option_text("FILE");
  command.add_flag("--panel", board.flatPanel, "Plug a flat panel into the DVI connector beside the monitor");
  // Wins over --board: DescribeBoard sets the second generation after it has copied the generation
  // asked for, so '--board g4 --consumer' still gives a second-generation board.
  command.add_flag("--consumer", board.consumer,
                   "Run a consumer board in workstation mode (a second-generation board): the pages take its look");
  command
      .add_option("--language", board.language,
                  "The user's language, as its three-letter abbreviation (default ENU); one written from right to "
                  "left, such as ARA or HEB, lays the pages out mirrored")
      ->option_text("CODE");
}

void AddHookOptions(CLI::App& command, sim::HookOptions& hook) {
  command
      .add_option_function<std::string>(
          "--mode", [&](const std::string& text) { hook.mode = ParseDesktopMode(text); },
          "The spanned desktop's mode (default " + hook.mode.Name() + ")")
      ->option_text("WxHxBITS@HZ");
  // Gets the values of every --set in one call. The first bad one throws and ends the parsing; of
  // two with the same name, the later one stays.
  const auto addSettings = [&](const std::vector<std::string>& texts) {
    static const std::set<std::string> kNames = {"Windows", "FullScreen", "Reports", "SwapScreens"};
    for (const std::string& text : texts) {
      const auto [name, value] = ParseSetting(text);
      // The hook reads its values by these names and no other: a misspelt one would be written and never read.
      if (!kNames.contains(name)) {
        throw CLI::ValidationError("--set", "'" + name +
                                                "' is not a setting of the hook: Windows, FullScreen, "
                                                "Reports or SwapScreens");
      }
      hook.settings[name] = value;
    }
  };
  // Without allow_extra_args(false), an option that fills a vector would go on taking the
  // arguments that follow it. Here each --set takes exactly one value and is repeated for more.
  command
      .add_option_function<std::vector<std::string>>(
          "--set", addSettings,
          "Write a setting of the hook: Windows, FullScreen, Reports or SwapScreens; may be repeated")
      ->allow_extra_args(false)
      ->option_text("NAME=VALUE");
  command.add_option("--cursor-x", hook.cursorX, "Where the cursor is across when the program maximises its window")
      ->option_text("X");
  command
      .add_option("--cursor-y", hook.cursorY,
                  "Where the cursor is down when the program maximises its window: on a desktop of two screens one "
                  "above the other, a value in the lower half shows the lower screen")
      ->option_text("Y");
}

void AddRunOptions(CLI::App& command, sim::RunOptions& run) {
  // A name without dashes makes this a positional argument. The blank option text keeps the type's
  // name out of the help.
  command.add_option("PROGRAM.so", run.program, "The program to run")
      ->required()
      ->check(CLI::ExistingFile)
      ->option_text(" ");
  // Only the form is checked here, unlike the hook's --mode, because the machine is booted in this
  // mode and refuses one that it cannot set.
  command
      .add_option_function<std::string>(
          "--mode", [&](const std::string& text) { run.mode = ParseMode(text); },
          "The desktop's mode, one that 'modes' lists (default " + run.mode.Name() + ")")
      ->option_text("WxHxBITS@HZ");
  // Names are not checked, as they are for the hook. These settings are laid over the one that
  // --hardware decides, so a --set of that same name wins.
  const auto addSettings = [&](const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
      const auto [name, value] = ParseSetting(text);
      run.settings[name] = value;
    }
  };
  // One value for each --set, as for the hook: in '--set A=1 program.so' the program must not be
  // taken for a second setting.
  command
      .add_option_function<std::vector<std::string>>("--set", addSettings, "Write an OpenGL setting; may be repeated")
      ->allow_extra_args(false)
      ->option_text("NAME=VALUE");
  command.add_flag("--hardware", run.hardware,
                   "Send draws to the adapter's own 3D engine instead of the software rasteriser, and end with a "
                   "line of the draws, vertices and faults that it saw and of the draws that met a register whose "
                   "effect it does not know. Its engine draws every generation's draws, with their transforms, "
                   "lighting, textures and programs; it does not dither. What each board's layer leaves to the "
                   "processor is in docs/coverage.md");
  // A callback fills the field because it is optional, and when it stays unset no swap count
  // closes the windows. Zero is refused since the count is compared after it has been raised, so
  // the first value it can match is 1.
  command
      .add_option_function<uint32_t>(
          "--frames", [&](uint32_t count) { run.frames = count; }, "Close the program's windows after N swaps")
      ->check(CLI::Range(1u, UINT32_MAX))
      ->option_text("N");
  // An empty name means that no picture is wanted, and then the screen is not captured at all.
  command.add_option("--screenshot", run.screenshotFile, "Save what the adapter scans out after the last swap")
      ->option_text("FILE.png");
  // Serves both as the list of accepted names and as the table that turns them into button
  // numbers, so a button added here needs no other change.
  static const std::map<std::string, int> kButtons = {
      {"IDOK", IDOK},       {"IDCANCEL", IDCANCEL},     {"IDABORT", IDABORT},
      {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE},     {"IDYES", IDYES},
      {"IDNO", IDNO},       {"IDTRYAGAIN", IDTRYAGAIN}, {"IDCONTINUE", IDCONTINUE}};
  // The answers keep the order of the command line, which matters because the boxes use them in
  // turn. Each --answer takes one name, so that the program's path after it is left alone.
  command
      .add_option_function<std::vector<std::string>>(
          "--answer",
          [&](const std::vector<std::string>& names) {
            for (const std::string& name : names) run.answers.push_back(kButtons.at(name));
          },
          "Answer the program's message boxes with this button, the first box that has it; may be repeated for the "
          "boxes after it. Other boxes get their default button")
      ->check(CLI::IsMember(kButtons))
      ->allow_extra_args(false)
      ->option_text("IDYES|IDNO|IDOK|IDCANCEL|...");
}

// Prints the message with the tool's name in front and passes the status through, so that a catch
// clause can return the call. A message made of several problems already carries the prefix on its
// later lines.
int Complain(const std::exception& error, int status) {
  std::cerr << "zrvsim: " << error.what() << '\n';
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Boots a simulated machine with a Tessel board and its drivers.", "zrvsim");
  // Called without a name, this removes the parser's usual help flag, so that -h can be given to
  // the flag below, which prints the help of the subcommands as well. Both calls come before the
  // subcommands are added, because a subcommand copies its parent's help flags when it is created.
  app.set_help_flag();
  app.set_help_all_flag("-h,--help", "Print this help");
  // Exactly one subcommand must be given. The chain of tests after the parsing relies on this, and
  // so does the sharing of one board structure.
  app.require_subcommand(1);

  // These structures and those below live until main returns, as the options hold references to
  // them. The values they start with are the defaults, so help texts that name a default have to
  // agree with them.
  sim::BoardOptions board;
  sim::RunOptions options;
  CLI::App& modes = *app.add_subcommand("modes", "Print the driver's modes, one WIDTHxHEIGHTxBITS@HZ a line");
  CLI::App& run = *app.add_subcommand("run", "Run an OpenGL program");
  CLI::App& compare =
      *app.add_subcommand("compare", "Say how many pixels of two screenshots of one size differ, and by how much");
  std::array<std::string, 2> pictures;
  // A pixel counts only when a channel is further apart than this: with 3, a difference of 3 is
  // let pass and one of 4 is counted.
  uint32_t tolerance = 3;
  compare.add_option("FIRST.png", pictures[0], "A picture")->required()->check(CLI::ExistingFile)->option_text(" ");
  compare.add_option("SECOND.png", pictures[1], "The other")->required()->check(CLI::ExistingFile)->option_text(" ");
  compare.add_option("--tolerance", tolerance, "Count the pixels that differ by more than this (default 3)")
      ->option_text("N");
  sim::HookOptions hookOptions;
  CLI::App& hook = *app.add_subcommand(
      "hook",
      "Run the window-placement hook's loader on a desktop that a stand-in driver spans across two screens, and show "
      "where the hook puts a program's windows");
  AddHookOptions(hook, hookOptions);
  sim::SetupOptions installOptions;
  CLI::App& install = *app.add_subcommand(
      "install",
      "Install the display device on a fresh machine and log on, and show what the package's setup tools did");
  sim::SetupOptions removeOptions;
  // The same command serves 'install' and 'remove', and this field is what tells them apart. It is
  // set here and not by an option.
  removeOptions.remove = true;
  CLI::App& remove = *app.add_subcommand(
      "remove", "Install the display device, log on, then remove the device, and show what the setup tools did");
  // Gives both subcommands the same options, each bound to its own structure. The pairs hold
  // pointers, so the options refer to the structures in main and not to the loop's copies.
  for (auto [command, setup] : {std::pair{&install, &installOptions}, std::pair{&remove, &removeOptions}}) {
    command->add_option("--host-version", setup->hostVersion, "Put a modelling host of this version on the disk")
        ->option_text("VERSION");
    command->add_option("--host-answer", setup->hostAnswer, "Answer the plug-in installer: install, keep or never")
        ->check(CLI::IsMember({"install", "keep", "never"}))
        ->option_text("ANSWER");
    AddBoardOptions(*command, board);
  }
  // The leading '!' makes this a negated flag: giving --keep-running stores false in switchOff,
  // which is true otherwise.
  remove.add_flag("!--keep-running", removeOptions.switchOff,
                  "Answer the uninstaller's question to switch the computer off with Cancel");
  sim::MaxOptions maxOptions;
  CLI::App& max = *app.add_subcommand(
      "max",
      "Load a build of the modelling host's viewport driver, draw a small scene in its four viewports and save "
      "the screen");
  max.add_option("--build", maxOptions.build, "The build: zrvmaxgl5 (default), zrvmaxgl4 or zrvmaxgl3")
      ->check(CLI::IsMember({"zrvmaxgl5", "zrvmaxgl4", "zrvmaxgl3"}))
      ->option_text("NAME");
  max.add_option("--screenshot", maxOptions.screenshotFile, "Save the screen")->option_text("FILE.png");
  // The board options are added to each subcommand that takes a board; 'hook' and 'compare' have
  // none, because they run without one.
  AddBoardOptions(max, board);
  sim::PanelOptions panelOptions;
  CLI::App& panel = *app.add_subcommand(
      "panel", "Open the display properties with the installed page libraries and save a picture of a page");
  panel.add_option("--page", panelOptions.page, "Show this page: its library's name or its tab's title")
      ->option_text("NAME");
  panel
      .add_option("--screenshot", panelOptions.screenshotFile,
                  "Save the window shown after the script, or the one shown last before 'ok' closed the panel; "
                  "with --then-run, the program's screen")
      ->option_text("FILE.png");
  panel
      .add_option("--then-run", panelOptions.thenRun,
                  "When the panel has closed, run this program on the same machine, so that what the pages "
                  "applied (mode, gamma, OpenGL settings) can be seen on its screen")
      ->check(CLI::ExistingFile)
      ->option_text("PROGRAM.so");
  panel
      .add_option("--script", panelOptions.scriptFile,
                  "Act on the window shown, a line at a time: 'click N' and 'set N VALUE' for the control numbered "
                  "N (a text for an edit field, an index for a list, tab, tree or track bar position), 'page NAME', "
                  "'apply' and 'ok'. A click lands on the middle of the control, and one on a disabled control is "
                  "an error. A dialog that opens meanwhile, such as the one that asks to keep a new mode, is the "
                  "window shown for the next line. Without 'ok' the panel closes with Cancel")
      ->check(CLI::ExistingFile)
      ->option_text("FILE");
  // The backslashes are escaped once for C++, so the help shows the default as \\.\DISPLAY1.
  panel.add_option("--device", panelOptions.device, "The display device (default \\\\.\\DISPLAY1)")
      ->option_text("NAME");
  AddBoardOptions(panel, board);
  AddBoardOptions(modes, board);
  bool shownOnly = false;
  modes.add_flag("--shown", shownOnly,
                 "List only the modes that the monitor is sent as they are, within its limits; each is set in turn");
  AddBoardOptions(run, board);
  AddRunOptions(run, options);
  app.footer(kFooter);
  run.footer(kFooter);

  try {
    app.parse(argc, argv);
    // A subcommand converts to true when it was named on the command line. The commands that
    // answer a status have it returned as it is; the others report failure only by throwing, so 0
    // follows them.
    if (run) return sim::RunProgram(board, options);
    if (hook) return sim::RunHookLoader(hookOptions);
    if (max) return sim::ShowMaxViewports(board, maxOptions);
    if (install) return sim::RunSetup(board, installOptions);
    if (remove) return sim::RunSetup(board, removeOptions);
    if (panel) {
      sim::ShowPanel(board, panelOptions);
      return 0;
    }
    if (compare) {
      sim::ComparePictures(pictures[0], pictures[1], tolerance);
      return 0;
    }
    // Only 'modes' is left here, since the parser has refused a line without a subcommand. A new
    // subcommand needs its own test above, or it would end up printing modes.
    sim::PrintModes(board, shownOnly);
    return 0;
  } catch (const CLI::Success& help) {
    // A request for help arrives as an exception too. Its type derives from ParseError, so it must
    // be caught first, or asking for help would be reported as bad usage. The parser prints the
    // text and gives the status 0.
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    // The parser's own exit codes are not used, so that each kind of bad argument ends with the
    // same status.
    return Complain(error, kBadUsage);
  } catch (const std::invalid_argument& error) {
    // A file that an option names, such as the panel's script, is malformed.
    return Complain(error, kBadUsage);
  } catch (const std::exception& error) {
    // The most general type comes last, because a clause placed after it would not be reached for
    // the types it covers.
    return Complain(error, kFailure);
  }
}
