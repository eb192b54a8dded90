/*
 * Answers the glGet family: a name goes in, and an Answer with the values read from the context
 * comes out, which the typed entries convert. Most names are rows of one table that is sorted at
 * compile time and searched by halving. Names that miss it are tried as capabilities, then as
 * pixel-map sizes, then as draw buffers, and are refused after that. A helper that finds nothing
 * returns either a Refusal, which carries its error, or NoAnswer, which adds none. Most answers
 * only read state, but some first call into a layer, and the occlusion result is cleared by being
 * read.
 */
#include "opengl/core/query/state_table.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "common/boards.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/draw_buffer_counts.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/state/enable.h"
#include "opengl/core/transform/matrix.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/core/vertex/array_pointers.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/listed_targets.h"
#include "opengl/state/accum_state.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/array_state.h"
#include "opengl/state/attrib_stack_state.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/current_state.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/eval_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/hint_state.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/list_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/multisample_state.h"
#include "opengl/state/object_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/program_state.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/scissor_state.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {
namespace {

using Context = GlContext&;

// Both the count query and the list query are answered from this array, so a format added here
// shows up in both and they cannot disagree.
constexpr std::array kCompressedFormats{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                                        GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};

// Makes a function with the signature of a table row out of values known at compile time. More
// than one value is allowed: GL_MAX_VIEWPORT_DIMS passes kMaxViewportSize twice and answers width
// and height.
template <auto... kValues>
Answer Constant(Context) {
  return Value(kValues...);
}

// Takes any record with a minimum and a maximum, and answers them in the order in which GL gives
// its ranges, the smaller first.
Answer Range(const auto& range) { return Value(range.minimum, range.maximum); }

// A layer may have sent attributes to the card without storing them.
const CurrentAttributes& Synced(Context ctx) {
  // Must run before the attributes are read, or the answer could be older than the last value the
  // application set. The slot may be empty, and then there is nothing to bring up to date.
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  return *ctx.current;
}

// Shared by the current and the raster texture coordinates, which differ only in the array they
// come from. The span must reach as far as MaxTextureCoordUnits, because the unit is tested
// against that count and not against the span.
Answer OfActiveUnit(Context ctx, std::span<const Vec4> texCoords) {
  const uint32_t unit = ctx.activeTexture->ActiveTextureUnit;
  // The active unit can be one without coordinates, and the test keeps the index inside the array.
  // With 8 coordinate units, unit 7 is the last that is answered and unit 8 gives
  // GL_INVALID_OPERATION.
  return unit < ctx.coordUnitCounts->MaxTextureCoordUnits ? Value(texCoords[unit]) : Refusal(GL_INVALID_OPERATION);
}

// Goes through Synced, so that the coordinates are brought up to date before the unit is picked
// from them.
Answer CurrentTexCoords(Context ctx) { return OfActiveUnit(ctx, Synced(ctx).texCoords); }

Answer CurrentSecondaryColor(Context ctx) {
  // Takes the channels before alpha and adds a constant 0 as the fourth, so four values are
  // answered and the stored alpha plays no part.
  return Normalized(std::span(ctx.current->secondaryColor).first(kAlpha), 0);
}

Answer CurrentWeights(Context ctx) {
  // Answers as many weights as there are active vertex units, so the caller's array has to be
  // sized by GL_ACTIVE_VERTEX_UNITS_ARB: with two units, two values are written.
  return Value(std::span(ctx.current->weights).first(ctx.vertexBlend->VertexUnitCount));
}

// Brings the stored raster vertex back to what GL promises: x and y in GL's window coordinates, z
// in 0 to 1, and the w of the clip position, not that of the window.
Answer RasterWindowPosition(Context ctx) {
  const SwVertex& vertex = ctx.raster->RasterVertex;
  // Depth is stored in depth-buffer units and scaled back here. With a depth maximum of 65535, a
  // stored 32767.5 is answered as 0.5.
  return Value(CoreWindowToGlX(ctx, vertex.win[kX]), CoreWindowToGlY(ctx, vertex.win[kY]),
               vertex.win[kZ] * ctx.limits->inverseDepthMaximum, vertex.clip[kW]);
}

Answer RasterColor(Context ctx) {
  // In colour-index mode frontColor carries an index and no colour, so the answer is GL's initial
  // raster colour of four ones. In RGBA mode the stored colour is in the units of the buffer and
  // is scaled back.
  return ctx.colorModeFormat->colorIndex ? Value(1, 1, 1, 1) : Unscaled(ctx, ctx.raster->RasterVertex.frontColor);
}

Answer RasterIndex(Context ctx) {
  // The counterpart of RasterColor: the red channel carries the index in colour-index mode, and in
  // RGBA mode the answer is the initial index, 1.
  return Value(ctx.colorModeFormat->colorIndex ? ctx.raster->RasterVertex.frontColor[kRed] : 1.0f);
}

// Reads the coordinates kept with the raster vertex, so unlike CurrentTexCoords it asks no layer
// to synchronise. The rule about the active unit is the same.
Answer RasterTexCoords(Context ctx) { return OfActiveUnit(ctx, ctx.raster->RasterVertex.texCoord); }

// For any array but the colour-index one, which has a record of another kind.
template <GLenum kArray, auto kField>
Answer OfArray(Context ctx) {
  // The cast is unchecked, so kArray must name an array whose record really is an ArraySource.
  // kField is a pointer to a member, which lets one template serve size, type, stride and count.
  // The rows for the index array read IndexArray directly instead.
  return Value(static_cast<const ArraySource*>(CoreFindArray(ctx, kArray))->*kField);
}

// Null when there is nothing to answer.
using StackFinder = const MatrixStack* (*)(Context);

// Finds the texture stack of one unit. Both callers pass a unit taken from the context, which may
// lie beyond the units that have coordinates and therefore a texture matrix.
const MatrixStack* StackOfUnit(Context ctx, uint32_t unit) {
  if (unit < ctx.coordUnitCounts->MaxTextureCoordUnits) return &ctx.transform->TextureStacks[unit];
  // The error is recorded here and null returned, so the templates that use a finder must answer
  // NoAnswer. A Refusal there would raise an error a second time.
  IcdSetGlError(GL_INVALID_OPERATION);
  return nullptr;
}

const MatrixStack* ModelviewStack(Context ctx) {
  // There is a modelview stack for each vertex unit, as vertex blending needs, and the queries of
  // the modelview matrix and its depth follow the unit that is current.
  return &ctx.transform->ModelviewStacks[ctx.transform->CurrentVertexUnit];
}
// Wrapped as a function, although it only takes an address, so that it can be the template
// argument of Matrix, TransposedMatrix and StackDepth like the finders that have a choice to make.
const MatrixStack* ProjectionStack(Context ctx) { return &ctx.transform->ProjectionStack; }
const MatrixStack* ColorStack(Context ctx) { return &ctx.transform->ColorStack; }
// The unit of the texture matrix is kept apart from the active texture unit. When the two differ,
// GL_TEXTURE_MATRIX answers for TextureMatrixUnit, and the finder below for the active unit.
const MatrixStack* TextureStack(Context ctx) { return StackOfUnit(ctx, ctx.transform->TextureMatrixUnit); }
const MatrixStack* ActiveUnitStack(Context ctx) { return StackOfUnit(ctx, ctx.activeTexture->ActiveTextureUnit); }

// Finds the stack that the matrix mode selects. The parameter settles which unit counts in texture
// mode: the rows for the current matrix and its transpose pass ActiveUnitStack, the row for the
// current depth passes TextureStack. In the other modes the parameter has no effect.
template <StackFinder kTextureStack>
const MatrixStack* StackOfMode(Context ctx) {
  const TransformState& transform = *ctx.transform;
  // The four fixed modes return from the switch. Any other value falls through to the test for
  // program matrices, so that test sees only what is left.
  switch (transform.MatrixMode) {
    case GL_MODELVIEW: return ModelviewStack(ctx);
    case GL_PROJECTION: return ProjectionStack(ctx);
    case GL_COLOR: return ColorStack(ctx);
    case GL_TEXTURE: return kTextureStack(ctx);
  }
  // The difference is unsigned, so a mode below GL_MATRIX0_ARB wraps to a large number and fails
  // together with one past the last slot.
  const bool programMatrix = transform.MatrixMode - GL_MATRIX0_ARB < kProgramMatrixSlots;
  // The mode only tells that a program matrix is selected; the stack itself is taken by
  // CurrentProgramMatrix. For any other mode the result is null with no error recorded here, and
  // the query then writes nothing.
  return programMatrix ? &transform.ProgramMatrixStacks[transform.CurrentProgramMatrix] : nullptr;
}

// Turns a finder into an answer. One template covers the fixed stacks, those of a unit and the one
// chosen by the mode, because it depends on nothing but null or a stack.
template <StackFinder kFind>
Answer Matrix(Context ctx) {
  const MatrixStack* stack = kFind(ctx);
  // current points to the top of the stack, so the matrix in use is answered and not the one at
  // the bottom.
  return stack ? Value(stack->current->matrix.m) : NoAnswer();
}

// The same as Matrix for the transposed names. The state holds one layout only, so the other is
// worked out at each query.
template <StackFinder kFind>
Answer TransposedMatrix(Context ctx) {
  const MatrixStack* stack = kFind(ctx);
  // Tested before the transpose, which needs a matrix to read. The finder has already dealt with
  // any error.
  if (!stack) return NoAnswer();
  MatrixRecord transposed;
  // The transpose goes into a local record, so the matrix on the stack, which drawing uses, is not
  // touched.
  CoreTransposeMatrix(transposed, stack->current->matrix);
  return Value(transposed.m);
}

template <StackFinder kFind>
Answer StackDepth(Context ctx) {
  const MatrixStack* stack = kFind(ctx);
  // depthIndex counts from 0 and GL counts the matrix at the bottom, so a stack on which nothing
  // was pushed has index 0 and is answered as 1.
  return stack ? Value(stack->depthIndex + 1) : NoAnswer();
}

// The viewport and the scissor box of a supersampled drawable are stored in samples.
Answer InPixels(Context ctx, const WindowRect& rect) {
  const Drawable& drawable = *ctx.drawable;
  const auto toPixels = [&](POINT point) {
    // Without scaling, samples and pixels are the same, and the point is passed on unchanged.
    if (!drawable.supersample.Scaled()) return point;
    // kFrom selects the direction from samples back to pixels. The application must see the
    // numbers it set, and not those scaled up for drawing.
    return KifMapToSupersampleCoords(drawable, point, SupersampleDirection::kFrom, drawable.supersample.scale);
  };
  // The size is carried through as if it were a point, by the same mapping as the corner. With two
  // samples to a pixel in each direction, a stored size of 1280 x 960 is answered as 640 x 480.
  const POINT corner = toPixels({rect.x, rect.y}), size = toPixels({rect.width, rect.height});
  return Value(corner.x, corner.y, size.x, size.y);
}

// The target is a template argument so that each texture target gets a plain function of the
// context, as a table row requires.
template <GLenum kTarget>
Answer TextureBinding(Context ctx) {
  // Asked through a slot of the context, which returns a finished Answer, so there is nothing to
  // wrap in Value here.
  return ctx.procs->ActiveTextureBinding(ctx, kTarget);
}

// A query with a side effect: it ends by clearing the count. Of two reads in a row with nothing
// drawn between them, the second answers 0, so it must not be called just to look at the value.
Answer TakeOcclusionResult(Context ctx) {
  // The layer is asked first and the software count is collected next. Both have to come before
  // the exchange, or their share would be left out of this answer and turn up in a later one.
  CallIfSet(ctx.layerQueries->GetOcclusionTestResult, ctx);
  // The software pipeline counts for a query too, which the test must not find once it is off.
  if (ctx.features->occlusionTestActive) CoreCollectSoftwareOcclusion(ctx);
  // Takes the result and puts 0 in its place in one step, which starts the next count afresh.
  return Value(std::exchange(ctx.features->occlusionTestResult, 0));
}

// Answers the two ends as glMapGrid1 stored them. They were narrowed to float there, so a double
// query gives back the float value and not necessarily the double that was passed.
Answer GridDomain1(Context ctx) { return Value(ctx.eval->grid.grid1Start, ctx.eval->grid.grid1End); }

Answer GridDomain2(Context ctx) {
  const EvalGridState& grid = ctx.eval->grid;
  // The order is that of the arguments of glMapGrid2: both ends of u, then both ends of v. The
  // step counts have a name of their own, GL_MAP2_GRID_SEGMENTS.
  return Value(grid.grid2UStart, grid.grid2UEnd, grid.grid2VStart, grid.grid2VEnd);
}

// Invariants and local constants compete for the same registers.
Answer VertexShaderConstants(Context ctx) {
  const VsCounts& counts = ctx.vertexShader->vsCurrentCounts;
  // The rows for invariants and for local constants both use this function, so each name answers
  // the sum. A shader with 3 invariants and 5 local constants answers 8 to either.
  return Value(counts.invariants + counts.localConstants);
}

// Normally the real depth of the drawable's format. A fixed 16 is reported instead for certain
// applications on certain boards, while the format itself stays as it is.
Answer DepthBits(Context ctx) {
  constexpr int32_t kBitsForListedApplications = 16;
  // All three conditions must hold. The generation is compared first, so the lists of applications
  // and boards are not consulted for a drawable of any other generation.
  const bool listed = ctx.drawable->generation == 1 && IcdIsListedApplication() && IcdIsListedBoard();
  // Only the reported number changes: with a 24-bit buffer, a listed application is told 16 and
  // every other one 24.
  return Value(listed ? kBitsForListedApplications : ctx.ancillaryFormat->depthBits);
}

Answer Samples(Context ctx) {
  // Bound by reference, so the test and the scale below come from the same state of the drawable.
  const SupersampleState& supersample = ctx.drawable->supersample;
  // Uses the same Interleaved test as the row for GL_SAMPLE_BUFFERS, so the two agree: a drawable
  // that reports no sample buffer reports 0 samples as well. Any fraction in the scale is dropped
  // by the cast.
  return Value(supersample.Interleaved() ? static_cast<int32_t>(supersample.scale.x) : 0);
}

// Three names share this function, GL_MAX_TEXTURE_UNITS, kMaxTextures and kMaxCoordinateSets, so
// the limit for early boards applies to all of them alike.
Answer MaxTextureUnits(Context ctx) {
  constexpr uint32_t kUnitsOfFirstRevision = 2;
  const KifAdapterInfo& adapter = *ctx.drawable->adapter;
  // Both the revision and the board must match. Later revisions of the same board get the full
  // count.
  const bool limited =
      adapter.revision == 1 && BoardHas(static_cast<uint16_t>(adapter.boardId), kBoardTwoUnitsAtRevision1);
  // The limit affects what is reported here and not textureUnitCounts itself, which other queries
  // and the rest of the context go on using.
  return Value(limited ? kUnitsOfFirstRevision : ctx.textureUnitCounts->MaxTextureUnits);
}

// One row of the table. Every answer has the same plain function type, so helpers, template
// instances and lambdas without captures can stand side by side, and the whole table can be built
// at compile time.
struct Query {
  // The key for both the sort and the search. It has to be unique in the table, which is asserted
  // below.
  GLenum name;
  // Called with the context once the name is found. It may record an error and return no values,
  // so a row is free to refuse.
  Answer (*answer)(Context);
};

// Grouped by subject for the reader; the order has no effect, as a sorted copy is searched. A new
// name needs one row here and is then answered in all four types. Some rows compute rather than
// read: GL_CLIENT_ACTIVE_TEXTURE adds the unit to GL_TEXTURE0, GL_LIGHT_MODEL_COLOR_CONTROL adds a
// flag to GL_SINGLE_COLOR, whose neighbour is the separate mode, and GL_NAME_STACK_DEPTH is the
// distance between two pointers. GL_BLEND_SRC and GL_BLEND_DST answer the RGB factors, and the
// plain stencil names the front face.
constexpr Query kQueries[] = {
    // Current values.
    {GL_CURRENT_COLOR, [](Context c) { return Normalized(Synced(c).color); }},
    {GL_CURRENT_NORMAL, [](Context c) { return Normalized(Synced(c).normals[0]); }},
    {GL_CURRENT_TEXTURE_COORDS, CurrentTexCoords},
    {GL_CURRENT_SECONDARY_COLOR_EXT, CurrentSecondaryColor},
    {GL_CURRENT_WEIGHT_ARB, CurrentWeights},
    {GL_CURRENT_INDEX, [](Context c) { return Value(c.current->colorIndex); }},
    {GL_CURRENT_FOG_COORDINATE_EXT, [](Context c) { return Value(c.current->fogCoord); }},
    {GL_EDGE_FLAG, [](Context c) { return Value(c.current->edgeFlag != 0); }},
    {GL_CURRENT_RASTER_POSITION, RasterWindowPosition},
    {GL_CURRENT_RASTER_COLOR, RasterColor},
    {GL_CURRENT_RASTER_INDEX, RasterIndex},
    {GL_CURRENT_RASTER_TEXTURE_COORDS, RasterTexCoords},
    {GL_CURRENT_RASTER_DISTANCE, [](Context c) { return Value(std::fabs(c.raster->RasterVertex.eye[kZ])); }},
    {GL_CURRENT_RASTER_POSITION_VALID, [](Context c) { return Value(c.raster->RasterPositionValid); }},

    // Vertex arrays.
    {GL_VERTEX_ARRAY_SIZE, OfArray<GL_VERTEX_ARRAY, &ArraySource::size>},
    {GL_VERTEX_ARRAY_TYPE, OfArray<GL_VERTEX_ARRAY, &ArraySource::type>},
    {GL_VERTEX_ARRAY_STRIDE, OfArray<GL_VERTEX_ARRAY, &ArraySource::stride>},
    {GL_VERTEX_ARRAY_COUNT_EXT, OfArray<GL_VERTEX_ARRAY, &ArraySource::count>},
    {GL_NORMAL_ARRAY_TYPE, OfArray<GL_NORMAL_ARRAY, &ArraySource::type>},
    {GL_NORMAL_ARRAY_STRIDE, OfArray<GL_NORMAL_ARRAY, &ArraySource::stride>},
    {GL_NORMAL_ARRAY_COUNT_EXT, OfArray<GL_NORMAL_ARRAY, &ArraySource::count>},
    {GL_COLOR_ARRAY_SIZE, OfArray<GL_COLOR_ARRAY, &ArraySource::size>},
    {GL_COLOR_ARRAY_TYPE, OfArray<GL_COLOR_ARRAY, &ArraySource::type>},
    {GL_COLOR_ARRAY_STRIDE, OfArray<GL_COLOR_ARRAY, &ArraySource::stride>},
    {GL_COLOR_ARRAY_COUNT_EXT, OfArray<GL_COLOR_ARRAY, &ArraySource::count>},
    {GL_TEXTURE_COORD_ARRAY_SIZE, OfArray<GL_TEXTURE_COORD_ARRAY, &ArraySource::size>},
    {GL_TEXTURE_COORD_ARRAY_TYPE, OfArray<GL_TEXTURE_COORD_ARRAY, &ArraySource::type>},
    {GL_TEXTURE_COORD_ARRAY_STRIDE, OfArray<GL_TEXTURE_COORD_ARRAY, &ArraySource::stride>},
    {GL_TEXTURE_COORD_ARRAY_COUNT_EXT, OfArray<GL_TEXTURE_COORD_ARRAY, &ArraySource::count>},
    {GL_EDGE_FLAG_ARRAY_STRIDE, OfArray<GL_EDGE_FLAG_ARRAY, &ArraySource::stride>},
    {GL_EDGE_FLAG_ARRAY_COUNT_EXT, OfArray<GL_EDGE_FLAG_ARRAY, &ArraySource::count>},
    {GL_FOG_COORDINATE_ARRAY_TYPE_EXT, OfArray<GL_FOG_COORDINATE_ARRAY_EXT, &ArraySource::type>},
    {GL_FOG_COORDINATE_ARRAY_STRIDE_EXT, OfArray<GL_FOG_COORDINATE_ARRAY_EXT, &ArraySource::stride>},
    {GL_SECONDARY_COLOR_ARRAY_SIZE_EXT, OfArray<GL_SECONDARY_COLOR_ARRAY_EXT, &ArraySource::size>},
    {GL_SECONDARY_COLOR_ARRAY_TYPE_EXT, OfArray<GL_SECONDARY_COLOR_ARRAY_EXT, &ArraySource::type>},
    {GL_SECONDARY_COLOR_ARRAY_STRIDE_EXT, OfArray<GL_SECONDARY_COLOR_ARRAY_EXT, &ArraySource::stride>},
    {GL_WEIGHT_ARRAY_SIZE_ARB, OfArray<GL_WEIGHT_ARRAY_ARB, &ArraySource::size>},
    {GL_WEIGHT_ARRAY_TYPE_ARB, OfArray<GL_WEIGHT_ARRAY_ARB, &ArraySource::type>},
    {GL_WEIGHT_ARRAY_STRIDE_ARB, OfArray<GL_WEIGHT_ARRAY_ARB, &ArraySource::stride>},
    {GL_ELEMENT_ARRAY_TYPE_ZRV, OfArray<GL_ELEMENT_ARRAY_ZRV, &ArraySource::type>},
    {GL_INDEX_ARRAY_TYPE, [](Context c) { return Value(c.arrays->IndexArray.type); }},
    {GL_INDEX_ARRAY_STRIDE, [](Context c) { return Value(c.arrays->IndexArray.stride); }},
    {GL_INDEX_ARRAY_COUNT_EXT, [](Context c) { return Value(c.arrays->IndexArray.count); }},
    {GL_ARRAY_ELEMENT_LOCK_FIRST_EXT, [](Context c) { return Value(c.arrays->LockFirst); }},
    {GL_ARRAY_ELEMENT_LOCK_COUNT_EXT, [](Context c) { return Value(c.arrays->LockCount); }},
    {kSelectedCoordinateSet, [](Context c) { return Value(c.arrays->ClientActiveTexture); }},
    {GL_CLIENT_ACTIVE_TEXTURE, [](Context c) { return Value(GL_TEXTURE0 + c.arrays->ClientActiveTexture); }},

    // Transformation.
    {GL_MATRIX_MODE, [](Context c) { return Value(c.transform->MatrixMode); }},
    {GL_MODELVIEW_MATRIX, Matrix<ModelviewStack>},
    {GL_TRANSPOSE_MODELVIEW_MATRIX, TransposedMatrix<ModelviewStack>},
    {GL_MODELVIEW_STACK_DEPTH, StackDepth<ModelviewStack>},
    {GL_PROJECTION_MATRIX, Matrix<ProjectionStack>},
    {GL_TRANSPOSE_PROJECTION_MATRIX, TransposedMatrix<ProjectionStack>},
    {GL_PROJECTION_STACK_DEPTH, StackDepth<ProjectionStack>},
    {GL_TEXTURE_MATRIX, Matrix<TextureStack>},
    {GL_TRANSPOSE_TEXTURE_MATRIX, TransposedMatrix<TextureStack>},
    {GL_TEXTURE_STACK_DEPTH, StackDepth<TextureStack>},
    {GL_COLOR_MATRIX, Matrix<ColorStack>},
    {GL_COLOR_MATRIX_STACK_DEPTH, StackDepth<ColorStack>},
    {GL_CURRENT_MATRIX_ARB, Matrix<StackOfMode<ActiveUnitStack>>},
    {GL_TRANSPOSE_CURRENT_MATRIX_ARB, TransposedMatrix<StackOfMode<ActiveUnitStack>>},
    {GL_CURRENT_MATRIX_STACK_DEPTH_ARB, StackDepth<StackOfMode<TextureStack>>},
    {GL_ACTIVE_VERTEX_UNITS_ARB, [](Context c) { return Value(c.vertexBlend->VertexUnitCount); }},
    {GL_VIEWPORT, [](Context c) { return InPixels(c, c.viewport->Viewport); }},
    {GL_DEPTH_RANGE, [](Context c) { return Normalized(c.viewport->DepthRangeNear, c.viewport->DepthRangeFar); }},

    // Lighting and fog.
    {GL_SHADE_MODEL, [](Context c) { return Value(c.lighting->shadeModel); }},
    {GL_COLOR_MATERIAL_FACE, [](Context c) { return Value(c.faceMaterials->ColorMaterialFace); }},
    {GL_COLOR_MATERIAL_PARAMETER, [](Context c) { return Value(c.faceMaterials->ColorMaterialMode); }},
    {GL_LIGHT_MODEL_LOCAL_VIEWER, [](Context c) { return Value(c.lighting->LocalViewer); }},
    {GL_LIGHT_MODEL_TWO_SIDE, [](Context c) { return Value(c.lighting->TwoSidedLighting); }},
    {GL_LIGHT_MODEL_AMBIENT, [](Context c) { return Unscaled(c, c.lighting->LightModelAmbient); }},
    {GL_LIGHT_MODEL_COLOR_CONTROL, [](Context c) { return Value(GL_SINGLE_COLOR + c.lighting->SeparateSpecular); }},
    {GL_FOG_COLOR, [](Context c) { return Unscaled(c, c.fog->color); }},
    {GL_FOG_MODE, [](Context c) { return Value(c.fog->mode); }},
    {GL_FOG_INDEX, [](Context c) { return Value(c.fog->index); }},
    {GL_FOG_DENSITY, [](Context c) { return Value(c.fog->density); }},
    {GL_FOG_START, [](Context c) { return Value(c.fog->start); }},
    {GL_FOG_END, [](Context c) { return Value(c.fog->end); }},

    // Rasterisation.
    {GL_POINT_SIZE, [](Context c) { return Value(c.point->requestedSize); }},
    {GL_POINT_SIZE_MIN, [](Context c) { return Value(c.point->minimum.value); }},
    {GL_POINT_SIZE_MAX, [](Context c) { return Value(c.point->maximum.value); }},
    {GL_POINT_FADE_THRESHOLD_SIZE, [](Context c) { return Value(c.point->fadeThresholdSize); }},
    {GL_POINT_DISTANCE_ATTENUATION, [](Context c) { return Value(c.point->distanceAttenuation); }},
    {kPointQuadModeParameter,
     [](Context c) { return Value(c.point->quadMode ? kPointQuadModeOn : kPointQuadModeOff); }},
    {GL_LINE_WIDTH, [](Context c) { return Value(c.line->requestedWidth); }},
    {GL_LINE_STIPPLE_PATTERN, [](Context c) { return Value(c.line->stipplePattern); }},
    {GL_LINE_STIPPLE_REPEAT, [](Context c) { return Value(c.line->stippleFactor); }},
    {GL_POLYGON_MODE, [](Context c) { return Value(c.polygon->mode); }},
    {GL_CULL_FACE_MODE, [](Context c) { return Value(c.polygon->cullFace); }},
    {GL_FRONT_FACE, [](Context c) { return Value(c.polygon->frontFace); }},
    {GL_POLYGON_OFFSET_FACTOR, [](Context c) { return Value(c.polygon->offsetFactor); }},
    {GL_POLYGON_OFFSET_UNITS, [](Context c) { return Value(c.polygon->offsetUnits); }},
    {GL_POLYGON_OFFSET_BIAS_EXT, [](Context c) { return Value(c.polygon->offsetUnits); }},
    {GL_SAMPLE_COVERAGE_VALUE, [](Context c) { return Value(c.multisample->coverageValue); }},
    {GL_SAMPLE_COVERAGE_INVERT, [](Context c) { return Value(c.multisample->coverageInvert); }},
    {GL_PERSPECTIVE_CORRECTION_HINT, [](Context c) { return Value(c.hints->perspectiveCorrection); }},
    {GL_POINT_SMOOTH_HINT, [](Context c) { return Value(c.hints->pointSmooth); }},
    {GL_LINE_SMOOTH_HINT, [](Context c) { return Value(c.hints->lineSmooth); }},
    {GL_POLYGON_SMOOTH_HINT, [](Context c) { return Value(c.hints->polygonSmooth); }},
    {GL_FOG_HINT, [](Context c) { return Value(c.hints->fog); }},
    {GL_CLIP_VOLUME_CLIPPING_HINT_EXT, [](Context c) { return Value(c.hints->clipVolumeClipping); }},
    {GL_GENERATE_MIPMAP_HINT, [](Context c) { return Value(c.hints->generateMipmap); }},
    {GL_TEXTURE_COMPRESSION_HINT, [](Context c) { return Value(c.hints->textureCompression); }},

    // Textures.
    {GL_ACTIVE_TEXTURE, [](Context c) { return Value(GL_TEXTURE0 + c.activeTexture->ActiveTextureUnit); }},
    {kSelectedTextureUnit, [](Context c) { return Value(c.activeTexture->ActiveTextureUnit); }},
    {kSelectedTextureMatrix, [](Context c) { return Value(c.transform->TextureMatrixUnit); }},
    {GL_TEXTURE_BINDING_1D, TextureBinding<GL_TEXTURE_1D>},
    {GL_TEXTURE_BINDING_2D, TextureBinding<GL_TEXTURE_2D>},
    {GL_TEXTURE_BINDING_3D, TextureBinding<GL_TEXTURE_3D>},
    {GL_TEXTURE_BINDING_CUBE_MAP, TextureBinding<GL_TEXTURE_CUBE_MAP>},
    {GL_TEXTURE_BINDING_RECTANGLE_EXT, TextureBinding<GL_TEXTURE_RECTANGLE_EXT>},
    {GL_NUM_COMPRESSED_TEXTURE_FORMATS, [](Context) { return Value(kCompressedFormats.size()); }},
    {GL_COMPRESSED_TEXTURE_FORMATS, [](Context) { return Value(kCompressedFormats); }},

    // Fragment operations.
    {GL_SCISSOR_BOX, [](Context c) { return InPixels(c, c.scissor->ScissorBox); }},
    {GL_ALPHA_TEST_FUNC, [](Context c) { return Value(c.colorBuffer->alphaFunction); }},
    {GL_ALPHA_TEST_REF, [](Context c) { return Value(c.colorBuffer->alphaReference); }},
    {GL_BLEND_SRC, [](Context c) { return Value(c.colorBuffer->blendFactors.sourceRgb); }},
    {GL_BLEND_DST, [](Context c) { return Value(c.colorBuffer->blendFactors.destinationRgb); }},
    {GL_BLEND_SRC_RGB, [](Context c) { return Value(c.colorBuffer->blendFactors.sourceRgb); }},
    {GL_BLEND_DST_RGB, [](Context c) { return Value(c.colorBuffer->blendFactors.destinationRgb); }},
    {GL_BLEND_SRC_ALPHA, [](Context c) { return Value(c.colorBuffer->blendFactors.sourceAlpha); }},
    {GL_BLEND_DST_ALPHA, [](Context c) { return Value(c.colorBuffer->blendFactors.destinationAlpha); }},
    {GL_BLEND_EQUATION, [](Context c) { return Value(c.colorBuffer->blendEquation); }},
    {GL_BLEND_COLOR, [](Context c) { return Value(c.colorBuffer->blendColor); }},
    {GL_LOGIC_OP_MODE, [](Context c) { return Value(c.colorBuffer->logicOp); }},
    {GL_COLOR_WRITEMASK, [](Context c) { return Value(c.colorBuffer->savedColorMask); }},
    {GL_INDEX_WRITEMASK, [](Context c) { return Value(c.colorBuffer->indexMask); }},
    {GL_INDEX_CLEAR_VALUE, [](Context c) { return Value(c.colorBuffer->clearIndex); }},
    {GL_COLOR_CLEAR_VALUE, [](Context c) { return Normalized(c.colorBuffer->clearColor); }},
    {GL_COLOR_CLEAR_UNCLAMPED_VALUE_ZRV, [](Context c) { return Normalized(c.colorBuffer->unclampedClearColor); }},
    {GL_ACCUM_CLEAR_VALUE, [](Context c) { return Normalized(c.accum->clearValue); }},
    {GL_DEPTH_CLEAR_VALUE, [](Context c) { return Normalized(c.depth->clearValue); }},
    {GL_DEPTH_FUNC, [](Context c) { return Value(c.depth->function); }},
    {GL_DEPTH_WRITEMASK, [](Context c) { return Value(c.depth->writeMask); }},
    {GL_STENCIL_REF, [](Context c) { return Value(c.stencil->reference); }},
    {GL_STENCIL_VALUE_MASK, [](Context c) { return Value(c.stencil->valueMask); }},
    {GL_STENCIL_WRITEMASK, [](Context c) { return Value(c.stencil->writeMask); }},
    {GL_STENCIL_CLEAR_VALUE, [](Context c) { return Value(c.stencil->clearValue); }},
    {GL_STENCIL_FUNC, [](Context c) { return Value(c.stencil->faces[kFrontFace].function); }},
    {GL_STENCIL_FAIL, [](Context c) { return Value(c.stencil->faces[kFrontFace].failOp); }},
    {GL_STENCIL_PASS_DEPTH_FAIL, [](Context c) { return Value(c.stencil->faces[kFrontFace].depthFailOp); }},
    {GL_STENCIL_PASS_DEPTH_PASS, [](Context c) { return Value(c.stencil->faces[kFrontFace].depthPassOp); }},
    {GL_STENCIL_BACK_FUNC_ZRV, [](Context c) { return Value(c.stencil->faces[kBackFace].function); }},
    {GL_STENCIL_BACK_FAIL_ZRV, [](Context c) { return Value(c.stencil->faces[kBackFace].failOp); }},
    {GL_STENCIL_BACK_PASS_DEPTH_FAIL_ZRV, [](Context c) { return Value(c.stencil->faces[kBackFace].depthFailOp); }},
    {GL_STENCIL_BACK_PASS_DEPTH_PASS_ZRV, [](Context c) { return Value(c.stencil->faces[kBackFace].depthPassOp); }},
    {GL_DRAW_BUFFER, [](Context c) { return Value(c.drawBuffers->requested[0]); }},
    {GL_OCCLUSION_TEST_RESULT_HP, TakeOcclusionResult},
    {GL_CURRENT_OCCLUSION_QUERY_ID_NV, [](Context c) { return Value(c.objects->activeQuery); }},

    // Pixels.
    {GL_READ_BUFFER, [](Context c) { return Value(c.pixel->read.requestedReadBuffer); }},
    {GL_PACK_SWAP_BYTES, [](Context c) { return Value(c.pixel->pack.swapBytes); }},
    {GL_PACK_LSB_FIRST, [](Context c) { return Value(c.pixel->pack.lsbFirst); }},
    {GL_PACK_ROW_LENGTH, [](Context c) { return Value(c.pixel->pack.rowLength); }},
    {GL_PACK_SKIP_ROWS, [](Context c) { return Value(c.pixel->pack.skipRows); }},
    {GL_PACK_SKIP_PIXELS, [](Context c) { return Value(c.pixel->pack.skipPixels); }},
    {GL_PACK_ALIGNMENT, [](Context c) { return Value(c.pixel->pack.alignment); }},
    {GL_PACK_IMAGE_HEIGHT, [](Context c) { return Value(c.pixel->pack.imageHeight); }},
    {GL_PACK_SKIP_IMAGES, [](Context c) { return Value(c.pixel->pack.skipImages); }},
    {GL_UNPACK_SWAP_BYTES, [](Context c) { return Value(c.pixel->unpack.swapBytes); }},
    {GL_UNPACK_LSB_FIRST, [](Context c) { return Value(c.pixel->unpack.lsbFirst); }},
    {GL_UNPACK_ROW_LENGTH, [](Context c) { return Value(c.pixel->unpack.rowLength); }},
    {GL_UNPACK_SKIP_ROWS, [](Context c) { return Value(c.pixel->unpack.skipRows); }},
    {GL_UNPACK_SKIP_PIXELS, [](Context c) { return Value(c.pixel->unpack.skipPixels); }},
    {GL_UNPACK_ALIGNMENT, [](Context c) { return Value(c.pixel->unpack.alignment); }},
    {GL_UNPACK_IMAGE_HEIGHT, [](Context c) { return Value(c.pixel->unpack.imageHeight); }},
    {GL_UNPACK_SKIP_IMAGES, [](Context c) { return Value(c.pixel->unpack.skipImages); }},
    {GL_MAP_COLOR, [](Context c) { return Value(c.pixel->transfer.mapColor); }},
    {GL_MAP_STENCIL, [](Context c) { return Value(c.pixel->transfer.mapStencil); }},
    {GL_INDEX_SHIFT, [](Context c) { return Value(c.pixel->transfer.indexShift); }},
    {GL_INDEX_OFFSET, [](Context c) { return Value(c.pixel->transfer.indexOffset); }},
    {GL_ZOOM_X, [](Context c) { return Value(c.pixel->transfer.zoomX); }},
    {GL_ZOOM_Y, [](Context c) { return Value(c.pixel->transfer.zoomY); }},
    {GL_DEPTH_SCALE, [](Context c) { return Value(c.pixel->transfer.depthScale); }},
    {GL_DEPTH_BIAS, [](Context c) { return Value(c.pixel->transfer.depthBias); }},
    {GL_RED_SCALE, [](Context c) { return Value(c.pixel->transfer.colorScale[kRed]); }},
    {GL_GREEN_SCALE, [](Context c) { return Value(c.pixel->transfer.colorScale[kGreen]); }},
    {GL_BLUE_SCALE, [](Context c) { return Value(c.pixel->transfer.colorScale[kBlue]); }},
    {GL_ALPHA_SCALE, [](Context c) { return Value(c.pixel->transfer.colorScale[kAlpha]); }},
    {GL_RED_BIAS, [](Context c) { return Value(c.pixel->transfer.colorBias[kRed]); }},
    {GL_GREEN_BIAS, [](Context c) { return Value(c.pixel->transfer.colorBias[kGreen]); }},
    {GL_BLUE_BIAS, [](Context c) { return Value(c.pixel->transfer.colorBias[kBlue]); }},
    {GL_ALPHA_BIAS, [](Context c) { return Value(c.pixel->transfer.colorBias[kAlpha]); }},
    {GL_POST_COLOR_MATRIX_RED_SCALE, [](Context c) { return Value(c.pixel->transfer.postColorMatrixScale[kRed]); }},
    {GL_POST_COLOR_MATRIX_GREEN_SCALE, [](Context c) { return Value(c.pixel->transfer.postColorMatrixScale[kGreen]); }},
    {GL_POST_COLOR_MATRIX_BLUE_SCALE, [](Context c) { return Value(c.pixel->transfer.postColorMatrixScale[kBlue]); }},
    {GL_POST_COLOR_MATRIX_ALPHA_SCALE, [](Context c) { return Value(c.pixel->transfer.postColorMatrixScale[kAlpha]); }},
    {GL_POST_COLOR_MATRIX_RED_BIAS, [](Context c) { return Value(c.pixel->transfer.postColorMatrixBias[kRed]); }},
    {GL_POST_COLOR_MATRIX_GREEN_BIAS, [](Context c) { return Value(c.pixel->transfer.postColorMatrixBias[kGreen]); }},
    {GL_POST_COLOR_MATRIX_BLUE_BIAS, [](Context c) { return Value(c.pixel->transfer.postColorMatrixBias[kBlue]); }},
    {GL_POST_COLOR_MATRIX_ALPHA_BIAS, [](Context c) { return Value(c.pixel->transfer.postColorMatrixBias[kAlpha]); }},

    // Evaluators, lists, render modes and attribute stacks.
    {GL_MAP1_GRID_DOMAIN, GridDomain1},
    {GL_MAP2_GRID_DOMAIN, GridDomain2},
    {GL_MAP1_GRID_SEGMENTS, [](Context c) { return Value(c.eval->grid.grid1Steps); }},
    {GL_MAP2_GRID_SEGMENTS, [](Context c) { return Value(c.eval->grid.grid2USteps, c.eval->grid.grid2VSteps); }},
    {GL_LIST_BASE, [](Context c) { return Value(c.lists->listBase); }},
    {GL_LIST_INDEX, [](Context c) { return Value(c.procs->CompilingListName(c)); }},
    {GL_LIST_MODE, [](Context c) { return Value(c.validation->ListCompileMode); }},
    {GL_RENDER_MODE, [](Context c) { return Value(c.feedback->RenderMode); }},
    {GL_FEEDBACK_BUFFER_SIZE, [](Context c) { return Value(c.feedback->FeedbackSize); }},
    {GL_FEEDBACK_BUFFER_TYPE, [](Context c) { return Value(c.feedback->FeedbackType); }},
    {GL_SELECTION_BUFFER_SIZE, [](Context c) { return Value(c.selection->SelectSize); }},
    {GL_ATTRIB_STACK_DEPTH, [](Context c) { return Value(c.attribStacks->server.depth); }},
    {GL_CLIENT_ATTRIB_STACK_DEPTH, [](Context c) { return Value(c.attribStacks->client.depth); }},
    {GL_NAME_STACK_DEPTH, [](Context c) { return Value(c.selection->NameStackTop - c.selection->NameStackBase); }},

    // Switches that are read like values.
    {GL_COLOR_SUM_EXT, [](Context c) { return Value(c.colorEnables->Has(ColorEnable::kColorSum)); }},

    // Programs and shaders.
    {GL_PROGRAM_ERROR_POSITION_ARB, [](Context c) { return Value(c.programs->ProgramErrorPosition); }},
    {GL_VERTEX_SHADER_BINDING_EXT, [](Context c) { return c.procs->VertexShaderBinding(c); }},
    {GL_VERTEX_SHADER_INSTRUCTIONS_EXT, [](Context c) { return Value(c.vertexShader->vsCurrentCounts.instructions); }},
    {GL_VERTEX_SHADER_VARIANTS_EXT, [](Context c) { return Value(c.vertexShader->vsCurrentCounts.variants); }},
    {GL_VERTEX_SHADER_LOCALS_EXT, [](Context c) { return Value(c.vertexShader->vsCurrentCounts.locals); }},
    {GL_VERTEX_SHADER_INVARIANTS_EXT, VertexShaderConstants},
    {GL_VERTEX_SHADER_LOCAL_CONSTANTS_EXT, VertexShaderConstants},
    {GL_VERTEX_SHADER_OPTIMIZED_EXT, [](Context c) { return c.procs->VertexShaderOptimized(c); }},
    {GL_MAX_VERTEX_SHADER_INSTRUCTIONS_EXT, [](Context c) { return Value(c.vertexShader->vsMaxLimits.instructions); }},
    {GL_MAX_VERTEX_SHADER_VARIANTS_EXT, [](Context c) { return Value(c.vertexShader->vsMaxLimits.variants); }},
    {GL_MAX_VERTEX_SHADER_INVARIANTS_EXT, [](Context c) { return Value(c.vertexShader->vsMaxLimits.invariants); }},
    {GL_MAX_VERTEX_SHADER_LOCAL_CONSTANTS_EXT,
     [](Context c) { return Value(c.vertexShader->vsMaxLimits.localConstants); }},
    {GL_MAX_VERTEX_SHADER_LOCALS_EXT, [](Context c) { return Value(c.vertexShader->vsMaxLimits.locals); }},
    {GL_MAX_OPTIMIZED_VERTEX_SHADER_INSTRUCTIONS_EXT,
     [](Context c) { return Value(c.vertexShader->vsMaxOptimizedLimits.instructions); }},
    {GL_MAX_OPTIMIZED_VERTEX_SHADER_VARIANTS_EXT,
     [](Context c) { return Value(c.vertexShader->vsMaxOptimizedLimits.variants); }},
    {GL_MAX_OPTIMIZED_VERTEX_SHADER_INVARIANTS_EXT,
     [](Context c) { return Value(c.vertexShader->vsMaxOptimizedLimits.invariants); }},
    {GL_MAX_OPTIMIZED_VERTEX_SHADER_LOCAL_CONSTANTS_EXT,
     [](Context c) { return Value(c.vertexShader->vsMaxOptimizedLimits.localConstants); }},
    {GL_MAX_OPTIMIZED_VERTEX_SHADER_LOCALS_EXT,
     [](Context c) { return Value(c.vertexShader->vsMaxOptimizedLimits.locals); }},
    {GL_NUM_FRAGMENT_REGISTERS_ZRV, Constant<kFragmentShaderRegisters>},
    {GL_NUM_FRAGMENT_CONSTANTS_ZRV, Constant<kFragmentShaderConstants>},
    {GL_NUM_PASSES_ZRV, Constant<kFragmentShaderPasses>},
    {GL_NUM_INSTRUCTIONS_PER_PASS_ZRV, Constant<kFragmentShaderInstructionsPerPass>},
    {GL_NUM_INSTRUCTIONS_TOTAL_ZRV, Constant<kFragmentShaderInstructions>},
    {GL_NUM_INPUT_INTERPOLATOR_COMPONENTS_ZRV, Constant<kFragmentShaderInterpolatorComponents>},
    {GL_NUM_LOOPBACK_COMPONENTS_ZRV, Constant<kFragmentShaderLoopbackComponents>},
    {GL_COLOR_ALPHA_PAIRING_ZRV, Constant<kFragmentShaderPairsColorAndAlpha>},

    // The frame buffer.
    {GL_RGBA_MODE, [](Context c) { return Value(c.colorModeFormat->rgba); }},
    {GL_INDEX_MODE, [](Context c) { return Value(c.colorModeFormat->colorIndex); }},
    {GL_RGBA_FLOAT_MODE_ZRV, [](Context c) { return Value(c.colorModeFormat->floatColor); }},
    {GL_DOUBLEBUFFER, [](Context c) { return Value(c.bufferSetFormat->doubleBuffered); }},
    {GL_STEREO, [](Context c) { return Value(c.bufferSetFormat->stereo); }},
    {GL_AUX_BUFFERS, [](Context c) { return Value(c.bufferSetFormat->auxBuffers); }},
    {GL_INDEX_BITS, [](Context c) { return Value(c.colorModeFormat->indexBits); }},
    {GL_RED_BITS, [](Context c) { return Value(c.channelFormat->redBits); }},
    {GL_GREEN_BITS, [](Context c) { return Value(c.channelFormat->greenBits); }},
    {GL_BLUE_BITS, [](Context c) { return Value(c.channelFormat->blueBits); }},
    {GL_ALPHA_BITS, [](Context c) { return Value(c.channelFormat->alphaBits); }},
    {GL_STENCIL_BITS, [](Context c) { return Value(c.ancillaryFormat->stencilBits); }},
    {GL_ACCUM_RED_BITS, [](Context c) { return Value(c.ancillaryFormat->accumRedBits); }},
    {GL_ACCUM_GREEN_BITS, [](Context c) { return Value(c.ancillaryFormat->accumGreenBits); }},
    {GL_ACCUM_BLUE_BITS, [](Context c) { return Value(c.ancillaryFormat->accumBlueBits); }},
    {GL_ACCUM_ALPHA_BITS, [](Context c) { return Value(c.ancillaryFormat->accumAlphaBits); }},
    {GL_DEPTH_BITS, DepthBits},
    {GL_SAMPLE_BUFFERS, [](Context c) { return Value(c.drawable->supersample.Interleaved()); }},
    {GL_SAMPLES, Samples},

    // Limits.
    {GL_MAX_LIGHTS, Constant<kMaxLights>},
    {GL_MAX_CLIP_PLANES, Constant<kMaxClipPlanes>},
    {GL_MAX_EVAL_ORDER, Constant<kMaxEvalOrder>},
    {GL_MAX_LIST_NESTING, Constant<kMaxListNesting>},
    {GL_MAX_PIXEL_MAP_TABLE, Constant<kMaxPixelMapTable>},
    {GL_MAX_ATTRIB_STACK_DEPTH, Constant<kAttribStackDepth>},
    {GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, Constant<kClientAttribStackDepth>},
    {GL_MAX_MODELVIEW_STACK_DEPTH, Constant<kModelviewStackDepth>},
    {GL_MAX_PROJECTION_STACK_DEPTH, Constant<kProjectionStackDepth>},
    {GL_MAX_TEXTURE_STACK_DEPTH, Constant<kTextureStackDepth>},
    {GL_MAX_COLOR_MATRIX_STACK_DEPTH, Constant<kColorStackDepth>},
    {GL_MAX_NAME_STACK_DEPTH, Constant<kMaxNameStackDepth>},
    {GL_MAX_PROGRAM_MATRICES_ARB, Constant<kProgramMatrixSlots>},
    {GL_MAX_PROGRAM_MATRIX_STACK_DEPTH_ARB, Constant<kProgramMatrixStackDepth>},
    {GL_MAX_VIEWPORT_DIMS, Constant<kMaxViewportSize, kMaxViewportSize>},
    {GL_SUBPIXEL_BITS, Constant<kSubPixelBits>},
    {GL_PIXEL_COUNTER_BITS_NV, Constant<kPixelCounterBits>},
    {GL_MAX_ELEMENTS_VERTICES, Constant<INT32_MAX>},
    {GL_MAX_TEXTURE_UNITS, MaxTextureUnits},
    {kMaxTextures, MaxTextureUnits},
    {kMaxCoordinateSets, MaxTextureUnits},
    {GL_MAX_TEXTURE_COORDS_ARB, [](Context c) { return Value(c.coordUnitCounts->MaxTextureCoordUnits); }},
    {GL_MAX_TEXTURE_IMAGE_UNITS_ARB, [](Context c) { return Value(c.textureUnitCounts->MaxTextureImageUnits); }},
    {GL_MAX_TEXTURE_SIZE, [](Context c) { return Value(c.limits->maxTextureSize); }},
    {GL_MAX_3D_TEXTURE_SIZE, [](Context c) { return Value(c.limits->max3DTextureSize); }},
    {GL_MAX_CUBE_MAP_TEXTURE_SIZE, [](Context c) { return Value(c.limits->maxCubeMapTextureSize); }},
    {GL_MAX_RECTANGLE_TEXTURE_SIZE_EXT, [](Context c) { return Value(c.limits->maxRectangleTextureSize); }},
    {GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, [](Context c) { return Value(c.limits->maxTextureAnisotropy); }},
    {GL_MAX_ELEMENTS_INDICES, [](Context c) { return Value(c.limits->maxRangeDrawSpan); }},
    {GL_MAX_VERTEX_UNITS_ARB, [](Context c) { return Value(c.vertexUnitCounts->MaxVertexUnits); }},
    {GL_MAX_VERTEX_STREAMS_ZRV, [](Context c) { return Value(c.vertexUnitCounts->MaxVertexStreams); }},
    {GL_MAX_VERTEX_ATTRIBS_ARB, [](Context c) { return Value(c.vertexUnitCounts->maxVertexAttributes); }},
    {GL_MAX_DRAW_BUFFERS_ZRV, [](Context c) { return Value(c.drawBufferCounts->maxDrawBuffers); }},
    {GL_MAX_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, [](Context c) { return Value(c.limits->maxCurvettaLevel); }},
    {GL_POINT_SIZE_GRANULARITY, [](Context c) { return Value(c.limits->smoothPointSize.granularity); }},
    {GL_LINE_WIDTH_GRANULARITY, [](Context c) { return Value(c.limits->smoothLineWidth.granularity); }},
    {GL_MAX_TEXTURE_LOD_BIAS_EXT, [](Context c) { return Value(std::trunc(c.limits->maxTextureLodBias)); }},
    {GL_POINT_SIZE_RANGE, [](Context c) { return Range(c.limits->smoothPointSize); }},
    {GL_LINE_WIDTH_RANGE, [](Context c) { return Range(c.limits->smoothLineWidth); }},
    {GL_ALIASED_POINT_SIZE_RANGE, [](Context c) { return Range(c.limits->aliasedPointSize); }},
    {GL_ALIASED_LINE_WIDTH_RANGE, [](Context c) { return Range(c.limits->aliasedLineWidth); }},
};

// Sorted while compiling, so there is no start-up work and no moment at which a query could meet
// an unsorted table.
constexpr auto kSortedQueries = [] {
  // A copy is needed because kQueries is constant, and a std::array, unlike a built-in one, can be
  // returned from the lambda.
  auto queries = std::to_array(kQueries);
  // Sorts by name alone, in ascending order. CoreGetValues searches with the same key and the same
  // order, and the two must be changed together.
  std::ranges::sort(queries, {}, &Query::name);
  return queries;
}();
// Equal names are neighbours after the sort, so comparing each row with the next finds any repeat.
// Without this, the search would reach just one of the two rows and the other would be dead. It
// also catches two different GL names that have the same value.
static_assert(std::ranges::adjacent_find(kSortedQueries, {}, &Query::name) == kSortedQueries.end(),
              "a name is listed twice");

// clang-format off
constexpr GLenum kCapabilities[] = {
    GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_LINE_STIPPLE, GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE, GL_CULL_FACE,
    GL_LIGHTING, GL_COLOR_MATERIAL, GL_FOG, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_NORMALIZE, GL_RESCALE_NORMAL,
    GL_ALPHA_TEST, GL_DITHER, GL_BLEND, GL_INDEX_LOGIC_OP, GL_COLOR_LOGIC_OP, GL_SCISSOR_TEST, GL_TEXTURE_GEN_S,
    GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q, GL_AUTO_NORMAL, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
    GL_TEXTURE_RECTANGLE_EXT, GL_TEXTURE_CUBE_MAP, GL_POLYGON_OFFSET_POINT, GL_POLYGON_OFFSET_LINE,
    GL_POLYGON_OFFSET_FILL, GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_TEXTURE_COORD_ARRAY,
    GL_EDGE_FLAG_ARRAY, GL_MULTISAMPLE, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE,
    GL_OCCLUSION_TEST_HP, GL_VERTEX_PROGRAM_ARB, GL_VERTEX_SHADER_EXT, GL_FRAGMENT_PROGRAM_ARB,
    GL_FRAGMENT_SHADER_ZRV, GL_VERTEX_PROGRAM_POINT_SIZE_ARB, GL_VERTEX_PROGRAM_TWO_SIDE_ARB, GL_PN_TRIANGLES_ZRV,
};
// clang-format on

constexpr bool IsInRun(GLenum name, GLenum first, uint32_t count) { return name - first < count; }

// Decides whether a name that the table lacks is a switch to be read as by glIsEnabled. Names that
// stand alone are listed in kCapabilities, and numbered families are tested as runs, so their
// members need no listing.
bool IsCapability(GLenum name) {
  // A run is tested by one unsigned comparison, in which a name below the first wraps and fails.
  // For the maps the run has 9 names: GL_MAP1_COLOR_4 + 8 is the last that passes and + 9 is
  // refused.
  return std::ranges::find(kCapabilities, name) != std::end(kCapabilities) || IsInRun(name, GL_LIGHT0, kMaxLights) ||
         IsInRun(name, GL_CLIP_PLANE0, kMaxClipPlanes) || IsInRun(name, GL_MAP1_COLOR_4, kEvalMapCount) ||
         IsInRun(name, GL_MAP2_COLOR_4, kEvalMapCount);
}

}  // namespace

