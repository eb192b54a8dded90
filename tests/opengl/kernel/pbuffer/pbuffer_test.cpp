/*
 * Tests pbuffers through the WGL and OpenGL entry points that an application uses: creation and
 * its errors, their DCs, loss in a mode change, and their use as textures. The first fixture wraps
 * the WGL calls and can watch or limit the memory blocks that the display driver hands out. The
 * later fixture makes a pbuffer current, draws in it and checks the order of its rows by reading
 * and copying pixels. In both, the settings that a test needs must be made before the machine is
 * started.
 */
#include <GL/gl.h>
#include <GL/wglext.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "common/escape.h"
#include "common/numeric.h"
#include "common/qbx_memory.h"
#include "opengl/base/driver.h"
#include "platform/adapter/adapter.h"
#include "platform/win32/win32.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;

// Without the closing 0 that WGL wants, as the code that makes the pbuffer appends it and other
// attributes may have to go in first.
const std::vector<int> kTexture2D{WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, WGL_TEXTURE_TARGET_ARB,
                                  WGL_TEXTURE_2D_ARB};
const std::vector<int> kMipmappedCube{WGL_TEXTURE_FORMAT_ARB,   WGL_TEXTURE_RGB_ARB,    WGL_TEXTURE_TARGET_ARB,
                                      WGL_TEXTURE_CUBE_MAP_ARB, WGL_MIPMAP_TEXTURE_ARB, TRUE};

class Pbuffer : public WglTest {
 protected:
  void SetUp() override { Start(); }

  // Takes the list by value, so the closing 0 is not added to the shared constants. The last error
  // is cleared so that an old one cannot pass for the result of this call.
  HPBUFFERARB Create(int width, int height, std::vector<int> attributes = {}) {
    attributes.push_back(0);
    SetLastError(0);
    return ext.wglCreatePbufferARB(dc(), GetPixelFormat(dc()), width, height, attributes.data());
  }

  int Query(HPBUFFERARB pbuffer, int attribute) {
    // No expected value is negative, so a query that writes nothing shows up as -1.
    int value = -1;
    EXPECT_TRUE(ext.wglQueryPbufferARB(pbuffer, attribute, &value));
    return value;
  }

  bool SetAttribute(HPBUFFERARB pbuffer, int attribute, int value) {
    const int list[] = {attribute, value, 0};
    SetLastError(0);
    return ext.wglSetPbufferAttribARB(pbuffer, list);
  }

  // The width of level 0 tells which image is bound: that of the pbuffer, that of the
  // application's texture, or 0 for a texture without any image.
  static int BoundTextureWidth() {
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width;
  }

  // From now on zrvdisp seems to have no room for a block wider than this. Counts the blocks that it holds.
  void WatchBlocks(uint32_t widest = ~0u) {
    machine().win32().engine().FilterEscapes([this, widest](const auto& call, const auto& deliver) {
      const char* input = call.input.data();
      // Only packets begin with this header; other escapes count as function 0 and pass through.
      const uint32_t function = call.code == ZRV_ESCAPE_PACKET ? LoadUnaligned<EscapePacketHeader>(input).function : 0;
      const bool allocates = function == FindMemoryService(MemoryService::kAllocateBlock)->packet;
      // The refusal is returned without delivery, so the display driver never allocates the block
      // and the count stays as it is.
      if (allocates && LoadUnaligned<BlockAllocRequest>(input + sizeof(EscapePacketHeader)).width > widest) {
        return EncodeQbxResult(KIF_STATUS_NO_LOCAL_MEMORY);
      }
      const int result = deliver();
      // An allocation counts only if it succeeded, which needs the result and so comes after the
      // delivery.
      if (allocates && DecodeQbxResult(result) == KIF_STATUS_OK) ++blocks;
      if (function == FindMemoryService(MemoryService::kFreeBlock)->packet) --blocks;
      return result;
    });
  }

  int blocks = 0;
};

