// Carrying an open immediate-mode primitive across a full stream, and the check that every write-first entry makes.
#pragma once

#include "opengl/context/context.h"
#include "opengl/state/command_cursor.h"

namespace zrv::gl {

// The caller has written a packet at or past the limit. Ends the open primitive on whole primitives, submits the
// stream and opens the primitive again in the fresh one with the vertices that it needs to go on, each with the values
// that were in force at it. Without an open primitive this is the plain flush.
void G3WrapImmediatePrimitive(GlContext& ctx);

// Where the open primitive stands between whole points, lines, triangles or quads, ends it, sends what `between`
// writes and opens it again, and answers true; elsewhere, and for the connected modes, answers false.
bool G3SplitImmediatePrimitive(GlContext& ctx, void (*between)(GlContext&));
// Whether the open primitive stands between whole points, lines, triangles or quads.
bool G3SplitsImmediatePrimitive(const GlContext& ctx);

// Takes the open primitive back out of the stream, sends what `between` writes, and writes the primitive again after
// it, to go on: the engine changes no state inside a primitive. What `opening` writes goes in after the primitive's
// type packet, before its vertices (at most 64 words). False, with nothing changed, where no primitive is open on the
// card or its words cannot be kept.
bool G3RestartImmediatePrimitive(GlContext& ctx, void (*between)(GlContext&), void (*opening)(GlContext&));

// Hands the open primitive to the processor's pipeline, which goes on with it from the vertices that this stream's
// part of it holds, each with the values that were in force at it. False where it cannot, and where no primitive is
// open on the card.
bool G3MoveImmediatePrimitiveToSoftware(GlContext& ctx);

// Reads the colour, normal and first-unit coordinate packets that the entries last wrote back into the current values.
void G3SyncCurrentAttributes(GlContext& ctx);

// The ParkOpenPrimitive slot, which every flush calls first: the current values are read back from their packets
// before the buffer that holds them is submitted.
void G3ParkOpenPrimitive(GlContext& ctx);

// The packets of every value that a vertex takes from the current attributes; what a stream needs to go on from them.
// G3EmitCurrentAttributes (validate/paths.h) sends the values a stream goes on from.

// After an entry's packet: a full stream is handed on, carrying the open primitive.
inline void G3AfterImmediatePacket(GlContext& ctx) {
  if (ctx.cursor->CommandWritePointer >= ctx.cursor->CommandBufferLimit) [[unlikely]]
    G3WrapImmediatePrimitive(ctx);
}

}  // namespace zrv::gl
