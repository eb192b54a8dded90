// Bit fields of the 32-bit words of a link record.
#pragma once

#include <cstdint>

namespace zrv::gl::link {

constexpr uint32_t FieldMask(uint32_t low, uint32_t width) {
  return (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1) << low;
}

// Bits low to low + width - 1 of the word become the low bits of value; the others keep theirs.
constexpr void SetBits(uint32_t& word, uint32_t low, uint32_t width, uint32_t value) {
  uint32_t mask = FieldMask(low, width);
  word = (word & ~mask) | ((value << low) & mask);
}

constexpr uint32_t GetBits(uint32_t word, uint32_t low, uint32_t width) {
  return (word & FieldMask(low, width)) >> low;
}

}  // namespace zrv::gl::link
