// The miniport's entries in the system's event log. Their texts are in messages.mc.
#pragma once

#include <cstdint>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

struct LogEntry {
  uint32_t code;
  uint32_t uniqueValue;  // Tells the failing step.
};

namespace log_entry {
inline constexpr uint32_t kBufferTooSmall = 0xC1010001;
inline constexpr uint32_t kCannotMap = 0xC1010002;
inline constexpr uint32_t kNoConfiguration = 0xC1010003;
inline constexpr uint32_t kMismatchedBuilds = 0xC1010004;

inline constexpr LogEntry kNoGartTable{kCannotMap, 8};
inline constexpr LogEntry kShortConfigInfo{kBufferTooSmall, 12};
inline constexpr LogEntry kShortConfigSpace{kNoConfiguration, 13};
inline constexpr LogEntry kBootFrameBufferUnmapped{kCannotMap, 14};
inline constexpr LogEntry kIoRangeUnmapped{kCannotMap, 15};
inline constexpr LogEntry kBootRegistersUnmapped{kCannotMap, 16};
inline constexpr LogEntry kVgaWindowUnmapped{kCannotMap, 17};
inline constexpr LogEntry kVgaMonoPortsUnmapped{kCannotMap, 18};
inline constexpr LogEntry kVgaPortsUnmapped{kCannotMap, 19};
inline constexpr LogEntry kBiosUnmapped{kCannotMap, 20};
inline constexpr LogEntry kFrameBufferUnmapped{kCannotMap, 21};
inline constexpr LogEntry kRegistersUnmapped{kCannotMap, 23};
inline constexpr LogEntry kRomRetriesExhausted{kCannotMap, 25};
inline constexpr LogEntry kLegacyRomTooShort{kCannotMap, 26};
inline constexpr LogEntry kLegacyRomClaimed{kCannotMap, 27};
inline constexpr LogEntry kAdapterRecordTooShort{kMismatchedBuilds, 28};
inline constexpr LogEntry kAdapterRecordLengthsDiffer{kMismatchedBuilds, 29};
inline constexpr LogEntry kAdapterRecordVersion{kMismatchedBuilds, 30};
inline constexpr LogEntry kNoRomImage{kCannotMap, 3073};
inline constexpr LogEntry kRomImageTooShort{kCannotMap, 3074};
}  // namespace log_entry

inline void MpLogError(MiniportDeviceExtension& ext, LogEntry entry) {
  VideoPortLogError(&ext, nullptr, static_cast<VP_STATUS>(entry.code), entry.uniqueValue);
}

}  // namespace zrv::mini
