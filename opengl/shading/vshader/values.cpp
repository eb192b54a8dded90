// The commands that give invariants, local constants and variants their values.
#include "opengl/shading/vshader/values.h"

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/shading/software/convert.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/entries.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/shading/vshader/table_users.h"
#include "opengl/shading/vshader/variants.h"
#include "opengl/state/component_types.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/shader_state.h"

namespace zrv::gl {
namespace {

// Converts the value a command supplies into the symbol's own storage, then lets the back end act
// on it if the current shader's compiled form uses the symbol. The three commands all end in
// SetValue, which runs under the table's lock and returns the error to be recorded. They differ in
// where they look the id up: local constants in the bound shader's list, invariants and variants
// in the share group's.
VsValueProc ValueProcOf(const VertexShaderProcs& procs, const VsSymbol& symbol) {
  const bool variant = symbol.storage == GL_VARIANT_EXT;
  switch (symbol.dataType) {
    case GL_SCALAR_EXT: return variant ? procs.VsSetConstant1 : procs.VsSetVariant1;
    case GL_VECTOR_EXT: return variant ? procs.VsSetConstant4 : procs.VsSetVariant4;
    default: return variant ? procs.VsSetConstant16 : procs.VsSetVariant16;
  }
}

// Stores the value, and passes it on if the running shader reads it.
GLenum SetValue(GlContext& ctx, VsSymbol* symbol, GLenum storage, GLenum type, const void* data) {
  // An unknown id arrives as null and is refused here, before anything is written, so a failed
  // command leaves the old value in place.
  if (const GLenum error = CheckSettable(symbol, storage)) return error;
  VariantConverterOf(*symbol, type)(ctx, static_cast<const std::byte*>(data), symbol->value);
  // Setting a local constant locks it, so a second glSetLocalConstantEXT on the same id gets
  // GL_INVALID_OPERATION.
  symbol->valueLocked = storage == GL_LOCAL_CONSTANT_EXT;

  VertexShaderRecord& current = CurrentVertexShader(ctx);
  // The shader holds copies of the global symbols it names, so the match goes by id, not by
  // pointer. One counter numbers local and global symbols, which keeps the ids distinct.
  if (const VsSymbol* used = current.symbols.Find(symbol->id); used && used->usedByCompiled) {
    CallIfSet(ValueProcOf(ctx.vertexShader->procs, *used), ctx, current, *used);
  }
  // Variants can change from vertex to vertex and mark nothing here.
  if (storage != GL_VARIANT_EXT) CoreMarkVertexShader(ctx, VertexShaderPart::kConstants);
  return GL_NO_ERROR;
}

void ProgSetLocalConstantEXT(GLuint id, GLenum type, const void* data) {
  GlContext& ctx = CurrentContext();
  if (!IsComponentType(type)) return IcdSetGlError(GL_INVALID_ENUM);
  RunOnVertexShaderTable(
      ctx, [&] { return SetValue(ctx, BoundVertexShader(ctx).symbols.Find(id), GL_LOCAL_CONSTANT_EXT, type, data); });
}

template <typename T>
void ProgVariantEXT(GLuint id, const T* data) {
  GlContext& ctx = CurrentContext();
  if (!IsInsidePrimitive(ctx)) CoreValidateSoftwareIfPending(ctx);
  RunOnVertexShaderTable(
      ctx, [&] { return SetValue(ctx, GlobalSymbols(ctx).Find(id), GL_VARIANT_EXT, kComponentTypeOf<T>, data); });
}

}  // namespace

void ProgSetInvariantEXT(GLuint id, GLenum type, const void* data) {
  GlContext& ctx = CurrentContext();
  if (!CorePrepareSoftwareState(ctx)) return;
  if (!IsComponentType(type)) return IcdSetGlError(GL_INVALID_ENUM);
  RunOnVertexShaderTable(ctx, [&] { return SetValue(ctx, GlobalSymbols(ctx).Find(id), GL_INVARIANT_EXT, type, data); });
}

void InstallShaderValueEntries(DispatchTable& table) {
  table.glSetInvariantEXT = ProgSetInvariantEXT;
  table.glSetLocalConstantEXT = ProgSetLocalConstantEXT;
  // T fixes the component type of each entry, so ProgVariantEXT has no type argument to check.
  ForEachComponentType([&]<typename T>(T) { VariantEntry<T>(table) = ProgVariantEXT<T>; });
}

}  // namespace zrv::gl
