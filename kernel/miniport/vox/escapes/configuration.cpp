// The controller configuration: which displays each controller drives, at which size and refresh, showing which part
// of the view's desktop.
#include <algorithm>
#include <bit>
#include <optional>

#include "common/numeric.h"
#include "common/vox_escape_records.h"
#include "kernel/miniport/vox/adjustment_range.h"
#include "kernel/miniport/vox/coexistence.h"
#include "kernel/miniport/vox/controller_adjust.h"
#include "kernel/miniport/vox/controller_mode.h"
#include "kernel/miniport/vox/display_state.h"
#include "kernel/miniport/vox/escapes/functions.h"
#include "kernel/miniport/vox/escapes/reconfigure.h"
#include "kernel/miniport/vox/messages.h"
#include "kernel/miniport/vox/mode_search.h"
#include "kernel/miniport/vox/mode_support.h"
#include "kernel/miniport/vox/mode_validation.h"
#include "kernel/miniport/vox/outputs.h"
#include "kernel/miniport/vox/overlay_adjust.h"
#include "kernel/miniport/vox/power.h"
#include "kernel/miniport/vox/set_mode.h"

namespace zrv::mini {
namespace {

using enum VoxStatus;

bool Expands(const VoxControllerRecord& controller) {
  return controller.OffersExpansion() && controller.flags.Has(ControllerFlag::kExpansion);
}

// ---- Reading ----

struct Position {
  uint32_t x = 0;
  uint32_t y = 0;
};

Position VoxTiledPosition(uint32_t offset, uint32_t bytesPerPixel, uint32_t pitch,
                          const ControllerDisplayStart& tiles) {
  const uint32_t tileSize = tiles.tileWidth * tiles.tileHeight;
  const uint32_t tilesPerRow = tileSize != 0 ? bytesPerPixel * pitch / tiles.tileWidth : 0;
  if (tilesPerRow == 0) return {};
  const uint32_t tile = offset / tileSize;
  const uint32_t inTile = offset % tileSize;
  return {(tile % tilesPerRow * tiles.tileWidth + inTile % tiles.tileWidth) / bytesPerPixel,
          tile / tilesPerRow * tiles.tileHeight + inTile / tiles.tileWidth};
}

// The display driver pans without telling VOX, so only the controller knows.
Position ReadPosition(const VoxControllerRecord& controller, const VoxViewRecord& view) {
  Position position;
  if (controller.HasCapB(controller_cap_b::kGetOffsetRegisters)) {
    controller.object->ControllerGetOffsetRegisters(controller.data, controller.index, position.x, position.y);
    return position;
  }
  ControllerDisplayStart start{};
  controller.object->ControllerGetDisplayStart(controller.data, controller.index, start);
  const uint32_t bytes = BytesPerPixel(controller.mode);
  if (bytes == 0 || controller.pitch == 0 || start.offset < view.displayOffset) return {};
  const uint32_t offset = start.offset - view.displayOffset;
  if (start.flags & ControllerDisplayStart::kTiled) return VoxTiledPosition(offset, bytes, controller.pitch, start);
  return {offset / bytes % controller.pitch, offset / bytes / controller.pitch};
}

VoxRectangle RectangleAt(Position position, uint32_t width, uint32_t height) {
  return std::bit_cast<VoxRectangle>(std::array{position.x, position.y, position.x + width, position.y + height});
}

uint32_t StateOf(const VoxControllerRecord& controller) {
  namespace state = controller_config_state;
  const bool outputEnabled = controller.HasCapA(controller_cap_a::kOutputEnabled) &&
                             controller.object->ControllerIsOutputEnabled(controller.data, controller.index, 0);
  return (controller.mode.flags & mode_flag::kInterlaced ? state::kInterlaced : 0) |
         (controller.mode.flags & mode_flag::kDoubleScan ? state::kDoubleScan : 0) |
         (outputEnabled ? state::kOutputEnabled : 0) |
         (controller.flags.Has(ControllerFlag::kPlayback) ? state::kPlayback : 0);
}

VoxRectangle PlacementOf(const VoxControllerRecord& controller) {
  return controller.flags.Has(ControllerFlag::kPlaced) ? controller.destination : VoxRectangle{};
}

// ---- Which displays may go where ----

// The displays wanted on each controller that a request names.
class Routing {
 public:
  explicit Routing(VoxInstance& vox) : vox_(vox) {}

