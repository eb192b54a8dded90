/*
 * Connects the software vertex stage to a context: one function fills the context's procedure
 * slots and makes the first choice of render tables, and the other puts the matching GL entries
 * into a dispatch table.
 */
#include "opengl/swrast/geometry.h"

#include "opengl/context/context.h"
#include "opengl/core/query/feedback.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/swrast/clip/clip.h"
#include "opengl/swrast/curvetta/curvetta.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/swrast/prim/select.h"
#include "opengl/swrast/vertex/immediate.h"
#include "opengl/swrast/vertex/paths.h"

namespace zrv::gl {

void SwInstallGeometryProcs(GlContext& ctx) {
  ctx.pickers->PickVertexProcs = SwPickVertexProcs;
  ctx.geometry->SetupVertexPath = SwSetupVertexPath;
  ctx.geometry->ClipPolygon = SwClipPolygon;
  ctx.commandProcs->FeedbackDrawPixels = CoreFeedbackDrawPixels;
  ctx.commandProcs->FeedbackCopyPixels = CoreFeedbackCopyPixels;

  // A position entry may be called before the first validation.
  SwPickVertexProcs(ctx);
  // The vertex buffers need render tables from the start as well. The choice rests on the patch,
  // vertex program and polygon state as it stands at this call.
  SwChooseRenderRows(ctx);
  InstallRasterPosProcs(ctx);
}

void SwInstallGeometryEntries(DispatchTable& table) {
  table.glBegin = SwBegin;
  table.glEnd = SwEnd;
  table.glVertex2fv = SwVertex2fv;
  table.glVertex3fv = SwVertex3fv;
  table.glVertex4fv = SwVertex4fv;
  SwInstallSelectEntries(table);
  SwInstallCurvettaEntries(table);
  InstallRasterPosEntries(table);
  InstallFeedbackEntries(table);
}

}  // namespace zrv::gl
