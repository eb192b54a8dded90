/*
 * Checks the commands that set single pieces of state: which hooks they queue, which arguments
 * they refuse and what value they store. Most tests issue a command and read the context's state
 * directly, since clamping, rounding and packing cannot be seen from the call. The capability
 * tests go through glEnable, glDisable and glIsEnabled, and also cover enables whose effect
 * depends on other state, such as a fragment program, the active stream or the number of vertex
 * units.
 */
#include <functional>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/core/state/fragment_ops.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/alpha_test_table.h"
#include "opengl/state/array_state.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/line_state.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/program_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_blend_state.h"
#include "tests/support/core_fixture.h"

namespace zrv::gl {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Setters = test::CoreFixture;

// Each row runs its command three times: inside a primitive, where it is refused, then outside,
// where it must queue exactly the listed hooks in that order, and once more with the same value,
// which must queue nothing. A row therefore has to set something other than the initial value,
// which is why multisampling is disabled rather than enabled.
TEST_F(Setters, ASetterQueuesItsHooksOnlyForANewValueOutsideAPrimitive) {
  const std::pair<std::function<void()>, std::vector<std::string>> cases[] = {
      {[&] { glAlphaFunc(GL_LESS, 2); }, {"UpdateAlphaTest"}},
      {[&] { glDepthFunc(GL_GREATER); }, {"UpdateDepthState"}},
      {[&] { glBlendFunc(GL_SRC_ALPHA_SATURATE, GL_ONE); }, {"UpdateBlendState"}},
      {[&] { glColorMask(1, 0, 1, 0); }, {"UpdateColorMask"}},
      {[&] { glCullFace(GL_FRONT); }, {"UpdatePolygonState", "UpdateCullStateTcl"}},
      {[&] { glFrontFace(GL_CW); }, {"UpdateCullStateTcl", "UpdatePolygonState"}},
      {[&] { glLineStipple(1000, 0xF0F0); }, {"UpdateLineState"}},
      {[&] { glPointSize(3); }, {"UpdatePointState"}},
      {[&] { glScissor(1, 2, 3, 4); }, {"UpdateScissor"}},
      {[&] { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1); }, {"UpdateTclLighting"}},
      {[&] { glEnable(GL_BLEND); }, {"UpdateBlendState"}},
      {[&] { glEnable(GL_CLIP_PLANE5); }, {"UpdateClipPlanes"}},
      {[&] { glEnable(GL_LIGHTING); }, {"UpdateTclLighting", "UpdateMaterialState", "FlushTclState"}},
      {[&] { glEnable(GL_FOG); }, {"UpdateFogStateTcl", "UpdateTclLighting"}},
      {[&] { glEnable(GL_TEXTURE_CUBE_MAP); }, {"UpdateTclLighting", "UpdateTextureState"}},
      {[&] { glDisable(GL_MULTISAMPLE); }, {"UpdateMultisampleState"}},
  };
  for (const auto& [set, hooks] : cases) {
    SCOPED_TRACE(hooks.front());
    ctx().validation->BeginMode = BeginState::kInsidePrimitive;
    set();
    EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);

    ForgetMarks();
    set();
    EXPECT_THAT(RunQueuedHooks(), ElementsAreArray(hooks));
    set();
    // A queued change would have moved this away from kOutside, so the repeated value was
    // recognized as no change.
    EXPECT_EQ(ctx().validation->BeginMode, BeginState::kOutside);
  }
}