  uint32_t controllers() const { return controllers_; }
  uint32_t DisplaysOf(uint32_t controller) const { return displays_[controller]; }
  uint32_t AllDisplays() const { return displays_[0] | displays_[1]; }

  // False for a controller or display that does not exist, or that is named twice.
  bool Add(uint32_t controller, uint32_t displays) {
    if (controller >= vox_.controllerCount || displays >> vox_.displayCount != 0) return false;
    if ((controllers_ & 1u << controller) || (displays & AllDisplays())) return false;
    controllers_ |= 1u << controller;
    displays_[controller] = displays;
    return true;
  }

  bool IsPossible() const {
    std::array<uint32_t, kMaxControllers> types{};
    for (const VoxControllerRecord& controller : vox_.Controllers(controllers_)) {
      if (!MayShareController(controller)) return false;
      types[controller.index] = VoxTypesOfDisplays(vox_, displays_[controller.index], Expands(controller));
    }
    const uint32_t all = types[0] | types[1];
    return VoxCheckConfiguration(vox_, types) &&
           !Bars(VOXRULE_NOCRTANDTVACTIVESIMULTANEOUSLY, all, VOX_DISPLAY_TV, kAnalogDisplays) &&
           !Bars(VOXRULE_NOCVANDTVACTIVESIMULTANEOUSLY, all, VOX_DISPLAY_TV, VOX_DISPLAY_CV);
  }

  bool MovesDisplays() const {
    for (const VoxControllerRecord& controller : vox_.Controllers(controllers_)) {
      if (displays_[controller.index] != (controller.Active() ? controller.displays : 0)) return true;
    }
    return false;
  }

 private:
  static bool Mixes(uint32_t types, uint32_t some, uint32_t others) { return (types & some) && (types & others); }
  bool Bars(VoxRule rule, uint32_t types, uint32_t some, uint32_t others) const {
    return vox_.rules[rule] && Mixes(types, some, others);
  }

  bool MayShareController(const VoxControllerRecord& controller) const {
    const uint32_t displays = displays_[controller.index];
    if (displays == 0) return true;
    const uint32_t types = VoxTypesOfDisplays(vox_, displays);
    if (Mixes(types, VOX_DISPLAY_DFP, VOX_DISPLAY_LCD) ||
        Bars(VOXRULE_NOTVANDLCDONCRTC, types, VOX_DISPLAY_TV, kDigitalDisplays) ||
        Bars(VOXRULE_NOCRTANDLCDONSAMECONTROLLER, types, kAnalogDisplays, kDigitalDisplays) ||
        Bars(VOXRULE_NOCRTANDDFPONSAMECONTROLLER, types, kAnalogDisplays, kFlatPanelDisplays) ||
        Bars(VOXRULE_NOTVANDCRTONSAMECONTROLLER, types, VOX_DISPLAY_TV, kAnalogDisplays)) {
      return false;
    }
    const bool objectAgrees =
        !controller.HasCapA(controller_cap_a::kDeviceMapping) ||
        controller.object->ControllerIsDeviceMappingSupported(controller.data, controller.index, types);
    return objectAgrees && VoxPanelAllowsDisplays(vox_, displays);
  }

  VoxInstance& vox_;
  uint32_t controllers_ = 0;
  std::array<uint32_t, kMaxControllers> displays_{};
};

// Video or a full-screen program would not survive a switch of displays.
bool IsSwitchingLocked(const VoxInstance& vox) {
  const auto hasOverlay = [](const VoxControllerRecord& each) {
    return each.overlayFlags.Has(OverlayFlag::kAllocated);
  };
  const auto isExclusive = [](const VoxViewRecord& each) { return each.flags.Has(ViewFlag::kExclusive); };
  return (vox.rules[VOXRULE_DISABLEDISPLAYSWITCHINGIFOVERLAYALLOCATED] &&
          std::ranges::any_of(vox.Controllers(), hasOverlay)) ||
         (vox.rules[VOXRULE_DISABLEDISPLAYSWITCHINGIFDDEXCLUSIVEMODE] && std::ranges::any_of(vox.views, isExclusive));
}

// ---- Testing and applying ----

class Configuration {
 public:
  explicit Configuration(const VoxEscapeCall& call)
      : vox_(call.vox), view_(call.ViewRecord()), count_(call.payload.size() / sizeof(VoxControllerConfig)) {
    for (size_t i = 0; i < records_.size(); ++i)
      records_[i] = call.Read<VoxControllerConfig>(i * sizeof(VoxControllerConfig));
  }

