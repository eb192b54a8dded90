// glMaterial on the hardware transform path: what reaches the material registers, and what is stored.
#include <GL/gl.h>

#include <array>
#include <bit>
#include <climits>
#include <cmath>

#include "opengl/base/errors.h"
#include "opengl/context/command_prologue.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/material_staging.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/vertex_copy.h"
#include "opengl/layers/g2/draw/material_entries.h"
#include "opengl/state/current_state.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/path_state.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/validation_state.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Calls the glMaterial entry points of the hardware transform in three settings and checks both
// the register words and the stored face materials. The direct forms write packets at once. The
// staged forms either mark the material group for the next validation or, inside a primitive,
// first save the old material for the vertices already staged. The tracking tests go through the
// public GL calls and check that a material following the current colour is up to date at the
// moments it is read.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

class MaterialEntries : public G2Test {
 protected:
  // Returns a reference to the live record, so a test that needs the earlier value has to copy it
  // before the call.
  const MaterialRecord& Material(Face face) { return ctx->faceMaterials->materials[face]; }
};

TEST_F(MaterialEntries, EachColourReachesTheRegistersOfItsFaces) {
  const GLfloat colour[] = {0.1f, 0.2f, 0.3f, 0.4f};
  const uint32_t r = Bits(0.1f), g = Bits(0.2f), b = Bits(0.3f), a = Bits(0.4f);
  struct Case {
    GLenum face, name;
    std::vector<uint32_t> words;
  };
  // Each face has its own block of registers, with ambient and diffuse side by side.
  // GL_AMBIENT_AND_DIFFUSE therefore goes out as one packet of eight words per face, such as
  // 0x708CC for 0x8CC to 0x8D3, while the specular colour drops alpha and takes three.
  const Case cases[] = {
      {GL_FRONT, GL_EMISSION, {0x208C8, r, g, b}},
      {GL_BACK, GL_AMBIENT, {0x208DC, r, g, b}},
      {GL_FRONT, GL_DIFFUSE, {0x308D0, r, g, b, a}},
      {GL_FRONT_AND_BACK, GL_SPECULAR, {0x208D4, r, g, b, 0x208E4, r, g, b}},
      {GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, {0x708CC, r, g, b, a, r, g, b, a, 0x708DC, r, g, b, a, r, g, b, a}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_THAT(Emitted([&] { G2MaterialfvTcl(each.face, each.name, colour); }), ElementsAreArray(each.words));
  }
  EXPECT_THAT(Material(kBackFace).ambient, ElementsAreArray(colour));
  EXPECT_THAT(Material(kBackFace).diffuse, ElementsAreArray(colour));
  EXPECT_THAT(Material(kFrontFace).emission, ElementsAreArray(colour));
  EXPECT_TRUE(Layer().materialWritten);

  Settle();
  // 0x8E3 is the last of the eight words from 0x8DC, the back diffuse alpha, and 0x8C9 is the
  // second word of the front emission.
  EXPECT_EQ(CardFloat(0x8E3), 0.4f);
  EXPECT_EQ(CardFloat(0x8C9), 0.2f);
}

TEST_F(MaterialEntries, IntegerColoursSpanTheWholeRange) {
  const GLint colour[] = {INT_MAX, INT_MIN, 0, INT_MAX};
  const auto words = Emitted([&] { G2MaterialivTcl(GL_FRONT, GL_DIFFUSE, colour); });
  // An ASSERT, because the lines below index into the words and must not run on a shorter result.
  ASSERT_EQ(words.size(), 5u);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(words[1]), 1.0000005f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(words[2]), -1.0000005f);
  EXPECT_FLOAT_EQ(Material(kFrontFace).diffuse[kAlpha], 1.0000005f);
}

// With eight lights, a shininess outside glBegin and glEnd also sends the specular cut-off to each light's constant.
TEST_F(MaterialEntries, ShininessSendsTheSpecularCutoffWhenBothFacesAgree) {
  // The cut-off is the cosine whose power by the shininess is 0.0007. For shininess 10 that is
  // 0.0007^(1/10), about 0.4836.
  const auto cutoff = [](float shininess) { return Bits(static_cast<float>(std::pow(0.0007, 1.0 / shininess))); };
  // The front and back shininess share one packet at 0x902 and 0x903. The count in 0x78883 is 7,
  // which makes eight words, one cut-off per light.
  std::vector<uint32_t> expected = {0x10902, Bits(10), Bits(10), 0x882, 0x10020, 0x78883};
  expected.insert(expected.end(), 8, cutoff(10));
  EXPECT_THAT(Emitted([] { G2MaterialfTcl(GL_FRONT_AND_BACK, GL_SHININESS, 10); }), ElementsAreArray(expected));
  EXPECT_NEAR(Layer().specularCutoff, 0.4836f, 1e-4);

  // Setting the value that both faces already have writes nothing.
  EXPECT_THAT(Emitted([] { G2MaterialfTcl(GL_FRONT_AND_BACK, GL_SHININESS, 10); }), IsEmpty());

  // Only the back's register is written, but the cut-offs are sent again as zeros, because one
  // cut-off cannot serve 10 on the front and 20 on the back.
  expected = {0x903, Bits(20), 0x882, 0x10020, 0x78883};
  expected.insert(expected.end(), 8, 0);  // The faces differ.
  EXPECT_THAT(Emitted([] { G2MaterialiTcl(GL_BACK, GL_SHININESS, 20); }), ElementsAreArray(expected));
  EXPECT_EQ(Material(kFrontFace).shininess, 10.0f);
  EXPECT_EQ(Material(kBackFace).shininess, 20.0f);

  glBegin(GL_TRIANGLES);
  // The faces agree again at 20, yet inside a primitive the shininess goes out alone, without the
  // cut-offs.
  EXPECT_THAT(Emitted([] { G2MaterialfTcl(GL_FRONT, GL_SHININESS, 20); }), ElementsAre(0x902, Bits(20)));
  glEnd();
}

