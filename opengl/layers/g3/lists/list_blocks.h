// Display-list geometry nodes on the third generation: large nodes drawn through vertex streams that read their copy in
// video memory, and small nodes recorded there as the packets that immediate mode would write, run by the engine in
// place.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

namespace zrv::gl {

struct GeometryNode;
struct GlContext;
struct LayerListSlots;
struct ListVideoBuffer;

// Records a small node into a new buffer of the descriptor. False, with no buffer left, when none could be had or the
// node is not a small one.
bool G3DrawListBlock(GlContext& ctx, ListVideoBuffer& buffer);

// The slots of large nodes: one primitive, several, one indexed, several indexed. Each falls back to the replay
// through the immediate entries when the node has no copy or the streams cannot be set.
void G3DrawListBlockKind1(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G3DrawListBlockKind2(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G3DrawListBlockKind3(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G3DrawListBlockKind4(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);

// Points the context's stream-format image at the node's copy, one stream for each input of the current layout,
// with the attributes that the node lacks as their current values inline, and writes the streams' control and swizzle
// words. Answers the bytes of vertex data; 0 when the node has no copy or the layout has an input other than the
// position, normal, colour and first unit's coordinates.
uint32_t G3SetListBlockStreams(GlContext& ctx, const GeometryNode& node, std::span<uint32_t> control,
                               std::span<uint32_t> swizzle);

// The slots of small nodes: one primitive, several, one indexed, several indexed.
void G3DrawListBlockKind5(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G3DrawListBlockKind6(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G3DrawListBlockKind7(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);
void G3DrawListBlockKind8(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count);

// Puts the recorder and the replays of both kinds of node into a context's slots.
void G3InstallListBlockProcs(LayerListSlots& slots);

// What stands in the immediate entries while a node is recorded, beside those that the second generation's recording
// shares. Each appends its packet where the stream's write position points.
void G3CaptureBegin(GLenum mode);
void G3CaptureEnd();
void G3CaptureColor3fv(const GLfloat* v);
void G3CaptureColor4fv(const GLfloat* v);
void G3CaptureColor4ubv(const GLubyte* v);
void G3CaptureVertex3fv(const GLfloat* v);

// The recorded bytes of the begin and end of one primitive.
inline constexpr uint32_t kG3CapturedPrimitiveBytes = 16;

}  // namespace zrv::gl
