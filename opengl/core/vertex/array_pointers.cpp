#include "opengl/core/vertex/array_pointers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/buffer_reference.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/array_fetch.h"
#include "opengl/core/vertex/element_entries.h"
#include "opengl/core/vertex/entries.h"
#include "opengl/state/array_device_formats.h"
#include "opengl/state/array_state.h"
#include "opengl/state/component_types.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/variant_array.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {
namespace {

struct Format {
  GLint size = 0;
  GLenum type = GL_NONE;

  bool operator==(const Format&) const = default;
};

struct ArrayKind {
  GLenum name;
  ArraySlot slot;
  GLint minSize;
  GLint maxSize;
  const EmitTable* entries = nullptr;  // which also tell the types that it can have
  const FetchTable* fetchers = nullptr;
  Format fastFormat{};
  bool bindsMemory = false;  // the layer hears of each new pointer
};

constexpr ArrayKind kArrayKinds[] = {
    {GL_VERTEX_ARRAY, kVertexArray, 2, 4, &kPositionEntries, &kCoordinateFetchers, {3, GL_FLOAT}, true},
    {GL_NORMAL_ARRAY, kNormalArray, 3, 3, &kNormalEntries, &kComponentFetchers, {}, true},
    {GL_COLOR_ARRAY, kColorArray, 3, 4, &kColorEntries, &kColorFetchers, {4, GL_UNSIGNED_BYTE}, true},
    {GL_TEXTURE_COORD_ARRAY, kTexCoordArray, 1, 4, &kTexCoordEntries, &kCoordinateFetchers, {2, GL_FLOAT}, true},
    {GL_SECONDARY_COLOR_ARRAY_EXT, kSecondaryColorArray, 3, 4, &kSecondaryColorEntries, &kColorFetchers},
    {GL_FOG_COORDINATE_ARRAY_EXT, kFogCoordArray, 1, 1, &kFogCoordEntries, &kComponentFetchers},
    {GL_WEIGHT_ARRAY_ARB, kWeightArray, 1, kVertexUnitSlots, &kWeightEntries, &kComponentFetchers},
    {GL_EDGE_FLAG_ARRAY, kEdgeFlagArray, 1, 1, &kEdgeFlagEntries},
    {GL_ELEMENT_ARRAY_ZRV, kElementArray, 1, 1},
};

const ArrayKind* FindKind(GLenum name) {
  const auto kind = std::ranges::find(kArrayKinds, name, &ArrayKind::name);
  return kind != std::end(kArrayKinds) ? kind : nullptr;
}

uint32_t ActiveSlotOf(const VertexArrayState& arrays, const ArrayKind& kind) {
  if (kind.slot == kVertexArray || kind.slot == kNormalArray) return kind.slot + arrays.ClientActiveVertexStream;
  return kind.slot == kTexCoordArray ? kind.slot + arrays.ClientActiveTexture : kind.slot;
}

bool IsColor(const ArrayKind& kind) { return kind.slot == kColorArray || kind.slot == kSecondaryColorArray; }

// A secondary colour's alpha takes room, but is never read.
GLint ComponentsRead(const ArrayKind& kind, GLint size) { return kind.slot == kSecondaryColorArray ? 3 : size; }

GLenum CheckFormat(const GlContext& ctx, const ArrayKind& kind, const ArrayLayout& layout) {
  if (kind.slot == kWeightArray && std::cmp_greater(layout.size, ctx.vertexUnitCounts->MaxVertexUnits))
    return GL_INVALID_ENUM;
  if (layout.size < kind.minSize || layout.size > kind.maxSize) return GL_INVALID_VALUE;
  if (!IsComponentType(layout.type)) return GL_INVALID_ENUM;
  const bool known = kind.entries ? kind.entries->At(layout.type, ComponentsRead(kind, layout.size)) != nullptr
                                  : IsIndexType(layout.type);
  return known ? GL_NO_ERROR : GL_INVALID_ENUM;
}

// Whether the card can take the array straight from an object buffer.
bool IsDirectlyReadable(const ArrayKind& kind, const ArrayLayout& layout) {
  if (kind.slot == kElementArray) return layout.type != GL_UNSIGNED_BYTE;
  return layout.type == GL_FLOAT || (IsColor(kind) && layout.type == GL_UNSIGNED_BYTE && layout.size == 4);
}

ArraySource SourceWith(const ArrayLayout& layout) {
  ArraySource source;
  source.size = layout.size;
  source.type = layout.type;
  source.stride = layout.stride;
  source.effectiveStride = layout.stride != 0 ? layout.stride : layout.size * ComponentBytes(layout.type);
  source.emitProc = CoreNoOpArrayProc;
  return source;
}

ArraySource DescribeArray(const ArrayKind& kind, uint32_t slot, ArrayLayout layout) {
  if (kind.slot == kElementArray) layout.stride = ComponentBytes(layout.type);
  ArraySource source = SourceWith(layout);

  const GLint components = ComponentsRead(kind, layout.size);
  const EmitTable* entries = slot == kVertexArray + 1 ? &kStreamPositionEntries : kind.entries;
  if (entries) source.emitProc = entries->At(layout.type, components);
  if (kind.fetchers) {
    source.fetchProc = kind.fetchers->At(layout.type, components);
    source.normalized = kind.fetchers != &kCoordinateFetchers;
    source.needsConversion = layout.type != GL_FLOAT && !(IsColor(kind) && layout.type == GL_UNSIGNED_BYTE);
  }
  return source;
}

bool DiffersInMoreThanPointer(const ArraySource& old, const ArraySource& source) {
  return old.objectBuffer || old.size != source.size || old.type != source.type || old.stride != source.stride ||
         old.fetchProc != source.fetchProc;
}

void MoveLocation(GlContext& ctx, ArrayLocation& array, const ArrayLocation& location) {
  CoreRetainArrayBuffer(ctx, location.objectBuffer);
  CoreDropArrayBuffer(ctx, std::exchange(array, location).objectBuffer);
}

// Spares the validation that a new pointer would otherwise cost.
bool TellLayerOfPointer(GlContext& ctx, const ArrayKind& kind, const void* pointer) {
  if (!ctx.vertexPathSettings->FastTclEnabled || ctx.path->SoftwareTransformActive ||
      !ctx.layerVertices->BindArrayMemory)
    return false;
  ctx.layerVertices->BindArrayMemory(ctx, pointer, ArrayBit(kind.slot));
  return true;
}

void StoreArray(GlContext& ctx, const ArrayKind& kind, const ArrayLayout& layout, const ArrayLocation& location) {
  VertexArrayState& arrays = *ctx.arrays;
  const uint32_t slot = ActiveSlotOf(arrays, kind);
  const ArraySource source = DescribeArray(kind, slot, layout);
  const bool inObject = location.objectBuffer != nullptr;
  if (inObject || slot == kWeightArray || DiffersInMoreThanPointer(arrays.ArrayRecords[slot], source)) {
    CoreMarkDirty(ctx, DirtyBitA::kArrays);
  }

  CoreReplaceArraySource(ctx, arrays.ArrayRecords[slot], source, location);
  SetBits(arrays.ObjectSourcedArrays, ArrayBit(slot), inObject && IsDirectlyReadable(kind, layout));
  SetBits(arrays.FastFormatArrays, ArrayBit(slot), Format{layout.size, layout.type} == kind.fastFormat);
  arrays.ArrayFlags |= ARRAY_FLAG_LOCKED_STALE;
  arrays.VertexFormatChanged = true;
  if (kind.slot == kVertexArray) arrays.ArrayLayoutChanged = true;

  if (!inObject && kind.bindsMemory && !TellLayerOfPointer(ctx, kind, location.pointer)) {
    CoreMarkDirty(ctx, DirtyBitA::kArrays);
  }
}

GLenum StoreIndexArray(GlContext& ctx, const ArrayLayout& layout, const ArrayLocation& location) {
  constexpr GLenum kTypes[] = {GL_UNSIGNED_BYTE, GL_SHORT, GL_INT, GL_FLOAT, GL_DOUBLE};
  if (std::ranges::count(kTypes, layout.type) == 0) return GL_INVALID_ENUM;
  IndexArrayRecord& array = ctx.arrays->IndexArray;
  MoveLocation(ctx, array, location);
  array.type = layout.type;
  array.stride = layout.stride;
  return GL_NO_ERROR;
}

GLenum TrySetArray(GlContext& ctx, GLenum array, const ArrayLayout& layout, const ArrayLocation& location) {
  if (array == GL_INDEX_ARRAY) return StoreIndexArray(ctx, layout, location);
  const ArrayKind* kind = FindKind(array);
  const GLenum error = kind ? CheckFormat(ctx, *kind, layout) : GL_INVALID_ENUM;
  if (error == GL_NO_ERROR) StoreArray(ctx, *kind, layout, location);
  return error;
}

// The body of every pointer command. Only those of the extension have a count.
void SetPointer(GLenum array, const ArrayLayout& layout, const void* pointer, std::optional<GLsizei> count = {}) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (count.value_or(0) < 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (!CoreCheckStrideAndTypeRange(layout)) return;
  if (!CoreSetArray(ctx, array, layout, {.pointer = static_cast<const std::byte*>(pointer)}) || !count) return;

  VertexArrayState& arrays = *ctx.arrays;
  const ArrayKind* kind = FindKind(array);
  (kind ? arrays.ArrayRecords[ActiveSlotOf(arrays, *kind)].count : arrays.IndexArray.count) = *count;
}

template <GLenum kArray>
void SizedPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  SetPointer(kArray, {size, type, stride}, pointer);
}

