// The chip registers that the display driver uses, and its mapping of them.
#pragma once

#include <ioaccess.h>

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::disp {

// Every chip's register aperture is 64 KB, and a client may read any register in it: the third generation keeps its
// board configuration above the first 4096.
inline constexpr uint32_t kRegisterCount = 0x4000;

namespace reg {
inline constexpr Register kGartWindowStart{0x77};
inline constexpr Register kGartWindowEnd{0x78};
inline constexpr Register kDisplayStart[] = {{0x89}, {0xC9}};

inline constexpr Register kRingBase{0x1C0};
inline constexpr Register kRingSizeLog2{0x1C1};
inline constexpr Register kReadOffsetAddress{0x1C3};
inline constexpr Register kReadOffset{0x1C4};
inline constexpr Register kWriteOffset{0x1C5};
inline constexpr Register kIndirectBuffer{0x1CE};  // The address; writing the size in the next register runs it.
inline constexpr Register kProcessorEnable{0x1D0};
inline constexpr Register kScratchWriteBackMask{0x1DC};
inline constexpr Register kScratchWriteBackAddress{0x1DD};

// Scratch registers, a pair for each of the two progress timestamps.
inline constexpr Register kReadTimestamp{0x578};
inline constexpr Register kCompletedTimestamp{0x57A};

inline constexpr Register kWaitUntil{0x5C8};
inline constexpr uint32_t kWaitForRetrace = 0x8;
inline constexpr uint32_t kWaitForIdleEngines = 0x30000;

inline constexpr Register kWindowClip{0x736};  // Corner, then size.
inline constexpr Register kWindowClipControl{0x9BC};
inline constexpr uint32_t kClipToFirstRectangle = 0x10000000;
}  // namespace reg

class RegisterAperture {
 public:
  RegisterAperture() = default;
  explicit RegisterAperture(void* base) : base_(static_cast<ULONG*>(base)) {}

  void* Base() const { return base_; }
  uint32_t Read(Register r) const { return READ_REGISTER_ULONG(base_ + r.index); }
  void Write(Register r, uint32_t value) const { WRITE_REGISTER_ULONG(base_ + r.index, value); }

 private:
  ULONG* base_ = nullptr;
};

}  // namespace zrv::disp
