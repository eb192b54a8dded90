// The array draws that copy the application's arrays straight into register packets, for each of the 32 vertex
// layouts, and those that copy float positions, and positions with normals, into whole-vertex packets.
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "opengl/kernel/device/flush.h"
#include "opengl/layers/g3/draw/fast_paths.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "tests/opengl/layers/g3_arrays/g3_arrays_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

struct Element {
  float position[3];
  float normal[3];
};

// What the immediate entries were given while a draw went the generic way.
struct GenericCalls {
  int begins = 0;
  int ends = 0;
  int vertices = 0;
};
GenericCalls* generic = nullptr;

class FastPaths : public G3ArraysTest {
 protected:
  void SetUp() override {
    G3ArraysTest::SetUp();
    generic = &calls;
    DispatchTable& table = *ctx().immediate;
    table.glBegin = [](GLenum) { ++generic->begins; };
    table.glEnd = [] { ++generic->ends; };
    table.glVertex3fv = [](const GLfloat*) { ++generic->vertices; };
    table.glNormal3fv = [](const GLfloat*) {};
    table.glVertex3dv = [](const GLdouble*) { ++generic->vertices; };
    table.glColor4ubv = [](const GLubyte*) {};
    table.glColor3fv = [](const GLfloat*) {};
    table.glColor4fv = [](const GLfloat*) {};
    table.glTexCoord2fv = [](const GLfloat*) {};
  }
  void TearDown() override {
    generic = nullptr;
    G3ArraysTest::TearDown();
  }

  // Element i at (i, 2i, -i); the normal is (0, 0, 1) unless `varied`, then (i, 0, 1).
  void MakeElements(size_t count, bool varied) {
    elements.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const float f = static_cast<float>(i);
      elements[i] = {{f, 2 * f, -f}, {varied ? f : 0.0f, 0, 1}};
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Element), elements[0].position);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, sizeof(Element), elements[0].normal);
  }

  Words Positions(size_t first, size_t count) const {
    Words words;
    for (size_t i = first; i < first + count; ++i) {
      for (float v : elements[i].position) words.push_back(Bits(v));
    }
    return words;
  }

  std::vector<Element> elements;
  GenericCalls calls;
};

Words Concat(std::initializer_list<Words> parts) {
  Words all;
  for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(FastPaths, PositionsGoInOneWholeVertexPacket) {
  MakeElements(8, false);
  Take();
  G3DrawArraysPositions(ctx(), GL_TRIANGLE_STRIP, 2, 4);
  EXPECT_THAT(Take(), ElementsAreArray(Concat({{0x00000821, 0x6, 0xC00B2D00}, Positions(2, 4), {0x0000092B, 0}})));
}

TEST_F(FastPaths, ANormalThatNeverChangesIsSentOnce) {
  MakeElements(3, false);
  Take();
  G3DrawArraysPositionsNormals(ctx(), GL_TRIANGLES, 0, 3);
  EXPECT_THAT(Take(), ElementsAreArray(Concat({{0x00000821, 0x4, 0x000208C4, Bits(0), Bits(0), Bits(1), 0xC0082D00},
                                               Positions(0, 3),
                                               {0x0000092B, 0}})));
}

TEST_F(FastPaths, NormalsThatChangeGoWithEachPosition) {
  MakeElements(3, true);
  Take();
  G3DrawArraysPositionsNormals(ctx(), GL_TRIANGLES, 0, 3);
  Words expected{0x00000821, 0x4, 0xC0112B00};
  for (size_t i = 0; i < 3; ++i) {
    for (float v : elements[i].normal) expected.push_back(Bits(v));
    for (float v : elements[i].position) expected.push_back(Bits(v));
  }
  expected.insert(expected.end(), {0x0000092B, 0});
  EXPECT_THAT(Take(), ElementsAreArray(expected));
}

TEST_F(FastPaths, APrimitiveThatFitsOnlyAfterAFlushIsWrittenIntoTheNextBuffer) {
  MakeElements(3, false);
  FillUpTo(10);
  Take();
  G3DrawArraysPositions(ctx(), GL_TRIANGLES, 0, 3);
  const Words words = Take();
  ASSERT_GE(words.size(), 14u);
  EXPECT_THAT(Words(words.end() - 14, words.end()),
              ElementsAreArray(Concat({{0x00000821, 0x4, 0xC0082D00}, Positions(0, 3), {0x0000092B, 0}})));
  EXPECT_EQ(calls.begins, 0);
}

// Pairs that draw nothing are skipped, one with a negative first is refused as glDrawArrays refuses it, one too large
// for an empty buffer goes through the immediate entries, and the pairs after it are still drawn on the fast path.
TEST_F(FastPaths, MultiDrawsSkipEmptyPairsAndSendTooLargeOnesTheGenericWay) {
  MakeElements(8000, false);
  const GLint firsts[] = {0, 3, -1, 0, 6};
  const GLsizei counts[] = {3, 0, 3, 7000, 4};
  Take();
  G3MultiDrawArraysPositions(ctx(), GL_TRIANGLES, firsts, counts, 5);
  EXPECT_THAT(Take(), ElementsAreArray(Concat({{0x00000821, 0x4, 0xC0082D00},
                                               Positions(0, 3),
                                               {0x0000092B, 0, 0x00000821, 0x4, 0xC0082D00},
                                               Positions(6, 3),
                                               {0x0000092B, 0}})));
  EXPECT_EQ(calls.begins, 1);
  EXPECT_EQ(calls.ends, 1);
  EXPECT_EQ(calls.vertices, 6999);
  EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE});
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAreArray;

uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }

// A row of the layout table: the colour array ('-' none, 'b' four bytes, '3' or '4' floats), the words of a vertex,
// and the order of its packets for glArrayElement and for the draws.
struct LayoutRow {
  uint32_t layout;
  char color;
  uint32_t vertexWords;
  const char* elementOrder;
  const char* drawOrder;
};

constexpr LayoutRow kLayoutTable[] = {
    {0, '-', 4, "P", "P"},         {1, '-', 4, "P", "P"},         {2, 'b', 6, "CP", "CP"},
    {3, 'b', 6, "CP", "CP"},       {4, '3', 8, "CP", "CP"},       {5, '3', 8, "CP", "CP"},
    {6, '4', 9, "CP", "CP"},       {7, '4', 9, "CP", "CP"},       {8, '-', 8, "NP", "NP"},
    {9, '-', 8, "NP", "NP"},       {10, 'b', 10, "CNP", "NCP"},   {11, 'b', 10, "CNP", "NCP"},
    {12, '3', 12, "CNP", "NCP"},   {13, '3', 12, "CNP", "NCP"},   {14, '4', 13, "CNP", "NCP"},
    {15, '4', 13, "CNP", "NCP"},   {16, '-', 7, "TP", "TP"},      {17, '-', 7, "TP", "TP"},
    {18, 'b', 9, "TCP", "CTP"},    {19, 'b', 9, "TCP", "CTP"},    {20, '3', 11, "TCP", "CTP"},
    {21, '3', 11, "TCP", "CTP"},   {22, '4', 12, "TCP", "CTP"},   {23, '4', 12, "TCP", "CTP"},
    {24, '-', 11, "TNP", "NTP"},   {25, '-', 11, "TNP", "NTP"},   {26, 'b', 13, "TCNP", "NCTP"},
    {27, 'b', 13, "TCNP", "NCTP"}, {28, '3', 15, "TCNP", "NCTP"}, {29, '3', 15, "TCNP", "NCTP"},
    {30, '4', 16, "TCNP", "NCTP"}, {31, '4', 16, "TCNP", "NCTP"},
};

constexpr size_t kElements = 300;

// Arrays of every type that a layout reads, element i's values all different from element j's.
class LayoutFastPaths : public FastPaths {
 protected:
  void SetUp() override {
    FastPaths::SetUp();
    for (size_t i = 0; i < kElements; ++i) {
      const auto f = static_cast<float>(i);
      for (int c = 0; c < 3; ++c) {
        floats.push_back(f + 0.25f * c);
        // Doubles that a float cannot hold exactly, so that the narrowing shows.
        doubles.push_back(static_cast<double>(f) + 0.1 * (c + 1));
        normals.push_back(-f - 0.5f * c);
        colors3.push_back(0.01f * f + 0.1f * c);
      }
      for (int c = 0; c < 4; ++c) {
        bytes.push_back(static_cast<GLubyte>(i * 4 + c));
        colors4.push_back(0.02f * f + 0.2f * c);
      }
      coords.push_back(f * 3);
      coords.push_back(f * 5);
    }
  }

