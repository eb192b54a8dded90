/*
 * Checks the state around textures rather than their texels: names and bindings, sharing between
 * contexts, residence, dirty bits, parameters, the unit key words and coordinate generation. The
 * tests change state through GL calls and then look at the context's own records, since much of
 * this has no visible result. Many calls act on the active unit or the bound texture, so the order
 * of activating, binding and setting decides what a test covers. An expected error is taken right
 * after the calls that may raise it, so that it is not blamed on later ones.
 */
#include "opengl/base/current_context.h"
#include "opengl/core/state/validate.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/vertex.h"
#include "opengl/texture/object/texgen.h"
#include "opengl/texture/object/unit_key.h"
#include "tests/opengl/texture/objects/texture_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

using TextureState = TextureTest;

TEST_F(TextureState, ANameKeepsItsFirstTargetUntilItIsDeletedFromEveryUnit) {
  GLuint name = 0;
  glGenTextures(1, &name);
  EXPECT_FALSE(glIsTexture(name));
  // Unit 0 comes last and so stays active for the calls below, while unit 2 keeps a binding that
  // only the deletion can undo.
  for (const GLenum unit : {GL_TEXTURE2, GL_TEXTURE0}) {
    glActiveTextureARB(unit);
    glBindTexture(GL_TEXTURE_2D, name);
  }
  EXPECT_TRUE(glIsTexture(name));
  glBindTexture(GL_TEXTURE_1D, name);
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  EXPECT_EQ(Bound(GL_TEXTURE_1D).name, 0u);

  // Zero and an unused name have to be passed over without an error, which the fixture's
  // destructor would report.
  const GLuint names[] = {0, name, 77};
  glDeleteTextures(3, names);
  EXPECT_FALSE(glIsTexture(name));
  // Compares the whole set of bindings at once, so a unit that still held the deleted texture
  // would show.
  EXPECT_EQ(ctx().textureBindings->boundTextures, ctx().textureBindings->defaultTextures);
  glBindTexture(GL_TEXTURE_1D, name);
  EXPECT_EQ(Bound(GL_TEXTURE_1D).name, name);
}

TEST_F(TextureState, DeletingSomeNamesLeavesTheOtherBindingsInPlace) {
  glActiveTextureARB(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, 4);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 5);
  glActiveTextureARB(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 6);

  // 9 was never used, and 5 comes twice, so its second turn finds nothing left to delete. Unit 0
  // is active, yet the bindings to be undone are in unit 2.
  const GLuint names[] = {9, 5, 4, 5};
  glDeleteTextures(4, names);
  const auto& bound = ctx().textureBindings->boundTextures;
  EXPECT_EQ(bound[2][kTexture2D]->name, 0u);
  EXPECT_EQ(bound[2][kTextureCubeMap]->name, 0u);
  EXPECT_EQ(bound[0][kTexture2D]->name, 6u);
  EXPECT_TRUE(glIsTexture(6));
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
}

TEST_F(TextureState, SharedTexturesOutliveTheContextThatMadeThem) {
  {
    BareContext other;
    IcdShareContextObjects(other.context(), ctx());
    glBindTexture(GL_TEXTURE_2D, 5);
    Fill(0, GL_RGBA8, 1, kOpaqueRed);
  }
  // The other context is gone by now, so this one must be made current before more GL calls. The
  // texels are then reached through the shared name alone.
  IcdSetCurrentContext(&ctx());
  glBindTexture(GL_TEXTURE_2D, 5);
  EXPECT_THAT(Read(), ElementsAre(kOpaqueRed));
}

TEST_F(TextureState, ABindWithoutMemoryChangesNothing) {
  machine().faults().Fail(sim::Service::kUserAllocation);
  glBindTexture(GL_TEXTURE_2D, 5);
  EXPECT_EQ(TakeError(), GL_OUT_OF_MEMORY);
  // A name left bound or recorded here would refer to a texture that was never made.
  EXPECT_EQ(Bound().name, 0u);
  EXPECT_FALSE(glIsTexture(5));
}

TEST_F(TextureState, ResidenceFollowsCompleteness) {
  const GLuint names[] = {1, 2, 3};
  for (const GLuint name : {1, 2}) {
    glBindTexture(GL_TEXTURE_2D, name);
    Fill(0, GL_RGBA8, 2, kOpaqueRed);
  }
  // Applies to texture 2 alone, which is still bound. With one level of a 2x2 image it is now
  // complete, while texture 1 keeps the mipmap filter it started with and is not.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // 9 is neither GL_TRUE nor GL_FALSE, so an entry left unwritten can be told apart. Name 3 has no
  // texture: the call fails there, but the two answers before it have been stored.
  GLboolean resident[3] = {9, 9, 9};
  EXPECT_FALSE(glAreTexturesResident(3, names, resident));
  EXPECT_EQ(TakeError(), GL_INVALID_VALUE);
  EXPECT_THAT(resident, ElementsAre(GL_FALSE, GL_TRUE, 9));
  EXPECT_TRUE(glAreTexturesResident(1, names + 1, resident));
}

TEST_F(TextureState, AChangeThroughOneUnitMarksTheOthersThatSampleTheTexture) {
  glActiveTextureARB(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 5);
  glEnable(GL_TEXTURE_2D);
  glActiveTextureARB(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 5);
  // Clears what the bindings and the enable marked, so that only the Fill counts. Bit 1 is unit 1,
  // which samples the texture; unit 0, through which the change is made, has not enabled it and
  // stays unmarked.
  CoreClearDirtyState(ctx());
  Fill(0, GL_RGBA8, 1, kOpaqueRed);
  EXPECT_EQ(ctx().dirty->DirtyD, 0b10u);
}

