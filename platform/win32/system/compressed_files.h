// Files stored compressed, in the form that the expansion calls read (see <lzexpand.h>), as installation media hold
// them.
#pragma once

#include <string>
#include <string_view>

namespace sim {

std::string CompressForExpansion(std::string_view contents);

}  // namespace sim
