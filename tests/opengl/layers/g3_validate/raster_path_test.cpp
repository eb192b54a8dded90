// Whether the chip or the software rasteriser draws on a third-generation context, and the vertex layout of the chip.
#include "opengl/layers/g3/validate/raster_path.h"

#include <GL/glext.h>

#include <algorithm>
#include <utility>

#include "opengl/base/empty_proc.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/g3/draw/primitive_class.h"
#include "opengl/layers/g3/programs/instruction_words.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_path_settings.h"
#include "tests/opengl/layers/g3_validate/g3_validate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

// Puts a context into one state after another and asks G3ChooseRasterPath, through Software,
// whether the chip can draw it. Two kinds of answer are tested: state that sends everything to
// software, and primitives that G3PrimitiveNeedsProcessor hands over singly, during which
// PolygonFallback is set and the path turns to software. SetUp starts from a context that the chip
// can draw, so each test shows the effect of the one thing it changes. Many tests write state
// records directly and put them back by hand. The last tests cover the vertex layout that
// G3SelectPrimitivePaths counts for the chip.
class RasterPath : public G3ValidateTest {
 protected:
  void SetUp() override {
    G3ValidateTest::SetUp();
    // Marks every draw buffer as reachable by the engine; without this the choice would be
    // software before a test changed anything.
    drawable().validBuffers = ~0u;
    // Replaces the base fixture's null slot with a recorder, so that a switch to software notes
    // the rectangle it prepares and draws nothing.
    ctx().layerSurfaces->DrawScreenQuad = [](GlContext&, int x, int y, int width, int height) {
      preparations.push_back({x, y, width, height});
    };
    // The list is static and outlives a test, so it starts empty here.
    preparations.clear();
    // The chip samples textures, the emulation's patterns among them, once the layer writes its units' state.
    ctx().hooks->UpdateTextureState = CoreEmptyProc<GlContext&>;
    ctx().path->SoftwareTransformActive = false;
  }
  void TearDown() override {
    for (TextureObject* texture : ctx().unitTextures->unitTexture) {
      // Detaches just the textures that point at this fixture's record, which is a member and not
      // the context's to release. It has to happen before the slots are cleared, since the slots
      // are how the textures are found.
      if (texture != nullptr && texture->memory == &memory_) texture->memory = nullptr;
    }
    ctx().unitTextures->unitTexture = {};
    G3FreePrimitiveEmulationVariants(ctx());
    G3ValidateTest::TearDown();
  }

  // Makes the choice afresh from the current state on every call, so a test can change one thing
  // and ask again. The choice also leaves its result in the context, where the next one finds it.
  bool Software() {
    G3ChooseRasterPath(ctx());
    return ctx().path->SoftwareRasterPath;
  }

  // A texture on the unit that lies in video memory, as the chip needs it.
  TextureObject& BindResidentTexture(uint32_t unit) {
    TextureObject* texture = ctx().textureBindings->defaultTextures[unit][kTexture2D];
    texture->memory = &memory_;
    ctx().unitTextures->unitTexture[unit] = texture;
    // The limit is one past the highest unit in use and is only raised: binding unit 3 makes it at
    // least 4, and binding unit 0 afterwards leaves it there.
    ctx().features->EnabledUnitLimit = std::max(ctx().features->EnabledUnitLimit, unit + 1);
    return *texture;
  }

  // Static because the recorder in SetUp captures nothing and so cannot reach the fixture object.
  inline static std::vector<std::array<int, 4>> preparations;

 private:
  VideoMemoryRecord memory_{.inUse = 1, .handle = 7};
};

