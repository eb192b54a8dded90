// Submission through the direct ring: the packets that run a command buffer once for each clip rectangle of the
// window and then stamp it.
#pragma once

#include "common/qbx.h"

namespace zrv::gl {

struct DirectRingRequest;
struct KifDevice;

// The slot MemoryBlitCallback. The caller holds the ring lock. Anything but KIF_STATUS_OK leaves the ring as it was,
// and the caller submits through the display driver instead.
QbxStatus G2MemoryBlitCallback(KifDevice& device, DirectRingRequest& request);

}  // namespace zrv::gl
