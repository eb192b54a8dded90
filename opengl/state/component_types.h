// The eight types that an array's components can have, and tables that have an entry for each type and size.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/numeric.h"

namespace zrv::gl {

inline constexpr int32_t kMaxComponents = 4;
inline constexpr size_t kComponentTypes = 8;

constexpr bool IsComponentType(GLenum type) { return (type >= GL_BYTE && type <= GL_FLOAT) || type == GL_DOUBLE; }

// These two take a component type.
constexpr size_t TypeColumn(GLenum type) { return type == GL_DOUBLE ? kComponentTypes - 1 : type - GL_BYTE; }
constexpr int32_t ComponentBytes(GLenum type) {
  return std::array<int32_t, kComponentTypes>{1, 1, 2, 2, 4, 4, 4, 8}[TypeColumn(type)];
}

template <typename T>
inline constexpr GLenum kComponentTypeOf = std::is_same_v<T, GLbyte>     ? GL_BYTE
                                           : std::is_same_v<T, GLubyte>  ? GL_UNSIGNED_BYTE
                                           : std::is_same_v<T, GLshort>  ? GL_SHORT
                                           : std::is_same_v<T, GLushort> ? GL_UNSIGNED_SHORT
                                           : std::is_same_v<T, GLint>    ? GL_INT
                                           : std::is_same_v<T, GLuint>   ? GL_UNSIGNED_INT
                                           : std::is_same_v<T, GLfloat>  ? GL_FLOAT
                                                                         : GL_DOUBLE;

// An array's elements need not be aligned.
template <typename T, int32_t kSize>
std::array<T, kSize> LoadElement(const void* element) {
  return LoadUnaligned<std::array<T, kSize>>(element);
}

template <typename Entry>
struct ByTypeAndSize {
  using Row = std::array<Entry, kMaxComponents>;

  // Fills the table from `make.operator()<T, kSize>()`.
  template <typename Make>
  static constexpr ByTypeAndSize From(Make make) {
    const auto row = [make]<typename T>(T) {
      return Row{make.template operator()<T, 1>(), make.template operator()<T, 2>(), make.template operator()<T, 3>(),
                 make.template operator()<T, 4>()};
    };
    return {{row(GLbyte{}), row(GLubyte{}), row(GLshort{}), row(GLushort{}), row(GLint{}), row(GLuint{}),
             row(GLfloat{}), row(GLdouble{})}};
  }

  // The type is a component type, and the size 1 to 4.
  constexpr Entry& At(GLenum type, int32_t size) { return rows[TypeColumn(type)][size - 1]; }
  constexpr const Entry& At(GLenum type, int32_t size) const { return rows[TypeColumn(type)][size - 1]; }

  std::array<Row, kComponentTypes> rows{};
};

}  // namespace zrv::gl
