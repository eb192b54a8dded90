// Client images as GLU reads and writes them: the layout of a format and type, the pixel-storage modes, and scaling.
// Values are kept in the units of their type (0 to 255 for unsigned bytes) so that a box of equal texels averages
// to exactly their value.
#pragma once

#include <GL/glu.h>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace glu {

struct TypeLayout {
  GLenum type;
  int bytes;  // Of one element, or of one pixel for a packed type; 0 for single bits.
  bool isSigned = false;
  bool isFloat = false;
  int packedComponents = 0;         // Zero unless the type packs a whole pixel into one element.
  std::array<uint8_t, 4> widths{};  // Of each packed component, in the format's order.
  std::array<uint8_t, 4> shifts{};  // Of each packed component's lowest bit.
};

struct PixelLayout {
  int components;
  TypeLayout type;
  bool indices = false;  // Colour or stencil indices, which are numbers rather than fractions of a range.
};

// A GLU error code for a format or type that GL 1.x does not take, or a pair that does not go together.
std::variant<PixelLayout, int> Describe(GLenum format, GLenum type);

// The pixel-storage modes of one direction, as GL holds them.
struct PixelStore {
  GLint rowLength = 0;
  GLint skipRows = 0;
  GLint skipPixels = 0;
  GLint alignment = 1;
  bool swapBytes = false;
  bool lsbFirst = false;
};
PixelStore UnpackStore();
PixelStore PackStore();

struct Image {
  int width;
  int height;
  int components;
  std::vector<double> values;  // Row by row from the first row, component by component.

  double& At(int x, int y, int component) {
    return values[(static_cast<size_t>(y) * width + x) * components + component];
  }
  double At(int x, int y, int component) const {
    return values[(static_cast<size_t>(y) * width + x) * components + component];
  }
};

// Throws std::bad_alloc for an image that does not fit in memory.
Image Read(const PixelLayout& layout, int width, int height, const void* data, const PixelStore& store);
void Write(const Image& image, const PixelLayout& layout, const PixelStore& store, void* data);
size_t BytesNeeded(const PixelLayout& layout, int width, int height, const PixelStore& store);

// Each new texel is the mean of the old ones under its area, each weighted by how much of it lies there.
Image Scale(const Image& image, int width, int height);
// From the units of one type to those of another, through GL's mapping of each to the range 0 to 1 or -1 to 1.
// Indices keep their values.
void Convert(Image& image, const PixelLayout& from, const PixelLayout& to);
// To the nearest value that the type can hold, halves upwards.
void Round(Image& image, const TypeLayout& type);

}  // namespace glu
