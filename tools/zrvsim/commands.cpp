#include "tools/zrvsim/commands.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <span>

#include "platform/adapter/adapter.h"
#include "platform/adapter/boards.h"
#include "platform/kernel/video_port.h"
#include "platform/opengl32/system_opengl.h"
#include "platform/win32/win32.h"
#include "tools/zrvsim/png_file.h"

namespace sim {
namespace {

constexpr const char* kSoftwareRasteriserSetting = "YlsL0olIZCzwnb";
constexpr size_t kEdidBlockSize = 128;
constexpr size_t kVersion2Size = 2 * kEdidBlockSize;
// A version 1 block counts its extensions in one byte.
constexpr size_t kExtensionCount = 126;
constexpr size_t kMostBlocks = 256;
// What a monitor's memory answers where nothing was written.
constexpr uint8_t kErasedByte = 0xFF;

// Where a monitor says that it takes a digital signal: a bit of the video input byte of a version 1 block, or the
// interface nibble of a version 2 structure.
constexpr std::array<uint8_t, 8> kBlockHeader = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t kVideoInput = 20;
constexpr uint8_t kDigitalInput = 0x80;
constexpr uint8_t kVersion2 = 0x20;
constexpr size_t kVersion2Interface = 79;
constexpr uint8_t kVersion2DigitalInterface = 0xF0;

bool IsVersion1(std::span<const uint8_t> edid) {
  return std::ranges::equal(edid.first(kBlockHeader.size()), kBlockHeader);
}

bool IsDigitalMonitor(const std::vector<uint8_t>& edid) {
  if (IsVersion1(edid)) {
    return (edid[kVideoInput] & kDigitalInput) != 0;
  }
  return edid.size() == kVersion2Size && edid[0] == kVersion2 && (edid[kVersion2Interface] & kVersion2DigitalInterface);
}

// A digital monitor is plugged into the DVI connector, whose flat-panel transmitter drives it; any other into the VGA
// connector.
MachineConfig Describe(const BoardOptions& board) {
  MachineConfig config;
  config.adapter.generation = board.generation;
  if (!board.edid.empty()) {
    MonitorConfig& monitor = config.adapter.monitors.front();
    monitor.edid = board.edid;
    monitor.output = IsDigitalMonitor(monitor.edid) ? Output::kPanel : Output::kCrt;
  }
  if (board.flatPanel) config.adapter.monitors.push_back(MonitorConfig{Output::kPanel});
  if (!board.language.empty()) config.language = board.language;
  if (board.consumer) {
    // The second generation's board that is a workstation board unless its settings say otherwise.
    config.adapter.generation = Generation::kG2;
    config.adapter.deviceId = sim::boards::device::kTessel6600;
    config.consumerService = "ZRV2CONS";
  }
  return config;
}

const std::string kOpenGlSettingsKey = View::KeyPathOf(0) + R"(\OpenGL\Private)";

std::map<std::string, RegistryValue> SettingsOf(const RunOptions& options) {
  std::map<std::string, RegistryValue> settings = {
      {kSoftwareRasteriserSetting, RegistryValue::Dword(!options.hardware)}};
  for (const auto& [name, value] : options.settings) settings.insert_or_assign(name, RegistryValue::Dword(value));
  return settings;
}

// Plays the person in front of the screen: watches the frames go by, and closes the program's windows in the end.
class Audience {
 public:
  Audience(Machine& machine, const RunOptions& options) : machine_(machine), options_(options) {
    machine.openGl().OnSwap([this](HDC) { OnSwap(); });
    machine.win32().messages().OnIdle([this] { OnIdle(); });
  }

  // The screen after the last swap. A program that never swaps is seen when it falls idle, or else after its end.
  Image Screenshot() const { return screenshot_ ? *screenshot_ : machine_.adapter().ScanOut(); }

 private:
  void OnSwap() {
    std::lock_guard lock(mutex_);
    Capture();
    if (++swaps_ == options_.frames) CloseWindows();
  }

  // Without input, a program that waits for a message would wait for ever.
  void OnIdle() {
    std::lock_guard lock(mutex_);
    if (swaps_ == 0 && !closed_) Capture();
    if (closed_) {
      PostQuitMessage(0);
    } else {
      CloseWindows();
    }
  }

  void Capture() {
    if (options_.screenshotFile.empty()) return;
    // Lets the adapter finish what the swap has queued, without touching the program's clock.
    machine_.PassTime(Duration::zero());
    screenshot_ = machine_.adapter().ScanOut();
  }

  void CloseWindows() {
    closed_ = true;
    PostMessageA(HWND_BROADCAST, WM_CLOSE, 0, 0);
  }

