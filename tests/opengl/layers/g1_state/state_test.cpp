// GL state as the card's registers receive it.
#include "common/fixed_text.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/core/state/validate.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/layers/common/bump_pair.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/state/tcl.h"
#include "opengl/layers/g1/texture/combine.h"
#include "opengl/layers/g1/validate/validate.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/linear_block.h"
#include "opengl/state/path_state.h"
#include "tests/opengl/layers/g1_state/g1_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::StartsWith;

class State : public G1Test {
 protected:
  // Settling here gets the context's initial state out of the way, so that a test sees the effect
  // of its own calls.
  void SetUp() override {
    Start();
    Open();
    Settle();
  }

  static void BindTexture(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 is defined, and GL's default minifying filter wants mipmaps. Without this the
    // texture would be incomplete and texturing would count as off.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
  }
};

TEST_F(State, TheContextDescribesTheChip) {
  EXPECT_THAT(ctx->rendererString->c_str(), StartsWith("Vireo 5200"));
  EXPECT_EQ(ctx->limits->max3DTextureSize, 512);
  EXPECT_EQ(ctx->limits->smoothLineWidth.minimum, 0.5f);
}

// The rows run in order on one context and build on each other: "logic op overrides blending"
// needs the blending that an earlier row enabled, and "both off again" undoes the two.
TEST_F(State, EachSettingReachesItsField) {
  struct Case {
    const char* name;
    void (*set)();
    uint32_t index, mask, expected;
  };
  // The mask picks out the bits a row is about. Scissor rows are flipped and inclusive: in a
  // window 64 high, glScissor(-5, 4, 15, 10) ends at column -5 + 15 - 1 = 9 and at row 63 - 4 =
  // 59. Line width counts sixteenths, so 3 gives 48, and offset units are divided by 2^24 - 1, so
  // 16777215 gives 1.0f.
  const Case cases[] = {
      {"alpha test", [] { glEnable(GL_ALPHA_TEST), glAlphaFunc(GL_GEQUAL, 1); }, 0x705, 0x7FF, 0x4FF},
      {"depth", [] { glEnable(GL_DEPTH_TEST), glDepthFunc(GL_GREATER); }, 0x70B, 0x4000007F, 0x40000052},
      {"equal depth is not written", [] { glDepthFunc(GL_EQUAL); }, 0x70B, 0x40000070, 0x30},
      {"stencil", [] { glEnable(GL_STENCIL_TEST), glStencilOp(GL_ZERO, GL_INCR, GL_INVERT); }, 0x70B, 0x7777000,
       0x5317000},
      {"stencil values", [] { glStencilFunc(GL_LESS, 3, 0x7F), glStencilMask(0x0F); }, 0x75F, ~0u, 0x0F7F0003},
      {"blend", [] { glEnable(GL_BLEND), glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA); }, 0x708, ~0u, 36 << 16 | 38 << 24},
      {"logic op", [] { glEnable(GL_COLOR_LOGIC_OP), glLogicOp(GL_AND_REVERSE); }, 0x760, 0xF00, 0x400},
      {"logic op overrides blending", [] { glLogicOp(GL_OR); }, 0x70F, 0x41, 0x40},
      {"both off again", [] { glDisable(GL_COLOR_LOGIC_OP), glDisable(GL_BLEND); }, 0x70F, 0x41, 0},
      {"colour mask", [] { glColorMask(1, 0, 1, 0); }, 0x761, ~0u, 0x00FF00FF},
      {"flat shading", [] { glShadeModel(GL_FLAT); }, 0x713, 0x3F00, 0x1500},
      {"culling", [] { glEnable(GL_CULL_FACE); }, 0x713, 0x1F, 0x19},
      {"winding", [] { glFrontFace(GL_CW), glCullFace(GL_FRONT); }, 0x713, 0x1F, 0x06},
      {"line width", [] { glLineWidth(3); }, 0x76E, 0x3FF, 48},
      {"solid stipple", [] { glEnable(GL_LINE_STIPPLE); }, 0x70E, 0x4, 0},
      {"line stipple", [] { glLineStipple(3, 0x0F0F); }, 0x734, ~0u, 0x20030F0F},
      {"offset", [] { glEnable(GL_POLYGON_OFFSET_FILL), glPolygonOffset(2, 16777215); }, 0x76D, ~0u, 0x3F800000},
      {"scissor", [] { glEnable(GL_SCISSOR_TEST), glScissor(-5, 4, 15, 10); }, 0x711, ~0u, 59 << 16 | 9},
      {"empty scissor", [] { glScissor(0, 64, 0, 0); }, 0x711, ~0u, 0},
  };
  for (const Case& each : cases) {
    each.set();
    Settle();
    EXPECT_EQ(CardRegister(each.index) & each.mask, each.expected) << each.name;
  }
}

