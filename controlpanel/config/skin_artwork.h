// The resource table of zrvpcfg itself: the banner's pictures and the skin's.
#pragma once

#include <windows.h>

#include <restable.h>

namespace zrv::page {

const ResourceTable* ConfigResourceTable();

}  // namespace zrv::page
