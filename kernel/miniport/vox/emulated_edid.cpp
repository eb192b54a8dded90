#include "kernel/miniport/vox/emulated_edid.h"

#include <algorithm>
#include <numeric>

#include "common/numeric.h"
#include "kernel/miniport/vox/timing_lookup.h"

namespace zrv::mini {
namespace {

constexpr uint16_t kTvManufacturer = 0xD041;
constexpr uint16_t kTvProduct = 0x09FE;
constexpr uint16_t kPanelManufacturer = 0x7F36;
constexpr uint8_t kPanelVideoInput = 0x01;
constexpr uint8_t kPanelWidthCentimetres = 40;
constexpr uint8_t kPanelHeightCentimetres = 30;
constexpr uint8_t kPowerSavingColourDisplay = 0xF0;
constexpr uint8_t kFirstTimingIsPreferred = 0x02;

// The established timings at 60 Hz
constexpr uint16_t kEstablished640x480 = 0x0020;
constexpr uint16_t kEstablished800x600 = 0x0001;
constexpr uint16_t kEstablished1024x768 = 0x0800;

constexpr VoxModeRecord k800x600 = {0, 800, 600, 0, 60};
constexpr VoxModeRecord k1024x768 = {0, 1024, 768, 0, 60};
constexpr VoxModeRecord kDesktopModes[] = {
    VgaMode(0), k800x600, k1024x768, {0, 1152, 864, 0, 60}, {0, 1280, 1024, 0, 60}, {0, 1600, 1200, 0, 60},
};

constexpr VoxModeRecord kTelevisionModes[] = {
    {mode_flag::kInterlaced, 1920, 1080, 0, 30}, {0, 1280, 720, 0, 60}, {0, 865, 480, 0, 60},
    {mode_flag::kInterlaced, 865, 480, 0, 30},   {0, 640, 480, 0, 60},  {mode_flag::kInterlaced, 640, 480, 0, 30},
};

void PutWord(EdidBuffer& buffer, size_t offset, uint16_t value) { StoreUnaligned(&buffer.data[offset], value); }

void BeginBlock(EdidBuffer& buffer, uint32_t size, uint16_t manufacturer) {
  buffer = {.size = size, .version = edid::kVersion1_3};
  std::ranges::copy(edid::kHeader, buffer.data.begin());
  PutWord(buffer, edid::kManufacturer, manufacturer);
  buffer.data[edid::kVersionMajor] = static_cast<uint8_t>(buffer.version >> 8);
  buffer.data[edid::kVersionMinor] = static_cast<uint8_t>(buffer.version);
  buffer.data[edid::kFeatures] = kPowerSavingColourDisplay;
}

void BeginPanelBlock(EdidBuffer& buffer) {
  BeginBlock(buffer, sizeof buffer.data, kPanelManufacturer);
  buffer.data[edid::kVideoInput] = kPanelVideoInput;
  buffer.data[edid::kWidthCentimetres] = kPanelWidthCentimetres;
  buffer.data[edid::kHeightCentimetres] = kPanelHeightCentimetres;
}

void FinishBlock(EdidBuffer& buffer) {
  buffer.data[edid::kChecksum] =
      static_cast<uint8_t>(-std::accumulate(buffer.data.begin(), buffer.data.begin() + edid::kChecksum, 0));
}

// Gives each desktop mode up to `largest` a slot, which stays empty unless `accepts` it.
// The field cannot hold a refresh below 60 Hz, and says 60 for those.
template <typename Accepts>
void PutStandardTimings(EdidBuffer& buffer, const VoxModeRecord& largest, Accepts accepts) {
  const uint32_t refresh = std::max(largest.refresh, edid::kStandardRefreshBias) - edid::kStandardRefreshBias;
  for (size_t slot = 0; slot < std::size(kDesktopModes) && FitsWithin(kDesktopModes[slot], largest); ++slot) {
    const VoxModeRecord& mode = kDesktopModes[slot];
    if (!accepts(mode)) continue;
    const edid::Aspect aspect = IsFourByThree(mode) ? edid::Aspect::k4To3 : edid::Aspect::k5To4;
    uint8_t* entry = &buffer.data[edid::kStandardTimings + 2 * slot];
    entry[0] = static_cast<uint8_t>(mode.width / edid::kStandardWidthUnit - edid::kStandardWidthBias);
    entry[1] = static_cast<uint8_t>(edid::StandardAspect::Encode(aspect) | edid::StandardRefresh::Encode(refresh));
  }
}

bool PutNativeTiming(EdidBuffer& buffer, size_t slot, const VoxDisplayRecord& display, const VoxModeRecord& mode) {
  const std::optional<ControllerTiming> timing = VoxGetNativeTiming(display, mode);
  if (!timing) return false;
  StoreUnaligned(&buffer.data[edid::kDescriptors + slot * sizeof(edid::DetailedTiming)],
                 VoxEncodeDetailedTiming(*timing));
  return true;
}

// The reverse of what a monitor's descriptor is read as: a timing that leaves its polarities to the controller's own
// row names none, and any other names both.
uint8_t EncodeTimingFlags(uint16_t flags) {
  using edid::DetailedTiming;
  uint8_t bits = flags & timing_flag::kInterlace ? DetailedTiming::kInterlaced : 0;
  if (flags & timing_flag::kBuiltInPolarity) return bits;
  bits |= DetailedTiming::kDigitalSeparateSync;
  if (!(flags & timing_flag::kHSyncNegative)) bits |= DetailedTiming::kHSyncPositive;
  if (!(flags & timing_flag::kVSyncNegative)) bits |= DetailedTiming::kVSyncPositive;
  return bits;
}

}  // namespace

void VoxBuildTvEmulatedEdid(const VoxModeRecord& mode, EdidBuffer& buffer) {
  BeginBlock(buffer, edid::kBlockSize, kTvManufacturer);
  PutWord(buffer, edid::kProduct, kTvProduct);
  PutWord(buffer, edid::kEstablishedTimings,
          kEstablished640x480 | kEstablished800x600 | (FitsWithin(k1024x768, mode) ? kEstablished1024x768 : 0));
  FinishBlock(buffer);
}

void VoxBuildLcdEmulatedEdid(const VoxDisplayRecord& display, const VoxModeRecord& mode, EdidBuffer& buffer) {
  BeginPanelBlock(buffer);
  if (mode.refresh == kStandardRefresh && mode.width >= kVgaWidth) {
    PutStandardTimings(buffer, mode, [](const VoxModeRecord&) { return true; });
    PutWord(buffer, edid::kEstablishedTimings,
            kEstablished640x480 | (mode.width >= k800x600.width ? kEstablished800x600 : 0) |
                (mode.width >= k1024x768.width ? kEstablished1024x768 : 0));
  }
  const auto* common = std::ranges::find_if(kDesktopModes, [&](const VoxModeRecord& candidate) {
    return SameSize(candidate, mode) && candidate.refresh == mode.refresh;
  });
  if (common != std::end(kDesktopModes)) {
    PutWord(buffer, edid::kProduct, static_cast<uint16_t>(common - kDesktopModes + 1));
  } else if (PutNativeTiming(buffer, 0, display, mode)) {
    buffer.data[edid::kFeatures] |= kFirstTimingIsPreferred;
  }
  FinishBlock(buffer);
}

void VoxBuildCvEmulatedEdid(const VoxDisplayRecord& display, const VoxModeRecord& mode, EdidBuffer& buffer) {
  const auto supported = [&](const VoxModeRecord& candidate) {
    return display.object->DisplayIsModeSupported(display.data, candidate);
  };
  BeginPanelBlock(buffer);
  PutStandardTimings(buffer, mode, supported);
  size_t slot = 0;
  for (const VoxModeRecord& candidate : kTelevisionModes) {
    if (slot < edid::kDescriptorCount && supported(candidate) && PutNativeTiming(buffer, slot, display, candidate))
      ++slot;
  }
  FinishBlock(buffer);
}

edid::DetailedTiming VoxEncodeDetailedTiming(const ControllerTiming& timing) {
  const auto byte = [](uint32_t value) { return static_cast<uint8_t>(value); };
  const auto nibbles = [&](uint32_t high, uint32_t low) { return byte(high << 4 | (low & 0xF)); };
  const uint32_t hBlank = timing.hTotal - timing.hDisplay;
  const uint32_t vBlank = timing.vTotal - timing.vDisplay;
  const uint32_t hSyncOffset = timing.hSyncStart - timing.hDisplay;
  const uint32_t vSyncOffset = timing.vSyncStart - timing.vDisplay;
  return {
      .clock = {byte(timing.pixelClock), byte(timing.pixelClock >> 8)},
      .hActive = byte(timing.hDisplay),
      .hBlank = byte(hBlank),
      .hHigh = nibbles(timing.hDisplay >> 8, hBlank >> 8),
      .vActive = byte(timing.vDisplay),
      .vBlank = byte(vBlank),
      .vHigh = nibbles(timing.vDisplay >> 8, vBlank >> 8),
      .hSyncOffset = byte(hSyncOffset),
      .hSyncWidth = byte(timing.hSyncWidth),
      .vSync = nibbles(vSyncOffset, timing.vSyncWidth),
      .syncHigh = byte((hSyncOffset >> 8 & 3) << 6 | (timing.hSyncWidth >> 8 & 3) << 4 | (vSyncOffset >> 4 & 3) << 2 |
                       (timing.vSyncWidth >> 4 & 3)),
      .hBorder = timing.hBorderA,
      .vBorder = byte(timing.vBorderA),
      .flags = EncodeTimingFlags(timing.flags),
  };
}

}  // namespace zrv::mini
