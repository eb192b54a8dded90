// The records of IOCTL_ZRV_MULTIMEDIA_REQUEST, by which the display driver sets up the capture port and diagnostic
// tools reach the miniport's multimedia library.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"

namespace zrv {

enum class MultimediaCode : uint32_t {
  kSetCapturePort = 0x5A5256F0,
  kGetBoardByte = 0x5A5256F2,
  kLibraryQuery = 0x5A5256F3,
  kGetBoardSetting = 0x5A5256F4,
  kSetBoardSetting = 0x5A5256F5,
  kTraceStart = 0x5A5256F6,
  kTraceStop = 0x5A5256F7,
  kIgnoredF8 = 0x5A5256F8,
  kIgnoredF9 = 0x5A5256F9,
  kTraceRecord = 0x5A5256FA,
  kTraceRead = 0x5A5256FB,
  kTraceWriteNow = 0x5A5256FC,
  kTraceOptions = 0x5A5256FD,
};

struct MultimediaRequest {
  MultimediaCode code;
  uint32_t inputSize;
  const void* input;
  uint32_t outputSize;
  void* output;
};

inline constexpr int32_t kMultimediaFailure = -1;

// ---- The capture port ----

enum class CapturePortFlag : uint32_t {
  kVideoRoutines = 0x1,
  kVideo = 0x10,  // Without it the port's buffers hold only the lines of the vertical blank.
  kVbiRoutines = 0x20,
  kSingleBuffer = 0x40,
  kFieldPerBuffer = 0x1000,
  kLineUnit16 = 0x2000,
  kLineUnit32 = 0x4000,
  kVideoFlipsAlternate = 0x200000,
  kVbiFlipsAlternate = 0x400000,
};

// The video buffers whose filling is to interrupt.
enum class CaptureWant : uint32_t { kBuffer0 = 0x1, kBuffer1 = 0x100, kBuffer2 = 0x10000, kBuffer3 = 0x1000000 };

struct CapturePortSetup {
  uint32_t reserved;
  uint32_t port;
  Flags<CapturePortFlag> flags;
  uint32_t videoCount;
  uint32_t vbiCount;
  std::array<uint32_t, 2> further;
  Flags<CaptureWant> wants;
};
static_assert(sizeof(CapturePortSetup) == 32);

// ---- Board settings ----

enum class BoardSetting : uint32_t { kForceOneField = 1, kHorMirror = 2 };

struct BoardSettingQuery {
  BoardSetting which;
  uint32_t reserved;
};

struct BoardSettingAnswer {
  uint32_t valid;
  uint32_t value;
  uint32_t reserved;
};

struct BoardSettingChange {
  BoardSetting which;
  uint32_t value;
  uint32_t reserved;
};

struct BoardSettingReceipt {
  uint32_t valid;
  uint32_t reserved;
};

// ---- Library queries ----

enum class LibraryQueryCode : uint32_t {
  kVersion = 0x54430000,
  kDetection = 0x54430001,
  kStartLoop = 0x54430005,
  kStopLoop = 0x54430006,
};

struct LibraryQuery {
  uint32_t reserved0;
  LibraryQueryCode code;
  uint32_t reserved1;
};

struct DetectionQuery {
  LibraryQuery header;
  uint32_t reserved;
  std::array<uint8_t, 20> table;
  uint32_t tableLength;
  uint32_t tableRevision;
  uint8_t decoderId;
  uint8_t probeByte;
};
static_assert(sizeof(DetectionQuery) == 48);

struct LibraryAnswer {
  enum class Status : uint32_t { kSuccess = 0x54530000, kFailure = 0x5453F000 };

  LibraryQueryCode code;
  uint32_t size;
  Status status;
  std::array<uint8_t, 52> data;
};
static_assert(sizeof(LibraryAnswer) == 64);

// ---- The trace, which plays register writes back one record to an interrupt ----

enum class TraceOption : uint32_t {
  kSetFlipFlags = 0x10000,
  kSetFlipOffset = 0x20000,
  kSetSpare = 0x40000,
  kFlip = 0x80000,
  kWriteRegisters = 0x100000,
  kResetFrameCounter = 0x200000,
  kSetLevels = 0x400000,
  kSetRingSize = 0x800000,
  kEverySecondInterrupt = 0x1000000,
  kEveryInterrupt = 0x2000000,
};

struct TraceOptions {
  Flags<TraceOption> options;
  uint32_t spare;
  uint32_t flipFlags;
  uint32_t flipOffset;
  uint32_t levels;
  uint32_t ringSize;  // Two more than the records that may be pending.
  std::array<uint32_t, 10> reserved;
};
static_assert(sizeof(TraceOptions) == 64);

struct TraceRecord {
  struct Pair {
    uint32_t index;
    uint32_t value;
  };

  uint32_t flags;
  uint32_t count;
  std::array<Pair, 16> pairs;
};
static_assert(sizeof(TraceRecord) == 136);

// The first word of a trace request's output.
namespace trace_answer {
inline constexpr uint32_t kDone = 0x80000000;
inline constexpr uint32_t kBadRequest = 0x80000001;
inline constexpr uint32_t kRingFull = 0x80000010;
inline constexpr uint32_t kNoInterrupt = 0x80000020;
inline constexpr uint32_t kBadRingSize = 0x80000040;
inline constexpr uint32_t kBadRead = 0x8FFFFFFF;
}  // namespace trace_answer

}  // namespace zrv