// Many of the values lie just past a valid range or are valid elsewhere: GL_LIGHT0 + 8 follows the
// last of eight lights, and GL_SRC_ALPHA_SATURATE is accepted as a source factor but not as a
// destination. Vector parameters such as the fog color are refused by the scalar commands.
TEST_F(Setters, BadArgumentsAreRefused) {
  ExpectRefused(GL_INVALID_ENUM, [&] { glAlphaFunc(GL_ALWAYS + 1, 0.5f); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glStencilOp(GL_ZERO, GL_ZERO, GL_ONE); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glBlendFunc(GL_ONE, GL_SRC_ALPHA_SATURATE); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glBlendEquationEXT(GL_BLEND_EQUATION); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glPolygonMode(GL_TRUE, GL_POINT); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glFogf(GL_FOG_COLOR, 1); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glHint(GL_FOG, GL_NICEST); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glEnable(GL_FOG_COORDINATE_ARRAY_EXT); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glEnable(GL_LIGHT0 + 8); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glLineWidth(0); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glFogi(GL_FOG_DENSITY, -1); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glPointParameterfARB(GL_POINT_DISTANCE_ATTENUATION, 1); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glPointParameteriNV(GL_POINT_SPRITE_R_MODE_NV, GL_T); });

  // Units count from zero, so this is the first unit without an image.
  ctx().activeTexture->ActiveTextureUnit = ctx().textureUnitCounts->MaxTextureImageUnits;
  ExpectRefused(GL_INVALID_OPERATION, [&] { glEnable(GL_TEXTURE_2D); });

  // Blending with a constant color or with GL_MIN is refused for this generation, the first as an
  // unknown enum and the second as an operation.
  ctx().generation = 1;
  ExpectRefused(GL_INVALID_ENUM, [&] { glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO); });
  ExpectRefused(GL_INVALID_OPERATION, [&] { glBlendEquationEXT(GL_MIN); });
  ctx().patchEnables->offered.Clear(PatchEnable::kPnTriangles);
  ExpectRefused(GL_INVALID_ENUM, [&] { glEnable(GL_PN_TRIANGLES_ZRV); });
}

TEST_F(Setters, ValuesAreClampedAndRounded) {
  // The reference is clamped, 300 to 255, while the mask is cut to its low eight bits, 0x1F0 to
  // 0xF0.
  glStencilFunc(GL_LESS, 300, 0x1F0);
  EXPECT_EQ(ctx().stencil->reference, 255);
  EXPECT_EQ(ctx().stencil->valueMask, 0xF0);

  glBlendColorEXT(2, 0.5f, -1, 0.25f);
  // Alpha sits in the top byte, then red, green and blue. Fractions are cut off: 0.5 * 255 = 127.5
  // gives 0x7F and 0.25 * 255 = 63.75 gives 0x3F, while 2 and -1 clamp to 0xFF and 0.
  EXPECT_EQ(ctx().colorBuffer->blendColorPacked, 0x3FFF7F00u);

  // One call feeds two widths: whole pixels for aliased lines and a finer step for smooth ones.
  glLineWidth(1.4f);
  EXPECT_EQ(ctx().line->aliasedWidth, 1);
  EXPECT_EQ(ctx().line->smoothWidth, 1.375f);
  glPointSize(5000);
  // The aliased size is stored as given, and the smooth size is held to its limit.
  EXPECT_EQ(ctx().point->aliasedSize, 5000);
  EXPECT_EQ(ctx().point->smoothSize, ctx().limits->smoothPointSize.maximum);
  glPointParameteriNV(GL_POINT_SIZE_MAX, 7);
  glPointParameterfARB(GL_POINT_SIZE_MIN, 50);
  // The minimum of 50 is held to the maximum of 7 set just before.
  EXPECT_EQ(ctx().point->minimum.value, 7);

  glFogf(GL_FOG_END, 4);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  // The scale is 1 / (end - start), here 1 / (4 - 0).
  EXPECT_EQ(ctx().fog->linearScale, 0.25f);
  glFogf(GL_FOG_START, 4);
  // With start equal to end the scale is zero, which avoids a division by zero.
  EXPECT_EQ(ctx().fog->linearScale, 0);
  glFogfv(GL_FOG_COLOR, Color{2, 0.5f, -1, 1}.data());
  EXPECT_THAT(ctx().fog->colorBytes, ElementsAre(255, 127, 0));

  ctx().colorModeFormat->indexBits = 8;
  glClearIndex(258.53f);
  // Eight index bits wrap 258.53 to 2.53, and the fraction is then reduced to a coarser step.
  EXPECT_EQ(ctx().colorBuffer->clearIndex, 2.5f);
}

// The two-factor form must set the alpha factors as well, or those of the earlier separate call
// would survive.
TEST_F(Setters, BlendFuncReplacesSeparateAlphaFactors) {
  glBlendFuncSeparateEXT(GL_ONE, GL_ONE, GL_ZERO, GL_ZERO);
  glBlendFunc(GL_ONE, GL_ONE);
  EXPECT_EQ(ctx().colorBuffer->blendFactors, (BlendFactors{GL_ONE, GL_ONE, GL_ONE, GL_ONE}));
}

