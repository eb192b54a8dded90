// The rewriting of a list at glEndList. What the list does stays the same; a pass that finds no memory is left out.
#pragma once

namespace zrv::gl {

struct DisplayList;
struct GlContext;

void DlInitOptimizer(GlContext& ctx);

// Also sets the list's totalBytes, and shrinks its blocks to what they hold.
void DlOptimizeList(GlContext& ctx, DisplayList& list);

}  // namespace zrv::gl
