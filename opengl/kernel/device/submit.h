// Submissions on behalf of a drawable, which repair it when the driver reports that its surfaces or window changed.
#pragma once

#include <cstdint>

#include "common/qbx.h"

namespace zrv::gl {

struct Drawable;
struct KifDevice;
struct SurfaceCopyRequest;

// After a repair the buffer is retired unexecuted, since its packets were built for the old surfaces.
QbxStatus KifSubmitWithRecovery(KifDevice& device, Drawable& drawable, SubmissionRecord& record);

// Writes packets at `position` and answers the position after them.
using OneShotWriter = uint32_t* (*)(Drawable&, uint32_t* position, const SurfaceCopyRequest&);

// Runs one blit or fill in a command buffer of its own, of at least 16 KB. For a screen-addressed destination the
// drawable's window is bound meanwhile.
bool KifRunOneShotCommandBuffer(Drawable& drawable, OneShotWriter writer, const SurfaceCopyRequest& request);

}  // namespace zrv::gl