  // Enables the arrays of a layout and makes it the context's.
  void UseLayout(const LayoutRow& row) {
    for (const GLenum array : {GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY}) glDisableClientState(array);
    const bool doublePositions = (row.layout & 1) != 0;
    glEnableClientState(GL_VERTEX_ARRAY);
    if (doublePositions) {
      glVertexPointer(3, GL_DOUBLE, 0, doubles.data());
    } else {
      glVertexPointer(3, GL_FLOAT, 0, floats.data());
    }
    if (row.color != '-') glEnableClientState(GL_COLOR_ARRAY);
    if (row.color == 'b') glColorPointer(4, GL_UNSIGNED_BYTE, 0, bytes.data());
    if (row.color == '3') glColorPointer(3, GL_FLOAT, 0, colors3.data());
    if (row.color == '4') glColorPointer(4, GL_FLOAT, 0, colors4.data());
    if (std::strchr(row.drawOrder, 'N')) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, 0, normals.data());
    }
    if (std::strchr(row.drawOrder, 'T')) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, 0, coords.data());
    }
    layout = row;
  }

  // The packets of element e in an order of the table, made from the arrays without the driver's format code.
  Words Vertex(size_t e, const char* order) const {
    Words words;
    for (const char* c = order; *c; ++c) {
      if (*c == 'T') words.insert(words.end(), {0x000108E8, FloatBits(coords[2 * e]), FloatBits(coords[2 * e + 1])});
      if (*c == 'N') {
        words.push_back(0x000208C4);
        for (int k = 0; k < 3; ++k) words.push_back(FloatBits(normals[3 * e + k]));
      }
      if (*c == 'C' && layout.color == 'b') {
        uint32_t packed = 0;
        std::memcpy(&packed, &bytes[4 * e], 4);
        words.insert(words.end(), {0x00000927, packed});
      }
      if (*c == 'C' && layout.color == '3') {
        words.push_back(0x00020918);
        for (int k = 0; k < 3; ++k) words.push_back(FloatBits(colors3[3 * e + k]));
      }
      if (*c == 'C' && layout.color == '4') {
        words.push_back(0x00030918);
        for (int k = 0; k < 4; ++k) words.push_back(FloatBits(colors4[4 * e + k]));
      }
      if (*c == 'P') {
        words.push_back(0x00020928);
        for (int k = 0; k < 3; ++k) {
          const float p = (layout.layout & 1) ? static_cast<float>(doubles[3 * e + k]) : floats[3 * e + k];
          words.push_back(FloatBits(p));
        }
      }
    }
    return words;
  }

  Words Primitive(uint32_t code, const std::vector<size_t>& elements) const {
    Words words{0x00000821, code};
    for (size_t e : elements) {
      const Words vertex = Vertex(e, layout.drawOrder);
      words.insert(words.end(), vertex.begin(), vertex.end());
    }
    words.insert(words.end(), {0x0000092B, 0});
    return words;
  }

  // glDrawArrays's words: a normal equal in its bits to the previous element's is left out.
  Words ArraysPrimitive(uint32_t code, size_t first, size_t count) const {
    Words words{0x00000821, code};
    for (size_t e = first; e < first + count; ++e) {
      std::string order = layout.drawOrder;
      if (e != first && std::memcmp(&normals[3 * e], &normals[3 * (e - 1)], 3 * sizeof(float)) == 0) {
        order.erase(order.find('N'), 1);
      }
      const Words vertex = Vertex(e, order.c_str());
      words.insert(words.end(), vertex.begin(), vertex.end());
    }
    words.insert(words.end(), {0x0000092B, 0});
    return words;
  }

  std::vector<float> floats, normals, colors3, colors4, coords;
  std::vector<double> doubles;
  std::vector<GLubyte> bytes;
  LayoutRow layout{};
};

