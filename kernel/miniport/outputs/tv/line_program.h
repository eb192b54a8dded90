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

// Nothing when the timing set's values contradict each other.
std::optional<TvLineProgram> TvBuildLineProgram(const TvObjectData& tv);
void TvWriteLineProgram(const TvObjectData& tv);

}  // namespace zrv::mini
