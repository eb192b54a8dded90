/*
 * Reads from the registry what was chosen for a display's monitor, keeps it in the display's
 * record, and tests modes against it. Text values are narrowed, split at commas and parsed
 * strictly, so a malformed one is dropped whole. Rates are held in thousandths, which lets
 * decimals be compared as integers, and a limit of 0 is no limit. VoxMonitorAllowsMode works from
 * the record, so it reflects the key as VoxReadMonitorKey last found it.
 */
#include "kernel/miniport/vox/monitor_key.h"

#include <array>
#include <charconv>

#include "kernel/miniport/jqh/display_types.h"
#include "kernel/miniport/vox/edid_modes.h"
#include "kernel/miniport/vox/registry.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kThousand = 1000;
// Wide text of a size, or of the four rates and two polarities of a mode line, and its end.
constexpr size_t kLongestText = 64;

// The analogue monitor's key is the first; the panel's or the television's the second.
uint32_t MonitorKeyDigit(const VoxDisplayRecord& display) { return display.IsA(kAnalogDisplays) ? 0 : 1; }

// A number with up to three decimals, as thousandths.
std::optional<uint32_t> ParseThousandths(std::string_view text) {
  // This bound keeps the scaling below in 32 bits: the largest result is 1,000,000,999.
  constexpr uint32_t kLargest = 1'000'000;
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
  // The conversion stops at the first character that is not a digit, so its end must be the end of
  // the text; otherwise "31x" would pass as 31.
  if (whole.empty() || error != std::errc{} || end != whole.data() + whole.size() || value > kLargest) {
    return std::nullopt;
  }
  value *= kThousand;
  if (point == std::string_view::npos) return value;
  const std::string_view decimals = text.substr(point + 1);
  if (decimals.empty() || decimals.size() > 3) return std::nullopt;
  uint32_t scale = kThousand;
  for (const char digit : decimals) {
    if (digit < '0' || digit > '9') return std::nullopt;
    // Each digit weighs a tenth of the one before. For "31.46", 31000 gains 4 x 100 and 6 x 10,
    // which makes 31460.
    scale /= 10;
    value += static_cast<uint32_t>(digit - '0') * scale;
  }
  return value;
}

std::optional<RateRange> ParseRange(std::string_view text) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<uint32_t> low = ParseThousandths(text.substr(0, dash));
  const std::optional<uint32_t> high = ParseThousandths(text.substr(dash + 1));
  // Equal ends are allowed, for a monitor with one fixed rate.
  if (!low || !high || *low > *high) return std::nullopt;
  return RateRange{*low, *high};
}

// Splits off the text before the first comma.
std::string_view TakeField(std::string_view& text) {
  const size_t comma = text.find(',');
  const std::string_view field = text.substr(0, comma);
  // After the last field the text is empty, so taking one more yields an empty field, which the
  // parsers refuse.
  text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  return field;
}

// The value as narrow text; nothing when it is missing, too long or not text.
std::optional<std::array<char, kLongestText>> ReadText(VoxInstance& vox, const ValueName& name) {
  std::array<char16_t, kLongestText> wide{};
  const uint32_t length = VoxReadValue(*vox.service, name.Text(), BytesOf(wide));
  if (length == 0 || length % sizeof(char16_t) != 0) return std::nullopt;
  std::array<char, kLongestText> narrow{};
  // The last element is never written and stays zero. Callers pass the array on as a terminated
  // string, so at most 63 characters are kept.
  for (size_t i = 0; i + 1 < wide.size() && wide[i] != 0; ++i) {
    if (wide[i] > 0x7F) return std::nullopt;
    narrow[i] = static_cast<char>(wide[i]);
  }
  return narrow;
}

std::optional<uint32_t> ReadDword(VoxInstance& vox, const ValueName& name) {
  return VoxReadRecord<uint32_t>(*vox.service, name.Text());
}

ChosenMonitor ReadChosenMonitor(VoxInstance& vox, const VoxDisplayRecord& display) {
  using enum ChosenMonitor::Choice;
  const uint32_t digit = MonitorKeyDigit(display);
  ChosenMonitor chosen{};
  // A missing value leaves the limits on. When they are off, the rest of the key is not read and
  // the record holds no limits.
  if (ReadDword(vox, ValueName("Mon000", digit, "\\DisableSettings")).value_or(0) != 0) {
    chosen.choice = kLimitsOff;
    return chosen;
  }
  // Without this value the monitor counts as detected.
  chosen.choice = ReadDword(vox, ValueName("Mon000", digit, "\\Autodetect")).value_or(1) != 0 ? kDetected : kByHand;

  const auto size = ReadText(vox, ValueName("Mon000", digit, "\\MaxResolution"));
  const std::optional<ModeLimit> largest = size ? VoxParseMaxResolution(size->data()) : std::nullopt;
  // The key of the rates is named by the size, so without a size there are no rates to look for
  // either.
  if (!largest) return chosen;
  chosen.largest = *largest;
  // The model's INF gives the rates of its largest size in the key named for it.
  const auto line =
      ReadText(vox, ValueName("Mon000", digit, "\\MODES\\", largest->width, ",", largest->height, "\\Mode1"));
  // A missing or malformed line leaves the rates unset but keeps the size as a limit.
  if (const std::optional<ModeRanges> ranges = line ? VoxParseModeRanges(line->data()) : std::nullopt) {
    chosen.minLineRate = ranges->horizontal.low;
    chosen.maxLineRate = ranges->horizontal.high;
    chosen.minFrameRate = ranges->vertical.low;
    chosen.maxFrameRate = ranges->vertical.high;
  }
  return chosen;
}

