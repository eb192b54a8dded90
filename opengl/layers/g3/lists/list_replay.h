// What the replays of geometry nodes share, whether they draw through streams or run recorded packets: the check
// that puts validation in line with the side they draw on, and the node's last values made current afterwards.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include "opengl/state/layer_list_slots.h"

namespace zrv::gl {

struct GeometryNode;
struct GlContext;

// Validation follows the side that a replay draws on (streams or recorded packets) and the emulation that its first
// primitive needs. True when the call has been dealt with: validation was pending and the slot has drawn the node
// since, or the call came between glBegin and glEnd and was refused.
bool G3BeginBlockReplay(GlContext& ctx, DrawNodeProc LayerListSlots::*slot, const GeometryNode& node, uint32_t first,
                        uint32_t count, bool streamed);

// The emulation that a primitive of the mode needs, and a validation for it when another one is in force.
uint32_t G3BlockEmulationOf(const GlContext& ctx, GLenum mode);
void G3RevalidateForEmulation(GlContext& ctx, GLenum mode);

// One of the node's primitives from `first` is an outline that the processor draws: the replay goes through the
// immediate entries, which hand it over.
bool G3NodeHasProcessorOutline(const GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);

// While a primitive-emulation unit is in use, the engine is told each primitive's mode before it draws.
void G3SetBlockPrimitiveMode(GlContext& ctx, GLenum mode);

// The node's last normal, colour and first unit's coordinates become current, as if its commands had run;
// `tellEngine` also writes them to the engine, for a replay whose vertices did not go through its registers.
void G3AdoptNodeValues(GlContext& ctx, const GeometryNode& node, bool tellEngine);

}  // namespace zrv::gl