  Machine& machine_;
  const RunOptions& options_;
  std::mutex mutex_;
  uint32_t swaps_ = 0;
  bool closed_ = false;
  std::optional<Image> screenshot_;
};

int CallWinMain(Machine& machine, const std::filesystem::path& program) {
  Process& process = machine.CreateProcess(program.filename());
  const Thread mainThread(process);
  auto* winMain = process.Load(std::filesystem::absolute(program)).Find<decltype(WinMain)>("WinMain");
  if (winMain == nullptr) throw std::runtime_error(program.string() + ": no WinMain (does it include <windows.h>?)");
  char commandLine[] = "";
  return winMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}

void PrintTotals(const DrawEngine::Totals& totals, const std::vector<std::string>& problems) {
  const auto faults =
      std::ranges::count_if(problems, [](const std::string& line) { return line.starts_with("fault"); });
  std::cout << totals.draws << " draws, " << totals.vertices << " vertices, " << faults << " faults, "
            << totals.unknownState << " draws with unknown state";
  const char* separator = " (";
  for (const auto& [field, draws] : totals.unknownFields) {
    std::cout << separator << field << ": " << draws;
    separator = ", ";
  }
  std::cout << (totals.unknownFields.empty() ? "\n" : ")\n");
}

// The monitor is sent the desktop's size at the refresh asked for, give or take the rounding of the pixel clock.
bool ShownAsItIs(const Adapter& adapter, const DesktopMode& mode) {
  const std::optional<DesktopMode> shown = ShownMode(adapter);
  return shown && shown->width == mode.width && shown->height == mode.height &&
         std::abs(static_cast<int>(shown->refresh) - static_cast<int>(mode.refresh)) <= 1;
}

// The desktop's mode was set as the nearest one below it that the monitor takes.
void SayHowTheMonitorShows(const Adapter& adapter, const DesktopMode& desktop) {
  const std::optional<DesktopMode> shown = ShownMode(adapter);
  if (!shown || ShownAsItIs(adapter, desktop)) return;
  std::cerr << "zrvsim: the monitor cannot take " << desktop.Name() << " and is sent " << shown->width << 'x'
            << shown->height << '@' << shown->refresh;
  if (shown->width < desktop.width || shown->height < desktop.height) {
    std::cerr << ": it shows the top-left " << shown->width << 'x' << shown->height << " of the " << desktop.width
              << 'x' << desktop.height << " desktop";
  }
  std::cerr << '\n';
}

}  // namespace

MachineConfig DescribeBoard(const BoardOptions& board) { return Describe(board); }

std::string Utf8FromAnsi(const std::string& text, const std::string& language) {
  // The code page that a system of the language uses for its programs' text.
  static const std::map<std::string, const char*, std::less<>> kCodePages = {
      {"jpn", "CP932"},  {"chs", "CP936"},  {"sch", "CP936"},  {"cht", "CP950"},  {"tch", "CP950"},
      {"kor", "CP949"},  {"ara", "CP1256"}, {"heb", "CP1255"}, {"rus", "CP1251"}, {"ell", "CP1253"},
      {"trk", "CP1254"}, {"plk", "CP1250"}, {"csy", "CP1250"}, {"hun", "CP1250"}};
  std::string lower = language;
  for (char& letter : lower) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  const auto found = kCodePages.find(lower);
  const char* codePage = found != kCodePages.end() ? found->second : "CP1252";
  const iconv_t converter = iconv_open("UTF-8", codePage);
  if (converter == reinterpret_cast<iconv_t>(-1)) return text;
  std::string input = text;
  std::string output(4 * text.size() + 4, '\0');
  char* in = input.data();
  char* out = output.data();
  size_t inLeft = input.size(), outLeft = output.size();
  const bool whole = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  if (!whole) return text;
  output.resize(output.size() - outLeft);
  return output;
}

void RequireNoProblems(const std::vector<std::string>& problems) {
  if (problems.empty()) return;
  // Every problem on a line of its own, so that one mistake does not hide the next.
  std::string all = problems.front();
  for (size_t i = 1; i < problems.size(); ++i) all += "\nzrvsim: " + problems[i];
  throw std::runtime_error(all);
}

std::vector<uint8_t> ReadEdidFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((kMostBlocks + 1) * kEdidBlockSize);
  const auto size = static_cast<size_t>(file.read(bytes.data(), std::ssize(bytes)).gcount());
  if (size == 0 || size % kEdidBlockSize != 0) {
    throw std::invalid_argument(path + ": not a binary EDID (128-byte blocks)");
  }
  std::vector<uint8_t> edid(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
  const size_t blocks = size / kEdidBlockSize;
  const auto refuse = [&](size_t wanted) {
    throw std::invalid_argument(path + ": an EDID of " + std::to_string(wanted) + " blocks in a file of " +
                                std::to_string(blocks));
  };
  if (!IsVersion1(edid) && edid[0] == kVersion2 && size != kVersion2Size) refuse(kVersion2Size / kEdidBlockSize);
  if (blocks > kMostBlocks) refuse(kMostBlocks);
  const size_t claimed = IsVersion1(edid) ? size_t{1} + edid[kExtensionCount] : blocks;
  if (claimed != blocks) {
    // Many dumps lose or gain extension blocks on the way. The monitor gives the blocks that are there, and where an
    // extension is missing it answers as an erased memory does, which no reader takes for a block.
    std::cerr << "zrvsim: " << path << ": the EDID counts " << claimed - 1 << " extension blocks and the file holds "
              << blocks - 1 << "; the monitor gives the " << blocks << " blocks of the file"
              << (claimed > blocks ? ", and its missing extensions cannot be read\n" : "\n");
    if (claimed > blocks) edid.resize(claimed * kEdidBlockSize, kErasedByte);
  }
  return edid;
}

void PrintModes(const BoardOptions& board, bool shownOnly) {
  // No mode is set first, since the monitor may take none of the usual ones.
  MachineConfig config = Describe(board);
  config.stage = BootStage::kMiniport;
  Machine machine(std::move(config));
  machine.StartDisplayDriver();

  GraphicsEngine& engine = machine.win32().engine();
  const std::vector<DesktopMode> modes = engine.Modes(0);
  for (const DesktopMode& mode : std::set(modes.begin(), modes.end())) {
    if (!shownOnly ||
        (engine.SetMode(0, mode, std::nullopt) == DISP_CHANGE_SUCCESSFUL && ShownAsItIs(machine.adapter(), mode))) {
      std::cout << mode.Name() << '\n';
    }
  }
  RequireNoProblems(machine.ShutDown());
}

std::optional<DesktopMode> ShownMode(const Adapter& adapter) {
  for (int controller = 0; controller < 2; ++controller) {
    const DisplayMode shown = adapter.Mode(controller);
    if (shown.enabled && shown.refresh > 0) {
      return DesktopMode{shown.width, shown.height, shown.bitsPerPixel,
                         static_cast<uint32_t>(std::lround(shown.refresh))};
    }
  }
  return std::nullopt;
}

void ComparePictures(const std::string& first, const std::string& second, uint32_t tolerance) {
  const Image a = ReadPng(first), b = ReadPng(second);
  if (a.width != b.width || a.height != b.height) throw std::runtime_error("the two pictures differ in size");
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const auto apart = [&](int shift) {
      return static_cast<uint32_t>(std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels[i] >> shift & 0xFF)));
    };
    differing += std::max({apart(0), apart(8), apart(16)}) > tolerance;
  }
  const double percent = a.pixels.empty() ? 0 : 100.0 * static_cast<double>(differing) / a.pixels.size();
  std::cout << differing << " of " << a.pixels.size() << " pixels (" << std::fixed << std::setprecision(2) << percent
            << "%) differ by more than " << tolerance << " in a channel\n";
}

