// Pixel rectangles that reach past what the window holds: bitmaps across its edges, in a window of one buffer or
// two, and copies at zooms so large that each pixel covers the window many times over. The card's picture is the
// software pipeline's, and nothing lands outside the window's buffers.
#include <array>
#include <cstdint>
#include <string>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

void Rect(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

// A ring of 24 x 24 pixels.
std::array<GLubyte, 3 * 24> Ring() {
  std::array<GLubyte, 3 * 24> ring{};
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const int dx = 2 * x - 23, dy = 2 * y - 23;
      if (dx * dx + dy * dy <= 23 * 23 && dx * dx + dy * dy >= 13 * 13) ring[3 * y + x / 8] |= 0x80 >> x % 8;
    }
  }
  return ring;
}

// Rings across each edge and corner of the window, and one inside it.
void BitmapsAcrossTheEdges(int width, int height) {
  SpanTheViewport(width, height);
  glClearColor(0.15f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const std::array<GLubyte, 3 * 24> ring = Ring();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Each ring's middle, given by its raster position and the bitmap's origin.
  const std::array<std::array<float, 2>, 9> middles{{
      {w / 2, 2},
      {w / 2, h - 3},
      {3, h / 2},
      {w - 2, h / 2},
      {1, 1},
      {w - 1, 2},
      {2, h - 1},
      {w - 3, h - 2},
      {w / 3, h / 3},
  }};
  for (size_t i = 0; i < middles.size(); ++i) {
    glColor3f(0.3f + 0.07f * static_cast<float>(i), 1 - 0.1f * static_cast<float>(i), 0.5f);
    // A valid position for the middle, then the origin moves the bitmap across the edge.
    glRasterPos2f(w / 2, h / 2);
    glBitmap(0, 0, 0, 0, middles[i][0] - w / 2, middles[i][1] - h / 2, nullptr);
    glBitmap(24, 24, 12, 12, 0, 0, ring.data());
  }
  glColor3f(0.9f, 0.8f, 0.2f);
  Rect(w / 2 - 4, h / 2 - 4, w / 2 + 4, h / 2 + 4);
}

// A source of four colours in the lower left corner, copied at a zoom that turns and stretches it past every edge.
void HugeZoomCopy(float zoomX, float zoomY) {
  constexpr float kColours[][3] = {{0.9f, 0.2f, 0.1f}, {0.1f, 0.8f, 0.3f}, {0.2f, 0.3f, 0.9f}, {0.9f, 0.9f, 0.2f}};
  for (int i = 0; i < 4; ++i) {
    glColor3fv(kColours[i]);
    Rect(4.0f + 6 * (i % 2), 4.0f + 6 * (i / 2), 10.0f + 6 * (i % 2), 10.0f + 6 * (i / 2));
  }
  glPixelZoom(zoomX, zoomY);
  glRasterPos2i(60, 50);
  glCopyPixels(4, 4, 12, 12, GL_COLOR);
  glPixelZoom(1, 1);
}

struct Zoom {
  const char* name;
  float x, y;
};
constexpr Zoom kHugeZooms[] = {
    {"BothMirrored", -1e30f, -1e30f},
    {"BothUpright", 1e30f, 1e30f},
    {"MirroredAcross", -1e30f, 2},
    {"TurnedOverAndStretched", 3e9f, -3e9f},
};

class PixelExtents : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  PixelExtents() : TwoRoads({40, 30, 120, 90}, GetParam()) {}

  // The picture of a window of that format after the program, drawn by the card or by the processor; the front
  // buffer of a window with one.
  sim::Image Drawn(bool hardware, const PIXELFORMATDESCRIPTOR& format, const Program& program) {
    Set(gl::setting::kForceSoftware, hardware ? 0 : 1);
    Start(area_, format);
    program(area_.width, area_.height);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    if (format.dwFlags & PFD_DOUBLEBUFFER) {
      EXPECT_TRUE(SwapBuffers(dc()));
    } else {
      glFinish();
    }
    sim::Image picture = WindowImage();
    ShutDown();
    return picture;
  }

  void ExpectTheRoadsAgree(const PIXELFORMATDESCRIPTOR& format, const Program& program) {
    const sim::Image software = Drawn(false, format, program);
    const sim::Image hardware = Drawn(true, format, program);
    EXPECT_LE(ShareDiffering(hardware, software), kMostDiffering);
    EXPECT_GT(PixelsUnlikeTheFirst(software), software.pixels.size() / 20) << "the picture is nearly empty";
  }
};

TEST_P(PixelExtents, BitmapsAcrossTheWindowsEdgesAreCutAtThem) {
  ExpectTheRoadsAgree(UsualPixelFormat(), BitmapsAcrossTheEdges);
}

TEST_P(PixelExtents, BitmapsInAWindowOfOneBufferAreDrawn) {
  PIXELFORMATDESCRIPTOR single = UsualPixelFormat();
  single.dwFlags &= ~PFD_DOUBLEBUFFER;
  ExpectTheRoadsAgree(single, BitmapsAcrossTheEdges);
}

TEST_P(PixelExtents, CopiesAtHugeZoomsCoverTheWindowAsTheSoftwareDoes) {
  for (const Zoom& zoom : kHugeZooms) {
    SCOPED_TRACE(zoom.name);
    ExpectTheRoadsAgree(UsualPixelFormat(), [&](int width, int height) {
      SpanTheViewport(width, height);
      glClearColor(0.15f, 0.1f, 0.2f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      HugeZoomCopy(zoom.x, zoom.y);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, PixelExtents, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
