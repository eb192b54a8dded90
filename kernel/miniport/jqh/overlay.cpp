/*
 * Turns the overlay's colour settings into a three-row matrix in the hardware and adapts power
 * saving to the load that the overlay adds. JqhReadOverlayDefaults fills in the ranges first,
 * because every setter clamps its argument to them. The brightness, gamma, contrast, saturation
 * and hue setters store a factor in the shared overlay state and then rebuild the matrix from all
 * the factors; alpha goes straight to a register. The owner recorded on allocation influences both
 * the choice of matrix and the power decision.
 */
#include "kernel/miniport/jqh/overlay.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "kernel/miniport/jqh/chip_clocks.h"
#include "kernel/miniport/jqh/overlay_registers.h"
#include "kernel/miniport/jqh/registers.h"
#include "kernel/miniport/jqh/status.h"

namespace zrv::mini {
namespace {

using enum JqhOverlayControl;

struct ControlRow {
  JqhOverlayControl control;
  const char* defaultName;
  AdjustmentRange range;
};

constexpr int32_t kOpaque = 256;
constexpr int32_t kHueStep = 5;
constexpr int32_t kMaxHue = 300;

// Ranges list default, minimum, maximum and step. Hue is in tenths of a degree, so it runs from
// -30 to 30 degrees in half-degree steps.
constexpr ControlRow kControls[] = {
    {kBrightness, "JQHOPTION_DefaultOVlBrightness", {0, -100, 100, 1}},
    {kGamma, "JQHOPTION_DefaultOvlGamma", {0, -1, 6, 1}},
    {kContrast, "JQHOPTION_DefaultOvlContrast", {100, 0, 200, 1}},
    {kSaturation, "JQHOPTION_DefaultOvlSaturation", {100, 0, 200, 1}},
    {kHue, "JQHOPTION_DefaultOvlHue", {0, -kMaxHue, kMaxHue, kHueStep}},
    {kAlpha, "JQHOPTION_DefaultOvlAlpha", {kOpaque, 0, kOpaque, 1}},
};
// The older ranges go with other units in the setters. For brightness both reach the same
// extremes: 250 * 0.001 and 100 * 0.0025 are each 0.25.
constexpr AdjustmentRange kOldBrightnessRange{0, -250, 250, 1};
constexpr AdjustmentRange kOldGammaRange{1, 0, 20, 1};

constexpr uint32_t kHighDefinitionLines = 720;

// Video's luminance spans only 16 to 235 of 255.
constexpr JqhFloat kLuminanceGain = 1.167808;
// Levels here are on a ten-bit scale: black at 16 of 255 becomes 64, the peak is what remains of
// 1023 above black, and chroma is centred on 512.
constexpr JqhFloat kFullScale = 1023.0;
constexpr JqhFloat kBlackLevel = 64.0;
constexpr JqhFloat kPeakLevel = 959.0;
constexpr JqhFloat kChromaZero = 512.0;

// ---- Hue ----

struct Rotation {
  JqhFloat cosine;
  JqhFloat sine;
};

// The series of the cosine (from the power 0) or the sine (from 1).
consteval double AlternatingSeries(double x, int firstPower) {
  double term = firstPower == 0 ? 1 : x;
  double sum = 0;
  for (int power = firstPower; power < 16; power += 2) {
    sum += term;
    term *= -x * x / ((power + 1) * (power + 2));
  }
  return sum;
}

// Entry i holds the angle of i * 5 tenths of a degree, so entry 9 is 4.5 degrees and the last, 60,
// is 30 degrees. Negative angles are derived from these in JqhSetOverlayHue.
constexpr auto kHueRotations = []() consteval {
  std::array<Rotation, kMaxHue / kHueStep + 1> rotations;
  for (size_t i = 0; i < rotations.size(); ++i) {
    const double radians = static_cast<double>(i) * kHueStep / 10 * std::numbers::pi / 180;
    rotations[i] = {AlternatingSeries(radians, 0), AlternatingSeries(radians, 1)};
  }
  return rotations;
}
();

// ---- The colour matrix ----

// The fixed-point forms of the matrix's fields.
namespace matrix {
constexpr FixedFormat kCoefficientFormat{15, 11};
constexpr FixedFormat kOffsetFormat{13, 1};
}  // namespace matrix

struct MatrixRow {
  JqhFloat luminance;
  JqhFloat cb;
  JqhFloat cr;
  JqhFloat offset;
};
using ColorMatrix = std::array<MatrixRow, 3>;

// Hands Y, Cb and Cr on unchanged, for whoever allocated the overlay to convert.
constexpr ColorMatrix kPassThrough{{{0.0, 0.0, 1.0, 0.0}, {1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}}};

// The constants below are initialised by position, so reordering these members would silently swap
// weights.
struct ChromaWeights {
  JqhFloat greenFromCb;
  JqhFloat redFromCr;
  JqhFloat blueFromCb;
  JqhFloat greenFromCr;
};
constexpr ChromaWeights kStandardWeights{-0.392914, 1.600721, 2.023165, -0.815359};
constexpr ChromaWeights kHighDefinitionWeights{-0.213876, 1.798014, 2.118615, -0.534477};
// The component encoder takes video levels, so these do not expand the range.
constexpr ChromaWeights kStandardComponentWeights{-0.34375, 1.398438, 1.769531, -0.671875};
constexpr ChromaWeights kHighDefinitionComponentWeights{-0.183594, 1.574219, 1.855469, -0.464844};

// `redSine` is the hue's sine as the red row takes it, which differs between the two paths.
ColorMatrix BuildMatrix(const JqhOverlayState& overlay, const ChromaWeights& weights, JqhFloat luminance,
                        JqhFloat chroma, JqhFloat base, JqhFloat redSine) {
  const JqhFloat cosine = overlay.hueCosine;
  const JqhFloat sine = overlay.hueSine;
  const auto row = [&](JqhFloat cb, JqhFloat cr) {
    // Chroma samples are centred on 512, so the offset takes away what that centre would add. A
    // grey pixel, with both samples at 512, then keeps only its luminance term and the base.
    return MatrixRow{luminance, cb * chroma, cr * chroma, base - (cb * chroma + cr * chroma) * kChromaZero};
  };
  return {
      row(redSine * weights.redFromCr, cosine * weights.redFromCr),
      row(cosine * weights.greenFromCb - sine * weights.greenFromCr,
          sine * weights.greenFromCb + cosine * weights.greenFromCr),
      row(cosine * weights.blueFromCb, sine * weights.blueFromCb),
  };
}

ColorMatrix DesktopMatrix(const JqhOverlayState& overlay) {
  const JqhFloat gain = overlay.contrast * overlay.gammaGain;
  const JqhFloat luminance = gain * kLuminanceGain;
  // Brightness shifts the result by a share of full scale, and the second term moves video black
  // to zero. With contrast and gain at 1 and brightness at 0 the base is about -74.7: level 64
  // gives 0, and level 940 gives 1097.7 - 74.7 = 1023.
  const JqhFloat base = luminance * overlay.brightness * kFullScale - luminance * kBlackLevel;
  return BuildMatrix(overlay, overlay.highDefinition ? kHighDefinitionWeights : kStandardWeights, luminance,
                     gain * overlay.saturation, base, -overlay.hueSine);
}

std::optional<ColorMatrix> ComponentMatrix(const JqhOverlayState& overlay, uint32_t lines) {
  // Other heights have no component matrix; the caller then leaves the registers as they are.
  if (lines != 480 && lines != 720 && lines != 1080) return std::nullopt;
  return BuildMatrix(
      overlay, lines >= kHighDefinitionLines ? kHighDefinitionComponentWeights : kStandardComponentWeights,
      overlay.contrast, overlay.contrast * overlay.saturation, overlay.brightness * kFullScale, overlay.hueSine);
}

void WriteMatrix(const JqhObjectData& jqh, const ColorMatrix& rows) {
  using namespace overlay_matrix_weights;
  using overlay_matrix_offset::Cr, overlay_matrix_offset::Offset;
  // Rows run red, green, blue, matching the order of the register pairs. Each row is split over
  // two registers: one takes the Cb and luminance weights, the other the Cr weight and the offset.
  for (size_t colour = 0; colour < rows.size(); ++colour) {
    const MatrixRow& row = rows[colour];
    const overlay_registers::MatrixRegisters& registers = overlay_registers::kMatrix[colour];
    jqh.Modify(registers.weights, Cb::kMask | Luminance::kMask,
               Cb::Encode(row.cb.ToRegister(matrix::kCoefficientFormat)) |
                   Luminance::Encode(row.luminance.ToRegister(matrix::kCoefficientFormat)));
    jqh.Modify(registers.offset, Offset::kMask | Cr::kMask,
               Offset::Encode(row.offset.ToRegister(matrix::kOffsetFormat)) |
                   Cr::Encode(row.cr.ToRegister(matrix::kCoefficientFormat)));
  }
}

int32_t Clamped(const JqhObjectData& jqh, JqhOverlayControl control, int32_t value) {
  const AdjustmentRange& range = jqh.overlay.ranges[static_cast<size_t>(control)];
  return std::clamp(value, range.minimum, range.maximum);
}

// Clamps first and scales afterwards: a contrast of 250 is held at 200 and, with the unit 0.01,
// becomes 2.0.
JqhFloat Factor(const JqhObjectData& jqh, JqhOverlayControl control, int32_t value, JqhFloat unit) {
  return JqhFloat::FromInteger(Clamped(jqh, control, value)) * unit;
}

// ---- Power ----

bool IsHeavyMode(const VoxModeRecord& mode, PanelSize size) {
  return mode.width >= size.width && mode.height >= size.height && mode.bitsPerPixel == 32;
}

bool IsUnderHeavyLoad(const JqhObjectData& jqh) {
  const auto runsHugeMode = [&jqh](uint32_t controller) {
    return jqh.IsControllerOn(controller) && IsHeavyMode(jqh.State(controller).mode, {1792, 1344});
  };
  if (runsHugeMode(0) && runsHugeMode(1)) return true;
  // The test for an owner must stay in front, since the last condition dereferences it. One
  // controller is enough here, with a lower size threshold than above, but only when the latency
  // register is past its limit.
  return jqh.overlay.owner && jqh.Read(memory_latency::kRegister) > memory_latency::kLongTimers &&
         IsHeavyMode(jqh.State(*jqh.overlay.owner).mode, {1600, 1200});
}

}  // namespace

void JqhReadOverlayDefaults(JqhObjectData& jqh) {
  // Each row is copied, so the replacements below alter this object's range and not the shared
  // table. They come before the registry check, which therefore judges a stored default by the
  // range in force.
  for (auto [control, defaultName, range] : kControls) {
    if (control == kBrightness && jqh.Has(JqhRule::kOldBrightnessRange)) range = kOldBrightnessRange;
    if (control == kGamma && jqh.Has(JqhRule::kOldGammaRange)) range = kOldGammaRange;
    if (const auto word = MpReadRegistryDword(*jqh.service, defaultName)) {
      const auto value = static_cast<int32_t>(*word);
      // Out-of-range or off-step defaults are ignored: a hue of 7 is not a multiple of 5, so 0
      // stays. The signed conversion lets a stored 0xFFFFFFFF count as -1.
      if (range.Contains(value) && value % range.step == 0) range.defaultValue = value;
    }
    jqh.overlay.ranges[static_cast<size_t>(control)] = range;
  }
}

// With the allocation hook on, the pass-through matrix is written whatever the settings are.
// Otherwise the component matrix applies only when the owner drives component video, and the
// desktop matrix serves the rest, including an overlay without an owner.
void JqhProgramOverlayCoefficients(const JqhObjectData& jqh) {
  const JqhOverlayState& overlay = jqh.overlay;
  if (jqh.Has(JqhHook::kOverlayAllocation)) {
    WriteMatrix(jqh, kPassThrough);
  } else if (!overlay.owner || !jqh.State(*overlay.owner).Drives(VOX_DISPLAY_CV)) {
    WriteMatrix(jqh, DesktopMatrix(overlay));
  } else if (const auto rows = ComponentMatrix(overlay, jqh.State(*overlay.owner).mode.height)) {
    WriteMatrix(jqh, *rows);
  }
}

void JqhSetOverlayBrightness(JqhObjectData& jqh, int32_t value) {
  const JqhFloat unit = jqh.Has(JqhRule::kOldBrightnessRange) ? JqhFloat(0.001) : JqhFloat(0.0025);
  jqh.overlay.brightness = Factor(jqh, kBrightness, value, unit);
  JqhProgramOverlayCoefficients(jqh);
}

// A steeper curve has room for the levels above white, so the gain gives way to them.
void JqhSetOverlayGamma(JqhObjectData& jqh, int32_t value) {
  const JqhFloat unit = jqh.Has(JqhRule::kOldGammaRange) ? JqhFloat(0.05) : JqhFloat(0.142857);
  const JqhFloat share = Factor(jqh, kGamma, value, unit);
  // Blends from a gain of 1 at share 0 to 1023 / (959 * 1.167808), about 0.913, at share 1. A
  // value of 3 in the newer range has a share of about 0.43 and a gain of about 0.963.
  jqh.overlay.gammaGain = JqhFloat(1.0) - share + share * kFullScale / (kPeakLevel * kLuminanceGain);
  JqhApplyOverlayGammaCurve(jqh, Clamped(jqh, kGamma, value));
  JqhProgramOverlayCoefficients(jqh);
}

void JqhSetOverlayContrast(JqhObjectData& jqh, int32_t percent) {
  jqh.overlay.contrast = Factor(jqh, kContrast, percent, 0.01);
  JqhProgramOverlayCoefficients(jqh);
}

void JqhSetOverlaySaturation(JqhObjectData& jqh, int32_t percent) {
  jqh.overlay.saturation = Factor(jqh, kSaturation, percent, 0.01);
  JqhProgramOverlayCoefficients(jqh);
}

void JqhSetOverlayHue(JqhObjectData& jqh, int32_t tenthsOfDegree) {
  const int32_t hue = Clamped(jqh, kHue, tenthsOfDegree);
  // The table covers only positive angles: the cosine is the same for both signs and the sine
  // changes sign. A hue of -45 uses entry 9 with its sine negated, and 47 also lands on entry 9
  // because the division drops the remainder.
  const Rotation& rotation = kHueRotations[(hue < 0 ? -hue : hue) / kHueStep];
  jqh.overlay.hueCosine = rotation.cosine;
  jqh.overlay.hueSine = hue < 0 ? -rotation.sine : rotation.sine;
  JqhProgramOverlayCoefficients(jqh);
}

void JqhSetOverlayAlpha(JqhObjectData& jqh, int32_t value) {
  using namespace crtc_merge;
  const int32_t alpha = Clamped(jqh, kAlpha, value);
  // Below 256 the value is encoded and global blending is turned on. At 256 the field is filled
  // with ones and the blending flag is left out.
  const uint32_t blending = alpha < kOpaque ? OverlayAlpha::Encode(alpha) | kGlobalAlpha : OverlayAlpha::kMask;
  jqh.Modify(kFirstCrtc.merge, OverlayAlpha::kMask | kMode, blending);
}

bool JqhAllocateOverlay(JqhObjectData& jqh, uint32_t controller, uint32_t sourceHeight, uint32_t modeWord) {
  jqh.overlay.owner = controller;
  jqh.overlay.ownerModeWord = modeWord;
  jqh.overlay.highDefinition = sourceHeight >= kHighDefinitionLines;
  JqhBlockHotKeys(jqh, HotKeyBlocker::kOverlay, true);
  // Comes after the owner is recorded, because the load test reads it. JqhFreeOverlay likewise
  // clears the owner before asking again.
  JqhUpdateOverlayPowerWorkaround(jqh);
  return true;
}

void JqhFreeOverlay(JqhObjectData& jqh, uint32_t) {
  JqhBlockHotKeys(jqh, HotKeyBlocker::kOverlay, false);
  jqh.overlay.owner.reset();
  JqhUpdateOverlayPowerWorkaround(jqh);
}

void JqhUpdateOverlayPowerWorkaround(const JqhObjectData& jqh) {
  if (!jqh.Has(JqhFeature::kOverlayPowerWorkaround)) return;
  const JqhPowerLevel* level = jqh.power.Find(jqh.power.current);
  // Heavy load turns the power-saving features off by passing an empty set. When the load eases,
  // the current level's own set is restored, but only if that level is known and includes dynamic
  // clocks; otherwise nothing is changed.
  if (IsUnderHeavyLoad(jqh)) {
    JqhSetPowerSaveFeatures(jqh, {});
  } else if (level != nullptr && level->features.Has(PowerSaveFeature::kDynamicClocks)) {
    JqhSetPowerSaveFeatures(jqh, level->features);
  }
}

}  // namespace zrv::mini
