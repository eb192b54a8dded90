// What an array draw of vertices finished on the processor sets before its packets: which units' coordinates are
// projective.
#pragma once

namespace zrv::gl {

struct GlContext;
struct SwVertexBuffer;

// The EmitArrayDrawState slot. A unit whose coordinates have q switches to projective lookups and back, and the
// coordinates of a projective unit are scaled once for each filled buffer, for the applications that give texels.
void G2EmitArrayDrawState(GlContext& ctx, SwVertexBuffer& buffer);

}  // namespace zrv::gl
