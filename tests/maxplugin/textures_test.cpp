// The host's bitmaps as textures, their stages and the stage operations, seen through GL's own state.
#include <gmock/gmock.h>
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/maxplugin/max_host.h"

namespace zrv::test {
namespace {

std::vector<BYTE> Bitmap(int width, int height, uint32_t pixel, WORD bits = 32) {
  std::vector<BYTE> bytes(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(std::max(width * height, 0)) * 4);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bits;
  std::memcpy(bytes.data(), &header, sizeof header);
  for (size_t at = sizeof header; at + 4 <= bytes.size(); at += 4) std::memcpy(&bytes[at], &pixel, 4);
  return bytes;
}

const BITMAPINFO* Info(const std::vector<BYTE>& bytes) { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }

class Textures : public MaxHost {
 protected:
  void Open(const std::string& settings = "") {
    Start();
    if (!settings.empty()) WriteFile(kSettingsFile, "[Settings]\r\n" + settings);
    OpenViewports(2);
    window(0).StartRendering(0, 0);
  }
  HostGraphicsWindow& w() { return window(1); }

  static GLint Bound() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
  }
  static GLint Env(GLenum name) {
    GLint value = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
  }
  static GLint Parameter(GLenum name) {
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
  }
  // The bound texture's level 0, as B, G, R, A bytes.
  static std::vector<BYTE> Texels(int width, int height) {
    std::vector<BYTE> texels(static_cast<size_t>(width * height) * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, texels.data());
    return texels;
  }
};

TEST_F(Textures, OnlySoundThirtyTwoBitBitmapsBecomeTextures) {
  Open();
  EXPECT_EQ(w().CreateTexture(nullptr), 0u);
  EXPECT_EQ(w().CreateTexture(Info(Bitmap(2, 2, 0, 8))), 0u);
  // Other depths would be read as 32-bit pixels past the end of the bitmap.
  EXPECT_EQ(w().CreateTexture(Info(Bitmap(2, 2, 0, 24))), 0u);
  EXPECT_EQ(w().CreateTexture(Info(Bitmap(0, 2, 0))), 0u);
  EXPECT_EQ(w().CreateTexture(Info(Bitmap(-2, 2, 0))), 0u);
  auto huge = Bitmap(1, 1, 0);
  reinterpret_cast<BITMAPINFOHEADER*>(huge.data())->biWidth = 0x10000;
  reinterpret_cast<BITMAPINFOHEADER*>(huge.data())->biHeight = 0x10000;
  EXPECT_EQ(w().CreateTexture(Info(huge)), 0u);
  w().DeleteTexture(0);
}

TEST_F(Textures, TheBorderIsTransparentAndTheRowsTurned) {
  Open();
  // A 1 x 1 texture is all border.
  const TextureHandle dot = w().CreateTexture(Info(Bitmap(1, 1, 0xFF102030)));
  ASSERT_NE(dot, 0u);
  EXPECT_EQ(Texels(1, 1), (std::vector<BYTE>{0x30, 0x20, 0x10, 0}));

  auto bytes = Bitmap(4, 4, 0xFF000000);
  // The bitmap's bottom row comes first in it; its top row becomes the texture's first.
  BYTE* pixels = bytes.data() + sizeof(BITMAPINFOHEADER);
  pixels[4 * 13] = 0xAA;  // Top row, second pixel.
  const TextureHandle square = w().CreateTexture(Info(bytes));
  const auto texels = Texels(4, 4);
  EXPECT_EQ(texels[4 * 1], 0xAA);
  EXPECT_EQ(texels[4 * 1 + 3], 0) << "border";
  EXPECT_EQ(texels[4 * 5 + 3], 0xFF) << "the inside keeps its alpha";
  w().DeleteTexture(dot);
  w().DeleteTexture(square);
}

TEST_F(Textures, FourBitTexturesUnditheredOrDithered) {
  // Low bits 8 of every channel: above the ordered threshold in some cells and not in others.
  const uint32_t pixel = 0xF8787878;
  Open("TextureDepth=1\r\nDither=0\r\n");
  const TextureHandle undithered = w().CreateTexture(Info(Bitmap(4, 4, pixel)));
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGBA4);
  const auto plain = Texels(4, 4);
  w().DeleteTexture(undithered);
  ShutDown();

  Open("TextureDepth=1\r\nDither=1\r\n");
  const TextureHandle dithered = w().CreateTexture(Info(Bitmap(4, 4, pixel)));
  const auto ordered = Texels(4, 4);
  w().DeleteTexture(dithered);
  EXPECT_NE(plain, ordered);
  // Row 1, column 1 has threshold 5, which 8 exceeds: the channel went up a step; row 3, column 1 has 8.
  const size_t inside = 4 * (1 * 4 + 1);
  EXPECT_GT(ordered[inside], plain[inside]);
  const size_t kept = 4 * (3 * 4 + 1);
  EXPECT_EQ(ordered[kept], plain[kept]);
}