// With this blend function a fragment of zero alpha leaves the colour as it was, so an alpha test
// can drop it unseen. Once depth is written the same fragment would still change the depth buffer,
// so the hidden test has to go.
TEST_F(State, OrdinaryBlendingBringsAHiddenAlphaTestUnlessDepthIsWritten) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Settle();
  EXPECT_TRUE(CardRegister(0x70E) & 1 << 23);
  EXPECT_EQ(CardRegister(0x705), 0x500u);
  glEnable(GL_DEPTH_TEST);
  Settle();
  EXPECT_FALSE(CardRegister(0x70E) & 1 << 23);
}

TEST_F(State, EveryStreamRestoresWhatOtherClientsOverwrite) {
  BindTexture(1);
  for (const GLenum feature : {GL_POLYGON_STIPPLE, GL_STENCIL_TEST, GL_COLOR_LOGIC_OP, GL_POLYGON_OFFSET_FILL}) {
    glEnable(feature);
  }
  glPolygonOffset(1, 1);
  glLineWidth(2);
  glColorMask(1, 0, 0, 0);
  Settle();
  std::map<uint32_t, uint32_t> before;
  for (const uint32_t index :
       {0x709, 0x70E, 0x710, 0x711, 0x715, 0x717, 0x718, 0x733, 0x75F, 0x760, 0x761, 0x766, 0x76C, 0x76E}) {
    // Stored gives a reference to the register itself: the exchange saves the settled value and
    // puts 0xBAD in its place, as another client of the card might.
    before[index] = std::exchange(machine().adapter().chip().Stored(index), 0xBAD);
  }
  // The filler word sets no GL state and nothing here is marked as changed, so the right values
  // can return only through what accompanies a new stream.
  StreamWriter(*ctx).Put(kFillerWord);
  glFinish();
  for (const auto& [index, value] : before) EXPECT_EQ(CardRegister(index), value) << std::hex << index;
}

// The write position must be a multiple of 16 from the start of the buffer after the dirty state
// is out, whatever number of registers that took.
TEST_F(State, TheDirtyStateEndsOnABurst) {
  G1EmitDirtyState(*ctx);
  EXPECT_EQ((ctx->cursor->CommandWritePointer - ctx->cursor->CommandBufferStart) % 16, 0);
}

// The columns follow the order of formats. An alpha-only texture has the same colour word in each
// mode, and the formats without alpha, GL_RGB and GL_LUMINANCE, the same alpha word, because GL
// passes the incoming value through there. GL_DECAL is defined for GL_RGB and GL_RGBA alone, and
// the other columns pass through as well.
TEST(Combiners, TheClassicEnvironmentsHaveTheirWords) {
  const GLenum formats[] = {GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY};
  const struct {
    GLenum mode;
    uint32_t color[6], alpha[6];
  } rows[] = {
      {GL_MODULATE, {0x800, 0x142, 0x142, 0x142, 0x142, 0x142}, {0x51, 0x100, 0x51, 0x100, 0x51, 0x51}},
      {GL_DECAL, {0x800, 0x2800, 0xC2D42, 0x800, 0x800, 0x800}, {0x100, 0x100, 0x100, 0x100, 0x100, 0x100}},
      {GL_BLEND, {0x800, 0xC2902, 0xC2902, 0xC2902, 0xC2902, 0xC2902}, {0x51, 0x100, 0x51, 0x100, 0x51, 0xC0541}},
      {GL_REPLACE, {0x800, 0x2800, 0x2800, 0x2800, 0x2800, 0x2800}, {0x500, 0x100, 0x500, 0x100, 0x500, 0x500}},
      {GL_ADD, {0x800, 0x12802, 0x12802, 0x12802, 0x12802, 0x12802}, {0x51, 0x100, 0x51, 0x100, 0x51, 0x10501}},
  };
  for (const auto& row : rows) {
    for (size_t i = 0; i < std::size(formats); ++i) {
      const g1::CombineWords words = G1EnvironmentWords(row.mode, formats[i], 0);
      EXPECT_EQ(words.color, 0x800000 | row.color[i]) << row.mode << ' ' << i;
      EXPECT_EQ(words.alpha, 0x800000 | row.alpha[i]) << row.mode << ' ' << i;
    }
  }
  // The last argument moves the texture source within the word: for 2 instead of 0, modulate goes
  // from 0x142 to 0x1C2 in colour and from 0x51 to 0x71 in alpha.
  EXPECT_EQ(G1EnvironmentWords(GL_MODULATE, GL_RGBA, 2).color, 0x8001C2u);
  EXPECT_EQ(G1EnvironmentWords(GL_MODULATE, GL_RGBA, 2).alpha, 0x800071u);
}

