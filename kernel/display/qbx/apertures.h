// What the miniport gives the display driver of an adapter, its registers and memories, and the views of them that a
// client process gets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/feature_switches.h"
#include "common/miniport_memory.h"
#include "kernel/display/miniport.h"
#include "kernel/display/registers.h"

namespace zrv::disp {

inline constexpr uint32_t kPageBytes = 4096;

struct MemoryArea {
  uint32_t gpuAddress = 0;
  void* kernelAddress = nullptr;
  uint32_t bytes = 0;
};

class Apertures {
 public:
  explicit Apertures(Miniport miniport) : miniport_(miniport) {}
  Apertures(const Apertures&) = delete;
  Apertures& operator=(const Apertures&) = delete;
  ~Apertures();

  // System memory and the window for locked pages are optional, and stay empty when they cannot be had.
  [[nodiscard]] bool Open(const FeatureDisableWords& disabled);

  const Miniport& Owner() const { return miniport_; }
  RegisterAperture Registers() const { return registers_; }
  // The same as Registers on a board with one chip.
  RegisterAperture OtherChipRegisters() const { return otherChip_.Base() ? otherChip_ : registers_; }

  const MemoryArea& Video() const { return video_; }
  // AGP memory, or without AGP a block behind the chip's own page table.
  const MemoryArea& System() const { return system_; }
  bool SystemIsAgp() const { return agpCommitted_; }
  // The end of that page table, where pages of applications are entered. It has no kernel address.
  const MemoryArea& LockedPages() const { return lockedPages_; }

  uint32_t BoardMemoryBytes() const;
  // Whether video memory has been without power since the last call.
  bool TakeContentsLost();

 private:
  bool MapRegisters();
  bool MapVideoMemory();
  bool CommitAgpMemory();
  void AllocateGartMemory();
  void FindLockedPageWindow();
  AgpRange UncommittedAgpRange() const;

  Miniport miniport_;
  MemoryManagerRecord* manager_ = nullptr;
  RegisterAperture registers_;
  RegisterAperture otherChip_;
  MemoryArea video_;
  MemoryArea system_;
  MemoryArea lockedPages_;
  bool agpCommitted_ = false;
  PoolRecord gartBlock_;
};

// Made and destroyed while the driver runs in the process that it is for. Each view is mapped at its first use, and
// is null when it cannot be.
class ProcessViews {
 public:
  explicit ProcessViews(const Apertures& apertures) : apertures_(apertures) {}
  ProcessViews(const ProcessViews&) = delete;
  ProcessViews& operator=(const ProcessViews&) = delete;
  ~ProcessViews();

  std::byte* Video();
  std::byte* System();
  void* Registers();

 private:
  const Apertures& apertures_;
  void* video_ = nullptr;
  PoolMappingReply system_{};
  ProcessMapping registers_{};
};

}  // namespace zrv::disp
