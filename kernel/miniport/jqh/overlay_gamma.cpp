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

// A segment's output rises from its start, in half levels, by its slope. The second segment of a pair has no start of
// its own: it goes on from where the first ends, and its register repeats the pair's start.
struct Segment {
  ChipRegister reg;
  uint32_t from;  // In 10-bit input levels
  uint32_t to;
  bool continues;
  uint32_t slopeMask;
  uint32_t startMask;
};

constexpr size_t kLongCount = 18;
constexpr size_t kShortCount = 6;
constexpr size_t kDarkSegments = 4;

constexpr std::array<Segment, kDarkSegments> kDarkLayout{{
    {kDark[0], 0, 16, false, kWideSlope, kNarrowStart},
    {kDark[1], 16, 32, false, kWideSlope, kNarrowStart},
    {kDark[2], 32, 64, false, kMiddleSlope, kMiddleStart},
    {kDark[3], 64, 128, false, kNarrowSlope, kMiddleStart},
}};

// Above the dark segments, later chips have pairs of narrow segments up to the top.
constexpr auto kLongSegments = [] {
  std::array<Segment, kLongCount> segments{};
  std::ranges::copy(kDarkLayout, segments.begin());
  constexpr uint32_t kWidth = 64;
  constexpr uint32_t kMiddleSegments = kLongCount - kDarkSegments - 2;
  static_assert(kMiddleSegments == std::size(kMiddle));
  for (uint32_t i = 0; i < kLongCount - kDarkSegments; ++i) {
    const ChipRegister reg = i < kMiddleSegments ? kMiddle[i] : kBright[i - kMiddleSegments];
    const uint32_t from = (i + 2) * kWidth;
    segments[kDarkSegments + i] = {reg, from, from + kWidth, i % 2 == 1, kNarrowSlope, kWideStart};
  }
  return segments;
}();

// Earlier chips span the rest with one wide pair, whose start has room for a quarter of the output range.
constexpr auto kShortSegments = [] {
  std::array<Segment, kShortCount> segments{};
  std::ranges::copy(kDarkLayout, segments.begin());
  constexpr uint32_t kSplit = 576;
  segments[kDarkSegments] = {kBright[0], 128, kSplit, false, kNarrowSlope, kShortStart};
  segments[kDarkSegments + 1] = {kBright[1], kSplit, kInputRange, true, kNarrowSlope, kShortStart};
  return segments;
}();

constexpr double SquareRoot(double x) {
  double root = 1;
  for (int i = 0; i < 32; ++i) root = (root + x / root) / 2;
  return root;
}

// For 0 <= base <= 1 and 0 < exponent < 2, through the exponent's binary digits.
constexpr double Power(double base, double exponent) {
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
  std::array<uint32_t, kLongCount> longWords;
  std::array<uint32_t, kShortCount> shortWords;
};

constexpr uint32_t Round(double x) { return static_cast<uint32_t>(x + 0.5); }

// Follows the curve as closely as the fields allow without ever letting the output fall: where a start does not fit,
// the curve below it is scaled down to meet the largest start the field holds, and a slope never carries a segment past
// the next start.
template <size_t N>
consteval std::array<uint32_t, N> SegmentWords(const std::array<Segment, N>& segments, double gamma) {
  const auto curve = [gamma](uint32_t level) {
    return 2 * Power(static_cast<double>(level) / kInputRange, 1 / gamma) * kInputRange;
  };
  const auto halfLevels = [&segments, &curve](uint32_t level) {
    double scale = 1;
    for (const Segment& segment : segments) {
      const double wanted = curve(segment.from);
      if (segment.continues || segment.from < level || wanted <= segment.startMask) continue;
      scale = std::min(scale, segment.startMask / wanted);
    }
    return curve(level) * scale;
  };
  std::array<uint32_t, N> starts{};
  uint32_t ceiling = ~0u;
  for (size_t i = N; i-- > 0;) {
    if (segments[i].continues) continue;
    starts[i] = std::min({Round(halfLevels(segments[i].from)), segments[i].startMask, ceiling});
    ceiling = starts[i];
  }
  std::array<uint32_t, N> words{};
  double output = 0;  // In half levels
  uint32_t start = 0;
  for (size_t i = 0; i < N; ++i) {
    const Segment& segment = segments[i];
    if (!segment.continues) output = start = starts[i];
    double next = 2.0 * kInputRange;
    for (size_t j = i + 1; j < N; ++j) {
      if (segments[j].continues) continue;
      next = starts[j];
      break;
    }
    const double width = segment.to - segment.from;
    const double perSlope = width / (kUnitSlope / 2);  // Half levels that one slope step adds over the segment
    const double target = std::min(halfLevels(segment.to), next);
    uint32_t slope = target > output ? std::min(Round((target - output) / perSlope), segment.slopeMask) : 0;
    while (slope > 0 && output + slope * perSlope > next) --slope;
    output += slope * perSlope;
    words[i] = slope << kSlopeShift | start;
  }
  return words;
}

consteval GammaCurve MakeCurve(int32_t lowestOldValue, uint32_t selector, double gamma) {
  return {lowestOldValue, selector, SegmentWords(kLongSegments, gamma), SegmentWords(kShortSegments, gamma)};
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

template <size_t N>
void WriteSegments(const JqhObjectData& jqh, const std::array<Segment, N>& segments,
                   const std::array<uint32_t, N>& words) {
  for (size_t i = 0; i < N; ++i) {
    const uint32_t mask = segments[i].slopeMask << kSlopeShift | segments[i].startMask;
    jqh.Modify(segments[i].reg, mask, words[i] & mask);
  }
}

}  // namespace

void JqhApplyOverlayGammaCurve(const JqhObjectData& jqh, int32_t value) {
  const GammaCurve& curve = CurveFor(jqh, value);
  if (!jqh.Has(JqhChipFlag::kNoGammaSelector))
    jqh.WriteField<overlay_scale::CurveSelector>(overlay_scale::kRegister, curve.selector);
  if (jqh.longGammaCurves) {
    WriteSegments(jqh, kLongSegments, curve.longWords);
  } else {
    WriteSegments(jqh, kShortSegments, curve.shortWords);
  }
}

}  // namespace zrv::mini