  VoxStatus VoxTestControllerConfig() {
    if (count_ > vox_.controllerCount || !view_.Enabled()) return kRefused;
    Routing routing(vox_);
    bool changesExpansion = false;
    uint32_t lit = 0;
    for (const VoxControllerConfig& record : Records()) {
      if (!routing.Add(record.controller, record.displays) ||
          !VoxViewMayUseController(vox_, view_.index, record.controller)) {
        return kRefused;
      }
      if (record.displays == 0) continue;
      if (!FitsDesktop(record) || !HasValidAdjustments(record)) return kRefused;
      changesExpansion |= ChangesExpansion(record);
      modes_[record.controller] = {{0, record.width, record.height, view_.mode.bitsPerPixel, record.refresh},
                                   record.displays};
      lit |= 1u << record.controller;
    }
    if (!routing.IsPossible() || TakesFromOtherView(routing.AllDisplays())) return kRefused;
    if (lit != 0 && !VoxFindExactModes(vox_, modes_, routing.controllers())) return kRefused;
    return IsSwitchingLocked(vox_) && (routing.MovesDisplays() || changesExpansion) ? kValidAfterChange : kDone;
  }

  VoxStatus VoxApplyControllerConfig() {
    if (const VoxStatus status = VoxTestControllerConfig(); status != kDone) return status;
    VoxRememberPowerStates(vox_);
    const uint32_t restarting = ClaimControllers();
    view_.previousMode = view_.mode;

    bool done = true;
    for (const VoxControllerConfig& record : Records()) done &= Apply(record, restarting & 1u << record.controller);
    for (VoxDisplayRecord& display : vox_.Displays()) {
      if (display.controller == kNoController) VoxDisableDisplayOutput(vox_, display);
    }
    DropIdleControllers();
    VoxRecordDisplaySelection(vox_);
    if (restarting != 0)
      VoxNotifyDisplayRouting(vox_, /*withConnectedTypes=*/false, AnyAsks(controller_config_request::kNotifyRouting));
    VoxReportPowerStateChange(vox_, view_.index);
    return done ? kDone : kFailed;
  }

 private:
  std::span<const VoxControllerConfig> Records() const { return {records_.data(), count_}; }
  VoxControllerRecord& ControllerOf(const VoxControllerConfig& record) const {
    return vox_.controllers[record.controller];
  }
  static VoxRectangle PlacementIn(const VoxControllerConfig& record) {
    return std::bit_cast<VoxRectangle>(record.placement);
  }

  bool AnyAsks(uint32_t bits) const {
    return std::ranges::any_of(Records(),
                               [&](const VoxControllerConfig& record) { return (record.request & bits) != 0; });
  }

  bool ChangesExpansion(const VoxControllerConfig& record) const {
    return (record.expansion != 0) != Expands(ControllerOf(record));
  }

  bool TakesFromOtherView(uint32_t displays) const {
    const VoxViewRecord& other = vox_.views[view_.index ^ 1];
    return other.Enabled() && (displays & VoxGetViewDisplays(vox_, other.index));
  }

  bool FitsDesktop(const VoxControllerConfig& record) const {
    const VoxModeRecord& desktop = view_.mode;
    if (record.x < 0 || record.y < 0 || !RangeFits(record.x, record.width, desktop.width) ||
        !RangeFits(record.y, record.height, desktop.height)) {
      return false;
    }
    const VoxRectangle area = PlacementIn(record);
    const auto spans = [](int32_t start, int32_t end, uint32_t length, uint32_t limit) {
      return start >= 0 && end >= 0 && static_cast<uint32_t>(end) <= limit && RangeFits(start, length, end);
    };
    return area == VoxRectangle{} || (spans(area.left, area.right, record.width, desktop.width) &&
                                      spans(area.top, area.bottom, record.height, desktop.height));
  }

  bool HasValidAdjustments(const VoxControllerConfig& record) const {
    const VoxControllerRecord& controller = ControllerOf(record);
    const auto inRange = [&](ControllerAdjustKind kind, uint32_t value) {
      return VoxValueInRange(controller.adjustRanges[kind], static_cast<int32_t>(value));
    };
    const OverlayAdjustment* brightness = VoxFindOverlayAdjustment(vox_, OverlayAdjustKind::kBrightness);
    return (controller.OffersExpansion() ? inRange(kExpansionKind, record.expansion) : record.expansion == 0) &&
           (!controller.HasCapA(controller_cap_a::kCursorBlink) || inRange(kCursorBlinkKind, record.cursorBlink)) &&
           (!brightness || VoxIsOverlayValueValid(*brightness, static_cast<int32_t>(record.overlayValue)));
  }

