// The WGL extension string and WGL_EXT_swap_control.
#pragma once

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void KifBuildWglExtensionString(GlContext& ctx);

// All four commands cope with a thread that has no context.
void KifInstallWglExtensionEntries(DispatchTable& table);

}  // namespace zrv::gl