TEST_F(Textures, StagesBindOnceAndForgetWhatIsGone) {
  Open();
  const TextureHandle a = w().CreateTexture(Info(Bitmap(4, 4, 0xFFFF0000)));
  const GLint nameA = Bound();
  EXPECT_EQ(w().LoadTextureStage(a, 0), 1);
  EXPECT_EQ(Bound(), nameA);
  const TextureHandle b = w().CreateTexture(Info(Bitmap(4, 4, 0xFF00FF00)));
  const GLint nameB = Bound();
  ASSERT_NE(nameA, nameB);
  // Creating b bound it on the unit, so a must be bound again although the unit was last given a.
  w().LoadTextureStage(a, 0);
  EXPECT_EQ(Bound(), nameA);

  w().DeleteTexture(a);
  const TextureHandle c = w().CreateTexture(Info(Bitmap(4, 4, 0xFF0000FF)));
  w().LoadTextureStage(c, 0);
  const GLint nameC = Bound();
  w().LoadTextureStage(b, 0);
  EXPECT_EQ(Bound(), nameB);
  w().LoadTextureStage(c, 0);
  EXPECT_EQ(Bound(), nameC);
  w().LoadTextureStage(0, 0);
  EXPECT_EQ(Bound(), 0);
  // A stage the window does not have changes nothing.
  EXPECT_EQ(w().LoadTextureStage(c, 99), 1);
  EXPECT_EQ(w().LoadTextureStage(c, -1), 1);
  EXPECT_EQ(Bound(), 0);
  w().DeleteTexture(b);
  w().DeleteTexture(c);
}

TEST_F(Textures, WrapModesFollowTheStageOntoEachBoundTexture) {
  Open();
  const TextureHandle a = w().CreateTexture(Info(Bitmap(2, 2, 0)));
  const TextureHandle b = w().CreateTexture(Info(Bitmap(2, 2, 0)));
  w().LoadTextureStage(a, 0);
  EXPECT_EQ(w().SetTextureParameters(0, 1, 0, 0), 1);
  EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
  EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
  EXPECT_EQ(w().GetStageRecord(0, 0), 0);
  EXPECT_EQ(w().GetStageRecord(1, 0), 1);
  EXPECT_EQ(w().GetStageRecord(3, 0), 0);
  // The same values again send nothing; b, bound since, still gets them.
  w().LoadTextureStage(b, 0);
  w().SetTextureParameters(0, 1, 0, 0);
  EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
  // A texture just made is bound where it was made, with GL's own wrap modes; the stage's hold for it once it is the
  // stage's texture, although no bind is needed.
  const TextureHandle c = w().CreateTexture(Info(Bitmap(2, 2, 0)));
  EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
  w().LoadTextureStage(c, 0);
  w().SetTextureParameters(0, 1, 0, 0);
  EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
  w().DeleteTexture(a);
  w().DeleteTexture(b);
  w().DeleteTexture(c);
}

TEST_F(Textures, TextureTransformOnTheTextureStack) {
  Open();
  Matrix3 shift;
  shift.m[3][0] = 0.5f;
  w().SetTextureTransform(shift, 0);
  GLfloat matrix[16];
  glGetFloatv(GL_TEXTURE_MATRIX, matrix);
  EXPECT_FLOAT_EQ(matrix[12], 0.5f);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  shift.flags = 7;
  w().SetTextureTransform(shift, 0);
  glGetFloatv(GL_TEXTURE_MATRIX, matrix);
  EXPECT_FLOAT_EQ(matrix[12], 0);
  EXPECT_GE(w().GetState70(), 1);
}

TEST_F(Textures, StageOperationsOnTheCombineExtension) {
  Open();
  w().SetStageColorCombiner(0, 3, 0, 2);
  EXPECT_EQ(Env(GL_TEXTURE_ENV_MODE), GL_COMBINE_EXT);
  EXPECT_EQ(Env(GL_COMBINE_RGB_EXT), GL_ADD);
  GLfloat scale = 0;
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE_EXT, &scale);
  EXPECT_EQ(scale, 4);
  w().SetStageColorCombiner(0, 0, 0, 1);
  EXPECT_EQ(Env(GL_SOURCE0_RGB_EXT), GL_PREVIOUS_EXT);
  EXPECT_EQ(Env(GL_COMBINE_RGB_EXT), GL_REPLACE);
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE_EXT, &scale);
  EXPECT_EQ(scale, 2);
  w().SetStageAlphaCombiner(0, 7, 0, 0);
  EXPECT_EQ(Env(GL_COMBINE_ALPHA_EXT), GL_INTERPOLATE_EXT);
  EXPECT_EQ(Env(GL_OPERAND0_ALPHA_EXT), GL_SRC_ALPHA);
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_ALPHA_SCALE, &scale);
  EXPECT_EQ(scale, 1);
  w().SetStageColorCombiner(0, 6, 0, 0);
  EXPECT_EQ(Env(GL_TEXTURE_ENV_MODE), GL_BLEND);
}

TEST_F(Textures, StageOperationsWithoutCompositing) {
  Open("TexCompositing=0\r\n");
  w().SetStageColorCombiner(0, 1, 0, 0);
  EXPECT_EQ(Env(GL_TEXTURE_ENV_MODE), GL_REPLACE);
  w().SetStageColorCombiner(0, 3, 0, 0);
  EXPECT_EQ(Env(GL_TEXTURE_ENV_MODE), GL_REPLACE) << "adding needs compositing";
  w().SetStageColorCombiner(0, 8, 0, 0);
  EXPECT_EQ(Env(GL_TEXTURE_ENV_MODE), GL_DECAL);
  w().SetStageAlphaCombiner(0, 1, 0, 0);
  EXPECT_EQ(Env(GL_TEXTURE_ENV_MODE), GL_DECAL) << "the alpha combiner does nothing";
  w().SetStageColorCombiner(0, 42, 0, 0);
  EXPECT_EQ(Env(GL_TEXTURE_ENV_MODE), GL_MODULATE);
}

}  // namespace
}  // namespace zrv::test
