// The writers of a fourth-generation state set's words, which keep each word's dirty group marked.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "opengl/lwp/state_words.h"

namespace zrv::gl {

struct LwpStateSet;

// Stores the value and marks the word's group, as every write into a set must.
void G4SetStateWord(LwpStateSet& set, uint32_t word, uint32_t value);
inline void G4SetStateFloat(LwpStateSet& set, uint32_t word, float value) {
  G4SetStateWord(set, word, std::bit_cast<uint32_t>(value));
}
uint32_t G4GetStateWord(const LwpStateSet& set, uint32_t word);

// Words that are written before every draw, and mostly as they were: only those whose value changes are stored and
// marked, so that a set that keeps its values stays clean. The first form writes words side by side from `first`, the
// second the same value into `count` words `step` apart.
void G4KeepStateWords(LwpStateSet& set, uint32_t first, std::span<const uint32_t> values);
void G4KeepStateWordEvery(LwpStateSet& set, uint32_t first, uint32_t step, uint32_t count, uint32_t value);

// The words that every set of the layer starts with.
void G4SetStateSetDefaults(LwpStateSet& set);

}  // namespace zrv::gl
