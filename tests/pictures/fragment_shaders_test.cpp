// A grid of fragment shaders that read textures on several units, the secondary colour and constants, drawn by the
// second generation's card and by the software rasteriser: the two pictures must agree.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr WindowArea kGridArea = {40, 30, 240, 120};
constexpr int kColumns = 4;
constexpr int kRows = 2;

using Texel = std::array<uint8_t, 4>;

// Two smooth patterns that differ in every channel, so that a unit that samples the wrong one shows.
std::vector<Texel> Pattern(int size, float phase) {
  std::vector<Texel> image;
  const auto wave = [](float t) { return static_cast<uint8_t>(std::lround(127.5f + 127.5f * std::sin(t))); };
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = 6.28f * x / size, v = 6.28f * y / size;
      image.push_back({wave(u + phase), wave(v + 2 * phase), wave(u + v + phase), wave(u - v + 3 * phase)});
    }
  }
  return image;
}

struct Arg {
  GLuint source;
  GLuint replicate = GL_NONE;
  GLuint modifier = 0;
};

class Shading {
 public:
  explicit Shading(const gl::DispatchTable& ext) : ext_(ext) {}

  void Sample(GLuint reg, GLuint unit) const { ext_.glSampleMapZRV(reg, GL_TEXTURE0_ARB + unit, GL_SWIZZLE_STR_ZRV); }
  void Pass(GLuint reg, GLuint unit) const { ext_.glPassTexCoordZRV(reg, GL_TEXTURE0_ARB + unit, GL_SWIZZLE_STR_ZRV); }
  // The same operation on the colour and on the alpha.
  void Both(GLenum op, GLuint dst, Arg a, Arg b = {GL_ZERO}, Arg c = {GL_ZERO}, GLuint dstMod = 0) const {
    ext_.glColorFragmentOp3ZRV(op, dst, GL_NONE, dstMod, a.source, a.replicate, a.modifier, b.source, b.replicate,
                               b.modifier, c.source, c.replicate, c.modifier);
    ext_.glAlphaFragmentOp3ZRV(op, dst, dstMod, a.source, a.replicate, a.modifier, b.source, b.replicate, b.modifier,
                               c.source, c.replicate, c.modifier);
  }
  void Color(GLenum op, GLuint dst, GLuint mask, GLuint dstMod, Arg a, Arg b = {GL_ZERO}, Arg c = {GL_ZERO}) const {
    ext_.glColorFragmentOp3ZRV(op, dst, mask, dstMod, a.source, a.replicate, a.modifier, b.source, b.replicate,
                               b.modifier, c.source, c.replicate, c.modifier);
  }
  void Alpha(GLenum op, GLuint dst, GLuint dstMod, Arg a, Arg b = {GL_ZERO}, Arg c = {GL_ZERO}) const {
    ext_.glAlphaFragmentOp3ZRV(op, dst, dstMod, a.source, a.replicate, a.modifier, b.source, b.replicate, b.modifier,
                               c.source, c.replicate, c.modifier);
  }

 private:
  const gl::DispatchTable& ext_;
};

constexpr GLuint kR0 = GL_REG_0_ZRV, kR1 = GL_REG_1_ZRV, kR2 = GL_REG_2_ZRV;
constexpr GLuint kC0 = GL_CON_0_ZRV, kC1 = GL_CON_1_ZRV;
constexpr GLuint kPrimary = GL_PRIMARY_COLOR_ARB, kSecondary = GL_SECONDARY_INTERPOLATOR_ZRV;

