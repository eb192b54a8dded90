// The records through which the CPU reads, writes and clears the buffers of the current drawable.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/core/limits.h"
#include "opengl/core/vector.h"

namespace zrv::gl {

struct DrawableBuffer;
struct GlContext;

// One bit for each buffer of a drawable.
inline constexpr uint32_t SW_ACCESS_FRONT_LEFT = 0x1;
inline constexpr uint32_t SW_ACCESS_FRONT_RIGHT = 0x2;
inline constexpr uint32_t SW_ACCESS_BACK_LEFT = 0x4;
inline constexpr uint32_t SW_ACCESS_BACK_RIGHT = 0x8;
inline constexpr uint32_t SW_ACCESS_ACCUM = 0x10;
inline constexpr uint32_t SW_ACCESS_DEPTH = 0x20;
inline constexpr uint32_t SW_ACCESS_STENCIL = 0x40;
inline constexpr uint32_t SW_ACCESS_AUX0 = 0x80;  // shifted left by the buffer's number

struct SwBufferRecord {
  GlContext* context = nullptr;  // both are set while the record is attached
  DrawableBuffer* buffer = nullptr;

  void (*attach)(SwBufferRecord&, DrawableBuffer&, GlContext&) = nullptr;
  void (*detach)(SwBufferRecord&) = nullptr;
  void (*release)(SwBufferRecord&, GlContext&) = nullptr;
};

// ClearBuffer writes the context's clear value, within the write mask and the scissor box.
struct SwColorBufferRecord : SwBufferRecord {
  void (*ClearBuffer)(SwColorBufferRecord&) = nullptr;
};

struct SwDepthBufferRecord : SwBufferRecord {
  void (*ClearBuffer)(SwDepthBufferRecord&) = nullptr;
};

struct SwStencilBufferRecord : SwBufferRecord {
  void (*ClearBuffer)(SwStencilBufferRecord&) = nullptr;
};

struct SwAccumBufferRecord : SwBufferRecord {
  using Operation = void (*)(SwAccumBufferRecord&, float value);

  void (*ClearAccumBuffer)(SwAccumBufferRecord&) = nullptr;
  Operation AccumAccumulate = nullptr;
  Operation AccumLoad = nullptr;
  Operation AccumReturn = nullptr;
  Operation AccumMultiply = nullptr;
  Operation AccumAdd = nullptr;
};

struct SwBufferSet {
  SwColorBufferRecord frontLeft;
  SwColorBufferRecord frontRight;
  SwColorBufferRecord backLeft;
  SwColorBufferRecord backRight;
  std::array<SwColorBufferRecord, kAuxBufferSlots> aux{};
  SwDepthBufferRecord depth;
  SwStencilBufferRecord stencil;
  SwAccumBufferRecord accum;
};

}  // namespace zrv::gl