TEST_F(Pbuffer, LivesFromCreationPastTheReleaseOfItsDcToItsDestruction) {
  const HPBUFFERARB pbuffer = Create(300, 200);
  ASSERT_EQ(reinterpret_cast<uintptr_t>(pbuffer), 1u);
  const HDC own = ext.wglGetPbufferDCARB(pbuffer);
  // The context visits the pbuffer and goes back to the window, so that the DC is not in use when
  // it is released.
  EXPECT_TRUE(wglMakeCurrent(own, context()));
  EXPECT_TRUE(wglMakeCurrent(dc(), context()));

  EXPECT_EQ(ext.wglReleasePbufferDCARB(pbuffer, own), 1);
  // The DC is gone after the first release, and Windows' code 1425 stands for a DC that was not
  // found. No new DC is given out either, but the pbuffer itself can still be queried until it is
  // destroyed.
  EXPECT_EQ(ext.wglReleasePbufferDCARB(pbuffer, own), 0);
  EXPECT_EQ(GetLastError(), 1425u);
  EXPECT_EQ(ext.wglGetPbufferDCARB(pbuffer), nullptr);
  EXPECT_EQ(Query(pbuffer, WGL_PBUFFER_HEIGHT_ARB), 200);
  EXPECT_EQ(Query(pbuffer, WGL_PBUFFER_LOST_ARB), 0);

  EXPECT_TRUE(ext.wglDestroyPbufferARB(pbuffer));
  EXPECT_FALSE(ext.wglDestroyPbufferARB(pbuffer));
  EXPECT_EQ(GetLastError(), 6u);
}

