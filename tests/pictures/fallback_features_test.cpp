// What each board advertises among programs, depth textures and the crossbar draws right on every road: the card, the
// layer's fall-back to the software pipeline (which a texture with a border forces on every layer) and the software
// pipeline alone. Each feature is checked against its extension's equations at chosen pixels.
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "tests/pictures/known_fields.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

enum class Road { kCard, kFallBack, kSoftware };

struct Board {
  sim::Generation generation;
  Road road;
};

std::string RoadName(Road road) {
  switch (road) {
    case Road::kCard: return "Card";
    case Road::kFallBack: return "FallBack";
    case Road::kSoftware: return "Software";
  }
  return "";
}

class FallBackFeatures : public WglTest, public testing::WithParamInterface<Board> {
 protected:
  FallBackFeatures() {
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = GetParam().generation;
    Set(gl::setting::kForceSoftware, GetParam().road == Road::kSoftware);
    Start({40, 30, 64, 64});
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  static bool Advertises(const std::string& name) {
    const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return (" " + all).find(" " + name + " ") != std::string::npos;
  }

  // Whatever the road, the draws that reach the card are ones whose fields it knows.
  void TearDown() override {
    if (GetParam().road != Road::kSoftware) ExpectKnownFields(machine().adapter().drawEngine().GetTotals());
    WglTest::TearDown();
  }

  bool FallsBack() const { return GetParam().road == Road::kFallBack; }

  // A texture of `width` by `height` texels, with a border of another colour where the road is the fall-back. Nearest
  // sampling with repeated coordinates never reads the border, so the picture is the same either way.
  void Define(GLenum internalFormat, GLenum format, GLenum type, int width, int height, const void* texels,
              size_t texelBytes) {
    const int border = FallsBack() ? 1 : 0;
    std::vector<uint8_t> data;
    const int w = width + 2 * border, h = height + 2 * border;
    data.assign(static_cast<size_t>(w * h) * texelBytes, 0x5A);
    for (int y = 0; y < height; ++y) {
      std::memcpy(&data[((y + border) * w + border) * texelBytes],
                  static_cast<const uint8_t*>(texels) + y * width * texelBytes, width * texelBytes);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, border, format, type, data.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  }

  void DefineColour(uint8_t red, uint8_t alpha) {
    const uint8_t texel[]{red, 0, 0, alpha};
    Define(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1, 1, texel, 4);
  }

  static void Quad(float x0, float y0, float x1, float y1, float r = 0) {
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
      glTexCoord4f((x - x0) / (x1 - x0), 0.5f, r, 1);
      glVertex2f(x, y);
    }
    glEnd();
  }

  static uint32_t Pixel(int x, int y) {
    uint32_t pixel = 0;
    glReadPixels(x, y, 1, 1, GL_BGRA_EXT, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
  }
  static int Red(int x, int y) { return static_cast<int>(Pixel(x, y) >> 16 & 0xFF); }

  uint64_t CardDraws() { return machine().adapter().drawEngine().GetTotals().draws; }

  // Draws the quad and reads its pixel; where the road is the fall-back, the card draws none of it. A first quad in a
  // corner that no test reads takes the layer onto its road, which may hand the card's pixels over with a draw.
  uint32_t DrawAndRead(float x0, float y0, float x1, float y1, int x, int y, float r = 0) {
    Quad(62, 62, 64, 64, r);
    glFinish();
    const uint64_t before = CardDraws();
    Quad(x0, y0, x1, y1, r);
    const uint32_t pixel = Pixel(x, y);
    if (FallsBack()) {
      EXPECT_EQ(CardDraws(), before) << "the layer drew what it should have handed on";
    }
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    return pixel;
  }

  int generation() const { return static_cast<int>(GetParam().generation); }
};

// Unit 0 takes its colour from unit 1's texel (64); unit 1 subtracts unit 0's texel (16) from that.
TEST_P(FallBackFeatures, TheCrossbarReadsTheUnitThatItNames) {
  ASSERT_TRUE(Advertises("GL_ARB_texture_env_crossbar"));
  for (const auto& [unit, red] : {std::pair{GL_TEXTURE0_ARB, uint8_t{16}}, {GL_TEXTURE1_ARB, uint8_t{64}}}) {
    ext.glActiveTextureARB(unit);
    glBindTexture(GL_TEXTURE_2D, red);
    DefineColour(red, 255);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, unit == GL_TEXTURE0_ARB ? GL_REPLACE : GL_SUBTRACT_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, unit == GL_TEXTURE0_ARB ? GL_TEXTURE1_ARB : GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE0_ARB);
  }
  glColor3f(1, 1, 1);
  EXPECT_NEAR(static_cast<int>(DrawAndRead(0, 0, 32, 32, 8, 8) >> 16 & 0xFF), 64 - 16, 1);
}

// Depths 0, 0.5, 0.75 and 1 across the quad, compared with r = 0.6; a failed comparison gives the ambient value 0.2.
// A board that does not advertise depth textures takes them all the same, and draws them right.
TEST_P(FallBackFeatures, ADepthTextureComparesWithTheAmbientValue) {
  const bool offered = Advertises("GL_ARB_shadow");
  EXPECT_EQ(offered, generation() >= 3);
  EXPECT_EQ(Advertises("GL_ARB_depth_texture"), offered);
  EXPECT_EQ(Advertises("GL_ARB_shadow_ambient"), offered);
  const float depths[]{0.0f, 0.5f, 0.75f, 1.0f};
  Define(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, 4, 1, depths, sizeof(float));
  glEnable(GL_TEXTURE_2D);
  struct Case {
    GLenum function;
    std::vector<int> reds;
  };
  for (const Case& c : {Case{GL_LEQUAL, {51, 51, 255, 255}}, Case{GL_GEQUAL, {255, 255, 51, 51}}}) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, c.function);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FAIL_VALUE_ARB, 0.2f);
    glColor3f(1, 1, 1);
    DrawAndRead(0, 0, 32, 8, 4, 4, 0.6f);
    std::vector<int> reds;
    for (int x : {4, 12, 20, 28}) reds.push_back(Red(x, 4));
    EXPECT_EQ(reds, c.reds) << std::hex << c.function;
  }
}

