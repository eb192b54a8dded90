// The attribute stack's GL_TEXTURE_BIT group, which the stack reaches through the context's texture-group procedures.
#pragma once

namespace zrv::gl {

struct AttribEntry;
struct GlContext;

void SaveTextures(GlContext& ctx, AttribEntry& entry);
void RestoreTextures(GlContext& ctx, const AttribEntry& entry);

}  // namespace zrv::gl
