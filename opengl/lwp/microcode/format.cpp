/*
 * Packs and unpacks bit fields that may start inside a byte and cross byte boundaries. Position
 * and width become a run of bytes and a shift; 64-bit intermediates hold the shifted field, and
 * bytes beyond the span read as zero or are left unwritten.
 */
#include "opengl/lwp/microcode/format.h"

namespace zrv::gl::microcode {

namespace {

struct Window {
  size_t first;
  uint32_t shift;
  uint32_t bytes;
};

// Only the bytes that the field covers are touched, so a field at the end of an image reads nothing past it.
Window WindowOf(uint32_t position, uint32_t width) {
  uint32_t bit = position - 1;
  uint32_t shift = bit % 8;
  // Position 45 with width 4 is bit 44: byte 5, shift 4 and (4 + 4 + 7) / 8 = 1 byte.
  return {bit / 8, shift, (shift + width + 7) / 8};
}

// Shifting a 32-bit value by 32 is undefined, so full width has its own case.
uint32_t MaskOf(uint32_t width) { return width >= 32 ? ~0u : (1u << width) - 1; }

}  // namespace

uint32_t ReadBits(std::span<const std::byte> bytes, uint32_t position, uint32_t width) {
  Window window = WindowOf(position, width);
  uint64_t value = 0;
  for (uint32_t i = 0; i < window.bytes && window.first + i < bytes.size(); ++i) {
    value |= uint64_t{std::to_integer<uint8_t>(bytes[window.first + i])} << (8 * i);
  }
  return static_cast<uint32_t>(value >> window.shift) & MaskOf(width);
}

void WriteBits(std::span<std::byte> bytes, uint32_t position, uint32_t width, uint32_t value) {
  Window window = WindowOf(position, width);
  uint64_t mask = uint64_t{MaskOf(width)} << window.shift;
  uint64_t bits = (uint64_t{value & MaskOf(width)}) << window.shift;
  for (uint32_t i = 0; i < window.bytes && window.first + i < bytes.size(); ++i) {
    // Neighbouring bits in a shared byte keep their old value.
    auto keep = static_cast<uint8_t>(~(mask >> (8 * i)));
    auto put = static_cast<uint8_t>(bits >> (8 * i));
    auto old = std::to_integer<uint8_t>(bytes[window.first + i]);
    bytes[window.first + i] = std::byte(static_cast<uint8_t>((old & keep) | put));
  }
}

}  // namespace zrv::gl::microcode
