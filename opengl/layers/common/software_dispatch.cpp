/*
 * Turns a context over to software vertex processing by overwriting procedure slots: those for
 * validation, path selection and vertex picking first, then the entries of the immediate dispatch
 * table. It draws nothing itself; later GL calls reach the software path through the slots it has
 * filled.
 */
#include "opengl/layers/common/software_dispatch.h"

#include "opengl/context/context.h"
#include "opengl/core/query/entries.h"
#include "opengl/core/state/validate.h"
#include "opengl/core/transform/entries.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/validation_state.h"
#include "opengl/swrast/vertex/immediate.h"
#include "opengl/swrast/vertex/paths.h"

namespace zrv::gl {

void HwInstallSoftwarePipeline(GlContext& ctx) {
  ctx.validation->ValidateProc = CoreValidateState;
  ctx.layerValidation->SelectRenderProcs = SwSetupVertexPath;
  ctx.pickers->PickVertexProcs = SwPickVertexProcs;

  DispatchTable& table = *ctx.immediate;
  SwInstallPlainEntries(ctx);  // glBegin, glEnd and the vertex entries of the software path
  // Taken straight after the plain entries go in, so it keeps the software path's own glBegin even
  // if the table's entry is replaced later.
  table.plainBeginEntry = table.glBegin;
  // Where two of these steps write the same entry, the later one stands.
  CoreInstallConvertingVertexEntries(table);
  CoreInstallCurrentEntries(table);
  InstallMaterialEntries(table);
  InstallFogCoordEntries(table);
  table.glDrawElements = CoreDrawElements;
  table.glDrawArrays = table.glDrawArraysEXT = CoreDrawArrays;
  table.glDrawRangeElements = CoreDrawRangeElementsEXT;
  table.glMultiDrawArraysEXT = CoreMultiDrawArraysEXT;
  table.glMultiDrawElementsEXT = CoreMultiDrawElementsEXT;
  table.glArrayElement = table.glArrayElementEXT = CoreArrayElement;
}

}  // namespace zrv::gl
