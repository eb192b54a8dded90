// Colours and single values in the bit layouts that surface state holds: a float as an n-bit component, components
// packed into one element of a data format, and a float in the chip's exponent-mantissa form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zrv::gl::link {

// How a component is converted; the other codes convert to 0.
enum class NumericType : uint32_t {
  kUnsignedNormalized = 0,
  kSignedNormalized = 1,
  kUnsignedInteger = 2,
  kSignedInteger = 3,
  kFloat = 7,
};

// Byte orders within an element; others write nothing.
inline constexpr uint32_t kByteOrderNone = 0;
inline constexpr uint32_t kByteOrderSwap16 = 1;
inline constexpr uint32_t kByteOrderSwap32 = 2;
inline constexpr uint32_t kByteOrderSwapHalves = 3;

// Bytes of one element of a data format, 0 for compressed formats and the numbers past the table.
uint32_t ElementBytes(uint32_t format);
// The element size of a format that a colour can be packed for, 0 when it cannot.
uint32_t PackableElementBytes(uint32_t format);

// The 32-bit pattern of x as a component of `width` bits. Conversions round half away from 0 and clamp to the range of
// the width; a 32-bit unsigned component spans the full 32 bits; NaN converts to 0.
uint32_t ConvertComponent(float x, uint32_t width, NumericType type);

// Packs the component values into one element of `format` at the start of `out`. Returns the component count, or 0
// (with nothing written) for a format without an element size or an unknown byte order.
uint32_t PackComponents(const std::array<uint32_t, 4>& values, uint32_t format, uint32_t byteOrder,
                        std::array<std::byte, 16>& out);

// Converts the colour, packs it, repeats the element across all 16 bytes and, when `swapWords`, exchanges the words
// that the format's swap class names. Returns the packable element size, 0 when the format cannot be packed (the
// output is then all 0).
uint32_t PackColour(const std::array<float, 4>& colour, std::array<uint32_t, 4>& out, uint32_t format, NumericType type,
                    uint32_t byteOrder, bool swapWords);

// A 4-bit scale in bits 28-31 over a 28-bit two's-complement mantissa; values from 8 up, and from -8 down, saturate.
// NaN gives the form of 0.
uint32_t ExponentMantissa(float x);

}  // namespace zrv::gl::link
