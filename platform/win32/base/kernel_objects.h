// The objects that processes hold handles to, and the one name space that they share.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "platform/machine/process.h"
#include "platform/win32/base/dispatcher.h"

namespace sim {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual std::string Description() const = 0;
};

// All three are called with the dispatcher's lock held.
class Waitable : public KernelObject {
 public:
  virtual bool IsSignalledFor(DWORD thread) const = 0;
  // Does what a successful wait does to the object, and gives the wait's result.
  virtual DWORD Satisfy(DWORD /*thread*/) { return WAIT_OBJECT_0; }
  virtual void OnThreadEnd(DWORD /*thread*/) {}
};

class Event final : public Waitable {
 public:
  Event(Dispatcher& dispatcher, bool manualReset, bool signalled)
      : dispatcher_(dispatcher), manualReset_(manualReset), signalled_(signalled) {}

  // Both answer the state before.
  bool Set() { return Exchange(true); }
  bool Reset() { return Exchange(false); }

  std::string Description() const override { return "an event"; }
  bool IsSignalledFor(DWORD) const override { return signalled_; }
  DWORD Satisfy(DWORD) override;

 private:
  bool Exchange(bool signalled);

  Dispatcher& dispatcher_;
  const bool manualReset_;
  bool signalled_;
};

class KernelObjects {
 public:
  explicit KernelObjects(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

  HANDLE Open(std::shared_ptr<KernelObject> object);
  // Opens the object that has the name, if one has, instead of the new one. Sets the last error.
  HANDLE Create(std::shared_ptr<KernelObject> object, const char* name);
  bool Close(HANDLE handle);

  // Null unless the handle is the calling process's and names a T.
  template <typename T>
  std::shared_ptr<T> Find(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(FindObject(handle));
  }
  std::shared_ptr<KernelObject> FindByName(const std::string& name);

  // Takes a reference for a driver, or gives null when the handle is not the calling process's or names no event.
  HANDLE ReferenceEvent(HANDLE handle);
  void Dereference(HANDLE reference);
  // By a reference or by a handle of any process, since an interrupt runs in none.
  std::shared_ptr<Event> FindEventForKernel(HANDLE handle);
  void ReportReferences();

  void OnThreadEnd(DWORD thread);
  void OnProcessEnd(const Process& process);

 private:
  static constexpr DWORD kNoProcess = 0;

  struct Entry {
    DWORD process;
    std::shared_ptr<KernelObject> object;
  };

  std::shared_ptr<KernelObject> FindObject(HANDLE handle);

  Dispatcher& dispatcher_;
  std::map<HANDLE, Entry> handles_;
  std::map<std::string, std::weak_ptr<KernelObject>> names_;
};

}  // namespace sim
