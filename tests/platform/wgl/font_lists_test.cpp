// Display lists of the machine's font, as a program draws them.
#include <gmock/gmock.h>

#include "platform/win32/user/font_face.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

constexpr WindowArea kArea = {40, 30, 96, 64};
constexpr GLuint kBase = 100;

// Draws in an area where one unit is one pixel, reads the red channel back and compares it with
// glyphs drawn directly. The software setting is made in the constructor, before SetUp starts the
// driver.
class FontLists : public WglTest {
 protected:
  // Pictures come from the driver's own rasteriser.
  FontLists() { Set(gl::setting::kForceSoftware, 1); }

  void SetUp() override {
    Start(kArea);
    glMatrixMode(GL_PROJECTION);
    // The depth range leaves room for extruded characters: a depth of 0.25 scaled by 40 is 10
    // units.
    glOrtho(0, kArea.width, 0, kArea.height, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
  }

  // Whether each pixel is lit, from the bottom row up.
  std::vector<bool> LitPixels() {
    std::vector<GLubyte> red(kArea.width * kArea.height);
    glReadPixels(0, 0, kArea.width, kArea.height, GL_RED, GL_UNSIGNED_BYTE, red.data());
    // The conversion to bool makes any red above zero count as lit. The pixel at x, y is element y
    // * width + x.
    return {red.begin(), red.end()};
  }

  bool Lit(int x, int y) { return LitPixels().at(y * kArea.width + x); }
};

TEST_F(FontLists, BitmapsDrawTheGlyphsOfTheSelectedFontAndMoveTheRasterPosition) {
  const struct {
    const char* font;
    LONG height;
    LONG weight;
    uint32_t width;
    const char* rowOfI;  // The top row of ink.
  } kCases[] = {
      {"the system font", 0, 0, 6, ".+++.."},
      {"a bold one of twice the size", -20, FW_BOLD, 12, "..++++++++.."},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.font);
    const HGDIOBJ font = each.height == 0
                             ? GetStockObject(SYSTEM_FONT)
                             : CreateFont(each.height, 0, 0, 0, each.weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Any");
    const HGDIOBJ before = SelectObject(dc(), font);
    EXPECT_EQ(before, GetStockObject(SYSTEM_FONT));
    // An unusual alignment, set so that the check below notices if building the lists leaves its
    // own value behind.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    ASSERT_TRUE(wglUseFontBitmaps(dc(), 'H', 2, kBase));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(SelectObject(dc(), before), font);
    // In the first round this is a stock object. Deleting it must succeed, yet the font stays
    // usable, as the next round finds it selected again.
    EXPECT_TRUE(DeleteObject(font));

    glClear(GL_COLOR_BUFFER_BIT);
    glRasterPos2i(3, 30);
    glCallList(kBase);
    glCallList(kBase + 1);
    GLfloat position[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    // Each list moves the raster position by one character width: 3 + 2 * 6 = 15 for the system
    // font and 27 for the bold one.
    EXPECT_EQ(position[0], 3 + 2 * each.width);

    const sim::FontDescription description = {each.height, each.weight};
    std::vector<bool> expected(kArea.width * kArea.height);
    for (int k = 0; k < 2; ++k) {
      const sim::GlyphBitmap glyph = sim::DrawGlyph('H' + k, description);
      ASSERT_EQ(glyph.width, each.width);
      for (uint32_t y = 0; y < glyph.height; ++y) {
        for (uint32_t x = 0; x < glyph.width; ++x) {
          // Glyph rows count down from the top, window rows up from the bottom. The last glyph
          // row, y = height - 1, lands at 30 - descent, below the baseline at 30.
          const uint32_t row = 30 - glyph.descent + glyph.height - 1 - y;
          expected[row * kArea.width + 3 + k * glyph.width + x] = glyph.At(x, y);
        }
      }
    }
    // Whole pictures are compared, so a stray pixel outside the glyphs fails too. EXPECT_TRUE
    // keeps 6144 values out of the message.
    EXPECT_TRUE(LitPixels() == expected);

    const sim::GlyphBitmap glyph = sim::DrawGlyph('I', description);
    std::string top;
    // A tenth of the height steps past the blank space above the ink: row 1 in a cell of 10 rows,
    // row 2 in one of 20.
    for (uint32_t x = 0; x < glyph.width; ++x) top += glyph.At(x, glyph.height / 10) ? '+' : '.';
    EXPECT_EQ(top, each.rowOfI);
  }
}

TEST_F(FontLists, OutlinePolygonsCoverTheInkOfTheBitmapsAndTheMetricsSayWhere) {
  std::array<GLYPHMETRICSFLOAT, 3> metrics{};
  ASSERT_TRUE(wglUseFontOutlines(dc(), 'A', 3, kBase, 0, 0, WGL_FONT_POLYGONS, metrics.data()));
  // Metrics are fractions of the face size. On a grid of ten units, a cell 6 wide gives 0.6, and
  // ink 5 wide and 7 high gives 0.5 and 0.7.
  EXPECT_FLOAT_EQ(metrics[0].gmfCellIncX, 0.6f);
  EXPECT_FLOAT_EQ(metrics[0].gmfBlackBoxX, 0.5f);
  EXPECT_FLOAT_EQ(metrics[0].gmfBlackBoxY, 0.7f);
  EXPECT_FLOAT_EQ(metrics[0].gmfptGlyphOrigin.y, 0.7f);
  EXPECT_FLOAT_EQ(metrics[2].gmfptGlyphOrigin.x, 0);

  // A face unit of 40 pixels makes each cell of the grid 4 pixels square; the front faces are anticlockwise.
  glEnable(GL_CULL_FACE);
  glTranslatef(2, 20, 0);
  glScalef(40, 40, 40);
  glClear(GL_COLOR_BUFFER_BIT);
  glCallList(kBase);
  glCallList(kBase + 1);
  glCallList(kBase + 2);
  const std::vector<bool> lit = LitPixels();
  for (int k = 0; k < 3; ++k) {
    const sim::GlyphBitmap glyph = sim::DrawGlyph('A' + k, {});
    for (uint32_t row = 0; row < glyph.height; ++row) {
      for (uint32_t column = 0; column < glyph.width; ++column) {
        // Samples the middle of each square. A character advances 0.6 * 40 = 24 pixels, so the
        // first column of B is read at x = 2 + 24 + 2 = 28. Row 7 is the lowest above the baseline
        // and is read at y = 22.
        const int x = 2 + 24 * k + 4 * column + 2;
        const int y = 20 + 4 * (7 - static_cast<int>(row)) + 2;
        EXPECT_EQ(lit[y * kArea.width + x], glyph.At(column, row)) << char('A' + k) << column << ',' << row;
      }
    }
  }
}

TEST_F(FontLists, AnExtrudedCharacterShowsItsBackFromBehindAndAFlatOneDoesNot) {
  ASSERT_TRUE(wglUseFontOutlines(dc(), 'F', 1, kBase, 0, 0.25f, WGL_FONT_POLYGONS, nullptr));
  ASSERT_TRUE(wglUseFontOutlines(dc(), 'F', 1, kBase + 1, 0, 0, WGL_FONT_POLYGONS, nullptr));
  glEnable(GL_CULL_FACE);
  glTranslatef(60, 20, 0);
  // Half a turn about the upright axis shows the characters from behind, running left from x = 60.
  // With culling on, only faces that point backwards can light a pixel.
  glRotatef(180, 0, 1, 0);
  glScalef(40, 40, 40);

  glClear(GL_COLOR_BUFFER_BIT);
  // The list moves the matrix on by a character; restoring it lets the flat character be tried at
  // the same place.
  glPushMatrix();
  glCallList(kBase);
  glPopMatrix();
  const std::vector<bool> lit = LitPixels();
  const sim::GlyphBitmap glyph = sim::DrawGlyph('F', {});
  for (uint32_t row = 0; row < glyph.height; ++row) {
    for (uint32_t column = 0; column < glyph.width; ++column) {
      // Mirrored, the first column is read at 60 - 2 = 58 and the next at 54.
      const int x = 60 - (4 * static_cast<int>(column) + 2);
      const int y = 20 + 4 * (7 - static_cast<int>(row)) + 2;
      EXPECT_EQ(lit[y * kArea.width + x], glyph.At(column, row)) << column << ',' << row;
    }
  }

  glClear(GL_COLOR_BUFFER_BIT);
  glCallList(kBase + 1);
  EXPECT_THAT(LitPixels(), testing::Each(false));
}

// Feedback gives each contour as a line loop, whose first side resets the stipple. Cells that meet only at a corner
// have contours of their own, as the four sides of the O do.
TEST_F(FontLists, OutlineLinesGoRoundEveryEdgeOfTheInk) {
  // The O is four separate bars of four sides each, hence 4 contours and 16 sides; a blank has
  // neither.
  const struct {
    char character;
    int contours;
    int sides;
  } kCases[] = {{'I', 1, 12}, {'#', 2, 32}, {'O', 4, 16}, {'.', 1, 4}, {' ', 0, 0}};
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.character);
    ASSERT_TRUE(wglUseFontOutlines(dc(), each.character, 1, kBase, 0.01f, 0, WGL_FONT_LINES, nullptr));
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    // Undoes the scale and the advance that the previous round left in the matrix.
    glLoadIdentity();
    glScalef(40, 40, 40);
    glCallList(kBase);
    // Leaving feedback mode returns how many values were written, or a negative number if the
    // buffer was too small.
    const GLint size = glRenderMode(GL_RENDER);

    int contours = 0;
    int sides = 0;
    // A line in GL_2D feedback takes five values: the token and two points of x and y.
    for (GLint i = 0; i < size; i += 5) {
      ASSERT_TRUE(buffer[i] == GL_LINE_TOKEN || buffer[i] == GL_LINE_RESET_TOKEN);
      contours += buffer[i] == GL_LINE_RESET_TOKEN;
      ++sides;
      // Equal x makes a side vertical, equal y makes it horizontal; one of them must hold.
      EXPECT_TRUE(buffer[i + 1] == buffer[i + 3] || buffer[i + 2] == buffer[i + 4]) << "a side that is not upright";
    }
    EXPECT_EQ(contours, each.contours);
    EXPECT_EQ(sides, each.sides);
  }
}

