// The recorder's two dispatch tables start out with a pass-through entry in every slot: it pauses the recorder and
// goes on through the context's immediate table.
#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_procs.h"

namespace zrv::gl {
namespace {

void Pause(GlContext& ctx) { CallIfSet(ctx.layerLists->VetchBreakStream, ctx, kVetchBreakPause); }

#define ZRV_COMMAND(result, name, parameters, arguments) \
  result PassThrough_##name parameters {                 \
    GlContext& ctx = CurrentContext();                   \
    Pause(ctx);                                          \
    return ctx.immediate->name arguments;                \
  }
#include "opengl/state/commands.inc"

}  // namespace

void VetchFillPassThrough(DispatchTable& table) {
  table = DispatchTable{};
#define ZRV_COMMAND(result, name, parameters, arguments) table.name = PassThrough_##name;
#include "opengl/state/commands.inc"
}

}  // namespace zrv::gl