// One exponent serves both values, so neither half can be worked out without the other. A pair of
// zeros still packs to a word that is not zero.
TEST(Combiners, BumpPairsShareAnExponent) {
  EXPECT_EQ(PackBumpPair(0, 0), 0x08000000u);
  EXPECT_EQ(PackBumpPair(1, 0), 0x09000000u);
  EXPECT_EQ(PackBumpPair(-0.375f, 0.125f), 0xFD800080u);
}

TEST_F(State, CombineEnvironmentsPlaceTheirArguments) {
  BindTexture(1);
  // Settings stay in force from one call to the next, so each expectation includes those before
  // it. The alpha scale of 2 from the second call, for instance, is still set in the third.
  const auto wordsOf = [&](std::initializer_list<std::pair<GLenum, GLint>> settings) {
    for (const auto& [name, value] : settings) glTexEnvi(GL_TEXTURE_ENV, name, value);
    Settle();
    return Words{CardRegister(0x718), CardRegister(0x719)};
  };
  EXPECT_THAT(wordsOf({{GL_TEXTURE_ENV_MODE, GL_COMBINE}}), ElementsAre(0x80004A, 0x800015));
  EXPECT_THAT(wordsOf({{GL_COMBINE_RGB, GL_SUBTRACT}, {GL_OPERAND1_RGB, GL_ONE_MINUS_SRC_ALPHA}, {GL_ALPHA_SCALE, 2}}),
              ElementsAre(0x870C0A, 0xA00015));
  // Only RGB settings change here, yet the second word changes too, from 0xA00015 to 0xC01015:
  // GL_DOT3_RGBA writes its result to alpha as well.
  EXPECT_THAT(wordsOf({{GL_COMBINE_RGB, GL_DOT3_RGBA}, {GL_OPERAND1_RGB, GL_SRC_COLOR}}),
              ElementsAre(0xD0004A, 0xC01015));
}

TEST_F(State, SomeStatesNeedTheProcessorToTransform) {
  BindTexture(1);
  // Validation comes first so that the choice sees the latest GL calls, and SoftwareRasterPath is
  // cleared so that each question starts from the same value.
  const auto software = [&] {
    CoreValidateIfPending(*ctx);
    ctx->path->SoftwareRasterPath = false;
    return G1SelectTransformPath(*ctx);
  };
  EXPECT_FALSE(software());
  // The wrap mode of T is still GL_REPEAT here. It is the mixture of border and no border that
  // needs the processor: once T is set to the border too, the answer turns back.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  EXPECT_TRUE(software());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  EXPECT_FALSE(software());
  // GL's default minimum is -1000, so even half a level below it counts as a setting of the
  // application's own.
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, -1000.5f);
  EXPECT_TRUE(software());
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  EXPECT_FALSE(software());
  // Two-sided lighting alone stays on the card while both faces have the same material. A back
  // shininess of 5 against the front's 0 makes them differ.
  glMaterialf(GL_BACK, GL_SHININESS, 5);
  EXPECT_TRUE(software());
}

class Transform : public State {
 protected:
  // What some packets load into the constant memories, by the address of the first word.
  static std::map<uint32_t, std::vector<float>> Loads(const Words& words, uint32_t indexRegister = 0x880) {
    std::map<uint32_t, std::vector<float>> loads;
    // The upper half of a header is the number of payload words less one, so a packet takes that
    // number plus two.
    for (size_t at = 0; at < words.size(); at += 2 + (words[at] >> 16)) {
      if (words[at] != indexRegister) continue;
      // An index write is a packet of two words, and the packet after it carries the data: its
      // header is at + 2 and its first value at + 3. Only the low 16 bits of the index are the
      // address. Two loads to one address are joined in one vector.
      auto& load = loads[words[at + 1] & 0xFFFF];
      for (uint32_t i = 0; i <= words[at + 2] >> 16; ++i) load.push_back(std::bit_cast<float>(words[at + 3 + i]));
    }
    return loads;
  }

  // Settles first, so that what is captured comes from the flush, and analyses texture generation
  // before it, since the flush has to know which coordinates are generated.
  auto Matrices() {
    Settle();
    G1AnalyzeTexGen(*ctx);
    return Loads(Emitted([&] { G1FlushTclState(*ctx); }));
  }
};

TEST_F(Transform, OnlyTheMatricesInUseAreSentRowByRow) {
  glTranslatef(1, 2, 3);
  auto loads = Matrices();
  ASSERT_EQ(loads.size(), 1u);
  // Matrices take four vectors each, so this is the fifth slot. GL keeps matrices by column. Sent
  // by row, the translation stands at the end of the first three rows.
  EXPECT_THAT(loads[4 * 4], ElementsAre(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1));

  glEnable(GL_LIGHTING);
  G1(*ctx).derived.eyeSpaceNeeded = true;
  loads = Matrices();
  ASSERT_EQ(loads.size(), 3u);
  // This is the inverse transpose, which normals need: the negated translation is in the last row,
  // not at the row ends.
  EXPECT_THAT(loads[4 * 5], ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1));
}