// A program that writes red turns a green quad red; a fragment shader gives its constant.
TEST_P(FallBackFeatures, AProgramOrShaderGivesItsColour) {
  EXPECT_EQ(Advertises("GL_ARB_fragment_program"), generation() >= 3);
  EXPECT_EQ(Advertises("GL_ZRV_fragment_shader"), generation() >= 2);
  // The texture that makes the layer fall back.
  glBindTexture(GL_TEXTURE_2D, 1);
  DefineColour(200, 255);
  glEnable(GL_TEXTURE_2D);
  if (Advertises("GL_ARB_fragment_program")) {
    // It samples the texture so that the layer hands it on, and gives red whatever the texel.
    const std::string text =
        "!!ARBfp1.0\nTEMP t;\nTEX t, fragment.texcoord[0], texture[0], 2D;\n"
        "MAD result.color, t, 0, {1, 0, 0, 1};\nEND\n";
    ext.glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                           text.data());
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glColor3f(0, 1, 0);
    EXPECT_EQ(DrawAndRead(0, 0, 16, 16, 8, 8) & 0xFFFFFF, 0xFF0000u) << "a program";
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
  }
  if (Advertises("GL_ZRV_fragment_shader")) {
    ext.glBindFragmentShaderZRV(1);
    ext.glBeginFragmentShaderZRV();
    const float constant[]{0.25f, 0.5f, 0.75f, 1.0f};
    ext.glSetFragmentShaderConstantZRV(GL_CON_0_ZRV, constant);
    // The texel, times zero, plus the constant.
    ext.glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
    ext.glColorFragmentOp3ZRV(GL_MAD_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_ZERO,
                              GL_NONE, GL_NONE, GL_CON_0_ZRV, GL_NONE, GL_NONE);
    ext.glAlphaFragmentOp3ZRV(GL_MAD_ZRV, GL_REG_0_ZRV, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_ZERO, GL_NONE,
                              GL_NONE, GL_CON_0_ZRV, GL_NONE, GL_NONE);
    ext.glEndFragmentShaderZRV();
    glEnable(GL_FRAGMENT_SHADER_ZRV);
    glColor3f(0, 1, 0);
    const uint32_t pixel = DrawAndRead(16, 0, 32, 16, 24, 8);
    for (const auto& [shift, value] : {std::pair{16, 64}, {8, 128}, {0, 191}}) {
      EXPECT_NEAR(static_cast<int>(pixel >> shift & 0xFF), value, 1) << "a shader, bits from " << shift;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, FallBackFeatures, testing::ValuesIn([] {
                           std::vector<Board> boards;
                           for (const Road road : {Road::kCard, Road::kFallBack, Road::kSoftware}) {
                             for (int g = 1; g <= 4; ++g) boards.push_back({sim::Generation(g), road});
                           }
                           return boards;
                         }()),
                         [](const auto& info) {
                           return "G" + std::to_string(static_cast<int>(info.param.generation)) +
                                  RoadName(info.param.road);
                         });

}  // namespace
}  // namespace zrv::test