TEST_F(FontLists, NoListsAreMadeInsideAListWithoutAContextOrForABadRequest) {
  glNewList(5, GL_COMPILE);
  EXPECT_FALSE(wglUseFontBitmaps(dc(), 'A', 1, kBase));
  EXPECT_FALSE(wglUseFontOutlines(dc(), 'A', 1, kBase, 0, 0, WGL_FONT_POLYGONS, nullptr));
  GLint compiling = 0;
  glGetIntegerv(GL_LIST_INDEX, &compiling);
  // List 5 is still open, so the refused calls neither ended it nor started another.
  EXPECT_EQ(compiling, 5);
  glEndList();

  EXPECT_FALSE(wglUseFontBitmaps(dc(), 'A', 1, 0));
  // The second list would need a number above the largest one.
  EXPECT_FALSE(wglUseFontBitmaps(dc(), 'A', 2, UINT32_MAX));
  EXPECT_FALSE(wglUseFontOutlines(dc(), 'A', 1, kBase, -1, 0, WGL_FONT_POLYGONS, nullptr));
  // 2 is neither WGL_FONT_LINES nor WGL_FONT_POLYGONS.
  EXPECT_FALSE(wglUseFontOutlines(dc(), 'A', 1, kBase, 0, 0, 2, nullptr));
  const HRGN region = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(SelectObject(dc(), region), nullptr);
  DeleteObject(region);
  EXPECT_FALSE(glIsList(kBase));

  wglMakeCurrent(nullptr, nullptr);
  EXPECT_FALSE(wglUseFontBitmaps(dc(), 'A', 1, kBase));
  // The context has to be current again before glIsList is asked, since without one the answer
  // would say nothing about the list.
  EXPECT_TRUE(wglMakeCurrent(dc(), context()));
  EXPECT_FALSE(glIsList(kBase));
}

}  // namespace
}  // namespace zrv::test