template <GLenum kArray>
void SizedPointerEXT(GLint size, GLenum type, GLsizei stride, GLsizei count, const void* pointer) {
  SetPointer(kArray, {size, type, stride}, pointer, count);
}

template <GLenum kArray, GLint kSize>
void FixedSizePointer(GLenum type, GLsizei stride, const void* pointer) {
  SetPointer(kArray, {kSize, type, stride}, pointer);
}

template <GLenum kArray, GLint kSize>
void FixedSizePointerEXT(GLenum type, GLsizei stride, GLsizei count, const void* pointer) {
  SetPointer(kArray, {kSize, type, stride}, pointer, count);
}

void CoreEdgeFlagPointer(GLsizei stride, const void* pointer) {
  SetPointer(GL_EDGE_FLAG_ARRAY, {1, GL_UNSIGNED_BYTE, stride}, pointer);
}

void CoreEdgeFlagPointerEXT(GLsizei stride, GLsizei count, const GLboolean* pointer) {
  SetPointer(GL_EDGE_FLAG_ARRAY, {1, GL_UNSIGNED_BYTE, stride}, pointer, count);
}

void CoreElementPointerZRV(GLenum type, const void* pointer) {
  SetPointer(GL_ELEMENT_ARRAY_ZRV, {1, type, 0}, pointer);
}

