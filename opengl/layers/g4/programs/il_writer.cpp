/*
 * Grows an IL stream in whole steps and copies words to its end; the writer's operands all pass
 * through Word, where a failure sticks.
 */
#include "opengl/layers/g4/programs/il_writer.h"

#include <algorithm>

namespace zrv::gl {

bool G4AppendWord(IlTokenStream words, uint32_t word) { return G4AppendWords(words, std::span(&word, 1)); }

bool G4AppendWords(IlTokenStream words, std::span<const uint32_t> more) {
  const size_t needed = size_t{words.count} + more.size();
  if (needed > words.array.size()) {
    // Rounds up to whole steps: with 128 words, 130 needed and a growth of 128, one step gives
    // 256.
    const size_t steps = (needed - words.array.size() + words.growth - 1) / words.growth;
    if (!words.array.Resize(words.array.size() + steps * words.growth)) return false;
  }
  std::ranges::copy(more, words.array.Span().begin() + words.count);
  words.count = static_cast<uint32_t>(needed);
  return true;
}

void IlWriter::Word(uint32_t word) {
  if (!failed_ && !G4AppendWord(words_, word)) failed_ = true;
}

void IlWriter::Operand(uint32_t registerWord, std::optional<uint32_t> modifier) {
  Word(IlHasModifier::With(registerWord, modifier.has_value()));
  if (modifier) Word(*modifier);
}

}  // namespace zrv::gl
