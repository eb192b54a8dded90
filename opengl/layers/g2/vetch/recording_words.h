// The words that the second generation's recorder writes around the packets it records, and the limits past which a
// replay that keeps missing gives the stream up.
#pragma once

#include <cstdint>

#include "opengl/kernel/device/filler_packets.h"

namespace zrv::gl::g2::recording {

// A primitive begun with the preamble opens with a no-op of this many words, which replay fills in.
inline constexpr uint32_t kPrefixWords = 12;
inline constexpr uint32_t kPrefixHeader = NopHeader(kPrefixWords);
// A no-op with one data word, which stands in for a begin that replay leaves out.
inline constexpr uint32_t kNopHeader = NopHeader(2);

// Of the primitive's coordinate flags: the units given q.
inline constexpr uint32_t kQUnits = 0xFFFF0000;

inline constexpr uint32_t kMaxMisses = 64;
inline constexpr uint64_t kMaxSkippedWords = 0x100000;

}  // namespace zrv::gl::g2::recording
