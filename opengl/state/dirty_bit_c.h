// The marks of changed matrices. Setters mark them (see state_change.h) in the context's DirtyState, and the transform
// keeps those that its stacks have changed.
#pragma once

#include <cstdint>

namespace zrv::gl {

// The low half has a bit for the texture matrix of each unit.
enum class DirtyBitC : uint32_t {
  kTextureMatrices = 0xFFFF,
  kModelview = 0x10000,
  kProjection = 0x20000,
  kColorOrProgramMatrix = 0x40000,
  kAll = 0x7FFFF,
};
constexpr DirtyBitC TextureMatrixBit(uint32_t unit) { return static_cast<DirtyBitC>(1u << unit); }

}  // namespace zrv::gl
