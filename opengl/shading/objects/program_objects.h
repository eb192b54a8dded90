// The table of program objects, and the commands that vertex and fragment programs have in common.
#pragma once

#include <GL/gl.h>

#include "opengl/shading/objects/program_state.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void ProgInstallProgramEntries(DispatchTable& table);

// A vertex program owns a vertex shader, so this table is created after that of the shaders and given up before it.
[[nodiscard]] bool ProgCreateProgramTable(GlContext& ctx);
void ProgFreeProgramTable(GlContext& ctx);
// Without memory the context keeps its own table.
[[nodiscard]] bool ProgShareProgramTable(GlContext& ctx, GlContext& other);

// Gives the entry an accepted text, in place of the one that it had.
void ProgStoreProgramText(ProgramObjectEntry& entry, GLenum format, OwnedArray<char> text);

}  // namespace zrv::gl
