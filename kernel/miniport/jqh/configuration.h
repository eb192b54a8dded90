// Sets a new controller object up for its chip family and its registry options.
#pragma once

#include <cstdint>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

inline constexpr FamilySet kJqhPanelFamilies{7, 22, 23, 43, 48};

// What the operation table says of a family.
struct JqhFamilyDescription {
  const char* name;
  uint32_t modeCaps;  // Those of the second controller, which the first has too
};

void JqhReadSwitches(JqhObjectData& jqh);

// Needs the switches. Nothing for a family that the library does not drive.
std::optional<JqhFamilyDescription> JqhApplyFamily(JqhObjectData& jqh);

// Needs the family.
void JqhReadOptions(JqhObjectData& jqh);

}  // namespace zrv::mini
