/*
 * Averages the stored samples of each pixel in a rectangle and writes the means to a second
 * surface. ResolveSamples takes its whole setup from the chip's registers, and the rectangle from
 * a centre and the point size register. The mode register gives the sample count, which together
 * with the pixel position leads SamplePlaceOf to each sample's byte offset. Rows are read,
 * averaged and written one at a time, from top to bottom.
 */
#include "platform/adapter/engine/g3/samples.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/adapter/engine/g3/registers.h"
#include "platform/adapter/engine/g3/tiling.h"

namespace sim::g3 {
namespace {

constexpr uint32_t kResolving = 3;
constexpr float kPointSubPixels = 6;  // a half side, in twelfths of a pixel

// The words from a pixel's first sample to its others: those of the pixels in the right half of a quad lie before the
// next group, the others after it.
constexpr std::array<uint32_t, 6> kLeftSamples{0, 20, 32, 52, 64, 84};
constexpr std::array<uint32_t, 6> kRightSamples{0, 12, 32, 44, 64, 76};

uint32_t Pixels(uint32_t pitchWord) { return Field(pitchWord, 13, 1) << 1; }

}  // namespace

// Without a value here, ResolveSamples copies one word per pixel, found by the surface's own pixel
// offset.
std::optional<uint32_t> SamplesOfMode(uint32_t mode) {
  switch (mode & 7) {
    case 1: return 2;
    case 5: return 4;
    case 7: return 6;
    default: return std::nullopt;
  }
}

// Each 4x4 pixel block takes 16 * samples words, with two such blocks stacked before the next four
// columns. With 2 samples and a pitch of 64 pixels, pixel (5, 9) has low 3, mid 0 and block 68, so
// its first word is 3 + 16 * 68 = 1091; sample 1 lies 20 words on, at byte 4444.
uint32_t SamplePlaceOf(const Surface& surface, uint32_t samples, uint32_t x, uint32_t y, uint32_t sample) {
  const uint32_t pitchPixels = surface.bytesPerPixel == 0 ? 0 : surface.pitch / surface.bytesPerPixel;
  const uint32_t low = 2 * (y & 1) + (x & 1);
  const uint32_t mid = ((x >> 1) & 1) + (y & 2);
  const uint32_t block = pitchPixels * (y >> 3) + 4 * (x >> 2) + 2 * ((y >> 2) & 1);
  const uint32_t first = low + 4 * mid + 8 * samples * block;
  const auto& others = (x & 2) ? kRightSamples : kLeftSamples;
  return 4 * (first + others[sample < others.size() ? sample : 0]);
}

// False means only that no resolve was asked for. An empty rectangle or a failed memory access
// still answers true, and rows written before the failure stay.
bool ResolveSamples(const Chip& chip, float centreX, float centreY) {
  if (chip.Stored(kResolveControl) != kResolving) return false;
  const std::optional<uint32_t> samples = SamplesOfMode(chip.Stored(kSampleMode));
  const uint32_t sourceAddress =
      chip.Stored(kSampleBuffer) != 0 ? chip.Stored(kSampleBuffer) : chip.Stored(reg::kColourAddress);
  const uint32_t sourcePitch = chip.Stored(reg::kColourPitch);
  const Surface source{.address = sourceAddress & ~0x1Fu, .pitch = Pixels(sourcePitch) * 4, .bytesPerPixel = 4};
  const uint32_t tiling =
      (Flag(sourcePitch, 16) ? Surface::kMacroTiled : 0) | (Flag(sourcePitch, 17) ? Surface::kMicroTiled : 0);
  const Surface destination{.address = chip.Stored(kResolveAddress) & ~0x1Fu,
                            .pitch = Pixels(chip.Stored(kResolvePitch)) * 4,
                            .tiling = tiling,
                            .bytesPerPixel = 4,
                            .placeOf = PlaceOf};
  const uint32_t size = chip.Stored(kResolvePointSize);
  const float halfWidth = static_cast<float>(size >> 16) / kPointSubPixels / 2;
  const float halfHeight = static_cast<float>(size & 0xFFFF) / kPointSubPixels / 2;
  // A pixel is covered when its centre lies at or past the left edge and before the right one, so
  // abutting rectangles share no pixel. A width of 96 gives 16 pixels: around centre 8, columns 0
  // to 15.
  const auto first = [](float edge) { return static_cast<int32_t>(std::ceil(edge - 0.5f)); };
  const int32_t left = std::max(first(centreX - halfWidth), 0), right = first(centreX + halfWidth);
  const int32_t top = std::max(first(centreY - halfHeight), 0), bottom = first(centreY + halfHeight);
  if (right <= left || bottom <= top) return true;

  const uint32_t count = samples.value_or(1);
  std::vector<uint8_t> row(static_cast<size_t>(right - left) * 4);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      std::array<uint32_t, 4> sums{};
      for (uint32_t sample = 0; sample < count; ++sample) {
        const uint32_t at =
            samples ? SamplePlaceOf(source, count, static_cast<uint32_t>(x), static_cast<uint32_t>(y), sample)
                    : source.OffsetOfPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        uint32_t word = 0;
        if (!chip.ReadMemory(source.address + at, &word, sizeof word)) return true;
        for (uint32_t c = 0; c < 4; ++c) sums[c] += word >> (8 * c) & 0xFF;
      }
      uint32_t mean = 0;
      // Adding half the count rounds to nearest: four samples summing to 510 give 512 / 4 = 128.
      // The mean never exceeds 255, so no channel spills into the next.
      for (uint32_t c = 0; c < 4; ++c) mean |= ((sums[c] + count / 2) / count) << (8 * c);
      std::memcpy(&row[static_cast<size_t>(x - left) * 4], &mean, sizeof mean);
    }
    if (!destination.WriteRow(chip, static_cast<uint32_t>(left), static_cast<uint32_t>(y), row)) return true;
  }
  return true;
}

}  // namespace sim::g3