  bool NeedsModeSet(const VoxControllerConfig& record) const {
    const VoxControllerRecord& controller = ControllerOf(record);
    if (record.request & controller_config_request::kApplyUnchanged) return true;
    if (record.displays == 0) return controller.displays != 0;
    return !controller.Active() || record.displays != controller.displays || ChangesExpansion(record) ||
           !SameRaster(controller.mode, modes_[record.controller].mode) || record.x != controller.source.left ||
           record.y != controller.source.top;
  }

  // Returns the controllers that need a mode set. All give up their bandwidth before any takes it again.
  uint32_t ClaimControllers() {
    uint32_t restarting = 0;
    for (const VoxControllerConfig& record : Records()) {
      VoxControllerRecord& controller = ControllerOf(record);
      view_.controllers |= controller.Bit();
      controller.flags.Set(ControllerFlag::kAwaitingMode);
      if (!NeedsModeSet(record)) continue;
      VoxReleaseController(controller);
      restarting |= controller.Bit();
    }
    return restarting;
  }

  void Place(const VoxControllerConfig& record) {
    VoxControllerRecord& controller = ControllerOf(record);
    const VoxRectangle area = PlacementIn(record);
    const bool placed = area != VoxRectangle{};
    controller.flags.Set(ControllerFlag::kSizeLimited, record.separateSize != 0);
    controller.flags.Set(ControllerFlag::kPlaced, placed);
    controller.maxWidth = record.width;
    controller.maxHeight = record.height;
    controller.viewWidth = view_.mode.width;
    controller.viewHeight = view_.mode.height;
    controller.source =
        RectangleAt({static_cast<uint32_t>(record.x), static_cast<uint32_t>(record.y)}, record.width, record.height);
    controller.destination = placed ? area : RectangleAt({}, view_.mode.width, view_.mode.height);
    if (std::exchange(vox_.viewLock[controller.index], area) != area) vox_.state.Set(VoxState::kStoreViewLock);
    if (IsLargeDesktop(view_.mode) && record.refresh != 0 &&
        std::exchange(vox_.refreshOverride[controller.index], record.refresh) != record.refresh) {
      vox_.state.Set(VoxState::kStoreRefreshOverride);
    }
  }

  void Adjust(const VoxControllerConfig& record) {
    VoxControllerRecord& controller = ControllerOf(record);
    VoxSetOverlayAdjustment(vox_, controller, OverlayAdjustKind::kBrightness,
                            static_cast<int32_t>(record.overlayValue));
    ControllerAdjustValues values = controller.adjustValues;
    if (controller.HasCapA(controller_cap_a::kCursorBlink))
      values[kCursorBlinkKind] = static_cast<int32_t>(record.cursorBlink);
    if (controller.OffersExpansion()) values[kExpansionKind] = static_cast<int32_t>(record.expansion);
    if (values == controller.adjustValues) return;
    VoxApplyControllerAdjustments(controller, values);
    controller.flags.Set(ControllerFlag::kStoreAdjustments);
  }

  bool Apply(const VoxControllerConfig& record, bool restart) {
    VoxControllerRecord& controller = ControllerOf(record);
    if (record.displays != 0) {
      Place(record);
      Adjust(record);
    }
    if (!restart) return true;

    const bool wasAtFullPower = vox_.ebbtide.currentState == EbbtideData::kFullPower;
    if (!VoxShowOnController(vox_, controller, modes_[record.controller].mode, record.displays)) return false;
    if (vox_.rules[VOXRULE_SETMODEAFTERPOWERSTATECHANGE] && wasAtFullPower &&
        vox_.ebbtide.currentState != EbbtideData::kFullPower) {
      VoxRestartViews(vox_, 1u << view_.index);
    }
    return true;
  }

  // A controller that the view no longer needs becomes free for the other view.
  void DropIdleControllers() {
    for (VoxControllerRecord& controller : vox_.Controllers(view_.controllers)) {
      if (controller.Active() || controller.displays != 0) continue;
      VoxBlankController(controller);
      // One controller may run at lower clocks than two.
      if (controller.index != 0) VoxReapplyPowerState(vox_, view_.index);
      if (view_.controllers == controller.Bit()) continue;
      view_.controllers &= ~controller.Bit();
      controller.flags.Clear(ControllerFlag::kAwaitingMode);
    }
    if (vox_.enabledViewCount == 1 && vox_.controllerCount == kMaxControllers && IsLargeDesktop(view_.mode)) {
      VoxQueueMessage(vox_, view_.index, VoxMessage::kDesktopReassigned);
    }
  }

