// Pixel draws through the whole stack: images of several formats and types, zoomed, mirrored and fogged, and depth
// and stencil images that later draws test against, look on the card as the software rasteriser draws them.
#include <GL/glext.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "opengl/base/driver.h"
#include "tests/pictures/catalog.h"
#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kSide = 24;

uint8_t Channel(int x, int y, int c) { return static_cast<uint8_t>((x * 11 + y * 7 + c * 50) % 256); }

template <typename T>
std::vector<T> Image(int components, T (*value)(uint8_t)) {
  std::vector<T> image;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      for (int c = 0; c < components; ++c) image.push_back(value(Channel(x, y, c)));
    }
  }
  return image;
}

void PixelDraws(int width, int height) {
  SpanTheViewport(width, height);
  glClearColor(0.2f, 0.1f, 0.3f, 1);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  const auto bytes = Image<GLubyte>(4, [](uint8_t v) { return GLubyte{v}; });
  const auto floats = Image<GLfloat>(3, [](uint8_t v) { return v / 255.0f; });
  const auto ints = Image<GLuint>(4, [](uint8_t v) { return v * 0x01010101u; });
  const auto luminance = Image<GLubyte>(1, [](uint8_t v) { return GLubyte{v}; });
  glRasterPos2i(4, 4);
  glDrawPixels(kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glRasterPos2i(34, 4);
  glPixelZoom(2.0f, 1.5f);
  glDrawPixels(kSide, kSide, GL_RGB, GL_FLOAT, floats.data());
  glRasterPos2i(120, 30);
  glPixelZoom(-1.0f, -1.0f);
  glDrawPixels(kSide, kSide, GL_LUMINANCE, GL_UNSIGNED_BYTE, luminance.data());
  glPixelZoom(1.0f, 1.0f);
  glRasterPos2i(130, 4);
  glDrawPixels(kSide, kSide, GL_BGRA, GL_UNSIGNED_INT, ints.data());
  // Fogged at the raster position's depth.
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_START, -1);
  glFogf(GL_FOG_END, 1);
  const float fogColour[] = {1, 1, 0, 1};
  glFogfv(GL_FOG_COLOR, fogColour);
  glRasterPos3f(160, 4, 0);
  glDrawPixels(kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glDisable(GL_FOG);

  // A depth image in front of a quad's right half, and a stencil image that masks the next quad's left half.
  std::vector<GLfloat> depths(kSide * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) depths[y * kSide + x] = x < kSide / 2 ? 1.0f : 0.1f;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glRasterPos2i(10, 80);
  glDrawPixels(kSide, kSide, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_LESS);
  glColor3f(0, 1, 0.5f);
  glRectf(10, 80, 10 + kSide, 80 + kSide);
  glDisable(GL_DEPTH_TEST);

  std::vector<GLubyte> stencils(kSide * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) stencils[y * kSide + x] = x < kSide / 2 ? 1 : 0;
  }
  glRasterPos2i(50, 80);
  glDrawPixels(kSide, kSide, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencils.data());
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 1, 0xFF);
  glColor3f(1, 0.5f, 0);
  glRectf(50, 80, 50 + kSide, 80 + kSide);
  glDisable(GL_STENCIL_TEST);
}

// Packed images whose components come in each order that a format names: the first component in the highest bits of
// the plain types and in the lowest bits of the reversed ones.
void PackedOrders(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.2f, 0.1f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  struct Packing {
    GLenum type;
    int bytes;
  };
  constexpr Packing kFourComponents[] = {{GL_UNSIGNED_SHORT_4_4_4_4, 2},
                                         {GL_UNSIGNED_INT_8_8_8_8, 4},
                                         {GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
                                         {GL_UNSIGNED_INT_8_8_8_8_REV, 4},
                                         {GL_UNSIGNED_SHORT_1_5_5_5_REV, 2}};
  constexpr GLenum kOrders[] = {GL_RGBA, GL_BGRA, GL_ABGR_EXT};
  const auto image = [](int bytes) {
    std::vector<GLubyte> out;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        for (int b = 0; b < bytes; ++b) out.push_back(static_cast<GLubyte>(x * 13 + y * 5 + b * 90 + (b == 1) * 7));
      }
    }
    return out;
  };
  for (size_t t = 0; t < std::size(kFourComponents); ++t) {
    for (size_t f = 0; f < std::size(kOrders); ++f) {
      glRasterPos2i(4 + 28 * static_cast<int>(t), 4 + 28 * static_cast<int>(f));
      glDrawPixels(kSide, kSide, kOrders[f], kFourComponents[t].type, image(kFourComponents[t].bytes).data());
    }
  }
  constexpr Packing kThreeComponents[] = {
      {GL_UNSIGNED_BYTE_3_3_2, 1}, {GL_UNSIGNED_SHORT_5_6_5, 2}, {GL_UNSIGNED_SHORT_5_6_5_REV, 2}};
  for (size_t t = 0; t < std::size(kThreeComponents); ++t) {
    for (const auto& [f, order] : {std::pair{0, GL_RGB}, std::pair{1, GL_BGR}}) {
      glRasterPos2i(4 + 28 * static_cast<int>(t), 88 + 28 * f);
      glDrawPixels(kSide, kSide, order, kThreeComponents[t].type, image(kThreeComponents[t].bytes).data());
    }
  }
  // A band along the top, which the card draws as primitives where it blits the images.
  glColor3f(0.9f, 0.8f, 0.1f);
  glRectf(0, static_cast<float>(height - 4), static_cast<float>(width), static_cast<float>(height));
}