TEST_F(MaterialEntries, BadArgumentsStoreAndWriteNothing) {
  const GLfloat colour[] = {1, 1, 1, 1};
  // The largest shininess that GL accepts is 128.
  const GLfloat big[] = {128.5f};
  struct Case {
    const char* name;
    // The arrays come in as arguments because a lambda stored in a plain function pointer cannot
    // capture them.
    void (*call)(const GLfloat*, const GLfloat*);
    GLenum error;
  };
  // GL_COLOR_INDEXES is the odd one out: it is a valid name and raises no error, but it too must
  // store and write nothing.
  const Case cases[] = {
      {"face", [](const GLfloat* c, const GLfloat*) { G2MaterialfvTcl(GL_LEFT, GL_DIFFUSE, c); }, GL_INVALID_ENUM},
      {"name", [](const GLfloat* c, const GLfloat*) { G2MaterialfvTcl(GL_FRONT, GL_POSITION, c); }, GL_INVALID_ENUM},
      {"scalar colour", [](const GLfloat*, const GLfloat*) { G2MaterialfTcl(GL_FRONT, GL_DIFFUSE, 1); },
       GL_INVALID_ENUM},
      {"shininess", [](const GLfloat*, const GLfloat* b) { G2MaterialfvTcl(GL_FRONT, GL_SHININESS, b); },
       GL_INVALID_VALUE},
      {"negative shininess", [](const GLfloat*, const GLfloat*) { G2MaterialiTcl(GL_BACK, GL_SHININESS, -1); },
       GL_INVALID_VALUE},
      {"colour indexes", [](const GLfloat* c, const GLfloat*) { G2MaterialfvTcl(GL_FRONT, GL_COLOR_INDEXES, c); },
       GL_NO_ERROR},
  };
  // A copy, not a reference, so that the comparison after the loop can show a change.
  const PerFace<MaterialRecord> before = ctx->faceMaterials->materials;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_THAT(Emitted([&] { each.call(colour, big); }), IsEmpty());
    // Reading the error also clears it, so each case sees just its own.
    EXPECT_EQ(glGetError(), each.error);
  }
  EXPECT_EQ(ctx->faceMaterials->materials, before);
  EXPECT_FALSE(Layer().materialWritten);
}

// The forms for layers that stage vertices write nothing: outside a primitive they mark the group, whose hook writes
// the material; inside one, the vertices staged before the change keep the material they had.
class StagedMaterialEntries : public MaterialEntries {
 protected:
  // Set in the constructor, which GoogleTest runs before SetUp.
  StagedMaterialEntries() { hardwareTransform = true; }
};

// Does no work; the test below follows its address through the staging state.
void CopyNothing(GlContext&, const CurrentAttributes&, Vec4&) {}

TEST_F(StagedMaterialEntries, OutsideAPrimitiveTheGroupIsMarkedAndItsHookWritesTheMaterial) {
  const GLfloat red[] = {1, 0, 0, 1};
  EXPECT_THAT(Emitted([&] { HwMaterialfv(GL_FRONT, GL_DIFFUSE, red); }), IsEmpty());
  EXPECT_THAT(Material(kFrontFace).diffuse, ElementsAreArray(red));
  EXPECT_TRUE(ctx->dirty->DirtyA.Has(DirtyBitA::kMaterial));
  EXPECT_EQ(Hw(*ctx).staging->materialChanges, uint32_t(MaterialChange::kDiffuse));
  HwMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 20);
  EXPECT_EQ(Material(kBackFace).shininess, 20.0f);

  // Validation runs the hook of the marked group. The front packet holds its header, four ambient
  // words and then four diffuse words, so the red diffuse colour is at offsets 5 to 8.
  const auto words = Emitted([&] { CoreValidateIfPending(*ctx); });
  const auto front = std::ranges::find(words, 0x708CCu);
  ASSERT_NE(front, words.end());
  EXPECT_THAT(std::vector(front + 5, front + 9), ElementsAre(Bits(1), 0u, 0u, Bits(1)));
  // The hook clears the change mask, so a later validation does not take the same change for a new
  // one.
  EXPECT_EQ(Hw(*ctx).staging->materialChanges, 0u);

  HwMaterialf(GL_FRONT, GL_SHININESS, 128.5f);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
  HwMaterialfv(GL_FRONT, GL_POSITION, red);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
}