TEST_F(RasterPath, TheChipDrawsWhatItCanAndSoftwareTheRest) {
  EXPECT_FALSE(Software());
  std::array<GLuint, 16> names{};
  // GL refuses selection mode until a selection buffer has been given.
  glSelectBuffer(names.size(), names.data());
  glRenderMode(GL_SELECT);
  EXPECT_TRUE(Software());
  glRenderMode(GL_RENDER);
  EXPECT_FALSE(Software());

  TextureObject& texture = BindResidentTexture(1);
  EXPECT_FALSE(Software()) << "The default level-of-detail limits";
  // Any limit narrower than the default -1000 to 1000 counts, even by one. Each limit is put back
  // before the next condition is tried, so that each answer has a single cause.
  texture.minLod = -999.0f;
  EXPECT_TRUE(Software());
  texture.minLod = -1000.0f;
  texture.maxLod = 999.0f;
  EXPECT_TRUE(Software());
  texture.maxLod = 1000.0f;
  texture.memory = nullptr;
  EXPECT_TRUE(Software()) << "A texture outside video memory";
  // Binding again gives the texture its video memory back, so that the missing hook is the one
  // reason left.
  BindResidentTexture(1);
  ctx().hooks->UpdateTextureState = nullptr;
  EXPECT_TRUE(Software()) << "No texture state for the chip's units";
  ctx().hooks->UpdateTextureState = CoreEmptyProc<GlContext&>;
  drawable().validBuffers = 0;
  EXPECT_TRUE(Software()) << "A draw buffer that the engine cannot reach";
}

// The sampler clamps these wraps to the edge and blends no border in, and its anisotropic filter takes texels of its
// own: such textures go to software, while nearest sampling of the same wraps stays on the chip.
TEST_F(RasterPath, TexturesThatTheSamplerCannotFilterAsTheProcessorDoesGoToSoftware) {
  TextureObject& texture = BindResidentTexture(0);
  // Two dimensions make the wrap of the second coordinate count; the end of the test sets one
  // dimension to show the opposite.
  texture.dimensions = 2;
  struct Case {
    GLenum wrapS, wrapT, minFilter, magFilter;
    int32_t anisotropyLog2;
    bool software;
  };
  // What counts is linear filtering within a level, for either filter. GL_NEAREST_MIPMAP_LINEAR
  // blends between levels but takes one texel in each, so the fifth case stays on the chip, while
  // GL_LINEAR_MIPMAP_NEAREST in the third does not. The last case has harmless wraps and goes to
  // software for its anisotropy of 2^3 = 8 alone.
  const Case cases[] = {
      {GL_CLAMP, GL_REPEAT, GL_NEAREST, GL_NEAREST, 0, false},
      {GL_CLAMP, GL_REPEAT, GL_NEAREST, GL_LINEAR, 0, true},
      {GL_REPEAT, GL_CLAMP, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, 0, true},
      {GL_REPEAT, GL_MIRROR_CLAMP_ZRV, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, 0, true},
      {GL_MIRROR_CLAMP_ZRV, GL_REPEAT, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, 0, false},
      {GL_MIRROR_CLAMP_TO_EDGE_ZRV, GL_CLAMP_TO_BORDER, GL_LINEAR, GL_LINEAR, 0, false},
      {GL_REPEAT, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.wrapS << " " << c.wrapT << " " << c.minFilter << " " << c.magFilter
                                    << " " << c.anisotropyLog2);
    texture.wrapS = c.wrapS, texture.wrapT = c.wrapT;
    texture.minFilter = c.minFilter, texture.magFilter = c.magFilter;
    texture.anisotropyLog2 = c.anisotropyLog2;
    EXPECT_EQ(Software(), c.software);
  }
  // A one-dimensional texture reads no second coordinate.
  texture.dimensions = 1;
  // The same GL_CLAMP on the second coordinate would matter with two dimensions if a filter were
  // linear, as in the third case above.
  texture.wrapS = GL_REPEAT, texture.wrapT = GL_CLAMP, texture.anisotropyLog2 = 0;
  EXPECT_FALSE(Software());
}

