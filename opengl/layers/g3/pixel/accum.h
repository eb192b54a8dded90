// The accumulation buffer on the third generation's 3D engine: every glAccum operation is a copy of a rectangle through
// one of the built-in pixel shaders, with the operation's value as the shader's constant, and the clear is a point
// that covers the rectangle.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct SwAccumBufferRecord;

namespace g3 {
struct BlitRequest;
struct BlitTarget;

// The built-in shader of each operation.
inline constexpr uint32_t kAccumReturnShader = 1;
inline constexpr uint32_t kAccumAccumulateShader = 2;
inline constexpr uint32_t kAccumLoadShader = 3;
inline constexpr uint32_t kAccumAddShader = 4;
inline constexpr uint32_t kAccumMultiplyShader = 5;

// The square that a copy from a source beyond the texture limit is cut into.
inline constexpr int32_t kAccumTile = 1024;

// A copy into the accumulation buffer that adds to what it holds: texture unit 1 is the destination, read at the
// destination's coordinates. Sources beyond the texture limit are copied a tile at a time.
uint32_t* G3EmitAccumBlit(const BlitTarget& target, uint32_t* position, const BlitRequest& request);
// An upper bound of what G3EmitAccumBlit writes for that request.
uint32_t G3AccumBlitWords(const BlitRequest& request);
}  // namespace g3

// The accumulation record's procedures, each on the part of the window that the scissor box leaves.
void G3AccumAccumulate(SwAccumBufferRecord& record, float value);
void G3AccumLoad(SwAccumBufferRecord& record, float value);
void G3AccumReturn(SwAccumBufferRecord& record, float value);
void G3AccumMultiply(SwAccumBufferRecord& record, float value);
void G3AccumAdd(SwAccumBufferRecord& record, float value);
void G3ClearAccumBuffer(SwAccumBufferRecord& record);

}  // namespace zrv::gl