// The steps go from the table to the runs, and the first match answers. A name that is both a row
// and a capability would be answered by its row.
Answer CoreGetValues(GlContext& ctx, GLenum name) {
  // Finds the first row whose name is not below the one asked for, in about as many steps as the
  // row count can be halved.
  const auto query = std::ranges::lower_bound(kSortedQueries, name, {}, &Query::name);
  // A miss lands on the next larger name, or on the end when there is none. Both must be ruled
  // out, the end first, since it may not be dereferenced.
  if (query != kSortedQueries.end() && query->name == name) return query->answer(ctx);

  // Tested before CoreReadCapability is called, so that function is asked only about names known
  // here to be switches.
  if (IsCapability(name)) {
    const std::optional<bool> enabled = CoreReadCapability(ctx, name);
    // An empty optional means that the switch could not be read. It gives no values and no further
    // error from here, while a switch that is off is a real answer, false.
    return enabled ? Value(*enabled) : NoAnswer();
  }
  // The size names follow one another in the order of the maps, so the distance from the first one
  // is the index into maps.
  if (IsInRun(name, GL_PIXEL_MAP_I_TO_I_SIZE, kPixelMapCount)) {
    return Value(ctx.pixel->maps[name - GL_PIXEL_MAP_I_TO_I_SIZE].size);
  }
  // The length of this run is known only from the context, so these names cannot be rows of the
  // constant table. With four draw buffers, GL_DRAW_BUFFER0_ZRV + 3 is answered and + 4 is
  // refused.
  if (IsInRun(name, GL_DRAW_BUFFER0_ZRV, ctx.drawBufferCounts->maxDrawBuffers)) {
    return Value(ctx.drawBuffers->requested[name - GL_DRAW_BUFFER0_ZRV]);
  }
  // Reached when no step knew the name. The caller's array is then left as it was.
  return Refusal(GL_INVALID_ENUM);
}

}  // namespace zrv::gl