bool WithinUserLimits(const VoxDisplayRecord& display, const VoxModeRecord& mode) {
  const MonitorLimits& limits = display.DisplayLimits;
  if (!display.flags.Has(DisplayFlag::kUserLimits) || limits.enabled == 0) return true;
  const ModeLimit& most = limits.maximum;
  // Each field limits by itself: a maximum of 1280x1024 with refresh 0 allows those sizes at any
  // refresh.
  return (most.width == 0 || mode.width <= most.width) && (most.height == 0 || mode.height <= most.height) &&
         (most.refresh == 0 || mode.refresh <= most.refresh);
}

bool WithinModel(VoxInstance& vox, const VoxDisplayRecord& display, const VoxModeRecord& mode) {
  const ChosenMonitor& model = display.chosenMonitor;
  // The refresh is brought to the thousandths of the model's rates, so 75 Hz becomes 75000. It is
  // widened first because the product could overflow 32 bits.
  const uint64_t frameRate = uint64_t{mode.refresh} * kThousand;
  // The lowest frame rate counts only when there is a highest one.
  if ((model.largest.width != 0 && mode.width > model.largest.width) ||
      (model.largest.height != 0 && mode.height > model.largest.height) ||
      (model.maxFrameRate != 0 && (frameRate < model.minFrameRate || frameRate > model.maxFrameRate))) {
    return false;
  }
  return VoxCheckHorizontalRate(vox, display.Type(), model.minLineRate, model.maxLineRate, mode);
}

bool SaysItsRanges(const VoxDisplayRecord& display) {
  return display.HasEdid() && display.EdidInfo.flags.Has(EdidFlag::kRangeLimits);
}

bool WithinEdidRanges(VoxInstance& vox, const VoxDisplayRecord& display, const VoxModeRecord& mode) {
  const EdidInfo& info = display.EdidInfo;
  if (vox.rules[VOXRULE_DISABLEMONITORRANGELIMIT]) return true;
  // The EDID's line rates are scaled to thousandths for the same check that the model's rates go
  // through. For the monitor range, any verdict but kOutside passes.
  return VoxCheckHorizontalRate(vox, display.Type(), info.minHorizontal * kThousand, info.maxHorizontal * kThousand,
                                mode) &&
         VoxCheckMonitorRange(vox, display.Type(), info, mode) != RangeVerdict::kOutside;
}

}  // namespace

std::optional<ModeRanges> VoxParseModeRanges(std::string_view text) {
  // TakeField shortens the text, so the order of these two calls decides which range is which.
  // Fields after the second, such as the polarities, are not looked at.
  const std::optional<RateRange> horizontal = ParseRange(TakeField(text));
  const std::optional<RateRange> vertical = ParseRange(TakeField(text));
  if (!horizontal || !vertical) return std::nullopt;
  return ModeRanges{*horizontal, *vertical};
}

std::optional<ModeLimit> VoxParseMaxResolution(std::string_view text) {
  uint32_t width = 0;
  uint32_t height = 0;
  const std::string_view first = TakeField(text);
  const auto parse = [](std::string_view field, uint32_t& value) {
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return !field.empty() && error == std::errc{} && end == field.data() + field.size() && value != 0;
  };
  // The height must be all that is left after the first comma, so "1280,1024,60" is refused, and
  // so is a zero on either side.
  if (!parse(first, width) || !parse(text, height)) return std::nullopt;
  return ModeLimit{width, height, 0};
}

bool VoxReadMonitorKey(VoxInstance& vox, VoxDisplayRecord& display) {
  const ChosenMonitor chosen = ReadChosenMonitor(vox, display);
  // The whole record is compared, so a change of the choice alone is reported even when the limits
  // are the same.
  if (chosen == display.chosenMonitor) return false;
  display.chosenMonitor = chosen;
  return true;
}

bool VoxMonitorAllowsMode(VoxInstance& vox, const VoxDisplayRecord& display, const VoxModeRecord& mode) {
  using enum ChosenMonitor::Choice;
  // This comes before the choice is looked at, so kLimitsOff lifts the limits of the model and the
  // EDID but not those set for the display.
  if (!WithinUserLimits(display, mode)) return false;
  switch (display.chosenMonitor.choice) {
    case kLimitsOff: return true;
    case kByHand: return WithinModel(vox, display, mode);
    case kDetected:
      // A detected monitor says for itself what it takes; the model found for it may be only the generic one.
      return SaysItsRanges(display) ? WithinEdidRanges(vox, display, mode) : WithinModel(vox, display, mode);
  }
  return true;
}

}  // namespace zrv::mini