std::string LayoutName(uint32_t layout) { return "layout " + std::to_string(layout); }

TEST_F(LayoutFastPaths, EveryLayoutWritesItsPacketsInBothOrders) {
  for (const LayoutRow& row : kLayoutTable) {
    SCOPED_TRACE(LayoutName(row.layout));
    UseLayout(row);
    Take();
    // Element 7, then 3: glArrayElement writes the vertex's words at the write position and nothing else.
    uint32_t* before = ctx().cursor->CommandWritePointer;
    G3ArrayElementFastPathTable[row.layout](ctx(), 7);
    EXPECT_EQ(ctx().cursor->CommandWritePointer - before, row.vertexWords);
    G3ArrayElementFastPathTable[row.layout](ctx(), 3);
    Words expected = Vertex(7, row.elementOrder);
    const Words second = Vertex(3, row.elementOrder);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_THAT(Take(), ElementsAreArray(expected));

    const GLubyte indices[] = {5, 2, 5};
    G3DrawElementsFastPathTable[row.layout](ctx(), GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, indices);
    EXPECT_THAT(Take(), ElementsAreArray(Primitive(4, {5, 2, 5})));
    // Layouts 0 and 8 draw arrays in whole-vertex packets (below); every other layout in register packets.
    if (row.layout != 0 && row.layout != 8) {
      G3DrawArraysFastPathTable[row.layout](ctx(), GL_LINE_STRIP, 10, 3);
      EXPECT_THAT(Take(), ElementsAreArray(Primitive(3, {10, 11, 12})));
    }
  }
}

// Normals drawn from a few values, so that runs of equal ones come and go (-0.0 beside +0.0 among them), and random
// index lists of each type, for every layout with a normal: from packed arrays, and from an interleaved one whose
// positions and normals have one stride.
TEST_F(LayoutFastPaths, RandomNormalsAndIndicesGiveTheWordsOfTheArrays) {
  std::mt19937 random(24);
  const float choices[] = {0.0f, -0.0f, 1.0f, 0.5f};
  for (float& n : normals) n = choices[random() % 4];
  struct Interleaved {
    float position[3];
    float normal[3];
    float pad;
  };
  std::vector<Interleaved> interleaved(kElements);
  for (size_t i = 0; i < kElements; ++i) {
    std::memcpy(interleaved[i].position, &floats[3 * i], sizeof interleaved[i].position);
    std::memcpy(interleaved[i].normal, &normals[3 * i], sizeof interleaved[i].normal);
  }
  const GLenum indexTypes[] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT};
  for (const LayoutRow& row : kLayoutTable) {
    if (!std::strchr(row.drawOrder, 'N')) continue;
    const bool doublePositions = (row.layout & 1) != 0;
    for (const bool packed : {true, false}) {
      if (!packed && doublePositions) continue;
      SCOPED_TRACE(LayoutName(row.layout) + (packed ? ", packed" : ", interleaved"));
      UseLayout(row);
      if (!packed) {
        glVertexPointer(3, GL_FLOAT, sizeof(Interleaved), interleaved[0].position);
        glNormalPointer(GL_FLOAT, sizeof(Interleaved), interleaved[0].normal);
      }
      Take();
      for (int draw = 0; draw < 30; ++draw) {
        const size_t count = 1 + random() % 40;
        // Layout 8 draws arrays in whole-vertex packets, tested above.
        if (row.layout != 8) {
          const size_t first = random() % (kElements - count);
          G3DrawArraysFastPathTable[row.layout](ctx(), GL_POINTS, static_cast<GLint>(first),
                                                static_cast<GLsizei>(count));
          EXPECT_THAT(Take(), ElementsAreArray(ArraysPrimitive(1, first, count)));
        }
        std::vector<size_t> elements(count);
        std::vector<GLubyte> bytes(count);
        std::vector<GLushort> shorts(count);
        std::vector<GLuint> ints(count);
        for (size_t i = 0; i < count; ++i) {
          elements[i] = random() % 256;
          bytes[i] = static_cast<GLubyte>(elements[i]);
          shorts[i] = static_cast<GLushort>(elements[i]);
          ints[i] = static_cast<GLuint>(elements[i]);
        }
        const GLenum type = indexTypes[draw % 3];
        const void* indices = type == GL_UNSIGNED_BYTE    ? static_cast<const void*>(bytes.data())
                              : type == GL_UNSIGNED_SHORT ? static_cast<const void*>(shorts.data())
                                                          : static_cast<const void*>(ints.data());
        G3DrawElementsFastPathTable[row.layout](ctx(), GL_POINTS, static_cast<GLsizei>(count), type, indices);
        EXPECT_THAT(Take(), ElementsAreArray(Primitive(1, elements)));
      }
    }
  }
}