// Each cell's shader, in the order the grid draws them.
using Body = void (*)(const Shading&);
constexpr Body kShaders[kColumns * kRows] = {
    // The first unit's texture times the primary colour; the second unit's lookup goes unread.
    [](const Shading& s) {
      s.Sample(kR0, 0);
      s.Sample(kR2, 1);
      s.Both(GL_MUL_ZRV, kR0, {kR0}, {kPrimary});
    },
    // The secondary colour added to the primary, saturated (the secondary colour has no alpha to read).
    [](const Shading& s) {
      s.Color(GL_ADD_ZRV, kR0, GL_NONE, GL_SATURATE_BIT_ZRV, {kPrimary}, {kSecondary});
      s.Alpha(GL_MOV_ZRV, kR0, 0, {kPrimary});
    },
    // Between the two units' textures, by the primary colour's alpha.
    [](const Shading& s) {
      s.Sample(kR0, 0);
      s.Sample(kR1, 1);
      s.Both(GL_LERP_ZRV, kR0, {kPrimary, GL_ALPHA}, {kR0}, {kR1});
    },
    // A dot product of the second unit's texture, as a signed vector, with a constant, tinted by the secondary colour.
    [](const Shading& s) {
      s.Sample(kR1, 1);
      s.Color(GL_DOT3_ZRV, kR0, GL_NONE, GL_SATURATE_BIT_ZRV, {kR1, GL_NONE, GL_2X_BIT_ZRV | GL_BIAS_BIT_ZRV}, {kC0});
      s.Alpha(GL_MOV_ZRV, kR0, 0, {kPrimary});
      s.Color(GL_MUL_ZRV, kR0, GL_NONE, 0, {kR0}, {kSecondary});
    },
    // The texture times a constant, plus the secondary colour; the alpha from the texture's blue.
    [](const Shading& s) {
      s.Sample(kR2, 0);
      s.Color(GL_MAD_ZRV, kR0, GL_NONE, GL_SATURATE_BIT_ZRV, {kR2}, {kC1}, {kSecondary});
      s.Alpha(GL_MOV_ZRV, kR0, 0, {kR2, GL_BLUE});
    },
    // A choice by the secondary colour's green between the two textures, red and green only written over the primary.
    [](const Shading& s) {
      s.Sample(kR1, 0);
      s.Sample(kR2, 1);
      s.Both(GL_MOV_ZRV, kR0, {kPrimary});
      s.Color(GL_CND_ZRV, kR0, GL_RED_BIT_ZRV | GL_GREEN_BIT_ZRV, 0, {kR1}, {kR2}, {kSecondary, GL_GREEN});
    },
    // The second unit's coordinates as a colour, halved, with the complement of the first unit's texture.
    [](const Shading& s) {
      s.Pass(kR1, 1);
      s.Sample(kR0, 0);
      s.Both(GL_MAD_ZRV, kR0, {kR1}, {kC1}, {kR0, GL_NONE, GL_COMP_BIT_ZRV}, GL_HALF_BIT_ZRV);
    },
    // The secondary colour with the first unit's texture through DOT2_ADD and a subtraction.
    [](const Shading& s) {
      s.Sample(kR1, 0);
      s.Color(GL_DOT2_ADD_ZRV, kR2, GL_NONE, 0, {kR1}, {kSecondary}, {kC0});
      s.Alpha(GL_MOV_ZRV, kR2, 0, {kR1});
      s.Both(GL_SUB_ZRV, kR0, {kR1}, {kR2}, {GL_ZERO}, GL_SATURATE_BIT_ZRV);
    },
};

// With the sample optimisation too, which must leave out only lookups whose registers nothing reads.
class FragmentShaders : public TwoRoads, public ::testing::WithParamInterface<bool> {
 protected:
  FragmentShaders() : TwoRoads(kGridArea, sim::Generation::kG2) {
    Set(gl::setting::kSampleOptimization, GetParam() ? 1 : 0);
  }
};

void MakeTexture(GLuint name, float phase) {
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const std::vector<Texel> image = Pattern(32, phase);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
}

