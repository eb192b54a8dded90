// The references that array records, pushed ones included, hold on their object buffers. Null is ignored.
#pragma once

namespace zrv::gl {

struct GlContext;
struct ObjectBuffer;

void CoreRetainArrayBuffer(GlContext& ctx, ObjectBuffer* buffer);
void CoreDropArrayBuffer(GlContext& ctx, ObjectBuffer* buffer);

// After a buffer has moved or lost its shadow. An array whose buffer has no memory any more is disabled.
void CoreRefreshArrayAddresses(GlContext& ctx);
// Disables the arrays that lie in object buffers, and drops their references.
void CoreDetachArraysFromBuffers(GlContext& ctx);

}  // namespace zrv::gl
