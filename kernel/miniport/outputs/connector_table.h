// The video BIOS's list of the board's connectors, and of what is wired to each.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/outputs/display_interface.h"
#include "kernel/miniport/support/bios_reader.h"

namespace zrv::mini {

struct BiosConnector {
  ConnectorKind kind;
  uint32_t ddcLineSet;
  bool hasLoadDetection;
};

// The connector with analogue pins on the primary DAC for VOX_DISPLAY_CRT, or on the second for any other type.
std::optional<BiosConnector> CrtFindConnectorEntry(BiosReader biosHeader, uint32_t displayType);

// The DVI connector on the transmitter of VOX_DISPLAY_DFP or VOX_DISPLAY_DFP2.
std::optional<BiosConnector> DfpFindConnectorEntry(BiosReader biosHeader, uint32_t displayType);

}  // namespace zrv::mini
