// The accumulation buffer of the second generation, worked on the processor: the colours come and go through the
// pixel path's read and draw workers, and the buffer holds four signed 16-bit entries a pixel.
#pragma once

namespace zrv::gl {

struct GlContext;
struct SwAccumBufferRecord;

// Puts the layer's operations into the context's accumulation record, when the pixel format has an accumulation
// buffer and the driver's options leave the pixel paths to the layer.
void G2InstallAccumProcs(GlContext& ctx);

// The operations, each on the part of the window that the scissor box leaves.
void G2AccumLoad(SwAccumBufferRecord& record, float value);
void G2AccumAccumulate(SwAccumBufferRecord& record, float value);
void G2AccumReturn(SwAccumBufferRecord& record, float value);
// Two forms each of GL_MULT and GL_ADD: the plain ones truncate and wrap round, the vectorised ones round to nearest
// and saturate, as the processor's packed instructions do.
void G2AccumMultiply(SwAccumBufferRecord& record, float value);
void G2AccumMultiplySse2(SwAccumBufferRecord& record, float value);
void G2AccumAdd(SwAccumBufferRecord& record, float value);
void G2AccumAddSse2(SwAccumBufferRecord& record, float value);
void G2ClearAccumBuffer(SwAccumBufferRecord& record);

}  // namespace zrv::gl
