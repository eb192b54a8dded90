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

// A named field of a register word.
struct Field {
  uint32_t low;
  uint32_t width;
};

constexpr void SetField(uint32_t& word, Field field, uint32_t value) { SetBits(word, field.low, field.width, value); }
constexpr uint32_t GetField(uint32_t word, Field field) { return GetBits(word, field.low, field.width); }

// The data format (microcode::DataFormat) that a target, surface or texture word gives the hardware.
inline constexpr Field kDataFormat{8, 6};

// A render target's word in block 0.
namespace target_word {
inline constexpr Field kBit19{19, 1};  // Clear for a few surface formats; what it does is not known.
}

// Block 6 words 24 and 30: the size of the surface that a sampler reads, and its width × height.
namespace surface_size {
inline constexpr Field kWidth{0, 14};
inline constexpr Field kHeight{16, 14};
inline constexpr Field kPixels{0, 27};
}  // namespace surface_size

// Block 6 word 27: the texture word of a sampler that reads the surface.
namespace surface_texture {
inline constexpr Field kBits0To1{0, 2};
inline constexpr Field kBit14{14, 1};
inline constexpr Field kBits16To18{16, 3};
inline constexpr Field kBit20{20, 1};
inline constexpr Field kSamples{24, 4};  // Less one, in both fields.
inline constexpr Field kSamplesAgain{28, 4};
}  // namespace surface_texture

}  // namespace zrv::gl::link
