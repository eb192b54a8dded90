/*
 * Settles which rows of the mode table a set of controllers runs. The exact path looks each mode
 * up once and fails on the first miss. The other gives each controller with displays a cursor into
 * the table and, as long as the bandwidth check turns the set down, moves one cursor on and tries
 * the whole set again. The cursors rely on the table's order, which goes down by width, height,
 * depth and refresh, so that a later row is never wider.
 */
#include "kernel/miniport/vox/mode_search.h"

#include <algorithm>

#include "kernel/miniport/vox/mode_table.h"

namespace zrv::mini {
namespace {

constexpr VoxModeRecord kLowestResolution = {.width = 320, .height = 200};
constexpr uint32_t kComponentVideoRefreshCap = 29;

bool Accepts(const VoxModeEntry& row, uint32_t controller, uint32_t displays) {
  return HasAllBits(row.displays[controller], displays);
}

// The mode at which the search for these displays ends.
VoxModeRecord FindFloor(const VoxInstance& vox, uint32_t displays, Flags<ValidationFlag> flags) {
  VoxModeRecord floor = flags.Has(ValidationFlag::kLowResolution) ? kLowestResolution : VgaMode(0);
  floor.refresh = kStandardRefresh;
  // The slowest display decides: a 48 Hz slow panel beside a component video display gives min(60,
  // 48, 29) = 29 Hz.
  for (const VoxDisplayRecord& display : vox.Displays(displays)) {
    if (display.IsSlowPanel()) floor.refresh = std::min(floor.refresh, display.NormalRefreshRate);
    if (display.IsA(VOX_DISPLAY_CV)) floor.refresh = std::min(floor.refresh, kComponentVideoRefreshCap);
  }
  return floor;
}

// One controller's way down the mode table.
class ModeSearch {
 public:
  ModeSearch(const VoxInstance& vox, const VoxControllerRecord& controller, const VoxControllerRequest& request,
             Flags<ValidationFlag> flags)
      : rows_(vox.Modes()),
        controller_(controller.index),
        displays_(request.displays),
        wanted_(request.mode),
        floor_(FindFloor(vox, request.displays, flags)),
        mayShrink_(!flags.Any({ValidationFlag::kNoFallBack, ValidationFlag::kDoNotLower}) &&
                   (!vox.rules[VOXRULE_ENABLEDRIVERMODEPRUNNING] || flags.Has(ValidationFlag::kIgnorePruning))) {
    // Each side is cut by itself, so the result need not be a size in the table: 1920x1080 under a
    // limit of 1600x1200 becomes 1600x1080. If no row has that size, only FindSmaller can still
    // give one.
    if (controller.flags.Has(ControllerFlag::kSizeLimited)) {
      wanted_.width = std::min(wanted_.width, controller.maxWidth);
      wanted_.height = std::min(wanted_.height, controller.maxHeight);
    }
    // The last resort for a refresh below 60 Hz is 60 Hz, whose row lies above the wanted one.
    VoxModeRecord highest = wanted_;
    highest.refresh = LastResortRefresh();
    row_ = SearchFrom(VoxFindModePosition(vox, highest));
  }

  const VoxModeEntry* Row() const { return row_; }

  // Gives up size before refresh. False, with the row unchanged, when there is nothing further down.
  bool Lower() {
    if (IsFloor(row_->mode)) return false;
    // Jumps over the rows of lower refresh that come next: from 1600x1200 at 75 Hz it passes
    // 1600x1200 at 60 and goes on from 1280x1024 at 85. With no such row the start is the table's
    // end, the span is empty and the search returns null.
    const auto next = std::find_if(rows_.begin() + (row_ - rows_.data()) + 1, rows_.end(),
                                   [&](const VoxModeEntry& row) { return row.mode.refresh >= row_->mode.refresh; });
    const VoxModeEntry* lower = SearchFrom(next - rows_.begin());
    if (lower) row_ = lower;
    return lower != nullptr;
  }

 private:
  uint32_t LastResortRefresh() const { return std::max(wanted_.refresh, kStandardRefresh); }
  bool IsFloor(const VoxModeRecord& mode) const { return FitsWithin(mode, floor_) && mode.refresh <= floor_.refresh; }

