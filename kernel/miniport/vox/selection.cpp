/*
 * Works out which displays each controller lights for every combination of display types, and
 * fills the two selection tables with the answers. VoxBuildSelectionTable picks one scheme per
 * table and asks VoxSelectForTypes about each set of types. Instances with mobile features are
 * passed on to VoxSelectForMobile; for the others a Dealer walks the types by priority and tests
 * each placement. The displays it found are kept as bits, which VoxMakeSelection turns into views.
 */
#include "kernel/miniport/vox/selection.h"

#include "kernel/miniport/vox/coexistence.h"
#include "kernel/miniport/vox/mobile_selection.h"

namespace zrv::mini {
namespace {

// Deals the types of a set out to the controllers, in order of priority.
class Dealer {
 public:
  // The dealer holds a reference to the instance and must not outlive it. The order is computed
  // once and serves both controllers.
  Dealer(const VoxInstance& vox, uint32_t types, SelectionScheme scheme)
      : vox_(vox), order_(VoxOrderByPriority(vox, scheme, types)) {}

  // Gives the controller the most wanted type that is left and can go there.
  bool DealOne(uint32_t controller) {
    for (uint32_t type : order_) {
      const VoxDisplayRecord* display = VoxFindDisplayByType(vox_, type);
      // What either controller holds counts as dealt, so a type goes to one controller at most,
      // and DealRest ends once nothing more fits.
      const uint32_t dealt = types_[0] | types_[1];
      if (!display || (dealt & type) || !VoxCheckPlacement(vox_, {type, controller, types_[controller], dealt}))
        continue;
      types_[controller] |= type;
      displays_[controller] |= display->Bit();
      return true;
    }
    return false;
  }

  void DealRest(uint32_t controller) {
    while (DealOne(controller)) {
    }
  }

  uint32_t Displays(uint32_t controller) const { return displays_[controller]; }

 private:
  const VoxInstance& vox_;
  TypeOrder order_;
  std::array<uint32_t, kMaxControllers> types_{};
  std::array<uint32_t, kMaxControllers> displays_{};
};

// With one view enabled, it may be either of the two.
VoxSelectionRecord ForEitherView(VoxSelectionRecord record) {
  record.views[1] = record.views[0];
  return record;
}

VoxSelectionRecord DefaultSelection(const VoxInstance& vox) {
  return ForEitherView(VoxMakeSelection(1, VoxDefaultDisplay(vox).Bit(), 0));
}

VoxSelectionRecord SelectForOneController(const VoxInstance& vox, Dealer dealer) {
  dealer.DealOne(0);
  // Under this rule the controller keeps just the display from the first deal.
  if (!vox.rules[VOXRULE_ONEDISPLAYBOOTDEFAULT]) dealer.DealRest(0);
  return VoxMakeSelection(1, dealer.Displays(0), 0);
}

VoxSelectionRecord SelectForTwoControllers(const VoxInstance& vox, uint32_t viewCount, Dealer dealer) {
  dealer.DealOne(0);
  // The second controller gets its first display before controller 0 collects the rest; otherwise
  // controller 0 could take every type and leave the second view with none.
  if (viewCount == kMaxViews) dealer.DealOne(1);
  if (!vox.rules[VOXRULE_ONEDISPLAYBOOTDEFAULT]) {
    dealer.DealRest(0);
    dealer.DealRest(1);
  }
  // Without a display on controller 0 the whole deal is dropped in favour of the default display,
  // even if controller 1 received something.
  if (dealer.Displays(0) == 0) return DefaultSelection(vox);
  const VoxSelectionRecord record = VoxMakeSelection(viewCount, dealer.Displays(0), dealer.Displays(1));
  return viewCount == kMaxViews ? record : ForEitherView(record);
}

}  // namespace

SelectionScheme VoxChooseScheme(const VoxInstance& vox, SelectionTableId table) {
  const bool defaults = table == SelectionTableId::kObjectData;
  // This test comes first, so kPrimaryOnly wins over the CRT and component video rules below.
  if ((defaults && vox.rules[VOXRULE_DEFAULTSONPRIMARYONLY]) ||
      (vox.rules[VOXRULE_MOBILEFEATURES] && vox.controllerCount == 1)) {
    return SelectionScheme::kPrimaryOnly;
  }
  if (defaults && vox.rules[VOXRULE_SETCRTOVERLCDASDEFAULT]) return SelectionScheme::kExternalFirst;
  return vox.rules[VOXRULE_SETCVASDEFAULTDEVICE] ? SelectionScheme::kComponentVideoFirst : SelectionScheme::kDefault;
}

void VoxBuildSelectionTable(VoxInstance& vox, SelectionTableId id) {
  const bool defaults = id == SelectionTableId::kObjectData;
  VoxSelectionTable& table = defaults ? vox.objectData : vox.selectObjectData;
  // The mark has to be set before the loop, because VoxSelectForTypes reads kStoreObjectData to
  // decide whether the limit on active displays applies.
  vox.state.Set(defaults ? VoxState::kStoreObjectData : VoxState::kStoreSelectObjectData);

  const SelectionScheme scheme = VoxChooseScheme(vox, id);
  for (uint32_t viewCount = 1; viewCount <= kMaxViews; ++viewCount) {
    for (uint32_t types = 0; types < kTypeSetCount; ++types) {
      // With display types 0b0011, the set 0b0101 asks for a type the instance lacks and gets an
      // empty record. The empty set passes the test and is looked up like the others.
      const bool possible = HasAllBits(vox.displayTypes, types);
      table.At(viewCount, types) = possible ? VoxSelectForTypes(vox, viewCount, types, scheme) : VoxSelectionRecord{};
    }
  }
}

VoxSelectionRecord VoxSelectForTypes(const VoxInstance& vox, uint32_t viewCount, uint32_t types,
                                     SelectionScheme scheme) {
  if (vox.rules[VOXRULE_MOBILEFEATURES]) {
    if (vox.rules[VOXRULE_RESTRICT2ACTIVEDISPLAYS] && vox.state.Has(VoxState::kStoreObjectData)) {
      types = VoxLimitTypes(vox, types, kRestrictedDisplayCount);
    }
    return VoxSelectForMobile(vox, viewCount, types, scheme);
  }
  if (types == 0) return DefaultSelection(vox);
  const Dealer dealer(vox, types, scheme);
  return vox.controllerCount == 1 ? SelectForOneController(vox, dealer)
                                  : SelectForTwoControllers(vox, viewCount, dealer);
}

TypeOrder VoxOrderByPriority(const VoxInstance& vox, SelectionScheme scheme, uint32_t types) {
  TypeOrder order{};
  uint32_t remaining = types & kAllDisplayTypes;
  const auto take = [&](uint32_t type) {
    // Taking a type removes its bit, so one that was put in front, or that is listed twice, enters
    // the order once. Types missing from displayPriority are left out.
    if (!(remaining & type)) return;
    order.types[order.count++] = type;
    remaining &= ~type;
  };
  if (scheme == SelectionScheme::kComponentVideoFirst) take(VOX_DISPLAY_CV);
  for (uint32_t type : vox.displayPriority) take(type);
  return order;
}

uint32_t VoxLimitTypes(const VoxInstance& vox, uint32_t types, uint32_t count) {
  // Displays are counted here, but the cut below is made by type: with three types of one display
  // each and a count of 2, the third type in priority is dropped.
  if (VoxCountDisplaysOfTypes(vox, types) <= count) return types;
  const TypeOrder order = VoxOrderByPriority(vox, SelectionScheme::kDefault, types);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count && i < order.count; ++i) kept |= order.types[i];
  return kept;
}

