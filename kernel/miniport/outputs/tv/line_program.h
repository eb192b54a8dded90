// The lists of segments, along a line and down a frame, that the encoder's timing generator plays back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zrv::mini {

struct TvObjectData;

struct TvLineProgram {
  struct List {
    uint32_t Words() const { return (count + 1) / 2; }

    std::array<uint16_t, 40> entries{};  // Of 14 bits; those past the count are 0.
    uint32_t count = 0;
  };

  List horizontal;
  List vertical;
};

// A program of one line, which an encoder outside the chip plays while load detection drives its test level. The
// horizontal list lies at a fixed word of the program memory; the vertical one follows the line buffer's start.
inline constexpr uint32_t kTvHorizontalListWord = 399;
inline constexpr uint32_t kTvSingleLineHorizontal = 0x3FF2608;
inline constexpr uint32_t kTvSingleLineVertical = 0x20208;

// Nothing when the timing set's values contradict each other.
std::optional<TvLineProgram> TvBuildLineProgram(const TvObjectData& tv);
void TvWriteLineProgram(const TvObjectData& tv);

}  // namespace zrv::mini
