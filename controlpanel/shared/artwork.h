// The pictures that each page library holds in its own module: the banner behind its page, in the usual and the
// partner's colours, and the information page's logo with its mask.
#pragma once

#include <windows.h>

#include <restable.h>

namespace zrv::page {

enum class Artwork { kBanner, kPartnerBanner, kLogo, kLogoMask, kPartnerLogo, kPartnerLogoMask };

// The bitmap under the number the library gives it. The pixels are made at the first call and kept.
ResourceBitmap ArtworkBitmap(Artwork artwork, WORD id);

// The resource table of a library whose only pictures are the banner's two.
const ResourceTable* BannerResourceTable();

}  // namespace zrv::page
