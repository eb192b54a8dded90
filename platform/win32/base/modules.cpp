// Modules, and what a program can ask about the system that it runs on.
#include <dlfcn.h>
#include <strings.h>

#include "platform/win32/handles.h"

using namespace sim;

namespace {

// The system's own libraries are all one object of the host, and every program is one more.
const HMODULE kSystemModule = static_cast<HMODULE>(ULongToHandle(0x77000000));
// Other module handles are the addresses of Module objects. These two are mere markers and must be
// compared before a handle is cast and used.
const HMODULE kProgramModule = static_cast<HMODULE>(ULongToHandle(0x00400000));

bool IsSystemLibrary(const char* name) {
  // Drops the extension, so that "user32.dll" is looked up as "user32".
  const std::string stem = std::filesystem::path(name).stem();
  constexpr std::array kLibraries = {"kernel32", "user32", "gdi32", "advapi32", "opengl32", "glu32", "syssetup"};
  return std::ranges::any_of(kLibraries, [&](const char* library) { return SameName(stem, library); });
}

// Looks the name up in the host object that contains this very code. dladdr finds that object's
// file from the address of a variable in it, and RTLD_NOLOAD returns the copy already loaded.
// dlclose gives back just the reference taken here, so the address stays valid.
FARPROC FindSystemExport(const char* name) {
  Dl_info self;
  dladdr(&kSystemModule, &self);
  void* library = dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  void* address = dlsym(library, name);
  dlclose(library);
  return reinterpret_cast<FARPROC>(address);
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR name) {
  if (name == nullptr) return kProgramModule;
  // Tested before the process is needed, so the system libraries are found even when no process is
  // current.
  if (IsSystemLibrary(name)) return kSystemModule;
  Module* module = Process::Current() != nullptr ? Process::Current()->FindModule(name) : nullptr;
  return module != nullptr ? reinterpret_cast<HMODULE>(module) : Fail<HMODULE>(ERROR_MOD_NOT_FOUND);
}

HMODULE LoadLibraryA(LPCSTR name) {
  if (IsSystemLibrary(name)) return kSystemModule;
  if (Process::Current() == nullptr) return Fail<HMODULE>(ERROR_MOD_NOT_FOUND);
  // A module that was found but could not be loaded leaves the reason: want of memory, or why its DllMain refused.
  SetLastError(ERROR_SUCCESS);
  try {
    return reinterpret_cast<HMODULE>(&Process::Current()->Load(name));
  } catch (const LoadError& error) {
    // Read before the debug output, which is a call of its own and might change the last error.
    const DWORD why = GetLastError();
    OutputDebugStringA((std::string(error.what()) + "\n").c_str());
    // ERROR_SUCCESS, set before the load, means that nothing gave a reason, so the module counts
    // as not found.
    return Fail<HMODULE>(why != ERROR_SUCCESS ? why : ERROR_MOD_NOT_FOUND);
  }
}

// A module stays until its process ends.
BOOL FreeLibrary(HMODULE module) { return module != nullptr || Fail(ERROR_INVALID_HANDLE); }

// Null and the program's own handle match neither branch and end in ERROR_PROC_NOT_FOUND. The
// function comes back without its real signature, so the caller must cast it.
FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  FARPROC address = nullptr;
  if (module == kSystemModule) {
    address = FindSystemExport(name);
  } else if (module != nullptr && module != kProgramModule) {
    address = reinterpret_cast<Module*>(module)->Find<void()>(name);
  }
  return address != nullptr ? address : Fail<FARPROC>(ERROR_PROC_NOT_FOUND);
}

BOOL GetVersionExA(OSVERSIONINFOA* version) {
  constexpr OSVERSIONINFOA kWindows2000 = {sizeof(OSVERSIONINFOA), 5, 0, 2195, VER_PLATFORM_WIN32_NT, ""};
  constexpr OSVERSIONINFOA kWindowsXp = {sizeof(OSVERSIONINFOA), 5, 1, 2600, VER_PLATFORM_WIN32_NT, ""};
  // The caller must fill in the size first, and it must match this structure exactly.
  if (version->dwOSVersionInfoSize != sizeof *version) return Fail(ERROR_INSUFFICIENT_BUFFER);
  const MachineConfig& config = Machine::Current().config();
  *version = config.system == SystemVersion::kWindows2000 ? kWindows2000 : kWindowsXp;
  // With service pack 0 the text stays empty; with 2 it reads "Service Pack 2".
  if (config.servicePack != 0) CopyText("Service Pack " + std::to_string(config.servicePack), version->szCSDVersion);
  return TRUE;
}

BOOL IsProcessorFeaturePresent(DWORD feature) {
  if (feature == PF_XMMI64_INSTRUCTIONS_AVAILABLE) return Machine::Current().config().sse2;
  if (feature == PF_SSSE3_INSTRUCTIONS_AVAILABLE) {
    // The configuration alone is not enough here: a program told that the feature exists will run
    // such instructions on the host's processor, which must have them.
    return Machine::Current().config().ssse3 && __builtin_cpu_supports("ssse3");
  }
  if (feature == PF_AVX2_INSTRUCTIONS_AVAILABLE)
    return Machine::Current().config().avx2 && __builtin_cpu_supports("avx2");
  // MMX and SSE are reported as present on every machine, and a feature not named here as absent.
  return feature == PF_MMX_INSTRUCTIONS_AVAILABLE || feature == PF_XMMI_INSTRUCTIONS_AVAILABLE;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  *status = {};
  status->dwLength = sizeof *status;
  // Total and available memory are the same figure, whatever the programs have allocated.
  status->dwTotalPhys = status->dwAvailPhys = Machine::Current().config().systemMemorySize;
}

int lstrcmpiA(LPCSTR first, LPCSTR second) { return strcasecmp(first, second); }

int GetLocaleInfoA(LCID, LCTYPE type, LPSTR text, int capacity) {
  if (type != LOCALE_SABBREVLANGNAME || capacity < 0) return Fail<int>(ERROR_INVALID_PARAMETER);
  const std::string& language = Machine::Current().config().language;
  // Capacity 0 asks for the space needed, with the terminating null: a name of three letters gives
  // 4.
  if (capacity == 0) return static_cast<int>(language.size()) + 1;
  // A capacity equal to the length is too small, since the null needs a place: three letters do
  // not fit in 3 bytes.
  if (capacity <= static_cast<int>(language.size())) return Fail<int>(ERROR_INSUFFICIENT_BUFFER);
  return CopyText(language, std::span(text, capacity)) + 1;
}
