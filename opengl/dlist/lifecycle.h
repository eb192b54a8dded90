// Where display lists meet the life of a context and its dispatch tables.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// glNewList, glCallList and the other commands about lists.
void DlInstallListEntries(DispatchTable& table);

// Turns a copy of the immediate table into the compile table.
void DlInstallCompileEntries(DispatchTable& table);

// Before the layer attaches, which may replace them.
void DlInstallProcs(GlContext& ctx);

[[nodiscard]] bool DlInitContextLists(GlContext& ctx);
void DlReleaseContextLists(GlContext& ctx);

// `ctx` gives up its own name space, and a list that it has open, for the name space of `source`.
void DlShareLists(GlContext& ctx, GlContext& source);

// After a mode change or device loss. It takes no lock: nodes are replayed from the lists' own copies until a later
// glCallList has rebuilt their video buffers.
void DlNoteVideoMemoryLost(GlContext& ctx);

// Answers the longer listScratchArray, or null, which leaves it as it was.
uint32_t* DlGrowScratchArray(GlContext& ctx);

}  // namespace zrv::gl
