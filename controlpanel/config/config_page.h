// zrvpcfg's page of OpenGL profiles, and the profiles it holds.
#pragma once

#include <pagekit.h>

#include "controlpanel/config/profiles.h"

namespace zrv::page {

pagekit::PropertyPage* NewConfigPage();
ProfileStore& ConfigProfiles();

}  // namespace zrv::page
