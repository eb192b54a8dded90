// The arrays of generic attributes. Attribute 0 is the vertex array; any other is described in its variant, which
// contexts may share, and in the generic slot that the variant holds while its array is enabled.
#include "common/numeric.h"
#include "opengl/base/current_context.h"
#include "opengl/base/vector.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/objects/array_object.h"
#include "opengl/core/objects/entries.h"
#include "opengl/core/vertex/array_pointers.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/state/array_state.h"
#include "opengl/state/component_types.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/generic_state.h"
#include "opengl/state/variant_array.h"

namespace zrv::gl {
namespace {

// Runs `operation(variant)`. A symbol that is no variant is GL_INVALID_VALUE.
template <typename Operation>
void WithVariant(GlContext& ctx, GLuint id, Operation operation) {
  // The lock stays in scope until the operation has returned, so the variant is both found and
  // used under it. When it cannot be had, the command does nothing and records no error here.
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  VariantArray* variant = ctx.genericAttributes->FindVariant(ctx, id);
  variant ? operation(*variant) : IcdSetGlError(GL_INVALID_VALUE);
}

bool AcceptsLayout(const ArrayLayout& layout) {
  // The numbers are judged before the type: size 0 with a bad type is GL_INVALID_VALUE, while size
  // 3 with the same type is GL_INVALID_ENUM.
  const bool valuesFit = layout.size >= 1 && layout.size <= kMaxComponents && layout.stride >= 0;
  if (valuesFit && IsComponentType(layout.type)) return true;
  IcdSetGlError(valuesFit ? GL_INVALID_ENUM : GL_INVALID_VALUE);
  return false;
}

void SetVariantArray(GlContext& ctx, GLuint id, const ArraySource& source, const ArrayLocation& location) {
  WithVariant(ctx, id, [&](VariantArray& variant) {
    // The test is made inside WithVariant, under the same lock as the change, so another context
    // that shares the variant cannot come between the two.
    if (variant.hasArrayObject) return IcdSetGlError(GL_INVALID_OPERATION);
    CoreSetVariantSource(ctx, variant, source, location);
  });
}

void CoreVertexAttribPointerARB(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                const void* pointer) {
  GlContext& ctx = CurrentContext();
  // Attribute 0 goes through the dispatch table before any check here, so the errors are those of
  // the entry that it reaches.
  if (index == 0) return ctx.immediate->glVertexPointer(size, type, stride, pointer);
  const ArrayLayout layout{size, type, stride};
  if (RefusedInsidePrimitive(ctx) || !AcceptsLayout(layout)) return;
  // Id 0 stands for an attribute without a variant; there is then nothing to describe.
  if (const GLuint id = ctx.genericAttributes->VariantOf(index)) {
    SetVariantArray(ctx, id, CoreDescribeVariantArray(layout, normalized), {static_cast<const std::byte*>(pointer)});
  }
}

void CoreVertexAttribArrayObjectZRV(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                    GLuint buffer, GLuint offset) {
  GlContext& ctx = CurrentContext();
  if (index == 0) return ctx.immediate->glArrayObjectZRV(GL_VERTEX_ARRAY, size, type, stride, buffer, offset);
  if (RefusedInsidePrimitive(ctx)) return;
  if (buffer == 0) return IcdSetGlError(GL_INVALID_VALUE);
  const ArrayLayout layout{size, type, stride};
  const GLuint id = ctx.genericAttributes->VariantOf(index);
  // The layout is judged first, so a bad one records its error even when the attribute has no
  // variant.
  if (!AcceptsLayout(layout) || id == 0) return;
  // The place lives until the end of the if statement and so holds the buffer while the variant
  // takes over the location.
  if (const BufferPlace place(ctx, buffer, offset); place) {
    SetVariantArray(ctx, id, CoreDescribeVariantArray(layout, normalized), place.Location());
  }
}

// Enables or disables an array, depending on the pair of table entries it is made with: the first
// takes GL_VERTEX_ARRAY for attribute 0, the second takes the variant's id. Both are looked up in
// the context's table at the time of the call.
template <auto kForVertexArray, auto kForVariant>
void SwitchAttributeArray(GLuint index) {
  const GlContext& ctx = CurrentContext();
  if (index == 0) return (ctx.immediate->*kForVertexArray)(GL_VERTEX_ARRAY);
  if (const GLuint id = ctx.genericAttributes->VariantOf(index)) (ctx.immediate->*kForVariant)(id);
}

// Runs `query(variant)`; an attribute without a variant answers as one that has never been touched.
template <typename Query>
void QueryAttribute(GLuint index, Query query) {
  // Static, because the temporary VariantArray below keeps a pointer to these values.
  static constexpr Vec4 kInitialValue{0, 0, 0, 1};
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (const GLuint id = ctx.genericAttributes->VariantOf(index)) return WithVariant(ctx, id, query);
  // Tested only once no variant has been found. An index in range then sees a default record with
  // the value (0, 0, 0, 1).
  if (index >= ctx.vertexUnitCounts->maxVertexAttributes) return IcdSetGlError(GL_INVALID_VALUE);
  query(VariantArray{.currentValue = kInitialValue.data()});
}

std::optional<GLint> ArrayProperty(const VariantArray& variant, GLenum property) {
  switch (property) {
    // The variant may be shared but its slot belongs to one context, so the answer is sought in
    // the current context's arrays.
    case GL_VERTEX_ATTRIB_ARRAY_ENABLED_ARB: return variant.SlotIn(*CurrentContext().arrays).has_value();
    case GL_VERTEX_ATTRIB_ARRAY_SIZE_ARB: return variant.source.size;
    case GL_VERTEX_ATTRIB_ARRAY_STRIDE_ARB: return variant.source.stride;
    case GL_VERTEX_ATTRIB_ARRAY_TYPE_ARB: return variant.source.type;
    case GL_VERTEX_ATTRIB_ARRAY_NORMALIZED_ARB: return variant.source.normalized;
    default: return std::nullopt;
  }
}

template <typename T>
T FromFloat(float value) {
  if constexpr (std::is_integral_v<T>) {
    // A plain cast of a float that is too large for the integer type would be undefined, so the
    // value is brought into range.
    return SaturatingCast<T>(value);
  } else {
    return value;
  }
}

template <typename T>
void CoreGetVertexAttrib(GLuint index, GLenum property, T* result) {
  QueryAttribute(index, [&](const VariantArray& variant) {
    if (property == GL_CURRENT_VERTEX_ATTRIB_ARB) {
      if (index == 0) return IcdSetGlError(GL_INVALID_OPERATION);
      // Writes kMaxComponents values, where the other properties write one; the caller's array
      // needs room for them.
      std::ranges::transform(std::span(variant.currentValue, kMaxComponents), result, FromFloat<T>);
    } else if (const auto value = ArrayProperty(variant, property)) {
      *result = static_cast<T>(*value);
    } else {
      IcdSetGlError(GL_INVALID_ENUM);
    }
  });
}

void CoreGetVertexAttribPointervARB(GLuint index, GLenum, void** result) {
  QueryAttribute(index, [&](const VariantArray& variant) { *result = const_cast<std::byte*>(variant.source.pointer); });
}

// An attribute with a variant is passed on to the variant's own query, which makes its own checks.
// Without one there can be no buffer, so both properties read as 0.
template <typename T, auto kForVariant>
void CoreGetVertexAttribArrayObject(GLuint index, GLenum property, T* result) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // The parentheses around the member access are needed, since a call binds more tightly than ->*.
  if (const GLuint id = ctx.genericAttributes->VariantOf(index))
    return (ctx.immediate->*kForVariant)(id, property, result);
  if (index >= ctx.vertexUnitCounts->maxVertexAttributes || !IsArrayObjectProperty(property))
    return IcdSetGlError(GL_INVALID_VALUE);
  *result = 0;
}

}  // namespace