// The blender holds one pair of factors for colour and alpha and no constant colour: only blends that need more go
// to software, and a logic op, which replaces blending, stays on the chip.
TEST_F(RasterPath, BlendsWithAConstantColourOrAlphaFactorsOfTheirOwnGoToSoftware) {
  BlendFactors& factors = ctx().colorBuffer->blendFactors;
  glEnable(GL_BLEND);
  // Source and destination for colour come first, then the same two for alpha. Equal pairs fit the
  // blender's single pair.
  factors = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  EXPECT_FALSE(Software());
  for (const GLenum factor :
       {GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA}) {
    SCOPED_TRACE(factor);
    // Colour and alpha get the same factors, so that the constant is the only obstacle; it is
    // tried as the source here and as the destination below.
    factors = {factor, GL_ZERO, factor, GL_ZERO};
    EXPECT_TRUE(Software());
    factors = {GL_ONE, factor, GL_ONE, factor};
    EXPECT_TRUE(Software());
  }
  // No constant here: the alpha pair simply differs from the colour pair.
  factors = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO};
  EXPECT_TRUE(Software());
  // Blending is still enabled with the factors that failed just above, so the change of answer is
  // due to the logic op.
  glEnable(GL_COLOR_LOGIC_OP);
  EXPECT_FALSE(Software());
  glDisable(GL_COLOR_LOGIC_OP);
  glDisable(GL_BLEND);
  EXPECT_FALSE(Software());
  factors = {};
}

// Both buffers take each fragment at the same coordinates, which a part of the screen and the window's own buffer
// do not share.
TEST_F(RasterPath, FrontAndBackOfUnlikeTilingOrPlaceAndFloatBuffersThatBlendFogOrTestAlphaGoToSoftware) {
  ASSERT_NE(drawable().frontLeft, nullptr);
  ASSERT_NE(drawable().backLeft, nullptr);
  DrawableBuffer& front = *drawable().frontLeft;
  const auto tiling = drawable().backLeft->tiling;
  const bool frontPrivate = front.isPrivate;
  // Makes the two buffers alike first, whatever the window was given, so that each difference
  // below is the only one.
  front.tiling = tiling;
  front.isPrivate = drawable().backLeft->isPrivate;
  glDrawBuffer(GL_FRONT_AND_BACK);
  // Run by hand, so that the selected buffers match the new glDrawBuffer before the path is
  // chosen.
  ctx().pickers->SelectDrawBuffers(ctx());
  EXPECT_FALSE(Software()) << "Alike";
  // One flipped bit is enough: the tilings have to be equal, not merely of a similar kind.
  front.tiling = tiling ^ 1;
  EXPECT_TRUE(Software()) << "Tiled apart";
  front.tiling = tiling;
  front.isPrivate = !front.isPrivate;
  EXPECT_TRUE(Software()) << "One in the screen, the other the window's own";
  glDrawBuffer(GL_BACK);
  // The front buffer still differs in place, but it is no longer drawn to, so the difference does
  // not count.
  ctx().pickers->SelectDrawBuffers(ctx());
  EXPECT_FALSE(Software()) << "One of them only";
  front.isPrivate = frontPrivate;

  ctx().colorModeFormat->floatColor = true;
  // A float buffer alone stays on the chip. Each feature is turned on by itself and off again, so
  // that the next pass starts from a state the chip can draw.
  for (const GLenum feature : {GL_FOG, GL_ALPHA_TEST, GL_BLEND}) {
    SCOPED_TRACE(feature);
    EXPECT_FALSE(Software());
    glEnable(feature);
    EXPECT_TRUE(Software());
    glDisable(feature);
  }
  ctx().colorModeFormat->floatColor = false;
}

// The window's place moves every buffer of a draw: buffers named one by one must all lie in the screen or all in the
// window's own pixels.
TEST_F(RasterPath, DrawBuffersNamedOneByOneThatLieApartGoToSoftware) {
  ASSERT_NE(drawable().frontLeft, nullptr);
  ASSERT_NE(drawable().backLeft, nullptr);
  DrawableBuffer& front = *drawable().frontLeft;
  const bool frontPrivate = front.isPrivate;
  const GLenum buffers[] = {GL_FRONT_LEFT, GL_BACK_LEFT};
  // Goes through the list call and not GL_FRONT_AND_BACK, since the check has to hold for both
  // ways of naming several buffers.
  glDrawBuffersZRV(2, buffers);
  ctx().pickers->SelectDrawBuffers(ctx());
  front.isPrivate = drawable().backLeft->isPrivate;
  EXPECT_FALSE(Software()) << "Alike";
  front.isPrivate = !front.isPrivate;
  EXPECT_TRUE(Software()) << "One in the screen, the other the window's own";
  // The same array with a count of one names the front left buffer alone, which has nothing to
  // disagree with.
  glDrawBuffersZRV(1, buffers);
  ctx().pickers->SelectDrawBuffers(ctx());
  EXPECT_FALSE(Software()) << "One of them only";
  // Returns to the back buffer before the front's flag is restored, so that the selection no
  // longer involves the changed buffer.
  glDrawBuffer(GL_BACK);
  ctx().pickers->SelectDrawBuffers(ctx());
  front.isPrivate = frontPrivate;
}

