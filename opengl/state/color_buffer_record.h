// The record through which the CPU reads, writes and clears a colour buffer of the current drawable.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/state/buffer_record.h"

namespace zrv::gl {

struct SwSpan;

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

}  // namespace zrv::gl
