/*
 * Keeps the table of handles, each with the process that owns it, and the names under which
 * processes share objects. Drivers' references live in the same table under process 0, so a
 * process cannot find or close them. The dispatcher's lock guards the table, the names and the
 * events' state. It is not recursive, so methods that take it must not call each other while they
 * hold it.
 */
#include "platform/win32/base/kernel_objects.h"

#include <typeinfo>
#include <utility>

#include "platform/win32/handles.h"

namespace sim {

bool Event::Exchange(bool signalled) {
  const auto lock = dispatcher_.Acquire();
  // Waking before the change is fine: the waiters cannot look until the lock is released on
  // return.
  dispatcher_.WakeWaiters();
  return std::exchange(signalled_, signalled);
}

DWORD Event::Satisfy(DWORD) {
  // An event with automatic reset is used up by one wait; one with manual reset stays signalled.
  signalled_ = manualReset_;
  return WAIT_OBJECT_0;
}

HANDLE KernelObjects::Open(std::shared_ptr<KernelObject> object) {
  const auto lock = dispatcher_.Acquire();
  return handles_.emplace(NewHandle<HANDLE>(), Entry{GetCurrentProcessId(), std::move(object)}).first->first;
}

HANDLE KernelObjects::Create(std::shared_ptr<KernelObject> object, const char* name) {
  if (Machine::Current().faults().ShouldFail(Service::kUserObject)) return Fail<HANDLE>(ERROR_NO_SYSTEM_RESOURCES);

  SetLastError(ERROR_SUCCESS);
  if (name != nullptr) {
    const auto lock = dispatcher_.Acquire();
    // The name holds its object weakly, so it does not keep it alive. Once the last owner is gone,
    // the next Create with that name puts its own object there.
    std::weak_ptr<KernelObject>& named = names_[name];
    if (std::shared_ptr<KernelObject> existing = named.lock()) {
      const KernelObject &found = *existing, &wanted = *object;
      if (typeid(found) != typeid(wanted)) return Fail<HANDLE>(ERROR_INVALID_HANDLE);
      SetLastError(ERROR_ALREADY_EXISTS);
      // The caller gets a handle to the existing object, and the new one is dropped.
      object = std::move(existing);
    }
    named = object;
  }
  // Runs after the block above has released the lock, which Open takes again.
  return Open(std::move(object));
}

bool KernelObjects::Close(HANDLE handle) {
  const auto lock = dispatcher_.Acquire();
  const Entry* entry = FindIn(handles_, handle);
  // Other handles to the object, and threads that are using it, keep it alive.
  return entry != nullptr && entry->process == GetCurrentProcessId() && handles_.erase(handle) != 0;
}

std::shared_ptr<KernelObject> KernelObjects::FindObject(HANDLE handle) {
  const auto lock = dispatcher_.Acquire();
  const Entry* entry = FindIn(handles_, handle);
  return entry != nullptr && entry->process == GetCurrentProcessId() ? entry->object : nullptr;
}

std::shared_ptr<KernelObject> KernelObjects::FindByName(const std::string& name) {
  const auto lock = dispatcher_.Acquire();
  const auto* named = FindIn(names_, name);
  return named != nullptr ? named->lock() : nullptr;
}

HANDLE KernelObjects::ReferenceEvent(HANDLE handle) {
  // Find takes the lock itself, so it has to finish before the next line.
  std::shared_ptr<Event> event = Find<Event>(handle);
  const auto lock = dispatcher_.Acquire();
  return event ? handles_.emplace(NewHandle<HANDLE>(), Entry{kNoProcess, std::move(event)}).first->first : nullptr;
}

void KernelObjects::Dereference(HANDLE reference) {
  const auto lock = dispatcher_.Acquire();
  const Entry* entry = FindIn(handles_, reference);
  // Each reference has a handle of its own and can be dropped once. A second drop, or a process's
  // handle, is reported as a fault.
  if (entry != nullptr && entry->process == kNoProcess) {
    handles_.erase(reference);
  } else {
    Machine::Current().report().AddFault("a driver dropped a reference that it does not hold");
  }
}

std::shared_ptr<Event> KernelObjects::FindEventForKernel(HANDLE handle) {
  const auto lock = dispatcher_.Acquire();
  const Entry* entry = FindIn(handles_, handle);
  return entry != nullptr ? std::dynamic_pointer_cast<Event>(entry->object) : nullptr;
}

void KernelObjects::ReportReferences() {
  const auto lock = dispatcher_.Acquire();
  // Empties the whole table, but reports only the drivers' references as leaks.
  for (const auto& [handle, entry] : std::exchange(handles_, {})) {
    if (entry.process == kNoProcess) Machine::Current().report().AddLeak("a driver's reference to an event");
  }
}

void KernelObjects::OnThreadEnd(DWORD thread) {
  const auto lock = dispatcher_.Acquire();
  for (const auto& [handle, entry] : handles_) {
    // An object with several handles is told once for each of them, so an override must bear
    // repeated calls.
    if (auto* waitable = dynamic_cast<Waitable*>(entry.object.get())) waitable->OnThreadEnd(thread);
  }
  dispatcher_.WakeWaiters();
}

void KernelObjects::OnProcessEnd(const Process& process) {
  const auto lock = dispatcher_.Acquire();
  std::erase_if(handles_, [&](const auto& element) {
    const Entry& entry = element.second;
    if (entry.process != process.Id()) return false;
    // Describes the object while the entry still holds it, since returning true erases the entry.
    ReportLeftOver(process, "a handle to " + entry.object->Description());
    return true;
  });
}

}  // namespace sim
