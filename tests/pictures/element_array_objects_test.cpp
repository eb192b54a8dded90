// glDrawElementArrayZRV with the element array in an object buffer, which the third generation's card reads the indices
// of in place: indices that begin well into the arrays, short ones at an odd place in their word, and more of them
// than one draw packet takes, drawn by the card as the software pipeline draws them.
#include <GL/glext.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kColumns = 24, kRows = 16;
constexpr GLuint kBase = 300;  // the first vertex of the grid in the arrays

struct Case {
  const char* name;
  GLenum type;
  GLenum mode;
  uint32_t byteOffset;       // of the indices in their buffer
  int repeats = 1;           // the grid's indices again and again, drawn over themselves
  bool colourArray = true;   // else every vertex takes the colour set last, just before the draw
  int droppedTriangles = 0;  // of the grid's last, for a count of indices that is odd
};

class ElementArrayObjects : public TwoRoads, public ::testing::WithParamInterface<Case> {
 protected:
  ElementArrayObjects() : TwoRoads(kPictureArea, sim::Generation::kG3) {
    positions_.resize(3 * kBase);
    colours_.resize(4 * kBase);
    for (int j = 0; j <= kRows; ++j) {
      for (int i = 0; i <= kColumns; ++i) {
        const float x = -0.9f + 1.8f * static_cast<float>(i) / kColumns;
        const float y = -0.9f + 1.8f * static_cast<float>(j) / kRows;
        positions_.insert(positions_.end(), {x, y, 0.2f * std::sin(4 * x + y)});
        colours_.insert(colours_.end(), {0.5f + 0.5f * x, 0.5f + 0.5f * y, 0.5f + 0.25f * std::cos(5 * x * y), 1});
      }
    }
  }

