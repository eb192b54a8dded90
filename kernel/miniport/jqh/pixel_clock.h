// The two pixel PLLs: their limits, the search for dividers, and programming.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

// Reads the BIOS's PLL block and the registry options that override it.
void JqhReadBiosPllInfo(JqhObjectData& jqh);

// Both are empty when their source has no entries.
PllControlTable JqhReadPllControlOption(LibraryServiceContext& service, const char* name);
PllControlTable JqhReadBiosTmdsPllControl(const AdapterInfoRecord& adapter);

// The last entry serves every frequency above the table; an empty table gives 0.
uint32_t JqhLookUpPllControl(const PllControlTable& table, uint32_t frequency);

struct PixelPllLimits {
  uint32_t referenceClock;
  uint32_t referenceDivider;
  uint32_t minOutput;
  uint32_t maxOutput;
};

// The BIOS's limits hold only for the crystal that it was built for. Nothing for another, unknown crystal.
std::optional<PixelPllLimits> JqhGetPllLimits(const JqhObjectData& jqh);

struct PixelClockRequest {
  uint32_t controller;
  uint32_t clock;
  uint32_t displayVector;
  bool highResolutionDfp = false;
};

// Nothing when the PLL cannot come near the clock.
std::optional<PixelPllRecord> JqhComputePixelPll(const JqhObjectData& jqh, const PixelClockRequest& request);

// Completes a record whose dividers somebody else has chosen.
PixelPllRecord JqhPixelPllFromDividers(const JqhObjectData& jqh, uint32_t reference, uint32_t feedback,
                                       uint32_t fraction, uint32_t post);
PixelPllRecord JqhBuiltInPanelPll(const JqhObjectData& jqh);

void JqhProgramPixelPll(JqhObjectData& jqh, uint32_t controller, const PixelPllRecord& record);
bool JqhIsPllChangeNeeded(const JqhObjectData& jqh, uint32_t controller, const PixelPllRecord& record);

// 0 for a controller that is off.
uint32_t JqhGetPixelClock(const JqhObjectData& jqh, uint32_t controller);

// A TV on `controller` decides whether the other controller's clock must be doubled.
void JqhRestoreOtherPll(JqhObjectData& jqh, uint32_t controller);

void JqhSetTmdsPllControl(const JqhObjectData& jqh, uint32_t displayVector, uint32_t pixelClock);

}  // namespace zrv::mini
