// GL state through the fourth generation's state hooks into the words of a context's main state set.
#include "opengl/layers/g4/state/state_hooks.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>

#include "opengl/context/context.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/registers.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/state/surface_hooks.h"
#include "opengl/layers/g4/texture/texture_hooks.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/polygon_stipple_state.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/window_mapping.h"
#include "tests/opengl/lwp/lwp_client.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// Each test sets GL state by calls or by writing the core's fields, runs the matching hook by
// hand, and reads the result back as words of the main state set. The hooks take only the context,
// so the fixture puts its own layer state, with a fresh state set, into the context for the length
// of a test and puts the earlier one back afterwards. A change of GL state shows in the words only
// after the next call of its hook.
class G4StateHooks : public GlTest {
 protected:
  void SetUp() override {
    lwp = LwpCreateContext(nullptr, client.record(), LWP_CLIENT_VERSION);
    ASSERT_NE(lwp, nullptr);
    state.stateSet = LwpCreateStateSet(lwp, g4::kMainSetKind);
    ASSERT_NE(state.stateSet, nullptr);
    // The slot is an untyped pointer, so the cast decides which address goes into it. A reader
    // that takes it as HwLayerState needs the address of that base, which need not be the address
    // of the whole object.
    previous = std::exchange(ctx().layerState, static_cast<HwLayerState*>(&state));
    // This has to come after the exchange: it is given only the context and reaches the state set
    // through the layer state.
    G4InitStateSet(ctx());
  }
  void TearDown() override {
    // The layer state is a member of the fixture and ends with it, so the context must not keep
    // pointing to it.
    ctx().layerState = previous;
    EXPECT_EQ(LwpDestroyContext(lwp), LWP_OK);
  }

  uint32_t Word(uint32_t number) const { return G4GetStateWord(*state.stateSet, number); }
  // The words from `first` on as the describer names them, one a line.
  std::string Listing(uint32_t first, uint32_t count) const {
    std::string text;
    for (uint32_t w = first; w < first + count; ++w) text.append(g4::Describe({w, Word(w)}).View()).append("\n");
    return text;
  }
  // A float word holds the bits of the number. 1.0f is stored as 0x3F800000, which an ordinary
  // conversion would turn into 1065353216.
  float Float(uint32_t number) const { return std::bit_cast<float>(Word(number)); }

  LwpTestClient client;
  LwpContext* lwp = nullptr;
  G4ContextState state;
  void* previous = nullptr;
};

TEST_F(G4StateHooks, TheMainSetStartsWithTheDefaultsAndItsOwnWords) {
  for (uint32_t w = lwp_word::kPipelineOn; w < lwp_word::kPipelineOn + 6; ++w) EXPECT_EQ(Word(w), 1u) << w;
  EXPECT_EQ(Word(lwp_word::kWindowCoordinatesX), 0u);
  EXPECT_EQ(Word(lwp_word::kViewportTransform), 1u);
  EXPECT_EQ(Word(lwp_word::kDepthFunction), 7u);
  EXPECT_EQ(Word(lwp_word::kBlendSourceColor), 1u);
  EXPECT_EQ(Float(lwp_word::kWord124 + 3), 1.0f);
  EXPECT_EQ(Word(lwp_word::kWord991), 1u);
  EXPECT_EQ(Word(lwp_word::kRasterOperation), 0xCCu);
}

TEST_F(G4StateHooks, TheBlendWordsReadAsTheBlendThatGlAskedFor) {
  glEnable(GL_BLEND);
  // The core keeps source and destination for colour, then source and destination for alpha. The
  // words pair the two sources first, then the two destinations. Four different factors make a
  // mixed-up order show in the listing.
  ctx().colorBuffer->blendFactors = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_DST_ALPHA};
  // The core has a single equation here, which fills both the colour and the alpha word.
  ctx().colorBuffer->blendEquation = GL_FUNC_SUBTRACT;
  ctx().colorBuffer->blendColor = {0.25f, 0.5f, 0.75f, 1.0f};
  G4UpdateBlendState(ctx());
  // The count runs up to the alpha test's switch without including it, so the listing is exactly
  // the eleven blend words.
  EXPECT_EQ(Listing(lwp_word::kBlendEnable, lwp_word::kAlphaTestEnable - lwp_word::kBlendEnable),
            "blend_enable: 1\n"
            "blend_source_color: src_alpha\n"
            "blend_source_alpha: one\n"
            "blend_destination_color: one_minus_src_alpha\n"
            "blend_destination_alpha: dst_alpha\n"
            "blend_equation_color: subtract\n"
            "blend_equation_alpha: subtract\n"
            "blend_color[0]: 0.25\n"
            "blend_color[1]: 0.5\n"
            "blend_color[2]: 0.75\n"
            "blend_color[3]: 1\n");
}