TEST_F(StagedMaterialEntries, InsideALitPrimitiveTheStagedVerticesKeepTheMaterialTheyHad) {
  glEnable(GL_LIGHTING);
  // Settles the lighting change before the open primitive is set up by hand, so that
  // materialChanges starts from zero.
  CoreValidateIfPending(*ctx);
  const Color ambient = Material(kFrontFace).ambient;
  ctx->validation->BeginMode = BeginState::kInsidePrimitive;
  ctx->staging->vertexCount = 2;
  ctx->staging->copyVertexProc = CopyNothing;
  const GLfloat blue[] = {0, 0, 1, 1};
  HwMaterialfv(GL_FRONT, GL_AMBIENT, blue);
  HwMaterialfv(GL_FRONT, GL_EMISSION, blue);
  const VertexStaging& staging = *Hw(*ctx).staging;
  // Both staged vertices get the ambient colour from before the change, while the live record
  // already holds the blue one.
  for (uint32_t slot : {0u, 1u}) EXPECT_EQ(staging.materials[kFrontFace].ambient[slot], ambient);
  EXPECT_EQ(ctx->staging->copyVertexProc, HwSnapshotFrontMaterial);
  EXPECT_EQ(staging.savedCopyProc, CopyNothing) << "the second change keeps the first one's procedure";
  EXPECT_TRUE(staging.materialSnapshot);
  EXPECT_THAT(Material(kFrontFace).ambient, ElementsAreArray(blue));
  EXPECT_EQ(staging.materialChanges, 0u);
  // Closes the hand-made primitive again, so that nothing after the test finds staged vertices.
  ctx->validation->BeginMode = BeginState::kOutside;
  ctx->staging->vertexCount = 0;
}

// A tracked material takes the current colour when tracking begins. While the card lights, the colours that follow go
// to the vertices only; the material itself is brought up to the current colour where it is read: by glGetMaterial,
// by glPushAttrib, and when glColorMaterial moves on.
class TrackedMaterials : public MaterialEntries {
 protected:
  TrackedMaterials() { hardwareTransform = true; }

  // Starts from zeros, so a parameter with fewer than four values leaves the rest at 0.
  std::array<GLfloat, 4> Got(GLenum face, GLenum name) {
    std::array<GLfloat, 4> got{};
    glGetMaterialfv(face, name, got.data());
    return got;
  }
};

// GL's default tracking is ambient and diffuse on both faces, which is why front and back, ambient
// and diffuse can be read in turn for the same colour.
TEST_F(TrackedMaterials, AreReadAsTheLastColour) {
  glEnable(GL_LIGHTING);
  glColor3f(0.6f, 0.5f, 0.4f);
  glEnable(GL_COLOR_MATERIAL);
  Settle();
  // On the software path the reads below would not exercise the late update.
  ASSERT_FALSE(ctx->path->SoftwareTransformActive);
  EXPECT_THAT(Got(GL_BACK, GL_DIFFUSE), ElementsAre(0.6f, 0.5f, 0.4f, 1.0f)) << "taken when tracking began";
  glColor3f(0.1f, 0.2f, 0.3f);
  EXPECT_THAT(Got(GL_FRONT, GL_DIFFUSE), ElementsAre(0.1f, 0.2f, 0.3f, 1.0f));

  glBegin(GL_TRIANGLES);
  glColor3f(0.4f, 0.5f, 0.6f);
  for (int i = 0; i < 3; ++i) glVertex3f(float(i), float(i % 2), 0);
  glEnd();
  EXPECT_THAT(Got(GL_BACK, GL_AMBIENT), ElementsAre(0.4f, 0.5f, 0.6f, 1.0f));

  glColor3f(0.7f, 0.8f, 0.9f);
  glPushAttrib(GL_LIGHTING_BIT);
  // Moving the tracking has to store 0.7, 0.8, 0.9 in the old materials first; otherwise the front
  // ambient would be left with an older colour.
  glColorMaterial(GL_FRONT, GL_EMISSION);
  glColor3f(0.3f, 0.3f, 0.3f);
  EXPECT_THAT(Got(GL_FRONT, GL_AMBIENT), ElementsAre(0.7f, 0.8f, 0.9f, 1.0f)) << "kept when tracking moved on";
  EXPECT_THAT(Got(GL_FRONT, GL_EMISSION), ElementsAre(0.3f, 0.3f, 0.3f, 1.0f));
  // The pop brings back the tracking choice along with the materials, so the emission returns to
  // its default instead of following the current colour.
  glPopAttrib();
  EXPECT_THAT(Got(GL_FRONT, GL_EMISSION), ElementsAre(0.0f, 0.0f, 0.0f, 1.0f)) << "as pushed";
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace zrv::test
