#include "kernel/miniport/jqh/bios_tables.h"

#include <algorithm>
#include <array>

#include "common/bit_field.h"
#include "kernel/miniport/jqh/timing_tables.h"

namespace zrv::mini {
namespace {

constexpr uint8_t kFirstUsableHeaderRevision = 2;
constexpr uint8_t kFirstUsableTmdsRevision = 4;

constexpr std::array<uint8_t, kRefreshCodeCount> kRefreshOfCode{50, 56,  60,  67,  70,  72,  75,  76, 85,
                                                                90, 100, 120, 140, 150, 160, 200, 40, 30};

#pragma pack(push, 1)
struct PanelTableImage {
  uint8_t identification[25];
  uint16_t width;
  uint16_t height;
  uint16_t type;
  uint8_t reserved31[4];
  uint8_t format;
  uint8_t reserved36;
  uint8_t refreshMaskHigh;
  uint16_t spreadPointer;
  uint8_t reserved40[4];
  uint16_t powerDelayMs;
  uint16_t referenceDivider;
  uint8_t postDividerCode;
  uint16_t feedbackDivider;
  uint8_t clockFlags;
  uint16_t spreadAmount;
  uint8_t reserved54[7];
  uint8_t panelFlags;
  uint16_t refreshMaskLow;
};
static_assert(sizeof(PanelTableImage) == 64);  // The list of mode pointers follows.

struct RasterImage {
  uint16_t hTotal;
  uint16_t hDisplay;
  uint16_t hSyncStart;
  uint8_t hSyncWidth;
  uint16_t vTotal;
  uint16_t vDisplay;
  uint16_t vSync;
};

struct PanelModeImage {
  uint16_t width;
  uint16_t scanLines;
  uint8_t flags;
  uint16_t expandedPointer;
  uint16_t expandedWithCrtPointer;
  uint16_t pixelClock;
  uint8_t reserved11[6];
  RasterImage raster;
  uint8_t reserved30;
};
static_assert(sizeof(PanelModeImage) == 31);

struct ExpandedModeImage {
  RasterImage raster;
  uint8_t reserved13;
  uint16_t hStretch;
  uint16_t vStretch;
  uint8_t reserved18[14];
};
static_assert(sizeof(ExpandedModeImage) == 32);

struct SpreadImage {
  uint8_t reserved;
  uint8_t rate;
  uint8_t step;
};
#pragma pack(pop)

namespace panel_flags {
constexpr uint8_t kLvds = 0x01;
using RefreshCodeHigh = BitField<3, 3>;
using RefreshCodeLow = BitField<7, 4>;
}  // namespace panel_flags

namespace mode_flags {
constexpr uint8_t kUsable = 0x02;
constexpr uint8_t kHasCrtTiming = 0x08;
}  // namespace mode_flags

namespace raster {
using Characters = BitField<8, 0>;
using Border = BitField<15, 10>;
using SyncPixel = BitField<11, 9>;
using SyncAdjust = BitField<15, 12>;
using HSyncWidth = BitField<5, 0>;
using Lines = BitField<10, 0>;
using VSyncWidth = BitField<15, 11>;
}  // namespace raster

using WideStretch = BitField<11, 0>;
using NarrowStretch = BitField<10, 0>;
constexpr unsigned kNarrowStretchShift = 2;

BiosReader IfRevisionAtLeast(BiosReader table, uint8_t revision) {
  return table.Byte(0).value_or(0) >= revision ? table : BiosReader{};
}

CrtcRegisterTiming Decode(const RasterImage& image, uint32_t pixelClock) {
  return {
      .hTotal = raster::Characters::Get(image.hTotal),
      .hDisplay = raster::Characters::Get(image.hDisplay),
      .hSyncStart = raster::Characters::Get(image.hSyncStart),
      .hSyncStartPixel = raster::SyncPixel::Get(image.hSyncStart),
      .hSyncWidth = raster::HSyncWidth::Get(image.hSyncWidth),
      .vTotal = raster::Lines::Get(image.vTotal),
      .vDisplay = raster::Lines::Get(image.vDisplay),
      .vSyncStart = raster::Lines::Get(image.vSync),
      .vSyncWidth = raster::VSyncWidth::Get(image.vSync),
      .pixelClock = pixelClock,
      .hBorderA = raster::Border::Get(image.hTotal),
      .hBorderB = raster::Border::Get(image.hTotal),
      .panelSyncAdjust = raster::SyncAdjust::Get(image.hSyncStart),
  };
}

}  // namespace

BiosReader JqhBiosHeader(const AdapterInfoRecord& adapter) {
  return IfRevisionAtLeast(adapter.BiosHeader, kFirstUsableHeaderRevision);
}

BiosReader JqhFindBiosTmdsTable(const AdapterInfoRecord& adapter) {
  return IfRevisionAtLeast(adapter.BiosHeader.Follow(display_bios_pointer::kTmdsTable), kFirstUsableTmdsRevision);
}

BiosReader JqhFindPowerGpioList(const AdapterInfoRecord& adapter, PowerGpioLink link) {
  const BiosReader table = JqhBiosHeader(adapter).Follow(display_bios_pointer::kPowerAndGpio);
  return IfRevisionAtLeast(table, link.sinceRevision).Follow(link.pointer);
}

uint32_t JqhRefreshFromCode(uint32_t code) { return code < kRefreshOfCode.size() ? kRefreshOfCode[code] : 0; }

std::optional<uint32_t> JqhRefreshToCode(uint32_t refresh) {
  const auto entry = std::ranges::find(kRefreshOfCode, refresh);
  if (entry == kRefreshOfCode.end()) return std::nullopt;
  return static_cast<uint32_t>(entry - kRefreshOfCode.begin());
}

BiosPanelInfo JqhReadBiosPanelInfo(const AdapterInfoRecord& adapter) {
  const BiosReader table = JqhBiosHeader(adapter).Follow(display_bios_pointer::kPanelInfo);
  const auto image = table.Get<PanelTableImage>(0);
  if (!image) return {};

  const uint32_t refreshCode =
      panel_flags::RefreshCodeHigh::Get(image->panelFlags) << 4 | panel_flags::RefreshCodeLow::Get(image->panelFlags);
  BiosPanelInfo panel{
      .table = table,
      .width = image->width,
      .height = image->height,
      .type = image->type,
      .format = image->format,
      .clockFlags = image->clockFlags,
      .lvds = (image->panelFlags & panel_flags::kLvds) != 0,
      .refresh = JqhRefreshFromCode(refreshCode),
      .refreshMask = uint32_t{image->refreshMaskHigh} << 16 | image->refreshMaskLow,
      .powerDelayMs = image->powerDelayMs,
      .referenceDivider = image->referenceDivider,
      .feedbackDivider = image->feedbackDivider,
      .postDivider =
          pixel_pll_dividers::kPostDividerOfCode[image->postDividerCode & pixel_pll_dividers::PostCode::kMax],
      .spreadAmount = image->spreadAmount,
  };
  if (const auto spread = table.Table(image->spreadPointer).Get<SpreadImage>(0)) {
    panel.spreadRate = spread->rate;
    panel.spreadStep = spread->step;
  }
  return panel;
}

bool BiosPanelInfo::AcceptsRefresh(uint32_t rate) const {
  const auto code = JqhRefreshToCode(rate);
  return code && (refreshMask >> *code & 1) != 0;
}

std::optional<BiosPanelMode> BiosPanelInfo::ModeAt(uint32_t index) const {
  if (index >= kMaxModes) return std::nullopt;
  const auto image = table.Follow(sizeof(PanelTableImage) + index * sizeof(uint16_t)).Get<PanelModeImage>(0);
  if (!image) return std::nullopt;
  const bool hasCrtTiming = (image->flags & mode_flags::kHasCrtTiming) != 0;
  return BiosPanelMode{
      .width = image->width,
      .scanLines = image->scanLines,
      .usable = (image->flags & mode_flags::kUsable) != 0,
      .centred = Decode(image->raster, image->pixelClock),
      .expanded = table.Table(image->expandedPointer),
      .expandedWithCrt = hasCrtTiming ? table.Table(image->expandedWithCrtPointer) : BiosReader{},
  };
}

std::optional<BiosPanelMode> BiosPanelInfo::FindSize(uint32_t modeWidth, uint32_t modeHeight) const {
  for (uint32_t index = 0; const auto entry = ModeAt(index); ++index) {
    if (entry->usable && entry->width == modeWidth && entry->scanLines == ScanLines(modeWidth, modeHeight))
      return entry;
  }
  return std::nullopt;
}

std::optional<BiosPanelMode> BiosPanelInfo::FindMode(const VoxModeRecord& mode) const {
  if (mode.width > width || mode.height > height || !AcceptsRefresh(mode.refresh)) return std::nullopt;
  return FindSize(mode.width, mode.height);
}

std::optional<CrtcRegisterTiming> BiosPanelInfo::ExpandedTiming(const BiosPanelMode& mode, bool withCrt) const {
  const BiosReader& source = withCrt && mode.expanded && mode.expandedWithCrt ? mode.expandedWithCrt : mode.expanded;
  const auto image = source.Get<ExpandedModeImage>(0);
  if (!image) return std::nullopt;
  CrtcRegisterTiming timing = Decode(image->raster, mode.centred.pixelClock);
  timing.hStretch = image->hStretch;
  timing.vStretch = (format & kWideVerticalStretch) != 0 ? WideStretch::Get(image->vStretch)
                                                         : NarrowStretch::Get(image->vStretch) << kNarrowStretchShift;
  return timing;
}

}  // namespace zrv::mini
