// What the card's texture units receive from bound textures, and which textured draws stay with the engine.
#include <array>
#include <vector>

#include "opengl/state/path_state.h"
#include "opengl/state/settings.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// Draws small triangles with textures bound to different units, then reads back the card's
// registers, its video memory and the flag that tells which side transformed the vertices.
// MakeTexture leaves its texture bound and enabled on whichever unit is active, and Draw must
// follow before a register or the path is looked at. The path cases are plain functions run
// against the fixture by one parameterised test. AveragedLevels opens its context with a further
// setting and compares one stage word from draw to draw.
constexpr uint32_t kUnit0Filter = 0x715, kUnit0Format = 0x716, kUnit0Address = 0x717;
constexpr uint32_t kPixelControl = 0x70E;
constexpr uint32_t kUnit0On = 0x10;

class TextureUnits : public G2Test {
 protected:
  // The constructor runs before SetUp, so the flag is already set when the fixture starts up.
  TextureUnits() { hardwareTransform = true; }

 public:
  // Works on the active unit and leaves the texture bound and its target enabled there, so callers
  // select the unit first. It is public because the functions in kPathCases call it from outside
  // the class.
  GLuint MakeTexture(GLenum target = GL_TEXTURE_2D, int size = 8) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    // The default minifying filter needs a full chain of levels, and with level 0 alone the
    // texture would be incomplete.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    texels_.resize(size * size);
    // No two texels are equal: the first is 0x01020304, the second 0x02040608, so a shifted or
    // reordered row shows.
    for (size_t i = 0; i < texels_.size(); ++i) texels_[i] = 0x01020304u * static_cast<uint32_t>(i + 1);
    const GLenum image = target == GL_TEXTURE_CUBE_MAP_ARB ? GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB : target;
    // The six cube face targets are consecutive values from positive x, and each face gets the
    // same texels.
    for (GLenum face = 0; face < (target == GL_TEXTURE_CUBE_MAP_ARB ? 6u : 1u); ++face) {
      glTexImage2D(image + face, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels_.data());
    }
    glEnable(target);
    return name;
  }

 protected:
  // A triangle, so that validation chooses the path and the units' words reach the card.
  void Draw() {
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(0, 1);
    glEnd();
    Settle();
  }

  // Meaningful only after a draw, because the path is chosen during validation.
  bool EngineTransforms() const { return !ctx->path->SoftwareTransformActive; }

  // Holds the texels of the latest MakeTexture; a second call overwrites those of the first.
  std::vector<uint32_t> texels_;
};

TEST_F(TextureUnits, ATexturesTexelsAreInVideoMemoryWhereTheFirstUnitLooks) {
  MakeTexture();
  Draw();
  ASSERT_TRUE(EngineTransforms());
  EXPECT_EQ(CardRegister(kPixelControl) & kUnit0On, kUnit0On);
  EXPECT_EQ(CardRegister(kUnit0Format) & 0x1F, 22u) << "four bytes, red first";
  // Sixteen bytes from the start hold the first row's texels, however the level is tiled.
  std::array<uint32_t, 4> row{};
  // The low five bits of the address word are masked off, which leaves an address on a 32-byte
  // boundary.
  ASSERT_TRUE(machine().adapter().chip().ReadMemory(CardRegister(kUnit0Address) & ~0x1Fu, row.data(), 16));
  EXPECT_THAT(row, ::testing::ElementsAreArray(texels_.begin(), texels_.begin() + 4));
}

// Bits 29-27 of the filter word are the t wrap, which a texture of one level keeps.
TEST_F(TextureUnits, ATextureOfOneLevelKeepsItsWrapOfT) {
  MakeTexture();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  Draw();
  constexpr uint32_t kClampToEdge = 2;
  // The shift binds tighter than the mask, so this takes bits 29-27; the next check takes bits
  // 25-23 in the same way.
  EXPECT_EQ(CardRegister(kUnit0Filter) >> 27 & 7, kClampToEdge);
  EXPECT_EQ(CardRegister(kUnit0Filter) >> 23 & 7, 0u) << "s repeats";
}

