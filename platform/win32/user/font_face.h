// The one typeface that the machine carries, drawn on a grid of cells: as bitmaps for any size that is a whole
// multiple of its own, and as outlines and polygons made of the same cells. A font of any name gets it. Of what a font
// asks for, only its height and whether it is bold make a difference.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

struct FontDescription {
  LONG height = 0;  // Of the character or of the cell; either way, 0 is the face's own.
  LONG weight = FW_NORMAL;
};

// A character's cell, with the origin on the baseline at its left.
struct GlyphBitmap {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t descent = 0;         // Rows below the baseline.
  std::vector<uint8_t> pixels;  // One byte a pixel, 0 or 1, from the top row down.

  bool At(uint32_t x, uint32_t y) const { return pixels[y * width + x] != 0; }
};

struct OutlinePoint {
  float x;
  float y;
  bool operator==(const OutlinePoint&) const = default;
};

// A character in units of the face's height, with the origin on the baseline at the left of the cell.
struct GlyphOutline {
  // Closed contours that keep the ink on their left, so that they run anticlockwise around it.
  std::vector<std::vector<OutlinePoint>> contours;
  // The ink as triangles that do not overlap, each anticlockwise.
  std::vector<std::array<OutlinePoint, 3>> triangles;
  OutlinePoint inkTopLeft{};  // The black box; it is empty for a character without ink.
  OutlinePoint inkSize{};
  float advance = 0;
};

GlyphBitmap DrawGlyph(uint8_t character, const FontDescription& font);
GlyphOutline OutlineGlyph(uint8_t character, const FontDescription& font);

}  // namespace sim
