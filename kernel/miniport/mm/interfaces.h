// Hands out the interfaces that capture drivers ask for.
#pragma once

#include "kernel/miniport/mm/mm.h"

namespace zrv::mini::mm {

// The published ones: I2C, GPIO and DxApi.
VP_STATUS MmQueryPortInterface(MmInstance* instance, QUERY_INTERFACE* query);
// Those of client_interfaces.h.
void MmQueryInterfaceHandler(void* deviceObject, const GUID* type, void** slot);

}  // namespace zrv::mini::mm
