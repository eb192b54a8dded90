/*
 * Decides which displays each view drives and on which controllers, and keeps that choice in the
 * registry. At start the selected displays are narrowed down by the scheme rules, and their types
 * serve as the key into two selection tables, which are loaded or, when they no longer fit,
 * rebuilt. Recording goes the other way and copies the controllers' running assignment into the
 * tables and the current selection. State flags mark what has to be stored, and one function turns
 * them into registry writes. Records are handed out as references into the instance, so rebuilding
 * a table changes what their holders see.
 */
#include "kernel/miniport/vox/display_state.h"

#include <algorithm>
#include <bit>

#include "kernel/miniport/vox/detection.h"
#include "kernel/miniport/vox/monitor_info.h"
#include "kernel/miniport/vox/registry.h"
#include "kernel/miniport/vox/selection.h"
#include "kernel/miniport/vox/views.h"

namespace zrv::mini {
namespace {

constexpr char kLastTypesValue[] = "VOXLastTypes";

// What has to be worked out afresh because the stored state no longer fits.
struct Rebuild {
  bool objectData = false;
  bool selectObjectData = false;
  // Acted on only when the selection is also applied.
  bool defaultMode = false;
};

// The flag is gone before the caller writes, so a failed write is not tried again.
bool TakeFlag(VoxInstance& vox, VoxState flag) {
  const bool set = vox.state.Has(flag);
  vox.state.Clear(flag);
  return set;
}

void SaveMaxModes(VoxInstance& vox) {
  for (VoxDisplayRecord& display : vox.Displays()) {
    if (!display.flags.Has(DisplayFlag::kStoreMaxMode)) continue;
    VoxWriteRecord(*vox.service, VoxBuildMaxModeKeyName(display).Text(), display.MaxMode);
    display.flags.Clear(DisplayFlag::kStoreMaxMode);
  }
}

bool LoadTable(VoxInstance& vox, const char* name, VoxSelectionTable& table) {
  // Anything but the full size counts as a failure, after which the caller has to rebuild the
  // table.
  return VoxReadMultipartValue(*vox.service, name, BytesOf(table)) == sizeof table;
}

void LoadTables(VoxInstance& vox, Rebuild& rebuild) {
  // A value that is absent compares unequal to any number, so a first start counts as a change of
  // outputs.
  const bool otherOutputs = MpReadRegistryDword(*vox.service, kLastTypesValue) != vox.displayTypes;
  // Tests whether the install flag exists, not what it holds: a stored 0 counts as installed.
  const bool justInstalled = vox.rules[VOXRULE_REGISTRYACCESS] && !MpReadRegistryDword(*vox.service, kInstallFlagValue);
  if (otherOutputs || justInstalled) rebuild = {true, true, true};
  if (!LoadTable(vox, kSelectObjectDataValue, vox.selectObjectData)) rebuild.selectObjectData = true;
  // The default mode goes with the selection, so a new object table calls for a new mode as well.
  if (!LoadTable(vox, kObjectDataValue, vox.objectData)) rebuild.objectData = rebuild.defaultMode = true;
}

void NoteResizedDisplays(VoxInstance& vox, Rebuild& rebuild) {
  const uint32_t resized = vox.rules[VOXRULE_DISABLEDYNAMICOBJECTMAPUPDATE] ? 0 : VoxFindResizedDisplays(vox);
  // A resized display costs the select table; the default mode is worked out again only if a
  // digital display is among them.
  if (resized != 0) rebuild.selectObjectData = true;
  if (VoxTypesOfDisplays(vox, resized) & kDigitalDisplays) rebuild.defaultMode = true;
}

// A stored record may name anything at all.
bool IsUsable(const VoxInstance& vox, const VoxSelectionRecord& record) {
  uint32_t controllers = 0;
  uint32_t displays = 0;
  for (const VoxViewRecord& view : vox.views) {
    if (!view.Enabled()) continue;
    const ViewSelection& part = record.views[view.index];
    // No controller or display may serve two views, and within a view no display may hang on both
    // controllers.
    if ((part.controllers & controllers) || (part.AllDisplays() & displays) ||
        (part.DisplaysOf(0) & part.DisplaysOf(1))) {
      return false;
    }
    controllers |= part.controllers;
    displays |= part.AllDisplays();
  }
  // The shifts leave the bits beyond the existing units: with two controllers 0x3 becomes 0, while
  // 0x4 becomes 1 and is refused. One view may be empty as long as another has a display.
  return displays != 0 && controllers >> vox.controllerCount == 0 && displays >> vox.displayCount == 0;
}

ViewSelection CurrentPart(const VoxInstance& vox, const VoxViewRecord& view) {
  ViewSelection part{};
  for (const VoxControllerRecord& controller : vox.Controllers(view.controllers)) {
    part.Assign(controller.index, controller.displays);
  }
  return part;
}

// ---- The start schemes ----

uint32_t SelectLitAtStart(const VoxInstance& vox) {
  if (vox.enabledViewCount == kMaxViews || vox.rules[VOXRULE_USECMOSDISPLAYSETTINGS]) return vox.connectedDisplays;
  if (const uint32_t lit = vox.connectedDisplays & vox.startDisplays) return lit;
  // None of the connected displays was lit, so a single type is picked and all its connected
  // displays are taken.
  const uint32_t best = VoxLimitTypes(vox, VoxTypesOfDisplays(vox, vox.connectedDisplays), 1);
  return vox.connectedDisplays & VoxDisplaysOfTypes(vox, best);
}

// A lesser monitor in the place of the one that was selected might not show the mode that comes with the selection.
uint32_t FindUnchangedLastSelected(VoxInstance& vox) {
  uint32_t unchanged = 0;
  for (const VoxDisplayRecord& display : vox.Displays(vox.lastSelectedDisplays & vox.connectedDisplays)) {
    const VoxModeRecord stored = VoxReadMaxModeInfo(vox, display).value_or(VoxModeRecord{});
    // The test goes one way, so a better monitor passes: a stored refresh of 60 is fine with 75
    // now, but 75 with 60 now is not.
    if (FitsWithin(stored, display.MaxMode) && stored.refresh <= display.MaxMode.refresh) unchanged |= display.Bit();
  }
  return unchanged;
}

// Cuts a view's part down to the displays given. False when that leaves one of its controllers with nothing to do.
bool RestrictTo(ViewSelection& part, uint32_t displays) {
  const uint32_t first = part.DisplaysOf(0) & displays;
  const uint32_t second = part.DisplaysOf(1) & displays;
  // When the first controller of two has lost all its displays, those of the second move over to
  // it, and the view goes on with one controller.
  const bool moveToFirst = part.controllers == kBothControllers && first == 0;
  // Read before the assignments below change it.
  const uint32_t controllers = part.controllers;
  part.Assign(0, moveToFirst ? second : first);
  part.Assign(1, moveToFirst ? 0 : second);
  // With display 0 on the first controller and display 1 on the second, keeping only display 1
  // succeeds through the move. Keeping only display 0 fails, since the second controller is left
  // idle.
  return part.AllDisplays() != 0 && (moveToFirst || part.controllers == controllers);
}

// For one enabled view. On success the selection is the instance's current one.
bool SelectLastSelected(VoxInstance& vox) {
  const uint32_t displays = FindUnchangedLastSelected(vox);
  auto record = VoxReadRecord<VoxSelectionRecord>(*vox.service, kCurrentSelectionValue);
  // The restriction works on the local copy, so a failure halfway leaves the instance's current
  // selection alone. The check for usability follows it, because it must judge the parts as they
  // will be applied.
  const bool usable = record &&
                      std::ranges::all_of(vox.views,
                                          [&](const VoxViewRecord& view) {
                                            return !view.Enabled() || RestrictTo(record->views[view.index], displays);
                                          }) &&
                      IsUsable(vox, *record);
  if (usable) vox.currentSelection = *record;
  vox.selectedDisplays = usable ? displays : vox.connectedDisplays;
  return usable;
}

void SelectLcd(VoxInstance& vox) {
  const uint32_t types = vox.enabledViewCount == 1 ? VOX_DISPLAY_LCD : VOX_DISPLAY_LCD | VOX_DISPLAY_CRT;
  // Without a display of these types the earlier choice stands.
  if (const uint32_t displays = VoxDisplaysOfTypes(vox, types)) vox.selectedDisplays = displays;
}

// Chooses the selected displays, and returns whether the last selection can be used again.
bool VoxStartSelection(VoxInstance& vox, Rebuild& rebuild) {
  bool lastSelectionHolds = false;
  // The rules are taken in turn, and a later one overwrites the selected displays of an earlier
  // one.
  if (vox.rules[VOXRULE_USEENABLEDATBOOTSCHEME]) vox.selectedDisplays = SelectLitAtStart(vox);
  if (vox.rules[VOXRULE_USELASTSELECTEDSCHEME] && vox.enabledViewCount == 1) {
    lastSelectionHolds = SelectLastSelected(vox);
    if (!lastSelectionHolds) rebuild.objectData = rebuild.selectObjectData = true;
  }
  if (vox.rules[VOXRULE_BOOTUPWITHLCDALWAYSONCRTC1]) SelectLcd(vox);
  return lastSelectionHolds;
}

// Where the system's set-up program has a say, it decides between the CRT and the built-in panel.
const VoxSelectionRecord& FindRecord(VoxInstance& vox, const Rebuild& rebuild) {
  constexpr uint32_t kSetUpTypes = VOX_DISPLAY_CRT | VOX_DISPLAY_LCD;
  const VoxSelectionRecord& record =
      vox.objectData.At(vox.enabledViewCount, VoxTypesOfDisplays(vox, vox.selectedDisplays));
  const uint32_t types = VoxTypesOfDisplays(vox, VoxSelectionDisplays(vox, record));
  const bool followSetUp = vox.rules[VOXRULE_USECMOSDISPLAYSETTINGS] && !rebuild.selectObjectData &&
                           (vox.enabledViewCount == 1 || std::popcount(vox.connectedDisplays) < 2) &&
                           (types & kSetUpTypes);
  if (!followSetUp) return record;
  // Replaces the CRT and panel bits of the key by the types lit at start and keeps the rest: LCD
  // and TV with a CRT lit looks up CRT and TV.
  return vox.selectObjectData.At(vox.enabledViewCount,
                                 VoxTypesOfDisplays(vox, vox.startDisplays) | (types & ~kSetUpTypes));
}

// A view that is showing its desktop keeps its displays when the other one joins it.
bool WouldDisturbRunningView(VoxInstance& vox, uint32_t view) {
  const bool running =
      std::ranges::any_of(vox.views, [](const auto& each) { return each.flags.Has(ViewFlag::kModeSet); });
  // A saved configuration exists only if it leaves the other view as it is now, and in that case
  // the view can join without disturbing it.
  return vox.enabledViewCount == kMaxViews && running && !VoxSavedConfigurationForView(vox, view);
}

VoxSelectionRecord MergeViews(const VoxSelectionRecord& record) {
  ViewSelection merged{};
  for (uint32_t controller = 0; controller < kMaxControllers; ++controller) {
    // Both views get the union for each controller, so whichever view is later enabled alone finds
    // the displays of both.
    merged.Assign(controller, record.views[0].DisplaysOf(controller) | record.views[1].DisplaysOf(controller));
  }
  return {{merged, merged}};
}

}  // namespace

void VoxLoadLastDisplays(VoxInstance& vox) {
  if (!MpReadRegistryDword(*vox.service, kLastConnectedValue)) vox.state.Set(VoxState::kStoreLastConnected);
  // A selection that has yet to be stored is newer than the registry's.
  if (!vox.state.Has(VoxState::kStoreLastSelected)) {
    const std::optional<uint32_t> lastSelected = MpReadRegistryDword(*vox.service, kLastSelectedValue);
    vox.lastSelectedDisplays = lastSelected.value_or(0);
    // Nothing was stored, so the 0 assumed above is written by the save below.
    vox.state.Set(VoxState::kStoreLastSelected, !lastSelected);
  }
  VoxSavePersistedState(vox);
  // A starting point that the scheme rules may narrow down later.
  vox.selectedDisplays = vox.connectedDisplays;
}

void VoxSavePersistedState(VoxInstance& vox) {
  LibraryServiceContext& service = *vox.service;
  if (vox.state.Has(VoxState::kStoreLastConnected) &&
      VoxWriteRecord(service, kLastConnectedValue, vox.connectedDisplays)) {
    // Cleared only after a successful write, unlike the flags below, so a failure is tried again
    // at the next save.
    vox.state.Clear(VoxState::kStoreLastConnected);
  }
  if (TakeFlag(vox, VoxState::kStoreObjectData)) {
    VoxWriteMultipartValue(service, kObjectDataValue, BytesOf(vox.objectData));
    // Stored along with the table, because LoadTables compares it with the present types to tell
    // whether the table still fits.
    VoxWriteRecord(service, kLastTypesValue, vox.displayTypes);
  }
  if (TakeFlag(vox, VoxState::kStoreLastSelected))
    VoxWriteRecord(service, kLastSelectedValue, vox.lastSelectedDisplays);
  if (TakeFlag(vox, VoxState::kStoreSelectObjectData)) {
    VoxWriteMultipartValue(service, kSelectObjectDataValue, BytesOf(vox.selectObjectData));
  }
  if (TakeFlag(vox, VoxState::kStoreCurrentSelection))
    VoxWriteRecord(service, kCurrentSelectionValue, vox.currentSelection);
}

const VoxSelectionRecord& VoxSelectForView(VoxInstance& vox, uint32_t view, bool apply) {
  Rebuild rebuild;
  const bool lastSelectionHolds = VoxStartSelection(vox, rebuild);
  NoteResizedDisplays(vox, rebuild);
  LoadTables(vox, rebuild);
  // Has to be done before FindRecord, which may take its record from this table.
  if (rebuild.selectObjectData) VoxBuildSelectionTable(vox, SelectionTableId::kSelectObjectData);

  const VoxSelectionRecord& record =
      lastSelectionHolds && !rebuild.objectData ? vox.currentSelection : FindRecord(vox, rebuild);
  // A table that must be rebuilt is applied even if that disturbs a running view.
  const bool take = apply && (rebuild.objectData || !WouldDisturbRunningView(vox, view));
  if (take && !rebuild.objectData && !IsUsable(vox, record)) {
    // The stored record contradicts itself or names units that do not exist, so neither table is
    // relied on any longer.
    VoxBuildSelectionTable(vox, SelectionTableId::kSelectObjectData);
    rebuild.objectData = rebuild.defaultMode = true;
  }
  // The record lies in one of the tables, so it is rebuilt along with them.
  if (rebuild.objectData) VoxBuildSelectionTable(vox, SelectionTableId::kObjectData);
  if (take) {
    VoxApplySelection(vox, record);
    if (rebuild.defaultMode) VoxComputeDefaultMode(vox);
  }

  VoxSavePersistedState(vox);
  // Comes after the selection, since FindUnchangedLastSelected compares with the maximum modes
  // stored before.
  SaveMaxModes(vox);
  // Points into the instance, and is set even when the record was not taken.
  if (apply) vox.appliedSelection = &record;
  return record;
}

bool VoxApplySelection(VoxInstance& vox, const VoxSelectionRecord& record) {
  // Checked before anything is changed, so a refusal leaves the present assignment whole.
  if (!IsUsable(vox, record)) return false;
  // A controller that no view claims below must end up without displays.
  for (VoxControllerRecord& controller : vox.Controllers()) controller.displays = 0;
  for (VoxViewRecord& view : vox.views) {
    const ViewSelection& part = record.views[view.index];
    view.controllers = view.Enabled() ? part.controllers : 0;
    for (VoxControllerRecord& controller : vox.Controllers(view.controllers)) {
      controller.displays = part.displays[controller.index];
    }
  }
  return true;
}

void VoxCaptureSelection(VoxInstance& vox, VoxSelectionRecord& record) {
  for (const VoxViewRecord& view : vox.views) {
    // The part of a disabled view keeps what the record held before.
    if (view.Enabled()) record.views[view.index] = CurrentPart(vox, view);
  }
  // The record may be any of the three that are stored, so all three are marked.
  vox.state.Set({VoxState::kStoreObjectData, VoxState::kStoreSelectObjectData, VoxState::kStoreCurrentSelection});
}

std::optional<ViewSelection> VoxSavedConfigurationForView(VoxInstance& vox, uint32_t view) {
  const VoxSelectionRecord& record =
      vox.objectData.At(vox.enabledViewCount, VoxTypesOfDisplays(vox, vox.connectedDisplays));
  if (!IsUsable(vox, record) || record.views[view].AllDisplays() == 0) return std::nullopt;
  const VoxViewRecord& other = vox.views[view ^ 1];
  // The saved record is of use only if the other view would keep exactly what it has now.
  if (other.Enabled() && record.views[other.index] != CurrentPart(vox, other)) return std::nullopt;
  return record.views[view];
}

uint32_t VoxSelectionDisplays(const VoxInstance& vox, const VoxSelectionRecord& record) {
  uint32_t displays = 0;
  for (const VoxViewRecord& view : vox.views) {
    // A disabled view's part may hold displays from an earlier selection, so it does not count.
    if (view.Enabled()) displays |= record.views[view.index].AllDisplays();
  }
  return displays;
}

void VoxRecordDisplaySelection(VoxInstance& vox) {
  vox.lastSelectedDisplays = VoxGetControllerDisplays(vox);
  // The lid may have been opened or closed.
  for (VoxDisplayRecord& display : vox.Displays()) {
    if (!display.HasObjectFlag(display_object_flag::kBuiltInPanel)) continue;
    VoxDetectOneDisplay(vox, display);
    SetBits(vox.connectedDisplays, display.Bit(), display.flags.Has(DisplayFlag::kConnected));
  }

  const uint32_t selectedTypes = VoxTypesOfDisplays(vox, vox.lastSelectedDisplays);
  if (!vox.rules[VOXRULE_BOOTUPWITHLCDALWAYSONCRTC1]) {
    // Including the connected types lets VoxSavedConfigurationForView, which looks up by those,
    // find the entry again. Under the selection scheme rule the selected types alone are the key.
    const uint32_t key =
        selectedTypes | (vox.rules[VOXRULE_SELECTION_SCHEME] ? 0 : VoxTypesOfDisplays(vox, vox.connectedDisplays));
    VoxCaptureSelection(vox, vox.objectData.At(vox.enabledViewCount, key));
    // Keeps the one-view entry in step, so that dropping back to a single view still lights the
    // displays of both.
    if (vox.enabledViewCount == kMaxViews) vox.objectData.At(1, key) = MergeViews(vox.objectData.At(kMaxViews, key));
  }
  // Keyed by the selected types alone, whatever the rules say.
  VoxCaptureSelection(vox, vox.selectObjectData.At(vox.enabledViewCount, selectedTypes));
  VoxCaptureSelection(vox, vox.currentSelection);
}

}  // namespace zrv::mini
