// The values last computed for the first generation's registers, which the driver never reads back.
// A record here has the layout of the run of registers that it stands for, so it goes into a packet as it is.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"
#include "opengl/layers/common/texture_words.h"
#include "opengl/layers/g1/registers.h"

namespace zrv::gl::g1 {

struct Viewport {
  float xScale = 1.0f;
  float xOffset = 0.0f;
  float yScale = 1.0f;
  float yOffset = 0.0f;
  float zScale = 1.0f;
  float zOffset = 0.0f;
};

inline constexpr Viewport kIdentityViewport;

struct CombineWords {
  uint32_t color = 0;
  uint32_t alpha = 0;
};

struct TextureUnitShadow {
  texture_unit::SamplerWords sampler;
  CombineWords combine;
  uint32_t factor = 0;
  uint32_t border = 0;
  texture_unit::RectangleWords rectangle;
  uint32_t cubeSize = 0;
  texture_unit::CubeFaceAddresses cubeFaces{};
};

struct TclWords {
  uint32_t outputFormat = 0x80000009;
  uint32_t outputSelect = 0x32100001;
  std::array<uint32_t, 2> matrixSelect{0xEB85FC96, 0x3210DA74};  // The slots of tcl_memory.
  uint32_t control = tcl_control::FrontIsCounterClockwise::kMask;
  uint32_t textureControl = 0;
  uint32_t lightControl = light_control::kUnlit;
  alignas(uint32_t) std::array<uint16_t, kMaxLights> lightFlags{};
};

struct RegisterShadow {
  uint32_t alphaTest = 0;
  uint32_t fogColor = 0;
  uint32_t solidColor = 0;
  uint32_t blendControl = 0;
  uint32_t depthAddress = 0;
  uint32_t depthLayout = 0;
  uint32_t depthControl = 0;
  uint32_t depthClearValue = 0;
  uint32_t depthTileStatus = 0;
  uint32_t enables = 0;
  uint32_t colorControl = 0;
  uint32_t colorAddress = 0;
  uint32_t colorLayout = 0;
  uint32_t setupControl = setup_control::kInitialFineSubPixels;
  uint32_t coordinateMode = coordinate_mode::kInitial;
  uint32_t scissorFirst = 0;
  uint32_t scissorLast = 0;
  std::array<TextureUnitShadow, kTextureUnits> units{};
  std::array<uint32_t, 2> stippleControl{};
  std::array<uint32_t, 32> stipplePattern{};  // From the top down.
  uint32_t lineStipple = 0;
  uint32_t lineStipplePosition = 0;
  std::array<uint32_t, 2> bumpMatrix{};
  uint32_t stencilValues = 0;
  uint32_t logicOp = 0;
  uint32_t planeMask = ~0u;
  Viewport viewport;
  float offsetFactor = 0.0f;
  float offsetUnits = 0.0f;
  uint32_t lineWidth = 0;
  uint32_t fastTrilinear = 0;
  TclWords tcl;
  Vec4 guardBand{1.0f, 1.0f, 1.0f, 1.0f};
  Vec4 fogVector{};
};

// The registers that are written only when they have changed.
enum class RegisterGroup : uint32_t {
  kFogColor = 1u << 0,
  kScissor = 1u << 1,
  kBlend = 1u << 2,
  kStencilValues = 1u << 3,
  kPlaneMask = 1u << 4,
  kPolygonOffset = 1u << 5,
  kSurfaces = 1u << 6,
  kViewport = 1u << 7,
  kTclControl = 1u << 8,
  kFastTrilinear = 1u << 9,
  kTclOutput = 1u << 10,
  kPolygonStipple = 1u << 11,
  kLineStipple = 1u << 12,
  kLineWidth = 1u << 13,
  kBumpMatrix = 1u << 25,
};

constexpr RegisterGroup TextureGroup(uint32_t unit) { return RegisterGroup{1u << (16 + unit)}; }
constexpr RegisterGroup CubeGroup(uint32_t unit) { return RegisterGroup{1u << (19 + unit)}; }
constexpr RegisterGroup RectangleGroup(uint32_t unit) { return RegisterGroup{1u << (22 + unit)}; }

}  // namespace zrv::gl::g1
