// Client data written into an object buffer: by the processor where it can see the memory, else by host-data blits of
// the 2D engine in the command stream, so that draws already given still find the old contents.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct ObjectBuffer;

// The UpdateObjectBuffer slot. The generic entry has checked that the range fits the buffer and holds its lock.
void G3UpdateObjectBuffer(GlContext& ctx, ObjectBuffer& buffer, const void* source, uint32_t size, uint32_t offset);

}  // namespace zrv::gl
