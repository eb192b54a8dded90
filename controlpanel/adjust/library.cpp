// zrvpadj: the screen adjustment page, or the gamma page alone when the installation asks for it.
#include <windows.h>

#include <restable.h>

#include <vector>

#include "controlpanel/adjust/adjust_page.h"
#include "controlpanel/adjust/adjust_state.h"
#include "controlpanel/adjust/step_bitmaps.h"
#include "controlpanel/shared/artwork.h"
#include "controlpanel/shared/banner.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

constexpr WORD kAdjustIcon = 131;
constexpr WORD kPartnerAdjustIcon = 1321;

// Chooses the page from the registry each time one is created, so a changed GammaOnly value takes
// effect with the next page.
pagekit::PropertyPage* NewPage() {
  DWORD gammaOnly = 0;
  PageRegKey key;
  // A key that does not open or a value that cannot be read counts as 0, which gives the full
  // adjustment page.
  if (key.Open(kAdjustmentKey, KEY_READ) != ERROR_SUCCESS || !key.GetDword("GammaOnly", gammaOnly)) gammaOnly = 0;
  return gammaOnly != 0 ? NewGammaPage() : NewAdjustPage();
}

WORD AdjustPageIcon() { return AdapterState().partnerEdition ? kPartnerAdjustIcon : kAdjustIcon; }

const ResourceTable* AdjustResourceTable() {
  // Built once, on the first call, and kept for the life of the module: the table below holds a
  // bare pointer into this vector, which must neither go away nor grow afterwards.
  static const std::vector<ResourceBitmap> bitmaps = [] {
    std::vector<ResourceBitmap> all = {ArtworkBitmap(Artwork::kBanner, PageBanner::kBitmap),
                                       ArtworkBitmap(Artwork::kPartnerBanner, PageBanner::kPartnerBitmap)};
    for (const ResourceBitmap& step : StepBitmaps()) all.push_back(step);
    return all;
  }();
  // Initialised after the vector, since it takes the vector's address and size.
  static const ResourceTable table = {nullptr, 0, nullptr, 0, bitmaps.data(), static_cast<UINT>(bitmaps.size()),
                                      nullptr, 0};
  return &table;
}

}  // namespace

const PageLibrary kPageLibrary = {CLSID_AdjustPage, "zrvrpadj",     PageAdjIsOwnDisplay,
                                  NewPage,          AdjustPageIcon, AdjustResourceTable};

}  // namespace zrv::page
