// The libraries from which VOX builds its controller and display objects.
#pragma once

#include <span>

#include "kernel/miniport/jqh/jqh.h"
#include "kernel/miniport/outputs/display_interface.h"
#include "kernel/miniport/support/library_services.h"

namespace zrv::mini {

std::span<const ControllerCreateProc> MpGetControllerLibraryList(LibraryServiceContext& context);

// Leaves out the outputs that are switched off. The list is valid until the next call.
std::span<const DisplayCreateProc> MpGetDisplayLibraryList(LibraryServiceContext& context);

}  // namespace zrv::mini
