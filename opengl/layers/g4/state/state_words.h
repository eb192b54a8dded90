// The writers of a fourth-generation state set's words, which keep each word's dirty group marked.
#pragma once

#include <bit>
#include <cstdint>

#include "opengl/lwp/state_words.h"

namespace zrv::gl {

struct LwpStateSet;

// Stores the value and marks the word's group, as every write into a set must.
void G4SetStateWord(LwpStateSet& set, uint32_t word, uint32_t value);
inline void G4SetStateFloat(LwpStateSet& set, uint32_t word, float value) {
  G4SetStateWord(set, word, std::bit_cast<uint32_t>(value));
}
uint32_t G4GetStateWord(const LwpStateSet& set, uint32_t word);

// The words that every set of the layer starts with.
void G4SetStateSetDefaults(LwpStateSet& set);

}  // namespace zrv::gl
