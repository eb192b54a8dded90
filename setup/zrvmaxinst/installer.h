// The plug-in installer: for each modelling host it finds it picks the plug-in build of the host's version, asks
// once whether to switch the host to the package's driver, copies the build (expanding it when it is stored
// compressed) into the host's folder and points the host's settings file at it.
#pragma once

#include <windows.h>

#include <string>

namespace zrv::setup {

inline constexpr char kStudioMax[] = "STUDIO_MAX";
inline constexpr char kStudioViz[] = "STUDIO_VIZ";

struct InstallerState {
  HMODULE resources = nullptr;
  std::string deviceKey;
  std::string adapter;
  std::string build = "zrvom3gl.drv";
  // Whether a host's copy failed, so that the pending installation stays for the next run.
  bool copyFailed = false;
};

int SetupInstallerMain(const char* commandLine);
HMODULE SetupLoadResourceDll();
bool SetupReadHardwareProfileAttach(const std::string& deviceKey);
std::string SetupReadAdapterString(const std::string& deviceKey);
void SetupInstallForHost(InstallerState& state, const std::string& hostKind);
bool SetupChoosePluginBuild(InstallerState& state, std::string& hostFolder, bool viz);
bool SetupFindHostByAppPath(std::string& hostFolder, bool viz);
bool SetupFindHostByShellCommand(std::string& hostFolder, bool viz);
unsigned SetupGetFileVersion(const std::string& path);
bool SetupFileExists(const std::string& path);
std::string SetupCopyUpper(const std::string& text);
INT_PTR SetupInstallerDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
bool SetupEditHostIni(InstallerState& state, const std::string& sourceFolder, const std::string& hostFolder,
                      const std::string& settingsFile);
bool SetupExpandCopy(const std::string& source, const std::string& destination);
void SetupKeepFileTimes(HANDLE source, HANDLE destination);
bool SetupReadPendingInstall();
void SetupClearPendingInstall();
bool SetupReadHostFlag(const std::string& hostKind, const char* valueName);
void SetupWriteHostFlag(const std::string& hostKind, const char* valueName);

}  // namespace zrv::setup