// The engine tests each face by its own stencil words, and points and lines by the front's: under stencils apart only
// faces whose back is drawn unfilled, whose edges and corners reach it as lines and points, are handed over, one at a
// time, and only while the stencil test is on.
TEST_F(RasterPath, StencilsOfFacesThatPartHandOverOnlyOutlinedBackFaces) {
  const bool hadStencil = ctx().ancillaryFormat->hasStencil;
  // Declares a stencil buffer whether or not the window has one, as the rules below concern
  // stencilled drawing; the old value is put back at the end.
  ctx().ancillaryFormat->hasStencil = true;
  glEnable(GL_STENCIL_TEST);
  // The back face now inverts where the front keeps, and the next call gives the faces different
  // comparisons as well, so they part in both operation and function.
  glStencilOpSeparateZRV(GL_BACK, GL_KEEP, GL_KEEP, GL_INVERT);
  glStencilFuncSeparateZRV(GL_EQUAL, GL_NOTEQUAL, 1, 0xFF);
  EXPECT_FALSE(Software()) << "Filled faces";
  for (const GLenum mode : {GL_POINTS, GL_LINES, GL_LINE_LOOP, GL_TRIANGLES, GL_QUADS, GL_POLYGON})
    EXPECT_FALSE(G3PrimitiveNeedsProcessor(ctx(), mode)) << mode;
  // An outlined front face reaches the engine as lines, which are tested by the front's words, the
  // right ones for it.
  glPolygonMode(GL_FRONT, GL_LINE);
  EXPECT_FALSE(G3PrimitiveNeedsProcessor(ctx(), GL_TRIANGLES)) << "Only the front outlined";
  // A back face drawn as corners would be tested by the front's words too, which are the wrong
  // ones, so triangles must now be handed over.
  glPolygonMode(GL_BACK, GL_POINT);
  EXPECT_TRUE(G3PrimitiveNeedsProcessor(ctx(), GL_TRIANGLES)) << "The back drawn as corners";
  EXPECT_FALSE(G3PrimitiveNeedsProcessor(ctx(), GL_LINES)) << "Lines face the front";
  EXPECT_FALSE(Software()) << "Before a face is handed over";
  // Set by hand in place of the hand-over. The path turns to software for as long as it is set, so
  // it must be cleared again or everything after the face would stay there.
  ctx().geometry->PolygonFallback = true;
  EXPECT_TRUE(Software()) << "While a handed-over face is drawn";
  ctx().geometry->PolygonFallback = false;
  // The calls without a face set front and back together, which makes the two stencils equal
  // again.
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glStencilFunc(GL_ALWAYS, 0, 0xFF);
  EXPECT_FALSE(G3PrimitiveNeedsProcessor(ctx(), GL_TRIANGLES)) << "Alike again";
  // Parts the faces once more, so that the disabled test below is what keeps the triangles on the
  // chip.
  glStencilFuncSeparateZRV(GL_EQUAL, GL_NOTEQUAL, 1, 0xFF);
  glDisable(GL_STENCIL_TEST);
  EXPECT_FALSE(G3PrimitiveNeedsProcessor(ctx(), GL_TRIANGLES)) << "No stencil test";
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glStencilFunc(GL_ALWAYS, 0, 0xFF);
  ctx().ancillaryFormat->hasStencil = hadStencil;
}

