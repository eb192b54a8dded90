/*
 * Provides the immediate entries for creating, naming, deleting and calling display lists. They
 * check their arguments and the primitive state, then work on the context's list state and on the
 * shared name space. Changes to names and lists take the writer lock, while queries and calls take
 * the reader lock. Opening a list ends by installing the compile table, which is what makes later
 * commands go into the list.
 */
#include "opengl/dlist/store/commands.h"

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/dlist/lifecycle.h"
#include "opengl/dlist/store/execute.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/list_state.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

// True for a range that has names.
bool AcceptsRange(GlContext& ctx, GLsizei range) {
  // A range of 0 is turned away without an error, so glGenLists(0) just answers 0.
  if (RefusedInsidePrimitive(ctx)) return false;
  if (range < 0) IcdSetGlError(GL_INVALID_VALUE);
  return range > 0;
}

void DlNewList(GLuint list, GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (IsInsidePrimitive(ctx) || ctx.lists->compilingList) return IcdSetGlError(GL_INVALID_OPERATION);
  if (list == 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return IcdSetGlError(GL_INVALID_ENUM);

  ctx.lists->listMode = mode;
  ctx.lists->compilingList = DlCreateList(ctx, list);
  // On failure no list is open and the dispatch table stays as it was, so a later glNewList can
  // try again.
  if (!ctx.lists->compilingList) return;
  ctx.validation->ListCompileMode = mode;
  IcdSetDispatchTable(ctx, *ctx.compile);
}

void DlEndList() {
  GlContext& ctx = CurrentContext();
  if (IsInsidePrimitive(ctx) || !ctx.lists->compilingList) return IcdSetGlError(GL_INVALID_OPERATION);
  DlCloseList(ctx);
}

void DlDeleteLists(GLuint list, GLsizei range) {
  GlContext& ctx = CurrentContext();
  if (!AcceptsRange(ctx, range)) return;
  ListNamespace& space = *ctx.lists->listNamespace;
  // Formed in 64 bits so that the end cannot wrap: list 4294967295 with range 2 ends at
  // 4294967297, where 32 bits would give 1.
  const uint64_t end = uint64_t{list} + range;
  const WriterLock lock(space.lock);
  // Lists and names go under one lock, so glGenLists cannot hand out a name whose old list is
  // still there.
  DlFreeNamedLists(ctx, list, end);
  space.usedNames.Remove(list, end);
}

GLuint DlGenLists(GLsizei range) {
  GlContext& ctx = CurrentContext();
  if (!AcceptsRange(ctx, range)) return 0;
  ListNamespace& space = *ctx.lists->listNamespace;
  const WriterLock lock(space.lock);
  return space.usedNames.Reserve(range);
}

// Answered from the used names, the set that glGenLists reserves from, and not from the table of
// lists.
GLboolean DlIsList(GLuint list) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return GL_FALSE;
  ListNamespace& space = *ctx.lists->listNamespace;
  const ReaderLock lock(space.lock);
  return space.usedNames.Contains(list);
}

void DlListBaseImmediate(GLuint base) {
  GlContext& ctx = CurrentContext();
  if (!RefusedInsidePrimitive(ctx)) ctx.lists->listBase = base;
}

}  // namespace

void DlCallListImmediate(GLuint list) {
  GlContext& ctx = CurrentContext();
  // Holds the reader lock until the outermost list has ended. Lists called from records go
  // straight to DlExecuteList and do not lock again. There is no primitive check, since OpenGL
  // allows these calls between glBegin and glEnd.
  const ListExecution execution(ctx);
  DlExecuteList(ctx, list);
}

void DlCallListsImmediate(GLsizei n, GLenum type, const void* lists) {
  if (n < 0) return IcdSetGlError(GL_INVALID_VALUE);
  GlContext& ctx = CurrentContext();
  const ListExecution execution(ctx);
  DlExecuteCallLists(ctx, n, type, lists);
}

void DlInstallListEntries(DispatchTable& table) {
  table.glNewList = DlNewList;
  table.glEndList = DlEndList;
  table.glCallList = DlCallListImmediate;
  table.glCallLists = DlCallListsImmediate;
  table.glDeleteLists = DlDeleteLists;
  table.glGenLists = DlGenLists;
  table.glIsList = DlIsList;
  table.glListBase = DlListBaseImmediate;
}

}  // namespace zrv::gl
