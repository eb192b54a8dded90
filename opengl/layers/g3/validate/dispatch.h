// The installers of the entries of a third-generation context's three ways of drawing immediate mode: the vertex
// engine fed register packets directly, the staging arrays (with Curvetta), and the software pipeline.
#pragma once

namespace zrv::gl {

struct GlContext;

void G3InstallTclImmediateDispatch(GlContext& ctx);
void G3InstallImmediateDispatch(GlContext& ctx);
void G3InstallSoftwareDispatch(GlContext& ctx);
// The draw-entry steps of the render-procedure selection.
void G3InstallDirectDrawEntries(GlContext& ctx);
void G3InstallStagingDrawEntries(GlContext& ctx);
// While immediate vertices are captured on the direct path: the vertex commands stage each vertex, and each primitive
// is measured and drawn from a stream by the capture rows; the array draws stay the direct path's.
void G3InstallCaptureEntries(GlContext& ctx);

}  // namespace zrv::gl
