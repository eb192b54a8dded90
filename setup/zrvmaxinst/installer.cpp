#include "setup/zrvmaxinst/installer.h"

#include <lzexpand.h>
#include <winbase_profile.h>
#include <winfiles.h>
#include <winuser_dialogs.h>
#include <winver.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/display_device_key.h"
#include "common/resource_format.h"
#include "setup/shared/language_groups.h"
#include "setup/shared/setup_registry.h"

namespace zrv::setup {
namespace {

constexpr char kInstallerKey[] = R"(SOFTWARE\DENTROVA\zrvmxins)";
constexpr char kPendingValue[] = "NewDriver";
constexpr char kDoNotNotify[] = "DoNotNotify";
constexpr char kHardwareProfile[] = R"(SYSTEM\CurrentControlSet\Hardware Profiles\Current\%s)";
constexpr char kMaxAppPath[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\3DSMAX.EXE)";
constexpr char kVizAppPath[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\3DSVIZ.EXE)";
constexpr char kShellCommand[] = R"(3DStudio.MAX\shell\open\command)";
constexpr char kMaxProgram[] = R"(\3dsmax.exe)";
constexpr char kVizProgram[] = R"(\3dsviz.exe)";
constexpr size_t kAdapterBytes = 200;
constexpr size_t kPathBytes = 261;
constexpr size_t kMaxPath = 260;
constexpr int kInstallDialog = 101;
constexpr DWORD kSettingsCapacity = 260;

// The dialog's controls and answers.
constexpr int kInstallButton = 1000;
constexpr int kKeepButton = 1001;
constexpr int kDoNotAskBox = 1002;
constexpr int kQuestionText = 1003;
constexpr int kNoteText = 1004;
constexpr int kMaxTitle = 3, kVizTitle = 4, kMaxQuestion = 5, kVizQuestion = 6, kNote = 11;

// The dialog's texts come from the resource module, so that their one blank is filled with care.
std::string Formatted(const char* format, const std::string& piece) { return FillTextBlank(format, piece); }

bool SameText(const std::string& a, const std::string& b) { return SetupCopyUpper(a) == SetupCopyUpper(b); }

// What the dialog's texts come from: the resource module, and the adapter text that they are formatted with.
struct DialogTexts {
  HMODULE resources = nullptr;
  std::string adapter;
};
DialogTexts dialogTexts;

std::string ResourceString(HMODULE resources, UINT id) {
  char format[512] = {};
  if (LoadStringA(resources, id, format, sizeof format) <= 0) return {};
  return Formatted(format, dialogTexts.adapter);
}

const char* BuildOfVersion(unsigned version) {
  if (version >= 5) return "zrvom5gl.drv";
  if (version == 4) return "zrvom4gl.drv";
  if (version == 3) return "zrvom3gl.drv";
  return nullptr;
}

}  // namespace

int SetupInstallerMain(const char* commandLine) {
  InstallerState state;
  state.resources = SetupLoadResourceDll();
  KeyPath keyPath;
  const bool found = FindDisplayDeviceKey(kAnyDisplay, keyPath);
  if (std::string_view(commandLine != nullptr ? commandLine : "") == "FirstInstall") {
    if (found && SetupReadHardwareProfileAttach(keyPath.c_str())) return 1;
  } else if (!found) {
    return 1;
  }
  if (found) state.deviceKey = keyPath.c_str();
  state.adapter = found ? SetupReadAdapterString(state.deviceKey) : std::string();
  SetupInstallForHost(state, kStudioMax);
  SetupInstallForHost(state, kStudioViz);
  // A copy that failed leaves the new driver pending, so that the next run tries again.
  if (!state.copyFailed) SetupClearPendingInstall();
  return 0;
}

HMODULE SetupLoadResourceDll() {
  const size_t group = ChooseLanguageGroup(kResourceLanguageGroups);
  const std::string name = "zrvrmaxinst." + std::string(kResourceLanguageGroups[group].substr(0, 3));
  if (const HMODULE library = LoadLibraryA(name.c_str())) return library;
  return LoadLibraryA("zrvrmaxinst.enu");
}

bool SetupReadHardwareProfileAttach(const std::string& deviceKey) {
  const OpenedKey key(HKEY_LOCAL_MACHINE, Formatted(kHardwareProfile, deviceKey), KEY_READ);
  if (!key) return false;
  return key.Dword("Attach.ToDesktop").value_or(0) != 0;
}

std::string SetupReadAdapterString(const std::string& deviceKey) {
  const OpenedKey key(HKEY_LOCAL_MACHINE, deviceKey, KEY_READ);
  const std::optional<std::string> bytes = key.Bytes("HardwareInformation.AdapterString", kAdapterBytes);
  return bytes ? NarrowOfWide(*bytes) : std::string();
}

void SetupInstallForHost(InstallerState& state, const std::string& hostKind) {
  char modulePath[MAX_PATH + 1] = {};
  GetModuleFileNameA(state.resources, modulePath, MAX_PATH);
  std::string sourceFolder = modulePath;
  sourceFolder.erase(sourceFolder.find_last_of('\\') + 1);

  const bool viz = hostKind == kStudioViz;
  if (hostKind != kStudioMax && !viz) return;
  std::string hostFolder;
  if (!SetupChoosePluginBuild(state, hostFolder, viz)) return;
  const std::string settingsFile = hostFolder + (viz ? R"(\3dsviz.ini)" : R"(\3dsmax.ini)");

  char device[kSettingsCapacity] = {};
  GetPrivateProfileStringA("WindowState", "GFXDevice", "", device, kSettingsCapacity, settingsFile.c_str());
  if (!SameText(device, state.build)) {
    if (SetupReadHostFlag(hostKind, kDoNotNotify)) return;
    dialogTexts = {state.resources, state.adapter};
    const INT_PTR answer =
        DialogBoxParamA(state.resources, MAKEINTRESOURCEA(kInstallDialog), nullptr, SetupInstallerDlgProc, viz ? 1 : 0);
    if (answer == kDoNotAskBox) SetupWriteHostFlag(hostKind, kDoNotNotify);
    // Only the answer to install installs: a dialog that could not be shown is no answer.
    if (answer != kInstallButton) return;
  } else if (!SetupReadPendingInstall()) {
    return;
  }
  if (!SetupEditHostIni(state, sourceFolder, hostFolder, settingsFile)) state.copyFailed = true;
}

bool SetupChoosePluginBuild(InstallerState& state, std::string& hostFolder, bool viz) {
  const char* program = viz ? kVizProgram : kMaxProgram;
  if (SetupFindHostByAppPath(hostFolder, viz)) {
    if (const char* build = BuildOfVersion(SetupGetFileVersion(hostFolder + program))) {
      state.build = build;
      return true;
    }
  }
  if (!SetupFindHostByShellCommand(hostFolder, viz)) return false;
  const char* build = BuildOfVersion(SetupGetFileVersion(hostFolder + program));
  if (build == nullptr) return false;
  state.build = build;
  return true;
}

bool SetupFindHostByAppPath(std::string& hostFolder, bool viz) {
  const OpenedKey key(HKEY_LOCAL_MACHINE, viz ? kVizAppPath : kMaxAppPath, KEY_READ);
  const std::optional<std::string> path = key.Text("Path", kPathBytes);
  if (!path) return false;
  const std::string program = viz ? kVizProgram : kMaxProgram;
  if (path->size() + program.size() > kMaxPath || !SetupFileExists(*path + program)) return false;
  hostFolder = *path;
  return true;
}

bool SetupFindHostByShellCommand(std::string& hostFolder, bool viz) {
  const OpenedKey key(HKEY_CLASSES_ROOT, kShellCommand, KEY_READ);
  std::optional<std::string> command = key.Text("", kPathBytes);
  if (!command) return false;
  if (command->ends_with(" %1")) command->resize(command->size() - 3);
  const std::string program = SetupCopyUpper(viz ? kVizProgram : kMaxProgram);
  // The command must end with the program's name: one that only mentions it elsewhere names another program.
  if (!SetupCopyUpper(*command).ends_with(program) || !SetupFileExists(*command)) return false;
  hostFolder = command->substr(0, command->size() - program.size());
  return true;
}

unsigned SetupGetFileVersion(const std::string& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return 0;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return 0;
  void* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), R"(\VarFileInfo\Translation)", &translation, &length) || length < 4) return 0;
  WORD pair[2];
  std::memcpy(pair, translation, sizeof pair);
  char name[64];
  std::snprintf(name, sizeof name, R"(\StringFileInfo\%04X%04X\FileVersion)", pair[0], pair[1]);
  void* text = nullptr;
  if (!VerQueryValueA(block.data(), name, &text, &length) || length == 0) return 0;
  const char first = *static_cast<const char*>(text);
  // A version that does not begin with a digit has no number.
  return std::isdigit(static_cast<unsigned char>(first)) != 0 ? static_cast<unsigned>(first - '0') : 0;
}