// Unit 0 has no texture here. The coordinates are set before the first vertex and stay current for
// all three, and the values are exact in binary, so they can be compared for equality. The second
// unit's pair starts at 0x8EC and the third's four registers later, at 0x8F0.
TEST_F(TextureUnits, TheSecondAndThirdUnitsTakeTheirCoordinatesInTheirOwnRegisters) {
  glActiveTextureARB(GL_TEXTURE1_ARB);
  MakeTexture();
  glActiveTextureARB(GL_TEXTURE2_ARB);
  MakeTexture();
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glBegin(GL_TRIANGLES);
  glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.25f, 0.75f);
  glMultiTexCoord2fARB(GL_TEXTURE2_ARB, 0.5f, 0.125f);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(0, 1);
  glEnd();
  Settle();
  ASSERT_TRUE(EngineTransforms());
  EXPECT_EQ(CardFloat(0x8EC), 0.25f);
  EXPECT_EQ(CardFloat(0x8ED), 0.75f);
  EXPECT_EQ(CardFloat(0x8F0), 0.5f);
  EXPECT_EQ(CardFloat(0x8F1), 0.125f);
}

// What the card's units cannot fetch is transformed and drawn on the processor.
struct PathCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and reach the fixture
  // through their argument.
  void (*set)(TextureUnits&);
  bool engine;
};

const PathCase kPathCases[] = {
    {"a plain texture", [](TextureUnits& t) { t.MakeTexture(); }, true},
    {"a cube map", [](TextureUnits& t) { t.MakeTexture(GL_TEXTURE_CUBE_MAP_ARB); }, true},
    {"a cube map filtered across its levels",
     [](TextureUnits& t) {
       t.MakeTexture(GL_TEXTURE_CUBE_MAP_ARB);
       const std::vector<uint32_t> texels(16, 0xFF8040C0u);
       // Completes the chain below the 8 by 8 level 0 with sides 4, 2 and 1 as levels 1 to 3.
       // Sixteen texels are enough for the largest of them, and halving 1 gives 0, which ends the
       // loop.
       for (GLint level = 1, side = 4; side >= 1; ++level, side /= 2) {
         for (GLenum face = 0; face < 6; ++face) {
           glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, level, GL_RGBA8, side, side, 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, texels.data());
         }
       }
       // Set after MakeTexture, which chose GL_NEAREST; this filter is what separates the case
       // from the plain cube map above.
       glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
     },
     false},
    {"a texture on the fourth unit",
     [](TextureUnits& t) {
       glActiveTextureARB(GL_TEXTURE3_ARB);
       t.MakeTexture();
       glActiveTextureARB(GL_TEXTURE0_ARB);
     },
     false},
    {"a texture matrix on the second unit",
     [](TextureUnits& t) {
       glActiveTextureARB(GL_TEXTURE1_ARB);
       t.MakeTexture();
       // The texture matrix belongs to the active unit, so the scale has to come before unit 0 is
       // selected again.
       glMatrixMode(GL_TEXTURE);
       glScalef(2, 2, 1);
       glMatrixMode(GL_MODELVIEW);
       glActiveTextureARB(GL_TEXTURE0_ARB);
     },
     true},
    {"a shader that samples each unit with its own coordinates",
     [](TextureUnits& t) {
       t.MakeTexture();
       glBindFragmentShaderZRV(glGenFragmentShadersZRV(1));
       glBeginFragmentShaderZRV();
       // Register 0 samples with the coordinates of unit 0, its own. The case below differs in
       // naming unit 1 here, and that sends the draw to the processor.
       glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
       glColorFragmentOp2ZRV(GL_MUL_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE,
                             GL_SECONDARY_INTERPOLATOR_ZRV, GL_NONE, GL_NONE);
       glEndFragmentShaderZRV();
       glEnable(GL_FRAGMENT_SHADER_ZRV);
     },
     true},
    {"a shader that samples with another unit's coordinates",
     [](TextureUnits& t) {
       t.MakeTexture();
       glBindFragmentShaderZRV(glGenFragmentShadersZRV(1));
       glBeginFragmentShaderZRV();
       glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE1_ARB, GL_SWIZZLE_STR_ZRV);
       glColorFragmentOp1ZRV(GL_MOV_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE);
       glEndFragmentShaderZRV();
       glEnable(GL_FRAGMENT_SHADER_ZRV);
     },
     false},
};

