// A pbuffer drawn into level by level, or face by face, and then sampled as a texture, on every generation: the third
// keeps all its levels and faces in one block, and the card must find each where the layer put it. The software
// rasteriser samples the bound pbuffer too, and the pbuffer's pixels read back and given as an ordinary texture: all
// three pictures are the same, with the pbuffer's first row at the bottom of the texture.
#include <GL/glext.h>
#include <GL/wglext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kSide = 64;
constexpr int kFaceSide = 32;
constexpr int kFaces = 6;

void LookAtPixels(int width, int height) {
  glViewport(0, 0, width, height);
  SpanTheViewport(width, height);
}

// A pattern of its own in each level or face, so that one read from another's place shows, and one that is not the
// same upside down, so that rows read in the wrong order show.
void DrawPattern(int side, int index) {
  LookAtPixels(side, side);
  const auto i = static_cast<float>(index);
  glClearColor(0.1f + 0.12f * i, 0.8f - 0.1f * i, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const auto s = static_cast<float>(side);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0.2f * static_cast<float>(index % 5), 0);
  glVertex2f(0, 0);
  glColor3f(0, 0, 1);
  glVertex2f(s, s / 4);
  glColor3f(1, 0.2f * static_cast<float>(index % 5), 0);
  glVertex2f(0, s);
  glEnd();
  glFinish();
}

std::vector<uint8_t> ReadSquare(int side) {
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
  glReadBuffer(GL_FRONT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// How the program gets the pbuffer's pixels into the texture.
enum class Road { kBound, kReadBack };

// Draws into each image of the pbuffer (a level or a face, chosen by `attribute`), and on the read-back road keeps
// what each holds. The window's context is current on the pbuffer meanwhile, and on the window again afterwards.
class PbufferImages {
 public:
  PbufferImages(const gl::DispatchTable& ext, HDC window, HGLRC context, int side, std::vector<int> attributes)
      : ext_(ext), window_(window), context_(context) {
    attributes.push_back(0);
    pbuffer_ = ext.wglCreatePbufferARB(window, GetPixelFormat(window), side, side, attributes.data());
    dc_ = pbuffer_ != nullptr ? ext.wglGetPbufferDCARB(pbuffer_) : nullptr;
  }

  bool Draw(Road road, int attribute, int images, int side, int (*value)(int image), int (*sideOf)(int, int)) {
    if (dc_ == nullptr || !wglMakeCurrent(dc_, context_)) return false;
    glDrawBuffer(GL_FRONT);
    for (int image = 0; image < images; ++image) {
      const std::array<int, 3> select{attribute, value(image), 0};
      if (!ext_.wglSetPbufferAttribARB(pbuffer_, select.data())) return false;
      DrawPattern(sideOf(side, image), image);
      if (road == Road::kReadBack) kept.push_back(ReadSquare(sideOf(side, image)));
    }
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    return wglMakeCurrent(window_, context_);
  }

  bool Bind() { return ext_.wglBindTexImageARB(pbuffer_, WGL_FRONT_LEFT_ARB); }

  ~PbufferImages() {
    if (pbuffer_ == nullptr) return;
    ext_.wglReleaseTexImageARB(pbuffer_, WGL_FRONT_LEFT_ARB);
    EXPECT_EQ(ext_.wglReleasePbufferDCARB(pbuffer_, dc_), 1);
    EXPECT_TRUE(ext_.wglDestroyPbufferARB(pbuffer_));
  }

  std::vector<std::vector<uint8_t>> kept;

 private:
  const gl::DispatchTable& ext_;
  HDC window_;
  HGLRC context_;
  HPBUFFERARB pbuffer_ = nullptr;
  HDC dc_ = nullptr;
};

// Clears the window and makes a texture of `target` current: the pbuffer's image, or on the read-back road what
// `upload` gives it.
GLuint StartPicture(int width, int height, GLenum target, GLenum minFilter, Road road, PbufferImages& pbuffer,
                    const std::function<void()>& upload) {
  LookAtPixels(width, height);
  glClearColor(0.2f, 0.1f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(target, name);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  if (road == Road::kBound) {
    EXPECT_TRUE(pbuffer.Bind());
  } else {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    upload();
  }
  glEnable(target);
  glColor3f(1, 1, 1);
  return name;
}

void EndPicture(GLenum target, GLuint name) {
  glDisable(target);
  glFinish();
  glDeleteTextures(1, &name);
}

void Square(float x, float y, float side, float repeats) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x, y);
  glTexCoord2f(repeats, 0);
  glVertex2f(x + side, y);
  glTexCoord2f(repeats, repeats);
  glVertex2f(x + side, y + side);
  glTexCoord2f(0, repeats);
  glVertex2f(x, y + side);
  glEnd();
}

// Each quad shows the texture smaller than the last, so that its pixels read the levels one after another.
void DrawMipmappedPbuffer(Road road, const gl::DispatchTable& ext, HDC window, HGLRC context, int width, int height) {
  PbufferImages pbuffer(ext, window, context, kSide,
                        {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_2D_ARB,
                         WGL_MIPMAP_TEXTURE_ARB, TRUE});
  constexpr int kLevels = 7;
  const auto level = [](int image) { return image; };
  const auto levelSide = [](int side, int image) { return std::max(side >> image, 1); };
  ASSERT_TRUE(pbuffer.Draw(road, WGL_MIPMAP_LEVEL_ARB, kLevels, kSide, level, levelSide));

  const GLuint name = StartPicture(width, height, GL_TEXTURE_2D, GL_NEAREST_MIPMAP_NEAREST, road, pbuffer, [&] {
    for (int i = 0; i < kLevels; ++i) {
      const int side = levelSide(kSide, i);
      glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pbuffer.kept[i].data());
    }
  });
  float x = 2;
  for (const float shown : {64.0f, 32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.0f}) {
    Square(x, 4, shown, 1);
    x += shown + 2;
  }
  EndPicture(GL_TEXTURE_2D, name);
}

