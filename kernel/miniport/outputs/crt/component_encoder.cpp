// The component encoder: its place in the pixel path, its syncs and its colour matrices.
#include <utility>

#include "kernel/miniport/jqh/soft_float.h"
#include "kernel/miniport/outputs/crt/component_video.h"

namespace zrv::mini {
namespace {

// ---- Matrices ----

// For each of Pr, Y and Pb: the weights of red, green and blue, and an offset.
using Coefficients = std::array<uint32_t, 12>;
// Y is the second row of four, so it starts at index 4, and its offset follows its three weights:
// 4 + 3 = 7.
constexpr size_t kLuminanceOffset = 7;

// The fields that a matrix register's pair of coefficients replaces, and where the second one starts.
struct MatrixLayout {
  uint32_t bits;
  unsigned secondShift;
};

// WriteMatrix shifts each first coefficient by the one kFirstShift, so the assertion stops the
// build if a first field starts at another bit. For the first register the mask comes to
// 0xFFF87FF8: bits 31 to 19 and bits 14 to 3.
template <typename First, typename Second>
constexpr MatrixLayout Pair() {
  static_assert(First::kShift == matrix_coefficient::First::kShift);
  return {First::kMask | Second::kMask, Second::kShift};
}

constexpr unsigned kFirstShift = matrix_coefficient::First::kShift;
// Entry i describes register i of either matrix and takes values 2i and 2i + 1 of a Coefficients
// array, so the registers, the layouts and the coefficients must keep the same order.
constexpr MatrixLayout kLayouts[] = {
    Pair<matrix_coefficient::FirstWide, matrix_coefficient::Second>(),  // Pr: red, on the diagonal, and green
    Pair<matrix_coefficient::First, matrix_coefficient::Offset>(),      // Pr: blue and the offset
    Pair<matrix_coefficient::First, matrix_coefficient::SecondWide>(),  // Y: red, and green on the diagonal
    Pair<matrix_coefficient::First, matrix_coefficient::Offset>(),      // Y: blue and the offset
    Pair<matrix_coefficient::First, matrix_coefficient::Second>(),      // Pb: red and green
    Pair<matrix_coefficient::FirstWide, matrix_coefficient::Offset>(),  // Pb: blue, on the diagonal, and the offset
};

// The weights on the diagonal have one bit more.
constexpr FixedFormat kDiagonal{13, 11};
// The second number counts the fraction bits: a weight of 0.5 * 0.6831 = 0.34155, times 2048, is
// stored as 699, or 0x2BB.
constexpr FixedFormat kWeight{12, 11};
// Offsets count in halves, so 512 * 0.6831 = 349.7 is also stored as 0x2BB.
constexpr FixedFormat kOffset{12, 1};

struct MaskedValue {
  uint32_t keep;
  uint32_t value;
};
using MatrixDefaults = std::array<MaskedValue, 6>;

constexpr MatrixDefaults kDesktopDefaults{{{0x00078007, 0x17406C88},
                                           {0xFC3FE400, 0x7C380400},
                                           {0x8E3F1BEF, 0x0E381BE8},
                                           {0x8577E230, 0x05700230},
                                           {0xF82FF09F, 0x78287098},
                                           {0x0007E000, 0x17400400}}};
constexpr MatrixDefaults kOverlayDefaults{{{0x00078007, 0x28B80000},
                                           {0x8007E22E, 0x0000022E},
                                           {0x800728BF, 0x000028B8},
                                           {0x8007E22E, 0x0000022E},
                                           {0x80078007, 0x00000000},
                                           {0x0007E000, 0x28B8022E}}};

// The Y offset, 0xEE8, is -280 in twelve-bit two's complement, or -140 in whole steps. That is
// kSyncLevel less 512 * 0.6987 = 357.7, so the entry fits a controller whose merge stage already
// adds the mid-scale offset.
constexpr Coefficients kStandardOverlay{0x2BB, 0xDB6, 0xF8E, 0x2BB, 0x1AC, 0x384,
                                        0x0A3, 0xEE8, 0xF14, 0xE31, 0x2BB, 0x2BB};
constexpr Coefficients kHighDefinitionOverlay{0x2BB, 0xDB5, 0xFC0, 0x2BB, 0x130, 0x3FF,
                                              0x067, 0xEE8, 0xF60, 0xDE5, 0x2BB, 0x2BB};
// This is kSyncLevel alone in half steps, 217.6 * 2 = 435, for when the merge stage adds nothing
// that has to be taken off again.
constexpr uint32_t kOverlayOffsetWithoutPedestal = 435;

struct Weights {
  JqhFloat red;
  JqhFloat green;
  JqhFloat blue;
};

// The weights of each chroma row cancel to within 0.0001, so a grey pixel leaves practically only
// the offset in Pr and Pb.
struct ColorStandard {
  Weights pr;
  Weights y;
  Weights pb;
};

// Rec. 601 and Rec. 709, scaled to video levels.
constexpr ColorStandard kStandardDefinition{
    {0.4379, -0.3667, -0.0712}, {0.2555, 0.5016, 0.0974}, {-0.1477, -0.2902, 0.4379}};
constexpr ColorStandard kHighDefinition{
    {0.4379, -0.3978, -0.0402}, {0.1817, 0.6111, 0.0617}, {-0.1003, -0.3376, 0.4379}};

// The shares of the DAC's range that the signals may use beside the sync.
constexpr JqhFloat kChromaSwing = 0.6831;
constexpr JqhFloat kLuminanceSwing = 0.6987;
constexpr JqhFloat kSyncLevel = 217.6;
constexpr JqhFloat kFullScale = 1023.0;
constexpr JqhFloat kMidScale = 512.0;
constexpr JqhFloat kBlackLevel = 64.0;

// The tables list the bits to keep while Modify takes the bits to clear, hence the complement.
void Apply(const CrtObjectData& crt, ChipRegister reg, MaskedValue change) {
  crt.Modify(reg, ~change.keep, change.value);
}

void WriteDefaults(const CrtObjectData& crt, const MatrixRegisters& matrix, const MatrixDefaults& defaults) {
  for (size_t i = 0; i < matrix.size(); ++i) Apply(crt, matrix[i], defaults[i]);
}

// Nothing here masks the values, so each must already fit its field or it spills into its
// neighbour. With 0x2BB and 0xDB6 the first register gets 0x15D80000 | 0x6DB0 = 0x15D86DB0.
void WriteMatrix(const CrtObjectData& crt, const MatrixRegisters& matrix, const Coefficients& values) {
  for (size_t i = 0; i < matrix.size(); ++i) {
    crt.Modify(matrix[i], kLayouts[i].bits,
               values[2 * i] << kFirstShift | values[2 * i + 1] << kLayouts[i].secondShift);
  }
}

// The answer comes from the register, not from stored state, so RoutePixels must have set or
// cleared the bit before a matrix is computed.
bool MergeAddsOffset(const CrtObjectData& crt) {
  return crt.AnySet(Crtc(crt.controller).merge, crtc_merge::kLuminanceOffset);
}

bool HasMatrices(const CrtObjectData& crt) {
  return crt.caps.Any({CrtCap::kExternalEncoderMatrix, CrtCap::kInternalEncoderMatrix});
}

// Recomputes the whole matrix from the stored mode, contrast, saturation and brightness, so a
// change to one setting needs no knowledge of the others.
void WriteDesktopMatrix(const CrtObjectData& crt) {
  const ComponentVideoState& state = crt.component;
  const auto& [pr, y, pb] = IsStandardDefinition(state.mode) ? kStandardDefinition : kHighDefinition;
  // Contrast and saturation are both percentages, hence the 10000. The defaults 90 and 100 give
  // 0.9 * 0.6831 = 0.6148, and the Pr weight of red becomes 0.4379 * 0.6148 = 0.2692, stored as
  // 551.
  const JqhFloat chroma = JqhFloat::FromInteger(state.contrast * state.saturation) * kChromaSwing / 10000.0;
  const JqhFloat luminance = JqhFloat::FromInteger(state.contrast) * kLuminanceSwing / 100.0;
  // Brightness 100 lifts black by half of the full scale. At brightness 0 black is 64, which gives
  // a Y offset of 64 * 0.6987 + 217.6 = 262.3; if the merge stage adds 512, black is -448 and the
  // offset is -95.4.
  const JqhFloat black = kFullScale * (JqhFloat::FromInteger(state.brightness) / 200.0) + kBlackLevel -
                         (MergeAddsOffset(crt) ? kMidScale : JqhFloat{});
  const uint32_t chromaOffset = (kMidScale * kChromaSwing).ToRegister(kOffset);

  WriteMatrix(crt, kComponentMatrix,
              {
                  (pr.red * chroma).ToRegister(kDiagonal),
                  (pr.green * chroma).ToRegister(kWeight),
                  (pr.blue * chroma).ToRegister(kWeight),
                  chromaOffset,
                  (y.red * luminance).ToRegister(kWeight),
                  (y.green * luminance).ToRegister(kDiagonal),
                  (y.blue * luminance).ToRegister(kWeight),
                  (black * kLuminanceSwing + kSyncLevel).ToRegister(kOffset),
                  (pb.red * chroma).ToRegister(kWeight),
                  (pb.green * chroma).ToRegister(kWeight),
                  (pb.blue * chroma).ToRegister(kDiagonal),
                  chromaOffset,
              });
}

void WriteOverlayMatrix(const CrtObjectData& crt) {
  if (!HasMatrices(crt)) return;
  Coefficients values = IsStandardDefinition(crt.component.mode) ? kStandardOverlay : kHighDefinitionOverlay;
  // The array is a copy, so replacing its Y offset leaves the constant table untouched.
  if (!MergeAddsOffset(crt)) values[kLuminanceOffset] = kOverlayOffsetWithoutPedestal;
  WriteMatrix(crt, kOverlayMatrix, values);
}

// ---- The path and the syncs ----

void RoutePixels(const CrtObjectData& crt, bool component) {
  if (!crt.Has(CrtCap::kInternalEncoderMatrix)) {
    using namespace output_select;
    crt.Modify(kRegister, kTransformSource | kPrimaryDacComponent, component ? kPrimaryDacComponent : 0);
  }
  // These settings belong to the primary DAC, so they stay alone when the encoder sits on the
  // second one.
  if (!crt.componentOnSecondDac) {
    using namespace primary_dac;
    crt.Modify(kRegister, kComponentRange, component ? kComponentRange : kRangeHigh);
    crt.Modify(dac_macro::kRegister, dac_macro::kWhiteLevel,
               component ? dac_macro::kComponentLevel : dac_macro::kRgbLevel);
  }
  const ChipRegister merge = Crtc(crt.controller).merge;
  // RGB clears the offset unconditionally. Component sets it only while the first controller's
  // merge mode is on, and otherwise leaves the bit as it was.
  if (!component) {
    crt.ClearBits(merge, crtc_merge::kLuminanceOffset);
  } else if (crt.AnySet(kFirstCrtc.merge, crtc_merge::kMode)) {
    crt.SetBits(merge, crtc_merge::kLuminanceOffset);
  }
}

void WriteSyncShape(const CrtObjectData& crt) {
  constexpr ChipRegister kSyncControl{0xDC0};
  constexpr ChipRegister kSyncPosition{0xDC4};
  constexpr ChipRegister kSyncKind{0xDC8};
  constexpr ChipRegister kSyncWidths{0xDCC};
  constexpr uint32_t kInsertSync = 0x11;
  using LineStart = BitField<11, 0>;
  using PulseSpacing = BitField<27, 16>;
  using Kind = BitField<7, 0>;
  constexpr uint32_t kBiLevel = 3;
  constexpr uint32_t kTriLevel = 5;
  // Two ten-bit fields are replaced, at bits 0 and 16: 100 and 111 for standard definition, 105
  // and 105 for high definition.
  constexpr uint32_t kKeptOfWidths = 0xFC00FC00;
  constexpr uint32_t kStandardWidths = 0x006F0064;
  constexpr uint32_t kHighDefinitionWidths = 0x00690069;
  constexpr std::pair<ChipRegister, MaskedValue> kSyncLevels[] = {
      {{0xDD0}, {0xFC57FC00, 0x00570000}},
      {{0xDD4}, {0xFE64FE0C, 0x0264020C}},
      {{0xDD8}, {0xFD5EFD06, 0x015E0106}},
  };

  const VoxModeRecord& mode = crt.component.mode;
  const bool standard = IsStandardDefinition(mode);
  // An interlaced raster has a pulse on every half line.
  const uint32_t spacing = (mode.flags & mode_flag::kInterlaced) != 0 ? mode.width / 2 - 1 : mode.width;
  crt.Write(kSyncControl, kInsertSync);
  // Only the spacing is encoded, so the line start becomes 0. A width of 1920 gives 1920 / 2 - 1 =
  // 959 when interlaced; a progressive 1280 gives 1280.
  crt.Modify(kSyncPosition, LineStart::kMask | PulseSpacing::kMask, PulseSpacing::Encode(spacing));
  crt.WriteField<Kind>(kSyncKind, standard ? kBiLevel : kTriLevel);
  Apply(crt, kSyncWidths, {kKeptOfWidths, standard ? kStandardWidths : kHighDefinitionWidths});
  for (const auto& [reg, change] : kSyncLevels) Apply(crt, reg, change);
}

// Any format but kComponent takes the RGB path, including the initial 0. RoutePixels has to come
// first, because both component matrices depend on the merge bit that it leaves.
void SwitchPath(const CrtObjectData& crt, uint32_t format) {
  const bool component = format == cv_signal_format::kComponent;
  RoutePixels(crt, component);
  WriteSyncShape(crt);
  if (component) {
    WriteDesktopMatrix(crt);
    WriteOverlayMatrix(crt);
  } else {
    WriteDefaults(crt, kComponentMatrix, kDesktopDefaults);
    WriteDefaults(crt, kOverlayMatrix, kOverlayDefaults);
  }
}

// The primary DAC is routed from crt.controller, so that field must be current before the DAC is
// switched on.
void SwitchDac(const CrtObjectData& crt, bool on) {
  if (crt.componentOnSecondDac) {
    CrtSetSecondDacPower(crt, on);
  } else {
    CrtSetPrimaryDacPower(crt, crt.controller, on);
  }
}

// The setting is a reference into crt.component, so it must be stored before the matrix is
// recomputed from there. A contrast of 250, for example, is stored as 90.
void SetColor(CrtObjectData& crt, int32_t& setting, const AdjustmentRange& range, int32_t value) {
  setting = range.Contains(value) ? value : range.defaultValue;
  WriteDesktopMatrix(crt);
}

}  // namespace

// Only the DAC is switched here; the pixel path stays as it was until a power state or a signal
// format is set.
void CvEnableOutput(CrtObjectData& crt, uint32_t controller) {
  crt.controller = controller;
  SwitchDac(crt, true);
}

// The path returns to RGB but signalFormat keeps its value, so a later CvSetPowerState with kOn
// brings the chosen format back.
void CvDisableOutput(CrtObjectData& crt, uint32_t) {
  SwitchDac(crt, false);
  SwitchPath(crt, cv_signal_format::kRgb);
}

// Low-power states leave the path alone, and a state that is neither on nor low-power changes
// nothing.
void CvSetPowerState(CrtObjectData& crt, uint32_t state) {
  if (state == dpms_state::kOn) {
    SwitchDac(crt, true);
    SwitchPath(crt, crt.component.signalFormat);
  } else if (IsLowPowerState(state)) {
    SwitchDac(crt, false);
  }
}

void CvSetSignalFormat(CrtObjectData& crt, int32_t format) {
  crt.component.signalFormat = format;
  SwitchPath(crt, crt.component.signalFormat);
}

void CvSetBrightness(CrtObjectData& crt, int32_t value) {
  SetColor(crt, crt.component.brightness, ComponentVideoState::kBrightnessRange, value);
}

void CvSetSaturation(CrtObjectData& crt, int32_t value) {
  SetColor(crt, crt.component.saturation, ComponentVideoState::kSaturationRange, value);
}

void CvSetContrast(CrtObjectData& crt, int32_t value) {
  // Without a matrix the value is dropped, not stored for later.
  if (HasMatrices(crt)) SetColor(crt, crt.component.contrast, ComponentVideoState::kContrastRange, value);
}

}  // namespace zrv::mini