TEST_F(G4StateHooks, BlendingAndTheLogicOperation) {
  glEnable(GL_BLEND);
  // Source times one plus destination times zero is the source itself, so the hook can leave
  // blending off although GL_BLEND is enabled.
  glBlendFunc(GL_ONE, GL_ZERO);
  G4UpdateBlendState(ctx());
  EXPECT_EQ(Word(lwp_word::kBlendEnable), 0u) << "a plain copy blends nothing";

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  ctx().colorBuffer->blendColor = {0.25f, 0.5f, 0.75f, 1.0f};
  G4UpdateBlendState(ctx());
  EXPECT_EQ(Word(lwp_word::kBlendEnable), 1u);
  EXPECT_EQ(Word(lwp_word::kBlendSourceColor), 6u);
  // glBlendFunc gives colour and alpha the same factors, so the source alpha word repeats the 6.
  // The destination colour comes after it.
  EXPECT_EQ(Word(lwp_word::kBlendSourceColor + 1), 6u);
  EXPECT_EQ(Word(lwp_word::kBlendSourceColor + 2), 7u);
  EXPECT_EQ(Float(lwp_word::kBlendColor + 2), 0.75f);

  // GL_BLEND is still enabled here. In GL an enabled logic operation takes the place of blending,
  // so the blend switch must drop to 0 without a glDisable.
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  G4UpdateBlendState(ctx());
  // The operation is a truth table in which the source is 0xCC and the destination 0xAA: 0xCC ^
  // 0xAA = 0x66. A plain copy is the source alone, 0xCC.
  EXPECT_EQ(Word(lwp_word::kRasterOperation), 0x66u);
  EXPECT_EQ(Word(lwp_word::kBlendEnable), 0u);

  // Once the logic operation is off again, the word copies: it does not keep the last operation.
  glDisable(GL_COLOR_LOGIC_OP);
  glDisable(GL_BLEND);
  G4UpdateBlendState(ctx());
  EXPECT_EQ(Word(lwp_word::kRasterOperation), 0xCCu);
}

TEST_F(G4StateHooks, DepthAndStencil) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  G4UpdateDepthState(ctx());
  EXPECT_EQ(Word(lwp_word::kDepthTestEnable), 1u);
  // The codes follow the order of GL's comparison enums from GL_NEVER, 0x200: GL_LEQUAL is 0x203
  // and gives 3, and GL_NOTEQUAL below is 0x205 and gives 5.
  EXPECT_EQ(Word(lwp_word::kDepthFunction), 3u);
  EXPECT_EQ(Word(lwp_word::kDepthWriteEnable), 1u);
  // With both ends of the range at 1 every fragment has depth 1. Under GL_LEQUAL it passes only
  // where 1 is already stored, so a write would change nothing and the hook turns writing off.
  glDepthRange(1.0, 1.0);
  G4UpdateDepthState(ctx());
  EXPECT_EQ(Word(lwp_word::kDepthWriteEnable), 0u);

  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 3, 0xFF);
  // The replace belongs to a failed stencil test, which cannot happen under GL_ALWAYS, so it must
  // not count as a reason to turn the test on.
  glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
  G4UpdateStencilState(ctx());
  EXPECT_EQ(Word(lwp_word::kStencilEnable), 0u) << "a test that always passes and keeps the value does nothing";
  // The depth-fail and depth-pass operations differ, so exchanging their two words would be
  // noticed.
  glStencilOp(GL_KEEP, GL_INCR, GL_REPLACE);
  glStencilFunc(GL_NOTEQUAL, 3, 0x0F);
  G4UpdateStencilState(ctx());
  EXPECT_EQ(Word(lwp_word::kStencilEnable), 1u);
  EXPECT_EQ(Word(lwp_word::kStencilFunction), 5u);
  EXPECT_EQ(Word(lwp_word::kStencilDepthFailOp), 3u);
  EXPECT_EQ(Word(lwp_word::kStencilDepthPassOp), 2u);
  EXPECT_EQ(Word(lwp_word::kStencilReference), 3u);
  EXPECT_EQ(Word(lwp_word::kStencilValueMask), 0x0Fu);
}

