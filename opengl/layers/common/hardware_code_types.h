// The codes by which the first three generations know GL's comparisons, stencil operations and blend factors, which
// their register fields hold.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum class CompareCode : uint32_t { kNever, kLess, kLessEqual, kEqual, kGreaterEqual, kGreater, kNotEqual, kAlways };

enum class StencilOpCode : uint32_t { kKeep, kZero, kReplace, kIncr, kDecr, kInvert, kIncrWrap, kDecrWrap };

enum class BlendFactorCode : uint32_t {
  kZero = 32,
  kOne,
  kSourceColor,
  kOneMinusSourceColor,
  kDestinationColor,
  kOneMinusDestinationColor,
  kSourceAlpha,
  kOneMinusSourceAlpha,
  kDestinationAlpha,
  kOneMinusDestinationAlpha,
  kSourceAlphaSaturate,
};

}  // namespace zrv::gl