TEST_F(Pbuffer, BadRequestsFailWithTheirErrors) {
  // In order: no width; a texture whose sides are no powers of two; a cube map that is not square;
  // a target without a format; a one-dimensional texture two rows high; an attribute that belongs
  // to pixel formats; and a width above the limit. The last is a matter of resources, 1450, and
  // the others are invalid data, 13.
  const struct {
    int width;
    int height;
    std::vector<int> attributes;
    DWORD error;
  } cases[] = {
      {0, 8, {}, 13},
      {300, 300, kTexture2D, 13},
      {16, 8, kMipmappedCube, 13},
      {8, 8, {WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_2D_ARB}, 13},
      {8, 2, {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGB_ARB, WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_1D_ARB}, 13},
      {8, 8, {WGL_DEPTH_BITS_ARB, 16}, 13},
      {2049, 8, {}, 1450},
  };
  for (const auto& test : cases) {
    // The message gives the index of the failing case.
    EXPECT_EQ(Create(test.width, test.height, test.attributes), nullptr) << &test - cases;
    EXPECT_EQ(GetLastError(), test.error) << &test - cases;
  }
  EXPECT_EQ(ext.wglCreatePbufferARB(dc(), 9999, 8, 8, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 2000u);
}

TEST_F(Pbuffer, TheLargestOneIsHalvedUntilItFits) {
  // A block of 512 still passes, so the plain request for 1024 fails, while the one for the
  // largest possible size may shrink.
  WatchBlocks(512);
  EXPECT_EQ(Create(1024, 1024, kTexture2D), nullptr);
  EXPECT_EQ(GetLastError(), 1450u);

  std::vector<int> attributes = kTexture2D;
  // Goes to the front, although any place before the closing 0 would do.
  attributes.insert(attributes.begin(), {WGL_PBUFFER_LARGEST_ARB, TRUE});
  const HPBUFFERARB pbuffer = Create(4096, 1024, attributes);
  ASSERT_NE(pbuffer, nullptr);
  // Both sides are halved together. The result has a ratio of 2 to 1 and not the requested 4 to 1,
  // as the width first comes down to 2048: from 2048 x 1024 to 1024 x 512 to 512 x 256.
  EXPECT_THAT((std::array{Query(pbuffer, WGL_PBUFFER_WIDTH_ARB), Query(pbuffer, WGL_PBUFFER_HEIGHT_ARB)}),
              ElementsAre(512, 256));
}

TEST_F(Pbuffer, ACubeMapHasLevelsAndFacesAndGivesAllItsBlocksBack) {
  WatchBlocks();
  const HPBUFFERARB cube = Create(64, 64, kMipmappedCube);
  // All 18 blocks are allocated at creation, and the count after the destruction shows that none
  // is left behind.
  EXPECT_EQ(blocks, 6 * 3);
  int format = -1;
  EXPECT_FALSE(ext.wglQueryPbufferARB(cube, WGL_TEXTURE_FORMAT_ARB, &format)) << "Not one of the queries";
  EXPECT_EQ(format, -1);
  EXPECT_TRUE(SetAttribute(cube, WGL_CUBE_MAP_FACE_ARB, WGL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB));
  // A side of 64 gives the levels 64, 32, 16, 8, 4, 2 and 1, numbered 0 to 6. Level 7 does not
  // exist, and the refused change leaves level 6 selected.
  EXPECT_TRUE(SetAttribute(cube, WGL_MIPMAP_LEVEL_ARB, 6));
  EXPECT_FALSE(SetAttribute(cube, WGL_MIPMAP_LEVEL_ARB, 7));
  EXPECT_EQ(Query(cube, WGL_MIPMAP_LEVEL_ARB), 6);
  ext.wglDestroyPbufferARB(cube);
  EXPECT_EQ(blocks, 0);

  // A flat texture without mipmaps has neither faces nor further levels to select, so both changes
  // fail.
  const HPBUFFERARB flat = Create(64, 64, kTexture2D);
  for (const auto& [attribute, value] :
       {std::pair{WGL_CUBE_MAP_FACE_ARB, WGL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB}, {WGL_MIPMAP_LEVEL_ARB, 1}}) {
    EXPECT_FALSE(SetAttribute(flat, attribute, value));
    EXPECT_EQ(GetLastError(), 13u);
  }
}

TEST_F(Pbuffer, AModeChangeThatNeedsItsMemoryLosesIt) {
  const HPBUFFERARB pbuffer = Create(32, 32, kTexture2D);
  // Uses up the memory with ever smaller pbuffers: the side is halved only after a failure, so
  // each size is repeated until it no longer fits. None is destroyed, and the larger mode then has
  // to take memory that the first one uses.
  for (int side = 1024; side >= 256;) {
    if (Create(side, side, kTexture2D) == nullptr) side /= 2;
  }
  ASSERT_EQ(machine().win32().ChangeMode(0, {1280, 1024}), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Query(pbuffer, WGL_PBUFFER_LOST_ARB), 1);
}

TEST_F(Pbuffer, ItsDrawableOutlivesItWhileAContextIsCurrentOnIt) {
  const HPBUFFERARB pbuffer = Create(32, 32, kTexture2D);
  ASSERT_TRUE(wglMakeCurrent(ext.wglGetPbufferDCARB(pbuffer), context()));
  // The handle is gone, but the context still draws there. The mode change and glFinish must
  // therefore find a valid drawable, which is let go when the context moves back to the window.
  ext.wglDestroyPbufferARB(pbuffer);
  ASSERT_EQ(machine().win32().ChangeMode(0, {1280, 1024}), DISP_CHANGE_SUCCESSFUL);
  glFinish();
  EXPECT_TRUE(wglMakeCurrent(dc(), context()));
}

TEST_F(Pbuffer, ItsImageStandsInForTheBoundTextureUntilItIsReleased) {
  const HPBUFFERARB pbuffer = Create(64, 32, kTexture2D);
  glBindTexture(GL_TEXTURE_2D, 5);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

  // A refused buffer leaves the application's 4 x 4 image in place.
  EXPECT_FALSE(ext.wglBindTexImageARB(pbuffer, WGL_AUX0_ARB));
  EXPECT_EQ(BoundTextureWidth(), 4);
  EXPECT_TRUE(ext.wglBindTexImageARB(pbuffer, WGL_BACK_LEFT_ARB));
  // Binding the same buffer again succeeds and changes nothing.
  EXPECT_TRUE(ext.wglBindTexImageARB(pbuffer, WGL_BACK_LEFT_ARB));
  EXPECT_EQ(BoundTextureWidth(), 64);

  // The filter belongs to the texture object and not to the image, so a change made during the
  // binding outlasts it, while the image of width 4 comes back.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  EXPECT_TRUE(ext.wglReleaseTexImageARB(pbuffer, WGL_BACK_LEFT_ARB));
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(filter, GL_NEAREST);
  EXPECT_EQ(BoundTextureWidth(), 4);
}

// The formats of a desktop of 5-6-5 pixels have no alpha.
class PbufferWithoutAlpha : public Pbuffer {
 protected:
  void SetUp() override {
    // Has to be set before the machine boots with this mode.
    config.mode.bitsPerPixel = 16;
    Start();
  }
};

TEST_F(PbufferWithoutAlpha, AsksForAnRgbaTextureAndGetsAnRgbOne) {
  const HPBUFFERARB pbuffer = Create(64, 32, kTexture2D);
  ASSERT_NE(pbuffer, nullptr);
  glBindTexture(GL_TEXTURE_2D, 5);
  ASSERT_TRUE(ext.wglBindTexImageARB(pbuffer, WGL_BACK_LEFT_ARB));
  GLint internalFormat = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
  // The request is not refused for the lack of alpha; the bound image reports the format that it
  // really has.
  EXPECT_EQ(internalFormat, GL_RGB);
}

TEST_F(Pbuffer, WhateverEndsABindingPutsTheApplicationsTextureBack) {
  const HPBUFFERARB pbuffer = Create(64, 32, kTexture2D);
  const GLuint name = 5;
  // Texture 5 never gets an image of its own, so a width of 0 after each ending below shows that
  // the pbuffer's image, 64 wide, has gone.
  const auto bind = [&] {
    glBindTexture(GL_TEXTURE_2D, name);
    ASSERT_TRUE(ext.wglBindTexImageARB(pbuffer, WGL_FRONT_LEFT_ARB));
  };
  bind();
  // Binding another texture to the target is enough to end it; coming back to texture 5 does not
  // revive the image.
  glBindTexture(GL_TEXTURE_2D, 6);
  glBindTexture(GL_TEXTURE_2D, name);
  EXPECT_EQ(BoundTextureWidth(), 0);

  bind();
  // Deleting a bound texture puts texture 0 in its place. The next use of the name makes a new
  // texture.
  glDeleteTextures(1, &name);
  EXPECT_EQ(BoundTextureWidth(), 0);

  bind();
  // Destroyed without a release, so the texture must not keep pointing at its memory.
  ext.wglDestroyPbufferARB(pbuffer);
  EXPECT_EQ(BoundTextureWidth(), 0);

  // And the context goes while it has an image bound.
  EXPECT_TRUE(ext.wglBindTexImageARB(Create(8, 8, kTexture2D), WGL_FRONT_LEFT_ARB));
}

// glReadPixels gives a pbuffer's rows from the bottom up, whichever way they lie in memory: a texture pbuffer keeps its
// bottom row first, as the texture unit reads it, and any other the top one. On the third generation the display
// driver reads, or with its generic pixel paths the engine.
// A pbuffer made current on the context, drawn and read through its front buffer with one unit a pixel, and cleared
// to blue; given back, and its DC released, when the test ends.
class PbufferDrawing : public WglTest {
 protected:
  // A failed assertion here leaves only this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  void DrawIntoPbuffer(int width, int height, bool texture) {
    std::vector<int> attributes = texture ? kTexture2D : std::vector<int>{};
    attributes.push_back(0);
    pbuffer_ = ext.wglCreatePbufferARB(dc(), GetPixelFormat(dc()), width, height, attributes.data());
    ASSERT_NE(pbuffer_, nullptr);
    own_ = ext.wglGetPbufferDCARB(pbuffer_);
    ASSERT_TRUE(wglMakeCurrent(own_, context()));
    glDrawBuffer(GL_FRONT);
    glReadBuffer(GL_FRONT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, width, 0, height, -1, 1);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  void TearDown() override {
    // The pbuffer is null if the test failed before creating it. Otherwise the context first goes
    // back to the window, then the DC is released, and the pbuffer goes last; the machine must
    // still be running for all three.
    if (pbuffer_ != nullptr) {
      EXPECT_TRUE(wglMakeCurrent(dc(), context()));
      EXPECT_EQ(ext.wglReleasePbufferDCARB(pbuffer_, own_), 1);
      EXPECT_TRUE(ext.wglDestroyPbufferARB(pbuffer_));
    }
    WglTest::TearDown();
  }

 private:
  HPBUFFERARB pbuffer_ = nullptr;
  HDC own_ = nullptr;
};

// The name becomes part of the test's name, and the capabilities are stored as a device setting
// that the driver reads.
struct RowsCase {
  const char* name;
  sim::Generation generation;
  uint32_t capabilities;
  bool texture;
};

class PbufferRows : public PbufferDrawing, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(PbufferRows, ReadPixelsGivesTheBottomRowFirst) {
  constexpr int kSide = 16;
  constexpr int kRedRows = 4;
  // Machine, card and driver settings all have to be in place before Start.
  config.mode = {640, 480, 32, 60};
  config.adapter.generation = GetParam().generation;
  SetDeviceValue("Capabilities", static_cast<int32_t>(GetParam().capabilities));
  Start();
  ASSERT_NO_FATAL_FAILURE(DrawIntoPbuffer(kSide, kSide, GetParam().texture));
  glColor3f(1, 0, 0);
  glRectf(0, 0, kSide, kRedRows);
  std::vector<uint32_t> pixels(kSide * kSide);
  glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

  // The bytes lie as R, G, B, A, so on this little-endian machine red is the lowest byte and alpha
  // the highest.
  constexpr uint32_t kRed = 0xFF0000FF;
  constexpr uint32_t kBlue = 0xFFFF0000;
  for (int row = 0; row < kSide; ++row) {
    // Looks at the middle column, x = 8. Rows 0 to 3 must be red and 4 to 15 blue; an image upside
    // down would have its red in rows 12 to 15.
    EXPECT_EQ(pixels[row * kSide + kSide / 2], row < kRedRows ? kRed : kBlue) << "row " << row;
  }
}

// The third generation has four cases, for both row orders and both ways of reading.
INSTANTIATE_TEST_SUITE_P(
    Generations, PbufferRows,
    ::testing::Values(RowsCase{"G1Texture", sim::Generation::kG1, 0, true},
                      RowsCase{"G2Texture", sim::Generation::kG2, 0, true},
                      RowsCase{"G3Texture", sim::Generation::kG3, 0, true},
                      RowsCase{"G3TextureByTheEngine", sim::Generation::kG3, gl::kCapsGenericPixelPaths, true},
                      RowsCase{"G3Plain", sim::Generation::kG3, 0, false},
                      RowsCase{"G3PlainByTheEngine", sim::Generation::kG3, gl::kCapsGenericPixelPaths, false},
                      RowsCase{"G4Texture", sim::Generation::kG4, 0, true}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

// A pbuffer that is drawn as a texture lies with its lowest row first, a plain one with its top row first: the third
// generation's card copies from either into a level, which then holds what glReadPixels gives of the rectangle.
class PbufferTextureCopies : public PbufferDrawing, public ::testing::WithParamInterface<bool> {};

TEST_P(PbufferTextureCopies, TheCardCopiesFromAPbufferWhicheverWayItsRowsLie) {
  constexpr int kWidth = 32, kHeight = 16;
  config.mode = {640, 480, 32, 60};
  config.adapter.generation = sim::Generation::kG3;
  Start();
  ASSERT_NO_FATAL_FAILURE(DrawIntoPbuffer(kWidth, kHeight, GetParam()));
  // Rows and columns that differ, so that a level turned over or shifted shows.
  for (int i = 0; i < 6; ++i) {
    // Strip i covers rows 2i and 2i + 1 from column i to the right edge, each in its own colour.
    // The rectangle read below takes rows 3 to 6 and so meets strips 1, 2 and 3.
    glColor3f(0.15f * static_cast<float>(i), 1.0f - 0.1f * static_cast<float>(i), 0.5f);
    glRectf(static_cast<float>(i), static_cast<float>(2 * i), static_cast<float>(kWidth),
            static_cast<float>(2 * i + 2));
  }
  std::vector<uint32_t> read(8 * 4);
  glReadPixels(5, 3, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, read.data());

  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Finishes the earlier drawing, so that it is not counted as part of the copy. The second
  // glFinish makes sure that the copy's own draws are in the total.
  glFinish();
  const uint64_t before = machine().adapter().drawEngine().GetTotals().draws;
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 5, 3, 8, 4, 0);
  glFinish();
  EXPECT_GT(machine().adapter().drawEngine().GetTotals().draws, before) << "the card made the copy";
  std::vector<uint32_t> texels(8 * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(texels, read);
  // Guards against a comparison of uniform pixels: the first comes from row 3 in strip 1, the last
  // from row 6 in strip 3, so their colours must differ.
  EXPECT_NE(read.front(), read.back());
  glDeleteTextures(1, &name);
}

INSTANTIATE_TEST_SUITE_P(RowOrders, PbufferTextureCopies, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The parameter is what DrawIntoPbuffer takes as `texture`.
                           return std::string(info.param ? "DrawnAsATexture" : "Plain");
                         });

}  // namespace
}  // namespace zrv::test
