/*
 * Checks the general state queries: which names answer, what a fresh context answers, how values
 * turn into other types, and when a query is refused. Names are found by trying a range of
 * numbers, and a table holds the initial values that are not zero. Three Change functions move a
 * broad set of state away from those values; one test wraps them in glPushAttrib and glPopAttrib
 * and expects the old answers back, another reads chosen values after them. The remaining tests
 * set a few values by hand and look at single answers.
 */
#include <map>
#include <set>

#include "common/boards.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/driver.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/core/query/state_table.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/state/current_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/viewport_state.h"
#include "tests/opengl/core/query/query_fixture.h"

namespace zrv::gl {
namespace {

using namespace test;
using Answers = std::map<GLenum, Floats>;

using Get = GlTest;

// Tries the names below 0x9000 and keeps those that raise no error. The list is made once for the
// whole process, by the first caller, so that call has to come from a context in its initial
// state; later calls ask the same names again. Both tests that use this call it before they change
// anything.
Answers AskEveryName() {
  static const std::vector<GLenum> known = [] {
    std::vector<GLenum> names;
    for (GLenum name = 0; name < 0x9000; ++name) {
      GLfloat values[16];
      glGetFloatv(name, values);
      // Reading the error also clears it, so one unknown name does not make the names after it
      // look unknown.
      if (glGetError() == GL_NO_ERROR) names.push_back(name);
    }
    return names;
  }();
  Answers answers;
  for (const GLenum name : known) answers[name] = GetFloats(name);
  return answers;
}

// A name that answers but is missing from this table is expected to read as zero in all its
// components, so a limit or default that becomes something else needs an entry.
Answers InitialValuesOtherThanZero() {
  Answers values;
  const auto all = [&](Floats value, std::initializer_list<GLenum> names) {
    for (const GLenum name : names) values[name] = value;
  };
  // clang-format off
  all({1}, {GL_CURRENT_INDEX, GL_CURRENT_RASTER_INDEX, GL_CURRENT_RASTER_POSITION_VALID, GL_EDGE_FLAG, GL_DITHER,
            GL_CURRENT_WEIGHT_ARB, GL_ACTIVE_VERTEX_UNITS_ARB, GL_MULTISAMPLE, GL_SAMPLE_COVERAGE_VALUE, GL_POINT_SIZE,
            GL_POINT_FADE_THRESHOLD_SIZE, GL_LINE_WIDTH, GL_LINE_STIPPLE_REPEAT, GL_FOG_DENSITY, GL_FOG_END,
            GL_DEPTH_WRITEMASK, GL_DEPTH_CLEAR_VALUE, GL_BLEND_SRC, GL_BLEND_SRC_RGB, GL_BLEND_SRC_ALPHA, GL_RGBA_MODE,
            GL_DOUBLEBUFFER, GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH, GL_TEXTURE_STACK_DEPTH,
            GL_COLOR_MATRIX_STACK_DEPTH, GL_CURRENT_MATRIX_STACK_DEPTH_ARB, GL_ZOOM_X, GL_ZOOM_Y, GL_RED_SCALE,
            GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE, GL_DEPTH_SCALE, GL_POST_COLOR_MATRIX_RED_SCALE,
            GL_POST_COLOR_MATRIX_GREEN_SCALE, GL_POST_COLOR_MATRIX_BLUE_SCALE, GL_POST_COLOR_MATRIX_ALPHA_SCALE,
            GL_MAP1_GRID_SEGMENTS, GL_WEIGHT_ARRAY_SIZE_ARB, GL_COLOR_ALPHA_PAIRING_ZRV, GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT});
  for (GLenum name = GL_PIXEL_MAP_I_TO_I_SIZE; name <= GL_PIXEL_MAP_A_TO_A_SIZE; ++name) values[name] = {1};
  // The identity is its own transpose, so both forms of a name can share the row.
  all({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX, GL_COLOR_MATRIX, GL_CURRENT_MATRIX_ARB,
       GL_TRANSPOSE_MODELVIEW_MATRIX, GL_TRANSPOSE_PROJECTION_MATRIX, GL_TRANSPOSE_TEXTURE_MATRIX,
       GL_TRANSPOSE_CURRENT_MATRIX_ARB});
  all({1, 1, 1, 1}, {GL_CURRENT_COLOR, GL_CURRENT_RASTER_COLOR, GL_COLOR_WRITEMASK});
  all({0, 0, 0, 1}, {GL_CURRENT_TEXTURE_COORDS, GL_CURRENT_RASTER_TEXTURE_COORDS, GL_CURRENT_RASTER_POSITION});
  all({0, 0, 100, 100}, {GL_VIEWPORT, GL_SCISSOR_BOX});
  all({0, 1}, {GL_DEPTH_RANGE, GL_MAP1_GRID_DOMAIN});
  // ChangeRasterState finds the hints by looking for this value in the table, so a name that is
  // not a hint must not be given GL_DONT_CARE.
  all({GL_DONT_CARE}, {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_FOG_HINT,
                       GL_POLYGON_SMOOTH_HINT, GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_GENERATE_MIPMAP_HINT,
                       GL_TEXTURE_COMPRESSION_HINT});
  all({GL_FLOAT}, {GL_VERTEX_ARRAY_TYPE, GL_NORMAL_ARRAY_TYPE, GL_COLOR_ARRAY_TYPE, GL_INDEX_ARRAY_TYPE,
                   GL_TEXTURE_COORD_ARRAY_TYPE, GL_FOG_COORDINATE_ARRAY_TYPE_EXT, GL_SECONDARY_COLOR_ARRAY_TYPE_EXT,
                   GL_WEIGHT_ARRAY_TYPE_ARB});
  all({GL_ALWAYS}, {GL_ALPHA_TEST_FUNC, GL_STENCIL_FUNC, GL_STENCIL_BACK_FUNC_ZRV});
  all({GL_KEEP}, {GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_BACK_FAIL_ZRV,
                  GL_STENCIL_BACK_PASS_DEPTH_FAIL_ZRV, GL_STENCIL_BACK_PASS_DEPTH_PASS_ZRV});
  all({GL_BACK}, {GL_CULL_FACE_MODE, GL_DRAW_BUFFER, GL_DRAW_BUFFER0_ZRV, GL_READ_BUFFER});
  all({GL_TEXTURE0}, {GL_ACTIVE_TEXTURE, GL_CLIENT_ACTIVE_TEXTURE});
  // All ones over the eight stencil bits: 2^8 - 1.
  all({255}, {GL_STENCIL_VALUE_MASK, GL_STENCIL_WRITEMASK});
  all({2}, {GL_MAX_VERTEX_STREAMS_ZRV, GL_NUM_PASSES_ZRV});
  all({3}, {GL_SECONDARY_COLOR_ARRAY_SIZE_EXT, GL_MAX_TEXTURE_UNITS, kMaxTextures, kMaxCoordinateSets,
            GL_MAX_TEXTURE_COORDS_ARB, GL_MAX_TEXTURE_IMAGE_UNITS_ARB, GL_NUM_LOOPBACK_COMPONENTS_ZRV,
            GL_NUM_INPUT_INTERPOLATOR_COMPONENTS_ZRV});
  all({4}, {GL_VERTEX_ARRAY_SIZE, GL_COLOR_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_SIZE, GL_PACK_ALIGNMENT,
            GL_UNPACK_ALIGNMENT, GL_SUBPIXEL_BITS, GL_NUM_COMPRESSED_TEXTURE_FORMATS, GL_MAX_VERTEX_UNITS_ARB,
            GL_MAX_DRAW_BUFFERS_ZRV});
  all({6}, {GL_MAX_CLIP_PLANES, GL_NUM_FRAGMENT_REGISTERS_ZRV});
  all({8}, {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_STENCIL_BITS, GL_MAX_LIGHTS,
            GL_NUM_FRAGMENT_CONSTANTS_ZRV, GL_NUM_INSTRUCTIONS_PER_PASS_ZRV});
  all({10}, {GL_MAX_PROJECTION_STACK_DEPTH, GL_MAX_TEXTURE_STACK_DEPTH, GL_MAX_COLOR_MATRIX_STACK_DEPTH,
             GL_POINT_SIZE_MAX});
  all({16}, {GL_ACCUM_RED_BITS, GL_ACCUM_GREEN_BITS, GL_ACCUM_BLUE_BITS, GL_ACCUM_ALPHA_BITS,
             GL_MAX_ATTRIB_STACK_DEPTH, GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, GL_NUM_INSTRUCTIONS_TOTAL_ZRV});
  all({32}, {GL_MAX_MODELVIEW_STACK_DEPTH, GL_MAX_PROGRAM_MATRICES_ARB, GL_MAX_PROGRAM_MATRIX_STACK_DEPTH_ARB,
             GL_MAX_VERTEX_ATTRIBS_ARB, GL_PIXEL_COUNTER_BITS_NV, GL_MAX_VERTEX_SHADER_VARIANTS_EXT,
             GL_MAX_OPTIMIZED_VERTEX_SHADER_VARIANTS_EXT});
  all({2048}, {GL_MAX_TEXTURE_SIZE, GL_MAX_3D_TEXTURE_SIZE, GL_MAX_CUBE_MAP_TEXTURE_SIZE,
               GL_MAX_RECTANGLE_TEXTURE_SIZE_EXT});
  all({0xFFFF}, {GL_LINE_STIPPLE_PATTERN, GL_MAX_ELEMENTS_INDICES, GL_MAX_VERTEX_SHADER_INSTRUCTIONS_EXT,
                 GL_MAX_VERTEX_SHADER_INVARIANTS_EXT, GL_MAX_VERTEX_SHADER_LOCAL_CONSTANTS_EXT,
                 GL_MAX_VERTEX_SHADER_LOCALS_EXT, GL_MAX_OPTIMIZED_VERTEX_SHADER_INSTRUCTIONS_EXT,
                 GL_MAX_OPTIMIZED_VERTEX_SHADER_INVARIANTS_EXT, GL_MAX_OPTIMIZED_VERTEX_SHADER_LOCAL_CONSTANTS_EXT,
                 GL_MAX_OPTIMIZED_VERTEX_SHADER_LOCALS_EXT});
  all({1, 10}, {GL_POINT_SIZE_RANGE, GL_LINE_WIDTH_RANGE, GL_ALIASED_POINT_SIZE_RANGE, GL_ALIASED_LINE_WIDTH_RANGE});
  all({0.125f}, {GL_POINT_SIZE_GRANULARITY, GL_LINE_WIDTH_GRANULARITY});
  // merge leaves out a name that is already in the map, so an entry repeated here would not
  // replace one from above. GL_MAX_ELEMENTS_VERTICES reads as 0x1p31f because a float cannot hold
  // 2147483647 and rounds it to 2147483648; the integer query answers INT32_MAX.
  values.merge(Answers{
      {GL_CURRENT_NORMAL, {0, 0, 1}}, {GL_MATRIX_MODE, {GL_MODELVIEW}}, {GL_SHADE_MODEL, {GL_SMOOTH}},
      {GL_COLOR_MATERIAL_FACE, {GL_FRONT_AND_BACK}}, {GL_COLOR_MATERIAL_PARAMETER, {GL_AMBIENT_AND_DIFFUSE}},
      {GL_LIGHT_MODEL_AMBIENT, {0.2f, 0.2f, 0.2f, 1}}, {GL_LIGHT_MODEL_COLOR_CONTROL, {GL_SINGLE_COLOR}},
      {GL_FOG_MODE, {GL_EXP}}, {GL_POINT_DISTANCE_ATTENUATION, {1, 0, 0}}, {GL_FRONT_FACE, {GL_CCW}},
      {kPointQuadModeParameter, {kPointQuadModeOff}}, {GL_POLYGON_MODE, {GL_FILL, GL_FILL}}, {GL_DEPTH_FUNC, {GL_LESS}},
      {GL_BLEND_EQUATION, {GL_FUNC_ADD}}, {GL_LOGIC_OP_MODE, {GL_COPY}}, {GL_MAP2_GRID_DOMAIN, {0, 1, 0, 1}},
      {GL_MAP2_GRID_SEGMENTS, {1, 1}}, {GL_RENDER_MODE, {GL_RENDER}}, {GL_FEEDBACK_BUFFER_TYPE, {GL_2D}},
      {GL_PROGRAM_ERROR_POSITION_ARB, {-1}}, {GL_DEPTH_BITS, {24}},
      {GL_COMPRESSED_TEXTURE_FORMATS, {0x83F0, 0x83F1, 0x83F2, 0x83F3}}, {GL_MAX_EVAL_ORDER, {30}},
      {GL_MAX_LIST_NESTING, {64}}, {GL_MAX_NAME_STACK_DEPTH, {128}}, {GL_MAX_PIXEL_MAP_TABLE, {65536}},
      {GL_MAX_VIEWPORT_DIMS, {2048, 2048}}, {GL_MAX_ELEMENTS_VERTICES, {0x1p31f}},
      {GL_MAX_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, {7}}, {GL_MAX_TEXTURE_LOD_BIAS_EXT, {16}}});
  // clang-format on
  return values;
}

TEST_F(Get, AFreshContextAnswersEveryNameWithItsInitialValue) {
  const Answers answers = AskEveryName();
  // This makes 387 names. The count catches a name that starts or stops answering, which the
  // comparisons below would miss if its value is zero.
  EXPECT_EQ(answers.size(), 399u - 12) << "twelve of the sixteen draw buffers do not exist";

  const Answers initial = InitialValuesOtherThanZero();
  for (const auto& [name, value] : initial) EXPECT_EQ(GetFloats(name), value) << std::hex << name;
  for (const auto& [name, value] : answers) {
    if (initial.contains(name)) continue;
    // Each(0) also holds for an empty list, so emptiness is ruled out separately.
    EXPECT_THAT(value, testing::AllOf(testing::Each(0), testing::Not(testing::IsEmpty()))) << std::hex << name;
  }
}

// The answers of the queries that take more than a name, in a fixed order.
std::vector<Floats> AskEveryParameter() {
  // The order is the same on each call, so two results can be compared index by index.
  std::vector<Floats> answers;
  const auto ask = [&](auto query, auto... keys) { answers.push_back(Ask<GLfloat>(query, keys...)); };
  for (GLenum name = GL_AMBIENT; name <= GL_QUADRATIC_ATTENUATION; ++name) ask(glGetLightfv, GL_LIGHT3, name);
  for (const GLenum name : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS, GL_COLOR_INDEXES}) {
    ask(glGetMaterialfv, GL_BACK, name);
  }
  for (const GLenum name : {GL_TEXTURE_GEN_MODE, GL_OBJECT_PLANE, GL_EYE_PLANE}) ask(glGetTexGenfv, GL_T, name);
  for (const GLenum name : {GL_TEXTURE_ENV_MODE, GL_TEXTURE_ENV_COLOR, GL_RGB_SCALE})
    ask(glGetTexEnvfv, GL_TEXTURE_ENV, name);
  for (const GLenum name : {GL_TEXTURE_WRAP_T, GL_TEXTURE_BORDER_COLOR}) ask(glGetTexParameterfv, GL_TEXTURE_2D, name);
  const auto plane = Ask<GLdouble>(glGetClipPlane, GL_CLIP_PLANE2);
  answers.emplace_back(plane.begin(), plane.end());
  GLubyte stipple[128];
  // The pack alignment is among the names that AskEveryName reads, so the change made for the
  // stipple is undone at once through the client attribute stack.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetPolygonStipple(stipple);
  glPopClientAttrib();
  answers.emplace_back(std::begin(stipple), std::end(stipple));
  return answers;
}

// Four different values, none of them 0 or 1, so that swapped or dropped components show. A setter
// that takes fewer values reads just the front: GL_SHININESS gets 0.25.
constexpr GLfloat kColor[]{0.25f, 0.5f, 0.75f, 0.125f};

// Expects identity matrices and no vertex program or shader enabled, since glRasterPos sends a
// vertex through the transformation stage.
void ChangeVertexState() {
  glColor4fv(kColor);
  glSecondaryColor3fvEXT(kColor);
  glNormal3fv(kColor);
  glTexCoord4fv(kColor);
  glIndexf(5);
  glFogCoorddEXT(2.5);
  glEdgeFlag(GL_FALSE);
  glRasterPos3fv(kColor);
  // With identity matrices the first position lies inside the clip volume and (9, 9) outside it,
  // so the second call turns GL_CURRENT_RASTER_POSITION_VALID from 1 to 0.
  glRasterPos2i(9, 9);
  glViewport(1, 2, 30, 40);
  glDepthRange(0.25, 0.5);
  glMatrixMode(GL_PROJECTION);
  glClipPlane(GL_CLIP_PLANE2, std::array{1.0, 2.0, 3.0, 4.0}.data());
  glMapGrid1f(3, 2, 4);
  glMapGrid2d(5, 1, 2, 6, 3, 4);

  glShadeModel(GL_FLAT);
  for (GLenum name = GL_AMBIENT; name <= GL_QUADRATIC_ATTENUATION; ++name) glLightfv(GL_LIGHT3, name, kColor);
  for (const GLenum name : {GL_AMBIENT_AND_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS, GL_COLOR_INDEXES}) {
    glMaterialfv(GL_BACK, name, kColor);
  }
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kColor);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glColorMaterial(GL_FRONT, GL_EMISSION);
}

