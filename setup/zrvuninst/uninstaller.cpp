#include "setup/zrvuninst/uninstaller.h"

#include <setupapi.h>
#include <winfiles.h>
#include <winprocess.h>
#include <winsecurity.h>
#include <winver.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

#include "common/display_device_key.h"
#include "setup/shared/language_groups.h"
#include "setup/shared/partner_edition.h"
#include "setup/shared/setup_registry.h"

namespace zrv::setup {
namespace {

constexpr size_t kTextLimit = 1000;
constexpr size_t kFolderLimit = 500;
constexpr size_t kLineLimit = 999;
constexpr size_t kServiceLimit = 10000;
constexpr char kSetupKey[] = R"(SOFTWARE\DENTROVA\Install.qvlze)";
constexpr char kPartnerSetupKey[] = R"(SOFTWARE\DENTROVA\Install.PelionQ7)";
constexpr char kMiniportDeviceKey[] = R"(SYSTEM\CurrentControlSet\Services\ZRVQVLZE\Device0)";
constexpr char kVideoKey[] = R"(SYSTEM\CurrentControlset\Control\Video)";
constexpr char kProfileVideoKey[] =
    R"(SYSTEM\CurrentControlset\Hardware Profiles\Current\SYSTEM\CurrentControlset\Control\Video)";
constexpr char kProductWord[] = "QVLZE";
constexpr char kUtilityService[] = "QVLZEUTIL";
constexpr char kMiniportService[] = "ZRVQVLZE";
constexpr UINT kRemovalBoxStyle = MB_OKCANCEL | MB_ICONINFORMATION | MB_SYSTEMMODAL;

struct RemovalTexts {
  const char* caption;
  const char* sentence;  // With one %s for the product.
  const char* instructions;
};

// One row for each of the uninstaller's language groups, in their order.
constexpr std::array<RemovalTexts, kUninstallerLanguageGroups.size()> kRemovalTexts = {{
    // English.
    {"Removal complete", "You have successfully removed the software for your %s product.",
     "After shutting down and turning off your computer, you can remove the hardware.\nClick on 'OK' to shut down your "
     "computer."},
    // German.
    {"Deinstallation beendet", "Die Software f\374r Ihr %s-Produkt wurde erfolgreich entfernt.",
     "Nachdem Sie den Computer heruntergefahren und ausgeschaltet haben, k\366nnen Sie die Hardware ausbauen.\nKlicken "
     "Sie auf 'OK', um den Computer herunterzufahren."},
    // French.
    {"Suppression compl\350te", "Le logiciel de votre produit %s a bien \351t\351 supprim\351.",
     "Apr\350s avoir arr\352t\351 et \351teint l'ordinateur, vous pouvez retirer le mat\351riel.\nCliquez sur 'OK' "
     "pour arr\352ter l'ordinateur."},
    // Spanish.
    {"Eliminaci\363n completa", "Se ha eliminado correctamente el software de su producto %s.",
     "Despu\351s de cerrar y apagar el equipo, puede retirar el hardware.\nHaga clic en 'OK' para apagar el equipo."},
    // Italian.
    {"Rimozione terminata", "Il software del prodotto %s \350 stato rimosso.",
     "Dopo aver arrestato e spento il computer, \350 possibile rimuovere l'hardware.\nFare clic su 'OK' per arrestare "
     "il computer."},
    // Japanese.
    {"\215\355\217\234\212\256\227\271",
     "%s "
     "\220\273\225i\202\314\203\\\203t\203g\203E\203F\203A\202\360\215\355\217\234\202\265\202\334\202\265\202\275\201"
     "B",
     "\203R\203\223\203s\203\205\201[\203^\202\360\203V\203\203\203b\203g\203_"
     "\203E\203\223\202\265\202\304\223d\214\271\202\360\220\330\202\301\202\275\214\343\201A\203n\201["
     "\203h\203E\203F\203A\202\360\216\346\202\350\212O\202\267\202\261\202\306\202\252\202\305\202\253\202\334\202\267"
     "\201B\n[OK] "
     "\202\360\203N\203\212\203b\203N\202\267\202\351\202\306\203R\203\223\203s\203\205\201[\203^"
     "\202\360\203V\203\203\203b\203g\203_\203E\203\223\202\265\202\334\202\267\201B"},
    // Dutch.
    {"Het verwijderen is voltooid", "De software voor uw %s-product is verwijderd.",
     "Nadat u de computer hebt afgesloten en uitgezet, kunt u de hardware verwijderen.\nKlik op 'OK' om de computer af "
     "te sluiten."},
    // Swedish.
    {"Borttagningen slutf\366rd", "Programvaran f\366r din %s-produkt har tagits bort.",
     "N\344r du har st\344ngt av datorn kan du ta bort maskinvaran.\nKlicka p\345 'OK' f\366r att st\344nga av "
     "datorn."},
    // Danish.
    {"Fjernelsen er fuldendt", "Softwaren til dit %s-produkt er fjernet.",
     "N\345r du har lukket og slukket computeren, kan du fjerne hardwaren.\nKlik p\345 'OK' for at lukke computeren."},
    // Finnish.
    {"Poisto on valmis", "%s-tuotteen ohjelmisto on poistettu.",
     "Kun olet sammuttanut tietokoneen ja katkaissut virran, voit irrottaa laitteiston.\nSammuta tietokone "
     "valitsemalla 'OK'."},
    // Norwegian.
    {"Fullf\370rt fjerning", "Programvaren for %s-produktet er fjernet.",
     "N\345r du har avsluttet og sl\345tt av datamaskinen, kan du fjerne maskinvaren.\nKlikk p\345 'OK' for \345 "
     "avslutte datamaskinen."},
    // Simplified Chinese.
    {"\311\276\263\375\315\352\263\311",
     "\322\321\263\311\271\246\311\276\263\375 %s \262\372\306\267\265\304\310\355\274\376\241\243",
     "\271\330\261\325\274\306\313\343\273\372\262\242\307\320\266\317\265\347\324\264\272\363\243\254\274\264\277\311"
     "\310\241\317\302\323\262\274\376\241\243\n\265\245\273\367\241\260OK\241\261\271\330\261\325\274\306\313\343\273"
     "\372\241\243"},
    // Traditional Chinese.
    {"\262\276\260\243\247\271\246\250",
     "\244w\246\250\245\\\262\276\260\243 %s \262\243\253~\252\272\263n\305\351\241C",
     "\303\366\263\254\271q\270\243\250\303\244\301\302_"
     "\271q\267\275\253\341\241A\247Y\245i\250\372\245X\265w\305\351\241C\n\253\366\244@"
     "\244U\241uOK\241v\303\366\263\254\271q\270\243\241C"},
    // Korean.
    {"\301\246\260\305 \277\317\267\341",
     "%s \301\246\307\260\300\307 \274\322\307\301\306\256\277\376\276\356\270\246 "
     "\301\246\260\305\307\337\275\300\264\317\264\331.",
     "\304\304\307\273\305\315\270\246 \301\276\267\341\307\317\260\355 \300\374\277\370\300\273 \262\366 \310\304 "
     "\307\317\265\345\277\376\276\356\270\246 \272\320\270\256\307\322 \274\366 "
     "\300\326\275\300\264\317\264\331.\n\304\304\307\273\305\315\270\246 \301\276\267\341\307\317\267\301\270\351 "
     "[OK]\270\246 \305\254\270\257\307\317\275\312\275\303\277\300."},
}};

std::string Upper(std::string text) {
  for (char& letter : text) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return text;
}

bool IsBlank(const char* text) {
  for (; text != nullptr && *text != '\0'; ++text) {
    if (*text != ' ' && *text != '\t') return false;
  }
  return true;
}

// Starts the command as a process of its own; answers its handles, or nothing when it cannot start.
std::optional<PROCESS_INFORMATION> Start(std::string command) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                      &process)) {
    return std::nullopt;
  }
  return process;
}