// Colours a word apart, and index lists of each type, for every layout with a colour array: its colours lie one after
// another in the other tests, here each has a gap behind it.
TEST_F(LayoutFastPaths, ColoursWithGapsBetweenThemGiveTheWordsOfTheArray) {
  std::mt19937 random(31);
  const GLenum indexTypes[] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT};
  for (const LayoutRow& row : kLayoutTable) {
    if (row.color == '-') continue;
    SCOPED_TRACE(LayoutName(row.layout));
    UseLayout(row);
    const size_t size = row.color == 'b' ? 4 : row.color == '3' ? 3 * sizeof(float) : 4 * sizeof(float);
    const std::byte* colors = row.color == 'b'   ? reinterpret_cast<const std::byte*>(bytes.data())
                              : row.color == '3' ? reinterpret_cast<const std::byte*>(colors3.data())
                                                 : reinterpret_cast<const std::byte*>(colors4.data());
    const size_t stride = size + sizeof(uint32_t);
    std::vector<std::byte> gapped(kElements * stride, std::byte{0xAB});
    for (size_t e = 0; e < kElements; ++e) std::memcpy(&gapped[e * stride], colors + e * size, size);
    const GLint components = row.color == '3' ? 3 : 4;
    glColorPointer(components, row.color == 'b' ? GL_UNSIGNED_BYTE : GL_FLOAT, static_cast<GLsizei>(stride),
                   gapped.data());
    Take();
    for (const GLenum type : indexTypes) {
      std::vector<size_t> elements(1 + random() % 20);
      std::vector<GLuint> ints;
      for (size_t& e : elements) ints.push_back(static_cast<GLuint>(e = random() % 256));
      const std::vector<GLubyte> byteIndices(ints.begin(), ints.end());
      const std::vector<GLushort> shortIndices(ints.begin(), ints.end());
      const void* indices = type == GL_UNSIGNED_BYTE    ? static_cast<const void*>(byteIndices.data())
                            : type == GL_UNSIGNED_SHORT ? static_cast<const void*>(shortIndices.data())
                                                        : static_cast<const void*>(ints.data());
      G3DrawElementsFastPathTable[row.layout](ctx(), GL_POINTS, static_cast<GLsizei>(elements.size()), type, indices);
      EXPECT_THAT(Take(), ElementsAreArray(Primitive(1, elements)));
    }
  }
}

TEST_F(LayoutFastPaths, ATriangleOfByteColoursIsTwentyTwoWords) {
  for (const uint32_t n : {2u, 3u}) {
    SCOPED_TRACE(LayoutName(n));
    UseLayout(kLayoutTable[n]);
    Take();
    G3DrawArraysFastPathTable[n](ctx(), GL_TRIANGLES, 0, 3);
    const Words words = Take();
    EXPECT_EQ(words.size(), 22u);
    EXPECT_THAT(words, ElementsAreArray(Primitive(4, {0, 1, 2})));
  }
}

