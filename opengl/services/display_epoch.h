// The count of the display's changes. A change may have overwritten any copy that the process keeps in video memory,
// so a copy made before the latest change is not trusted.
#pragma once

#include <cstdint>

namespace zrv::gl {

// Those copies that are bound or named in pending work cannot be taken away on the spot; each is made again when it
// is next drawn with.
void IcdDistrustVideoCopies();

uint32_t IcdDisplayEpoch();

}  // namespace zrv::gl
