// What the graphics engine offers to display drivers.
#include <ntddk.h>
#include <winddi.h>

#include <cstdlib>

#include "platform/win32/base/memory.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

GraphicsEngine& Engine() { return Win32::Current().engine(); }

bool AllocationFails() { return Machine::Current().faults().ShouldFail(Service::kKernelAllocation); }

template <typename Handle, typename Resource>
Handle Lend(std::shared_ptr<Resource> resource, const char* description) {
  return AllocationFails() ? nullptr : static_cast<Handle>(Engine().Lend(std::move(resource), description));
}

std::recursive_mutex& MutexOf(HSEMAPHORE semaphore) { return *reinterpret_cast<std::recursive_mutex*>(semaphore); }

}  // namespace

PVOID EngAllocMem(ULONG flags, ULONG size, ULONG tag) {
  if (AllocationFails()) return nullptr;
  void* memory = (flags & FL_ZERO_MEMORY) != 0 ? std::calloc(1, size) : std::malloc(size);
  if (memory == nullptr) return nullptr;
  return Engine().LendMemory({memory, std::free}, size, tag);
}

void EngFreeMem(PVOID memory) {
  if (memory != nullptr) Engine().TakeBack(memory);
}

void EngDebugPrint(PCSTR text) { OutputDebugStringA(text); }

void EngQueryPerformanceCounter(LONGLONG* count) { *count = Machine::Current().clock().Now().count(); }

void EngQueryPerformanceFrequency(LONGLONG* frequency) { *frequency = Duration::period::den; }

HSEMAPHORE EngCreateSemaphore() { return Lend<HSEMAPHORE>(std::make_shared<std::recursive_mutex>(), "a semaphore"); }

void EngDeleteSemaphore(HSEMAPHORE semaphore) { Engine().TakeBack(semaphore); }

void EngAcquireSemaphore(HSEMAPHORE semaphore) { MutexOf(semaphore).lock(); }

void EngReleaseSemaphore(HSEMAPHORE semaphore) { MutexOf(semaphore).unlock(); }

DWORD EngDeviceIoControl(HANDLE miniport, DWORD code, LPVOID input, DWORD inputSize, LPVOID output, DWORD outputSize,
                         LPDWORD returned) {
  DWORD length = 0;
  const DWORD status =
      static_cast<VideoDevice*>(miniport)->ioControl(code, input, inputSize, output, outputSize, length);
  if (returned != nullptr) *returned = length;
  return status;
}

HSURF EngCreateDeviceSurface(DHSURF driverSurface, SIZEL size, ULONG format) {
  const auto surface = std::make_shared<DriverSurface>();
  surface->object.dhsurf = driverSurface;
  surface->object.hsurf = reinterpret_cast<HSURF>(surface.get());
  surface->object.sizlBitmap = size;
  surface->object.iBitmapFormat = format;
  return Lend<HSURF>(surface, "a surface");
}

BOOL EngModifySurface(HSURF handle, HDEV device, FLONG hooks, FLONG, DHSURF driverSurface, PVOID scan0, LONG delta,
                      PVOID) {
  DriverSurface& surface = *reinterpret_cast<DriverSurface*>(handle);
  surface.hooks = hooks;
  surface.object.hdev = device;
  surface.object.dhsurf = driverSurface;
  surface.object.pvScan0 = scan0;
  surface.object.lDelta = delta;
  return TRUE;
}

BOOL EngDeleteSurface(HSURF surface) { return Engine().TakeBack(surface); }

WNDOBJ* EngCreateWnd(SURFOBJ* surface, HWND window, WNDOBJCHANGEPROC procedure, FLONG, int) {
  const std::optional<WindowShape> shape = Win32::Current().windows().ShapeOf(window);
  if (!shape || AllocationFails()) return nullptr;
  WNDOBJ* object = Engine().CreateWindowObject(*surface, window, procedure, *shape);
  return object != nullptr ? object : reinterpret_cast<WNDOBJ*>(LONG_PTR{-1});
}

void EngDeleteWnd(WNDOBJ* window) { Engine().DeleteWindowObject(window); }

HDRVOBJ EngCreateDriverObj(PVOID object, FREEOBJPROC procedure, HDEV device) {
  if (AllocationFails()) return nullptr;
  return reinterpret_cast<HDRVOBJ>(&Engine().CreateDriverObject({object, procedure, device, nullptr}));
}

BOOL EngDeleteDriverObj(HDRVOBJ object, BOOL callProcedure, BOOL) {
  return Engine().DeleteDriverObject(reinterpret_cast<DRIVEROBJ*>(object), callProcedure);
}

HANDLE EngGetCurrentProcessId() { return ULongToHandle(GetCurrentProcessId()); }

// The driver runs on the caller's thread.
void EngSetLastError(ULONG error) { SetLastError(error); }

HANDLE EngGetCurrentThreadId() { return ULongToHandle(GetCurrentThreadId()); }

// A reference that cannot be had for want of memory says so; a handle that names no event leaves no error.
PEVENT EngMapEvent(HDEV, HANDLE userEvent, PVOID, PVOID, PVOID) {
  if (AllocationFails()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<PEVENT>(Win32::Current().objects().ReferenceEvent(userEvent));
}

BOOL EngUnmapEvent(PEVENT event) {
  ObfDereferenceObject(event);
  return TRUE;
}

LONG EngSetEvent(PEVENT event) { return KeSetEvent(reinterpret_cast<PKEVENT>(event), 0, FALSE); }

BOOL EngProbeForReadAndWrite(PVOID address, ULONG size, ULONG alignment) {
  return (alignment <= 1 || reinterpret_cast<uintptr_t>(address) % alignment == 0) &&
         IsOwnWritableMemory(address, size);
}
