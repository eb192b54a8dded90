// Turns the mode, the standard and the adjustments into the numbers that the encoder is programmed with.
#pragma once

#include <cstdint>

#include "kernel/miniport/outputs/tv/line_program.h"
#include "kernel/miniport/outputs/tv/pll.h"

namespace zrv::mini {

enum class TvFilterMode : uint32_t { kScaling = 16, kHalfLine = 31, kNone = 63 };

struct TvFlickerFilter {
  bool tapSelect = false;
  uint32_t tapWeight = 0;
  uint16_t tapStep = 0;
  uint16_t tapPhase = 0;
  uint16_t tapGain = 0;
  bool fallsPastLine = false;
  uint16_t tapPhase2 = 0;
};

// Where the controller is when the encoder begins a frame.
struct TvStartPhase {
  uint32_t field = 0;
  uint32_t line = 0;
  uint32_t pixel = 0;
};

struct TvTiming {
  TvLineProgram lineProgram;
  uint32_t lineStart = 0;
  TvPllResult tvPll;
  TvControllerClock crtcPll;

  uint16_t vInc = 0;  // Controller lines for each TV line, 2.14.
  uint32_t vIncCoarse = 0;
  TvFilterMode filterMode = TvFilterMode::kScaling;
  TvFlickerFilter flicker;
  uint32_t hInc = 0;
  uint32_t chromaGain = 0;
  uint32_t lineRate = 0;

  uint32_t fifoMode = 0;
  bool fifoSplit = false;
  uint32_t fieldTerm = 0;
  TvStartPhase startPhase;
};

// False, with the object's timing as it was, when the mode cannot be shown.
[[nodiscard]] bool TvComputeTiming(TvObjectData& tv);

uint32_t TvHorizontalIncrement(const TvObjectData& tv);

// Sets the delay of each wire of the link to an external encoder, for the controller clock that it now runs at.
void TvComputeLineThresholds(const TvObjectData& tv);

}  // namespace zrv::mini
