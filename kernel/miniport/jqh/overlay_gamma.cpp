// The overlay's gamma curves, which the chip takes as straight segments.
#include <algorithm>
#include <array>

#include "kernel/miniport/jqh/overlay.h"
#include "kernel/miniport/jqh/overlay_registers.h"

namespace zrv::mini {
namespace {

using namespace overlay_registers;
using namespace overlay_registers::gamma_segment;

constexpr uint32_t kInputRange = 1024;

struct Segment {
  ChipRegister reg;
  uint32_t from;  // In 10-bit input levels
  uint32_t to;
  uint32_t anchor;  // The input level whose output the register holds, in half levels. Wide segments share it in pairs.
  uint32_t slopeMask;
  uint32_t startMask;
};

constexpr size_t kSegmentCount = 18;
constexpr size_t kDarkSegments = 4;
constexpr size_t kBrightSegments = 2;

// Earlier chips have no registers for the segments in between.
constexpr auto kSegments = [] {
  std::array<Segment, kSegmentCount> segments{{
      {kDark[0], 0, 16, 0, kWideSlope, kNarrowStart},
      {kDark[1], 16, 32, 16, kWideSlope, kNarrowStart},
      {kDark[2], 32, 64, 32, kMiddleSlope, kMiddleStart},
      {kDark[3], 64, 128, 64, kNarrowSlope, kMiddleStart},
  }};
  constexpr uint32_t kWidth = 64;
  constexpr uint32_t kMiddleSegments = kSegmentCount - kDarkSegments - kBrightSegments;
  for (uint32_t i = 0; i < kMiddleSegments + kBrightSegments; ++i) {
    const ChipRegister reg =
        i < kMiddleSegments ? RegisterAt(kMiddleBase + 4 * i) : RegisterAt(kBrightBase + 4 * (i - kMiddleSegments));
    const uint32_t from = (i + 2) * kWidth;
    segments[kDarkSegments + i] = {reg, from, from + kWidth, from - i % 2 * kWidth, kNarrowSlope, kWideStart};
  }
  return segments;
}();

consteval double SquareRoot(double x) {
  double root = 1;
  for (int i = 0; i < 32; ++i) root = (root + x / root) / 2;
  return root;
}

// For 0 <= base <= 1 and 0 < exponent < 2, through the exponent's binary digits.
consteval double Power(double base, double exponent) {
  if (base == 0) return 0;
  double result = 1;
  for (double digit = 1; digit > 1e-6; digit /= 2, base = SquareRoot(base)) {
    if (exponent < digit) continue;
    exponent -= digit;
    result *= base;
  }
  return result;
}

struct GammaCurve {
  int32_t lowestOldValue;  // Of the old range of the gamma control
  uint32_t selector;
  std::array<uint32_t, kSegmentCount> words;
};

consteval GammaCurve MakeCurve(int32_t lowestOldValue, uint32_t selector, double gamma) {
  const auto output = [gamma](uint32_t level) consteval {
    return Power(static_cast<double>(level) / kInputRange, 1 / gamma) * kInputRange;
  };
  GammaCurve curve{lowestOldValue, selector, {}};
  for (size_t i = 0; i < kSegmentCount; ++i) {
    const Segment& segment = kSegments[i];
    const double slope = (output(segment.to) - output(segment.from)) / (segment.to - segment.from);
    curve.words[i] = std::min(static_cast<uint32_t>(slope * kUnitSlope + 0.5), segment.slopeMask) << kSlopeShift |
                     std::min(static_cast<uint32_t>(2 * output(segment.anchor) + 0.5), segment.startMask);
  }
  return curve;
}

constexpr std::array kCurves{
    MakeCurve(0, 1, 0.8), MakeCurve(1, 0, 1.0),   MakeCurve(2, 2, 1.15), MakeCurve(4, 3, 1.3),
    MakeCurve(7, 4, 1.5), MakeCurve(12, 5, 1.75), MakeCurve(17, 6, 2.0), MakeCurve(19, 7, 2.4),
};

const GammaCurve& CurveFor(const JqhObjectData& jqh, int32_t value) {
  if (!jqh.Has(JqhRule::kOldGammaRange)) return kCurves[value + 1];
  return kCurves[std::ranges::count_if(kCurves, [value](const GammaCurve& c) { return c.lowestOldValue <= value; }) -
                 1];
}

}  // namespace

void JqhApplyOverlayGammaCurve(const JqhObjectData& jqh, int32_t value) {
  const GammaCurve& curve = CurveFor(jqh, value);
  if (!jqh.Has(JqhChipFlag::kNoGammaSelector)) jqh.WriteField<CurveSelector>(kScaleControl, curve.selector);
  for (size_t i = 0; i < kSegmentCount; ++i) {
    const bool shortened = !jqh.longGammaCurves && i >= kDarkSegments;
    if (shortened && i < kSegmentCount - kBrightSegments) continue;
    const Segment& segment = kSegments[i];
    const uint32_t mask = segment.slopeMask << kSlopeShift | (shortened ? kShortStart : segment.startMask);
    jqh.Modify(segment.reg, mask, curve.words[i] & mask);
  }
}

}  // namespace zrv::mini
