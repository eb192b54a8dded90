// The block that holds a context's own out-of-line members, each in its owner's header. Only the code that makes
// contexts includes this; everything else includes the headers of the members it uses.
#pragma once

#include "common/fixed_text.h"
#include "opengl/context/context.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_access.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/device.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/object_state.h"
#include "opengl/state/program_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shader_settings.h"
#include "opengl/state/stream_chunks.h"
#include "opengl/state/submission_settings.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/video_memory.h"

namespace zrv::gl {

struct ContextMembers {
#define ZRV_CONTEXT_MEMBER(Type, member) Type member;
#include "opengl/context/context_members.inc"
#undef ZRV_CONTEXT_MEMBER
};

}  // namespace zrv::gl