void ChangeRasterState() {
  glPointSize(3);
  for (const GLenum name :
       {GL_POINT_SIZE_MIN, GL_POINT_SIZE_MAX, GL_POINT_FADE_THRESHOLD_SIZE, GL_POINT_DISTANCE_ATTENUATION}) {
    glPointParameterfvARB(name, kColor);
  }
  glPointParameterfARB(kPointQuadModeParameter, kPointQuadModeOn);
  glLineWidth(2);
  glLineStipple(3, 0x8001);
  glPolygonMode(GL_BACK, GL_LINE);
  glCullFace(GL_FRONT);
  glFrontFace(GL_CW);
  glPolygonOffset(2, 3);
  glPolygonStipple(std::array<GLubyte, 128>{1, 2, 3}.data());
  glSampleCoverage(0.5f, GL_TRUE);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  for (const GLenum name : {GL_FOG_COLOR, GL_FOG_DENSITY, GL_FOG_START, GL_FOG_END}) glFogfv(name, kColor);
  for (const auto& [name, value] : InitialValuesOtherThanZero()) {
    if (value == Floats{GL_DONT_CARE}) glHint(name, GL_NICEST);
  }

  // Each target's own number serves as the texture name, so the bindings answer different values.
  // The 2D target keeps its texture, because the lines below change that object's parameters: were
  // another one bound, popping the binding would bring back an untouched object and prove nothing
  // about restoring parameters.
  for (const GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE_EXT})
    glBindTexture(target, target);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kColor);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kColor);
  glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_T, GL_OBJECT_PLANE, kColor);
  glTexGenfv(GL_T, GL_EYE_PLANE, kColor);
}