TEST_F(TextureState, ParametersAreCheckedAgainstTargetAndForm) {
  // The two forms do not check alike: a maximum level of 1000 passes as an integer but not as a
  // float, and for a base level of 1 on a rectangle it is the other way round. A cube face serves
  // as a target here, and the border colour is refused because it needs the vector form.
  const struct {
    GLenum target, name;
    GLint value;
    GLenum asInteger, asFloat;
  } cases[] = {
      {GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000, GL_NO_ERROR, GL_INVALID_VALUE},
      {GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 13, GL_INVALID_VALUE, GL_INVALID_VALUE},
      {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BASE_LEVEL, 1, GL_INVALID_VALUE, GL_NO_ERROR},
      {GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_REPEAT, GL_INVALID_ENUM, GL_INVALID_ENUM},
      {GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR, GL_INVALID_ENUM, GL_INVALID_ENUM},
      {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_WRAP_R, 0x6081, GL_NO_ERROR, GL_NO_ERROR},
      {GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, 0, GL_INVALID_ENUM, GL_INVALID_ENUM},
      {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LESS, GL_INVALID_ENUM, GL_INVALID_ENUM},
      {GL_FOG, GL_TEXTURE_MAG_FILTER, GL_LINEAR, GL_INVALID_ENUM, GL_INVALID_ENUM},
  };
  for (const auto& row : cases) {
    glTexParameteri(row.target, row.name, row.value);
    EXPECT_EQ(TakeError(), row.asInteger) << &row - cases;
    glTexParameterf(row.target, row.name, row.value);
    EXPECT_EQ(TakeError(), row.asFloat) << &row - cases;
  }
}

TEST_F(TextureState, TheDepthModeConcernsDepthTexturesAloneAndIsPopped) {
  Fill(0, GL_RGBA8, 1, kOpaqueRed);
  glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_ALPHA);
  // The mode is stored but has no effect on a colour image. It counts once the same texture gets a
  // depth image, which is why the pop below ends in kAlpha.
  EXPECT_EQ(Bound().formatClass, TextureFormatClass::kRgba);

  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glPushAttrib(GL_TEXTURE_BIT);
  glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE_ARB, GL_INTENSITY);
  EXPECT_EQ(Bound().formatClass, TextureFormatClass::kIntensity);
  glPopAttrib();
  // The pop has to work out the format class again, not just put the mode back.
  EXPECT_EQ(Bound().formatClass, TextureFormatClass::kAlpha);
}

TEST_F(TextureState, TheKeyWordsFollowTheEnvironment) {
  // A reference into the context, so the later comparisons see the words as the calls below have
  // changed them.
  const auto& state = *ctx().unitKeys;
  EXPECT_EQ(state.unitKeyA[0], 1u << 1 | 1 << 7 | 1 << 11 | 1 << 13 | 1 << 17 | 3 << 26);
  EXPECT_EQ(state.unitKeyB[0], 1u << 3 | 3 << 11 | 1 << 15 | 2 << 23);

  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGBA_EXT);
  glTexEnvf(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE_SUBTRACT_ZRV);
  glTexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 4);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE2);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_FOG);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ZRV, GL_TEXTURE5);
  glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 3);
  // GL keeps the first error, so this also shows that the eight calls before the scale of 3 raised
  // none. GL_FOG passes as an alpha source but not as a colour one, and neither refused call may
  // reach the words compared next.
  EXPECT_EQ(TakeError(), GL_INVALID_VALUE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_FOG);
  EXPECT_EQ(TakeError(), GL_INVALID_ENUM);
  EXPECT_EQ(state.unitKeyA[0], 5u << 1 | 8 << 7 | 1 << 11 | 10 << 13 | 3 << 17 | 6 << 22 | 3 << 26);
  EXPECT_EQ(state.unitKeyB[0], 5u | 1 << 3 | 14 << 7 | 3 << 11 | 1 << 15 | 2 << 23 | 1 << 26);

  // The enable follows the source that is set, even though the dot product in use takes only the
  // first two.
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_SECONDARY_COLOR_ZRVX);
  EXPECT_TRUE(ctx().fragmentInputEnables->Has(FragmentInputEnable::kCombinerSecondaryColor));
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_TEXTURE);
  EXPECT_FALSE(ctx().fragmentInputEnables->Has(FragmentInputEnable::kCombinerSecondaryColor));
}

TEST_F(TextureState, GeneratesEachEnabledCoordinateByItsOwnMode) {
  glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  EXPECT_EQ(TakeError(), GL_INVALID_ENUM);

  glTranslatef(0, 0, -5);
  const GLdouble plane[] = {0, 0, 1, 0};
  // The plane is fixed by the matrix in force now. Under the translation by -5 it becomes {0, 0,
  // 1, 5} in eye space, and loading the identity afterwards does not change it.
  glTexGendv(GL_S, GL_EYE_PLANE, plane);
  glLoadIdentity();
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGenf(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
  for (const GLenum coordinate : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) glEnable(coordinate);

  // S is the plane at the eye position, -2 + 5 = 3. The view direction {0, 0, -1} reflects about
  // the normal to {0, 0.96, 0.28}: R takes its z, and the sphere map gives T as 0.96 / 3.2 + 0.5 =
  // 0.8. Q is not enabled and keeps its 9.
  SwVertex vertex{.normal = {0, 0.6f, 0.8f, 0}, .eye = {0, 0, -2, 1}};
  vertex.texCoord[0] = {9, 9, 9, 9};
  TexGenGeneral(ctx(), vertex);
  EXPECT_THAT(vertex.texCoord[0], Pointwise(FloatNear(1e-4f), Vec4{3, 0.8f, 0.28f, 9}));
}

}  // namespace
}  // namespace zrv::test