void Close(const PROCESS_INFORMATION& process) {
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

std::optional<std::string> SubKeyAt(HKEY key, DWORD index) {
  char name[257] = {};
  DWORD length = 256;
  if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::string(name, length);
}

std::optional<std::string> ValueNameAt(HKEY key, DWORD index) {
  char name[257] = {};
  DWORD length = 256;
  if (RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::string(name, length);
}

// Removes the file, or has it removed at the next start when it is in use.
void RemoveFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!DeleteFileA(path.c_str())) MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Walks the video key's entries, deleting each whose first device names the miniport's display driver.
void DeleteStaleEntries(const std::string& videoKey, const std::string& reference) {
  const OpenedKey video(HKEY_LOCAL_MACHINE, videoKey, KEY_ALL_ACCESS);
  if (!video) return;
  for (DWORD index = 0;;) {
    const std::optional<std::string> entry = SubKeyAt(video.get(), index);
    if (!entry) break;
    const std::string driver = Upper(OpenedKey(HKEY_LOCAL_MACHINE, videoKey + "\\" + *entry + "\\0000", KEY_READ)
                                         .Text("drv", kTextLimit)
                                         .value_or(std::string()));
    const bool deleted =
        !driver.empty() && driver == reference && SetupDeleteKeyTree(HKEY_LOCAL_MACHINE, videoKey + "\\" + *entry);
    // A deleted entry's place is taken by the next.
    if (!deleted) ++index;
  }
}

}  // namespace

