// INF text to the setup API's reader, as the uninstall command hands it a file: the text is opened (of any class, or
// of the display class), now and then appended to itself, and a section that the first byte names is walked line by
// line and field by field, each field read into a buffer of exactly the size that it asks for and into one a byte
// short, and then installed, registry entries and all. Each input gets a machine of its own, since what it installs
// and deletes would steer the next.
#include <windows.h>

#include <setupapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/win32/win32.h"

namespace {

constexpr char kPath[] = R"(C:\WINNT\INF\FUZZ.INF)";
constexpr const char* kSections[] = {"DefaultInstall", "DefaultUnInstall", "Version", "Strings",
                                     "AddThis",        "DelThis",          "",        "Missing"};
constexpr char kScratch[] = R"(SOFTWARE\FuzzInf)";

[[noreturn]] void Wrong(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Every field of every line of the section, each into exactly its room; a buffer a byte short is refused untouched.
void Walk(HINF inf, const char* section) {
  const LONG lines = SetupGetLineCountA(inf, section);
  for (LONG index = 0; index < lines; ++index) {
    INFCONTEXT context{};
    if (!SetupGetLineByIndexA(inf, section, static_cast<DWORD>(index), &context)) Wrong("a counted line is missing");
    for (DWORD field = 0;; ++field) {
      DWORD required = 0;
      if (!SetupGetStringFieldA(&context, field, nullptr, 0, &required)) {
        if (field == 0) continue;  // A line without a key.
        break;
      }
      if (required == 0) Wrong("a field needs no room");
      std::vector<char> text(required);
      DWORD again = 0;
      if (!SetupGetStringFieldA(&context, field, text.data(), required, &again) || again != required) {
        Wrong("a field does not fit the room that it asked for");
      }
      if (text.back() != '\0') Wrong("a field is not ended");
      // An empty field's short buffer would be none at all, which asks for the size.
      if (required == 1) continue;
      std::vector<char> short_(required - 1, 'x');
      if (SetupGetStringFieldA(&context, field, short_.data(), required - 1, nullptr)) Wrong("a short buffer is taken");
      for (char kept : short_) {
        if (kept != 'x') Wrong("a refused buffer is written");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::optional<sim::Machine> machine;
  sim::MachineConfig config;
  config.stage = sim::BootStage::kHardware;
  machine.emplace(config);
  {
    sim::Thread thread(machine->CreateProcess());
    machine->win32().files().Replace(kPath, text);
    const char* infClass = (choice & 1) != 0 ? "Display" : nullptr;
    UINT errorLine = 0;
    const HINF inf = SetupOpenInfFileA(kPath, infClass, INF_STYLE_WIN4, &errorLine);
    if (inf != INVALID_HANDLE_VALUE) {
      if ((choice & 2) != 0) SetupOpenAppendInfFileA(kPath, inf, &errorLine);
      const char* section = kSections[(choice >> 2) % std::size(kSections)];
      Walk(inf, section);
      HKEY scratch = nullptr;
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, kScratch, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &scratch, nullptr);
      SetupInstallFromInfSectionA(nullptr, inf, section, SPINST_REGISTRY, scratch, nullptr, 0, nullptr, nullptr,
                                  nullptr, nullptr);
      if (scratch != nullptr) RegCloseKey(scratch);
      SetupCloseInfFile(inf);
    }
  }
  bool faulted = false;
  for (const std::string& problem : machine->ShutDown()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    faulted = true;
  }
  if (faulted) std::abort();
  return 0;
}
