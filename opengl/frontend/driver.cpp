// Loading and unloading: what the driver does for a process and for each of its threads.
#include "opengl/base/driver.h"

#include <gldrv.h>

#include "common/registry_key.h"
#include "opengl/base/errors.h"
#include "opengl/frontend/contexts.h"
#include "opengl/frontend/window_hook.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/lock_threads.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/drawable/pbuffer.h"
#include "opengl/services/drawable_services.h"
#include "opengl/services/settings.h"

namespace zrv::gl {
namespace {

constexpr ULONG kOldestDriverVersion = 1;

// A machine with 128 MB of physical memory or less counts as small, and its VETCH maximum is then
// 16 MB.
constexpr SIZE_T kSmallSystemBytes = 0x8000000;
constexpr uint32_t kSmallSystemVetchBytes = 0x1000000;

// A failed query counts as Windows 9x, as does a platform other than NT. Version 4.0 gives
// kWindowsNt and 5.0 gives kWindows2000, while 5.1 and whatever follows it, such as 6.0, give
// kWindowsXp.
OsClass QueryOsClass() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT) return OsClass::kWindows9x;
  if (version.dwMajorVersion < 5) return OsClass::kWindowsNt;
  return version.dwMajorVersion == 5 && version.dwMinorVersion == 0 ? OsClass::kWindows2000 : OsClass::kWindowsXp;
}

// Without a device key both fields keep what they held; with a key, a value that is missing reads
// as 0.
void ReadDeviceValues(DeviceProcRecord& driver) {
  KeyPath path;
  if (!FindDisplayDeviceKey(kAnyDisplay, path)) return;
  const ReadOnlyKey key(path.c_str());
  driver.Capabilities = key.ReadInt("Capabilities").value_or(0);
  driver.visualEnhancements = key.ReadInt("VisualEnhancements_Capabilities").value_or(0);
}

void ReadProcessSettings(DeviceProcRecord& driver) {
  const KeyPath key = IcdGetAdapterOpenGLKey(nullptr);
  driver.errorLog = IcdReadSetting(key, setting::kErrorLog);
  driver.VETCHBufferSize = IcdReadSetting(key, setting::kVetchBufferSize);
  driver.VETCHMaxBufferSize = IcdReadSetting(key, setting::kVetchMaxBufferSize);
  driver.VETCHBboxThreshold = IcdReadSetting(key, setting::kVetchBboxThreshold);

  MEMORYSTATUS memory{};
  GlobalMemoryStatus(&memory);
  // This has to follow the settings, because it overwrites the configured maximum instead of
  // combining with it.
  if (memory.dwTotalPhys <= kSmallSystemBytes) driver.VETCHMaxBufferSize = kSmallSystemVetchBytes;
}

// The result becomes that of DllMain, where FALSE makes the system abandon loading the library.
bool AttachProcess() {
  DeviceProcRecord& driver = Driver();
  driver.osClass = QueryOsClass();
  KifBindMultiMonitorApi();
  ReadDeviceValues(driver);
  ReadProcessSettings(driver);
  if (KifAttachProcess()) return true;
  IcdLogError("The display driver refused the hardware lock");
  return false;
}

// The hooks go first: WindowHook is code of this library and looks up drawables, so no message may
// reach it once those are gone. Without the lock the four lists are left alone, but
// KifDetachProcess still runs. It stands outside the block so that the lock has been released by
// then.
void DetachProcess() {
  if (const HardwareLock lock; lock) {
    IcdUnhookAllThreads();
    IcdDestroyAllContexts();
    KifDestroyAllPbuffers();
    IcdDestroyAllDrawables();
  }
  KifDetachProcess();
}

// A thread attaches when it first takes the hardware lock, so most threads have nothing to undo.
void DetachThread() {
  if (!KifCurrentThreadRecord()) return;
  IcdReleaseCurrentContext();
  // The lock lives as long as this statement, so it is released before KifDetachThread runs.
  if (const HardwareLock lock; lock) IcdUnhookThread(GetCurrentThreadId());
  KifDetachThread();
}

}  // namespace

DLLEXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: return AttachProcess();
    case DLL_THREAD_DETACH: DetachThread(); break;
    case DLL_PROCESS_DETACH: DetachProcess(); break;
  }
  return TRUE;
}

// Version 1 and later are accepted, so 0 alone is refused.
DLLEXPORT BOOL DrvValidateVersion(ULONG version) { return version >= kOldestDriverVersion; }

// Settings by name, for the package's tools: a number, or the given default.
DLLEXPORT int32_t zrvQD(const char* name, int32_t defaultValue) {
  return IcdReadSetting(IcdGetAdapterOpenGLKey(nullptr), {name, defaultValue, SettingScope::kPublic});
}

// The same for a text. Answers whether there is one that fits.
DLLEXPORT BOOL zrvQDS(const char* name, char* text, uint32_t capacity) {
  const KeyPath key = IcdGetAdapterOpenGLKey(nullptr);
  // The tests run from left to right, so no key is opened for a buffer of size 0 or an empty path.
  return capacity > 0 && !key.empty() && ReadOnlyKey(key.c_str()).ReadText(name, {text, capacity});
}

}  // namespace zrv::gl
