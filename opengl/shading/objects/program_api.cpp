// The commands of GL_ARB_vertex_program and GL_ARB_fragment_program. What depends on the target is left to its workers.
#include <algorithm>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/dlist/compile/writer.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/shading/objects/program_objects.h"
#include "opengl/shading/objects/vertex_program.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fragment_program_enables.h"

namespace zrv::gl {
namespace {

// The fragment target is known just where the context offers fragment programs; elsewhere it is
// refused like any unknown value. The test is on what is offered, so a target can be used while
// its enable is off.
bool IsProgramTarget(const GlContext& ctx, GLenum target) {
  return target == GL_VERTEX_PROGRAM_ARB ||
         (target == GL_FRAGMENT_PROGRAM_ARB &&
          ctx.fragmentProgramEnables->offered.Has(FragmentProgramEnable::kFragmentProgram));
}

// True, with the error recorded, inside a primitive or for an unknown target.
bool Refused(GlContext& ctx, GLenum target, GLenum targetError = GL_INVALID_ENUM) {
  // Tested first, so that a call inside a primitive does not go on to record an error for its
  // target too.
  if (RefusedInsidePrimitive(ctx)) return true;
  if (!IsProgramTarget(ctx, target)) IcdSetGlError(targetError);
  return !IsProgramTarget(ctx, target);
}

void ProgProgramStringARB(GLenum target, GLenum format, GLsizei length, const void* string) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // The outcome of the previous load is wiped before the arguments are checked, so a call that
  // fails below on its length, format or target leaves no stale position or message behind.
  ctx.programs->ProgramErrorPosition = ProgramState::kNoError;
  ctx.programs->ProgramErrorString.Clear();
  if (length <= 0 || !string) return IcdSetGlError(GL_INVALID_OPERATION);
  if (format != GL_PROGRAM_FORMAT_ASCII_ARB || !IsProgramTarget(ctx, target)) return IcdSetGlError(GL_INVALID_ENUM);

  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  const auto load = target == GL_VERTEX_PROGRAM_ARB ? ProgLoadVertexProgram : ProgLoadFragmentProgram;
  // The text goes on by pointer and length, as the application need not end it with a zero.
  load(ctx, format, {static_cast<const char*>(string), static_cast<size_t>(length)});
}

void DlProgramStringARB(GLenum target, GLenum format, GLsizei length, const void* string) {
  if (length <= 0) return;
  const std::optional<size_t> bytes = DlDataBytes(length);
  if (!bytes) return DlSaveError(GL_INVALID_VALUE);

  GlContext& ctx = CurrentContext();
  // The byte count goes along for the same reason as in the immediate command: the text has no end
  // of its own. Target and format are not checked here; that is left to glProgramStringARB.
  DlAppendWithData(ctx, DL_OP_PROGRAM_STRING, string, *bytes, target, format, length);
  if (DlAlsoExecutes(ctx)) ctx.immediate->glProgramStringARB(target, format, length, string);
}

void ProgBindProgramARB(GLenum target, GLuint name) {
  GlContext& ctx = CurrentContext();
  if (Refused(ctx, target)) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;

  const ProgramObjectTable& table = *ctx.programs->table;
  const uint32_t defaultProgram = target == GL_VERTEX_PROGRAM_ARB ? kDefaultVertexProgram : kDefaultFragmentProgram;
  // Name 0 means the target's default program, which is taken by index because ProgFindProgram
  // passes over the built-in entries. A name without an object gets one here, with the target of
  // this first bind; a later bind to the other target then fails the check below.
  const ProgramObjectEntry* entry = name == 0 ? &table.entries[defaultProgram] : ProgFindProgram(table, name);
  if (!entry) entry = ProgAddProgram(ctx, target, name);
  if (!entry) return;
  if (entry->target != target) return IcdSetGlError(GL_INVALID_OPERATION);
  ProgBindProgram(ctx, *entry);
}

void ProgDeleteProgramsARB(GLsizei count, const GLuint* names) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx) || count < 1) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;

  // Names without an object, 0 among them, are passed over, and so is the second of two equal
  // names. Each name is looked up afresh, because a removal moves the later entries down.
  for (GLuint name : std::span(names, count)) {
    if (ProgramObjectEntry* entry = ProgFindProgram(*ctx.programs->table, name)) ProgRemoveProgram(ctx, *entry);
  }
}

void ProgGenProgramsARB(GLsizei count, GLuint* names) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx) || count < 1) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;

  ProgramObjectTable& table = *ctx.programs->table;
  for (GLuint& name : std::span(names, count)) {
    do {
      // No object is made here; the first bind does that. The counter moves on with each try, so a
      // name that was handed out but not yet bound is not repeated until the counter wraps. With
      // nextName at 5 and an object named 6, a request for two names gives 5 and 7.
      name = table.nextName++;
    } while (name == 0 || ProgFindProgram(table, name));
  }
}

GLboolean ProgIsProgramARB(GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return GL_FALSE;
  const HardwareLock lock(ctx.SharesObjects);
  // A name that was generated but not yet bound has no entry, and answers false.
  return lock && ProgFindProgram(*ctx.programs->table, name);
}

// `get` answers whether it has filled the value; on false, GetParameter leaves the application's
// memory alone.
struct ParameterWorkers {
  void (*set)(GlContext&, GLuint index, const Vec4& value);
  bool (*get)(GlContext&, GLuint index, Vec4& value);
};