[[maybe_unused]] const bool kCatalogued = Catalogue({{"PixelDraws", PixelDraws}});

// The second generation's card draws only the plainest images: the processor draws the others into the card's
// picture, by the software pipeline's view of the state, which its validation keeps up with the card's.
class PixelDrawPictures : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  PixelDrawPictures() : TwoRoads(kPictureArea, GetParam()) {}
};

TEST_P(PixelDrawPictures, StreamedImagesLookAsTheSoftwarePipelineDrawsThem) { ExpectTheRoadsAgree(PixelDraws); }

INSTANTIATE_TEST_SUITE_P(Cards, PixelDrawPictures, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

// Images at the depths of their raster positions, two behind a face and one in front of it, with the depth test on.
// Their rows are narrower than any power of two that holds them.
void ImagesAtTheirDepths(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.2f, 0.1f, 0.3f, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glEnable(GL_DEPTH_TEST);
  glColor3f(0, 1, 0.5f);
  glRectf(20, 20, 140, 100);
  const auto bytes = Image<GLubyte>(4, [](uint8_t v) { return GLubyte{v}; });
  for (const auto& [x, z] : {std::pair(10, -0.5f), std::pair(60, 0.5f), std::pair(120, -0.2f)}) {
    glRasterPos3f(static_cast<float>(x), 40, z);
    glDrawPixels(kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  }
  glDisable(GL_DEPTH_TEST);
}

// The first generation's card draws an image as a rectangle textured with it, whose corners carry the raster
// position's depth.
class ImageDepthPictures : public TwoRoads {
 protected:
  ImageDepthPictures() : TwoRoads(kPictureArea, sim::Generation::kG1) {
    watcher_ = [this](const sim::Draw& draw) {
      if (draw.primitive != sim::Primitive::kRectangles) return;
      for (const sim::DrawVertex& corner : draw.vertices) depths_.push_back(corner.position[2]);
    };
  }

  std::vector<float> depths_;  // of the corners of the rectangles that the card drew
};

TEST_F(ImageDepthPictures, AnImageIsHiddenByTheFacesInFrontOfItsRasterPosition) {
  ExpectTheRoadsAgree(ImagesAtTheirDepths);
  using ::testing::FloatEq;
  EXPECT_THAT(depths_,
              ::testing::ElementsAre(FloatEq(0.75f), FloatEq(0.75f), FloatEq(0.75f), FloatEq(0.25f), FloatEq(0.25f),
                                     FloatEq(0.25f), FloatEq(0.6f), FloatEq(0.6f), FloatEq(0.6f)));
}

// Only the third generation's card draws these images itself; the others leave them to the processor. The card
// streams the image, or with the generic pixel paths copies it into video memory first.
class ThirdGenerationPixelDraws : public TwoRoads, public ::testing::WithParamInterface<bool> {
 protected:
  ThirdGenerationPixelDraws() : TwoRoads(kPictureArea, sim::Generation::kG3) {}
};

TEST_P(ThirdGenerationPixelDraws, PackedComponentsLandInTheChannelsThatTheFormatNames) {
  SetDeviceValue("Capabilities", GetParam() ? static_cast<int32_t>(gl::kCapsGenericPixelPaths) : 0);
  ExpectTheRoadsAgree(PackedOrders);
}

INSTANTIATE_TEST_SUITE_P(Paths, ThirdGenerationPixelDraws, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ThroughVideoMemory" : "Streamed"; });

}  // namespace
}  // namespace zrv::test
