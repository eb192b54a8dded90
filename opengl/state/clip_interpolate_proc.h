// The shape of the procedure that makes a clipped vertex between two others, for one vertex layout.
#pragma once

namespace zrv::gl {

struct SwVertex;

// Writes result = b + t (a - b) for the clip position and the attributes of one layout. The result may be a or b.
using ClipInterpolateProc = void (*)(SwVertex& result, const SwVertex& a, const SwVertex& b, float t);

}  // namespace zrv::gl
