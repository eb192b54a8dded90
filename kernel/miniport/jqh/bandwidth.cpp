#include "kernel/miniport/jqh/bandwidth.h"

#include "kernel/miniport/jqh/chip_clocks.h"
#include "kernel/miniport/jqh/mode_operations.h"
#include "kernel/miniport/jqh/pixel_clock.h"
#include "kernel/miniport/jqh/registers.h"

namespace zrv::mini {
namespace {

constexpr JqhFloat kClockUnitsPerMegahertz = 100.0;

JqhFloat Real(uint64_t value) { return JqhFloat::FromInteger(static_cast<int64_t>(value)); }

uint32_t BytesPerMemoryClock(const JqhObjectData& jqh) {
  const uint32_t width = jqh.adapter.MemoryBusWidth;
  const uint32_t bytes = width == 64 || width == 128 || width == 256 ? width / 8 : 4;
  return JqhHasDoubleRateMemory(jqh) ? 2 * bytes : bytes;
}

std::optional<ControllerTiming> TimingFor(const JqhObjectData& jqh, const VoxModeRecord& mode,
                                          const ControllerTiming* given) {
  if (mode.width == 0 || mode.height == 0) return std::nullopt;
  if (given != nullptr && given->pixelClock != 0 && given->hDisplay != 0 && given->hTotal != 0) return *given;
  ControllerTiming timing;
  if (!JqhGetModeTiming(jqh, mode, timing)) return std::nullopt;
  return timing;
}

// At its slowest clocks, two-channel memory cannot keep up with these whatever the arithmetic says.
bool OutrunsSlowMemory(const JqhObjectData& jqh, uint32_t memoryClock, const VoxModeRecord& mode) {
  constexpr uint32_t kSlowMemoryClock = 10000;
  return jqh.chipFlags.All({JqhChipFlag::kPowerLevels, JqhChipFlag::kTwoMemoryChannels}) &&
         memoryClock <= kSlowMemoryClock && mode.bitsPerPixel == 32 &&
         (mode.width >= 1600 || mode.height >= 1200 || mode.refresh > 60);
}

FixedPoint Excess(FixedPoint value, FixedPoint over) { return value > over ? value - over : FixedPoint{}; }

}  // namespace

bool JqhHasDoubleRateMemory(const JqhObjectData& jqh) {
  return jqh.Has(JqhOutputCap::kDeepFifo) || jqh.Has(JqhChipFlag::kSystemMemory) ||
         jqh.AnySet(memory_mode::kRegister, memory_mode::kDoubleRate);
}

FixedPoint JqhComputeBandwidthFromClock(const JqhObjectData& jqh, uint32_t memoryClock) {
  const JqhFloat peak = Real(uint64_t{memoryClock} * BytesPerMemoryClock(jqh));
  return (peak * jqh.memoryEfficiency / kClockUnitsPerMegahertz).ToFixedPoint();
}

FixedPoint JqhComputeBandwidthLimit(const JqhObjectData& jqh) {
  return JqhComputeBandwidthFromClock(jqh, JqhClocksInForce(jqh).memory);
}

void JqhUpdateBandwidthLimits(JqhObjectData& jqh, uint32_t previousMemoryClock) {
  if (!jqh.Has(JqhHook::kBandwidth)) return;
  const FixedPoint before = JqhComputeBandwidthFromClock(jqh, previousMemoryClock);
  const FixedPoint now = JqhComputeBandwidthLimit(jqh);
  for (FixedPoint& limit : jqh.table->BandwidthLimit) limit = Excess(now, Excess(before, limit));
}

bool JqhCheckPowerLevelBandwidth(const JqhObjectData& jqh, uint32_t memoryClock, const VoxModeRecord* mode,
                                 const ControllerTiming* timing) {
  if (memoryClock == 0) return true;
  std::array<FixedPoint, kMaxControllers> needs{};
  if (mode != nullptr) {
    if (OutrunsSlowMemory(jqh, memoryClock, *mode)) return false;
    JqhGetModeBandwidthLimit(jqh, *mode, timing, needs[0]);
    JqhGetModeBandwidthLimit2(jqh, *mode, timing, needs[1]);
  } else {
    const FixedPoint whole = JqhComputeBandwidthFromClock(jqh, jqh.clocks.defaults.memory);
    needs = {Excess(whole, jqh.table->BandwidthLimit[0]), Excess(whole, jqh.table->BandwidthLimit[1])};
  }
  const FixedPoint available = JqhComputeBandwidthFromClock(jqh, memoryClock);
  return available >= needs[0] && available >= needs[1];
}

// The average over a whole line, including the bytes that each line fetches for the cursor.
void JqhGetModeBandwidthLimit(const JqhObjectData& jqh, const VoxModeRecord& mode, const ControllerTiming* timing,
                              FixedPoint& need) {
  const auto raster = TimingFor(jqh, mode, timing);
  if (!raster) return;
  const uint32_t overhead = jqh.Has(JqhChipFlag::kTwoControllers) ? 36 : 32;
  const uint64_t words = uint64_t{raster->hDisplay / kCharacterPixels} * mode.bitsPerPixel / 64;
  const JqhFloat bytesPerPixel = Real(words * 8 + overhead) / Real(raster->hTotal / kCharacterPixels);
  need = (bytesPerPixel * Real(raster->pixelClock) / kClockUnitsPerMegahertz).ToFixedPoint();
}

// The peak, during the visible part of a line.
void JqhGetModeBandwidthLimit2(const JqhObjectData& jqh, const VoxModeRecord& mode, const ControllerTiming* timing,
                               FixedPoint& need) {
  const auto raster = TimingFor(jqh, mode, timing);
  if (!raster) return;
  need = (Real(uint64_t{mode.bitsPerPixel / 8} * raster->pixelClock) / kClockUnitsPerMegahertz).ToFixedPoint();
}

void JqhGetModeBandwidth(const JqhObjectData&, const VoxModeRecord&, FixedPoint& need) {
  constexpr FixedPoint kDigitalVideoStream{27};
  need = kDigitalVideoStream;
}

void JqhGetBandwidthUsage(const JqhObjectData& jqh, const VoxModeRecord& mode, FixedPoint& usage) {
  const JqhFloat clock = Real(JqhGetPixelClock(jqh, 0));
  const JqhFloat divisor = Real(jqh.ReadField<tv_master::LineDivisor>(tv_master::kRegister) + 1);
  const JqhFloat first =
      clock / divisor * Real(uint64_t{mode.bitsPerPixel} * mode.width) / 64.0 / kClockUnitsPerMegahertz;
  const JqhFloat second = clock / kClockUnitsPerMegahertz * 32.0 / divisor;
  usage = first.ToFixedPoint() + second.ToFixedPoint();
}

bool JqhGetBandwidthTiming(const JqhObjectData& jqh, uint32_t controller, const VoxModeRecord* mode,
                           ControllerTiming& timing) {
  if (mode != nullptr) return JqhGetModeTiming(jqh, *mode, timing);
  timing = ToControllerTiming(jqh.State(controller).timing);
  return true;
}

}  // namespace zrv::mini
