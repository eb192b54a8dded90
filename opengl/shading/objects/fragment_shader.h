// GL_ZRV_fragment_shader: its commands, and the life of its table.
#pragma once

#include "opengl/shading/objects/fragment_shader_state.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void ProgInstallFragmentShaderEntries(DispatchTable& table);
// The routing and arithmetic commands; a part of the above.
void ProgInstallFragmentOpEntries(DispatchTable& table);

[[nodiscard]] bool ProgCreateFragmentShaderTable(GlContext& ctx);
void ProgFreeFragmentShaderTable(GlContext& ctx);

// Makes room for one more context, so that sharing cannot fail.
[[nodiscard]] bool ProgPrepareFragmentShaderSharing(FragmentShaderTable& table);
void ProgShareFragmentShaderTable(GlContext& ctx, GlContext& other);

// Tells the vertex stage what the current shader reads, after that shader or an enable has changed. Takes the lock.
void ProgUpdateFragmentShaderInputs(GlContext& ctx);

}  // namespace zrv::gl