  // Each cell as two triangles, or each row as a strip of them.
  std::vector<GLuint> Indices() const {
    const Case& c = GetParam();
    std::vector<GLuint> indices;
    const auto at = [](int i, int j) { return kBase + static_cast<GLuint>(j * (kColumns + 1) + i); };
    for (int k = 0; k < c.repeats; ++k) {
      for (int j = 0; j < kRows; ++j) {
        if (c.mode == GL_TRIANGLE_STRIP && j > 0) indices.insert(indices.end(), {indices.back(), at(0, j)});
        for (int i = 0; i < kColumns; ++i) {
          if (c.mode == GL_TRIANGLE_STRIP) {
            if (i == 0) indices.insert(indices.end(), {at(0, j), at(0, j + 1)});
            indices.insert(indices.end(), {at(i + 1, j), at(i + 1, j + 1)});
          } else {
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            indices.insert(indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
          }
        }
      }
    }
    indices.resize(indices.size() - 3 * static_cast<size_t>(c.droppedTriangles));
    return indices;
  }

  // The indices of the case's type, behind `byteOffset` bytes of something else.
  std::vector<uint8_t> BufferContents(const std::vector<GLuint>& indices) const {
    const Case& c = GetParam();
    std::vector<uint8_t> bytes(c.byteOffset, 0xA5);
    for (const GLuint index : indices) {
      const uint8_t* from = nullptr;
      const GLushort shortIndex = static_cast<GLushort>(index);
      from = c.type == GL_UNSIGNED_INT ? reinterpret_cast<const uint8_t*>(&index)
                                       : reinterpret_cast<const uint8_t*>(&shortIndex);
      bytes.insert(bytes.end(), from, from + (c.type == GL_UNSIGNED_INT ? 4 : 2));
    }
    return bytes;
  }

  std::vector<float> positions_;
  std::vector<float> colours_;
};

// What an indexed draw that the card was sent told it: the control word, and the index buffer's three words.
struct IndexedDraw {
  uint32_t control;
  std::array<uint32_t, 3> buffer;
};
constexpr uint32_t kDrawIndexedHeader = 0xC0003600, kIndexBufferHeader = 0xC0023300;
constexpr uint32_t kLongIndices = 1u << 11;

TEST_P(ElementArrayObjects, LookAsTheSoftwarePipelineDrawsThem) {
  const Case c = GetParam();
  const std::vector<GLuint> indices = Indices();
  const std::vector<uint8_t> contents = BufferContents(indices);
  std::vector<IndexedDraw> sent;
  ExpectTheRoadsAgree([&](int, int) {
    machine().adapter().commandProcessor().Watch([&](std::span<const uint32_t> words) {
      for (size_t i = 0; i + 5 < words.size(); ++i) {
        if (words[i] == kDrawIndexedHeader && words[i + 2] == kIndexBufferHeader) {
          sent.push_back({words[i + 1], {words[i + 3], words[i + 4], words[i + 5]}});
        }
      }
    });
    glClearColor(0.1f, 0.1f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions_.data());
    if (c.colourArray) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(4, GL_FLOAT, 0, colours_.data());
    } else {
      glColor3f(0.9f, 0.4f, 0.2f);
    }
    const GLuint buffer =
        ext.glNewObjectBufferZRV(static_cast<GLsizei>(contents.size()), contents.data(), GL_STATIC_ZRV);
    ASSERT_NE(buffer, 0u);
    ext.glArrayObjectZRV(GL_ELEMENT_ARRAY_ZRV, 1, c.type, 0, buffer, c.byteOffset);
    glEnableClientState(GL_ELEMENT_ARRAY_ZRV);
    ext.glDrawElementArrayZRV(c.mode, static_cast<GLsizei>(indices.size()));
    glDisableClientState(GL_ELEMENT_ARRAY_ZRV);
    glDisableClientState(GL_COLOR_ARRAY);
    glFinish();
    machine().adapter().commandProcessor().Watch(nullptr);
    ext.glFreeObjectBufferZRV(buffer);
  });
  // The card read the indices where they lie: of their own width, short ones from inside their word where they begin
  // there, with the words they reach into counted and none beyond the last.
  ASSERT_FALSE(sent.empty());
  uint32_t drawn = 0;
  for (const IndexedDraw& draw : sent) {
    const uint32_t count = draw.control >> 16, offset = draw.buffer[0] >> 16 & 7;
    drawn += count;
    EXPECT_EQ((draw.control & kLongIndices) != 0, c.type == GL_UNSIGNED_INT);
    EXPECT_EQ(draw.buffer[1] & 3, c.byteOffset % 4);
    const uint32_t words = c.type == GL_UNSIGNED_INT ? count : ((draw.buffer[1] & 3) + 2 * count + 3) / 4;
    EXPECT_EQ(draw.buffer[2], words + offset);
  }
  EXPECT_GE(drawn, indices.size());
}

INSTANTIATE_TEST_SUITE_P(
    ThirdGeneration, ElementArrayObjects,
    ::testing::Values(Case{"ShortTriangles", GL_UNSIGNED_SHORT, GL_TRIANGLES, 0},
                      Case{"ShortTrianglesInsideAWord", GL_UNSIGNED_SHORT, GL_TRIANGLES, 6},
                      Case{"ShortStripInsideAWord", GL_UNSIGNED_SHORT, GL_TRIANGLE_STRIP, 2},
                      // The last index fills the first half of its word.
                      Case{"AnOddCountOfShortTrianglesInsideAWord", GL_UNSIGNED_SHORT, GL_TRIANGLES, 2, 1, true, 1},
                      Case{"IntTriangles", GL_UNSIGNED_INT, GL_TRIANGLES, 12},
                      Case{"IntStrip", GL_UNSIGNED_INT, GL_TRIANGLE_STRIP, 4},
                      // More than one draw packet takes, in pieces of whole triangles.
                      Case{"ManyShortTriangles", GL_UNSIGNED_SHORT, GL_TRIANGLES, 2, 30},
                      Case{"ManyIntStrips", GL_UNSIGNED_INT, GL_TRIANGLE_STRIP, 8, 90},
                      // The colour reaches the card as a constant of the stream.
                      Case{"ShortTrianglesInTheCurrentColour", GL_UNSIGNED_SHORT, GL_TRIANGLES, 4, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zrv::test
