// The records through which the CPU reads, writes and clears the buffers of the current drawable.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

struct DrawableBuffer;
struct GlContext;
struct SwSpan;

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

// One fragment, in device coordinates.
struct SwFragment {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t z = 0;  // from 0 to SwDepthBufferRecord::maximum
  Color color{};   // in frame-buffer units; a colour index is kept in the red channel
};

// Coordinates are device coordinates. Outside the buffer's memory the procedures that take a position read 0 and write
// nothing. All but ClearBuffer are called inside a bracket of buffer access; that one writes the context's clear value,
// within the write mask and the scissor box.
struct SwColorBufferRecord : SwBufferRecord {
  // Without alpha bits the alpha maximum is 255; in a floating-point buffer all four are 1.
  Color channelMaxFloat{};
  std::array<uint32_t, 4> channelMax{};
  std::array<uint32_t, 4> channelShift{};
  std::array<uint32_t, 4> channelMask{};
  uint32_t writeMask = 0;
  uint32_t keepMask = 0;  // the channel bits outside writeMask

  void (*ValidateBuffer)(GlContext&, SwColorBufferRecord&) = nullptr;
  void (*ClearBuffer)(SwColorBufferRecord&) = nullptr;

  // The writers test pixel ownership, blend, dither, and apply the logic operation and the write mask.
  void (*WritePixel)(SwColorBufferRecord&, const SwFragment&) = nullptr;
  void (*WriteSpan)(SwColorBufferRecord&, const SwSpan&) = nullptr;
  void (*ReadPixel)(const SwColorBufferRecord&, int32_t x, int32_t y, Color& color) = nullptr;
  void (*ReadSpan)(const SwColorBufferRecord&, int32_t x, int32_t y, Color* colors, int32_t count) = nullptr;

  // Writes value x source x the accumulation record's returnScale, unblended. `source` is R, G, B, A for each pixel.
  void (*ReturnAccumulationRow)(SwColorBufferRecord&, int32_t x, int32_t y, const int16_t* source, float value,
                                int32_t count) = nullptr;
};

struct SwDepthBufferRecord : SwBufferRecord {
  using PixelTest = bool (*)(SwDepthBufferRecord&, int32_t x, int32_t y, uint32_t z);

  // A fragment's z, shifted right by `shift`, is the value that is stored and that ReadDepth answers.
  uint32_t maximum = 0x7FFFFF80;
  uint32_t shift = 0;
  int32_t bits = 0;
  uint32_t fieldShift = 0;  // of that value in its pixel; a layer whose chip has the stencil byte first changes it
  GLenum depthFunction = GL_LESS;

  void (*ClearBuffer)(SwDepthBufferRecord&) = nullptr;
  uint32_t (*ReadDepth)(const SwDepthBufferRecord&, int32_t x, int32_t y) = nullptr;
  PixelTest DepthPixelTest = nullptr;  // also stores the depth that passes, when writes are on
  void (*SelectDepthTestProc)(SwDepthBufferRecord&, int32_t index) = nullptr;
};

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

struct SwAccumBufferRecord : SwBufferRecord {
  using Operation = void (*)(SwAccumBufferRecord&, float value);

  Color returnScale{};  // from stored values to frame-buffer units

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
