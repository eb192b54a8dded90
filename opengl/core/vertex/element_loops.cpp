// Sending array elements one by one, as the immediate-mode commands that they stand for.
#include <bit>
#include <utility>

#include "opengl/base/current_context.h"
#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/objects/buffer_group.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

// One bit for each stream, starting at kNormalArray, so the records of the normal arrays have to
// be consecutive. The same holds for the texture coordinates below.
constexpr uint32_t kNormalArrays = LowBits(kVertexStreamSlots) << kNormalArray;
constexpr uint32_t kTexCoordArrays = LowBits(kTextureCoordSlots) << kTexCoordArray;

// The order in which an element's attributes are sent.
constexpr uint32_t kAttributeOrder[] = {
    kNormalArrays,
    ArrayBit(kColorArray),
    kTexCoordArrays,
    ArrayBit(kEdgeFlagArray),
    ArrayBit(kFogCoordArray),
    ArrayBit(kSecondaryColorArray),
    ArrayBit(kWeightArray),
    ArrayBit(kVertexArray + 1),
};

// The procedure is called without a null check, so a record that is sent must have one;
// CoreNoOpArrayProc serves where there is nothing to send.
void Emit(const DispatchTable& table, const ArrayRecord& array, ptrdiff_t index) {
  array.emitProc(table, array, array.Element(index));
}

// Takes the set bits from the lowest up: a mask of 0b10100 sends record 2, then record 4. An empty
// mask sends nothing.
void EmitEach(const DispatchTable& table, const ArrayRecord* records, uint32_t mask, ptrdiff_t index) {
  for (; mask != 0; mask &= mask - 1) Emit(table, records[std::countr_zero(mask)], index);
}

// The contents are tested at compile time, so the loop itself does not look at the enabled arrays.
// The position goes last because glVertex takes the attributes that are current when it is called.
template <uint32_t kContents>
void EmitElementRun(const GlContext& ctx, int64_t first, int64_t end) {
  const DispatchTable& table = *ctx.immediate;
  const auto& records = ctx.arrays->ArrayRecords;
  for (int64_t index = first; index < end; ++index) {
    if constexpr (kContents & kLoopAnything) {
      CoreEmitArrayElement(ctx, table, index);
    } else {
      if constexpr (kContents & kLoopColor) Emit(table, records[kColorArray], index);
      if constexpr (kContents & kLoopNormal) Emit(table, records[kNormalArray], index);
      if constexpr (kContents & kLoopTexCoord0) Emit(table, records[kTexCoordArray], index);
      Emit(table, records[kVertexArray], index);
    }
  }
}

}  // namespace

// The array has 16 elements, so kLoopAnything is 8. Codes 8 to 15 are all clamped to 8 and share
// the general loop.
constinit const std::array<ArrayElementLoop, 16> CoreArrayElementLoops =
    []<uint32_t... kCodes>(std::integer_sequence<uint32_t, kCodes...>) {
  return std::array{EmitElementRun<std::min(kCodes, kLoopAnything)>...};
}
(std::make_integer_sequence<uint32_t, 2 * kLoopAnything>());

// Generic attributes follow the conventional ones, and the position array ends the element, since
// its command is what issues the vertex.
void CoreEmitArrayElement(const GlContext& ctx, const DispatchTable& table, ptrdiff_t index) {
  const VertexArrayState& arrays = *ctx.arrays;
  const ArrayRecord* records = arrays.ArrayRecords.data();
  const uint32_t enabled = arrays.EnabledArrays;
  for (const uint32_t group : kAttributeOrder) EmitEach(table, records, enabled & group, index);
  EmitEach(table, records + kGenericArray, arrays.EnabledGenericArrays, index);
  if (HasBit(enabled, kVertexArray)) Emit(table, records[kVertexArray], index);
}

void CoreArrayElement(GLint index) {
  const GlContext& ctx = CurrentContext();
  if (CoreDrawsFromMappedBuffer(ctx)) return IcdSetGlError(GL_INVALID_OPERATION);
  CoreEmitArrayElement(ctx, *ctx.immediate, index);
}

// The immediate table is looked up again for each index, so a change of ctx.immediate takes effect
// within the list; EmitElementRun keeps one table throughout. An empty list still sends glBegin
// and glEnd.
void CoreEmitIndexedVertices(const GlContext& ctx, GLenum mode, const IndexList& list) {
  ctx.immediate->glBegin(mode);
  list.Visit([&](auto indices) {
    for (const GLuint index : indices) CoreEmitArrayElement(ctx, *ctx.immediate, index);
  });
  ctx.immediate->glEnd();
}

}  // namespace zrv::gl
