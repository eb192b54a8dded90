// The word of one topic's capabilities, each a bit of its enumeration.
#pragma once

#include "common/flags.h"

namespace zrv::gl {

template <typename Capability>
struct CapabilityWord {
  Flags<Capability> flags;

  bool Has(Capability capability) const { return flags.Has(capability); }
};

}  // namespace zrv::gl
