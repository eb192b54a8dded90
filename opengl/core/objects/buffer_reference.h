// The references that array records, pushed ones included, hold on their object buffers. Null is ignored.
#pragma once

namespace zrv::gl {

struct GlContext;
struct ObjectBuffer;

void CoreRetainArrayBuffer(GlContext& ctx, ObjectBuffer* buffer);
void CoreDropArrayBuffer(GlContext& ctx, ObjectBuffer* buffer);

}  // namespace zrv::gl