TEST_F(G4StateHooks, PolygonsCullingAndOffset) {
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT_AND_BACK);
  G4UpdateCullState(ctx());
  EXPECT_EQ(Word(lwp_word::kCullFront), 1u);
  EXPECT_EQ(Word(lwp_word::kCullBack), 1u);

  // The expected offset units below are for 24 bits of depth. Another depth would make them wrong
  // rather than the hook, so the test stops here.
  ASSERT_EQ(ctx().ancillaryFormat->depthBits, 24);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  G4UpdatePolygonState(ctx());
  EXPECT_EQ(Word(lwp_word::kFrontOffsetEnable), 1u);
  // One unit is the smallest step of a 24-bit depth, 1 / (2^24 - 1), and the word holds the two
  // units already scaled by it.
  EXPECT_EQ(Float(lwp_word::kFrontOffsetUnits), 2.0f * (1.0f / 16777215.0f));
  EXPECT_EQ(Float(lwp_word::kBackOffsetUnits), 2.0f * (1.0f / 16777215.0f));
  EXPECT_EQ(Float(lwp_word::kBackOffsetFactor), 1.5f);

  std::array<GLubyte, 128> pattern{};
  pattern[0] = 0x80;    // row 0, its first pixel
  pattern[127] = 0x01;  // row 31, its last
  glPolygonStipple(pattern.data());
  glEnable(GL_POLYGON_STIPPLE);
  G4UpdatePolygonState(ctx());
  EXPECT_EQ(Word(lwp_word::kPolygonStippleEnable), 1u);
  EXPECT_EQ(Word(lwp_word::kPolygonStipple), ctx().polygonStipple->rows[0]);
  EXPECT_EQ(Word(lwp_word::kPolygonStipple + 31), ctx().polygonStipple->rows[31]);
  // The comparisons above set the words against the core's rows and would also hold if both were
  // empty. This makes sure that the last row really carries its pixel.
  EXPECT_NE(ctx().polygonStipple->rows[31], 0u);

  // Only the back faces become lines. The offset is enabled for filled polygons alone, so it no
  // longer applies to them.
  glPolygonMode(GL_BACK, GL_LINE);
  G4UpdatePolygonState(ctx());
  EXPECT_EQ(Word(lwp_word::kBackOffsetEnable), 0u) << "lines have their own offset switch";
  EXPECT_EQ(Word(lwp_word::kBackPolygonMode), 1u);
  EXPECT_EQ(state.polygonModeNotFill, 1u);
}

TEST_F(G4StateHooks, PointsLinesAndTheSmoothLineSetting) {
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(2.6f);
  G4UpdateLineState(ctx());
  // Enabling GL_LINE_SMOOTH alone does not set the word, and the width is still rounded to a whole
  // number: 2.6 becomes 3.
  EXPECT_EQ(Word(lwp_word::kLineSmooth), 0u);
  EXPECT_EQ(Float(lwp_word::kLineWidth), 3.0f);
  // A line's half width rounds up, as the processor's does.
  glLineWidth(2.5f);
  G4UpdateLineState(ctx());
  // Rounding halves to the even number would give 2 here.
  EXPECT_EQ(Float(lwp_word::kLineWidth), 3.0f);
  glPointSize(2.4f);
  glEnable(GL_POINT_SMOOTH);
  G4UpdatePointState(ctx());
  // A smooth point keeps its fraction, while the square point below is rounded to 2.
  EXPECT_EQ(Float(lwp_word::kPointSize), 2.4f);
  glDisable(GL_POINT_SMOOTH);
  G4UpdatePointState(ctx());
  EXPECT_EQ(Float(lwp_word::kPointSize), 2.0f);
  // A square's half size rounds up, as the processor's does.
  glPointSize(2.5f);
  G4UpdatePointState(ctx());
  EXPECT_EQ(Float(lwp_word::kPointSize), 3.0f);
}

// The box that the core hands over may reach past the surface drawn to: the words end it on the surface's far edges,
// and a box wholly outside keeps no width.
TEST_F(G4StateHooks, TheScissorBoxEndsOnTheSurface) {
  const DrawableBuffer& surface = HwColorBuffer(ctx());
  ASSERT_GT(surface.width, 0);
  auto& bounds = ctx().mapping->WindowScissorBounds;
  const auto place = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The core's bounds are offset by kWindowOrigin, and the words count from the surface's own
    // corner. The lambda adds the origin so that the cases can be written in surface coordinates.
    bounds = {left + kWindowOrigin, top + kWindowOrigin, right + kWindowOrigin, bottom + kWindowOrigin};
    G4UpdateScissor(ctx());
    return std::array<uint32_t, 4>{Word(lwp_word::kScissorLeft), Word(lwp_word::kScissorLeft + 1),
                                   Word(lwp_word::kScissorLeft + 2), Word(lwp_word::kScissorLeft + 3)};
  };
  const auto w = static_cast<uint32_t>(surface.width);
  const auto h = static_cast<uint32_t>(surface.height);
  EXPECT_EQ(place(3, 4, 20, 30), (std::array<uint32_t, 4>{3, 4, 20, 30}));
  // The negative left and top rise to 0, and the right and bottom come back to the width and
  // height.
  EXPECT_EQ(place(-6, -2, surface.width + 1, surface.height + 9), (std::array<uint32_t, 4>{0, 0, w, h}));
  // Cutting the right edge to w would put it before the left edge at w + 5. It is held at the left
  // instead, so the box is empty and its width does not go negative.
  EXPECT_EQ(place(surface.width + 5, 2, surface.width + 9, 8), (std::array<uint32_t, 4>{w + 5, 2, w + 5, 8}))
      << "a box past the right edge keeps its left and draws nothing";
}