// A multisampled window fades points below the threshold, whose alpha the engine keeps: the points primitives, and
// faces drawn as points, are handed over one at a time, and the lines and filled faces stay.
TEST_F(RasterPath, PointsThatAMultisampledWindowFadesGoToSoftwareAsTheirPoints) {
  // Four samples make the window count as multisampled. The exchange keeps the old count for the
  // end of the test.
  const int32_t hadSamples = std::exchange(ctx().bufferSetFormat->samples, 4);
  // The point size is still the default 1, which lies below this threshold of 4, so points fade.
  glPointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE_EXT, 4);
  EXPECT_FALSE(Software()) << "Before points are handed over";
  EXPECT_TRUE(G3PrimitiveNeedsProcessor(ctx(), GL_POINTS));
  for (const GLenum mode : {GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_QUADS})
    EXPECT_FALSE(G3PrimitiveNeedsProcessor(ctx(), mode)) << mode;
  // One face drawn as points is enough to hand over a filled primitive, because its corners would
  // fade as well.
  glPolygonMode(GL_FRONT, GL_POINT);
  EXPECT_TRUE(G3PrimitiveNeedsProcessor(ctx(), GL_TRIANGLES)) << "Corners drawn as points";
  glPolygonMode(GL_FRONT, GL_FILL);
  ctx().geometry->PolygonFallback = true;
  EXPECT_TRUE(Software()) << "While handed-over points are drawn";
  ctx().geometry->PolygonFallback = false;
  // Fading belongs to multisampling, so points return to the chip although the threshold still
  // exceeds their size.
  glDisable(GL_MULTISAMPLE_ARB);
  EXPECT_FALSE(G3PrimitiveNeedsProcessor(ctx(), GL_POINTS)) << "Multisampling off";
  glEnable(GL_MULTISAMPLE_ARB);
  // 1 is GL's default threshold.
  glPointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE_EXT, 1);
  ctx().bufferSetFormat->samples = hadSamples;
}

// Only points change under sprites whose coordinates run across them: the points primitives, and faces drawn as points,
// are handed over one at a time, and the lines and filled faces stay.
TEST_F(RasterPath, SpritesThatReplaceCoordinatesGoToSoftwareAsTheirPoints) {
  glEnable(GL_POINT_SPRITE_NV);
  // Sprites are enabled, but without a unit that replaces its coordinates every point looks the
  // same on both paths.
  EXPECT_FALSE(G3SpritesNeedProcessor(ctx(), GL_POINTS)) << "No unit replaces its coordinates";
  glTexEnvi(GL_POINT_SPRITE_NV, GL_COORD_REPLACE_NV, GL_TRUE);
  EXPECT_FALSE(Software()) << "Before points are handed over";
  EXPECT_TRUE(G3PrimitiveNeedsProcessor(ctx(), GL_POINTS));
  for (const GLenum mode : {GL_LINES, GL_LINE_LOOP, GL_TRIANGLES, GL_POLYGON})
    EXPECT_FALSE(G3PrimitiveNeedsProcessor(ctx(), mode));
  // Here the back face alone has points, where the multisampling test used the front: either face
  // is enough.
  glPolygonMode(GL_BACK, GL_POINT);
  EXPECT_TRUE(G3PrimitiveNeedsProcessor(ctx(), GL_QUADS)) << "Corners drawn as points";
  glPolygonMode(GL_BACK, GL_FILL);
  ctx().geometry->PolygonFallback = true;
  EXPECT_TRUE(Software()) << "While handed-over points are drawn";
  ctx().geometry->PolygonFallback = false;
  glDisable(GL_POINT_SPRITE_NV);
  EXPECT_FALSE(G3PrimitiveNeedsProcessor(ctx(), GL_POINTS)) << "Sprites off";
  // Coordinate replacement is state of the texture unit and survives the disable above, so it is
  // turned off separately.
  glTexEnvi(GL_POINT_SPRITE_NV, GL_COORD_REPLACE_NV, GL_FALSE);
}

