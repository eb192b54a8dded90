// Appends instructions to an IL stream, operand by operand. The first word that does not fit fails the writer, and
// nothing is appended from then on.
#pragma once

#include <optional>

#include "opengl/base/allocation.h"
#include "opengl/il/tokens.h"

namespace zrv::gl {

// An IL stream: its words with their count. The array's size is its capacity, grown by `growth` words.
struct IlTokenStream {
  static constexpr uint32_t kGrowth = 128;

  std::span<const uint32_t> Words() const { return array.Span().first(count); }

  OwnedArray<uint32_t>& array;
  uint32_t& count;
  uint32_t growth = kGrowth;
};

// False, with nothing appended, for want of memory.
[[nodiscard]] bool G4AppendWord(IlTokenStream words, uint32_t word);
[[nodiscard]] bool G4AppendWords(IlTokenStream words, std::span<const uint32_t> more);

class IlWriter {
 public:
  explicit IlWriter(IlTokenStream words) : words_(words) {}

  bool Failed() const { return failed_; }
  uint32_t Count() const { return words_.count; }

  void Word(uint32_t word);
  void Opcode(IlOpcode opcode, uint32_t control = 0) { Word(IlOpcodeWord(opcode, control)); }
  // A modifier word follows the register word when one is given.
  void Operand(uint32_t registerWord, std::optional<uint32_t> modifier);
  void Operand(IlRegisterType type, uint32_t number, std::optional<uint32_t> modifier) {
    Operand(IlRegisterWord(type, number), modifier);
  }

 private:
  IlTokenStream words_;
  bool failed_ = false;
};

}  // namespace zrv::gl