TEST_P(FragmentShaders, ReadTexturesOfTwoUnitsTheSecondaryColourAndConstants) {
  ExpectTheRoadsAgree([this](int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.2f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLuint textures[2];
    glGenTextures(2, textures);
    for (GLuint unit = 0; unit < 2; ++unit) {
      ext.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
      MakeTexture(textures[unit], 0.7f + 1.9f * unit);
      glEnable(GL_TEXTURE_2D);
    }
    ext.glActiveTextureARB(GL_TEXTURE0_ARB);
    const GLfloat constants[2][4] = {{0.8f, 0.3f, 0.6f, 0.5f}, {0.6f, 0.9f, 0.4f, 0.7f}};
    ext.glSetFragmentShaderConstantZRV(kC0, constants[0]);
    ext.glSetFragmentShaderConstantZRV(kC1, constants[1]);

    const Shading shading(ext);
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
      ext.glBindFragmentShaderZRV(cell + 1);
      ext.glBeginFragmentShaderZRV();
      kShaders[cell](shading);
      ext.glEndFragmentShaderZRV();
    }
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    glEnable(GL_FRAGMENT_SHADER_ZRV);

    const float cellWidth = 2.0f / kColumns, cellHeight = 2.0f / kRows;
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
      ext.glBindFragmentShaderZRV(cell + 1);
      const float x0 = -1 + cellWidth * (cell % kColumns) + 0.05f, y0 = 1 - cellHeight * (cell / kColumns + 1) + 0.05f;
      const float x1 = x0 + cellWidth - 0.1f, y1 = y0 + cellHeight - 0.1f;
      const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      // Colours that change evenly across the cell, however its quad is cut into triangles.
      const float primaries[4][4] = {
          {0.9f, 0.4f, 0.2f, 0.2f}, {0.3f, 0.8f, 0.4f, 0.6f}, {0.1f, 0.7f, 1.0f, 0.9f}, {0.7f, 0.3f, 0.8f, 0.5f}};
      const float secondaries[4][3] = {{0.1f, 0.6f, 0.2f}, {0.5f, 0.2f, 0.4f}, {0.7f, 0.3f, 0.3f}, {0.3f, 0.7f, 0.1f}};
      glBegin(GL_QUADS);
      for (int corner = 0; corner < 4; ++corner) {
        const auto [x, y] = corners[corner];
        glColor4fv(primaries[corner]);
        ext.glSecondaryColor3fEXT(secondaries[corner][0], secondaries[corner][1], secondaries[corner][2]);
        glTexCoord2f(corner == 1 || corner == 2 ? 1.5f : -0.25f, corner >= 2 ? 1.25f : 0.0f);
        ext.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, corner == 1 || corner == 2 ? 0.9f : 0.1f, corner >= 2 ? 0.2f : 0.8f);
        glVertex2f(x, y);
      }
      glEnd();
    }
    glDisable(GL_FRAGMENT_SHADER_ZRV);
  });
}

// Coordinates whose q is 2: a plain sample reads s and t as they stand, a projective one divides them by q. Each
// kind is drawn between glBegin and glEnd and from arrays.
TEST_P(FragmentShaders, SampleCoordinatesWhoseQIsNotOne) {
  ExpectTheRoadsAgree([this](int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.2f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLuint texture;
    glGenTextures(1, &texture);
    MakeTexture(texture, 0.7f);
    glEnable(GL_TEXTURE_2D);
    const GLenum swizzles[2] = {GL_SWIZZLE_STR_ZRV, GL_SWIZZLE_STQ_DQ_ZRV};
    for (GLuint shader = 0; shader < 2; ++shader) {
      ext.glBindFragmentShaderZRV(shader + 1);
      ext.glBeginFragmentShaderZRV();
      ext.glSampleMapZRV(kR0, GL_TEXTURE0_ARB, swizzles[shader]);
      Shading(ext).Both(GL_MOV_ZRV, kR0, {kR0});
      ext.glEndFragmentShaderZRV();
    }
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    glEnable(GL_FRAGMENT_SHADER_ZRV);

    constexpr float kQ = 2.0f;
    for (int cell = 0; cell < 4; ++cell) {
      ext.glBindFragmentShaderZRV(cell % 2 + 1);
      const float x0 = -1 + (cell % 2) + 0.05f, y0 = -1 + (cell / 2) + 0.05f, x1 = x0 + 0.9f, y1 = y0 + 0.9f;
      GLfloat positions[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      GLfloat coordinates[4][4];
      for (int corner = 0; corner < 4; ++corner) {
        const float s = corner == 1 || corner == 2 ? 1.5f : -0.25f, t = corner >= 2 ? 1.25f : 0.0f;
        const GLfloat strq[4] = {s * kQ, t * kQ, 0.5f, kQ};
        std::copy(strq, strq + 4, coordinates[corner]);
      }
      if (cell < 2) {
        glBegin(GL_QUADS);
        for (int corner = 0; corner < 4; ++corner) {
          glColor4f(1, 1, 1, 1);
          glTexCoord4fv(coordinates[corner]);
          glVertex2fv(positions[corner]);
        }
        glEnd();
      } else {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, positions);
        glTexCoordPointer(4, GL_FLOAT, 0, coordinates);
        glDrawArrays(GL_QUADS, 0, 4);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
      }
    }
    glDisable(GL_FRAGMENT_SHADER_ZRV);
  });
}

INSTANTIATE_TEST_SUITE_P(SampleOptimization, FragmentShaders, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace zrv::test
