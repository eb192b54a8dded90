// Writes the computed timing and the adjustments to the encoder, one group of registers at a time.
#pragma once

#include "kernel/miniport/outputs/tv/tv_object.h"

namespace zrv::mini {

// Computes the timing and programs everything. False, with the encoder untouched, when the mode cannot be shown.
bool TvProgramMode(TvObjectData& tv);

// Both PLLs, the controller's timing, and what ties the two together.
void TvWriteClocks(const TvObjectData& tv);

void TvWriteOutputControl(const TvObjectData& tv, uint32_t holds, bool powered);
void TvWriteLineTiming(const TvObjectData& tv);
void TvWriteVerticalScaler(const TvObjectData& tv);
void TvWriteHorizontalScaler(const TvObjectData& tv);
void TvWriteFlickerFilter(const TvObjectData& tv);
// The field total, the start phase and the line program.
void TvWritePicturePosition(const TvObjectData& tv);
void TvWriteStreamSettings(const TvObjectData& tv);

// Brightness and contrast, or on the newer encoders the gains.
void TvWritePicture(const TvObjectData& tv);
void TvWriteGains(const TvObjectData& tv, bool withLuma);
void TvWriteColourRegisters(const TvObjectData& tv);
void TvWriteDacControl(const TvObjectData& tv);

// The levels that the standard and the signal format ask for.
struct TvAdjustmentFields {
  uint32_t blackLevel = 0;
  uint32_t blankLevel = 0;
  bool pal = false;
  bool secondSetup = false;
  uint32_t burstLevel = 0;
  int32_t saturationOffset = 0;
  uint32_t outputMode = 0;
};
TvAdjustmentFields TvDeriveAdjustmentFields(const TvObjectData& tv);

// The bits of the modulator register for the chroma and the luma filter of the older encoders.
uint32_t TvChromaFilterBits(int32_t filter);
uint32_t TvLumaFilterBits(int32_t filter);

}  // namespace zrv::mini
