// The arrays of variants. The symbol keeps the description; an enabled array also has one of the context's generic
// slots.
#include <bit>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/array_object.h"
#include "opengl/core/objects/buffer_reference.h"
#include "opengl/core/vertex/array_pointers.h"
#include "opengl/core/vertex/element_entries.h"
#include "opengl/shading/software/convert.h"
#include "opengl/shading/vshader/entries.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/shading/vshader/table_users.h"
#include "opengl/shading/vshader/variants.h"
#include "opengl/state/array_state.h"
#include "opengl/state/component_types.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/variant_array.h"

namespace zrv::gl {
namespace {

// Describes a variant's array in its symbol and lends it a generic array slot while it is enabled.
// The pointer commands build an ArraySource from the symbol's data type and range; enabling copies
// that source into the lowest free slot, and disabling empties the slot again. An array sent
// element by element goes through the slot's emitter, which calls the glVariant*vEXT entry for its
// component type with the id kept in the record. The four commands are refused inside a primitive,
// and reach the symbol only under the table's lock.
constexpr auto kElementEmitters = [] {
  std::array<ArrayEmitProc, kComponentTypes> emitters{};
  ForEachComponentType([&]<typename T>(T) {
    // The lambda captures nothing, so it converts to a plain function pointer, and it looks the
    // entry up in whichever dispatch table it is handed.
    emitters[TypeColumn(kComponentTypeOf<T>)] = [](const DispatchTable& table, const ArrayRecord& array,
                                                   const std::byte* element) {
      VariantEntry<T>(table)(array.variantId, reinterpret_cast<const T*>(element));
    };
  });
  return emitters;
}();

ArraySource DescribeArray(const VsSymbol& variant, GLenum type, GLsizei stride) {
  ArraySource source;
  source.size = static_cast<int32_t>(ComponentCountOf(variant.dataType));
  source.type = type;
  source.stride = stride;
  // Stride 0 means tightly packed: a vector of GL_SHORT steps by 4 * 2 = 8 bytes, while a given
  // stride of 12 is used as it is.
  source.effectiveStride = stride != 0 ? stride : source.size * ComponentBytes(type);
  source.normalized = variant.range == GL_NORMALIZED_RANGE_EXT;
  source.needsConversion = type != GL_FLOAT;
  // SetValue picks its converter the same way, so an array element and a directly set value of the
  // same type convert alike.
  source.fetchProc = VariantConverterOf(variant, type);
  source.emitProc = kElementEmitters[TypeColumn(type)];
  return source;
}

// Runs `operation(variant)`, which answers a GL error, for a variant that can have an array.
template <typename Operation>
void WithVariant(GlContext& ctx, GLuint id, Operation operation) {
  RunOnVertexShaderTable(ctx, [&]() -> GLenum {
    VsSymbol* variant = GlobalSymbols(ctx).Find(id);
    const GLenum error = CheckSettable(variant, GL_VARIANT_EXT);
    return error != GL_NO_ERROR ? error : operation(*variant);
  });
}

void SetArray(GlContext& ctx, VsSymbol& variant, GLenum type, GLsizei stride, const ArrayLocation& location) {
  CoreSetVariantSource(ctx, *variant.array, DescribeArray(variant, type, stride), location);
  // ProgVariantPointerEXT gives only a pointer, which leaves objectBuffer null and so clears this
  // flag after an earlier array object.
  variant.array->hasArrayObject = location.objectBuffer != nullptr;
}

void ProgVariantPointerEXT(GLuint id, GLenum type, GLuint stride, const void* data) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!IsComponentType(type)) return IcdSetGlError(GL_INVALID_ENUM);
  WithVariant(ctx, id, [&](VsSymbol& variant) {
    SetArray(ctx, variant, type, static_cast<GLsizei>(stride), {static_cast<const std::byte*>(data)});
    return GL_NO_ERROR;
  });
}

