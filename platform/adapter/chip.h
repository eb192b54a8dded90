// One graphics chip: a register file, video memory, an interrupt line and the units that give registers their effects.
// Registers are named by dword index.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/adapter/board_model.h"
#include "platform/adapter/bus_memory.h"
#include "platform/adapter/pci.h"
#include "platform/machine/clock.h"
#include "platform/machine/low_memory.h"
#include "platform/machine/report.h"

namespace sim {

// A block of the chip. Its constructor claims its registers. The chip's lock is held in its hooks, Run and Reset.
class Unit {
 public:
  virtual ~Unit() = default;
  // Catches up with the clock; called whenever a driver waits.
  virtual void Run() {}
  // Takes the power-on state, after the register file has been cleared.
  virtual void Reset() {}
};

// A write as a hook sees it. The register already holds `value`.
struct RegisterWrite {
  uint32_t index;
  uint32_t value;  // The whole register, also after a write of a byte or word.
  uint32_t previous;
  uint32_t lanes;  // The bits that the write covered.
};

struct ChipSurroundings {
  const BoardModel& board;
  PciFunction& function;
  BusMemory& systemMemory;
  const Clock& clock;
  Report& report;
};

class Chip {
 public:
  static constexpr uint32_t kApertureSize = 0x10000;
  static constexpr uint32_t kRegisterCount = kApertureSize / 4;

  using ReadHook = std::function<uint32_t()>;
  using WriteHook = std::function<void(const RegisterWrite&)>;

  explicit Chip(const ChipSurroundings& surroundings);
  Chip(const Chip&) = delete;
  Chip& operator=(const Chip&) = delete;

  const BoardModel& board() const { return surroundings_.board; }
  PciFunction& function() const { return surroundings_.function; }
  Duration Now() const { return surroundings_.clock.Now(); }
  void Fault(std::string_view text) const;

  // For code outside the hooks that looks at a unit while other threads drive the chip.
  using Held = std::unique_lock<std::recursive_mutex>;
  [[nodiscard]] Held Lock() const { return std::unique_lock(mutex_); }

  // Units.

  template <typename T, typename... Arguments>
  T& Add(Arguments&&... arguments) {
    return static_cast<T&>(*units_.emplace_back(std::make_unique<T>(*this, std::forward<Arguments>(arguments)...)));
  }
  template <typename T>
  T& Get() const {
    for (const auto& unit : units_) {
      if (auto* found = dynamic_cast<T*>(unit.get())) return *found;
    }
    throw std::logic_error("the chip has no such unit");
  }
  void Run();
  void Reset();

  // Registers.

  // A register has one hook of each kind; a later claim, such as a test's, replaces the earlier one.
  void OnRead(uint32_t index, ReadHook hook);
  void OnWrite(uint32_t index, WriteHook hook);
  // Writing 1 to a bit of this register clears it.
  void MakeWriteOneToClear(uint32_t index);

  // With their side effects.
  uint32_t Read(uint32_t index);
  void Write(uint32_t index, uint32_t value, uint32_t lanes = ~0u);
  // The same for a caller that holds the lock already, such as the command processor through a whole buffer.
  void Write(const Held& held, uint32_t index, uint32_t value, uint32_t lanes = ~0u);
  // What is stored, without side effects.
  uint32_t& Stored(uint32_t index) { return registers_.at(index); }
  uint32_t Stored(uint32_t index) const { return registers_.at(index); }

  // An access of 1, 2 or 4 bytes from the processor.
  uint32_t ReadFromBus(uint32_t byteOffset, uint32_t size);
  void WriteFromBus(uint32_t byteOffset, uint32_t size, uint32_t value);
  // A chip that does not answer reads as all ones and ignores writes.
  void SetAnswering(bool answering) { answering_ = answering; }

  // Memory. A card address lies in video memory, in the PCI GART's window, or else on the bus (AGP aperture included).

  std::span<uint8_t> VideoMemory() const { return videoMemory_.bytes(); }
  // The card address of video memory.
  uint32_t VideoMemoryBase() const;
  // The leading bytes of a range that lie together on the host. Empty, and no fault, if its first byte is not mapped.
  std::span<uint8_t> Reach(uint32_t cardAddress, uint32_t length) const;
  // Both record a fault and answer false when part of the range is not mapped.
  bool ReadMemory(uint32_t cardAddress, void* out, uint32_t length) const;
  bool WriteMemory(uint32_t cardAddress, const void* in, uint32_t length) const;

  // Interrupts. Group 0 has status register 17, group 1 has 579.

  void RaiseInterrupt(uint32_t bits, int group = 0);
  uint32_t EnabledInterrupts(int group = 0) const;
  bool IsInterrupting() const;

 private:
  struct Hooks {
    ReadHook read;
    WriteHook write;
  };

  Hooks& HooksOf(uint32_t index);
  bool AcceptsBusAccess(uint32_t byteOffset, uint32_t size) const;
  std::span<uint8_t> ReachThroughGart(uint32_t windowOffset, uint32_t length) const;
  template <typename Move>
  bool Transfer(uint32_t cardAddress, uint32_t length, Move move) const;

  ChipSurroundings surroundings_;
  mutable std::recursive_mutex mutex_;
  bool answering_ = true;
  std::array<uint32_t, kRegisterCount> registers_{};
  // A register's hooks are hooks_[hookSlots_[index] - 1]; slot 0 is a register without any. The list only grows, and
  // keeps its hooks in place, so a hook may add another.
  std::array<uint16_t, kRegisterCount> hookSlots_{};
  std::deque<Hooks> hooks_;
  LowMemory videoMemory_;
  std::vector<std::unique_ptr<Unit>> units_;
};

}  // namespace sim
