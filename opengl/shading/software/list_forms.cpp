/*
 * Records calls that set invariants and variants into a display list, together with a copy of the
 * caller's data. The size of that data comes from the symbol that the id names at compile time and
 * from the component type. When the list also executes, the same call then goes on to the
 * immediate table.
 */
#include "opengl/shading/software/list_forms.h"

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/dlist/compile/writer.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/shading/vshader/variants.h"
#include "opengl/state/component_types.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

// By TypeColumn.
constexpr ListOpcode kVariantOpcodes[kComponentTypes] = {DL_OP_VARIANTB,  DL_OP_VARIANTUB, DL_OP_VARIANTS,
                                                         DL_OP_VARIANTUS, DL_OP_VARIANTI,  DL_OP_VARIANTUI,
                                                         DL_OP_VARIANTF,  DL_OP_VARIANTD};

// A vector of doubles takes 4 * 8 = 32 bytes. A type that is no component type gives 0.
size_t DataSize(GLenum dataType, GLenum type) {
  return IsComponentType(type) ? size_t{ComponentCountOf(dataType)} * ComponentBytes(type) : 0;
}

// 0 for an id that names no variant or invariant.
size_t DlSymbolDataSize(const GlContext& ctx, GLuint id, GLenum type) {
  const HardwareLock lock(ctx.SharesObjects);
  // Without the lock the id counts as unknown, so the caller's data stays unread.
  const VsSymbol* symbol = lock ? GlobalSymbols(ctx).Find(id) : nullptr;
  return symbol ? DataSize(symbol->dataType, type) : 0;
}

// Nothing may be read from the caller for an unknown id. It can name a symbol by the time the list runs, though, so the
// record gets enough zeros for the largest.
template <typename... Fields>
void AppendValue(GlContext& ctx, ListOpcode opcode, GLuint id, GLenum type, const void* data, const Fields&... fields) {
  const size_t bytes = DlSymbolDataSize(ctx, id, type);
  // For an unknown id with floats, the size below is that of a matrix, 16 * 4 = 64 bytes.
  if (bytes != 0) return DlAppendWithData(ctx, opcode, data, bytes, id, fields...);
  DlAppendWithData(ctx, opcode, nullptr, DataSize(GL_MATRIX_EXT, type), id, fields...);
}

void DlSetInvariantEXT(GLuint id, GLenum type, const void* data) {
  GlContext& ctx = CurrentContext();
  // One opcode serves every component type here, so the type is recorded as a field too; a
  // variant's opcode already tells it.
  AppendValue(ctx, DL_OP_SET_INVARIANT, id, type, data, type);
  if (DlAlsoExecutes(ctx)) ctx.immediate->glSetInvariantEXT(id, type, data);
}

template <typename T>
void DlVariantEXT(GLuint id, const T* data) {
  constexpr GLenum kType = kComponentTypeOf<T>;
  constexpr ListOpcode kOpcode = kVariantOpcodes[TypeColumn(kType)];
  GlContext& ctx = CurrentContext();
  // A record of doubles has one field more than the others, which whatever reads it back must
  // allow for.
  if constexpr (kType == GL_DOUBLE) {
    AppendValue(ctx, kOpcode, id, kType, data, kPaddingWord);
  } else {
    AppendValue(ctx, kOpcode, id, kType, data);
  }
  if (DlAlsoExecutes(ctx)) VariantEntry<T> (*ctx.immediate)(id, data);
}

}  // namespace

void DlInstallVertexShaderEntries(DispatchTable& compileTable) {
  compileTable.glSetInvariantEXT = DlSetInvariantEXT;
  // The lambda's argument only carries the type.
  ForEachComponentType([&]<typename T>(T) { VariantEntry<T>(compileTable) = DlVariantEXT<T>; });
}

}  // namespace zrv::gl