bool SetupFileExists(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string SetupCopyUpper(const std::string& text) {
  std::string upper = text;
  for (char& letter : upper) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return upper;
}

INT_PTR SetupInstallerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const bool viz = lParam != 0;
      const HMODULE resources = dialogTexts.resources;
      SetWindowTextA(dialog, ResourceString(resources, viz ? kVizTitle : kMaxTitle).c_str());
      SetDlgItemTextA(dialog, kQuestionText, ResourceString(resources, viz ? kVizQuestion : kMaxQuestion).c_str());
      SetDlgItemTextA(dialog, kNoteText, ResourceString(resources, kNote).c_str());
      CheckRadioButton(dialog, kInstallButton, kKeepButton, kInstallButton);
      CheckDlgButton(dialog, kDoNotAskBox, BST_UNCHECKED);
      EnableWindow(GetDlgItem(dialog, kDoNotAskBox), FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kInstallButton: EnableWindow(GetDlgItem(dialog, kDoNotAskBox), FALSE); return TRUE;
        case kKeepButton: EnableWindow(GetDlgItem(dialog, kDoNotAskBox), TRUE); return TRUE;
        case IDOK:
          if (IsDlgButtonChecked(dialog, kInstallButton) == BST_CHECKED) {
            EndDialog(dialog, kInstallButton);
          } else {
            EndDialog(dialog, IsDlgButtonChecked(dialog, kDoNotAskBox) == BST_CHECKED ? kDoNotAskBox : kKeepButton);
          }
          return TRUE;
        default:
          // Cancel among them: the dialog stays until it is answered.
          return TRUE;
      }
    default: return FALSE;
  }
}

