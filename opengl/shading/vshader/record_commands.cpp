// The commands that record the application's shader.
#include "opengl/base/current_context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/entries.h"
#include "opengl/shading/vshader/record.h"
#include "opengl/shading/vshader/table_users.h"
#include "opengl/shading/vshader/values.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/shader_state.h"

namespace zrv::gl {
namespace {

// Runs `step(recorder)` if a shader is being recorded.
template <typename Step>
void Record(Step step) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!ctx.vertexShader->vsRecording) return IcdSetGlError(GL_INVALID_OPERATION);
  RunOnVertexShaderTable(ctx, [&] {
    // Each command has a recorder of its own, so one command's error does not stop the following
    // ones from being recorded.
    VsRecorder recorder(ctx, BoundVertexShader(ctx));
    step(recorder);
    return recorder.Error();
  });
}

void ProgBeginVertexShaderEXT() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  RunOnVertexShaderTable(ctx, [&]() -> GLenum {
    if (ctx.vertexShader->vsRecording) return GL_INVALID_OPERATION;
    // The replacement is allocated before the old shader is touched, so running out of memory
    // keeps the old contents and leaves recording off. On success the earlier instructions and
    // local symbols are gone.
    OwnedVertexShader empty = ProgInitVertexShaderRecord(ctx);
    if (!empty) return GL_OUT_OF_MEMORY;
    // ProgReplaceVertexShader finds the entry by name and owner, so the empty record has to carry
    // the bound shader's name.
    empty->name = BoundVertexShader(ctx).name;
    ProgReplaceVertexShader(ctx, std::move(empty));
    ctx.vertexShader->vsRecording = true;
    return GL_NO_ERROR;
  });
}

void ProgEndVertexShaderEXT() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  RunOnVertexShaderTable(ctx, [&]() -> GLenum {
    // The flag is cleared whatever follows, so recording is over even if the compile fails.
    if (!std::exchange(ctx.vertexShader->vsRecording, false)) return GL_INVALID_OPERATION;
    VertexShaderRecord& record = BoundVertexShader(ctx);
    const bool compiled = ProgFinishVertexShader(ctx, record);
    // This runs after a failed compile too, because the compile has already reset the record's
    // counts, and contexts that have the shader bound hold copies of them.
    ProgAnnounceVertexShader(ctx, record);
    return compiled ? GL_NO_ERROR : GL_OUT_OF_MEMORY;
  });
}

template <typename... Sources>
void ProgShaderOpEXT(GLenum opcode, GLuint result, Sources... sources) {
  Record([&](VsRecorder& recorder) { recorder.Op(opcode, result, sources...); });
}

void ProgSwizzleEXT(GLuint result, GLuint source, GLenum x, GLenum y, GLenum z, GLenum w) {
  Record([&](VsRecorder& recorder) { recorder.Swizzle(result, source, {x, y, z, w}); });
}

void ProgWriteMaskEXT(GLuint result, GLuint source, GLenum x, GLenum y, GLenum z, GLenum w) {
  Record([&](VsRecorder& recorder) {
    // Each flag is shifted into a bit of its own, so a value above 1 would spill into the
    // neighbouring component. x and z set, with y and w clear, give mask 5. The error is set
    // directly, and the recorder's own stays GL_NO_ERROR.
    if (std::max({x, y, z, w}) > GL_TRUE) return IcdSetGlError(GL_INVALID_ENUM);
    recorder.WriteMask(result, source, x << kX | y << kY | z << kZ | w << kW);
  });
}

void ProgInsertComponentEXT(GLuint result, GLuint source, GLuint component) {
  Record([&](VsRecorder& recorder) { recorder.InsertComponent(result, source, component); });
}

void ProgExtractComponentEXT(GLuint result, GLuint source, GLuint component) {
  Record([&](VsRecorder& recorder) { recorder.ExtractComponent(result, source, component); });
}

bool IsValid(const VsSymbolType& type) {
  // An unknown data type has a component count of 0. The storage test relies on the four storage
  // enumerants being consecutive.
  return ComponentCountOf(type.dataType) != 0 && type.storage >= GL_VARIANT_EXT && type.storage <= GL_LOCAL_EXT &&
         (type.range == GL_NORMALIZED_RANGE_EXT || type.range == GL_FULL_RANGE_EXT);
}

}  // namespace

// This does not go through Record, because global symbols can also be made while no shader is
// being recorded. A request for a local at such a time answers 0 without an error, and every
// failure leaves the answer at 0.
GLuint ProgGenSymbolsEXT(GLenum dataType, GLenum storage, GLenum range, GLuint count) {
  GlContext& ctx = CurrentContext();
  const VsSymbolType type{dataType, storage, range};
  GLuint first = 0;
  RunOnVertexShaderTable(ctx, [&]() -> GLenum {
    if (!IsValid(type)) return GL_INVALID_ENUM;
    if (type.IsLocal() && !ctx.vertexShader->vsRecording) return GL_NO_ERROR;
    // The recorder needs a record even for a global symbol, but then leaves it alone.
    VsRecorder recorder(ctx, BoundVertexShader(ctx));
    first = recorder.Symbol(type, count);
    return recorder.Error();
  });
  return first;
}

void InstallShaderRecordingEntries(DispatchTable& table) {
  table.glBeginVertexShaderEXT = ProgBeginVertexShaderEXT;
  table.glEndVertexShaderEXT = ProgEndVertexShaderEXT;
  // The slot's function type picks the instantiation with one, two or three sources. Sources left
  // out become id 0, which resolves to no operand.
  table.glShaderOp1EXT = ProgShaderOpEXT;
  table.glShaderOp2EXT = ProgShaderOpEXT;
  table.glShaderOp3EXT = ProgShaderOpEXT;
  table.glSwizzleEXT = ProgSwizzleEXT;
  table.glWriteMaskEXT = ProgWriteMaskEXT;
  table.glInsertComponentEXT = ProgInsertComponentEXT;
  table.glExtractComponentEXT = ProgExtractComponentEXT;
  table.glGenSymbolsEXT = ProgGenSymbolsEXT;
}

}  // namespace zrv::gl