// A point sprite's corners replace the coordinates of the units that ask for it, and only theirs.
TEST_F(TextureUnits, TheEngineReplacesTheCoordinatesOfTheUnitsThatAskForIt) {
  // The mask spans bits 8 to 13 and unit 1 has bit 9, so a bit set for unit 0, which is textured
  // but does not ask, would fail the comparison too.
  constexpr uint32_t kPointOutputs = 0x8B1, kUnit1Replaced = 1u << 9, kAnyReplaced = 0x3F00;
  MakeTexture();
  glActiveTextureARB(GL_TEXTURE1_ARB);
  MakeTexture();
  // Coordinate replacement is state of the active unit, so this reaches unit 1 alone.
  glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_POINT_SPRITE_ARB);
  Draw();
  EXPECT_EQ(CardRegister(kPointOutputs) & kAnyReplaced, kUnit1Replaced);

  glActiveTextureARB(GL_TEXTURE1_ARB);
  glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_FALSE);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  Draw();
  EXPECT_EQ(CardRegister(kPointOutputs) & kAnyReplaced, 0u);
}

// With the average-colour setting, the units' stage word carries its value while every texture that they sample has
// levels of one average colour, and 0 otherwise.
class AveragedLevels : public TextureUnits {
 protected:
  // Replaces the base SetUp instead of calling it, because both settings have to be in place
  // between Start and Open.
  void SetUp() override {
    Start();
    SetSetting(setting::kFastTcl.name, 1);
    SetSetting(setting::kAverageColors.name, kAveraging);
    Open();
  }

  // A mipmapped texture of one colour, or of a second colour in its smaller levels.
  void MakeMipmapped(bool oneColour) {
    // Level 0 has the same colour in both forms; with oneColour false, the levels of side 4, 2 and
    // 1 take the other one. The default filter stays, so the smaller levels take part in sampling.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    for (int level = 0, size = 8; size > 0; ++level, size /= 2) {
      const std::vector<uint32_t> texels(size * size, level > 0 && !oneColour ? 0xFFFF0000u : 0xFF00FF00u);
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    glEnable(GL_TEXTURE_2D);
  }

  static constexpr uint32_t kAveraging = 21;
  static constexpr uint32_t kStageWord = 0xB3E;
};

// The draws share one context, so each expectation builds on the units left by the step before.
// The word must go to 0 when unit 1 brings differing levels and come back once that unit is off.
TEST_F(AveragedLevels, TheStageWordNeedsEverySampledTextureToAgreeAcrossItsLevels) {
  Draw();
  EXPECT_EQ(CardRegister(kStageWord), kAveraging) << "no texture to disagree";
  MakeMipmapped(true);
  Draw();
  EXPECT_EQ(CardRegister(kStageWord), kAveraging);
  glActiveTextureARB(GL_TEXTURE1_ARB);
  MakeMipmapped(false);
  Draw();
  EXPECT_EQ(CardRegister(kStageWord), 0u) << "the second unit's levels differ";
  // Unit 1 is still active, so this turns off its texture and leaves unit 0 textured.
  glDisable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  Draw();
  EXPECT_EQ(CardRegister(kStageWord), kAveraging) << "the second unit is off";
}

TEST_F(TextureUnits, WithoutTheAverageColourSettingTheStageWordIsZero) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // One level of one colour cannot disagree with itself, so the zero expected below comes from the
  // setting being absent.
  const std::vector<uint32_t> texels(16, 0xFF00FF00u);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  Draw();
  EXPECT_EQ(CardRegister(0xB3E), 0u);
}

class TexturedPaths : public TextureUnits, public ::testing::WithParamInterface<PathCase> {};

TEST_P(TexturedPaths, TheEngineTransformsOnlyWhatTheCardCanDraw) {
  // The case changes only GL state; the draw after it makes the engine choose its path.
  GetParam().set(*this);
  Draw();
  EXPECT_EQ(EngineTransforms(), GetParam().engine) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, TexturedPaths, ::testing::ValuesIn(kPathCases));

}  // namespace
}  // namespace zrv::test
