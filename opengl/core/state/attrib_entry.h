// An entry of the server attribute stack as the stack handles it: made, filled, written back and freed. The groups it
// holds lie in attrib_groups.h, which only the code that saves or restores a group reads.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct AttribEntry;
struct GlContext;

// Null when memory runs out.
[[nodiscard]] AttribEntry* CoreNewAttribEntry();
// Accepts null.
void CoreDeleteAttribEntry(AttribEntry* entry);

void CoreSaveAttribs(GlContext& ctx, GLbitfield mask, AttribEntry& entry);

// Writes the groups back and marks what depends on them. The context need not be current.
void CoreRestoreAttribs(GlContext& ctx, const AttribEntry& entry);

}  // namespace zrv::gl