void ChangeFragmentState() {
  glScissor(4, 3, 2, 1);
  glAlphaFunc(GL_LESS, 0.5f);
  glStencilFunc(GL_EQUAL, 3, 7);
  glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
  glStencilMask(15);
  glDepthFunc(GL_GREATER);
  glDepthMask(GL_FALSE);
  glBlendFuncSeparateEXT(GL_DST_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA, GL_DST_ALPHA);
  glBlendEquationEXT(GL_MAX);
  glBlendColorEXT(1, 0, 1, 0);
  glLogicOp(GL_XOR);
  glColorMask(1, 0, 1, 0);
  glDrawBuffer(GL_FRONT);
  // The 2 lies outside the clamped range: GL_COLOR_CLEAR_VALUE answers 1 for it, the unclamped
  // name 2.
  glClearColor(2, 0, 1, 0);
  glClearAccum(1, 0, 0, 1);
  glClearDepth(0.5);
  glClearStencil(9);

  glReadBuffer(GL_FRONT);
  glPixelZoom(2, 3);
  for (const GLenum name : {GL_MAP_COLOR, GL_MAP_STENCIL, GL_INDEX_SHIFT, GL_INDEX_OFFSET, GL_RED_SCALE, GL_RED_BIAS})
    glPixelTransferi(name, 2);
  // The zoom factors are numbered between GL_RED_BIAS and GL_GREEN_SCALE and are not pixel
  // transfer names, so red is set in the loop above and this one starts at green.
  for (GLenum name = GL_GREEN_SCALE; name <= GL_DEPTH_BIAS; ++name) glPixelTransferi(name, 3);
  for (GLenum name = GL_POST_COLOR_MATRIX_RED_SCALE; name <= GL_POST_COLOR_MATRIX_ALPHA_BIAS; ++name)
    glPixelTransferi(name, 4);
}

