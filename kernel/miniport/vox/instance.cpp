#include "kernel/miniport/vox/instance.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "kernel/miniport/support/library_lists.h"
#include "kernel/miniport/vox/controller_adjust.h"
#include "kernel/miniport/vox/detection.h"
#include "kernel/miniport/vox/display_adjust.h"
#include "kernel/miniport/vox/gamma.h"
#include "kernel/miniport/vox/mode_list.h"
#include "kernel/miniport/vox/mode_sources.h"
#include "kernel/miniport/vox/monitor_info.h"
#include "kernel/miniport/vox/options.h"
#include "kernel/miniport/vox/overlay_adjust.h"
#include "kernel/miniport/vox/power.h"
#include "kernel/miniport/vox/redetection.h"
#include "kernel/miniport/vox/set_mode.h"

namespace zrv::mini {
namespace {

constexpr char kBanner[] = "[ZRV LIB=VOX.LIB,73.15.1.1]";

void* ClearedObjectMemory(const VoxInstance& vox, uint32_t entry) {
  const VoxObjectMemoryList::Entry& memory = vox.objectMemory.entries[entry];
  return std::memset(memory.address, 0, memory.size);
}

// An object takes the table and the memory that go with its first controller.
void VoxCreateControllerObject(VoxInstance& vox, ControllerCreateProc create) {
  const uint32_t first = vox.controllerCount;
  ControllerObjectInterface& table = vox.controllerTables[first];
  table = {.Size = sizeof table};
  void* data = ClearedObjectMemory(vox, first);
  if (!create(*vox.service, data, vox.adapter, table)) return;

  vox.controllerCount = std::min(first + table.ControllerCount, kMaxControllers);
  for (uint32_t index = first; index < vox.controllerCount; ++index) {
    VoxControllerRecord& controller = vox.controllers[index];
    controller.index = index;
    controller.data = data;
    controller.object = &table;
    controller.flags.Set(ControllerFlag::kActive, index == first && table.ActiveAtStart);
    VoxSetupControllerAdjustments(vox, controller);
  }
}

void VoxReleaseControllerObject(VoxInstance& vox) {
  const VoxControllerRecord& last = vox.Controllers().back();
  vox.controllerCount -= std::min(last.object->ControllerCount, vox.controllerCount);
  last.object->ControllerInitializeHardware(last.data);
}

void RemoveBarredAdjustments(const VoxRules& rules, DisplayObjectInterface& table) {
  if (rules[VOXRULE_DISABLESIZEADJUSTMENT]) {
    table.AdjustCaps &= ~kSizeKinds;
    table.DisplayGetSizeRange = nullptr;
    table.DisplaySetSize = nullptr;
  }
  if (rules[VOXRULE_DISABLEPOSITIONADJUSTMENT]) {
    table.AdjustCaps &= ~kPositionKinds;
    table.DisplayGetPositionRange = nullptr;
    table.DisplaySetPosition = nullptr;
  }
}

void SetUpDisplay(VoxInstance& vox, VoxDisplayRecord& display) {
  display.controller = kNoController;
  display.NormalRefreshRate = display.CurrentRefreshRate = display.object->DefaultRefresh;
  display.flags.Set(DisplayFlag::kEnabled, display.object->ActiveAtStart);
  display.object->DisplayInitializeHardware(display.data);
  RemoveBarredAdjustments(vox.rules, *display.object);

  VoxRefreshDisplayInfo(vox, display);
  if (display.IsA(VOX_DISPLAY_CV)) VoxReadCvDeviceData(vox, display);
  VoxReadDisplayRestrictedModes(vox, display);
  VoxReadAdjustmentRanges(display, kAllAdjustmentKinds);
  display.flags.Set(DisplayFlag::kReadModeAdjustments);
}

// Adds the display that `create(data, table)` builds, if it builds one and there is room.
template <typename Create>
VoxDisplayRecord* AddDisplay(VoxInstance& vox, Create create) {
  const uint32_t index = vox.displayCount;
  if (index == kMaxDisplays) return nullptr;
  DisplayObjectInterface& table = vox.displayTables[index];
  table = {.Size = sizeof table};
  void* data = ClearedObjectMemory(vox, kMaxControllers + index);
  if (!create(data, table)) return nullptr;

  VoxDisplayRecord& display = vox.displays[vox.displayCount++];
  display.index = index;
  display.data = data;
  display.object = &table;
  SetUpDisplay(vox, display);
  return &display;
}

void VoxCreateDisplayObjects(VoxInstance& vox, DisplayCreateProc create) {
  const VoxDisplayRecord* previous = AddDisplay(
      vox, [&](void* data, DisplayObjectInterface& table) { return create(*vox.service, data, vox.adapter, table); });
  while (previous && previous->HasFeature(VOX_DISPLAY_FEATURE_SIBLING)) {
    previous = AddDisplay(vox, [&](void* data, DisplayObjectInterface& table) {
      return previous->object->DisplayEnableSibling(*vox.service, data, previous->data, vox.adapter, table);
    });
  }
}

// An object names every output that it could share hardware with; keep those that exist and say the same.
void ReduceSharedTypes(VoxInstance& vox) {
  for (VoxDisplayRecord& display : vox.Displays()) {
    if (!display.HasObjectFlag(display_object_flag::kSharesHardware)) continue;
    uint32_t shared = 0;
    for (const VoxDisplayRecord& other : vox.Displays(~display.Bit())) {
      if (other.HasObjectFlag(display_object_flag::kSharesHardware) && other.IsA(display.object->SharedTypes)) {
        shared |= other.Type();
      }
    }
    display.object->SharedTypes = shared;
  }
}

bool CreateObjects(VoxInstance& vox) {
  const std::span<const ControllerCreateProc> controllerLibraries = MpGetControllerLibraryList(*vox.service);
  const std::span<const DisplayCreateProc> displayLibraries = MpGetDisplayLibraryList(*vox.service);
  if (controllerLibraries.empty() || displayLibraries.empty()) return false;

  for (ControllerCreateProc create : controllerLibraries) {
    if (vox.controllerCount < kMaxControllers) VoxCreateControllerObject(vox, create);
  }
  if (vox.controllerCount == 0) return false;

  for (DisplayCreateProc create : displayLibraries) VoxCreateDisplayObjects(vox, create);
  if (vox.displayCount == 0) {
    while (vox.controllerCount != 0) VoxReleaseControllerObject(vox);
    return false;
  }
  ReduceSharedTypes(vox);
  return true;
}

void DetectAtStart(VoxInstance& vox) {
  // Detection forgets which outputs the BIOS left on.
  for (const VoxDisplayRecord& display : vox.Displays()) {
    if (display.object->ActiveAtStart) vox.startDisplays |= display.Bit();
    vox.displayTypes |= display.Type();
  }
  VoxDetectDisplays(vox);
  VoxNotifyDisplayRouting(vox, /*withConnectedTypes=*/true, /*notifyBios=*/false);

  // A CRT cannot follow a panel that runs below 60 Hz.
  for (const VoxDisplayRecord& display : vox.Displays()) {
    if (display.IsSlowPanel()) vox.rules.Set(VOXRULE_NOCRTANDLCDONSAMECONTROLLER);
  }
  VoxReadBiosDisplays(vox);
  VoxMarkMaxModesForStore(vox);
}

}  // namespace

bool VoxInitializeLibrary() { return true; }

uint32_t VoxGetInstanceSize(uint32_t& instanceSize, VoxObjectMemoryList& objectMemory) {
  instanceSize = sizeof(VoxInstance);
  objectMemory.count = static_cast<uint32_t>(objectMemory.entries.size());
  uint32_t total = instanceSize;
  for (uint32_t i = 0; i < objectMemory.count; ++i) {
    const uint32_t size = i < kMaxControllers ? kControllerObjectDataSize : kDisplayObjectDataSize;
    objectMemory.entries[i] = {.size = size};
    total += size;
  }
  return total;
}

bool VoxInitialize(VoxInstance& vox, LibraryServiceContext& service, uint32_t viewCount,
                   const VoxObjectMemoryList& objectMemory) {
  std::construct_at(&vox);
  vox.size = sizeof vox;
  vox.service = &service;
  vox.banner = kBanner;
  vox.state = VoxState::kNoModeSetYet;
  vox.powerState = dpms_state::kOn;
  vox.enabledViewCount = viewCount;
  vox.objectMemory = objectMemory;
  vox.modeTable = vox.ownModeTable.data();

  MpGetAdapterInfo(service, vox.adapter);
  VoxReadRules(vox);
  VoxReadOptions(vox);
  VoxReadPrioritySequence(vox);
  VoxReadManufacturerFix(vox);
  vox.memorySize = vox.freeMemory = vox.adapter.MemorySize;
  if (vox.memorySize == 0 || !CreateObjects(vox)) return false;

  VoxReadDigitalOutputOptions(vox);
  VoxSetupEbbtide(vox);
  VoxInitOverlayAdjustments(vox);
  for (uint32_t view = 0; view < kMaxViews; ++view) {
    vox.views[view].index = view;
    VoxLoadGamma(vox, view);
  }
  VoxBuildModeTable(vox);
  DetectAtStart(vox);

  // What the BIOS left running is no mode of ours.
  for (VoxControllerRecord& controller : vox.Controllers()) controller.flags.Clear(ControllerFlag::kActive);
  vox.enabledViewCount = 0;
  vox.checkBandwidth = !vox.rules[VOXRULE_DISABLEBANDWIDTH];
  vox.checkHorizontalTime = !vox.rules[VOXRULE_DISABLEHTIME];
  return true;
}

uint32_t VoxGetViewDisplays(const VoxInstance& vox, uint32_t view) {
  return VoxAssignedDisplays(vox, vox.views[view].controllers);
}

uint32_t VoxAssignedDisplays(const VoxInstance& vox, uint32_t controllers) {
  uint32_t displays = 0;
  for (const VoxControllerRecord& controller : vox.Controllers(controllers)) displays |= controller.displays;
  return displays;
}

uint32_t VoxTypesOfDisplays(const VoxInstance& vox, uint32_t displays, bool expansion) {
  uint32_t types = 0;
  for (const VoxDisplayRecord& display : vox.Displays(displays)) types |= display.Type();
  return expansion && (types & kDigitalDisplays) ? types | display_request::kExpansion : types;
}

uint32_t VoxDisplaysOfTypes(const VoxInstance& vox, uint32_t types) {
  uint32_t displays = 0;
  for (const VoxDisplayRecord& display : vox.Displays()) {
    if (display.IsA(types)) displays |= display.Bit();
  }
  return displays;
}

VoxViewRecord* VoxFindControllerView(VoxInstance& vox, const VoxControllerRecord& controller) {
  for (VoxViewRecord& view : vox.views) {
    if (view.Enabled() && (view.controllers & controller.Bit())) return &view;
  }
  return nullptr;
}

void VoxSendControllerEvent(const VoxControllerRecord& controller, ControllerEvent event, uint32_t value) {
  if (controller.HasCapB(controller_cap_b::kSetEvent)) {
    controller.object->ControllerSetEvent(controller.data, controller.index, event, value);
  }
}

}  // namespace zrv::mini
