// How a VOX escape function's status travels between the drivers: the miniport answers the pass-through request with
// a Win32 status, and the display driver turns that back into the function's own. One table serves both ways, so
// every status arrives as it was given.
#pragma once

#include <winerror.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/vox_escapes.h"

namespace zrv {

struct VoxStatusCode {
  VoxStatus status;
  uint32_t portStatus;
};

inline constexpr VoxStatusCode kVoxStatusCodes[] = {
    {VoxStatus::kDone, NO_ERROR},
    {VoxStatus::kDoneAtNextModeSet, ERROR_DEVICE_REINITIALIZATION_NEEDED},
    {VoxStatus::kNotSupported, ERROR_INVALID_FUNCTION},
    {VoxStatus::kNotFound, ERROR_DEV_NOT_EXIST},
    {VoxStatus::kInputTooShort, ERROR_INSUFFICIENT_BUFFER},
    {VoxStatus::kOutputTooShort, ERROR_INVALID_NAME},
    {VoxStatus::kRefused, ERROR_INVALID_PARAMETER},
    {VoxStatus::kFailed, ERROR_GEN_FAILURE},
    // Switching is held while an overlay or an exclusive mode owns the displays.
    {VoxStatus::kValidAfterChange, ERROR_BUSY},
};

// A status that no function gives is one the caller cannot act on.
constexpr uint32_t PortStatusOf(VoxStatus status) {
  const auto* row = std::ranges::find(kVoxStatusCodes, status, &VoxStatusCode::status);
  return row == std::end(kVoxStatusCodes) ? ERROR_INVALID_FUNCTION : row->portStatus;
}

// Whatever else the request ends with (no memory for the copy, a refused buffer) is a failure of the function.
constexpr VoxStatus VoxStatusOf(uint32_t portStatus) {
  const auto* row = std::ranges::find(kVoxStatusCodes, portStatus, &VoxStatusCode::portStatus);
  return row == std::end(kVoxStatusCodes) ? VoxStatus::kFailed : row->status;
}

}  // namespace zrv
