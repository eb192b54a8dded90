// Reading back the values, types and arrays of symbols.
#include <algorithm>

#include "common/numeric.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/objects/array_object.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/entries.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/shading/vshader/table_users.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/variant_array.h"

namespace zrv::gl {
namespace {

// What sets the three groups of query commands apart. It serves as a template argument, so one
// GetSymbol covers all of them.
struct Family {
  GLenum storage;
  GLenum valueName;
  GLenum dataTypeName;
};
constexpr Family kVariants{GL_VARIANT_EXT, GL_VARIANT_VALUE_EXT, GL_VARIANT_DATATYPE_EXT};
constexpr Family kInvariants{GL_INVARIANT_EXT, GL_INVARIANT_VALUE_EXT, GL_INVARIANT_DATATYPE_EXT};
constexpr Family kLocalConstants{GL_LOCAL_CONSTANT_EXT, GL_LOCAL_CONSTANT_VALUE_EXT, GL_LOCAL_CONSTANT_DATATYPE_EXT};

// Converts a stored value to the type the command returns. GLboolean must be tested first because
// it is itself an integral type: 0.25 has to become true and not be converted as a number.
template <typename T, typename Value>
T ForCaller(Value value) {
  if constexpr (std::is_same_v<T, GLboolean>) {
    return value != 0;
  } else if constexpr (std::is_integral_v<T> && std::is_floating_point_v<Value>) {
    return SaturatingCast<T>(value + 0.5);
  } else {
    return static_cast<T>(value);
  }
}

// Runs `query(symbol)`, which answers a GL error, for a symbol of this storage that the application's shader names.
template <typename Query>
void QuerySymbol(GLuint id, GLenum storage, Query query) {
  GlContext& ctx = CurrentContext();
  // Refused before the table is touched, so `query` never runs between glBegin and glEnd.
  if (RefusedInsidePrimitive(ctx)) return;
  RunOnVertexShaderTable(ctx, [&]() -> GLenum {
    // Looks in the bound shader and not in the current one, which may be a vertex program's while
    // those are enabled. A symbol of another storage is treated like an unknown id.
    const VsSymbol* symbol = BoundVertexShader(ctx).symbols.Find(id);
    return symbol && symbol->storage == storage ? query(*symbol) : GL_INVALID_VALUE;
  });
}

// Runs `read(array)` on the slot of a variant whose array is enabled.
template <typename Read>
GLenum ReadEnabledArray(GLuint id, Read read) {
  const GlContext& ctx = CurrentContext();
  const VsSymbol* variant = GlobalSymbols(ctx).Find(id);
  // The slot depends on the context's present array state, so the same variant may have one in one
  // context and none in another. Slot 3 is read from record kGenericArray + 3.
  const std::optional<uint32_t> slot = variant ? variant->array->SlotIn(*ctx.arrays) : std::nullopt;
  if (!slot) return GL_INVALID_VALUE;
  read(ctx.arrays->ArrayRecords[kGenericArray + *slot]);
  return GL_NO_ERROR;
}

// Serves the value, the data type and, for variants, the properties of the array. `result` is
// written only once the symbol and the name have been accepted, so on an error the caller's memory
// stays as it was.
template <Family kFamily, typename T>
void GetSymbol(GLuint id, GLenum name, T* result) {
  QuerySymbol(id, kFamily.storage, [&](const VsSymbol& symbol) -> GLenum {
    const bool isVariant = kFamily.storage == GL_VARIANT_EXT;
    if (name == kFamily.valueName) {
      // Writes as many elements as the symbol's value has, so the caller's array must have room
      // for a value of that data type.
      std::ranges::transform(symbol.Value(), result, ForCaller<T, float>);
    } else if (name == kFamily.dataTypeName) {
      *result = ForCaller<T>(symbol.dataType);
    } else if (isVariant && name == GL_VARIANT_ARRAY_STRIDE_EXT) {
      // The array's state belongs to the context and not to the symbol, so these two names can
      // fail with GL_INVALID_VALUE even though the symbol itself was found.
      return ReadEnabledArray(id, [&](const ArrayRecord& array) { *result = ForCaller<T>(array.stride); });
    } else if (isVariant && name == GL_VARIANT_ARRAY_TYPE_EXT) {
      return ReadEnabledArray(id, [&](const ArrayRecord& array) { *result = ForCaller<T>(array.type); });
    } else {
      return GL_INVALID_ENUM;
    }
    return GL_NO_ERROR;
  });
}

// The symbol must belong to the bound shader and its array must be enabled; otherwise `result` is
// left alone. The record holds a pointer to const bytes, and the cast only fits it to GL's
// signature.
void ProgGetVariantPointervEXT(GLuint id, GLenum name, void** result) {
  QuerySymbol(id, GL_VARIANT_EXT, [&](const VsSymbol&) -> GLenum {
    if (name != GL_VARIANT_ARRAY_POINTER_EXT) return GL_INVALID_ENUM;
    return ReadEnabledArray(id, [&](const ArrayRecord& array) { *result = const_cast<std::byte*>(array.pointer); });
  });
}

GLboolean ProgIsVariantEnabledEXT(GLuint id, GLenum capability) {
  // Becomes true only inside the callback, which runs when the variant has a slot; any other way
  // through answers GL_FALSE.
  bool enabled = false;
  QuerySymbol(id, GL_VARIANT_EXT, [&](const VsSymbol&) -> GLenum {
    if (capability != GL_VARIANT_ARRAY_EXT) return GL_INVALID_ENUM;
    return ReadEnabledArray(id, [&](const ArrayRecord&) { enabled = true; });
  });
  return enabled;
}

template <typename T>
void ProgGetVariantArrayObject(GLuint id, GLenum name, T* result) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // The name needs no table, so its error is set directly. Errors from the array come back as the
  // lambda's result instead.
  if (!IsArrayObjectProperty(name)) return IcdSetGlError(GL_INVALID_ENUM);
  RunOnVertexShaderTable(ctx, [&] {
    return ReadEnabledArray(
        id, [&](const ArrayRecord& array) { *result = ForCaller<T>(CoreArrayObjectProperty(array, name)); });
  });
}

}  // namespace

// The type of each table entry selects T, so the same template becomes the boolean, integer or
// float version. The two array object queries are chosen in the same way.
void InstallSymbolQueryEntries(DispatchTable& table) {
  table.glGetVariantBooleanvEXT = GetSymbol<kVariants>;
  table.glGetVariantIntegervEXT = GetSymbol<kVariants>;
  table.glGetVariantFloatvEXT = GetSymbol<kVariants>;
  table.glGetInvariantBooleanvEXT = GetSymbol<kInvariants>;
  table.glGetInvariantIntegervEXT = GetSymbol<kInvariants>;
  table.glGetInvariantFloatvEXT = GetSymbol<kInvariants>;
  table.glGetLocalConstantBooleanvEXT = GetSymbol<kLocalConstants>;
  table.glGetLocalConstantIntegervEXT = GetSymbol<kLocalConstants>;
  table.glGetLocalConstantFloatvEXT = GetSymbol<kLocalConstants>;
  table.glGetVariantPointervEXT = ProgGetVariantPointervEXT;
  table.glIsVariantEnabledEXT = ProgIsVariantEnabledEXT;
  table.glGetVariantArrayObjectfvZRV = ProgGetVariantArrayObject;
  table.glGetVariantArrayObjectivZRV = ProgGetVariantArrayObject;
}

}  // namespace zrv::gl
