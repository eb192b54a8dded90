// Arguments of GL calls drawn from a fuzzer input: enumerants mostly from the range that a command family uses, now
// and then any number; floats mostly ordinary, now and then one that arithmetic mishandles.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>

#include "fuzz/fuzz_input.h"

namespace zrv::fuzz {

struct EnumRange {
  uint32_t first;
  uint32_t count;
};

class GlInput : public FuzzInput {
 public:
  using FuzzInput::FuzzInput;

  // One of `known`, a value in one of `ranges`, or any number.
  uint32_t Enum(std::span<const uint32_t> known, std::span<const EnumRange> ranges = {}) {
    const uint8_t choice = Take<uint8_t>();
    if (choice < 0xF0 && !ranges.empty() && (known.empty() || choice % 2 == 1)) {
      const EnumRange& range = ranges[Below(static_cast<uint32_t>(ranges.size()))];
      return range.first + Below(range.count);
    }
    if (choice < 0xF0 && !known.empty()) return known[Below(static_cast<uint32_t>(known.size()))];
    return Take<uint32_t>();
  }

  uint32_t Enum(std::initializer_list<uint32_t> known, std::span<const EnumRange> ranges = {}) {
    return Enum(std::span(known.begin(), known.size()), ranges);
  }

  float Float() {
    static constexpr float kAwkward[] = {
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.5f,
        1e-45f,
        1e38f,
        -1e38f,
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        2147483648.0f,
        65536.0f,
    };
    const uint8_t choice = Take<uint8_t>();
    if (choice < 0x80) return static_cast<float>(static_cast<int8_t>(Take<uint8_t>())) / 16.0f;
    if (choice < 0xC0) return kAwkward[choice % std::size(kAwkward)];
    return Take<float>();
  }

  // Several floats, in the order that the input gives them. A call's arguments are evaluated in an order that C++
  // leaves to the compiler, so values drawn inside one argument list would mean other calls in another build.
  template <size_t N>
  std::array<float, N> Floats() {
    std::array<float, N> values;
    for (float& value : values) value = Float();
    return values;
  }

  // A count or size: mostly small, now and then any number, negative ones included.
  int32_t Size(int32_t usual) {
    const uint8_t choice = Take<uint8_t>();
    if (choice < 0xE0) return static_cast<int32_t>(Below(static_cast<uint32_t>(usual) + 1));
    return Take<int32_t>();
  }
};

}  // namespace zrv::fuzz
