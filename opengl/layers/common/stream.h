// Writing into a context's packet stream.
#pragma once

#include "opengl/context/context.h"
#include "opengl/layers/common/packets.h"
#include "opengl/state/command_cursor.h"

namespace zrv::gl {

// For a caller that has made room already.
inline PacketWriter StreamWriter(GlContext& ctx) { return PacketWriter(ctx.cursor->CommandWritePointer); }

// Flushes a stream that is too full for the next packets, and writes on at the start of the fresh buffer. It lies out
// of line, so that an emitter's room check reads only the cursor.
[[gnu::cold]] PacketWriter HwWriterInFreshBuffer(GlContext& ctx);

// Makes room for that many words, which a fresh stream must be able to hold. The flush that this may take sends the
// register shadow as it is then: reserve before changing the shadow for one job, and before reading it.
inline PacketWriter ReservePackets(GlContext& ctx, size_t words) {
  if (ctx.cursor->FreeDwords() < words) [[unlikely]]
    return HwWriterInFreshBuffer(ctx);
  return StreamWriter(ctx);
}

// One packet, with its own room check. The data is read after the check.
template <PacketData... Data>
void WriteRegisters(GlContext& ctx, Register first, const Data&... data) {
  ReservePackets(ctx, PacketWords(kWordsOf<Data...>)).Write(first, data...);
}

}  // namespace zrv::gl
