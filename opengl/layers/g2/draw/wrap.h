// Carrying an immediate-mode primitive that fills its stream into the next one, and the small register writers of the
// vertex-shader back end.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// The caller has written a whole packet at or past the limit. Ends the open primitive on whole elements, submits the
// stream and begins the primitive again in the fresh one with the vertices that its next element needs, each with the
// attributes it had. Without an open primitive this is the plain flush.
void G2WrapImmediatePrimitive(GlContext& ctx);

// A complete packet header and its 1 or 4 data words, for the current context; they flush first when the packet
// would pass the limit.
void G2EmitRegisterWrite1(uint32_t header, const uint32_t* values);
void G2EmitRegisterWrite4(uint32_t header, const uint32_t* values);

}  // namespace zrv::gl