void SetLockedRange(VertexArrayState& arrays, GLint first, GLsizei count) {
  arrays.LockFirst = first;
  arrays.LockCount = count;
  arrays.VertexFormatChanged = arrays.ArrayLayoutChanged = true;
}

void CoreLockArraysEXT(GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (first < 0 || count < 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (ctx.arrays->ArrayFlags & ARRAY_FLAG_LOCKED) return IcdSetGlError(GL_INVALID_OPERATION);
  ctx.arrays->ArrayFlags |= ARRAY_FLAG_LOCKED;
  SetLockedRange(*ctx.arrays, first, count);
}

void CoreUnlockArraysEXT() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  uint32_t& flags = ctx.arrays->ArrayFlags;
  if (!(flags & ARRAY_FLAG_LOCKED)) return IcdSetGlError(GL_INVALID_OPERATION);
  flags = (flags & ~ARRAY_FLAG_LOCKED) | ARRAY_FLAG_LOCKED_STALE;
  SetLockedRange(*ctx.arrays, 0, 0);
}

}  // namespace

bool CoreCheckStrideAndTypeRange(const ArrayLayout& layout) {
  if (layout.stride >= 0 && layout.type >= GL_BYTE && layout.type <= GL_DOUBLE) return true;
  IcdSetGlError(layout.stride < 0 ? GL_INVALID_VALUE : GL_INVALID_ENUM);
  return false;
}

bool CoreSetArray(GlContext& ctx, GLenum array, const ArrayLayout& layout, const ArrayLocation& location) {
  const GLenum error = TrySetArray(ctx, array, layout, location);
  if (error != GL_NO_ERROR) IcdSetGlError(error);
  return error == GL_NO_ERROR;
}

const ArrayLocation* CoreFindArray(const GlContext& ctx, GLenum array) {
  if (array == GL_INDEX_ARRAY) return &ctx.arrays->IndexArray;
  const ArrayKind* kind = FindKind(array);
  return kind ? &ctx.arrays->ArrayRecords[ActiveSlotOf(*ctx.arrays, *kind)] : nullptr;
}

