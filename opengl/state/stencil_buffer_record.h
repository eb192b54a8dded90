// The record through which the CPU tests, reads, writes and clears the stencil buffer of the current drawable.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/state/buffer_record.h"

namespace zrv::gl {

struct SwStencilBufferRecord : SwBufferRecord {
  using Table = std::array<uint8_t, 256>;  // by the stored value

  // The outcome of the test and of the three operations, for the fragments of one face.
  struct FaceTables {
    Table stencilTestTable{};
    Table stencilFailTable{};
    Table depthFailTable{};
    Table depthPassTable{};
  };

  int32_t byteOffset = 0;  // of the stencil value in its pixel
  PerFace<FaceTables> faceTables{};
  Face drawnFace = kFrontFace;  // of the polygon being drawn; all else is front-facing

  const FaceTables& Tables() const { return faceTables[drawnFace]; }

  void (*ClearBuffer)(SwStencilBufferRecord&) = nullptr;
  uint32_t (*ReadStencil)(const SwStencilBufferRecord&, int32_t x, int32_t y) = nullptr;
  void (*WriteStencilMasked)(SwStencilBufferRecord&, int32_t x, int32_t y, uint32_t value) = nullptr;
};

}  // namespace zrv::gl
