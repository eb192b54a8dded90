// The codes of GL's comparisons, stencil operations, blend factors and logic operations on the first two generations,
// from GL's names.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "opengl/layers/common/hardware_code_types.h"

namespace zrv::gl {

// GL's order differs from this one, so a subtraction would not do: GL_EQUAL comes third in GL's
// list, yet kEqual is 3, after kLessEqual at 2. GL_LESS has no case of its own and takes the
// default, as does any value not listed.
constexpr CompareCode ToCompareCode(GLenum function) {
  switch (function) {
    case GL_NEVER: return CompareCode::kNever;
    case GL_LEQUAL: return CompareCode::kLessEqual;
    case GL_EQUAL: return CompareCode::kEqual;
    case GL_GEQUAL: return CompareCode::kGreaterEqual;
    case GL_GREATER: return CompareCode::kGreater;
    case GL_NOTEQUAL: return CompareCode::kNotEqual;
    case GL_ALWAYS: return CompareCode::kAlways;
    default: return CompareCode::kLess;
  }
}

// GL_KEEP is answered by the default, so an unlisted value leaves the stencil as it is.
constexpr StencilOpCode ToStencilOpCode(GLenum operation) {
  switch (operation) {
    case GL_ZERO: return StencilOpCode::kZero;
    case GL_REPLACE: return StencilOpCode::kReplace;
    case GL_INCR: return StencilOpCode::kIncr;
    case GL_DECR: return StencilOpCode::kDecr;
    case GL_INVERT: return StencilOpCode::kInvert;
    case GL_INCR_WRAP: return StencilOpCode::kIncrWrap;
    case GL_DECR_WRAP: return StencilOpCode::kDecrWrap;
    default: return StencilOpCode::kKeep;
  }
}

// The codes run from 32 to 42 in an order unlike GL's: GL_DST_COLOR gives 36 and GL_SRC_ALPHA 38.
// GL_ONE and any unlisted factor give kOne, 33.
constexpr BlendFactorCode ToBlendFactorCode(GLenum factor) {
  switch (factor) {
    case GL_ZERO: return BlendFactorCode::kZero;
    case GL_SRC_COLOR: return BlendFactorCode::kSourceColor;
    case GL_ONE_MINUS_SRC_COLOR: return BlendFactorCode::kOneMinusSourceColor;
    case GL_DST_COLOR: return BlendFactorCode::kDestinationColor;
    case GL_ONE_MINUS_DST_COLOR: return BlendFactorCode::kOneMinusDestinationColor;
    case GL_SRC_ALPHA: return BlendFactorCode::kSourceAlpha;
    case GL_ONE_MINUS_SRC_ALPHA: return BlendFactorCode::kOneMinusSourceAlpha;
    case GL_DST_ALPHA: return BlendFactorCode::kDestinationAlpha;
    case GL_ONE_MINUS_DST_ALPHA: return BlendFactorCode::kOneMinusDestinationAlpha;
    case GL_SRC_ALPHA_SATURATE: return BlendFactorCode::kSourceAlphaSaturate;
    default: return BlendFactorCode::kOne;
  }
}

// Both numberings are the operation's truth table, read from opposite ends.
constexpr uint32_t ToLogicOpCode(GLenum operation) {
  constexpr int kRows = 4;
  uint32_t code = 0;
  // Each round appends the next bit of the offset, lowest first, which reverses the four bits:
  // GL_COPY is offset 3, 0011, and becomes 1100, or 12, while GL_XOR, 0110, stays 6.
  for (int row = 0; row < kRows; ++row) code = code << 1 | ((operation - GL_CLEAR) >> row & 1);
  return code;
}

}  // namespace zrv::gl
