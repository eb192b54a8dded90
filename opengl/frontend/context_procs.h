// The context procedures that tie a context to its command buffer and its drawable.
#pragma once

namespace zrv::gl {

struct GlContext;

void IcdInstallContextProcs(GlContext& ctx);

// Brings the drawable up to date with its window and the display, and the context with the drawable.
void IcdFollowDrawable(GlContext& ctx);

// Runs the release procedure of every software buffer record.
void IcdFreeBufferRecords(GlContext& ctx);

}  // namespace zrv::gl
