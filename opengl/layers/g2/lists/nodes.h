// Display-list geometry nodes on the second generation: small nodes recorded in video memory as the packets that
// immediate mode would write, and replayed by the engine from there.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include "opengl/state/layer_list_slots.h"

namespace zrv::gl {

struct GeometryNode;
struct ListVideoBuffer;

// Records a small node into a new buffer of the descriptor. False, with no buffer left, when none could be had or the
// node is not a small one.
bool G2DrawListBlock(GlContext& ctx, ListVideoBuffer& buffer);

// The slots of small nodes: one primitive, one indexed, a range of several, a range of several indexed.
void G2ReplaySmallForm0(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G2ReplaySmallForm1(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G2ReplaySmallForm2(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G2ReplaySmallForm3(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);

// The slots of large nodes, whose vertices the engine fetches from the node's buffer through its array streams.
void G2ReplayForm0(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G2ReplayForm1(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G2ReplayForm2(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G2ReplayForm3(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);

// The same under two-sided lighting, while G2TwoSidedReplayFits.
void G2ReplayForm0TwoSided(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G2ReplayForm1TwoSided(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G2ReplayForm2TwoSided(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G2ReplayForm3TwoSided(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
bool G2TwoSidedReplayFits(const GlContext& ctx);

// Draws one primitive of `count` vertices from the streams of the last list replay, in chunks that one draw packet
// can hold; a strip's chunks share the vertices that carry it on.
void G2EmitArrayDraw(GlContext& ctx, GLenum mode, uint32_t count, uint32_t streamCount);

// The node's last normal, colour and coordinates become current, as if its commands had run; `tellEngine` also sends
// them, for a replay whose packets did not.
void G2AdoptNodeValues(GlContext& ctx, const GeometryNode& node, bool tellEngine);

// Puts the recorder and the replays into the context's slots.
void G2InstallListReplay(GlContext& ctx);
// For validation on the engine's transform path: which replays the node slots hold, and the streams that they read.
void G2SelectRenderProcs(GlContext& ctx);
// While the processor transforms, the nodes go through the immediate entries.
void G2UseSoftwareListReplay(GlContext& ctx);
void G2ReleaseConstantRing(GlContext& ctx);

// What every replay of a node starts with. True when the call has been dealt with: validation was pending and the
// slot has drawn the node since, or the call came between glBegin and glEnd and was refused.
bool G2BeginNodeReplay(GlContext& ctx, DrawNodeProc LayerListSlots::*slot, const GeometryNode& node, uint32_t first,
                       uint32_t count);
// Draws the node through the immediate entries, as any context can.
void G2ReplayNodeThroughEntries(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);

// What stands in the immediate entries while a node is recorded. Each appends its packet to the context's stream.
void G2CaptureBegin(GLenum mode);
void G2CaptureEnd();
void G2CaptureVertex3fv(const GLfloat* v);
void G2CaptureColor3fv(const GLfloat* v);
void G2CaptureColor4fv(const GLfloat* v);
void G2CaptureColor4ubv(const GLubyte* v);

// The captured bytes of the begin and end of one primitive.
inline constexpr uint32_t kG2CapturedPrimitiveBytes = 16;

}  // namespace zrv::gl
