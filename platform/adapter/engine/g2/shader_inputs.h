// The sixteen inputs of the programmable vertex engine, as the registers that a draw has written make them. Several
// registers feed some inputs (the current colour and a value of the program's own, or a material colour and one of
// the program's): an input takes what was written to it last.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/g2/vertex_program.h"

namespace sim::g2 {

class ShaderInputs {
 public:
  // Claims the registers that no other part of the engine watches.
  explicit ShaderInputs(Chip& chip);

  // The colour registers are watched by the engine, which passes their value on.
  void NoteColour(const Vector& colour);
  void Reset();

  // The secondary colour that the last write of its float registers or its packed register gave; the fixed
  // functions take it as well as the program's input 3.
  Vector SecondaryColour() const;
  // The inputs of a vertex whose position is `position`.
  std::array<Vector, kInputRegisters> Gather(const Vector& position) const;

 private:
  enum class Source : uint8_t { kFirst, kSecond };

  Vector Block(uint32_t first) const;
  void Claim(uint32_t first, uint32_t count, uint32_t input, Source source);

  Chip& chip_;
  std::array<Source, kInputRegisters> sources_{};
  Vector colour_{0, 0, 0, 1};
  uint32_t packedSecondary_ = 0;
};

}  // namespace sim::g2
