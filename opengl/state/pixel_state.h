// How pixel rectangles are laid out in client memory, and what is done to them on their way.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <optional>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct PixelStoreState {
  bool swapBytes = false;
  bool lsbFirst = false;
  int32_t rowLength = 0;  // 0: the image's width
  int32_t skipRows = 0;
  int32_t skipPixels = 0;
  int32_t alignment = 4;
  int32_t imageHeight = 0;  // 0: the image's height
  int32_t skipImages = 0;
};

inline constexpr PixelStoreState kTightPixelStore{.alignment = 1};

struct PixelTransferState {
  Color colorScale{1.0f, 1.0f, 1.0f, 1.0f};
  Color colorBias{};
  float depthScale = 1.0f;
  float depthBias = 0.0f;
  Color postColorMatrixScale{1.0f, 1.0f, 1.0f, 1.0f};
  Color postColorMatrixBias{};
  float zoomX = 1.0f;
  float zoomY = 1.0f;
  int32_t indexShift = 0;
  int32_t indexOffset = 0;
  bool mapColor = false;
  bool mapStencil = false;
};

struct ReadBufferState {
  GLenum requestedReadBuffer = GL_FRONT;
  GLenum effectiveReadBuffer = GL_FRONT;  // GL_FRONT, GL_BACK, a right buffer or an auxiliary one
};

// The two maps that yield indices hold integers, the other eight floats. The context owns the entries.
struct PixelMap {
  int32_t size = 0;
  union {
    int32_t* indices = nullptr;
    float* values;
  };
};
inline constexpr uint32_t kPixelMapCount = 10;

inline constexpr int32_t kByteValues = UINT8_MAX + 1;

template <typename Entry>
struct ByteTable {
  bool valid = false;
  std::array<Entry, kByteValues> entries{};
};

// What each value of an unsigned byte comes to when it is drawn. Colours are in frame-buffer units.
struct PixelLookupTables {
  // For whoever changes the transfer state or a map.
  void Invalidate() { rgba.valid = indexToRgba.valid = index.valid = false; }

  ByteTable<Color> rgba;  // each channel by its own byte
  ByteTable<Color> indexToRgba;
  ByteTable<uint32_t> index;
  Color bufferScale{};  // that the colours were worked out for
};

// The kinds of pixel on which the transfer has an effect.
struct PixelTransferSummary {
  bool rgbaModified = false;
  bool indexModified = false;
  bool stencilModified = false;
  bool depthModified = false;
};

struct PixelState {
  PixelMap& Map(GLenum name) { return maps[name - GL_PIXEL_MAP_I_TO_I]; }
  const PixelMap& Map(GLenum name) const { return maps[name - GL_PIXEL_MAP_I_TO_I]; }

  PixelStoreState pack;
  PixelStoreState unpack;
  PixelTransferState transfer;
  ReadBufferState read;
  std::array<PixelMap, kPixelMapCount> maps{};  // from GL_PIXEL_MAP_I_TO_I on
  // For whoever changes the transfer state or the colour matrix.
  void ForgetSummary() { summary.reset(); }

  PixelLookupTables tables;
  mutable std::optional<PixelTransferSummary> summary;  // worked out on first use
};

}  // namespace zrv::gl
