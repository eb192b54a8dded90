// One chip as BRAN's sequences see it: an instance, a register aperture, and bounded waits.
#pragma once

#include <cstdint>

#include "kernel/miniport/bran/capabilities.h"
#include "kernel/miniport/bran/instance.h"
#include "kernel/miniport/bran/registers.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini::bran {

inline constexpr uint32_t kMillisecond = 1000;

class Chip {
 public:
  Chip(BranInstance& bran, RegisterAperture registers) : bran(bran), description(bran.chip), registers_(registers) {}
  explicit Chip(BranInstance& bran) : Chip(bran, bran.chip.registers) {}

  bool Has(Capability capability) const { return mini::bran::Has(description, capability); }
  bool Is(Family family) const { return description.family == family; }
  bool Is(Family family, uint32_t step) const { return Is(family) && description.chipStep == step; }
  bool BiosIsUsable() const { return bran.biosFlags.Has(BranBiosFlag::kUsable); }

  uint32_t Read(ChipRegister reg) const { return registers_.Read(reg); }
  uint32_t Read(ClockRegister reg) const { return BranReadPllRegister(reg.index); }
  uint32_t Read(McRegister reg) const;
  void Write(ChipRegister reg, uint32_t value) const { registers_.Write(reg, value); }
  void Write(ClockRegister reg, uint32_t value) const { BranWritePllRegister(reg.index, value); }
  void Write(McRegister reg, uint32_t value) const;
  void WriteWord(ChipRegister reg, uint16_t value) const { registers_.WriteWord(reg, value); }

  bool AnySet(auto reg, uint32_t bits) const { return (Read(reg) & bits) != 0; }
  void Change(auto reg, BitChange change) const { Write(reg, change.Apply(Read(reg))); }

  void Wait(uint32_t microseconds) const;
  [[nodiscard]] bool WaitUntil(auto done, PollLimit limit) const {
    return PollUntil(done, limit, [this](uint32_t microseconds) { Wait(microseconds); });
  }
  [[nodiscard]] bool WaitForEngineIdle() const;
  [[nodiscard]] bool WaitForMemoryReady() const;

  // Blanks a panel that is on while its memory is disturbed, and remembers to undo that.
  void BlankPanel() const;
  void UnblankPanel() const;
  // The engine clock must run at full speed while the memory controller is programmed.
  void SuspendHalfSpeedClock() const;
  void ResumeHalfSpeedClock() const;

  BranInstance& bran;
  BranChipDescription& description;

 private:
  uint32_t BranReadPllRegister(uint32_t index) const;
  void BranWritePllRegister(uint32_t index, uint32_t value) const;
  void TogglePllIndex() const;

  RegisterAperture registers_;
};

// Puts a register back as it was when its scope ends.
class SavedRegister {
 public:
  SavedRegister(const Chip& chip, ChipRegister reg, BitChange meanwhile)
      : chip_(chip), reg_(reg), value_(chip.Read(reg)) {
    chip.Write(reg, meanwhile.Apply(value_));
  }
  SavedRegister(const SavedRegister&) = delete;
  SavedRegister& operator=(const SavedRegister&) = delete;
  ~SavedRegister() { chip_.Write(reg_, value_); }

 private:
  const Chip& chip_;
  ChipRegister reg_;
  uint32_t value_;
};

}  // namespace zrv::mini::bran
