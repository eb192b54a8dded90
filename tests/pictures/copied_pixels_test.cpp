// glCopyPixels in small pictures where one column or one buffer shows: a copy mirrored by a negative zoom lands on
// the pixels that GL's rule gives it, and a copy from the front buffer after drawing into both buffers copies what
// was drawn there. The card's picture is the software pipeline's, pixel for pixel.
#include <GL/gl.h>

#include <string>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr WindowArea kSmallArea = {40, 30, 40, 24};

void Rect(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

// Eight columns of one pixel each, every one its own colour, over eight rows, at (1, 1).
void ColumnsOfTheirOwnColour() {
  for (int column = 0; column < 8; ++column) {
    glColor3f(static_cast<float>(column % 2), static_cast<float>(column) / 7, static_cast<float>(column / 4));
    Rect(1.0f + static_cast<float>(column), 1, 2.0f + static_cast<float>(column), 9);
  }
  glColor3f(1, 1, 1);
  Rect(1, 4, 9, 5);
}

void ClearTheWindow(int width, int height) {
  SpanTheViewport(width, height);
  glClearColor(0.15f, 0.1f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// The columns copied mirrored about each axis and both.
void MirroredCopies(int width, int height) {
  ClearTheWindow(width, height);
  ColumnsOfTheirOwnColour();
  struct Copy {
    float zoomX, zoomY;
    int x, y;
  };
  // The last two overlap their source: one turns it over where it lies, one beside it.
  constexpr Copy kCopies[] = {{-1, 1, 20, 1},  {1, -1, 22, 22}, {-1, -1, 36, 22},
                              {-2, 1, 38, 12}, {-1, 1, 9, 1},   {-1, -1, 13, 12}};
  for (const Copy& copy : kCopies) {
    glPixelZoom(copy.zoomX, copy.zoomY);
    glRasterPos2i(copy.x, copy.y);
    glCopyPixels(1, 1, 8, 8, GL_COLOR);
  }
  glPixelZoom(1, 1);
}

// The columns drawn into both buffers, then into the back alone a square over them; the front's columns, which the
// square does not cover, are copied into the back.
void CopyFromTheFrontAfterDrawingIntoBoth(int width, int height) {
  ClearTheWindow(width, height);
  glDrawBuffer(GL_FRONT_AND_BACK);
  ColumnsOfTheirOwnColour();
  glDrawBuffer(GL_BACK);
  glColor3f(0.3f, 0.7f, 0.7f);
  Rect(0, 0, 10, 10);
  glReadBuffer(GL_FRONT);
  glRasterPos2i(20, 8);
  glCopyPixels(1, 1, 8, 8, GL_COLOR);
  glReadBuffer(GL_BACK);
}

class CopiedPixels : public TwoRoads, public ::testing::WithParamInterface<sim::Generation> {
 protected:
  CopiedPixels() : TwoRoads(kSmallArea, GetParam()) {}

  void ExpectTheSamePicture(const Program& program) {
    const sim::Image software = Picture(false, program);
    const sim::Image hardware = Picture(true, program);
    EXPECT_EQ(ShareDiffering(hardware, software), 0.0);
    EXPECT_GT(PixelsUnlikeTheFirst(hardware), 64u) << "the picture is nearly empty";
  }
};

TEST_P(CopiedPixels, MirroredByANegativeZoomLandWhereGlPutsThem) { ExpectTheSamePicture(MirroredCopies); }

TEST_P(CopiedPixels, FromTheFrontAfterDrawingIntoBothBuffersAreWhatWasDrawn) {
  ExpectTheSamePicture(CopyFromTheFrontAfterDrawingIntoBoth);
}

INSTANTIATE_TEST_SUITE_P(Generations, CopiedPixels, ::testing::ValuesIn(kDrawingGenerations),
                         [](const auto& info) { return GenerationName(info.param); });

}  // namespace
}  // namespace zrv::test
