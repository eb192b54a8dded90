/*
 * Draws text from a built-in font of 5 by 7 dots, building the bits of each letter anew at the
 * scale asked for. glBitmap paints them at the current raster position, in the colour that was
 * current when this was set, and moves the position on, so callers set colour first, then
 * position.
 */
#include "caption.h"

#include <GL/gl.h>

#include <vector>

namespace showcase {
namespace {

constexpr int kColumns = 5;
constexpr int kRows = 7;

// A to Z, each from its top row down.
constexpr GLubyte kLetters[][kRows] = {
    {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {15, 16, 16, 16, 16, 16, 15},
    {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
    {15, 16, 16, 19, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
    {1, 1, 1, 1, 1, 17, 14},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
    {17, 27, 21, 21, 17, 17, 17}, {17, 25, 25, 21, 19, 19, 17}, {14, 17, 17, 17, 17, 17, 14},
    {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 18, 17, 17},
    {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
    {17, 17, 17, 10, 10, 4, 4},   {17, 17, 17, 21, 21, 27, 17}, {17, 17, 10, 4, 10, 17, 17},
    {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},
};

// Rows of four bytes, from the bottom up.
std::vector<GLubyte> Rasterise(char letter, int scale) {
  // Four bytes a row suit OpenGL's default unpack alignment of 4. At scale 4 a letter fills 20 of
  // the 32 bits.
  std::vector<GLubyte> bits(4 * kRows * scale);
  // Anything but a capital stays blank yet still advances, which is how spaces work.
  if (letter < 'A' || letter > 'Z') return bits;
  for (int y = 0; y < kRows * scale; ++y) {
    // Turns the table upside down: at scale 2, y 0 and 1 read row 6, and y 12 and 13 read row 0.
    const GLubyte row = kLetters[letter - 'A'][kRows - 1 - y / scale];
    for (int x = 0; x < kColumns * scale; ++x) {
      if (row >> (kColumns - 1 - x / scale) & 1) bits[4 * y + x / 8] |= 0x80 >> x % 8;
    }
  }
  return bits;
}

}  // namespace

void DrawCaption(std::string_view text, int scale) {
  const auto advance = static_cast<GLfloat>((kColumns + 2) * scale);
  for (char letter : text) {
    glBitmap(kColumns * scale, kRows * scale, 0, 0, advance, 0, Rasterise(letter, scale).data());
  }
}

}  // namespace showcase