// Answers the ones that it switched.
std::set<GLenum> SwitchEveryCapability(const Answers& answers) {
  std::set<GLenum> switched;
  for (const auto& [name, value] : answers) {
    // glIsEnabled raises an error for a name that is no capability, which is how the capabilities
    // are picked out. The error is read before clientOrLayer is looked at, so it is cleared for
    // each name.
    const bool on = glIsEnabled(name);
    // glPushAttrib does not save client state such as these vertex arrays, so a switch made here
    // would outlast the pop.
    const bool clientOrLayer = (name >= GL_VERTEX_ARRAY && name <= GL_EDGE_FLAG_ARRAY) || name == GL_OCCLUSION_TEST_HP;
    if (glGetError() != GL_NO_ERROR || clientOrLayer) continue;
    (on ? glDisable : glEnable)(name);
    switched.insert(name);
  }
  return switched;
}

TEST_F(Get, PoppingEveryGroupLeavesEveryAnswerAsItWas) {
  const Answers before = AskEveryName();
  const std::vector<Floats> parametersBefore = AskEveryParameter();
  glPushAttrib(GL_ALL_ATTRIB_BITS | GL_MULTISAMPLE_BIT);
  const std::set<GLenum> switched = SwitchEveryCapability(before);
  // The switching has just enabled both with no program or shader set up, and the raster positions
  // in ChangeVertexState could then be refused. They are enabled again afterwards, because the
  // check of the switched names expects them to differ from before.
  glDisable(GL_VERTEX_PROGRAM_ARB);
  glDisable(GL_VERTEX_SHADER_EXT);
  ChangeVertexState();
  glEnable(GL_VERTEX_PROGRAM_ARB);
  glEnable(GL_VERTEX_SHADER_EXT);
  ChangeRasterState();
  ChangeFragmentState();
  ctx().lists->listBase = 3;
  // A setter that is refused leaves its value alone, so an error here would weaken the checks that
  // follow.
  ASSERT_EQ(glGetError(), GL_NO_ERROR);

  const std::vector<Floats> changedParameters = AskEveryParameter();
  // Each answer has to differ by now; one that never moved would pass the comparison after the pop
  // without having been restored.
  for (size_t i = 0; i < parametersBefore.size(); ++i) EXPECT_NE(changedParameters[i], parametersBefore[i]) << i;
  for (const GLenum name : switched) EXPECT_NE(GetFloats(name), before.at(name)) << std::hex << name;
  EXPECT_GE(std::ranges::count_if(before, [](auto& row) { return GetFloats(row.first) != row.second; }), 195);
  // The texture names answer for the active unit, so this waits until the changed values have been
  // read from unit 0. The pop has to bring unit 0 back as well, or the comparisons below would ask
  // unit 1.
  glActiveTextureARB(GL_TEXTURE1);

  glPopAttrib();
  for (const auto& [name, value] : before) EXPECT_EQ(GetFloats(name), value) << std::hex << name;
  EXPECT_EQ(AskEveryParameter(), parametersBefore);
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(Get, NamesThatStartAlikeEachAnswerTheirOwnValue) {
  ChangeVertexState();
  ChangeRasterState();
  ChangeFragmentState();
  // Comes after ChangeFragmentState so that the faces end up different: depth failure answers
  // GL_DECR for the front and GL_REPLACE for the back.
  glStencilOpSeparateZRV(GL_BACK, GL_ZERO, GL_REPLACE, GL_INCR);
  glPixelStorei(GL_PACK_SKIP_ROWS, 5);
  glPixelStorei(GL_UNPACK_SKIP_IMAGES, 6);
  glClientActiveTextureARB(GL_TEXTURE1);
  glTexCoordPointerEXT(2, GL_SHORT, 12, 7, kColor);
  const Answers expected{{GL_CURRENT_SECONDARY_COLOR_EXT, {0.25f, 0.5f, 0.75f, 0}},
                         {GL_CURRENT_FOG_COORDINATE_EXT, {2.5f}},
                         {GL_MAP2_GRID_DOMAIN, {1, 2, 3, 4}},
                         {GL_MAP2_GRID_SEGMENTS, {5, 6}},
                         {GL_POLYGON_MODE, {GL_FILL, GL_LINE}},
                         {GL_POLYGON_OFFSET_FACTOR, {2}},
                         {GL_POLYGON_OFFSET_BIAS_EXT, {3}},
                         {GL_LINE_STIPPLE_PATTERN, {0x8001}},
                         {GL_BLEND_SRC, {GL_DST_COLOR}},
                         {GL_BLEND_DST_ALPHA, {GL_DST_ALPHA}},
                         {GL_STENCIL_PASS_DEPTH_FAIL, {GL_DECR}},
                         {GL_STENCIL_BACK_PASS_DEPTH_FAIL_ZRV, {GL_REPLACE}},
                         {GL_STENCIL_VALUE_MASK, {7}},
                         {GL_ZOOM_Y, {3}},
                         {GL_COLOR_CLEAR_VALUE, {1, 0, 1, 0}},
                         {GL_COLOR_CLEAR_UNCLAMPED_VALUE_ZRV, {2, 0, 1, 0}},
                         {GL_PACK_SKIP_ROWS, {5}},
                         {GL_UNPACK_SKIP_ROWS, {0}},
                         {GL_UNPACK_SKIP_IMAGES, {6}},
                         {GL_TEXTURE_BINDING_3D, {GL_TEXTURE_3D}},
                         {GL_TEXTURE_COORD_ARRAY_STRIDE, {12}},
                         {GL_TEXTURE_COORD_ARRAY_COUNT_EXT, {7}},
                         {kSelectedCoordinateSet, {1}}};
  for (const auto& [name, value] : expected) EXPECT_EQ(GetFloats(name), value) << std::hex << name;

  void* pointer = nullptr;
  glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
  // The pointer belongs to the selected client unit: unit 1 has kColor, unit 0 was never given
  // one.
  EXPECT_EQ(pointer, kColor);
  glClientActiveTextureARB(GL_TEXTURE0);
  glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, nullptr);
  EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetPointerv(GL_VERTEX_ARRAY, &pointer));
}