bool SetupEditHostIni(InstallerState& state, const std::string& sourceFolder, const std::string& hostFolder,
                      const std::string& settingsFile) {
  // The new build is copied beside the working one and replaces it only when whole; the host is pointed at it last,
  // so that a failed copy leaves the host as it was.
  const std::string destination = hostFolder + "\\" + state.build;
  const std::string beside = destination + ".new";
  if (!SetupExpandCopy(sourceFolder + state.build, beside)) return false;
  if (!MoveFileExA(beside.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(beside.c_str());
    return false;
  }
  const char* file = settingsFile.c_str();
  WritePrivateProfileStringA("WindowState", "GFXType", "Custom", file);
  WritePrivateProfileStringA("WindowState", "GFXRenderer", "", file);
  WritePrivateProfileStringA("WindowState", "GFXDevice", state.build.c_str(), file);
  WritePrivateProfileStringA("Performance", "DualPlanes", "1", file);
  return true;
}

bool SetupExpandCopy(const std::string& source, const std::string& destination) {
  OFSTRUCT sourceInfo{};
  std::string sourceName = source;
  const INT from = LZOpenFileA(sourceName.data(), &sourceInfo, OF_READ);
  if (from < 0) return false;
  OFSTRUCT destinationInfo{};
  std::string destinationName = destination;
  const INT to = LZOpenFileA(destinationName.data(), &destinationInfo, OF_CREATE);
  if (to < 0) {
    LZClose(from);
    return false;
  }
  const LONG copied = LZCopy(from, to);
  LZClose(to);
  LZClose(from);
  if (copied < 0) {
    DeleteFileA(destination.c_str());
    return false;
  }
  const HANDLE sourceFile =
      CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE destinationFile = CreateFileA(destination.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (sourceFile != INVALID_HANDLE_VALUE && destinationFile != INVALID_HANDLE_VALUE) {
    SetupKeepFileTimes(sourceFile, destinationFile);
  }
  if (destinationFile != INVALID_HANDLE_VALUE) CloseHandle(destinationFile);
  if (sourceFile != INVALID_HANDLE_VALUE) CloseHandle(sourceFile);
  return true;
}

void SetupKeepFileTimes(HANDLE source, HANDLE destination) {
  FILETIME creation, lastAccess, lastWrite;
  if (GetFileTime(source, &creation, &lastAccess, &lastWrite)) {
    SetFileTime(destination, &creation, &lastAccess, &lastWrite);
  }
}

bool SetupReadPendingInstall() {
  return OpenedKey(HKEY_LOCAL_MACHINE, kInstallerKey, KEY_READ).Dword(kPendingValue).value_or(0) != 0;
}

void SetupClearPendingInstall() {
  if (const OpenedKey key(HKEY_LOCAL_MACHINE, kInstallerKey, KEY_ALL_ACCESS); key) {
    RegDeleteValueA(key.get(), kPendingValue);
  }
}

bool SetupReadHostFlag(const std::string& hostKind, const char* valueName) {
  const OpenedKey key(HKEY_LOCAL_MACHINE, std::string(kInstallerKey).append("\\").append(hostKind), KEY_READ);
  return key.Dword(valueName).value_or(0) != 0;
}

void SetupWriteHostFlag(const std::string& hostKind, const char* valueName) {
  OpenedKey::Create(HKEY_LOCAL_MACHINE, std::string(kInstallerKey).append("\\").append(hostKind))
      .SetDword(valueName, 1);
}

}  // namespace zrv::setup

int WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) { return zrv::setup::SetupInstallerMain(commandLine); }
