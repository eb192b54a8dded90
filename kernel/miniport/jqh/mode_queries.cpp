// What VOX asks about modes while it builds its table, and the small settings that go with a mode.
#include <algorithm>
#include <array>

#include "kernel/miniport/jqh/mode_operations.h"
#include "kernel/miniport/jqh/object_slots.h"
#include "kernel/miniport/jqh/pixel_clock.h"
#include "kernel/miniport/jqh/timing_source.h"
#include "kernel/miniport/jqh/timing_tables.h"

namespace zrv::mini {
namespace {

// The startup walk offers depths in this order, and JqhValidateMode accepts no depth outside the
// list, so an entry added here changes both. 24 bits is absent.
constexpr std::array<uint32_t, 3> kDepths{8, 16, 32};

constexpr uint32_t kLimitedWidth = 2048;
constexpr uint32_t kMaxHorizontalTotal = 8199;
constexpr uint32_t kMaxVerticalTotal = 4096;

constexpr uint32_t kTileWidthBytes = 256;
constexpr uint32_t kTileHeightLines = 8;

// The pixel clock must stay within the PLL's highest output. On mobile chips, a row flagged both
// as a panel mode and as non-standard is offered only if the panel's list holds its size; a row
// with just one of the two flags needs no such match.
bool IsOfferedAtStart(const JqhObjectData& jqh, const ControllerTimingRow& row) {
  if (row.timing.pixelClock > jqh.pll.maxOutput) return false;
  const bool onlyForItsPanel = jqh.Has(JqhChipFlag::kMobile) && (row.timing.flags & timing_flag::kPanelMode) != 0 &&
                               (row.modeFlags & mode_flag::kNonStandard) != 0;
  return !onlyForItsPanel || jqh.panel.FindSize(row.width, row.height).has_value();
}

bool IsWidthAllowed(const JqhObjectData& jqh, uint32_t width) {
  return !jqh.Has(JqhFeature::kWidthLimit) || width <= kLimitedWidth;
}

// Both totals are inclusive bounds: a horizontal total of 8199 passes and 8200 fails. A timing
// without a raster is refused whatever its numbers.
bool FitsController(const JqhObjectData& jqh, const ControllerTiming& timing) {
  return timing.HasRaster() && timing.hTotal <= kMaxHorizontalTotal && timing.vTotal <= kMaxVerticalTotal &&
         IsWidthAllowed(jqh, timing.hDisplay);
}

}  // namespace

// Returns one mode per call and keeps its place in startupRow and startupDepth, so a caller starts
// with restart set and then calls until the answer is false. An offered row yields 8, 16 and 32
// bits on three successive calls before the walk moves to the next row. Once the rows run out,
// mode is left untouched.
bool JqhGetStartupMode(JqhObjectData& jqh, ControllerStartupMode& mode, bool restart) {
  if (restart) jqh.startupRow = jqh.startupDepth = 0;
  const auto rows = JqhBuiltInTimings();
  while (jqh.startupRow < rows.size() && !IsOfferedAtStart(jqh, rows[jqh.startupRow])) ++jqh.startupRow;
  if (jqh.startupRow == rows.size()) return false;

  const ControllerTimingRow& row = rows[jqh.startupRow];
  mode = {row.modeFlags, row.width, row.height, row.refresh, kDepths[jqh.startupDepth]};
  if (++jqh.startupDepth == kDepths.size()) {
    jqh.startupDepth = 0;
    ++jqh.startupRow;
  }
  return true;
}

bool JqhIsModeSupported(JqhObjectData&, const VoxModeRecord& mode) {
  return mode.bitsPerPixel != 24 && JqhFindBuiltInTiming(mode) != nullptr;
}

bool JqhValidateMode(const JqhObjectData& jqh, const VoxModeRecord& mode, const DisplayTimingRecords* displays) {
  if (std::ranges::find(kDepths, mode.bitsPerPixel) == kDepths.end() || !IsWidthAllowed(jqh, mode.width)) return false;
  // Without display records, depth and width alone decide.
  if (displays == nullptr) return true;

  const auto limits = JqhGetPllLimits(jqh);
  // If no PLL limits are found the ceiling becomes 0, so a record with a nonzero pixel clock does
  // not fit.
  const uint32_t maxClock = limits ? limits->maxOutput : 0;
  for (const DisplayTimingRecord& record : *displays) {
    const bool clockFits = record.timing.pixelClock <= maxClock;
    // A CRT or DFP record must fit both the PLL and the controller, and the first that does not
    // refuses the mode. A record for another display is judged by its clock and ends the loop,
    // unless it has neither a fitting clock nor a raster, in which case it is passed over.
    if ((record.displayType & (VOX_DISPLAY_CRT | VOX_DISPLAY_DFP)) != 0) {
      if (!clockFits || !FitsController(jqh, record.timing)) return false;
    } else if (clockFits || record.timing.HasRaster()) {
      return clockFits;
    }
  }
  return true;
}

bool JqhGetModeTiming(const JqhObjectData& jqh, const VoxModeRecord& mode, ControllerTiming& timing) {
  // A built-in row takes precedence. The BIOS is asked only for modes flagged as native timing,
  // and then for the LCD's timing; on failure the caller's timing is not written.
  if (const ControllerTimingRow* row = JqhFindBuiltInTiming(mode)) {
    timing = row->timing;
    return true;
  }
  if ((mode.flags & mode_flag::kNativeTiming) == 0) return false;
  const auto fromBios = JqhGetBiosModeTiming(jqh, mode, VOX_DISPLAY_LCD);
  if (fromBios) timing = ToControllerTiming(fromBios->timing);
  return fromBios.has_value();
}

void JqhGetCrtcTimings(const JqhObjectData& jqh, uint32_t controller, ControllerCrtcState& state) {
  const uint32_t horizontal = jqh.Read(Crtc(controller).hTotalDisplay);
  const uint32_t vertical = jqh.Read(Crtc(controller).vTotalDisplay);
  state = {
      .hTotal = crtc_horizontal::Total::Get(horizontal),
      .vTotal = crtc_vertical::Total::Get(vertical),
      .hDisplay = crtc_horizontal::Display::Get(horizontal),
      .vDisplay = crtc_vertical::Display::Get(vertical),
      .pixelClock = JqhGetPixelClock(jqh, controller),
  };
}

void JqhSetPanelSize(JqhObjectData& jqh, uint32_t width, uint32_t height, uint32_t displayType) {
  // These compare the whole word rather than test a bit, so a vector naming several displays, or
  // another display type, changes nothing.
  if (displayType == VOX_DISPLAY_DFP) jqh.dfpSize = {width, height};
  if (displayType == VOX_DISPLAY_DFP2) jqh.dfp2Size = {width, height};
}

void JqhGetDisplayStart(const JqhObjectData& jqh, uint32_t controller, ControllerDisplayStart& start) {
  const CrtcState& state = jqh.State(controller);
  // Assigning the whole structure also resets the tiling fields, which stay at their defaults when
  // the rule below is off. The line product adds one to the stored total: 799 at 60 Hz gives 800 *
  // 60 = 48000.
  start = {
      .offset = jqh.Read(Crtc(controller).offset) & jqh.offsetMask,
      .lineProduct = (state.timing.hTotal + 1) * state.mode.refresh,
  };
  if (!jqh.Has(JqhRule::kReportTiling)) return;
  const uint32_t control = jqh.Read(Crtc(controller).offsetControl);
  start.flags = (control & crtc_offset_control::kTiled) != 0 ? ControllerDisplayStart::kTiled : 0;
  start.tileWidth = kTileWidthBytes;
  start.tileHeight = kTileHeightLines;
  start.tileControl = crtc_offset_control::TileLine::Get(control);
}

void JqhGetDisplayOffsetRegisters(const JqhObjectData& jqh, uint32_t controller, uint32_t& x, uint32_t& y) {
  const uint32_t origin = jqh.Read(Crtc(controller).origin);
  x = crtc_origin::X::Get(origin);
  y = crtc_origin::Y::Get(origin);
}

void JqhSetDisplayOffsetRegisters(const JqhObjectData& jqh, uint32_t controller, uint32_t x, uint32_t y) {
  using namespace crtc_origin;
  jqh.Modify(Crtc(controller).origin, X::kMask | Y::kMask, X::Encode(x) | Y::Encode(y));
}

void JqhSetOffsetControlBits(const JqhObjectData& jqh, uint32_t controller, uint32_t value) {
  using namespace crtc_offset_control;
  jqh.Modify(Crtc(controller).offsetControl, TileLine::kMask, TileLine::Encode(value) | kTiled);
}

void JqhGetReducedBlankingRange(const JqhObjectData& jqh, AdjustmentRange& range) {
  // The default was fixed when the options were read, so switching the setting later does not move
  // it.
  range = OnOffRange(jqh.reducedBlankingByDefault);
}

// Changes only the rule and writes no register, unlike JqhSetCoherentMode, which updates the link
// at once.
void JqhSetReducedBlanking(JqhObjectData& jqh, int32_t on) { jqh.rules.Set(JqhRule::kInternalReduceBlanking, on != 0); }

void JqhGetCoherentModeRange(const JqhObjectData& jqh, AdjustmentRange& range) {
  range = OnOffRange(jqh.coherentByDefault);
}

void JqhSetCoherentMode(JqhObjectData& jqh, int32_t on) {
  jqh.coherent = on != 0;
  jqh.AssignBits(tmds_link::kRegister, tmds_link::kCoherentMode, jqh.coherent);
}

}  // namespace zrv::mini
