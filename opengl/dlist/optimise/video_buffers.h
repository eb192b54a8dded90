// Giving display lists their copies of geometry nodes in video memory, and finding them again. The copy itself is a
// ListVideoBuffer, in list_video_buffer.h.
#pragma once

#include "opengl/dlist/optimise/node.h"

namespace zrv::gl {

struct GlContext;

struct ListVideoBuffer;

// Null when the node is to be replayed from the list's own copy of its vertices.
ListVideoBuffer* DlNodeVideoBuffer(const GlContext& ctx, const GeometryNode& node);

// For the writer of the name space. Attaching also gives small nodes their opcodes.
void DlAttachVideoBuffers(GlContext& ctx, DisplayList& list);
void DlFreeVideoBuffers(GlContext& ctx, DisplayList& list);

// Fills the buffers of all lists again after their contents were lost. It takes the writer lock.
void DlRebuildListVideoBuffers(GlContext& ctx);

}  // namespace zrv::gl
