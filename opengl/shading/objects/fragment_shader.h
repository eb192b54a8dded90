// GL_ZRV_fragment_shader: its commands, and the life of its table.
#pragma once

#include "opengl/state/fragment_shader_state.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void ProgInstallFragmentShaderEntries(DispatchTable& table);
// The routing and arithmetic commands; a part of the above.
void ProgInstallFragmentOpEntries(DispatchTable& table);

[[nodiscard]] bool ProgCreateFragmentShaderTable(GlContext& ctx);
void ProgFreeFragmentShaderTable(GlContext& ctx);

// Makes room for one more context, so that sharing cannot fail.
[[nodiscard]] bool ProgPrepareFragmentShaderSharing(GlContext& source);
void ProgShareFragmentShaderTable(GlContext& ctx, GlContext& other);

// These bring what is derived from the enables up to date: after that of fragment shaders has changed, and after that
// of fragment programs may have changed too. They take the lock.
void ProgFollowFragmentShaderEnable(GlContext& ctx);
void ProgFollowFragmentEnables(GlContext& ctx);

// Puts the three procedures above the context's enables into the context's slots.
void ProgInstallEnableProcs(GlContext& ctx);

}  // namespace zrv::gl