  bool IsCandidate(const VoxModeEntry& row) const {
    return row.mode.bitsPerPixel == wanted_.bitsPerPixel && Accepts(row, controller_, displays_);
  }

  // Gives up refresh at the wanted size first, then size at the wanted refresh, then both. For
  // 1600x1200 at 85 Hz, a row of 1600x1200 at 75 is taken before one of 1280x1024 at 85.
  const VoxModeEntry* SearchFrom(size_t start) const {
    const std::span<const VoxModeEntry> rows = rows_.subspan(start);
    const VoxModeEntry* row = FindAtWantedSize(rows);
    if (row || !mayShrink_) return row;
    row = FindSmaller(rows, wanted_.refresh, wanted_.refresh);
    return row ? row : FindSmaller(rows, 0, LastResortRefresh());
  }

  const VoxModeEntry* FindAtWantedSize(std::span<const VoxModeEntry> rows) const {
    for (const VoxModeEntry& row : rows) {
      if (!SameSize(row.mode, wanted_)) break;
      if (IsCandidate(row) && row.mode.refresh <= wanted_.refresh) return &row;
    }
    return nullptr;
  }

  const VoxModeEntry* FindSmaller(std::span<const VoxModeEntry> rows, uint32_t minRefresh, uint32_t maxRefresh) const {
    for (const VoxModeEntry& row : rows) {
      const VoxModeRecord& mode = row.mode;
      if (mode.bitsPerPixel != wanted_.bitsPerPixel || !FitsWithin(floor_, mode)) continue;
      // The whole size has to be compared, as a narrower row can be taller: 1024x768 lies below
      // 1280x720 in the table but does not fit within it.
      if (!(mode.flags & mode_flag::kOtherAspect) && FitsWithin(mode, wanted_) && mode.refresh >= minRefresh &&
          mode.refresh <= maxRefresh && IsCandidate(row)) {
        return &row;
      }
      // Comes after the row has been tried, so the floor itself can still be chosen.
      if (IsFloor(mode)) break;
    }
    return nullptr;
  }

  // A view of the instance's table, not a copy: a row inserted while a search lives would shift
  // the others under row_.
  std::span<const VoxModeEntry> rows_;
  uint32_t controller_;
  uint32_t displays_;
  VoxModeRecord wanted_;
  VoxModeRecord floor_;
  // Guards the size alone; a lower refresh at the wanted size is taken even when this is false.
  bool mayShrink_;
  const VoxModeEntry* row_;
};

using ModeSearches = std::array<std::optional<ModeSearch>, kMaxControllers>;

// The last controller gives way first.
bool LowerOne(ModeSearches& searches) {
  return std::any_of(searches.rbegin(), searches.rend(), [](auto& search) { return search && search->Lower(); });
}

}  // namespace

bool VoxFindExactModes(VoxInstance& vox, VoxModeRequests& requests, uint32_t controllers) {
  VoxKeepOtherControllers(vox, requests, controllers);
  for (const VoxControllerRecord& controller : vox.Controllers(controllers)) {
    auto& [mode, displays] = requests[controller.index];
    if (displays == 0) continue;
    const VoxModeEntry* row = VoxFindMode(vox, mode);
    if (!row || !Accepts(*row, controller.index, displays)) return false;
    mode = row->mode;
  }
  return VoxCheckBandwidth(vox, requests);
}

bool VoxFindBestModes(VoxInstance& vox, VoxModeRequests& requests, uint32_t controllers, Flags<ValidationFlag> flags) {
  VoxKeepOtherControllers(vox, requests, controllers);
  ModeSearches searches;
  for (const VoxControllerRecord& controller : vox.Controllers(controllers)) {
    const VoxControllerRequest& request = requests[controller.index];
    if (request.displays != 0 && !searches[controller.index].emplace(vox, controller, request, flags).Row())
      return false;
  }
  if (!searches[0] && !searches[1]) return false;

  // Ends because a successful Lower moves a cursor towards the end of the table. When the loop
  // fails, the requests hold the last set tried.
  do {
    for (uint32_t controller = 0; controller < kMaxControllers; ++controller) {
      if (searches[controller]) requests[controller].mode = searches[controller]->Row()->mode;
    }
    if (VoxCheckBandwidth(vox, requests)) return true;
  } while (LowerOne(searches));
  return false;
}

}  // namespace zrv::mini
