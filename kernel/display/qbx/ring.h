// The ring that feeds the command processor, the timestamps that say how far it has come, and the lock under which a
// client may write the ring in the driver's place.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/qbx_ring.h"
#include "kernel/display/registers.h"

namespace zrv::disp {

// Lies in memory that the engine and every client can write, so the driver checks whatever it reads here.
struct RingMemory {
  static constexpr uint32_t kDwords = 0x4000;

  uint32_t dwords[kDwords];
  RingLockPage lockPage;
  RingProgressRecord progress;
};

struct Submission {
  uint32_t gpuAddress;
  uint32_t dwords;
  // The buffer runs once for each rectangle; without a list it runs once, unclipped.
  std::optional<std::span<const RECT>> clipList;
  bool waitForRetrace;
};

class Ring {
 public:
  // Work enters the ring in lines of this many dwords.
  static constexpr uint32_t kLineDwords = 16;

  void Attach(RegisterAperture registers, RingMemory& memory, uint32_t gpuAddress);

  // Starting an unattached ring does nothing. Stopping gives up the work that the engine does not finish in time.
  void Start();
  void Stop();
  bool IsRunning() const { return running_; }

  // Nothing when the engine or the holder of the ring lock does not make way in time.
  std::optional<Timestamp> Submit(const Submission& submission);

  Timestamp LastSubmitted();
  Timestamp Read() const { return Progress(reg::kReadTimestamp); }
  Timestamp Completed() const;
  bool WaitFor(Timestamp timestamp) const;
  bool WaitForIdle() { return WaitFor(LastSubmitted()); }

  // Gives a client the ring lock, already marked as being written.
  bool LendTo(uint32_t client);
  // Makes a client that holds the lock ask for it again, and so for a fresh clip list.
  void Recall();
  // Frees whatever a client that has gone still holds.
  void Forget(uint32_t client);

  RingLockPage& LockPage() const { return memory_->lockPage; }

 private:
  bool Lock();
  void Unlock(uint32_t newOwner);
  bool WriteClipped(const Submission& submission, const RECT& rectangle);
  bool WaitForRoom(uint32_t dwords);
  template <typename... Words>
  bool WriteLine(Words... words);
  void PublishLines();
  Timestamp CompletedSinceKnown() const;
  Timestamp Progress(Register low) const;

  RegisterAperture registers_;
  RingMemory* memory_ = nullptr;
  uint32_t gpuAddress_ = 0;
  bool running_ = false;
  bool everLent_ = false;
  uint32_t writeOffset_ = 0;
  uint32_t knownRoom_ = 0;     // dwords that the engine has read past for certain
  bool linesPending_ = false;  // written behind the write offset that the engine knows
  // The engine completes nothing past the last submission, so once it has reached that there is nothing more to read.
  mutable Timestamp knownCompleted_ = 0;
  Timestamp lastSubmitted_ = 0;
};

}  // namespace zrv::disp
