// What the vertex engine is given besides its lighting: its matrices, its block on each path, the material, the
// point rows and the formats of the arrays.
#include <GL/gl.h>
#include <GL/glext.h>

#include <bit>
#include <optional>

#include "opengl/context/command_prologue.h"
#include "opengl/layers/g2/draw/material_entries.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/path_state.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatNear;
using ::testing::Pointwise;

class EngineState : public G2Test {
 protected:
  EngineState() { hardwareTransform = true; }

  // In a stream of its own: validation may begin one.
  Words Validated() {
    KifFlushCommandBuffer(*ctx);
    return Emitted([&] { CoreValidateIfPending(*ctx); });
  }
  // What the next stream begins with.
  Words NewStream() {
    KifFlushCommandBuffer(*ctx);
    const uint32_t* start = ctx->cursor->CommandBufferStart;
    return Words(start, static_cast<const uint32_t*>(ctx->cursor->CommandWritePointer));
  }

  // The floats last written from a vector slot on, through the port of the vector memory.
  static std::optional<std::vector<float>> Vectors(const Words& words, uint32_t slot) {
    std::optional<std::vector<float>> found;
    for (size_t at = 0; at + 3 < words.size(); ++at) {
      if (words[at] != 0x880 || words[at + 1] != (slot | 0x10000) || (words[at + 2] & 0xFFFF) != 0x8881) continue;
      const size_t count = (words[at + 2] >> 16 & 0x3FFF) + 1;
      if (at + 3 + count > words.size()) continue;
      found.emplace();
      for (size_t i = 0; i < count; ++i) found->push_back(std::bit_cast<float>(words[at + 3 + i]));
    }
    return found;
  }
  static std::optional<Words> Packet(const Words& words, uint32_t header, size_t data) {
    std::optional<Words> found;
    for (size_t at = 0; at + data < words.size(); ++at) {
      if (words[at] == header) found = Words(words.begin() + at + 1, words.begin() + at + 1 + data);
    }
    return found;
  }

  // A matrix as the engine reads it: row by row.
  static std::vector<float> Rows(const GLfloat (&m)[16]) {
    std::vector<float> rows;
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) rows.push_back(m[4 * column + row]);
    }
    return rows;
  }
};

TEST_F(EngineState, TheMatricesReachTheEngineRowByRowAndAgainInEveryStream) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, -3);
  glScalef(2, 2, 2);
  GLfloat modelview[16], projection[16], combined[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glPushMatrix();
  glLoadMatrixf(projection);
  glMultMatrixf(modelview);
  glGetFloatv(GL_MODELVIEW_MATRIX, combined);
  glPopMatrix();
  // The rows of the normals' matrix after a translation and a uniform scale by 2: a scale by 1/2 and nothing else.
  const std::vector<float> normals{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0};

  // One run of vectors from the first: the combined matrix, the modelview, the normals' matrix.
  const auto slice = [](const std::vector<float>& all, size_t first, size_t count) {
    return std::vector(all.begin() + static_cast<ptrdiff_t>(first),
                       all.begin() + static_cast<ptrdiff_t>(first + count));
  };
  for (const Words& words : {Validated(), NewStream()}) {
    const std::vector<float> sent = Vectors(words, 0).value();
    ASSERT_GE(sent.size(), 48u);
    EXPECT_THAT(slice(sent, 0, 16), Pointwise(FloatNear(1e-6f), Rows(combined)));
    EXPECT_THAT(slice(sent, 16, 16), Pointwise(FloatNear(1e-6f), Rows(modelview)));
    // Only the upper three rows matter to a normal.
    EXPECT_THAT(slice(sent, 32, normals.size()), Pointwise(FloatNear(1e-6f), normals));
  }
}