struct ParameterKind {
  // The target must have passed Refused: whatever is not the vertex target is taken for the
  // fragment one.
  const ParameterWorkers& For(GLenum target) const { return target == GL_VERTEX_PROGRAM_ARB ? vertex : fragment; }

  ParameterWorkers vertex;
  ParameterWorkers fragment;
  // Whether the parameters live in program objects, which other contexts may share. If not, no
  // lock is asked for.
  bool isShared;
};

constexpr ParameterKind kEnv{{ProgSetVertexEnvParameter, ProgGetVertexEnvParameter},
                             {ProgSetFragmentEnvParameter, ProgGetFragmentEnvParameter},
                             false};
constexpr ParameterKind kLocal{{ProgSetVertexLocalParameter, ProgGetVertexLocalParameter},
                               {ProgSetFragmentLocalParameter, ProgGetFragmentLocalParameter},
                               true};

// The kind is a template argument, not a function argument, so that each instance has the
// signature of its dispatch slot.
template <const ParameterKind& kKind, typename T>
void SetParameter(GLenum target, GLuint index, T x, T y, T z, T w) {
  GlContext& ctx = CurrentContext();
  if (Refused(ctx, target)) return;
  const HardwareLock lock(kKind.isShared && ctx.SharesObjects);
  if (lock) kKind.For(target).set(ctx, index, {float(x), float(y), float(z), float(w)});
}

template <const ParameterKind& kKind, typename T>
void SetParameterVector(GLenum target, GLuint index, const T* v) {
  SetParameter<kKind>(target, index, v[kX], v[kY], v[kZ], v[kW]);
}

template <const ParameterKind& kKind, typename T>
void GetParameter(GLenum target, GLuint index, T* params) {
  GlContext& ctx = CurrentContext();
  if (Refused(ctx, target)) return;
  const HardwareLock lock(kKind.isShared && ctx.SharesObjects);
  // The worker fills a local value, and the copy converts it to T, so that doubles need no workers
  // of their own.
  Vec4 value;
  if (lock && kKind.For(target).get(ctx, index, value)) std::ranges::copy(value, params);
}

void ProgGetProgramivARB(GLenum target, GLenum name, GLint* params) {
  GlContext& ctx = CurrentContext();
  if (Refused(ctx, target, GL_INVALID_OPERATION)) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;

  const std::optional<GLint> value = ProgQueryProgram(ctx, target, name);
  if (!value) return IcdSetGlError(GL_INVALID_ENUM);
  *params = *value;
}

void ProgGetProgramStringARB(GLenum target, GLenum name, void* string) {
  GlContext& ctx = CurrentContext();
  if (Refused(ctx, target, GL_INVALID_OPERATION)) return;
  if (name != GL_PROGRAM_STRING_ARB) return IcdSetGlError(GL_INVALID_ENUM);
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;

  const ProgramObjectEntry& entry =
      target == GL_VERTEX_PROGRAM_ARB ? ctx.programs->VertexEntry() : ctx.programs->FragmentEntry();
  // Just the text's length is written, with no zero at the end, so the application has to size its
  // buffer by GL_PROGRAM_LENGTH_ARB. A program without a text leaves the buffer untouched.
  if (entry.length > 0) std::copy_n(entry.text, entry.length, static_cast<char*>(string));
}

}  // namespace

void ProgInstallProgramEntries(DispatchTable& table) {
  table.glProgramStringARB = ProgProgramStringARB;
  table.glBindProgramARB = ProgBindProgramARB;
  table.glDeleteProgramsARB = ProgDeleteProgramsARB;
  table.glGenProgramsARB = ProgGenProgramsARB;
  table.glIsProgramARB = ProgIsProgramARB;
  table.glProgramEnvParameter4fARB = SetParameter<kEnv, GLfloat>;
  table.glProgramEnvParameter4dARB = SetParameter<kEnv, GLdouble>;
  table.glProgramEnvParameter4fvARB = SetParameterVector<kEnv, GLfloat>;
  table.glProgramEnvParameter4dvARB = SetParameterVector<kEnv, GLdouble>;
  table.glProgramLocalParameter4fARB = SetParameter<kLocal, GLfloat>;
  table.glProgramLocalParameter4dARB = SetParameter<kLocal, GLdouble>;
  table.glProgramLocalParameter4fvARB = SetParameterVector<kLocal, GLfloat>;
  table.glProgramLocalParameter4dvARB = SetParameterVector<kLocal, GLdouble>;
  table.glGetProgramEnvParameterfvARB = GetParameter<kEnv, GLfloat>;
  table.glGetProgramEnvParameterdvARB = GetParameter<kEnv, GLdouble>;
  table.glGetProgramLocalParameterfvARB = GetParameter<kLocal, GLfloat>;
  table.glGetProgramLocalParameterdvARB = GetParameter<kLocal, GLdouble>;
  table.glGetProgramivARB = ProgGetProgramivARB;
  table.glGetProgramStringARB = ProgGetProgramStringARB;
}

// The string load alone gets a recording version here; the other entries of the compile table stay
// as they were.
void DlInstallProgramEntries(DispatchTable& compileTable) { compileTable.glProgramStringARB = DlProgramStringARB; }

}  // namespace zrv::gl
