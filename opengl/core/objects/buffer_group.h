// A context's object buffers as a whole: the group it makes or shares, its release, its recovery, and the check that a
// hardware draw makes. The records lie in object_buffer.h.
#pragma once

namespace zrv::gl {

struct GlContext;

[[nodiscard]] bool CoreInitObjectBuffers(GlContext& ctx);
void CoreReleaseObjectBuffers(GlContext& ctx);
void CoreShareObjectBuffers(GlContext& ctx, GlContext& source);

// Device recovery, under the hardware lock: brings back the blocks, not the contents, of the buffers that were lost.
void CoreRecoverObjectBuffers(GlContext& ctx);

// Whether an enabled array lies in a mapped buffer, which makes a hardware draw GL_INVALID_OPERATION. It takes no lock.
bool CoreDrawsFromMappedBuffer(const GlContext& ctx);

}  // namespace zrv::gl