int SetupUninstallerMain(const char* commandLine) {
  constexpr int kExitCode = 1;
  if (!SetupIsAdministrator()) return kExitCode;
  UninstallerState state;
  KeyPath keyPath;
  DisplayDeviceSearch primary;
  primary.role = DisplayDeviceSearch::Role::kPrimary;
  if (FindDisplayDeviceKey(kAnyDisplay, keyPath, primary)) state.partner = SetupDetectPartnerEdition(keyPath.c_str());
  std::string infFolder = WindowsFolder().substr(0, kFolderLimit) + "\\INF";

  if (IsBlank(commandLine)) {
    SetupDeleteVideoKeys();
    SetupDeleteInfFiles(infFolder, "OEM*.INF", kProductWord);
    SetupDeleteInfFiles(infFolder, "ZRV*.INF", kProductWord);
    SetupRemoveDevices(kUtilityService);
    SetupRemoveDevices(kMiniportService);
    return kExitCode;
  }

  const OpenedKey setup(HKEY_LOCAL_MACHINE, state.partner ? kPartnerSetupKey : kSetupKey, KEY_READ);
  if (const std::optional<std::string> setupPath = SetupProgramFolder(setup)) {
    if (const auto process = Start(Quoted(*setupPath + "\\Install.exe") + " -ucr")) Close(*process);
    return kExitCode;
  }

  SetupDeleteVideoKeys();
  SetupRemoveDevices(kUtilityService);
  SetupRemoveDevices(kMiniportService);
  SetupDeleteInfFiles(infFolder, "OEM*.INF", kProductWord);
  SetupDeleteInfFiles(infFolder, "ZRV*.INF", kProductWord);
  const std::optional<PROCESS_INFORMATION> process = Start(commandLine);
  if (!process) return kExitCode;
  WaitForSingleObject(process->hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process->hProcess, &exitCode);
  Close(*process);
  // Removal is announced only when the command succeeded.
  if (exitCode == 0) SetupShowRemovalMessage(state);
  return kExitCode;
}

bool SetupIsAdministrator() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD needed = 0;
  GetTokenInformation(token, TokenGroups, nullptr, 0, &needed);
  std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(TOKEN_GROUPS)));
  const bool read =
      needed != 0 && GetTokenInformation(token, TokenGroups, buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
  CloseHandle(token);
  if (!read) return false;
  constexpr SID_IDENTIFIER_AUTHORITY kAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&kAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators)) {
    return false;
  }
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  bool member = false;
  for (DWORD index = 0; index < groups->GroupCount && !member; ++index) {
    // A group that only denies access does not make an administrator.
    const DWORD attributes = groups->Groups[index].Attributes;
    member = EqualSid(groups->Groups[index].Sid, administrators) && (attributes & SE_GROUP_ENABLED) != 0 &&
             (attributes & SE_GROUP_USE_FOR_DENY_ONLY) == 0;
  }
  FreeSid(administrators);
  return member;
}