TEST_F(Get, EachClassOfValueBecomesAnIntegerInItsOwnWay) {
  glColor4f(1, 0.5f, 0, -1);
  glPushAttrib(GL_CURRENT_BIT);
  glColor4f(2, -2, NAN, 0);
  // Colours are scaled so that 1 becomes 2147482496 and 0.5 half of that, 1073741248. Here 2 and
  // -2 go past the integer range and stop at its ends, and NaN becomes 0.
  EXPECT_EQ(GetInts(GL_CURRENT_COLOR), (Ints{INT32_MAX, INT32_MIN, 0, 0}));
  glPopAttrib();
  EXPECT_EQ(GetInts(GL_CURRENT_COLOR), (Ints{2147482496, 1073741248, 0, -2147482496}));
  EXPECT_THAT(Ask<GLboolean>(glGetBooleanv, GL_CURRENT_COLOR), testing::ElementsAre(1, 1, 0, 1));

  glPointSize(2.5f);
  glPixelTransferf(GL_RED_BIAS, -2.5f);
  // Plain numbers are rounded, with halves going away from zero: 2.5 gives 3 and -2.5 gives -3.
  EXPECT_EQ(GetInts(GL_POINT_SIZE), Ints{3});
  EXPECT_EQ(GetInts(GL_RED_BIAS), Ints{-3});
  EXPECT_EQ(GetInts(GL_MAX_ELEMENTS_VERTICES), Ints{INT32_MAX});
  ctx().limits->maxTextureLodBias = 3.75f;
  // This limit drops its fraction even when asked for as a double.
  EXPECT_EQ(Ask<GLdouble>(glGetDoublev, GL_MAX_TEXTURE_LOD_BIAS_EXT), std::vector{3.0});
}

