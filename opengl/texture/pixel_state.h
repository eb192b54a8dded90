// How pixel rectangles are laid out in client memory, and what is done to them on their way.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/core/vector.h"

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

struct PixelState {
  PixelMap& Map(GLenum name) { return maps[name - GL_PIXEL_MAP_I_TO_I]; }
  const PixelMap& Map(GLenum name) const { return maps[name - GL_PIXEL_MAP_I_TO_I]; }

  PixelStoreState pack;
  PixelStoreState unpack;
  PixelTransferState transfer;
  ReadBufferState read;
  std::array<PixelMap, kPixelMapCount> maps{};  // from GL_PIXEL_MAP_I_TO_I on
};

}  // namespace zrv::gl
