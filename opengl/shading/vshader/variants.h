// What the commands for variants' values and for their arrays have in common.
#pragma once

#include "opengl/shading/vshader/symbols.h"
#include "opengl/state/component_types.h"

namespace zrv::gl {

// The table's glVariant*vEXT for components of this type.
template <typename T, typename Table>
constexpr auto& VariantEntry(Table& table) {
  return std::get<TypeColumn(kComponentTypeOf<T>)>(
      std::tie(table.glVariantbvEXT, table.glVariantubvEXT, table.glVariantsvEXT, table.glVariantusvEXT,
               table.glVariantivEXT, table.glVariantuivEXT, table.glVariantfvEXT, table.glVariantdvEXT));
}

// Calls `visit(T{})` for each of the component types.
template <typename Visitor>
constexpr void ForEachComponentType(Visitor visit) {
  std::apply([&](auto... types) { (visit(types), ...); },
             std::tuple<GLbyte, GLubyte, GLshort, GLushort, GLint, GLuint, GLfloat, GLdouble>());
}

// The error of a command that would give this symbol, which may be null, a value or an array.
inline GLenum CheckSettable(const VsSymbol* symbol, GLenum storage) {
  if (!symbol || symbol->storage != storage) return GL_INVALID_VALUE;
  return symbol->valueLocked ? GL_INVALID_OPERATION : GL_NO_ERROR;
}

void ProgDisableAllVariantArrays(GlContext& ctx);

}  // namespace zrv::gl