// Eight combiner stages that prepare every argument take 56 instruction slots, and each depth comparison two more:
// with the colour sum and the output copies, three comparisons are more than the chip holds.
TEST_F(RasterPath, ATextureEnvironmentThatMayNotFitTheInstructionSlotsGoesToSoftware) {
  for (uint32_t unit = 0; unit < 8; ++unit) {
    BindResidentTexture(unit).compareMode = GL_NONE;
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Interpolation reads three arguments, and the inverted operands below make each of them need
    // preparing, which brings a stage to its most costly form: 56 / 8 = 7 slots.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_INTERPOLATE);
    for (GLenum operand : {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB})
      glTexEnvi(GL_TEXTURE_ENV, operand, GL_ONE_MINUS_SRC_COLOR);
    for (GLenum operand : {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA})
      glTexEnvi(GL_TEXTURE_ENV, operand, GL_ONE_MINUS_SRC_ALPHA);
  }
  glActiveTextureARB(GL_TEXTURE0_ARB);
  EXPECT_FALSE(Software()) << "eight combiner stages";
  ctx().unitTextures->unitTexture[0]->compareMode = GL_COMPARE_R_TO_TEXTURE;
  ctx().unitTextures->unitTexture[1]->compareMode = GL_COMPARE_R_TO_TEXTURE;
  // 56 + 2 * 2 = 60 slots, with the colour sum and output copies still to be added.
  EXPECT_FALSE(Software()) << "two comparisons";
  ctx().unitTextures->unitTexture[2]->compareMode = GL_COMPARE_R_TO_TEXTURE;
  // The third comparison brings the stages and comparisons to 56 + 3 * 2 = 62.
  EXPECT_TRUE(Software()) << "three comparisons";
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  EXPECT_FALSE(Software()) << "a program does not run the environment";
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  // Drops unit 2's comparison before unit 3 gains one, so that the last check again has three:
  // units 0, 1 and 3.
  ctx().unitTextures->unitTexture[2]->compareMode = GL_NONE;
  glActiveTextureARB(GL_TEXTURE7_ARB);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  ctx().unitTextures->unitTexture[3]->compareMode = GL_COMPARE_R_TO_TEXTURE;
  EXPECT_FALSE(Software()) << "a classic stage in place of a combiner leaves room for a third comparison";
  for (TextureObject* texture : ctx().unitTextures->unitTexture) {
    if (texture != nullptr) texture->compareMode = GL_NONE;
  }
}

TEST_F(RasterPath, OnlyTheFirstSwitchToSoftwarePreparesTheWholeWindowFromItsFirstRow) {
  // Blending into a float buffer is simply a convenient reason for software here.
  ctx().colorModeFormat->floatColor = true;
  glEnable(GL_BLEND);
  EXPECT_TRUE(Software());
  // The second choice finds the context already on the software path and must not prepare the
  // window again, or it would overwrite what software has drawn since.
  EXPECT_TRUE(Software());
  EXPECT_THAT(preparations, ElementsAre(std::array{0, 0, drawable().width, drawable().height}));
  glDisable(GL_BLEND);
  EXPECT_FALSE(Software());
  EXPECT_EQ(preparations.size(), 1u) << "Nothing is prepared on the way back";
}