// A normal goes again only when its bits change, -0.0 against +0.0 included; the indexed draws send every normal.
TEST_F(LayoutFastPaths, DrawArraysSkipsANormalThatDidNotChange) {
  UseLayout(kLayoutTable[9]);
  for (int k = 0; k < 9; ++k) normals[k] = 0.0f;
  Take();
  G3DrawArraysFastPathTable[9](ctx(), GL_TRIANGLES, 0, 3);
  const Words same = Take();
  EXPECT_EQ(same.size(), 20u);
  EXPECT_EQ(std::count(same.begin(), same.end(), 0x000208C4u), 1);
  normals[8] = -0.0f;
  G3DrawArraysFastPathTable[9](ctx(), GL_TRIANGLES, 0, 3);
  const Words signChange = Take();
  EXPECT_EQ(std::count(signChange.begin(), signChange.end(), 0x000208C4u), 2);
  EXPECT_EQ(signChange.size(), 24u);
  G3DrawArraysFastPathTable[9](ctx(), GL_POINTS, 4, 1);
  EXPECT_THAT(Take(), ElementsAreArray(Primitive(1, {4})));
  G3DrawArraysFastPathTable[9](ctx(), GL_TRIANGLES, 10, 3);
  EXPECT_EQ(Take().size(), 28u);

  UseLayout(kLayoutTable[8]);
  const GLushort indices[] = {0, 1, 2};
  G3DrawElementsFastPathTable[8](ctx(), GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, indices);
  EXPECT_EQ(Take().size(), 3 * 8 + 4u);
}

// Its three other packets each lie where their pointer says, and the vertex is complete before the limit is looked at.
TEST_F(LayoutFastPaths, ArrayElementLeavesItsPacketsToBeReadBackAndWrapsOnlyAtTheLimit) {
  UseLayout(kLayoutTable[30]);
  g3::ReadBackPackets& readBack = G3(ctx()).readBack;
  const uint32_t* p = ctx().cursor->CommandWritePointer;
  G3ArrayElementFastPathTable[30](ctx(), 2);
  EXPECT_EQ(readBack.texCoord0Packet, p);
  EXPECT_EQ(readBack.colorPacket, p + 3);
  EXPECT_EQ(readBack.normalPacket, p + 8);
  EXPECT_EQ(p[12], 0x00020928u);
  EXPECT_EQ(ctx().cursor->CommandWritePointer, p + 16);
  // The values read back are element 2's.
  ctx().layerVertices->SyncCurrentAttributes(ctx());
  EXPECT_EQ(ctx().current->color[1], colors4[9]);
  EXPECT_EQ(ctx().current->normals[0][2], normals[8]);
  EXPECT_EQ(ctx().current->texCoords[0][1], coords[5]);

  FillUpTo(17);
  uint32_t flushes = Flushes();
  G3ArrayElementFastPathTable[30](ctx(), 1);
  EXPECT_EQ(Flushes(), flushes);
  KifFlushCommandBuffer(ctx());
  FillUpTo(16);
  flushes = Flushes();
  G3ArrayElementFastPathTable[30](ctx(), 1);
  EXPECT_EQ(Flushes(), flushes + 1);
  // Entry 32 is no layout's: the element goes through the immediate entries.
  G3ArrayElementFastPathTable[32](ctx(), 1);
  EXPECT_EQ(calls.vertices, 1);
}

TEST_F(LayoutFastPaths, TheDrawsLeaveTheCurrentValuesAsTheyWere) {
  UseLayout(kLayoutTable[30]);
  ctx().current->color = {0.5f, 0.25f, 0.125f, 1.0f};
  const GLuint indices[] = {3, 4, 5};
  G3DrawArraysFastPathTable[30](ctx(), GL_TRIANGLES, 0, 3);
  G3DrawElementsFastPathTable[30](ctx(), GL_TRIANGLES, 3, GL_UNSIGNED_INT, indices);
  ctx().layerVertices->SyncCurrentAttributes(ctx());
  EXPECT_EQ(ctx().current->color[1], 0.25f);
  EXPECT_EQ(G3(ctx()).readBack.colorPacket, nullptr);
}

TEST_F(LayoutFastPaths, IndicesOfEachTypeNameTheirElements) {
  // Layout 0: float positions alone, 4 words a vertex.
  std::vector<float> many(3 * 65536);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<float>(i);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, many.data());
  layout = kLayoutTable[0];
  floats = many;
  Take();
  const GLubyte bytesIndex[] = {0, 255, 1};
  G3DrawElementsFastPathTable[0](ctx(), GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, bytesIndex);
  const Words words = Take();
  EXPECT_EQ(words.size(), 16u);
  EXPECT_THAT(words, ElementsAreArray(Primitive(4, {0, 255, 1})));
  const GLushort shorts[] = {65535, 65535, 7};
  G3DrawElementsFastPathTable[0](ctx(), GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, shorts);
  EXPECT_THAT(Take(), ElementsAreArray(Primitive(4, {65535, 65535, 7})));
  const GLuint ints[] = {65536 - 3, 40000};
  G3DrawElementsFastPathTable[0](ctx(), GL_LINES, 2, GL_UNSIGNED_INT, ints);
  EXPECT_THAT(Take(), ElementsAreArray(Primitive(2, {65533, 40000})));
}

