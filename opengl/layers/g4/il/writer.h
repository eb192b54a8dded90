// Appends instructions to an IL stream, operand by operand. The first word that does not fit fails the writer, and
// nothing is appended from then on.
#pragma once

#include <optional>

#include "opengl/layers/g4/il/tokens.h"

namespace zrv::gl {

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
