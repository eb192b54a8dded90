/*
 * Loads one client driver per process, hands out context handles and keeps track of which thread
 * each context is current on. A context passes from Create through Claim, which reserves it for a
 * thread, to the driver's setContext, whose table then goes into the thread's glTable. Release and
 * Unbind undo this. The maps and each context's thread field are shared under mutex_, while the
 * binding belongs to its thread and needs no lock.
 */
#include "platform/opengl32/system_opengl.h"

#include "platform/win32/handles.h"

namespace sim {
namespace {

thread_local SystemOpenGl::Binding binding;

// Also handed to the driver as a callback. It installs a table only while the thread has a binding
// and ignores null; taking a table away is left to Unbind.
void SetProcTable(PGLCLTPROCTABLE table) {
  if (table != nullptr && binding.context != nullptr) NtCurrentTeb()->glTable = &table->glDispatchTable;
}

}  // namespace

const ClientDriver* SystemOpenGl::DriverFor(HDC dc) {
  if (GetObjectType(dc) != OBJ_DC) return Fail<const ClientDriver*>(ERROR_INVALID_HANDLE);
  std::unique_lock lock(mutex_);
  if (const ClientDriver* loaded = FindIn(drivers_, GetCurrentProcessId())) return loaded;

  // Loading runs unlocked, so two threads may both load; emplace then keeps the first entry and
  // both get that one. Map entries do not move, so contexts can hold the pointer.
  lock.unlock();
  // A driver that is there but could not be loaded leaves the reason; one that is not there is not found.
  SetLastError(ERROR_SUCCESS);
  const std::optional<ClientDriver> driver = ClientDriver::Load(dc);
  if (!driver) {
    const DWORD why = GetLastError();
    return Fail<const ClientDriver*>(why != ERROR_SUCCESS ? why : ERROR_MOD_NOT_FOUND);
  }
  lock.lock();
  return &drivers_.emplace(GetCurrentProcessId(), *driver).first->second;
}

HGLRC SystemOpenGl::Create(HDC dc, int plane) {
  const ClientDriver* driver = DriverFor(dc);
  if (driver == nullptr) return nullptr;
  const int format = GetPixelFormat(dc);
  if (format == 0) return Fail<HGLRC>(ERROR_INVALID_PIXEL_FORMAT);

  // The layer entry also serves plane 0 when the driver has no createContext.
  const bool plain = plane == 0 && driver->createContext.address != nullptr;
  const DHGLRC name = plain ? driver->createContext(dc) : driver->createLayerContext(dc, plane);
  if (name == 0) return nullptr;
  std::lock_guard lock(mutex_);
  return contexts_.emplace(NewHandle<HGLRC>(), Context{driver, name, format}).first->first;
}

bool SystemOpenGl::Delete(HGLRC handle) {
  // Without this, Claim would find the context busy on this very thread. The claim then keeps
  // other threads from making it current while the driver deletes it unlocked.
  if (handle != nullptr && handle == binding.context) Release();
  const std::optional<Context> context = Claim(handle);
  if (!context) return false;

  const bool deleted = context->driver->deleteContext(context->name);
  std::lock_guard lock(mutex_);
  contexts_.erase(handle);
  return deleted;
}

// Returns a copy, which the caller can use after the lock is gone. A handle of another process
// counts as invalid.
std::optional<SystemOpenGl::Context> SystemOpenGl::Find(HGLRC handle) {
  std::lock_guard lock(mutex_);
  const Context* context = FindIn(contexts_, handle);
  if (context != nullptr && context->process == GetCurrentProcessId()) return *context;
  return Fail<std::optional<Context>>(ERROR_INVALID_HANDLE);
}

std::optional<SystemOpenGl::Context> SystemOpenGl::Claim(HGLRC handle) {
  using Result = std::optional<Context>;
  std::lock_guard lock(mutex_);
  Context* context = FindIn(contexts_, handle);
  if (context == nullptr || context->process != GetCurrentProcessId()) return Fail<Result>(ERROR_INVALID_HANDLE);
  // The test and the mark share one lock, so two threads cannot both take a context. It is busy
  // even for the thread that has it.
  if (context->thread) return Fail<Result>(ERROR_BUSY);
  context->thread = GetCurrentThreadId();
  return *context;
}

bool SystemOpenGl::MakeCurrent(HDC dc, HGLRC handle) {
  // Coming first, this lets a thread make its own current context current again, perhaps with
  // another DC.
  Release();
  const std::optional<Context> context = Claim(handle);
  if (!context) return false;
  // The binding must stand before setContext runs, since SetProcTable does nothing without it; it
  // also tells Unbind which claim to drop on failure.
  binding = {handle, dc};

  PGLCLTPROCTABLE table = nullptr;
  if (GetObjectType(dc) != OBJ_DC) {
    SetLastError(ERROR_INVALID_HANDLE);
  } else if (GetPixelFormat(dc) == 0 || (WindowFromDC(dc) != nullptr && GetPixelFormat(dc) != context->pixelFormat)) {
    // Whether a context suits a surface of the driver's own, which has no window, is for the driver to say.
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
  } else {
    table = context->driver->setContext(dc, context->name, SetProcTable);
  }

  if (table == nullptr) Unbind();
  SetProcTable(table);
  return table != nullptr;
}

bool SystemOpenGl::Release() {
  if (binding.context == nullptr) return true;
  const std::optional<Context> context = Find(binding.context);
  const bool released = context && context->driver->releaseContext(context->name);
  // The thread lets go of the context even if the driver reports failure; only the result tells.
  Unbind();
  return released;
}

// Clears the library's own record without calling the driver, and does no harm on a thread with no
// context.
void SystemOpenGl::Unbind() {
  NtCurrentTeb()->glTable = nullptr;
  std::lock_guard lock(mutex_);
  if (Context* context = FindIn(contexts_, std::exchange(binding, {}).context)) context->thread.reset();
}

SystemOpenGl::Binding SystemOpenGl::CurrentBinding() { return binding; }

void SystemOpenGl::NotifySwap(HDC dc) const {
  if (onSwap_) onSwap_(dc);
}

// The contexts themselves went with the driver's process detach.
void SystemOpenGl::OnProcessEnd(Process& process) {
  // Contexts point into drivers_, so both go under one lock and no entry is left with a dangling
  // driver.
  std::lock_guard lock(mutex_);
  std::erase_if(contexts_, [&](const auto& element) { return element.second.process == process.Id(); });
  drivers_.erase(process.Id());
}

}  // namespace sim
