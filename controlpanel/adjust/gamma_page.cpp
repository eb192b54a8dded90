// GammaPage: the gamma controls alone, for boards whose installation asks for no screen adjustment.
#include "controlpanel/adjust/adjust_page.h"
#include "controlpanel/adjust/adjust_state.h"
#include "controlpanel/adjust/gamma.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

constexpr UINT kTemplate = 130;

// Joins the shared gamma controls to the property sheet: it passes the sheet's notifications to
// the base class's Apply and Cancel steps and adds the button that resets all channels.
class GammaPage final : public GammaPageBase {
 public:
  GammaPage() : GammaPageBase(kTemplate) {}

 protected:
  BOOL OnInitDialog() override {
    GammaInitFirst();
    GammaInitRest();
    return TRUE;
  }

  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    switch (header.code) {
      case PSN_SETACTIVE:
        // The indices are worked out again on each activation, because later ramps and registry
        // names depend on them.
        PageAdjQueryAdapterState();
        SetFocus(Item(kTabs));
        PageEnableGammaControls();
        result = 0;
        return true;
      case PSN_KILLACTIVE: result = 0; return true;
      case PSN_APPLY:
        // The display state is stored only when StoreGamma reports a change. A failure here sets
        // storeAgain, which makes the next Apply count as changed and try again, so this has to
        // come before ApplyAgainIfUnstored.
        if (StoreGamma() && !PageStoreDisplayState(AdapterState().deviceName.c_str())) storeAgain = true;
        ApplyAgainIfUnstored();
        result = PSNRET_NOERROR;
        return true;
      case PSN_RESET:
        RestoreAppliedGamma();
        // The sliders and texts are set after the restore because they are filled from
        // currentGamma.
        SetSlidersFromValues();
        UpdateData(false);
        result = 0;
        return true;
      case TCN_SELCHANGE:
        if (header.idFrom != kTabs) return false;
        SetFocus(Item(kTabs));
        PageEnableGammaControls();
        return true;
      default: return PropertyPage::OnNotify(header, result);
    }
  }

  bool OnCommand(WORD id, WORD code, HWND) override {
    if (id == kDefaults && code == BN_CLICKED) {
      // Resets all three channels whether or not they are linked.
      ResetChannels(true);
      return true;
    }
    return OnGammaCommand(id, code);
  }

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    if (message == WM_DISPLAYCHANGE) {
      PageEnableGammaControls();
      handled = true;
      return 0;
    }
    return OnGammaMessage(message, wParam, lParam, handled);
  }

  DWORD HelpTopic(POINT point) const override { return InRectOf(kLinked, point) ? 6 : 7; }
};

}  // namespace

pagekit::PropertyPage* NewGammaPage() { return new GammaPage; }

}  // namespace zrv::page
