/*
 * Creates, shares and gives up the table that holds a context's vertex shaders and global symbols.
 * The table counts the contexts that use it: leaving it destroys it with the last one, and
 * otherwise frees only what the leaving context compiled. Sharing leaves the context's own table
 * first, then takes a slot in the other and resets the names that pointed into the old one. Work
 * that depends on the layer goes through optional procedures in VertexShaderProcs.
 */
#include "opengl/shading/vshader/lifecycle.h"

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/core/objects/buffer_reference.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/entries.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/shading/vshader/table_sharing.h"
#include "opengl/shading/vshader/variants.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/generic_state.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/variant_array.h"

namespace zrv::gl {
namespace {

// Installed as a procedure of the generic attributes, which thereby get from a variant's id to its
// array. Other symbols and unknown ids give null.
VariantArray* FindVariant(GlContext& ctx, GLuint id) {
  VsSymbol* symbol = GlobalSymbols(ctx).Find(id);
  return symbol && symbol->storage == GL_VARIANT_EXT ? symbol->array : nullptr;
}

// The list starts out with one symbol, a matrix, which is tied here to the combined modelview and
// projection matrix. It is therefore symbol 0 in every table.
bool InitGlobalSymbols(VsSymbolList& symbols) {
  if (!ProgInitSymbolList(symbols, {GL_MATRIX_EXT, GL_INVARIANT_EXT})) return false;
  VsSymbol& combinedMatrix = symbols[0];
  combinedMatrix.valueLocked = true;
  combinedMatrix.bindingKey = GL_MVP_MATRIX_EXT;
  combinedMatrix.bindingDirtyMask = DirtyBitA::kTransform;
  return true;
}

// For the last user only. The symbols lead to the arrays, so the references to buffer objects must
// be dropped before the table is deleted.
void ProgDestroyVertexShaderTable(GlContext& ctx, VertexShaderTable& table) {
  std::ranges::for_each(table.Shaders(), VertexShaderDeleter{&ctx});
  for (const VsSymbol& symbol : table.globalSymbols.All()) {
    if (symbol.array) CoreDropArrayBuffer(ctx, symbol.array->source.objectBuffer);
  }
  IcdDelete(&table);
}

// In a table that others go on using, the layer frees what this context compiled, so that its slot is empty for the
// next context to take.
void LeaveTable(GlContext& ctx) {
  // A reference to the context's own pointer, so that clearing it at the end detaches the context.
  VertexShaderTable*& table = ctx.vertexShader->vsTable;
  if (--table->refCount == 0) {
    ProgDestroyVertexShaderTable(ctx, *table);
  } else {
    for (VertexShaderRecord* record : table->Shaders()) {
      CallIfSet(ctx.vertexShader->procs.VsFreeLeavingCompiled, ctx, *record);
    }
  }
  table = nullptr;
}

}  // namespace

void ProgInstallVertexShaderEntries(DispatchTable& table) {
  InstallShaderObjectEntries(table);
  InstallShaderRecordingEntries(table);
  InstallShaderValueEntries(table);
  InstallVariantArrayEntries(table);
  InstallParameterBindingEntries(table);
  InstallSymbolQueryEntries(table);
}

bool ProgCreateVertexShaderTable(GlContext& ctx) {
  VertexShaderState& state = *ctx.vertexShader;
  state.vsTable = IcdNew<VertexShaderTable>();
  // Shader 0 is the one in use when nothing else is bound, so a table without it is no use. On
  // failure vsTable may already be set, and ProgFreeVertexShaderTable then takes it for a table to
  // leave.
  if (!state.vsTable || !InitGlobalSymbols(state.vsTable->globalSymbols) || !ProgAddVertexShader(ctx, 0)) return false;
  ctx.genericAttributes->FindVariant = FindVariant;
  CallIfSet(state.procs.InitVertexShaderLimits, ctx);
  return true;
}

void ProgFreeVertexShaderTable(GlContext& ctx) {
  if (!ctx.vertexShader->vsTable) return;
  const HardwareLock lock(ctx.SharesObjects);
  // The layer's own cleanup runs while the context still has its table, since LeaveTable clears
  // the pointer.
  CallIfSet(ctx.vertexShader->procs.VsFree, ctx);
  LeaveTable(ctx);
}

void ProgShareVertexShaderTable(GlContext& ctx, GlContext& source) {
  VertexShaderState& state = *ctx.vertexShader;
  VertexShaderTable& table = *source.vertexShader->vsTable;
  // Leaving a table in order to join the same one could destroy it in between.
  if (state.vsTable == &table) return;
  ProgDisableAllVariantArrays(ctx);  // their ids would name other symbols now
  LeaveTable(ctx);

  const uint32_t slot = FreeContextSlot<&GlContext::vertexShader>(source);
  state.vsTable = &table;
  ++table.refCount;
  state.vsContextSlot = slot;
  // The count grows only for a slot at its end. With a count of 2, slot 2 makes it 3, while slot
  // 0, left empty by an earlier context, is reused and the count stays 2.
  if (slot == table.contextSlotCount) ++table.contextSlotCount;
  // The old names mean nothing in the new table. Shader 0 exists in every table, so
  // BoundVertexShader finds a record for the counts below.
  state.vsCurrentShader = state.vsBoundShader = state.vsProgramShader = 0;
  state.vsRecording = false;
  state.vsCurrentCounts = BoundVertexShader(ctx).counts;
  // Existing shaders need room for this context's compiled form too, so this comes after the slot
  // count has grown. A failure sets the error, and the loop goes on with the next shader.
  for (VertexShaderRecord* record : table.Shaders()) {
    if (!ProgAllocCompiledSlots(ctx, *record)) IcdSetGlError(GL_OUT_OF_MEMORY);
  }
  CoreMarkVertexShader(ctx, VertexShaderPart::kAll);
}

}  // namespace zrv::gl
