// Display-list geometry nodes on the second generation: small nodes recorded in video memory as the packets that
// immediate mode would write, and replayed by the engine from there.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/state/layer_procs.h"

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

// Puts the recorder and the small-node replays into the context's slots.
void G2InstallListReplay(GlContext& ctx);

// What every replay of a node starts with. True when the call has been dealt with: validation was pending and the
// slot has drawn the node since, or the call came between glBegin and glEnd and was refused.
bool G2BeginNodeReplay(GlContext& ctx, DrawNodeProc LayerProcSlots::*slot, const GeometryNode& node, uint32_t first,
                       uint32_t count);
// Draws the node through the immediate entries, as any context can.
void G2ReplayNodeThroughEntries(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);

// What stands in the immediate entries while a node is recorded. Each appends its packet to the context's stream.
void G2CaptureBegin(GLenum mode);
void G2CaptureEnd();
void G2CaptureVertex3fv(const GLfloat* v);
void G3CaptureVertex4fv(const GLfloat* v);
void G3CaptureNormal3fv(const GLfloat* v);
void G2CaptureColor3fv(const GLfloat* v);
void G2CaptureColor4fv(const GLfloat* v);
void G2CaptureColor4ubv(const GLubyte* v);
void G2CaptureTexCoord1fv(const GLfloat* v);
void G2CaptureTexCoord2fv(const GLfloat* v);
void G3CaptureTexCoord3fv(const GLfloat* v);
void G3CaptureTexCoord4fv(const GLfloat* v);

// The captured bytes of one vertex of a node layout, and of the begin and end of one primitive.
uint32_t G2CapturedVertexBytes(uint32_t layout);
inline constexpr uint32_t kG2CapturedPrimitiveBytes = 16;

}  // namespace zrv::gl
