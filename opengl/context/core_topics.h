// The block that holds a context's hardware-independent topic records, each in its owner's header. Only the code that
// makes contexts includes this, and tests that look at the records whole; everything else includes the topics it uses.
#pragma once

#include "opengl/base/implementation_limits.h"
#include "opengl/state/array_state.h"
#include "opengl/state/attrib_stack_state.h"
#include "opengl/state/buffer_record.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/current_state.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/eval_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/fragment_state.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/generic_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/hint_state.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/list_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_state.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {

// Turns the list in core_topics.inc into one block of records, a member for each entry. CoreState
// expands the same list into its handles and CoreAllocateTopics expands it again to bind them, so
// an entry gains its record, its handle and its binding together. The members are held by value,
// so each entry's type must be complete here: a new topic needs its header among the includes
// above. The handles are bound to records inside this block, so the block must stay where it was
// allocated until ~CoreState deletes it.
struct CoreTopics {
// An entry (DirtyState, dirty) becomes the member "DirtyState dirty;". The order of the list is
// the order of construction, and destruction runs backwards through it.
#define ZRV_CORE_TOPIC(Type, member) Type member;
#include "opengl/context/core_topics.inc"
#undef ZRV_CORE_TOPIC
};

}  // namespace zrv::gl