TEST_F(Get, MatricesComeFromTheStackThatTheNameSelects) {
  // Goes to the modelview stack, the initial matrix mode. With near 1 and far 3 the third column
  // ends in -(3 + 1) / (3 - 1) = -2 and -1, and the last column holds -2 * 3 * 1 / (3 - 1) = -3.
  glFrustum(-1, 1, -1, 1, 1, 3);
  glActiveTextureARB(GL_TEXTURE2);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glTranslatef(5, 0, 0);
  EXPECT_EQ(GetFloats(GL_MODELVIEW_MATRIX), (Floats{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}));
  // Matrices come column by column, so the translation along x is at index 12; the transposed name
  // puts it at index 3.
  EXPECT_EQ(GetFloats(GL_CURRENT_MATRIX_ARB)[12], 5);
  EXPECT_EQ(GetFloats(GL_TRANSPOSE_TEXTURE_MATRIX)[3], 5);
  EXPECT_EQ(GetInts(GL_CURRENT_MATRIX_STACK_DEPTH_ARB), Ints{2});
  EXPECT_EQ(GetInts(GL_MODELVIEW_STACK_DEPTH), Ints{1});
}

TEST_F(Get, ARefusedQueryWritesNothing) {
  const auto expectRefused = [&](GLenum error, GLenum name) {
    EXPECT_EQ(GetInts(name), Ints{}) << std::hex << name;
    EXPECT_EQ(TakeError(), error) << std::hex << name;
  };
  expectRefused(GL_INVALID_ENUM, GL_DRAW_BUFFER4_ZRV);
  glActiveTextureARB(GL_TEXTURE2);
  // Unit 2 is selected while three units are still allowed; lowering the counts afterwards leaves
  // the selection one past the end, which these names refuse.
  ctx().coordUnitCounts->MaxTextureCoordUnits = ctx().textureUnitCounts->MaxTextureImageUnits = 2;
  for (const GLenum name : {GL_CURRENT_TEXTURE_COORDS, GL_CURRENT_RASTER_TEXTURE_COORDS, GL_TEXTURE_MATRIX,
                            GL_TEXTURE_BINDING_2D, GL_TEXTURE_2D}) {
    expectRefused(GL_INVALID_OPERATION, name);
  }
  ctx().coordUnitCounts->MaxTextureCoordUnits = ctx().textureUnitCounts->MaxTextureImageUnits = 3;

  glBegin(GL_POINTS);
  expectRefused(GL_INVALID_OPERATION, GL_POINT_SIZE);
  EXPECT_EQ(glGetString(GL_VENDOR), nullptr);
  // Inside glBegin, glGetError answers 0 and records an error of its own. One error is left to
  // read after glEnd, and that read clears it.
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
  glEnd();
  EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(Get, SomeAnswersComeFromTheLayerOrTheDrawable) {
  glActiveTextureARB(GL_TEXTURE1);
  // The query has to call this hook before it reads the current attributes, or the values set here
  // would not show. It fills unit 1, the selected one.
  ctx().layerVertices->SyncCurrentAttributes = [](GlContext& c) { c.current->texCoords[1] = {1, 2, 3, 4}; };
  EXPECT_EQ(GetInts(GL_CURRENT_TEXTURE_COORDS), (Ints{1, 2, 3, 4}));

  ctx().layerQueries->GetOcclusionTestResult = [](GlContext& c) { ++c.features->occlusionTestResult; };
  // The hook adds one each time, so a result that was kept would read 2 on the second pass.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(GetInts(GL_OCCLUSION_TEST_RESULT_HP), Ints{1}) << "reading resets it";

  drawable().adapter->boardId = device_id::kTessel6600;
  EXPECT_EQ(GetInts(GL_MAX_TEXTURE_UNITS), Ints{3});
  // The same board with revision 1 answers one unit fewer, although the context's own limits have
  // not been touched.
  drawable().adapter->revision = 1;
  EXPECT_EQ(GetInts(GL_MAX_TEXTURE_UNITS), Ints{2});

  SupersampleState& supersample = drawable().supersample;
  supersample.enabled = true;
  supersample.scale = {2, 2};
  supersample.mode = 1;
  // Stored in supersampled pixels: the query divides by the scale of 2 on each axis, which gives
  // 1, 2, 30, 40.
  ctx().viewport->Viewport = {2, 4, 60, 80};
  EXPECT_EQ(GetInts(GL_VIEWPORT), (Ints{1, 2, 30, 40}));
  EXPECT_EQ(GetInts(GL_SAMPLES), Ints{0});
  supersample.mode = 3;
  EXPECT_EQ(GetInts(GL_SAMPLES), Ints{2});
}

TEST_F(Get, StringsDescribeTheDriver) {
  const auto text = [](GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); };
  EXPECT_STREQ(text(GL_VENDOR), "ZRV Dentrova");
  // The space at the end makes sure that the whole name is matched and not the start of a longer
  // one.
  EXPECT_THAT(text(GL_EXTENSIONS), testing::HasSubstr("GL_EXT_fog_coord "));
  EXPECT_STREQ(text(GL_PROGRAM_ERROR_STRING_ARB), "");
  // Fewer capability bits give a higher version here: both bits 1.1, 0x400 alone 1.2, none 1.3.
  for (const auto& [capabilities, version] : {std::pair{0x600, "1.1.0000"}, {0x400, "1.2.0000"}, {0, "1.3.0000"}}) {
    Driver().Capabilities = capabilities;
    EXPECT_STREQ(text(GL_VERSION), version);
  }
  EXPECT_EQ(text(GL_EXTENSIONS + 1), nullptr);
  EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
}

}  // namespace
}  // namespace zrv::gl