const VoxDisplayRecord* VoxFindDisplayByType(const VoxInstance& vox, uint32_t type) {
  return VoxFindPreferredDisplay(vox, {type});
}

const VoxDisplayRecord* VoxFindPreferredDisplay(const VoxInstance& vox, std::initializer_list<uint32_t> types,
                                                uint32_t among) {
  // The outer loop runs over the types, so the caller's order of types outweighs the order of the
  // displays.
  for (uint32_t type : types) {
    for (const VoxDisplayRecord& display : vox.Displays(among)) {
      if (HasAllBits(display.Type(), type)) return &display;
    }
  }
  return nullptr;
}

const VoxDisplayRecord& VoxDefaultDisplay(const VoxInstance& vox) {
  const VoxDisplayRecord* display = nullptr;
  if (vox.rules[VOXRULE_SETLCDASDEFAULTDEVICE]) display = VoxFindDisplayByType(vox, VOX_DISPLAY_LCD);
  if (!display && vox.rules[VOXRULE_SETCVASDEFAULTDEVICE]) display = VoxFindDisplayByType(vox, VOX_DISPLAY_CV);
  if (!display) {
    display = VoxFindPreferredDisplay(vox, {VOX_DISPLAY_CRT, VOX_DISPLAY_CRT2, VOX_DISPLAY_DFP, VOX_DISPLAY_DFP2,
                                            VOX_DISPLAY_LCD, VOX_DISPLAY_CV, VOX_DISPLAY_TV});
  }
  // Falling back to the first record means that callers get a valid reference even if no listed
  // type exists.
  return display ? *display : vox.displays[0];
}

VoxSelectionRecord VoxMakeSelection(uint32_t viewCount, uint32_t firstDisplays, uint32_t secondDisplays) {
  VoxSelectionRecord record{};
  record.views[0].Assign(0, firstDisplays);
  // With a single view both controllers are entered in view 0; with kMaxViews the second one moves
  // to view 1.
  record.views[viewCount == kMaxViews ? 1 : 0].Assign(1, secondDisplays);
  return record;
}

}  // namespace zrv::mini
