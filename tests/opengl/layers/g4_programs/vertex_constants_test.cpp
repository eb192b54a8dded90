// The constants of the generated vertex programs: rectangle textures take texel coordinates, which the card's
// samplers do not, so their matrices are divided by the texture's size while the constants are computed, and only
// then.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "opengl/context/context.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/lwp/library/state_set.h"
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

class G4VertexConstants : public G4Draw {
 protected:
  bool DrawTriangle() {
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glVertex2f(0.5f, 0);
    glVertex2f(0, 0.5f);
    glEnd();
    return !Drawn().empty();
  }

  bool HasConstant(const Vector& wanted) {
    const LwpConstantBank& bank = G4(ctx()).stateSet->banks[0];
    for (uint32_t i = 0; i < bank.size; ++i) {
      const Vec4& v = bank.data[i];
      if (std::equal(v.begin(), v.end(), wanted.begin())) return true;
    }
    return false;
  }

  void RectangleTexture(GLsizei width, GLsizei height) {
    std::vector<GLubyte> texels(4 * width * height, 255);
    glBindTexture(GL_TEXTURE_RECTANGLE, 1);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_RECTANGLE);
  }
};

TEST_F(G4VertexConstants, ARectangleTexturesMatrixIsDividedByItsSizeForItsConstantsOnly) {
  RectangleTexture(256, 128);
  glMatrixMode(GL_TEXTURE);
  glTranslatef(0.5f, 0.25f, 0);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  ASSERT_TRUE(DrawTriangle());
  // s and t of the texture matrix, by row: divided by the width and the height.
  EXPECT_TRUE(HasConstant({1.0f / 256, 0, 0, 0.5f / 256}));
  EXPECT_TRUE(HasConstant({0, 1.0f / 128, 0, 0.25f / 128}));
  GLfloat matrix[16];
  glGetFloatv(GL_TEXTURE_MATRIX, matrix);
  EXPECT_EQ(matrix[0], 1.0f);
  EXPECT_EQ(matrix[5], 1.0f);
  EXPECT_EQ(matrix[12], 0.5f);
  EXPECT_EQ(matrix[13], 0.25f);

  // A cube map on the same unit leaves it unscaled.
  glBindTexture(GL_TEXTURE_CUBE_MAP, 2);
  const GLubyte texel[4] = {255, 255, 255, 255};
  for (GLenum face = 0; face < 6; ++face) {
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  }
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_CUBE_MAP);
  glTranslatef(0, 0.25f, 0);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  ASSERT_TRUE(DrawTriangle());
  EXPECT_TRUE(HasConstant({1, 0, 0, 0.5f}));
}

}  // namespace
}  // namespace zrv::test