  VoxInstance& vox_;
  VoxViewRecord& view_;
  size_t count_;
  std::array<VoxControllerConfig, kMaxControllers> records_;
  VoxModeRequests modes_{};
};

}  // namespace

VoxStatus VoxEscGetControllerConfig(VoxEscapeCall& call) {
  VoxControllerRecord& controller = call.Controller();
  const VoxViewRecord* owner = VoxFindControllerView(call.vox, controller);
  Position position;
  if (owner && controller.Active() && !controller.flags.Has(ControllerFlag::kPlayback) &&
      !call.ViewRecord().flags.Has(ViewFlag::kExclusive)) {
    position = ReadPosition(controller, *owner);
    controller.source = RectangleAt(position, controller.mode.width, controller.mode.height);
  }
  int32_t brightness = 0;
  VoxGetOverlayAdjustment(call.vox, controller, OverlayAdjustKind::kBrightness, brightness);
  const bool blinks = controller.HasCapA(controller_cap_a::kCursorBlink);

  return call.Reply(VoxControllerConfig{
      .size = sizeof(VoxControllerConfig),
      .controller = controller.index,
      .width = controller.mode.width,
      .height = controller.mode.height,
      .x = static_cast<int32_t>(position.x),
      .y = static_cast<int32_t>(position.y),
      .placement = std::bit_cast<decltype(VoxControllerConfig::placement)>(PlacementOf(controller)),
      .displays = controller.displays,
      .refresh = controller.mode.refresh,
      .expansion = Expands(controller),
      .overlayValue = static_cast<uint32_t>(brightness),
      .cursorBlink = blinks ? static_cast<uint32_t>(controller.adjustValues[kCursorBlinkKind]) : 0,
      .separateSize = controller.flags.Has(ControllerFlag::kSizeLimited),
      .state = StateOf(controller),
  });
}

VoxStatus VoxEscTestControllerConfig(VoxEscapeCall& call) { return Configuration(call).VoxTestControllerConfig(); }

VoxStatus VoxEscSetControllerConfig(VoxEscapeCall& call) {
  const VoxStatus status = Configuration(call).VoxApplyControllerConfig();
  return status == kDone ? call.Reply(VoxValueRecord{.value = call.ViewRecord().controllers}) : status;
}

// Answers with the mode that each controller would run if it were given those displays.
VoxStatus VoxEscValidateDisplayMapping(VoxEscapeCall& call) {
  VoxInstance& vox = call.vox;
  VoxRebuildModeSupport(vox);
  Routing routing(vox);
  for (size_t offset = 0; offset + sizeof(VoxDisplayMapping) <= call.payload.size();
       offset += sizeof(VoxDisplayMapping)) {
    const auto mapping = call.Read<VoxDisplayMapping>(offset);
    if (!routing.Add(mapping.controller, mapping.displays)) return kRefused;
  }
  if (routing.AllDisplays() == 0 || !routing.IsPossible()) return kRefused;
  if (IsSwitchingLocked(vox) && routing.MovesDisplays()) return kValidAfterChange;

  VoxModeRequests modes{};
  for (const VoxControllerRecord& controller : vox.Controllers(routing.controllers())) {
    const VoxViewRecord* owner = VoxFindControllerView(vox, controller);
    const uint32_t displays = routing.DisplaysOf(controller.index);
    if (displays != 0) modes[controller.index] = {(owner ? *owner : call.ViewRecord()).mode, displays};
  }
  if (!VoxFindBestModes(vox, modes, routing.controllers(), {})) return kNotSupported;

  size_t offset = sizeof call.replySize;
  call.replySize = call.reply.size() - (call.reply.size() - offset) % sizeof(VoxModeAnswer);
  for (const VoxControllerRecord& controller : vox.Controllers(routing.controllers())) {
    const VoxModeRecord& mode = modes[controller.index].mode;
    call.Reply(VoxModeAnswer{sizeof(VoxModeAnswer), controller.index, mode.width, mode.height, mode.refresh}, offset);
    offset += sizeof(VoxModeAnswer);
  }
  return call.Reply(call.replySize);
}

}  // namespace zrv::mini
