// The engine writing textures on a second-generation board: the read buffer copied into a level, levels filtered from
// the one above, and the texels brought back for the program, which must get what the processor would have made.
#include <vector>

#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/texture_object.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/texture_memory.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

class TextureCopies : public G2Test {
 protected:
  TextureObject& Bound(GLenum target = GL_TEXTURE_2D) { return *TexGetTargetObject(*ctx, target); }

  // Gives the bound texture its copy in video memory, as drawing with it would, and its levels below the base.
  uint32_t MakeResident(GLenum target = GL_TEXTURE_2D) { return Bound(target).prepareProc(*ctx, Bound(target)); }

  // A scissored clear to 0xRRGGBB.
  static void Fill(uint32_t color, int x, int y, int width, int height) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    glClearColor((color >> 16) / 255.0f, (color >> 8 & 0xFF) / 255.0f, (color & 0xFF) / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }

  // 0xRRGGBB of each texel of a level, as glGetTexImage gives them to the program.
  static std::vector<uint32_t> Level(GLenum target, int level, int size) {
    std::vector<uint32_t> texels(static_cast<size_t>(size) * size);
    glGetTexImage(target, level, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    for (uint32_t& texel : texels) texel &= 0xFFFFFF;
    return texels;
  }

  // 0xRRGGBB of the read buffer, as glReadPixels gives them.
  static std::vector<uint32_t> Pixels(int x, int y, int size) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    glReadPixels(x, y, size, size, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
  }

  static std::vector<uint32_t> Zeros(size_t count) { return std::vector<uint32_t>(count); }
};

TEST_F(TextureCopies, TheEngineCopiesTheReadBufferIntoALevelAndFiltersTheMipmaps) {
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, Zeros(256).data());
  ASSERT_NE(MakeResident(), TEXMEM_NONE);
  Fill(0x0000C8, 0, 0, 64, 64);
  Fill(0xC80000, 10, 20, 8, 1);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 8, 4, 10, 20, 8, 2);
  ASSERT_EQ(TexMemoryState(Bound()), TEXMEM_VIDEO_NEWER) << "the engine wrote the texels";
  EXPECT_EQ(MakeResident(), TEXMEM_VIDEO_NEWER) << "and the levels below";

  const std::vector<uint32_t> base = Level(GL_TEXTURE_2D, 0, 16);
  EXPECT_EQ(base[4 * 16 + 8], 0xC80000u);
  EXPECT_EQ(base[5 * 16 + 15], 0x0000C8u);
  EXPECT_EQ(base[4 * 16 + 7], 0u) << "outside the copied rectangle";
  EXPECT_EQ(Level(GL_TEXTURE_2D, 1, 8)[2 * 8 + 4], 0x640064u) << "two texels of each colour";
  EXPECT_EQ(Level(GL_TEXTURE_2D, 2, 4)[1 * 4 + 2], 0x320032u);
  EXPECT_EQ(Level(GL_TEXTURE_2D, 1, 8)[0], 0u);
}

// A level defined by glCopyTexImage2D holds what glReadPixels reads from the same rectangle, whoever copied it.
TEST_F(TextureCopies, ACopiedLevelHoldsWhatTheReadBufferHolds) {
  for (int y = 0; y < 64; y += 4) {
    for (int x = 0; x < 64; x += 4) Fill(static_cast<uint32_t>(x << 17 | y << 9 | (x ^ y) << 2), x, y, 4, 4);
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, Zeros(256).data());
  ASSERT_EQ(MakeResident(), TEXMEM_RESIDENT);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 6, 10, 16, 16, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(Level(GL_TEXTURE_2D, 0, 16), Pixels(6, 10, 16));
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 2, 3, 30, 33, 8, 8);
  std::vector<uint32_t> expected = Pixels(6, 10, 16);
  const std::vector<uint32_t> part = Pixels(30, 33, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) expected[(y + 3) * 16 + x + 2] = part[y * 8 + x];
  }
  EXPECT_EQ(TexMemoryState(Bound()), TEXMEM_VIDEO_NEWER) << "the engine wrote the texels";
  EXPECT_EQ(Level(GL_TEXTURE_2D, 0, 16), expected);
}

// Video memory holds only the base level of each face of a cube map, so the engine filters none of them and the
// processor filters each face from its own base level.
TEST_F(TextureCopies, EachFaceOfACubeMapIsFilteredFromItsOwnBaseLevel) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, name);
  glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
  const auto colourOf = [](uint32_t face) { return (face + 1) * 0x101020; };
  for (uint32_t face = 0; face < 6; ++face) {
    std::vector<uint32_t> texels(64, 0xFF000000 | colourOf(face));
    texels[9] = 0xFF000000 | colourOf(5 - face);  // One texel of level 1 averages it with three of the face's own.
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGB8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 texels.data());
  }
  EXPECT_FALSE(ctx->layerTextures->GenerateMipmaps(*ctx, Bound(GL_TEXTURE_CUBE_MAP_ARB), 0));
  ASSERT_EQ(MakeResident(GL_TEXTURE_CUBE_MAP_ARB), TEXMEM_RESIDENT) << "the levels below are the processor's";
  for (uint32_t face = 0; face < 6; ++face) {
    const std::vector<uint32_t> level = Level(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 1, 4);
    EXPECT_EQ(level[1 * 4 + 2], colourOf(face)) << face;
    const uint32_t mixed = level[0 * 4 + 0];
    for (const uint32_t shift : {0u, 8u, 16u}) {
      const auto expected = (3 * (colourOf(face) >> shift & 0xFF) + (colourOf(5 - face) >> shift & 0xFF)) / 4.0;
      EXPECT_NEAR(mixed >> shift & 0xFF, expected, 1.0) << face << " " << shift;
    }
  }
}

}  // namespace
}  // namespace zrv::test
