// The uninstaller: hands the removal to the setup program when one is registered; otherwise deletes the package's
// video entries, installation files and devices itself, runs the command it was given and offers to switch the
// computer off, so that the card can be taken out.
#pragma once

#include <windows.h>

#include <string>

namespace zrv::setup {

struct UninstallerState {
  bool partner = false;
};

int SetupUninstallerMain(const char* commandLine);
bool SetupIsAdministrator();
void SetupDeleteVideoKeys();
bool SetupDeleteKeyTree(HKEY root, const std::string& path);
void SetupDeleteInfFiles(const std::string& folder, const char* pattern, const char* word);
bool SetupFileContainsWord(const std::string& path, const char* word);
void SetupRemoveDevices(const char* serviceName);
size_t SetupChooseMessageLanguage();
void SetupShowRemovalMessage(const UninstallerState& state);

}  // namespace zrv::setup
