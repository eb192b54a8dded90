// Access to the mapped registers of one chip.
#pragma once

#include <cstdint>

namespace zrv::mini {

// A place in the register aperture. The chip's documents count some blocks in dwords and others in bytes.
struct ChipRegister {
  uint32_t offset;

  constexpr ChipRegister operator+(uint32_t bytes) const { return {offset + bytes}; }
  constexpr bool operator==(const ChipRegister&) const = default;
};

constexpr ChipRegister DwordRegister(uint32_t index) { return {index * 4}; }
constexpr ChipRegister RegisterAt(uint32_t byteOffset) { return {byteOffset}; }

// A cheap handle that is passed by value. Every access goes through the port driver.
class RegisterAperture {
 public:
  RegisterAperture() = default;
  explicit RegisterAperture(void* mapped) : base_(static_cast<uint8_t*>(mapped)) {}

  explicit operator bool() const { return base_ != nullptr; }
  void* base() const { return base_; }

  uint32_t Read(ChipRegister reg) const;
  uint16_t ReadWord(ChipRegister reg) const;
  uint8_t ReadByte(ChipRegister reg) const;
  void Write(ChipRegister reg, uint32_t value) const;
  void WriteWord(ChipRegister reg, uint16_t value) const;
  void WriteByte(ChipRegister reg, uint8_t value) const;

  bool AnySet(ChipRegister reg, uint32_t bits) const { return (Read(reg) & bits) != 0; }
  void Modify(ChipRegister reg, uint32_t clear, uint32_t set) const { Write(reg, (Read(reg) & ~clear) | set); }
  void SetBits(ChipRegister reg, uint32_t bits) const { Modify(reg, 0, bits); }
  void ClearBits(ChipRegister reg, uint32_t bits) const { Modify(reg, bits, 0); }
  void AssignBits(ChipRegister reg, uint32_t bits, bool on) const { Modify(reg, bits, on ? bits : 0); }

 private:
  uint8_t* base_ = nullptr;
};

}  // namespace zrv::mini