TEST_F(RasterPath, EmulatedFeaturesNeedAVariantAndAUnit) {
  struct Row {
    GLenum enable;
    bool emulated;
  };
  PixelShaderRecord full{};  // stands in for the shader in force, full to its last ALU slot or not
  // A stipple with every bit set draws a solid line, so it needs no pattern although the feature
  // is enabled.
  glLineStipple(1, 0xFFFF);
  // The flag is also the expected answer wherever the emulation is unavailable: an emulated
  // feature then goes to software, and the solid stipple stays on the chip.
  for (const Row& row : {Row{GL_LINE_STIPPLE, false}, Row{GL_POINT_SMOOTH, true}, Row{GL_POLYGON_STIPPLE, true}}) {
    SCOPED_TRACE(row.enable);
    glEnable(row.enable);
    EXPECT_EQ(Software(), row.emulated) << "Without a variant";
    G3SelectPrimitiveEmulation(ctx());
    EXPECT_FALSE(Software()) << "With one";
    ctx().hooks->UpdateTextureState = nullptr;
    EXPECT_EQ(Software(), row.emulated) << "Without the units' texture state, which samples the pattern";
    ctx().hooks->UpdateTextureState = CoreEmptyProc<GlContext&>;
    // Both flags are needed for the software answer. Once PolygonFallback is cleared below, the
    // active software transform by itself no longer prevents emulation.
    ctx().path->SoftwareTransformActive = true;
    ctx().geometry->PolygonFallback = true;
    EXPECT_EQ(Software(), row.emulated) << "While the processor transforms a primitive that it took over, and no "
                                           "program makes the coordinates";
    ctx().geometry->PolygonFallback = false;
    EXPECT_FALSE(Software()) << "Once the engine can take the transform back";
    ctx().path->SoftwareTransformActive = false;
    PixelShaderRecord*& inForce = G3(ctx()).texEnv->cache.currentPixelShader;
    PixelShaderRecord* const built = std::exchange(inForce, &full);
    // With every slot taken, the lookup of the pattern cannot be added to the shader; a total of 0
    // below leaves it room.
    full.aluTotal = kPixelAluSlots;
    EXPECT_EQ(Software(), row.emulated) << "While the pixel shader has no room for the pattern's lookup";
    full.aluTotal = 0;
    EXPECT_FALSE(Software());
    inForce = built;
    glDisable(row.enable);
    // Selects once more with the feature off, so that the next row starts without a variant, as
    // its first check requires.
    G3SelectPrimitiveEmulation(ctx());
  }
  glEnable(GL_POLYGON_STIPPLE);
  // The polygon stipple is still enabled, but with both faces drawn as lines there is nothing for
  // it to act on.
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  EXPECT_FALSE(g3::EmulatedFeaturesOf(ctx()).Any()) << "No filled polygon is stippled";
  // Unlike 0xFFFF above, this pattern has gaps, so the stipple counts as a feature to emulate.
  glLineStipple(1, 0x0F0F);
  glEnable(GL_LINE_STIPPLE);
  EXPECT_TRUE(g3::EmulatedFeaturesOf(ctx()).lineStipple);
}

TEST_F(RasterPath, SmoothLinesAreEmulatedOnlyOutsideMultisamplingAndWhenTheSettingAsks) {
  glEnable(GL_LINE_SMOOTH);
  ctx().rasterPathSettings->smoothLines = true;
  EXPECT_TRUE(g3::EmulatedFeaturesOf(ctx()).smoothLines);
  ctx().rasterPathSettings->smoothLines = false;
  EXPECT_FALSE(g3::EmulatedFeaturesOf(ctx()).Any()) << "Drawn on the chip unsmoothed";
  EXPECT_FALSE(Software());

  ctx().rasterPathSettings->smoothLines = true;
  // The drawable's setting and the flag of the active colour buffer are set together, and both are
  // put back at the end so that later checks and the teardown see the window as it was made.
  drawable().supersample = {.mode = 3, .enabled = true};
  ctx().surfaces->ActiveColorBuffer->buffer->supersampled = true;
  EXPECT_FALSE(g3::EmulatedFeaturesOf(ctx()).Any()) << "The samples smooth the lines";
  EXPECT_FALSE(Software());
  ctx().surfaces->ActiveColorBuffer->buffer->supersampled = false;
  drawable().supersample = {};
}