// Each face of a cube map drawn in its own pattern, then looked up by directions that sweep every face.
void DrawCubePbuffer(Road road, const gl::DispatchTable& ext, HDC window, HGLRC context, int width, int height) {
  PbufferImages pbuffer(
      ext, window, context, kFaceSide,
      {WGL_TEXTURE_FORMAT_ARB, WGL_TEXTURE_RGBA_ARB, WGL_TEXTURE_TARGET_ARB, WGL_TEXTURE_CUBE_MAP_ARB});
  const auto face = [](int image) { return WGL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + image; };
  const auto faceSide = [](int side, int) { return side; };
  ASSERT_TRUE(pbuffer.Draw(road, WGL_CUBE_MAP_FACE_ARB, kFaces, kFaceSide, face, faceSide));

  const GLuint name = StartPicture(width, height, GL_TEXTURE_CUBE_MAP_ARB, GL_NEAREST, road, pbuffer, [&] {
    for (int i = 0; i < kFaces; ++i) {
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i, 0, GL_RGBA8, kFaceSide, kFaceSide, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, pbuffer.kept[i].data());
    }
  });
  // One quad for each face: the major axis stays, the other two sweep the face.
  constexpr std::array<std::array<float, 3>, kFaces> kAxes{
      {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
  for (int i = 0; i < kFaces; ++i) {
    const auto& axis = kAxes[i];
    const int across = axis[0] != 0 ? 1 : 0;
    const int along = axis[2] != 0 ? 1 : 2;
    const auto corner = [&](float u, float v) {
      std::array<float, 3> direction = axis;
      direction[across] = u;
      direction[along] = v;
      glTexCoord3f(direction[0], direction[1], direction[2]);
    };
    const auto x = static_cast<float>(4 + i % 3 * 52);
    const auto y = static_cast<float>(4 + i / 3 * 52);
    glBegin(GL_QUADS);
    corner(-0.9f, -0.9f);
    glVertex2f(x, y);
    corner(0.9f, -0.9f);
    glVertex2f(x + 48, y);
    corner(0.9f, 0.9f);
    glVertex2f(x + 48, y + 48);
    corner(-0.9f, 0.9f);
    glVertex2f(x, y + 48);
    glEnd();
  }
  EndPicture(GL_TEXTURE_CUBE_MAP_ARB, name);
}

using Drawing = void (*)(Road, const gl::DispatchTable&, HDC, HGLRC, int, int);

class RenderTextures : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  RenderTextures() : TwoRoads(kPictureArea, GetParam()) {}

  // The card's picture of the bound pbuffer against the software rasteriser's, of the bound pbuffer and of the same
  // pixels read back. The card draws each pattern and each quad that shows it.
  void ExpectTheCardToSampleWhatWasDrawn(Drawing drawing, uint64_t programDraws) {
    const auto picture = [&](bool onTheCard, Road road) {
      return Picture(onTheCard, [&](int width, int height) { drawing(road, ext, dc(), context(), width, height); });
    };
    const sim::Image hardware = picture(true, Road::kBound);
    EXPECT_GE(programDraws_, programDraws) << "the card did not draw the program's draws";
    EXPECT_LE(ShareDiffering(hardware, picture(false, Road::kBound)), kMostDiffering) << "the processor's samples";
    EXPECT_LE(ShareDiffering(hardware, picture(false, Road::kReadBack)), kMostDiffering) << "the pixels read back";
    EXPECT_GT(PixelsUnlikeTheFirst(hardware), hardware.pixels.size() / 20) << "the picture is nearly empty";
  }
};

// The fourth generation's layer leaves the quads that sample a bound pbuffer to the processor, and the second's those
// that sample a cube map: there the card draws the patterns alone.
TEST_P(RenderTextures, TheCardSamplesEveryLevelOfAPbufferWhereTheLayerLaidItOut) {
  ExpectTheCardToSampleWhatWasDrawn(DrawMipmappedPbuffer, GetParam() == sim::Generation::kG4 ? 7 : 7 + 7);
}

TEST_P(RenderTextures, TheCardSamplesEveryFaceOfACubeMapPbuffer) {
  const bool quadsOnTheCard = GetParam() != sim::Generation::kG2 && GetParam() != sim::Generation::kG4;
  ExpectTheCardToSampleWhatWasDrawn(DrawCubePbuffer, quadsOnTheCard ? 6 + 6 : 6);
}

INSTANTIATE_TEST_SUITE_P(Generations, RenderTextures, ::testing::ValuesIn(kDrawingGenerations),
                         [](const ::testing::TestParamInfo<sim::Generation>& info) {
                           return GenerationName(info.param);
                         });

}  // namespace
}  // namespace zrv::test
