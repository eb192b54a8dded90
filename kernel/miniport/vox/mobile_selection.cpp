#include "kernel/miniport/vox/mobile_selection.h"

namespace zrv::mini {
namespace {

class MobileSelector {
 public:
  MobileSelector(const VoxInstance& vox, uint32_t types, SelectionScheme scheme)
      : rules_(vox.rules),
        scheme_(scheme),
        crt_(Find(vox, types, VOX_DISPLAY_CRT)),
        lcd_(Find(vox, types, VOX_DISPLAY_LCD)),
        tv_(Find(vox, types, VOX_DISPLAY_TV)),
        dfp_(Find(vox, types, VOX_DISPLAY_DFP)) {}

  VoxSelectionRecord ForOneView() {
    if (lcd_ && dfp_) {
      PlaceAroundBothPanels();
    } else if (lcd_) {
      PlaceAroundLcd();
    } else if (dfp_) {
      PlaceAroundDfp();
    } else {
      first_ = crt_ ? crt_.bit : tv_.bit;
      if (crt_ && !CrtBarsTv()) AddToSecond(tv_);
    }
    return VoxMakeSelection(1, first_, second_);
  }

  VoxSelectionRecord ForTwoViews() {
    for (const Candidate& display : {lcd_, dfp_, crt_, tv_}) {
      if (first_ == 0) {
        first_ = display.bit;
      } else if (second_ == 0) {
        second_ = display.bit;
      }
    }
    if (first_ == crt_.bit && CrtBarsTv()) second_ = 0;
    return VoxMakeSelection(kMaxViews, first_, second_);
  }

 private:
  struct Candidate {
    explicit operator bool() const { return bit != 0; }

    uint32_t bit;
    uint32_t width;
  };

  static Candidate Find(const VoxInstance& vox, uint32_t types, uint32_t type) {
    const VoxDisplayRecord* display = types & type ? VoxFindDisplayByType(vox, type) : nullptr;
    return display ? Candidate{display->Bit(), display->MaxMode.width} : Candidate{};
  }

  bool ExternalFirst() const { return scheme_ == SelectionScheme::kExternalFirst; }
  bool CrtBarsTv() const { return ((first_ | second_) & crt_.bit) && rules_[VOXRULE_NOCRTANDTVACTIVESIMULTANEOUSLY]; }

  void AddToSecond(const Candidate& display) {
    if (scheme_ == SelectionScheme::kDefault) second_ |= display.bit;
  }

  void PlaceCrtBeside(const Candidate& panel, VoxRule separateRule) {
    if (crt_.width >= panel.width && !rules_[separateRule]) {
      first_ |= crt_.bit;
    } else {
      AddToSecond(crt_);
    }
  }

  void PlaceTv() {
    if (!CrtBarsTv() && (second_ == 0 || !rules_[VOXRULE_NOTVANDCRTONSAMECONTROLLER])) AddToSecond(tv_);
  }

  void PlaceAroundDfp() {
    first_ = dfp_.bit;
    PlaceCrtBeside(dfp_, VOXRULE_NOCRTANDDFPONSAMECONTROLLER);
    const bool crtLit = (first_ | second_) & crt_.bit;
    if (!crtLit || !rules_[VOXRULE_NOCRTTVANDDVIACTIVESIMULTANEOUSLY]) PlaceTv();
  }

  void PlaceAroundLcd() {
    if (crt_ && ExternalFirst()) {
      first_ = crt_.bit;
      return;
    }
    first_ = lcd_.bit;
    PlaceCrtBeside(lcd_, VOXRULE_NOCRTANDLCDONSAMECONTROLLER);
    PlaceTv();
  }

  // The second controller, where it may be used at all, has the flat panel, so a TV stays dark.
  void PlaceAroundBothPanels() {
    if (ExternalFirst()) {
      first_ = crt_ ? crt_.bit : dfp_.bit;
      return;
    }
    first_ = lcd_.bit;
    AddToSecond(dfp_);
    if (crt_.width < lcd_.width) {
      if (crt_.width >= dfp_.width) AddToSecond(crt_);
    } else if (!rules_[VOXRULE_NOCRTANDLCDONSAMECONTROLLER]) {
      first_ |= crt_.bit;
    }
  }

  const VoxRules& rules_;
  SelectionScheme scheme_;
  Candidate crt_, lcd_, tv_, dfp_;
  uint32_t first_ = 0;  // The displays of each controller
  uint32_t second_ = 0;
};

VoxSelectionRecord SelectWithNothingConnected(const VoxInstance& vox) {
  const VoxDisplayRecord* display =
      vox.rules[VOXRULE_SETLCDASDEFAULTDEVICE] ? VoxFindDisplayByType(vox, VOX_DISPLAY_LCD) : nullptr;
  if (!display) {
    display = VoxFindPreferredDisplay(vox, {VOX_DISPLAY_CRT, VOX_DISPLAY_DFP, VOX_DISPLAY_LCD, VOX_DISPLAY_TV});
  }
  return VoxMakeSelection(1, display ? display->Bit() : 0, 0);
}

}  // namespace

VoxSelectionRecord VoxSelectForMobile(const VoxInstance& vox, uint32_t viewCount, uint32_t types,
                                      SelectionScheme scheme) {
  if (types == 0) return SelectWithNothingConnected(vox);
  MobileSelector selector(vox, types, scheme);
  return viewCount == kMaxViews ? selector.ForTwoViews() : selector.ForOneView();
}

}  // namespace zrv::mini
