// Chooses the raster for a mode, from the displays' own timings, the built-in tables or the BIOS.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

struct ChosenTiming {
  CrtcRegisterTiming timing;
  uint32_t displayVector;  // The request for expansion is dropped where it cannot be met.
};

// The most demanding display of the vector decides. `displays` may be null.
std::optional<ChosenTiming> JqhChooseTiming(const JqhObjectData& jqh, const VoxModeRecord& mode, uint32_t displayVector,
                                            const DisplayTimingRecords* displays);

// For the built-in panel.
std::optional<ChosenTiming> JqhGetBiosModeTiming(const JqhObjectData& jqh, const VoxModeRecord& mode,
                                                 uint32_t displayVector);

// For a flat panel on the transmitter of `kind`.
std::optional<ChosenTiming> JqhComputeDigitalTiming(const JqhObjectData& jqh, const VoxModeRecord& mode, uint32_t kind,
                                                    uint32_t displayVector, const DisplayTimingRecords* displays);

}  // namespace zrv::mini