void SetupDeleteVideoKeys() {
  const OpenedKey device(HKEY_LOCAL_MACHINE, kMiniportDeviceKey, KEY_READ);
  if (!device) return;
  const std::string reference = Upper(device.Text("drv", kTextLimit).value_or(std::string()));
  if (!OpenedKey(HKEY_LOCAL_MACHINE, kVideoKey, KEY_ALL_ACCESS)) return;
  // Both the video key and its copy in the current hardware profile hold the entries.
  DeleteStaleEntries(kVideoKey, reference);
  DeleteStaleEntries(kProfileVideoKey, reference);
}

bool SetupDeleteKeyTree(HKEY root, const std::string& path) {
  if (const OpenedKey key(root, path, KEY_ALL_ACCESS); key) {
    for (DWORD index = 0;;) {
      const std::optional<std::string> sub = SubKeyAt(key.get(), index);
      if (!sub) break;
      if (!SetupDeleteKeyTree(root, path + "\\" + *sub)) ++index;
    }
    for (DWORD index = 0;;) {
      const std::optional<std::string> value = ValueNameAt(key.get(), index);
      if (!value) break;
      if (RegDeleteValueA(key.get(), value->c_str()) != ERROR_SUCCESS) ++index;
    }
  }
  return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

void SetupDeleteInfFiles(const std::string& folder, const char* pattern, const char* word) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string path = folder + "\\" + found.cFileName;
    if (!SetupFileContainsWord(path, word)) continue;
    RemoveFile(path);
    if (path.size() >= 3) {
      path.replace(path.size() - 3, 3, "PNF");
      RemoveFile(path);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

bool SetupFileContainsWord(const std::string& path, const char* word) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string contents;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read != 0) contents.append(buffer, read);
  CloseHandle(file);
  // Line by line, each read as at most 999 characters.
  size_t start = 0;
  while (start < contents.size()) {
    const size_t lineEnd = std::min(contents.find('\n', start), contents.size());
    const size_t end = std::min(lineEnd, start + kLineLimit);
    if (Upper(contents.substr(start, end - start)).find(word) != std::string::npos) return true;
    start = end == lineEnd ? lineEnd + 1 : end;
  }
  return false;
}

void SetupRemoveDevices(const char* serviceName) {
  const HDEVINFO devices = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  if (devices == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  std::vector<BYTE> service(kServiceLimit + 1);
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    std::fill(service.begin(), service.end(), BYTE{0});
    if (!SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_SERVICE, nullptr, service.data(), kServiceLimit,
                                           nullptr)) {
      continue;
    }
    if (Upper(reinterpret_cast<const char*>(service.data())) == serviceName) SetupDiRemoveDevice(devices, &device);
  }
  SetupDiDestroyDeviceInfoList(devices);
}

size_t SetupChooseMessageLanguage() { return ChooseLanguageGroup(kUninstallerLanguageGroups); }

void SetupShowRemovalMessage(const UninstallerState& state) {
  const RemovalTexts& row = kRemovalTexts[SetupChooseMessageLanguage()];
  const char* product = state.partner ? "ORVA" : "ZRV QVL";
  std::vector<char> sentence(std::char_traits<char>::length(row.sentence) + std::char_traits<char>::length(product));
  std::snprintf(sentence.data(), sentence.size(), row.sentence, product);
  const std::string text = std::string(sentence.data()) + "\n\n\n" + row.instructions;
  if (MessageBoxA(nullptr, text.c_str(), row.caption, kRemovalBoxStyle) != IDOK) return;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  const bool enabled = LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
                       AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                       GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  if (enabled) ExitWindowsEx(EWX_POWEROFF, 0);
}

}  // namespace zrv::setup

int WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) { return zrv::setup::SetupUninstallerMain(commandLine); }
