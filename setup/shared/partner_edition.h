// Whether the adapter is the partner edition's: its description names the partner's product line.
#pragma once

#include <string>

namespace zrv::setup {

// Reads "HardwareInformation.AdapterString" of the device key (a path below HKEY_LOCAL_MACHINE).
bool SetupDetectPartnerEdition(const std::string& deviceKeyPath);

}  // namespace zrv::setup
