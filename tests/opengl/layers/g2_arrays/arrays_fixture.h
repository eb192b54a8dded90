// Vertex arrays of every simple layout over one block of elements, and the draws that the card decodes from the
// stream, to compare with the elements that a draw named.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "opengl/layers/g2/draw/fast_path.h"
#include "opengl/state/command_cursor.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {

// Builds a block of interleaved elements, points the GL client arrays at it for a chosen layout,
// and checks the vertices that the simulated card decoded against it. MakeElements has to come
// first, because UseLayout stores addresses inside the block, and resizing it afterwards would
// leave the arrays pointing at old memory. A watcher collects the draws, Drawn hands them over,
// and ExpectElement compares a vertex with an element according to the layout set last. The mode
// table at the end pairs GL modes with the card's primitives.
struct Element {
  float position[3];
  // Holds the same position as the float field. ExpectElement compares with the floats in both
  // cases, so the values must survive the conversion exactly.
  double positionDouble[3];
  float normal[3];
  uint8_t bytes[4];
  float color[4];
  float texCoord[2];
};

class ArraysTest : public G2Test {
 protected:
  void SetUp() override {
    G2Test::SetUp();
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { draws_.push_back(draw); });
  }
  void TearDown() override {
    // The watcher captures `this`, so it is removed before the fixture goes away.
    machine().adapter().drawEngine().Watch(nullptr);
    G2Test::TearDown();
  }

  // Element i has values of its own; the normal changes only every third element.
  void MakeElements(size_t count) {
    elements.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const float f = static_cast<float>(i);
      // Element 4 gets position {4, 3, -4}, normal {1, 1, 0} and bytes {4, 28, 3, 200}. The byte
      // values wrap at 256, so the second one is 3 again for element 37.
      elements[i] = {.position = {f, 0.5f * f + 1, -f},
                     .positionDouble = {f, 0.5 * f + 1, -f},
                     .normal = {static_cast<float>(i / 3), 1, 0},
                     .bytes = {static_cast<uint8_t>(i), static_cast<uint8_t>(7 * i), 3, 200},
                     .color = {f / 1024, 0.25f, 0.5f, 0.75f},
                     .texCoord = {0.125f * f, 1 - f}};
    }
  }

  // Enables and points the arrays that the layout takes, and no others.
  void UseLayout(gl::G2FastPathFormat format) {
    using namespace gl;
    layout = format;
    constexpr GLsizei kStride = sizeof(Element);
    // Needs at least one element. The pointers below refer to fields of the first one, and the
    // stride leads from there to the others.
    const Element& e = elements.front();
    glEnableClientState(GL_VERTEX_ARRAY);
    if (format & G2_FAST_PATH_POSITION_DOUBLE) {
      glVertexPointer(3, GL_DOUBLE, kStride, e.positionDouble);
    } else {
      glVertexPointer(3, GL_FLOAT, kStride, e.position);
    }
    // Arrays that the layout lacks are switched off explicitly, so nothing stays enabled from an
    // earlier layout in the same test.
    Enable(GL_NORMAL_ARRAY, format & G2_FAST_PATH_NORMAL);
    glNormalPointer(GL_FLOAT, kStride, e.normal);
    // The colour kinds share one masked field and are compared as whole values; testing single
    // bits could match more than one.
    const uint32_t color = format & G2_FAST_PATH_COLOR_MASK;
    Enable(GL_COLOR_ARRAY, color != 0);
    if (color == G2_FAST_PATH_COLOR_UBYTE4) glColorPointer(4, GL_UNSIGNED_BYTE, kStride, e.bytes);
    if (color == G2_FAST_PATH_COLOR_FLOAT3) glColorPointer(3, GL_FLOAT, kStride, e.color);
    if (color == G2_FAST_PATH_COLOR_FLOAT4) glColorPointer(4, GL_FLOAT, kStride, e.color);
    Enable(GL_TEXTURE_COORD_ARRAY, format & G2_FAST_PATH_TEXCOORD0);
    glTexCoordPointer(2, GL_FLOAT, kStride, e.texCoord);
    Layer().fastPathFormat = format;
  }

  std::vector<sim::Draw> Drawn() {
    Settle();
    // Swapping in an empty list means the next call returns just the draws made after this one.
    return std::exchange(draws_, {});
  }

  // The card's vertex agrees with the element in every attribute that the layout carries.
  void ExpectElement(const sim::DrawVertex& vertex, size_t index) const {
    using namespace gl;
    using ::testing::ElementsAre;
    using ::testing::ElementsAreArray;
    const Element& e = elements.at(index);
    // The arrays supply three coordinates, so w must come out as 1. The comparison is exact,
    // without a tolerance.
    EXPECT_THAT(vertex.position, ElementsAre(e.position[0], e.position[1], e.position[2], 1.0f)) << index;
    if (layout & G2_FAST_PATH_NORMAL) {
      EXPECT_THAT(std::span(vertex.normal).first(3), ElementsAreArray(e.normal)) << index;
    }
    const uint32_t color = layout & G2_FAST_PATH_COLOR_MASK;
    // Bytes arrive as fractions of 255: 200 becomes 200 / 255, and 255 would become 1.
    if (color == G2_FAST_PATH_COLOR_UBYTE4) {
      EXPECT_THAT(vertex.colour,
                  ElementsAre(e.bytes[0] / 255.0f, e.bytes[1] / 255.0f, e.bytes[2] / 255.0f, e.bytes[3] / 255.0f))
          << index;
    }
    if (color == G2_FAST_PATH_COLOR_FLOAT3) {
      EXPECT_THAT(std::span(vertex.colour).first(3), ElementsAre(e.color[0], e.color[1], e.color[2])) << index;
    }
    if (color == G2_FAST_PATH_COLOR_FLOAT4) {
      EXPECT_THAT(vertex.colour, ElementsAreArray(e.color)) << index;
    }
    if (layout & G2_FAST_PATH_TEXCOORD0) {
      EXPECT_THAT(std::span(vertex.texCoord[0]).first(2), ElementsAreArray(e.texCoord)) << index;
    }
  }

  // Leaves room for just `words` before the limit.
  void FillStreamUpTo(size_t words) {
    constexpr uint32_t kFiller = 0x80000000;
    while (ctx->cursor->FreeDwords() > words) *ctx->cursor->CommandWritePointer++ = kFiller;
  }

  // The GL arrays point into this vector, so it must not grow or be replaced between UseLayout and
  // the draws.
  std::vector<Element> elements;
  gl::G2FastPathFormat layout = 0;

 private:
  static void Enable(GLenum array, bool on) { on ? glEnableClientState(array) : glDisableClientState(array); }

  std::vector<sim::Draw> draws_;
};

// How the card names each GL mode's primitive.
inline constexpr std::pair<GLenum, sim::Primitive> kModes[] = {
    {GL_POINTS, sim::Primitive::kPoints},
    {GL_LINES, sim::Primitive::kLines},
    {GL_LINE_LOOP, sim::Primitive::kLineLoop},
    {GL_LINE_STRIP, sim::Primitive::kLineStrip},
    {GL_TRIANGLES, sim::Primitive::kTriangles},
    {GL_TRIANGLE_STRIP, sim::Primitive::kTriangleStrip},
    {GL_TRIANGLE_FAN, sim::Primitive::kTriangleFan},
    {GL_QUADS, sim::Primitive::kQuads},
    {GL_QUAD_STRIP, sim::Primitive::kQuadStrip},
    {GL_POLYGON, sim::Primitive::kPolygon},
};

}  // namespace zrv::test