// The reference 0.5 becomes 127, since 127.5 is cut off. GL_GEQUAL lets the reference itself pass,
// so entries 0 to 126 fail and 127 is the first to pass.
TEST_F(Setters, TheAlphaTableSplitsAtTheReference) {
  glAlphaFunc(GL_GEQUAL, 0.5f);
  CoreBuildAlphaTestTable(ctx());
  EXPECT_THAT(std::span(ctx().alphaTest->passes).first(127), Each(false));
  EXPECT_THAT(std::span(ctx().alphaTest->passes).subspan(127), Each(true));
}

TEST_F(Setters, TheStippleIsUnpackedUnderThePixelStoreState) {
  // A row of 40 pixels takes 5 bytes, padded to 8 by the alignment, so skipping one row starts at
  // byte 8. Skipping 3 pixels with the lowest bit first makes bit 3 of that byte the first pixel.
  ctx().pixel->unpack = {.lsbFirst = true, .rowLength = 40, .skipRows = 1, .skipPixels = 3, .alignment = 8};
  // The last row starts at 32 * 8, and its last pixel is number 3 + 31 = 34, bit 2 of the fifth
  // byte. The buffer ends right there.
  std::vector<GLubyte> bitmap(32 * 8 + 5);
  bitmap[8] = 0x0F;      // the first pixel, and three before it
  bitmap.back() = 0x04;  // the last pixel
  // Three of the four bits in 0x0F are skipped, so the first row keeps one bit, at the top of the
  // word.
  glPolygonStipple(bitmap.data());
  EXPECT_EQ(ctx().polygonStipple->rows.front(), 0x80000000u);
  EXPECT_EQ(ctx().polygonStipple->rows.back(), 1u);
}

// Finds the capabilities by trying every 16-bit name and keeping those glDisable accepts. The
// sweep also leaves them all off, including those that start enabled, so the second half can turn
// on one at a time and expect every other to read as off. Two names sharing a bit would fail.
TEST_F(Setters, EachCapabilityHasABitOfItsOwn) {
  ctx().rasterPathSettings->curvettaMode = true;
  std::vector<GLenum> capabilities;
  for (GLenum name = 0; name <= 0xFFFF; ++name) {
    glDisable(name);
    if (TakeError() == GL_NO_ERROR && name != GL_OCCLUSION_TEST_HP) capabilities.push_back(name);
  }
  EXPECT_EQ(capabilities.size(), 85u);

  for (GLenum enabled : capabilities) {
    glEnable(enabled);
    for (GLenum name : capabilities) EXPECT_EQ(glIsEnabled(name), name == enabled) << std::hex << enabled;
    glDisable(enabled);
  }
}

// A fragment program hides the fixed enables without losing them: enabling fog under it queues no
// hook, and the 2D texture bit is missing from the unit's word while coordinate generation stays.
// Disabling the program has to bring both back with no further glEnable.
TEST_F(Setters, AFragmentProgramSuspendsFixedFogAndTexturing) {
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  glEnable(GL_TEXTURE_2D);
  ForgetMarks();
  glEnable(GL_FOG);
  EXPECT_THAT(RunQueuedHooks(), IsEmpty());
  EXPECT_EQ(ctx().textureEnables->TexCoordUnitEnables[0], UnitEnable::kGenS);

  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  EXPECT_EQ(ctx().textureEnables->TexCoordUnitEnables[0], Flags(UnitEnable::kGenS, UnitEnable::kTexture2D));
  EXPECT_TRUE(ctx().features->RasterFeatureWord.Has(RasterFeature::kFog));
}

TEST_F(Setters, ClientArraysFollowTheActiveStreamAndUnit) {
  ctx().arrays->ClientActiveVertexStream = 1;
  ctx().arrays->ClientActiveTexture = 2;
  ctx().vertexBlend->VertexUnitCount = 2;
  for (GLenum array : {GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_WEIGHT_ARRAY_ARB}) glEnableClientState(array);
  // The weight array accounts for 0x3000, one bit for each of the two vertex units; the normal and
  // texture coordinate arrays give the other two bits.
  EXPECT_EQ(ctx().arrays->EnabledArrays, 0x3048u);

  ctx().vertexBlend->VertexUnitCount = 1;
  // Both weight bits must go although the unit count is now 1, or a stale bit would remain set.
  glDisableClientState(GL_WEIGHT_ARRAY_ARB);
  EXPECT_EQ(ctx().arrays->EnabledArrays, 0x48u);
}

}  // namespace
}  // namespace zrv::gl
