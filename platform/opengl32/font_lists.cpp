// wglUseFontBitmaps and wglUseFontOutlines: display lists that draw the characters of the DC's font, made through the
// current context like any of the program's own.
#include <GL/gl.h>

#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

// The font of a DC that a context is current for, on a thread that is not compiling a list already. List 0 does not
// exist, and a glBitmap whose list could not be begun would draw at once.
std::optional<FontDescription> FontForLists(HDC dc, DWORD count, DWORD listBase) {
  if (count != 0 && (listBase == 0 || listBase > UINT32_MAX - (count - 1))) {
    return Fail<std::optional<FontDescription>>(ERROR_INVALID_PARAMETER);
  }
  if (wglGetCurrentContext() == nullptr) return Fail<std::optional<FontDescription>>(ERROR_INVALID_HANDLE);
  GLint compiling = 0;
  glGetIntegerv(GL_LIST_INDEX, &compiling);
  if (compiling != 0) return Fail<std::optional<FontDescription>>(ERROR_BUSY);
  const std::optional<FontDescription> font = Win32::Current().gdi().FontOf(dc);
  return font ? font : Fail<std::optional<FontDescription>>(ERROR_INVALID_HANDLE);
}

// Bitmaps are compiled as the unpacking state reads them, so that state is the plain one meanwhile.
class PlainUnpacking {
 public:
  PlainUnpacking() {
    for (size_t i = 0; i < kParameters.size(); ++i) {
      glGetIntegerv(kParameters[i], &saved_[i]);
      glPixelStorei(kParameters[i], kPlain[i]);
    }
  }
  PlainUnpacking(const PlainUnpacking&) = delete;
  PlainUnpacking& operator=(const PlainUnpacking&) = delete;
  ~PlainUnpacking() {
    for (size_t i = 0; i < kParameters.size(); ++i) glPixelStorei(kParameters[i], saved_[i]);
  }

 private:
  static constexpr std::array<GLenum, 6> kParameters = {GL_UNPACK_SWAP_BYTES,  GL_UNPACK_LSB_FIRST,
                                                        GL_UNPACK_ROW_LENGTH,  GL_UNPACK_SKIP_ROWS,
                                                        GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT};
  static constexpr std::array<GLint, 6> kPlain = {GL_FALSE, GL_FALSE, 0, 0, 0, 1};
  std::array<GLint, 6> saved_{};
};

// From the bottom row up, eight pixels a byte with the leftmost in the high bit.
std::vector<GLubyte> BitmapRows(const GlyphBitmap& glyph) {
  const uint32_t rowBytes = (glyph.width + 7) / 8;
  std::vector<GLubyte> bits(rowBytes * glyph.height);
  for (uint32_t y = 0; y < glyph.height; ++y) {
    for (uint32_t x = 0; x < glyph.width; ++x) {
      if (glyph.At(x, glyph.height - 1 - y)) bits[y * rowBytes + x / 8] |= 0x80 >> (x % 8);
    }
  }
  return bits;
}

void Vertex(const OutlinePoint& point, GLfloat z) { glVertex3f(point.x, point.y, z); }

void DrawLines(const GlyphOutline& outline) {
  for (const auto& contour : outline.contours) {
    glBegin(GL_LINE_LOOP);
    for (const OutlinePoint& point : contour) Vertex(point, 0);
    glEnd();
  }
}

// The face at z = 0 looks towards +z; an extruded character also has a back face at -extrusion and walls between.
void DrawPolygons(const GlyphOutline& outline, GLfloat extrusion) {
  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, 1);
  for (const auto& triangle : outline.triangles) {
    for (const OutlinePoint& point : triangle) Vertex(point, 0);
  }
  glEnd();
  if (extrusion == 0) return;

  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, -1);
  for (const auto& triangle : outline.triangles) {
    for (size_t i = triangle.size(); i-- > 0;) Vertex(triangle[i], -extrusion);
  }
  glEnd();
  glBegin(GL_QUADS);
  for (const auto& contour : outline.contours) {
    for (size_t i = 0; i < contour.size(); ++i) {
      const OutlinePoint& a = contour[i];
      const OutlinePoint& b = contour[(i + 1) % contour.size()];
      // The ink is on the left of each side, so outwards is to its right.
      const GLfloat dx = b.x - a.x;
      const GLfloat dy = b.y - a.y;
      const GLfloat length = std::hypot(dx, dy);
      glNormal3f(dy / length, -dx / length, 0);
      Vertex(a, 0);
      Vertex(a, -extrusion);
      Vertex(b, -extrusion);
      Vertex(b, 0);
    }
  }
  glEnd();
}

GLYPHMETRICSFLOAT MetricsOf(const GlyphOutline& outline) {
  return {outline.inkSize.x, outline.inkSize.y, {outline.inkTopLeft.x, outline.inkTopLeft.y}, outline.advance, 0};
}

}  // namespace

BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD listBase) {
  const std::optional<FontDescription> font = FontForLists(dc, count, listBase);
  if (!font) return FALSE;
  const PlainUnpacking unpacking;
  for (DWORD i = 0; i < count; ++i) {
    const GlyphBitmap glyph = DrawGlyph(static_cast<uint8_t>(first + i), *font);
    const std::vector<GLubyte> bits = BitmapRows(glyph);
    glNewList(listBase + i, GL_COMPILE);
    glBitmap(static_cast<GLsizei>(glyph.width), static_cast<GLsizei>(glyph.height), 0,
             static_cast<GLfloat>(glyph.descent), static_cast<GLfloat>(glyph.width), 0, bits.data());
    glEndList();
  }
  return TRUE;
}

BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD listBase, FLOAT deviation, FLOAT extrusion, int format,
                         LPGLYPHMETRICSFLOAT metrics) {
  // The face has no curves, so no deviation changes it; but a negative one is no deviation at all.
  if (!(deviation >= 0) || !std::isfinite(extrusion) || (format != WGL_FONT_LINES && format != WGL_FONT_POLYGONS)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const std::optional<FontDescription> font = FontForLists(dc, count, listBase);
  if (!font) return FALSE;
  for (DWORD i = 0; i < count; ++i) {
    const GlyphOutline outline = OutlineGlyph(static_cast<uint8_t>(first + i), *font);
    glNewList(listBase + i, GL_COMPILE);
    if (format == WGL_FONT_LINES) {
      DrawLines(outline);
    } else {
      DrawPolygons(outline, extrusion);
    }
    glTranslatef(outline.advance, 0, 0);
    glEndList();
    if (metrics != nullptr) metrics[i] = MetricsOf(outline);
  }
  return TRUE;
}