void ProgVariantArrayObjectZRV(GLuint id, GLenum type, GLsizei stride, GLuint buffer, GLuint offset) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!IsComponentType(type)) return IcdSetGlError(GL_INVALID_ENUM);
  // A stride of 0 is allowed and means packed elements; only negative ones are refused.
  if (stride < 0 || buffer == 0) return IcdSetGlError(GL_INVALID_VALUE);
  WithVariant(ctx, id, [&](VsSymbol& variant) {
    if (const BufferPlace place(ctx, buffer, offset); place) SetArray(ctx, variant, type, stride, place.Location());
    return GL_NO_ERROR;
  });
}

// The source is taken by value, so that swapping in the no-op emitter does not alter the
// description kept in the symbol.
void FillSlot(GlContext& ctx, uint32_t slot, GLuint id, ArraySource source) {
  // An array that has been enabled before it was given a place has nothing to read.
  if (!source.pointer) source.emitProc = CoreNoOpArrayProc;
  ArrayRecord& record = ctx.arrays->ArrayRecords[kGenericArray + slot];
  CoreReplaceArraySource(ctx, record, source, source);
  record.variantId = id;
  // Symbol ids start at 1, so id 0 can stand for an empty slot: it clears the bit, and a real id
  // sets it.
  SetBits(ctx.arrays->EnabledGenericArrays, 1u << slot, id != 0);
  ctx.arrays->VertexFormatChanged = true;
  CoreMarkDirty(ctx, DirtyBitA::kArrays);
}

void EmptySlot(GlContext& ctx, uint32_t slot) { FillSlot(ctx, slot, 0, {}); }

void ProgEnableVariantClientStateEXT(GLuint id) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  WithVariant(ctx, id, [&](const VsSymbol& variant) -> GLenum {
    // Enabling an array twice must not take a second slot.
    if (variant.array->SlotIn(*ctx.arrays)) return GL_NO_ERROR;
    // Counting the set bits from the bottom gives the lowest free slot: mask 0b0101 gives 1, and
    // 0b0111 gives 3. With every slot taken the count equals kGenericArraySlots, which has to be
    // refused before FillSlot indexes the records with it.
    const uint32_t slot = std::countr_one(ctx.arrays->EnabledGenericArrays);
    if (slot == kGenericArraySlots) return GL_INVALID_OPERATION;
    FillSlot(ctx, slot, id, variant.array->source);
    // Only slots follow a buffer that moves, and this array has had none.
    if (variant.array->source.objectBuffer) CoreRefreshArrayAddresses(ctx);
    return GL_NO_ERROR;
  });
}

void ProgDisableVariantClientStateEXT(GLuint id) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  WithVariant(ctx, id, [&](const VsSymbol& variant) {
    // Disabling an array that has no slot does nothing and is no error.
    if (const auto slot = variant.array->SlotIn(*ctx.arrays)) EmptySlot(ctx, *slot);
    return GL_NO_ERROR;
  });
}

}  // namespace

// Each pass clears the lowest set bit, so the loop ends: 0b0101 empties slot 0, then slot 2. It
// works from the context's mask alone, and the symbols keep their descriptions.
void ProgDisableAllVariantArrays(GlContext& ctx) {
  while (const uint32_t enabled = ctx.arrays->EnabledGenericArrays) EmptySlot(ctx, std::countr_zero(enabled));
}

// The glVariant*vEXT entries that the emitters call are filled by InstallShaderValueEntries, not
// here.
void InstallVariantArrayEntries(DispatchTable& table) {
  table.glVariantPointerEXT = ProgVariantPointerEXT;
  table.glVariantArrayObjectZRV = ProgVariantArrayObjectZRV;
  table.glEnableVariantClientStateEXT = ProgEnableVariantClientStateEXT;
  table.glDisableVariantClientStateEXT = ProgDisableVariantClientStateEXT;
}

}  // namespace zrv::gl
