// The chip's identity as its registers show it: revision, straps and the mirror of its PCI configuration space.
#pragma once

#include "platform/adapter/chip.h"

namespace sim {

class BusInterface : public Unit {
 public:
  explicit BusInterface(Chip& chip);
};

}  // namespace sim