// Linear fog is scale + factor x distance, from the end and the ramp's length; a fog that ends where it starts has
// no ramp and gives finite words, not the quotients of zero.
TEST_F(G4StateHooks, FogWordsAndTheLinearRamp) {
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, 1.0f);
  glFogf(GL_FOG_END, 5.0f);
  const GLfloat colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  glFogfv(GL_FOG_COLOR, colour);
  G4UpdateFog(ctx());
  // The ramp is kept in the fixed-function state and not read from the main set. Being a
  // reference, it shows the result of each later update too.
  const FixedFunctionState& program = *ctx().fixedFunction;
  EXPECT_EQ(Word(lwp_word::kFogEnable), 1u);
  EXPECT_EQ(Word(lwp_word::kFogMode), 3u);
  EXPECT_EQ(Float(lwp_word::kFogColor + 2), 0.75f);
  // The ramp is 5 - 1 = 4 long, so the scale is 5 / 4 = 1.25 and the factor -1 / 4 = -0.25.
  // Distance 1 gives 1 and distance 5 gives 0.
  EXPECT_FLOAT_EQ(program.fogScale, 1.25f);
  EXPECT_FLOAT_EQ(program.fogFactor, -0.25f);

  glFogf(GL_FOG_START, 5.0f);
  G4UpdateFog(ctx());
  EXPECT_EQ(program.fogScale, 0.0f);
  EXPECT_EQ(program.fogFactor, 0.0f);

  glFogi(GL_FOG_MODE, GL_EXP2);
  glFogf(GL_FOG_DENSITY, 0.5f);
  G4UpdateFog(ctx());
  EXPECT_EQ(Word(lwp_word::kFogMode), 2u);
  // For GL_EXP2 the factor is the negated square of the density, -(0.5 x 0.5). The step before
  // left it at 0, so the linear ramp's equal value cannot pass for it.
  EXPECT_FLOAT_EQ(program.fogFactor, -0.25f);
  glDisable(GL_FOG);
  G4UpdateFog(ctx());
  EXPECT_EQ(Word(lwp_word::kFogEnable), 0u);
}

// A unit's words come from its texture's record; a unit without a texture only says so.
TEST_F(G4StateHooks, TextureUnitsTakeTheirRecordsWords) {
  TextureObject texture;
  G4TextureData data;
  texture.layerData = &data;
  data.format = 0x100D;
  data.tiled = 1;
  // With a base level of 1, the address, pitch and width must come from entry 1 of the arrays and
  // the next address from entry 2.
  data.baseLevel = 1;
  data.levelSpan = 2;
  data.levelAddress[1] = 0x40000;
  data.levelAddress[2] = 0x50000;
  data.levelWidth[1] = 64;
  data.levelPitchBytes[1] = 256;
  data.wrap = {g4::WrapCode::kRepeat, g4::WrapCode::kClamp, g4::WrapCode::kClampToBorder};
  ctx().unitTextures->unitTexture[2] = &texture;
  // Unit 0 has no texture. Its switch is set by hand first, so that the 0 expected below proves
  // that the hook cleared it.
  G4SetStateWord(*state.stateSet, lwp_word::TextureUnit(0), 1);
  G4UpdateTextureState(ctx());
  const uint32_t w = lwp_word::TextureUnit(2);
  EXPECT_EQ(Word(lwp_word::TextureUnit(0)), 0u);
  EXPECT_EQ(Word(w), 1u);
  EXPECT_EQ(Word(w + lwp_unit_word::kFormat), 0x100Du);
  EXPECT_EQ(Word(w + lwp_unit_word::kAddress), 0x40000u);
  EXPECT_EQ(Word(w + lwp_unit_word::kNextAddress), 0x50000u);
  EXPECT_EQ(Word(w + lwp_unit_word::kPitch), 256u);
  EXPECT_EQ(Word(w + lwp_unit_word::kWidth), 64u);
  EXPECT_EQ(Word(w + lwp_unit_word::kBaseLevel), 1u);
  EXPECT_EQ(Word(w + lwp_unit_word::kLevelSpan), 2u);
  EXPECT_EQ(Word(w + lwp_unit_word::kTiled), 1u);
  EXPECT_EQ(Word(w + lwp_unit_word::kWrap + 1), 4u);
  EXPECT_EQ(Word(w + lwp_unit_word::kWrap + 2), 6u);
  // The texture is local to this test, so the unit must let go of it before it goes out of scope.
  ctx().unitTextures->unitTexture[2] = nullptr;
}

}  // namespace
}  // namespace zrv::test