ProgramRun RunProgramOn(Machine& machine, const RunOptions& options) {
  for (const auto& [name, value] : SettingsOf(options)) machine.registry().Set(kOpenGlSettingsKey, name, value);
  machine.win32().messageBoxes().Script(options.answers);
  Audience audience(machine, options);
  ProgramRun run;
  run.status = CallWinMain(machine, options.program);
  if (!options.screenshotFile.empty()) run.screen = audience.Screenshot();
  return run;
}

int RunProgram(const BoardOptions& board, const RunOptions& options) {
  MachineConfig config = Describe(board);
  config.mode = options.mode;
  for (const auto& [name, value] : SettingsOf(options)) config.registry[kOpenGlSettingsKey][name] = value;
  Machine machine(std::move(config));
  SayHowTheMonitorShows(machine.adapter(), options.mode);

  const auto [status, screenshot] = RunProgramOn(machine, options);
  const std::vector<std::string> problems = machine.ShutDown();

  if (options.hardware) PrintTotals(machine.adapter().drawEngine().GetTotals(), problems);
  if (status != 0) std::cerr << machine.win32().files().TakeDebugOutput();
  if (screenshot) WritePng(*screenshot, options.screenshotFile);
  RequireNoProblems(problems);
  return status;
}

}  // namespace sim