TEST_F(EngineState, LeavingTheEnginesPathSuspendsItsBlockAndComingBackResumesIt) {
  GLfloat buffer[64];
  glFeedbackBuffer(64, GL_3D, buffer);
  glRenderMode(GL_FEEDBACK);
  // The processor takes the depth buffer over from the engine, which ends the stream.
  CoreValidateIfPending(*ctx);
  EXPECT_TRUE(ctx->path->SoftwareTransformActive);
  EXPECT_NE(CardRegister(0x8B0) & 0x800, 0x800u) << "the card has not seen it yet";
  Settle();
  EXPECT_EQ(CardRegister(0x8B0), 0u);
  EXPECT_THAT(NewStream(), ::testing::Not(::testing::Contains(0x108B0u)));

  glRenderMode(GL_RENDER);
  const Words back = Validated();
  EXPECT_FALSE(ctx->path->SoftwareTransformActive);
  const auto block = std::ranges::find(back, 0x108B0u);
  ASSERT_NE(block, back.end());
  EXPECT_EQ(block[1] & 0x800, 0u);
  EXPECT_TRUE(Vectors(back, 0).has_value()) << "and the matrices";
}

TEST_F(EngineState, ALitStreamCarriesBothFacesMaterialAndTheCutoff) {
  glEnable(GL_LIGHTING);
  const GLfloat red[] = {1, 0, 0, 1};
  glMaterialfv(GL_BACK, GL_EMISSION, red);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 10);
  ASSERT_TRUE(Layer().materialWritten);
  CoreValidateIfPending(*ctx);
  const Words words = NewStream();
  EXPECT_FALSE(Layer().materialWritten);
  const uint32_t one = std::bit_cast<uint32_t>(1.0f), zero = 0;
  EXPECT_THAT(Packet(words, 0x208D8, 3).value(), ElementsAre(one, zero, zero));
  // GL's default ambient and diffuse, then the diffuse alpha.
  const Words front = Packet(words, 0x708CC, 8).value();
  EXPECT_FLOAT_EQ(std::bit_cast<float>(front[0]), 0.2f);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(front[4]), 0.8f);
  EXPECT_THAT(Packet(words, 0x10902, 2).value(),
              ElementsAre(std::bit_cast<uint32_t>(10.0f), std::bit_cast<uint32_t>(10.0f)));
  const Words cutoff = Packet(words, 0x78883, 8).value();
  EXPECT_NEAR(std::bit_cast<float>(cutoff[0]), 0.4836f, 1e-4f);
}

// Sprites, whose coordinates run across each point, are the processor's: the engine, which keeps the other
// primitives, is given none of their rows.
TEST_F(EngineState, PointSpritesLeaveTheEngineWithoutTheirRows) {
  glPointSize(4);
  glEnable(GL_POINT_SPRITE_ARB);
  Settle();
  EXPECT_FALSE(ctx->path->SoftwareTransformActive);
  EXPECT_FALSE(Vectors(NewStream(), 0xBC).has_value());
  glDisable(GL_POINT_SPRITE_ARB);
  Settle();
  EXPECT_FALSE(ctx->path->SoftwareTransformActive);
  EXPECT_FALSE(Vectors(NewStream(), 0xBC).has_value());
}

TEST_F(EngineState, TheEnabledArraysAreDescribedInOneListOfFields) {
  static const GLfloat positions[9] = {};
  static const GLubyte colours[12] = {};
  static const GLshort coordinates[12] = {};
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
  glClientActiveTextureARB(GL_TEXTURE1_ARB);
  glTexCoordPointer(3, GL_SHORT, 0, coordinates);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  const Words words = Validated();
  // Position: three floats of attribute 0; colour: four normalised bytes of attribute 10; unit 1's coordinates:
  // three signed shorts of attribute 19, the last field.
  constexpr uint32_t kPosition = 2 | 0 << 8 | 0x4000;
  constexpr uint32_t kColour = 4 | 10 << 8 | 0x8000;
  constexpr uint32_t kCoordinates = 7 | 19 << 8 | 0x4000 | 0x2000;
  EXPECT_THAT(Packet(words, 0x10854, 2).value(), ElementsAre(kPosition | kColour << 16, kCoordinates));
  EXPECT_THAT(Packet(NewStream(), 0x10854, 2).value(), ElementsAre(kPosition | kColour << 16, kCoordinates));
}

}  // namespace
}  // namespace zrv::test
