// A copy of the back buffer kept in a block of its own, for the time that the buffer itself may be lost.
#pragma once

#include "common/qbx.h"
#include "common/qbx_memory.h"

namespace zrv::gl {

struct Drawable;

// Copies the back buffer, the drawable's area of it, into a new private block that `saved` then describes. Answers the
// status of the block request, or a failure when the copy was not made, also when the kernel dropped or refused it; on
// any failure `saved.handle` is 0.
QbxStatus KifSaveBufferToSurface(Drawable& drawable, BlockReply& saved);
// Copies the saved block back into the back buffer and frees it; `saved.handle` becomes 0. A copy that the kernel
// dropped or refused leaves the block as it is, to be put back later, and answers false. Answers true without one.
bool KifRestoreBufferFromSurface(Drawable& drawable, BlockReply& saved);
// Frees the saved block without copying it back.
void KifDiscardSavedBuffer(Drawable& drawable, BlockReply& saved);

}  // namespace zrv::gl
