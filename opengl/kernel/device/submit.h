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

// What became of a one-shot buffer. A dropped buffer was retired unexecuted, as a repair after a display change or a
// lost surface retires it; a refused one never reached the engine, as while the rings are down.
enum class OneShotResult { kDone, kDropped, kRefused, kFailed };

// Runs one blit or fill in a command buffer of its own, of at least 16 KB. For a screen-addressed destination the
// drawable's window is bound meanwhile. The request's timestamp, when given, receives that of the submission when
// OneShotAnswer is true and 0 otherwise.
OneShotResult KifRunOneShotCommandBuffer(Drawable& drawable, OneShotWriter writer, const SurfaceCopyRequest& request);

// The answer of a one-shot copy procedure. A copy that did not run counts as done, since there is nothing better that
// a caller such as a swap could do meanwhile; a request that needs its copy made (kCopyMustRun) is told that it failed.
bool OneShotAnswer(OneShotResult result, const SurfaceCopyRequest& request);

}  // namespace zrv::gl
