// The encoder's program memory, finding an encoder that sits on a bus, and putting registers back after a test.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "kernel/miniport/outputs/tv/tv_object.h"

namespace zrv::mini {

uint32_t TvReadProgramWord(const TvObjectData& tv, uint32_t address);
void TvWriteProgramWord(const TvObjectData& tv, uint32_t data, uint32_t address);

// Keeps the address or channel on which the encoder answered.
TvEncoderId TvProbeEncoder(TvObjectData& tv);

// Hands the link's pins to the encoder, or takes them back.
void TvSwitchLink(const TvObjectData& tv, bool on);

// At the end of a scope, writes back what registers held when they were added, in the order in which they were.
class [[nodiscard]] TvSavedRegisters {
 public:
  TvSavedRegisters(const TvObjectData& tv, std::initializer_list<TvRegister> registers) : tv_(tv) { Add(registers); }
  TvSavedRegisters(const TvSavedRegisters&) = delete;
  TvSavedRegisters& operator=(const TvSavedRegisters&) = delete;
  ~TvSavedRegisters() {
    for (size_t i = 0; i < count_; ++i) tv_.Write(saved_[i].reg, saved_[i].value);
  }

  void Add(std::initializer_list<TvRegister> registers) {
    for (TvRegister reg : registers) saved_[count_++] = {reg, tv_.Read(reg)};
  }
  void Modify(TvRegister reg, uint32_t clear, uint32_t set) {
    Add({reg});
    tv_.Write(reg, (saved_[count_ - 1].value & ~clear) | set);
  }
  // Of the register that was added at that place.
  uint32_t& Value(size_t place) { return saved_[place].value; }

 private:
  struct Saved {
    TvRegister reg;
    uint32_t value;
  };

  const TvObjectData& tv_;
  std::array<Saved, 16> saved_;
  size_t count_ = 0;
};

}  // namespace zrv::mini
