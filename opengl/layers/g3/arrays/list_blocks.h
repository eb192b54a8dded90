// Display-list geometry nodes on the third generation: small nodes recorded in video memory as the packets that
// immediate mode would write, and run by the engine from there.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct GeometryNode;
struct GlContext;
struct LayerProcSlots;
struct ListVideoBuffer;

// Records a small node into a new buffer of the descriptor. False, with no buffer left, when none could be had or the
// node is not a small one.
bool G3DrawListBlock(GlContext& ctx, ListVideoBuffer& buffer);

// The slots of small nodes: one primitive, several, one indexed, several indexed.
void G3DrawListBlockKind5(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G3DrawListBlockKind6(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G3DrawListBlockKind7(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G3DrawListBlockKind8(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);

// Puts the recorder and the replays of small nodes into a context's slots.
void G3InstallListBlockProcs(LayerProcSlots& slots);

// What stands in the immediate entries while a node is recorded, beside those that the second generation's recording
// shares. Each appends its packet where the stream's write position points.
void G3CaptureBegin(GLenum mode);
void G3CaptureEnd();
void G3CaptureColor3fv(const GLfloat* v);
void G3CaptureColor4fv(const GLfloat* v);
void G3CaptureColor4ubv(const GLubyte* v);
void G3CaptureVertex3fv(const GLfloat* v);

// The recorded bytes of one vertex of a node layout, and of the begin and end of one primitive.
uint32_t G3CapturedVertexBytes(uint32_t layout);
inline constexpr uint32_t kG3CapturedPrimitiveBytes = 16;

}  // namespace zrv::gl