void InstallAttributeArrayEntries(DispatchTable& table) {
  using T = DispatchTable;
  table.glVertexAttribPointerARB = CoreVertexAttribPointerARB;
  table.glVertexAttribArrayObjectZRV = CoreVertexAttribArrayObjectZRV;
  // The attribute commands are built from the client state commands, so a change to those entries
  // in the context's table also reaches these.
  table.glEnableVertexAttribArrayARB = SwitchAttributeArray<&T::glEnableClientState, &T::glEnableVariantClientStateEXT>;
  table.glDisableVertexAttribArrayARB =
      SwitchAttributeArray<&T::glDisableClientState, &T::glDisableVariantClientStateEXT>;
  // The type of each table slot picks T, so one template fills all three: FromFloat saturates for
  // the integer slot and hands on the float for the others.
  table.glGetVertexAttribfvARB = CoreGetVertexAttrib;
  table.glGetVertexAttribdvARB = CoreGetVertexAttrib;
  table.glGetVertexAttribivARB = CoreGetVertexAttrib;
  table.glGetVertexAttribPointervARB = CoreGetVertexAttribPointervARB;
  table.glGetVertexAttribArrayObjectfvZRV = CoreGetVertexAttribArrayObject<GLfloat, &T::glGetVariantArrayObjectfvZRV>;
  table.glGetVertexAttribArrayObjectivZRV = CoreGetVertexAttribArrayObject<GLint, &T::glGetVariantArrayObjectivZRV>;
}

}  // namespace zrv::gl