ArraySource CoreDescribeVariantArray(const ArrayLayout& layout, bool normalized) {
  ArraySource source = SourceWith(layout);
  source.normalized = normalized;
  source.needsConversion = layout.type != GL_FLOAT;
  source.emitProc = (normalized ? kNormalizedVariantEntries : kPlainVariantEntries).At(layout.type, layout.size);
  source.fetchProc = (normalized ? kNormalizedVariantFetchers : kCoordinateFetchers).At(layout.type, layout.size);
  return source;
}

void CoreReplaceArraySource(GlContext& ctx, ArraySource& array, ArraySource source, const ArrayLocation& location) {
  const int32_t size = std::min(source.size, kMaxComponents);  // a matrix variant is read as four vectors
  source.deviceFormatOk = location.objectBuffer ? ctx.arrayFormats->deviceFormats.At(source.type, size) : 0;
  source.objectBuffer = array.objectBuffer;
  array = source;
  MoveLocation(ctx, array, location);
}

std::optional<uint32_t> VariantArray::SlotIn(const ClientArrayState& arrays) const {
  for (uint32_t slots = arrays.EnabledGenericArrays; slots != 0; slots &= slots - 1) {
    const uint32_t slot = std::countr_zero(slots);
    if (arrays.ArrayRecords[kGenericArray + slot].variantId == variantId) return slot;
  }
  return std::nullopt;
}

void CoreSetVariantSource(GlContext& ctx, VariantArray& variant, const ArraySource& source,
                          const ArrayLocation& location) {
  CoreReplaceArraySource(ctx, variant.source, source, location);
  if (const auto slot = variant.SlotIn(*ctx.arrays)) {
    CoreReplaceArraySource(ctx, ctx.arrays->ArrayRecords[kGenericArray + *slot], source, location);
  }
  ctx.arrays->VertexFormatChanged = true;
  CoreMarkDirty(ctx, DirtyBitA::kArrays);
}

void CoreBindArrayMemory(GlContext& ctx, const void* pointer, uint32_t slotBit) {
  ArrayMemorySlots& memory = ctx.arrays->memory;
  switch (slotBit) {
    case ArrayBit(kVertexArray): memory.vertex = pointer; break;
    case ArrayBit(kNormalArray): memory.normal = pointer; break;
    case ArrayBit(kColorArray): memory.color = pointer; break;
    case ArrayBit(kTexCoordArray): memory.texCoord[ctx.arrays->ClientActiveTexture] = pointer; break;
  }
}

void InstallArrayPointerEntries(DispatchTable& table) {
  table.glVertexPointer = SizedPointer<GL_VERTEX_ARRAY>;
  table.glColorPointer = SizedPointer<GL_COLOR_ARRAY>;
  table.glTexCoordPointer = SizedPointer<GL_TEXTURE_COORD_ARRAY>;
  table.glSecondaryColorPointerEXT = SizedPointer<GL_SECONDARY_COLOR_ARRAY_EXT>;
  table.glWeightPointerARB = SizedPointer<GL_WEIGHT_ARRAY_ARB>;
  table.glNormalPointer = FixedSizePointer<GL_NORMAL_ARRAY, 3>;
  table.glFogCoordPointerEXT = FixedSizePointer<GL_FOG_COORDINATE_ARRAY_EXT, 1>;
  table.glIndexPointer = FixedSizePointer<GL_INDEX_ARRAY, 1>;
  table.glEdgeFlagPointer = CoreEdgeFlagPointer;
  table.glElementPointerZRV = CoreElementPointerZRV;

  table.glVertexPointerEXT = SizedPointerEXT<GL_VERTEX_ARRAY>;
  table.glColorPointerEXT = SizedPointerEXT<GL_COLOR_ARRAY>;
  table.glTexCoordPointerEXT = SizedPointerEXT<GL_TEXTURE_COORD_ARRAY>;
  table.glNormalPointerEXT = FixedSizePointerEXT<GL_NORMAL_ARRAY, 3>;
  table.glIndexPointerEXT = FixedSizePointerEXT<GL_INDEX_ARRAY, 1>;
  table.glEdgeFlagPointerEXT = CoreEdgeFlagPointerEXT;

  table.glLockArraysEXT = CoreLockArraysEXT;
  table.glUnlockArraysEXT = CoreUnlockArraysEXT;
}

}  // namespace zrv::gl
