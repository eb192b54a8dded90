// The limits that every generation shares, and the room that a context keeps for the largest generation.
#pragma once

#include <cstdint>

namespace zrv::gl {

inline constexpr uint32_t kMaxLights = 8;
inline constexpr uint32_t kMaxClipPlanes = 6;
inline constexpr uint32_t kAttribStackDepth = 16;
inline constexpr uint32_t kClientAttribStackDepth = 16;
inline constexpr int32_t kModelviewStackDepth = 32;
inline constexpr int32_t kProjectionStackDepth = 10;
inline constexpr int32_t kTextureStackDepth = 10;
inline constexpr int32_t kColorStackDepth = 10;
inline constexpr int32_t kProgramMatrixStackDepth = 32;
inline constexpr int32_t kMaxNameStackDepth = 128;
inline constexpr int32_t kMaxEvalOrder = 30;
inline constexpr int32_t kMaxListNesting = 64;
inline constexpr int32_t kMaxPixelMapTable = 65536;
inline constexpr int32_t kPixelCounterBits = 32;
inline constexpr int32_t kMaxViewportSize = 2048;
inline constexpr int32_t kSubPixelBits = 4;

// Room in the context for the largest generation. How much of it a context uses is in ImplementationLimits.
inline constexpr uint32_t kTextureUnitSlots = 24;
inline constexpr uint32_t kTextureCoordSlots = 8;
inline constexpr uint32_t kVertexUnitSlots = 4;
inline constexpr uint32_t kVertexStreamSlots = 2;
inline constexpr uint32_t kDrawBufferSlots = 4;
inline constexpr uint32_t kAuxBufferSlots = 4;
inline constexpr uint32_t kProgramMatrixSlots = 32;

// Device coordinates are window coordinates moved by this much in x and y, which keeps clipped geometry positive
// and snaps it to the sub-pixel grid of a float.
inline constexpr int32_t kWindowOrigin = 0x1800;

}  // namespace zrv::gl