// Byte indices that end at the last readable byte are read without a byte more.
TEST_F(LayoutFastPaths, AnIndexListAtTheEndOfReadableMemoryIsReadToItsLastIndex) {
  UseLayout(kLayoutTable[2]);
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<std::byte*>(pages) + page, page, PROT_NONE), 0);
  auto* end = static_cast<std::byte*>(pages) + page;
  auto* bytesAtEnd = reinterpret_cast<GLubyte*>(end - 3);
  bytesAtEnd[0] = 4, bytesAtEnd[1] = 9, bytesAtEnd[2] = 6;
  auto* shortsAtEnd = reinterpret_cast<GLushort*>(end - 4);
  Take();
  G3DrawElementsFastPathTable[2](ctx(), GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, bytesAtEnd);
  EXPECT_THAT(Take(), ElementsAreArray(Primitive(4, {4, 9, 6})));
  shortsAtEnd[0] = 11, shortsAtEnd[1] = 12;
  G3DrawElementsFastPathTable[2](ctx(), GL_LINES, 2, GL_UNSIGNED_SHORT, shortsAtEnd);
  EXPECT_THAT(Take(), ElementsAreArray(Primitive(2, {11, 12})));
  munmap(pages, 2 * page);
}

// Copies of arrays, each placed so that its last byte is the last readable one before a page that cannot be read.
class ArraysAtEndOfReadableMemory {
 public:
  ArraysAtEndOfReadableMemory() = default;
  ArraysAtEndOfReadableMemory(const ArraysAtEndOfReadableMemory&) = delete;
  ArraysAtEndOfReadableMemory& operator=(const ArraysAtEndOfReadableMemory&) = delete;
  ~ArraysAtEndOfReadableMemory() {
    for (const auto& [start, bytes] : mappings_) munmap(start, bytes);
  }

  template <typename T>
  const T* Place(const std::vector<T>& values) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = values.size() * sizeof(T);
    const size_t readable = (bytes + page - 1) / page * page;
    void* start = mmap(nullptr, readable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    mappings_.emplace_back(start, readable + page);
    auto* end = static_cast<std::byte*>(start) + readable;
    if (mprotect(end, page, PROT_NONE) != 0) return nullptr;
    std::memcpy(end - bytes, values.data(), bytes);
    return reinterpret_cast<const T*>(end - bytes);
  }

 private:
  std::vector<std::pair<void*, size_t>> mappings_;
};

