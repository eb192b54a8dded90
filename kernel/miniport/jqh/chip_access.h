// The start of every controller and display object's private data: what it takes to reach the chip. Mapped registers
// and clock registers are read and changed through the same calls.
#pragma once

#include <cstdint>

#include "kernel/miniport/jqh/registers.h"
#include "kernel/miniport/support/library_services.h"
#include "kernel/miniport/support/poll.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini {

namespace access_workaround {
inline constexpr uint32_t kSettleClockIndex = 0x0001;  // The data window lags behind a new index.
inline constexpr uint32_t kIntegrated = 0x0002;
inline constexpr uint32_t kUngateForPanel = 0x0010;  // The panel powers down only while the second clock runs.
inline constexpr uint32_t kStopRequest = 0x0200;
inline constexpr uint32_t kParkClockIndex = 0x2000;  // The index must not be left pointing at a register.
inline constexpr uint32_t kEarlyTvSync = 0x4000;
}  // namespace access_workaround

struct ChipAccess;

uint32_t JqhReadPllRegister(const ChipAccess& chip, ClockRegister reg);
// Writes `value` together with the register's own bits under `keepMask`.
void JqhWritePllRegister(const ChipAccess& chip, ClockRegister reg, uint32_t value, uint32_t keepMask);

struct ChipAccess {
  RegisterAperture registers;
  LibraryServiceContext* service = nullptr;
  uint32_t workarounds = 0;

  uint32_t Read(ChipRegister reg) const { return registers.Read(reg); }
  uint32_t Read(ClockRegister reg) const { return JqhReadPllRegister(*this, reg); }
  void Write(ChipRegister reg, uint32_t value) const { registers.Write(reg, value); }
  void Write(ClockRegister reg, uint32_t value) const { JqhWritePllRegister(*this, reg, value, 0); }
  void Modify(ChipRegister reg, uint32_t clear, uint32_t set) const { registers.Modify(reg, clear, set); }
  void Modify(ClockRegister reg, uint32_t clear, uint32_t set) const { JqhWritePllRegister(*this, reg, set, ~clear); }

  bool AnySet(auto reg, uint32_t bits) const { return (Read(reg) & bits) != 0; }
  void SetBits(auto reg, uint32_t bits) const { Modify(reg, 0, bits); }
  void ClearBits(auto reg, uint32_t bits) const { Modify(reg, bits, 0); }
  void AssignBits(auto reg, uint32_t bits, bool on) const { Modify(reg, bits, on ? bits : 0); }

  template <typename Field>
  uint32_t ReadField(auto reg) const {
    return Field::Get(Read(reg));
  }
  template <typename Field>
  void WriteField(auto reg, uint32_t value) const {
    Modify(reg, Field::kMask, Field::Encode(value));
  }

  bool IsControllerOn(uint32_t controller) const { return AnySet(Crtc(controller).control, crtc_control::kEnable); }
  bool Needs(uint32_t workaround) const { return (workarounds & workaround) != 0; }
};

// Changes some bits of a register until the end of a scope. The register's other bits may be changed meanwhile.
template <typename Reg>
class [[nodiscard]] ScopedBits {
 public:
  ScopedBits(const ChipAccess& chip, Reg reg, uint32_t clear, uint32_t set = 0)
      : chip_(chip), reg_(reg), bits_(clear | set), saved_(chip.Read(reg) & bits_) {
    chip.Modify(reg, clear, set);
  }
  ScopedBits(const ScopedBits&) = delete;
  ScopedBits& operator=(const ScopedBits&) = delete;
  ~ScopedBits() { chip_.Modify(reg_, bits_, saved_); }

 private:
  const ChipAccess& chip_;
  Reg reg_;
  uint32_t bits_;
  uint32_t saved_;
};

// Puts the values that some mapped registers have now back at the end of a scope, last first.
template <size_t Count>
class [[nodiscard]] SavedRegisters {
 public:
  SavedRegisters(const ChipAccess& chip, std::same_as<ChipRegister> auto... regs)
      : chip_(chip), regs_{regs...}, values_{chip.Read(regs)...} {}
  SavedRegisters(const SavedRegisters&) = delete;
  SavedRegisters& operator=(const SavedRegisters&) = delete;
  ~SavedRegisters() {
    for (size_t i = Count; i-- > 0;) chip_.Write(regs_[i], values_[i]);
  }

 private:
  const ChipAccess& chip_;
  std::array<ChipRegister, Count> regs_;
  std::array<uint32_t, Count> values_;
};

template <typename... Regs>
SavedRegisters(const ChipAccess&, Regs...) -> SavedRegisters<sizeof...(Regs)>;

inline void StallMilliseconds(uint32_t milliseconds) { Stall(milliseconds * 1000); }

}  // namespace zrv::mini