// S is generated as 2z and T keeps its default plane, y. The texture matrix makes 3s + 5q of S, so
// the first row sent is 0, 0, 6, 5: both steps are folded into one matrix.
TEST_F(Transform, TheTextureMatrixAppliesToGeneratedCoordinates) {
  BindTexture(1);
  const float plane[] = {0, 0, 2, 0};
  for (const GLenum coordinate : {GL_S, GL_T}) glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_S, GL_OBJECT_PLANE, plane);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glMatrixMode(GL_TEXTURE);
  glTranslatef(5, 0, 0);
  glScalef(3, 1, 1);
  // The third row is q's, the engine's third output where it hands one on.
  EXPECT_THAT(Matrices()[0], ElementsAre(0, 0, 6, 5, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1));
  EXPECT_EQ(G1(*ctx).shadow.tcl.textureControl, 0x40011u);

  // S is still object linear. Two modes within one unit do not fit one matrix, and the analysis
  // marks the unit for the general path on the processor.
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
  Matrices();
  const G1UnitAnalysis& unit = G1(*ctx).derived.texGen.units[0];
  EXPECT_TRUE(unit.kind == TexGenKind::kSt && unit.softwareTexGen && unit.genericTexGen);
}

TEST_F(Transform, LightsCarryTheMaterialColoursThatVerticesDoNotGive) {
  const float half[] = {0.5f, 0.5f, 0.5f, 1};
  const float position[] = {1, 2, 3, 1};
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT2);
  glLightfv(GL_LIGHT2, GL_DIFFUSE, half);
  glLightfv(GL_LIGHT2, GL_POSITION, position);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, half);
  // Uploads the lighting anew on each call and picks the block of light 2. A block that was not
  // sent makes at() throw.
  const auto light = [&] {
    Settle();
    return Loads(Emitted([&] { G1UploadTclLighting(*ctx); })).at(64 + 2);
  };
  ASSERT_EQ(light().size(), 23u);
  // Light and material are multiplied before the upload: 0.5 * 0.5 = 0.25. With GL_COLOR_MATERIAL
  // the material's share comes from the vertex, so the light's own 0.5 is sent.
  EXPECT_EQ(light()[4], 0.25f);
  EXPECT_EQ(light()[13], 2.0f);
  glEnable(GL_COLOR_MATERIAL);
  EXPECT_EQ(light()[4], 0.5f);

  G1UpdateLightingStateTcl(*ctx);
  Settle();
  EXPECT_EQ(CardRegister(0x89B) & 0x30003, 0x10001u);
  EXPECT_EQ(CardRegister(0x89D), 0x9u);
}

// The disc has 64 by 64 texels of one byte: the centre is full and the corner empty. Creating it a
// second time keeps the block, as the unchanged handle shows, and freeing it clears the address
// along with the block.
TEST_F(State, TheSmoothPointTextureIsADisc) {
  ASSERT_TRUE(HwCreateSmoothPointTexture(*ctx));
  const LinearBlock* disc = Hw(*ctx).SmoothPointTexture.get();
  EXPECT_EQ(disc->cpuAddress[32 * 64 + 32], std::byte{255});
  EXPECT_EQ(disc->cpuAddress[0], std::byte{0});
  EXPECT_EQ(Hw(*ctx).smoothPointAddress, disc->gpuAddress);
  const uint32_t handle = disc->handle;
  ASSERT_TRUE(HwCreateSmoothPointTexture(*ctx));
  EXPECT_EQ(Hw(*ctx).SmoothPointTexture->handle, handle);

  HwFreeSmoothPointTexture(*ctx);
  EXPECT_EQ(Hw(*ctx).SmoothPointTexture, nullptr);
  EXPECT_EQ(Hw(*ctx).smoothPointAddress, 0u);
}

TEST_F(State, ASmoothPointTextureThatCannotBeMadeLeavesNothingBehind) {
  // Each service fails by itself, so the creation is stopped at different stages. Neither the
  // block nor its address may survive, or a later call would take the texture for an existing one.
  for (const sim::Service service : {sim::Service::kUserAllocation, sim::Service::kKernelAllocation}) {
    SCOPED_TRACE(static_cast<int>(service));
    machine().faults().Fail(service);
    EXPECT_FALSE(HwCreateSmoothPointTexture(*ctx));
    machine().faults().Heal(service);
    EXPECT_EQ(Hw(*ctx).SmoothPointTexture, nullptr);
    EXPECT_EQ(Hw(*ctx).smoothPointAddress, 0u);
  }
  ASSERT_TRUE(HwCreateSmoothPointTexture(*ctx));
  EXPECT_NE(Hw(*ctx).SmoothPointTexture->handle, 0u);
}

}  // namespace
}  // namespace zrv::test
