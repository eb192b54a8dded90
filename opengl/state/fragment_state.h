// State of the per-fragment operations and the clear values, one record for each attribute group.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

struct SwColorBufferRecord;

using ColorMask = std::array<GLboolean, 4>;

struct BlendFactors {
  GLenum sourceRgb = GL_ONE;
  GLenum destinationRgb = GL_ZERO;
  GLenum sourceAlpha = GL_ONE;
  GLenum destinationAlpha = GL_ZERO;

  bool operator==(const BlendFactors&) const = default;
};

struct ColorBufferState {
  GLenum alphaFunction = GL_ALWAYS;
  float alphaReference = 0.0f;

  BlendFactors blendFactors;
  GLenum blendEquation = GL_FUNC_ADD;
  Color blendColor{};
  uint32_t blendColorPacked = 0;  // A8 R8 G8 B8
  GLenum logicOp = GL_COPY;

  // savedColorMask is always the application's mask. The active one follows it, but is all off without a draw buffer.
  ColorMask colorMask{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  ColorMask savedColorMask{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  uint32_t indexMask = 0;

  Color clearColor{};
  Color unclampedClearColor{};
  float clearIndex = 0.0f;
};

struct DrawBufferState {
  std::array<GLenum, kDrawBufferSlots> requested{};  // as the application named them
  std::array<GLenum, kDrawBufferSlots> resolved{};   // what they mean on this pixel format
  uint32_t DrawBufferMask = 0;                       // the draw buffers that are not GL_NONE
};

struct DepthState {
  GLenum function = GL_LESS;
  GLboolean writeMask = GL_TRUE;
  double clearValue = 1.0;
};

struct StencilFaceState {
  GLenum function = GL_ALWAYS;
  GLenum failOp = GL_KEEP;
  GLenum depthFailOp = GL_KEEP;
  GLenum depthPassOp = GL_KEEP;
};

struct StencilState {
  PerFace<StencilFaceState> faces{};
  int16_t reference = 0;
  int16_t valueMask = 0;
  int16_t writeMask = 0;
  int16_t clearValue = 0;
};

struct AccumState {
  Color clearValue{};
};

struct MultisampleState {
  float coverageValue = 1.0f;
  bool coverageInvert = false;
};

// The surfaces that the draw buffers and the read buffer stand for. The masks hold SW_ACCESS_* bits.
struct SurfaceSelection {
  std::array<SwColorBufferRecord*, kDrawBufferSlots> DrawSurfaces{};
  std::array<SwColorBufferRecord*, kDrawBufferSlots> DrawAccessSurfaces{};  // those the CPU can reach
  SwColorBufferRecord* ReadSurface = nullptr;
  SwColorBufferRecord* ActiveColorBuffer = nullptr;  // where software writes go
  uint32_t DrawSurfaceMask = 0;
  uint32_t DrawAccessMask = 0;
  uint32_t ReadSurfaceBit = 0;
  bool DrawFrontAndBack = false;
};

// What is known about the frame being drawn.
struct FrameState {
  bool alphaUntouched = false;       // alpha writes have been off ever since the last swap
  bool EarlySwapFlag = false;        // the finish of a swap has been seen; FinishContext need not wait again
  bool stencilWrittenByCpu = false;  // by a pixel rectangle; a layer's clear cannot take the old values for granted
  bool insideSwap = false;           // set by whoever calls glFinish on behalf of a buffer swap
};

// Whether each alpha level passes the alpha test on the software path.
struct AlphaTestTable {
  static constexpr int32_t kLevels = 256;

  std::array<bool, kLevels> passes{};
  float levelScale = 1.0f;  // from an alpha in frame-buffer units to its level
};

}  // namespace zrv::gl
