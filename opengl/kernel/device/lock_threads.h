// The registration of the processes and threads that take the hardware lock, with zrvdisp. Only process and thread
// attachment and the code that names a thread's owner id need it; taking the lock attaches a thread by itself.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct ThreadLockRecord {
  uint32_t ownerId;  // 0 until zrvdisp has given one.
  ThreadLockRecord* next;
};

// Creates the wake-up event and the thread-local slot and registers the lock with zrvdisp.
[[nodiscard]] bool KifAttachProcess();
// Also detaches every thread that is still attached.
void KifDetachProcess();

void KifDetachThread();
// Null for a thread that has not attached.
ThreadLockRecord* KifCurrentThreadRecord();

}  // namespace zrv::gl
