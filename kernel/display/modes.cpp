/*
 * Lists the miniport's display modes, picks one for a DEVMODEW request, sets it and loads
 * palettes. DrvGetModes and DdSelectMode each read a fresh ModeList, and nothing is kept between
 * calls. A caller selects a mode first and then passes it to DdSetMode inside a SetModeRequest.
 * Failures show as an empty list, an empty optional, zero controllers or false.
 */
#include "kernel/display/modes.h"

#include <ntddvdeo.h>

#include <algorithm>
#include <array>

#include "common/ioctl_codes.h"
#include "kernel/display/object_list.h"

namespace zrv::disp {
namespace {

constexpr uint32_t kPaletteEntries = 256;
constexpr uint32_t kDefaultRefreshRequest = 1;

class ModeList {
 public:
  // Asks for the count, then for a table of that capacity. If either request or the allocation
  // fails, the list stays empty.
  explicit ModeList(Miniport miniport) {
    uint32_t capacity = 0;
    if (!miniport.Query(IOCTL_ZRV_GET_MODE_COUNT, capacity) || !storage_.Reset(capacity)) return;
    DWORD bytes = 0;
    if (miniport.Control(IOCTL_ZRV_GET_MODE_TABLE, std::as_bytes(std::span(&capacity, 1)),
                         std::as_writable_bytes(storage_.Elements()), &bytes) == NO_ERROR) {
      // Only the records that the miniport really wrote are listed, which may be fewer than the
      // capacity.
      modes_ = storage_.Elements().first(bytes / sizeof(VoxModeRecord));
    }
  }

  std::span<const VoxModeRecord> Modes() const { return modes_; }

 private:
  EngineArray<VoxModeRecord> storage_;
  // Points into storage_, so it is valid only as long as this list lives.
  std::span<const VoxModeRecord> modes_;
};

DEVMODEW Describe(const VoxModeRecord& mode) {
  DEVMODEW description{};
  description.dmSize = sizeof description;
  description.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  description.dmBitsPerPel = mode.bitsPerPixel;
  description.dmPelsWidth = mode.width;
  description.dmPelsHeight = mode.height;
  description.dmDisplayFrequency = mode.refresh;
  return description;
}

uint32_t TrySetMode(Miniport miniport, const SetModeRequest& request) {
  uint32_t controllers = 0;
  return miniport.Exchange(IOCTL_ZRV_SET_MODE, request, controllers) ? controllers : 0;
}

}  // namespace

// Without a buffer this answers the bytes needed for all modes; with one, the bytes written. Only
// whole records are written, so room for two and a half gives two.
ULONG DrvGetModes(HANDLE miniport, ULONG size, DEVMODEW* modes) {
  const ModeList list{Miniport(miniport)};
  std::span<const VoxModeRecord> listed = list.Modes();
  if (modes != nullptr) {
    listed = listed.first(std::min(listed.size(), size / sizeof(DEVMODEW)));
    std::ranges::transform(listed, modes, Describe);
  }
  return static_cast<ULONG>(listed.size() * sizeof(DEVMODEW));
}

std::optional<VoxModeRecord> DdSelectMode(Miniport miniport, const DEVMODEW& request) {
  VoxModeRecord wanted{};
  if (!miniport.Query(IOCTL_ZRV_GET_CURRENT_MODE, wanted)) return std::nullopt;
  if (request.dmPelsWidth != 0) wanted.width = request.dmPelsWidth;
  if (request.dmPelsHeight != 0) wanted.height = request.dmPelsHeight;
  if (request.dmBitsPerPel != 0) wanted.bitsPerPixel = request.dmBitsPerPel;
  // Both 0 and 1 leave the rate open; wanted then keeps the current mode's rate as the preferred
  // one.
  const bool anyRefresh = request.dmDisplayFrequency <= kDefaultRefreshRequest;
  if (!anyRefresh) wanted.refresh = request.dmDisplayFrequency;

  std::optional<VoxModeRecord> atAnotherRefresh;
  for (const ModeList list(miniport); const VoxModeRecord& mode : list.Modes()) {
    if (mode.width != wanted.width || mode.height != wanted.height || mode.bitsPerPixel != wanted.bitsPerPixel)
      continue;
    if (mode.refresh == wanted.refresh) return mode;
    // The first mode of the right size is only a fallback, as a later one may match the rate. With
    // 60 Hz current and an open rate, a list of 75 and 60 gives 60, and a list of 75 and 85 gives
    // 75. A rate that was asked for explicitly gets no fallback.
    if (anyRefresh && !atAnotherRefresh) atAnotherRefresh = mode;
  }
  return atAnotherRefresh;
}

uint32_t DdSetMode(Miniport miniport, const SetModeRequest& request) {
  if (const uint32_t controllers = TrySetMode(miniport, request)) return controllers;

  // At its first start the miniport refuses every mode until it has shown its default one.
  SetModeRequest boot{.displayOffset = request.displayOffset};
  if (!miniport.Query(IOCTL_ZRV_GET_CURRENT_MODE, boot.mode)) return 0;
  boot.pitch = boot.mode.width;
  return TrySetMode(miniport, boot) != 0 ? TrySetMode(miniport, request) : 0;
}

bool DdLoadPalette(Miniport miniport, uint32_t first, std::span<const uint32_t> colours) {
  // Keeps the copy inside the table and both casts within a USHORT: 10 colours from entry 250
  // would end at 260 and are refused.
  if (!RangeFits(first, colours.size(), kPaletteEntries)) return false;
  struct {
    USHORT count;
    USHORT first;
    std::array<uint32_t, kPaletteEntries> entries;
  } table{static_cast<USHORT>(colours.size()), static_cast<USHORT>(first), {}};
  std::ranges::copy(colours, table.entries.begin());
  return miniport.Send(IOCTL_VIDEO_SET_COLOR_REGISTERS, table);
}

// Three bits of red, three of green and two of blue.
bool DdLoadDefaultPalette(Miniport miniport) {
  std::array<uint32_t, kPaletteEntries> colours;
  for (uint32_t i = 0; i < colours.size(); ++i) {
    // Each field is stretched to 0..255. For i = 181 the fields are 5, 5 and 1, which give red
    // 182, green 182 and blue 85, or 0x0055B6B6.
    colours[i] = (i >> 5) * 255 / 7 | (i >> 2 & 7) * 255 / 7 << 8 | (i & 3) * 255 / 3 << 16;
  }
  return DdLoadPalette(miniport, 0, colours);
}

}  // namespace zrv::disp
