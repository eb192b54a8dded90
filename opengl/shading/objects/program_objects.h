// The table of program objects, which vertex and fragment programs have in common, and the commands that work on it.
// Whoever reads or changes the table holds the hardware lock if the context shares objects.
#pragma once

#include <GL/gl.h>

#include <optional>

#include "opengl/state/program_state.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void ProgInstallProgramEntries(DispatchTable& table);
void DlInstallProgramEntries(DispatchTable& compileTable);

// Once the context has its table of vertex shaders. The two tables are always shared, and given up, together.
[[nodiscard]] bool ProgCreateProgramTable(GlContext& ctx);
void ProgFreeProgramTable(GlContext& ctx);

// Makes room for one more context, so that sharing cannot fail.
[[nodiscard]] bool ProgPrepareProgramSharing(GlContext& source);
void ProgShareProgramTable(GlContext& ctx, GlContext& other);

// Null for 0, as for any other name that no object has.
ProgramObjectEntry* ProgFindProgram(const ProgramObjectTable& table, GLuint name);
// Adds an object without a text at the end of the table. Null, with GL_OUT_OF_MEMORY recorded, when it cannot.
ProgramObjectEntry* ProgAddProgram(GlContext& ctx, GLenum target, GLuint name);
// Every context that has it bound falls back on the default program.
void ProgRemoveProgram(GlContext& ctx, ProgramObjectEntry& entry);
void ProgBindProgram(GlContext& ctx, const ProgramObjectEntry& entry);

// Gives the entry an accepted text, in place of the one that it had.
void ProgStoreProgramText(ProgramObjectEntry& entry, GLenum format, OwnedArray<char> text);

// Nothing for a name that is none of glGetProgramivARB's.
std::optional<GLint> ProgQueryProgram(const GlContext& ctx, GLenum target, GLenum name);

}  // namespace zrv::gl