// Only the filled polygons that the processor took over: the points and lines of the state stay on the chip.
TEST_F(RasterPath, SmoothPolygonsGoToSoftwareOutsideMultisampling) {
  glEnable(GL_POLYGON_SMOOTH);
  EXPECT_FALSE(Software()) << "Before a filled polygon is handed over";
  // Enabling the smoothing is not enough: the path changes while a face is handed over, which
  // leaves points and lines under the same state on the chip.
  ctx().geometry->PolygonFallback = true;
  EXPECT_TRUE(Software());
  drawable().supersample = {.mode = 3, .enabled = true};
  ctx().surfaces->ActiveColorBuffer->buffer->supersampled = true;
  EXPECT_FALSE(Software()) << "The samples smooth the polygons";
  EXPECT_FALSE(G3SmoothFacesNeedProcessor(ctx(), GL_TRIANGLES));
  ctx().surfaces->ActiveColorBuffer->buffer->supersampled = false;
  drawable().supersample = {};
  EXPECT_TRUE(Software());
  // Every mode that makes filled faces needs the processor, and points and line strips never do.
  for (const GLenum mode : {GL_TRIANGLES, GL_QUAD_STRIP, GL_POLYGON})
    EXPECT_TRUE(G3SmoothFacesNeedProcessor(ctx(), mode));
  for (const GLenum mode : {GL_POINTS, GL_LINE_STRIP}) EXPECT_FALSE(G3SmoothFacesNeedProcessor(ctx(), mode));
  ctx().geometry->PolygonFallback = false;
  // A second way to software, without a handed-over face: with the fast transform off as well, the
  // processor handles every primitive.
  ctx().path->SoftwareTransformActive = true;
  ctx().vertexPathSettings->FastTclEnabled = false;
  EXPECT_TRUE(Software()) << "While the processor transforms every primitive, the polygons among them";
  ctx().vertexPathSettings->FastTclEnabled = true;
  ctx().path->SoftwareTransformActive = false;
  // Puts the fallback back on, so that the outlines below are judged in the state that sent filled
  // faces to software.
  ctx().geometry->PolygonFallback = true;
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  EXPECT_FALSE(G3SmoothFacesNeedProcessor(ctx(), GL_TRIANGLES)) << "Outlines are lines";
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_POLYGON_SMOOTH);
  EXPECT_FALSE(Software());
  ctx().geometry->PolygonFallback = false;
}

// A smooth polygon that the processor draws leaves the stream to the card's primitives: the line after it.
TEST_F(RasterPath, ASmoothPolygonDrawnByTheProcessorLeavesTheStreamToTheLineAfterIt) {
  glEnable(GL_POLYGON_SMOOTH);
  // Records both primitives in one run, so that the words also show that the polygon left no
  // primitive of its own in the stream.
  const Words words = Emitted([&] {
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0), glVertex2f(10, 0), glVertex2f(0, 10);
    glEnd();
    glBegin(GL_LINES);
    glVertex2f(0, 0), glVertex2f(10, 0);
    glEnd();
  });
  EXPECT_EQ(std::ranges::count(words, 0x00000821u), 1) << "one primitive on the card";
  const auto type = std::ranges::find(words, 0x00000821u);
  // The word after the header is read next, so the search must have found one.
  ASSERT_NE(type, words.end());
  EXPECT_EQ(type[1], 2u) << "the line's primitive code";
  EXPECT_EQ(std::ranges::count(words, 0x00010924u), 2) << "the line's two vertices";
  glDisable(GL_POLYGON_SMOOTH);
}

TEST_F(RasterPath, TheLayoutIndexCountsColoursFogAndCoordinateSets) {
  glEnable(GL_LIGHTING);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glEnable(GL_FOG);
  for (uint32_t unit : {0u, 2u, 3u}) BindResidentTexture(unit);
  G3SelectPrimitivePaths(ctx());
  // Sixteen for each coordinate set, with the colours and fog in the four bits below: 3 * 16 + 13
  // = 61.
  EXPECT_EQ(Layer().paths->vertexLayoutIndex, 3u * 16 + 8 + 4 + 1);
  EXPECT_EQ(Layer().paths->texCoordSetCount, 3u);
  // The list is packed: unit 1 has no texture and is skipped, so the third set belongs to unit 3.
  EXPECT_THAT(std::span(Layer().paths->texCoordUnits).first(3), ElementsAre(0, 2, 3));

  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  G3SelectPrimitivePaths(ctx());
  EXPECT_EQ(Layer().paths->vertexLayoutIndex, 3u * 16) << "Nothing but the coordinate sets";
}

TEST_F(RasterPath, TheSoftwarePathLeavesTheLayoutAsTheChipLastHadIt) {
  BindResidentTexture(0);
  G3SelectPrimitivePaths(ctx());
  ASSERT_EQ(Layer().paths->vertexLayoutIndex, 16u);
  // Set by hand instead of through Software. Two textured units would now give 2 * 16 = 32, but
  // the selection keeps the 16 that was computed for the chip.
  ctx().path->SoftwareRasterPath = true;
  BindResidentTexture(1);
  G3SelectPrimitivePaths(ctx());
  EXPECT_EQ(Layer().paths->vertexLayoutIndex, 16u);
}

}  // namespace
}  // namespace zrv::test
