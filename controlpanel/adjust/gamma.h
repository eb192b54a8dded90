// The gamma controls of zrvpadj's pages: one value per colour channel, loaded at once into the display controller as
// a 256-entry ramp and kept in the registry on Apply. Both pages derive from GammaPageBase.
#pragma once

#include <windows.h>

#include <pagekit.h>

#include <array>
#include <string>

#include "common/vox_escape_records.h"
#include "controlpanel/shared/banner.h"

namespace zrv::page {

using GammaValues = std::array<float, 3>;  // Red, green, blue.

inline constexpr float kGammaLowest = 0.3f;
inline constexpr float kGammaHighest = 4.0f;
inline constexpr float kGammaNeutral = 1.0f;

// Entries 0 to 255 of the ramp for the three channels.
void PageBuildGammaRamp(VoxGammaRecord8& record, const GammaValues& gamma);
// The registry names of the three values: with "1" appended for the second controller, unless the library moved to
// another display.
std::array<std::string, 3> PageGammaValueNames();
// The stored values; one that cannot be read, or that is not a number within the range, reads as neutral.
GammaValues PageReadStoredGamma();
// False when a value could not be written.
bool PageWriteStoredGamma(const GammaValues& gamma);

class GammaPageBase : public pagekit::PropertyPage {
 public:
  enum : int {
    kTabs = 1040,
    kRedSwatch = 1044,
    kRedSliderPlace = 1047,
    kRedText = 1050,
    kRedReset = 1053,
    kBlueReset = 1055,
    kLinked = 1057,
    kDefaults = 1068,
  };

  explicit GammaPageBase(UINT templateId) : PropertyPage(templateId) {}

 protected:
  void DoDataExchange(pagekit::DataExchange& exchange) override;

  // Dialog set-up up to the stored values (registry route, values read), and the rest (help, sliders, controls).
  void GammaInitFirst();
  void GammaInitRest();
  bool PageSendGammaRamp();
  void PageOnGammaScroll(HWND slider);
  void PageGammaResetChannel(int button);
  void PageEnableGammaControls();
  // Resets every channel (or only one) that is not neutral, and sends the ramp; true when one changed.
  bool ResetChannels(bool all, size_t only = 0);
  void SetSlidersFromValues();
  // The gamma steps of Apply: true when a channel differs from the values applied before, or the last Apply could
  // not store everything. Values that cannot be written stay unapplied.
  bool StoreGamma();
  // After an Apply that could not store everything: the page asks for Apply again once the sheet has marked it
  // unchanged, and says nothing.
  void ApplyAgainIfUnstored();
  // The gamma step of Cancel.
  void RestoreAppliedGamma();
  bool OnGammaCommand(WORD id, WORD code);
  void PaintGamma(HDC dc);
  // Shared handling of painting, the banner and help; `helpTopic` maps a point to a topic, 0 for none.
  INT_PTR OnGammaMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  virtual DWORD HelpTopic(POINT screenPoint) const = 0;
  virtual void PaintLabels(HDC) {}
  bool InRectOf(int id, POINT screenPoint) const;

  bool storeAgain = false;  // The last Apply could not store everything.
  GammaValues appliedGamma{kGammaNeutral, kGammaNeutral, kGammaNeutral};
  GammaValues currentGamma{kGammaNeutral, kGammaNeutral, kGammaNeutral};
  int linked = BST_UNCHECKED;
  std::array<HWND, 3> sliders{};
  std::string helpFile;
  int helpBase = 0;
  PageBanner banner;
};

}  // namespace zrv::page
