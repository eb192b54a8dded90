// The commands that the front end implements itself.
#pragma once

namespace zrv::gl {

struct DispatchTable;

// glFlush, glRenderMode and the swap hint.
void IcdInstallEntries(DispatchTable& table);

// WGL_ARB_make_current_read.
void IcdInstallMakeCurrentEntries(DispatchTable& table);

}  // namespace zrv::gl