// The packets of a vertex are put together from wider loads than its words: none of them may reach past the element,
// so the last element of arrays that end at the end of readable memory is drawn by every family, in every layout.
TEST_F(LayoutFastPaths, ArraysThatEndAtTheEndOfReadableMemoryAreReadToTheirLastElement) {
  ArraysAtEndOfReadableMemory placed;
  const float* floatsAtEnd = placed.Place(floats);
  const double* doublesAtEnd = placed.Place(doubles);
  const float* normalsAtEnd = placed.Place(normals);
  const float* colors3AtEnd = placed.Place(colors3);
  const float* colors4AtEnd = placed.Place(colors4);
  const GLubyte* bytesAtEnd = placed.Place(bytes);
  const float* coordsAtEnd = placed.Place(coords);
  for (const void* array : std::initializer_list<const void*>{floatsAtEnd, doublesAtEnd, normalsAtEnd, colors3AtEnd,
                                                              colors4AtEnd, bytesAtEnd, coordsAtEnd}) {
    ASSERT_NE(array, nullptr);
  }
  constexpr size_t kLast = kElements - 1;
  for (const LayoutRow& row : kLayoutTable) {
    SCOPED_TRACE(LayoutName(row.layout));
    UseLayout(row);
    if (row.layout & 1) {
      glVertexPointer(3, GL_DOUBLE, 0, doublesAtEnd);
    } else {
      glVertexPointer(3, GL_FLOAT, 0, floatsAtEnd);
    }
    if (row.color == 'b') glColorPointer(4, GL_UNSIGNED_BYTE, 0, bytesAtEnd);
    if (row.color == '3') glColorPointer(3, GL_FLOAT, 0, colors3AtEnd);
    if (row.color == '4') glColorPointer(4, GL_FLOAT, 0, colors4AtEnd);
    glNormalPointer(GL_FLOAT, 0, normalsAtEnd);
    glTexCoordPointer(2, GL_FLOAT, 0, coordsAtEnd);
    Take();

    G3ArrayElementFastPathTable[row.layout](ctx(), static_cast<GLint>(kLast));
    EXPECT_THAT(Take(), ElementsAreArray(Vertex(kLast, row.elementOrder)));
    const GLushort indices[] = {kLast, kLast - 1, kLast};
    G3DrawElementsFastPathTable[row.layout](ctx(), GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, indices);
    EXPECT_THAT(Take(), ElementsAreArray(Primitive(4, {kLast, kLast - 1, kLast})));
    if (row.layout != 0 && row.layout != 8) {
      G3DrawArraysFastPathTable[row.layout](ctx(), GL_POINTS, static_cast<GLint>(kLast - 2), 3);
      EXPECT_THAT(Take(), ElementsAreArray(ArraysPrimitive(1, kLast - 2, 3)));
    }
  }
}

// Entries that draw nothing write nothing, each other entry is its own primitive, and one that an empty buffer cannot
// hold goes the immediate way while the entries after it stay on the fast path.
TEST_F(LayoutFastPaths, MultiDrawsDrawEachEntryAsItsOwnPrimitive) {
  UseLayout(kLayoutTable[2]);
  std::vector<GLubyte> many(8000 * 4);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, many.data());
  std::vector<float> positions(8000 * 3);
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  bytes.assign(many.begin(), many.end());
  floats = positions;
  Take();
  const GLsizei counts[] = {6, 0, -1, 3};
  const GLubyte first[] = {0, 1, 2, 3, 4, 5};
  const GLubyte second[] = {7, 8, 9};
  const void* lists[] = {first, first, first, second};
  G3MultiDrawElementsFastPathTable[2](ctx(), GL_TRIANGLES, counts, GL_UNSIGNED_BYTE, lists, 4);
  Words expected = Primitive(4, {0, 1, 2, 3, 4, 5});
  const Words secondWords = Primitive(4, {7, 8, 9});
  expected.insert(expected.end(), secondWords.begin(), secondWords.end());
  EXPECT_THAT(Take(), ElementsAreArray(expected));

  const GLint firsts[] = {0, 3, -2, 0, 6};
  const GLsizei arrayCounts[] = {3, 0, 3, 6999, 3};
  G3MultiDrawArraysFastPathTable[2](ctx(), GL_TRIANGLES, firsts, arrayCounts, 5);
  expected = Primitive(4, {0, 1, 2});
  const Words last = Primitive(4, {6, 7, 8});
  const Words drawn = Take();
  ASSERT_GE(drawn.size(), expected.size() + last.size());
  EXPECT_THAT(Words(drawn.begin(), drawn.begin() + expected.size()), ElementsAreArray(expected));
  EXPECT_THAT(Words(drawn.end() - last.size(), drawn.end()), ElementsAreArray(last));
  EXPECT_EQ(calls.begins, 1);
  EXPECT_EQ(calls.vertices, 6999);
  EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE});

  // The indexed fallback sends every index through the immediate entries.
  std::vector<GLuint> longList(6999, 1);
  const void* longLists[] = {longList.data()};
  const GLsizei longCount[] = {6999};
  G3MultiDrawElementsFastPathTable[2](ctx(), GL_TRIANGLES, longCount, GL_UNSIGNED_INT, longLists, 1);
  EXPECT_EQ(calls.begins, 2);
  EXPECT_EQ(calls.vertices, 2 * 6999);
}

}  // namespace
}  // namespace zrv::test
