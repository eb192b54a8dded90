// The packets of the array emitters word by word: the order of a vertex's packets, the attributes read back from the
// single elements' packets, the normals that the array draws leave out, and the room that a draw needs.
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "tests/opengl/layers/g2_arrays/arrays_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatEq;
using ::testing::SizeIs;

// Comparing bit patterns rather than values keeps the tests exact: 0.0f and -0.0f are equal as
// floats but give different words.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

constexpr uint32_t kTriangles = 0x244;  // The start of a primitive of triangles.

class ArrayPackets : public ArraysTest {
 protected:
  void SetUp() override {
    ArraysTest::SetUp();
    // These 300 elements serve most tests here. A test that needs higher indices calls
    // MakeElements again with a larger count before it draws.
    MakeElements(300);
  }

  // Sets up the arrays for `format` first, then calls the emitter that the table holds at that
  // same index, and returns the words it wrote. The arrays and the table index must agree, so both
  // come from the one argument.
  Words EmitElement(G2FastPathFormat format, GLint index) {
    UseLayout(format);
    return Emitted([&] { G2ArrayElementEmitters[format](*ctx, index); });
  }
};

TEST_F(ArrayPackets, ASingleElementWritesCoordinatesColourNormalPositionAndEachReadsBack) {
  // Element 5 has the colour bytes 5, 35, 3 and 200, which in memory order make the little-endian
  // word 0xC8032305. The layout has no double positions, so the position is copied bit for bit.
  const Element& e = elements[5];
  const Words words = EmitElement(G2_FAST_PATH_TEXCOORD0 | G2_FAST_PATH_COLOR_UBYTE4 | G2_FAST_PATH_NORMAL, 5);
  EXPECT_THAT(words, ElementsAre(0x108E8, Bits(e.texCoord[0]), Bits(e.texCoord[1]), 0x923, 0xC8032305, 0x208C4,
                                 Bits(e.normal[0]), Bits(e.normal[1]), Bits(e.normal[2]), 0x20924, Bits(e.position[0]),
                                 Bits(e.position[1]), Bits(e.position[2])));
  // The cursor stands just past the words written, so stepping back by their count finds the first
  // header. The recorded pointers are to headers, not to data: the coordinates take three words
  // and the colour two, which puts the colour at 3 and the normal at 5.
  const uint32_t* start = ctx->cursor->CommandWritePointer - words.size();
  EXPECT_EQ(Layer().attributePackets.texCoord0, start);
  EXPECT_EQ(Layer().attributePackets.color, start + 3);
  EXPECT_EQ(Layer().attributePackets.normal, start + 5);

  // The emitter only noted where its packets lie; this call turns them into current state. The two
  // coordinates are filled up to (s, t, 0, 1), and the colour bytes come back divided by 255.
  ctx->layerVertices->SyncCurrentAttributes(*ctx);
  EXPECT_THAT(ctx->current->texCoords[0], ElementsAre(e.texCoord[0], e.texCoord[1], 0, 1));
  EXPECT_THAT(ctx->current->color,
              ElementsAre(FloatEq(5 / 255.0f), FloatEq(35 / 255.0f), FloatEq(3 / 255.0f), FloatEq(200 / 255.0f)));
  EXPECT_THAT(ctx->current->normals[0], ElementsAreArray(e.normal));
}

TEST_F(ArrayPackets, EachLayoutWritesItsVertexSizeAndOnlyItsOwnPackets) {
  // Indexed by format. Neighbours are equal because a double position is sent as floats and takes
  // as many words as a float one. A position takes 4 words, a normal 4, coordinates 3, and the
  // colour 0, 2, 4 or 5. The last entry is therefore 4 + 4 + 3 + 5 = 16.
  constexpr uint32_t kSizes[] = {4, 4, 6, 6, 8,  8,  9,  9,  8,  8,  10, 10, 12, 12, 13, 13,
                                 7, 7, 9, 9, 11, 11, 12, 12, 11, 11, 13, 13, 15, 15, 16, 16};
  for (G2FastPathFormat format = 0; format < kFastPathFormats; ++format) {
    SCOPED_TRACE(format);
    // The pointers outlive an emission, so without this reset a packet of the previous format
    // would pass for one of this format.
    Layer().attributePackets = {};
    EXPECT_THAT(EmitElement(format, 2), SizeIs(kSizes[format]));
    EXPECT_EQ(G2FastPathVertexWords(format), kSizes[format]);
    // A format without an attribute must leave its pointer null, so that a later synchronisation
    // does not take the value from words that were never written.
    EXPECT_EQ(Layer().attributePackets.color != nullptr, (format & G2_FAST_PATH_COLOR_MASK) != 0);
    EXPECT_EQ(Layer().attributePackets.normal != nullptr, (format & G2_FAST_PATH_NORMAL) != 0);
    EXPECT_EQ(Layer().attributePackets.texCoord0 != nullptr, (format & G2_FAST_PATH_TEXCOORD0) != 0);
  }
}

TEST_F(ArrayPackets, ColoursOfThreeAndFourFloatsKeepTheirComponents) {
  const Element& e = elements[9];
  EXPECT_THAT(EmitElement(G2_FAST_PATH_COLOR_FLOAT3, 9),
              ElementsAre(0x20910, Bits(e.color[0]), Bits(e.color[1]), Bits(e.color[2]), 0x20924, Bits(e.position[0]),
                          Bits(e.position[1]), Bits(e.position[2])));
  // Only the first five words are compared here: the colour header and its four components. The
  // position that follows them is the same as in the draw of three components.
  const Words four = EmitElement(G2_FAST_PATH_COLOR_FLOAT4, 9);
  EXPECT_THAT(std::span(four).first(5),
              ElementsAre(0x30910, Bits(e.color[0]), Bits(e.color[1]), Bits(e.color[2]), Bits(e.color[3])));
  ctx->layerVertices->SyncCurrentAttributes(*ctx);
  EXPECT_THAT(ctx->current->color, ElementsAreArray(e.color));
}

// Each component is rounded to the nearest float on its own.
TEST_F(ArrayPackets, DoublePositionsAreSentAsFloats) {
  // The three values cover the ways a double can fail to fit: 1e-50 is below the smallest float
  // and becomes zero, 0.1 is rounded to 0.1f, and 1e300 is beyond the largest float and becomes
  // infinity.
  elements[1].positionDouble[0] = 1e-50, elements[1].positionDouble[1] = 0.1, elements[1].positionDouble[2] = 1e300;
  const Words element = EmitElement(G2_FAST_PATH_POSITION_DOUBLE, 1);
  EXPECT_THAT(element, ElementsAre(0x20924, Bits(0.0f), Bits(0.1f), Bits(std::numeric_limits<float>::infinity())));
  // An indexed draw converts doubles in an emitter of its own, so the same element is sent that
  // way too, now between the words that start and end a primitive.
  const GLushort one[] = {1};
  EXPECT_THAT(Emitted([&] {
                G2DrawElementsEmitters[G2_FAST_PATH_POSITION_DOUBLE](*ctx, GL_POINTS, 1, GL_UNSIGNED_SHORT, one);
              }),
              ElementsAre(0x821, 0x241, 0x20924, Bits(0.0f), Bits(0.1f), Bits(std::numeric_limits<float>::infinity()),
                          0x927, 0));
}

TEST_F(ArrayPackets, AnIndexedTriangleOfByteColoursIsTwentyTwoWords) {
  UseLayout(G2_FAST_PATH_COLOR_UBYTE4);
  const GLushort indices[] = {0, 1, 2};
  // The total is 2 words of start, 3 vertices of 2 + 4 words each, and 2 words of end, which makes
  // 22.
  Words expected = {0x821, kTriangles};
  for (const Element& e : std::span(elements).first(3)) {
    // The four colour bytes travel as one word, reinterpreted and not converted, so their order in
    // memory is their order in the packet.
    expected.insert(expected.end(), {0x923, std::bit_cast<uint32_t>(e.bytes), 0x20924, Bits(e.position[0]),
                                     Bits(e.position[1]), Bits(e.position[2])});
  }
  expected.insert(expected.end(), {0x927, 0});
  EXPECT_THAT(Emitted([&] { G2DrawElementsEmitters[layout](*ctx, GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, indices); }),
              ElementsAreArray(expected));
  EXPECT_EQ(Layer().attributePackets.color, nullptr);  // Only single elements are read back.
}

// The draws write normal, colour, coordinates and position, unlike the single elements.
TEST_F(ArrayPackets, ADrawOfTheFullestLayoutWritesItsPacketsInDrawOrder) {
  // The highest format has every attribute at its largest: normal, four colour floats, coordinates
  // and a position given as doubles.
  constexpr G2FastPathFormat kAll = kFastPathFormats - 1;
  UseLayout(kAll);
  const Element& e = elements[4];
  const Words vertex = {0x208C4,
                        Bits(e.normal[0]),
                        Bits(e.normal[1]),
                        Bits(e.normal[2]),
                        0x30910,
                        Bits(e.color[0]),
                        Bits(e.color[1]),
                        Bits(e.color[2]),
                        Bits(e.color[3]),
                        0x108E8,
                        Bits(e.texCoord[0]),
                        Bits(e.texCoord[1]),
                        0x20924,
                        Bits(e.position[0]),
                        Bits(e.position[1]),
                        Bits(e.position[2])};
  Words expected = {0x821, 0x241};
  expected.insert(expected.end(), vertex.begin(), vertex.end());
  expected.insert(expected.end(), {0x927, 0});
  // All four draws are of element 4 alone: the array draws reach it as their first element, the
  // indexed ones through an index of 4. With one vertex there is no earlier normal to repeat, so
  // all families must write identical words.
  const GLuint index = 4;
  const void* list = &index;
  const GLsizei one = 1;
  const GLint first = 4;
  EXPECT_THAT(Emitted([&] { G2DrawArraysEmitters[kAll](*ctx, GL_POINTS, 4, 1); }), ElementsAreArray(expected));
  EXPECT_THAT(Emitted([&] { G2DrawElementsEmitters[kAll](*ctx, GL_POINTS, 1, GL_UNSIGNED_INT, &index); }),
              ElementsAreArray(expected));
  EXPECT_THAT(Emitted([&] { G2MultiDrawArraysEmitters[kAll](*ctx, GL_POINTS, &first, &one, 1); }),
              ElementsAreArray(expected));
  EXPECT_THAT(Emitted([&] { G2MultiDrawElementsEmitters[kAll](*ctx, GL_POINTS, &one, GL_UNSIGNED_INT, &list, 1); }),
              ElementsAreArray(expected));
}

// The array draws send a normal only where it differs, bit for bit, from the element before; indexed draws send each.
TEST_F(ArrayPackets, ArrayDrawsLeaveOutANormalThatRepeatsTheOneBefore) {
  // Double positions matter here. With float positions an array draw can go out as one run of
  // normals and positions, as the test of random draws expects, and there would be no separate
  // normal packets to count.
  constexpr G2FastPathFormat kLayout = G2_FAST_PATH_NORMAL | G2_FAST_PATH_POSITION_DOUBLE;
  // Counts header words by value across the whole stream, data included. This works because no
  // normal or position used here has the bits 0x208C4, which as a float would be a tiny denormal.
  const auto normalPackets = [](const Words& words) { return std::ranges::count(words, 0x208C4u); };
  // Overwrites the normals of elements 0, 1 and 2 in place; the array pointers set by UseLayout
  // stay as they are.
  const auto setNormals = [&](std::initializer_list<std::array<float, 3>> normals) {
    size_t i = 0;
    for (const auto& n : normals) std::copy(n.begin(), n.end(), elements[i++].normal);
  };
  UseLayout(kLayout);
  struct Case {
    const char* name;
    std::initializer_list<std::array<float, 3>> normals;
    size_t packets;
  };
  // In "a, b, a" the third normal is sent again, because only the element just before counts. In
  // the last case the second normal equals the first as a float but not in its bits, so it is
  // sent, while the third repeats it exactly and is not: 2 packets.
  const Case cases[] = {
      {"all equal", {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, 1},
      {"a, b, a", {{0, 0, 1}, {0, 1, 0}, {0, 0, 1}}, 3},
      {"minus zero", {{0, 0, 1}, {-0.0f, 0, 1}, {-0.0f, 0, 1}}, 2},
  };
  // Both draws of the list cover the same elements. When all normals are equal, the second draw
  // starts with the very normal that the first ended with and must still send it, giving 2 packets
  // and not 1.
  const GLint firsts[] = {0, 0};
  const GLsizei counts[] = {3, 3};
  const GLubyte indices[] = {0, 1, 2};
  const void* lists[] = {indices, indices};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    setNormals(each.normals);
    const Words single = Emitted([&] { G2DrawArraysEmitters[kLayout](*ctx, GL_TRIANGLES, 0, 3); });
    EXPECT_EQ(normalPackets(single), each.packets);
    if (each.packets == 1) {
      // Start, one full vertex of 8 words, two vertices of a position alone, and end: 20 words
      // instead of 28.
      EXPECT_THAT(single, SizeIs(2 + 8 + 4 + 4 + 2));
    }
    const Words multi = Emitted([&] { G2MultiDrawArraysEmitters[kLayout](*ctx, GL_TRIANGLES, firsts, counts, 2); });
    EXPECT_EQ(normalPackets(multi), 2 * each.packets);  // Each draw starts with its normal.
    EXPECT_EQ(normalPackets(
                  Emitted([&] { G2DrawElementsEmitters[kLayout](*ctx, GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, indices); })),
              3);
    EXPECT_EQ(normalPackets(Emitted([&] {
                G2MultiDrawElementsEmitters[kLayout](*ctx, GL_TRIANGLES, counts, GL_UNSIGNED_BYTE, lists, 2);
              })),
              6);
    // One draw each from the single calls and two from each list call make six. Every decoded
    // vertex must carry its element's normal, also where the packet was left out and the card went
    // on using the one before.
    const auto drawn = Drawn();
    ASSERT_THAT(drawn, SizeIs(6));
    for (const sim::Draw& draw : drawn) {
      ASSERT_THAT(draw.vertices, SizeIs(3));
      for (size_t i = 0; i < 3; ++i) ExpectElement(draw.vertices[i], i);
    }
  }
}

// Every draw family, for a draw of `count` vertices of the fullest layout.
struct Family {
  const char* name;
  // A plain function pointer, so the lambdas below capture nothing and receive all they need as
  // arguments. The array families ignore `indices`.
  void (*draw)(GlContext& ctx, GLsizei count, const std::vector<GLuint>& indices);
};
constexpr G2FastPathFormat kFullest = kFastPathFormats - 1;
// The order matters: array and indexed families alternate, and the test of the stream's room takes
// every odd entry to be indexed.
const Family kFamilies[] = {
    {"arrays",
     [](GlContext& ctx, GLsizei count, const auto&) { G2DrawArraysEmitters[kFullest](ctx, GL_POINTS, 0, count); }},
    {"elements",
     [](GlContext& ctx, GLsizei count, const auto& indices) {
       G2DrawElementsEmitters[kFullest](ctx, GL_POINTS, count, GL_UNSIGNED_INT, indices.data());
     }},
    {"multiple arrays",
     [](GlContext& ctx, GLsizei count, const auto&) {
       const GLint first = 0;
       G2MultiDrawArraysEmitters[kFullest](ctx, GL_POINTS, &first, &count, 1);
     }},
    {"multiple elements",
     [](GlContext& ctx, GLsizei count, const auto& indices) {
       const void* list = indices.data();
       G2MultiDrawElementsEmitters[kFullest](ctx, GL_POINTS, &count, GL_UNSIGNED_INT, &list, 1);
     }},
};

// A draw that just fits stays in the stream; one vertex more, and the stream is handed on first.
TEST_F(ArrayPackets, ADrawGoesWholeIntoTheStreamThatHasRoomForIt) {
  // The six normals differ from each other, so the array draws write all 16 words of each vertex
  // and need exactly as much room as the indexed ones.
  for (size_t i = 0; i < 6; ++i) elements[i].normal[0] = static_cast<float>(i);  // No normal is left out.
  UseLayout(kFullest);
  // The draw of four vertices uses the first four indices, the draw of five uses them all. They
  // are out of order, so an emitter that ignored them would decode to the wrong elements.
  const std::vector<GLuint> indices = {3, 1, 4, 0, 5};
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    // Four vertices of 16 words, plus 2 words of start and 2 of end, need 68 words, and exactly
    // that many are left free. The draw must end on the last free word.
    FillStreamUpTo(4 * 16 + 4);
    const uint32_t* before = ctx->cursor->CommandWritePointer;
    family.draw(*ctx, 4, indices);
    EXPECT_EQ(ctx->cursor->CommandWritePointer, before + 4 * 16 + 4);
    EXPECT_EQ(ctx->cursor->FreeDwords(), 0u);

    // Five vertices need 84 words, and 83 are free. Had the draw stayed in this stream, the
    // pointer would have moved on by exactly 84.
    FillStreamUpTo(5 * 16 + 3);
    before = ctx->cursor->CommandWritePointer;
    family.draw(*ctx, 5, indices);
    EXPECT_NE(ctx->cursor->CommandWritePointer, before + 5 * 16 + 4);
    EXPECT_GT(ctx->cursor->FreeDwords(), 0u);
  }
  KifFlushCommandBuffer(*ctx);  // The filler is no draw.
  const auto drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(2 * std::size(kFamilies)));
  for (size_t f = 0; f < std::size(kFamilies); ++f) {
    // Each family drew twice in a row, so its draws lie at 2f and 2f + 1. The families at odd
    // places went through `indices`, the others from element 0 upwards.
    const bool indexed = f % 2 == 1;
    ASSERT_THAT(drawn[2 * f].vertices, SizeIs(4));
    ASSERT_THAT(drawn[2 * f + 1].vertices, SizeIs(5));
    for (size_t j = 0; j < 5; ++j) {
      if (j < 4) ExpectElement(drawn[2 * f].vertices[j], indexed ? indices[j] : j);
      ExpectElement(drawn[2 * f + 1].vertices[j], indexed ? indices[j] : j);
    }
  }
}

// What the immediate entries were given.
struct Immediate {
  // The entries of the dispatch table are plain functions without a context to write to, so what
  // they record must be static. It survives from one test to the next and has to be cleared before
  // use.
  static inline std::vector<GLenum> begun;
  static inline std::vector<float> xs;
  static inline int ended = 0;
};

// A draw larger than an empty stream goes element by element through glBegin, the immediate entries and glEnd; the
// draws after it in a list go into the stream again.
TEST_F(ArrayPackets, ADrawLargerThanAStreamGoesThroughTheImmediateEntries) {
  // Enough elements for the large draw of 1100 and for the small one that starts at 1150.
  MakeElements(1200);
  UseLayout(kFullest);
  const GLsizei large = 1100;  // 16 words each: more than a stream holds.
  std::vector<GLuint> indices(large);
  std::iota(indices.begin(), indices.end(), 0u);
  // The whole table is copied, so that one assignment puts back every entry replaced below.
  const DispatchTable saved = *ctx->immediate;
  ctx->immediate->glBegin = [](GLenum mode) { Immediate::begun.push_back(mode); };
  // The fullest layout has double positions, so its elements arrive at this entry and not at
  // glVertex3fv. Each x equals the element's index, which makes the order visible: the last of
  // 1100 is 1099.
  ctx->immediate->glVertex3dv = [](const GLdouble* v) { Immediate::xs.push_back(static_cast<float>(v[0])); };
  ctx->immediate->glEnd = [] { ++Immediate::ended; };
  for (const Family& family : kFamilies) {
    SCOPED_TRACE(family.name);
    Immediate::begun.clear(), Immediate::xs.clear(), Immediate::ended = 0;
    family.draw(*ctx, large, indices);
    EXPECT_THAT(Immediate::begun, ElementsAre(GL_POINTS));
    EXPECT_EQ(Immediate::ended, 1);
    ASSERT_THAT(Immediate::xs, SizeIs(large));
    EXPECT_EQ(Immediate::xs.back(), 1099.0f);
    // The entries above write nothing into the stream, so no drawing may be left there: the
    // emitter has not begun a primitive itself before it fell back.
    EXPECT_FALSE(ctx->cursor->HoldsDrawing());
  }

  // The first draw is too large for a stream, the second has three vertices. That `xs` still ends
  // with 1100 values shows that the second did not follow the first through the immediate entries.
  const GLint firsts[] = {0, 1150};
  const GLsizei counts[] = {large, 3};
  Immediate::xs.clear();
  G2MultiDrawArraysEmitters[kFullest](*ctx, GL_LINE_STRIP, firsts, counts, 2);
  EXPECT_THAT(Immediate::xs, SizeIs(large));
  *ctx->immediate = saved;
  // Only the small draw reaches the card, since the replaced entries swallowed every large one.
  const auto drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(1));
  ASSERT_THAT(drawn[0].vertices, SizeIs(3));
  for (size_t j = 0; j < 3; ++j) ExpectElement(drawn[0].vertices[j], 1150 + j);
}

// Without a layout, an element goes through the generic entries, which write none of these packets.
TEST_F(ArrayPackets, WithoutALayoutAnElementGoesThroughTheImmediateEntries) {
  // Layout 0 is not the absence of a layout: it stands for float positions alone and writes four
  // words. G2_FAST_PATH_NONE is an index of its own, and its emitter hands the enabled arrays to
  // the entries one by one.
  UseLayout(0);
  const DispatchTable saved = *ctx->immediate;
  ctx->immediate->glVertex3fv = [](const GLfloat* v) { Immediate::xs.push_back(v[0]); };
  Immediate::xs.clear();
  EXPECT_THAT(Emitted([&] { G2ArrayElementEmitters[G2_FAST_PATH_NONE](*ctx, 7); }), SizeIs(0));
  *ctx->immediate = saved;
  EXPECT_THAT(Immediate::xs, ElementsAre(7.0f));
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// Separate, tightly packed arrays of random values, unlike the fixture's interleaved elements: the emitters take each
// array's own pointer and stride, and write every word that the layout prescribes.
TEST_F(ArrayPackets, RandomDrawsOfSeparateArraysWriteEveryVertexAsTheLayoutSays) {
  // A fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 random(18);
  std::uniform_real_distribution<float> value(-100, 100);
  constexpr size_t kValues = 3 * 1000;
  std::vector<float> positions(kValues);
  std::vector<float> normals(kValues);
  for (float& f : positions) f = value(random);
  for (float& f : normals) f = value(random);
  UseLayout(G2_FAST_PATH_NORMAL);
  // These calls replace the pointers that UseLayout set and so must come after it. A stride of 0
  // means tightly packed, here 12 bytes from one element to the next.
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  glNormalPointer(GL_FLOAT, 0, normals.data());
  const auto vector = [](const std::vector<float>& array, uint32_t element) {
    return Words{Bits(array[3 * element]), Bits(array[3 * element + 1]), Bits(array[3 * element + 2])};
  };

  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // A multiple of three from 3 to 900, so the draws consist of whole triangles.
    const auto count = std::uniform_int_distribution<uint32_t>(1, 300)(random) * 3;
    std::vector<GLuint> indices(count);
    for (GLuint& index : indices) index = std::uniform_int_distribution<GLuint>(0, 999)(random);
    Words expected = {0x821, kTriangles};
    for (GLuint index : indices) {
      // An indexed draw writes both packets for every vertex, 8 words, even when the same index
      // comes twice in a row.
      expected.push_back(0x208C4);
      {
        const Words v = vector(normals, index);
        expected.insert(expected.end(), v.begin(), v.end());
      }
      expected.push_back(0x20924);
      {
        const Words v = vector(positions, index);
        expected.insert(expected.end(), v.begin(), v.end());
      }
    }
    expected.insert(expected.end(), {0x927, 0});
    // Starting from a fresh stream makes the result independent of the room that earlier rounds
    // left.
    KifFlushCommandBuffer(*ctx);
    EXPECT_THAT(
        Emitted([&] { G2DrawElementsEmitters[layout](*ctx, GL_TRIANGLES, count, GL_UNSIGNED_INT, indices.data()); }),
        ElementsAreArray(expected));

    // The largest first element is 999 - count, so the last one drawn is at most 998 and lies
    // within the arrays.
    const auto first = std::uniform_int_distribution<GLint>(0, 999 - count)(random);
    // An array draw of this layout has one header for the whole run, followed by six words for
    // each vertex. For 900 vertices that is 5400 words of data, against 7200 words when each
    // vertex has its own two headers.
    expected = {0x821, kTriangles, CommandHeader(g2::kNormalPositionRun, 6 * count)};
    for (uint32_t i = first; i < first + count; ++i) {
      {
        const Words v = vector(normals, i);
        expected.insert(expected.end(), v.begin(), v.end());
      }
      {
        const Words v = vector(positions, i);
        expected.insert(expected.end(), v.begin(), v.end());
      }
    }
    expected.insert(expected.end(), {0x927, 0});
    KifFlushCommandBuffer(*ctx);
    EXPECT_THAT(Emitted([&] { G2DrawArraysEmitters[layout](*ctx, GL_TRIANGLES, first, count); }),
                ElementsAreArray(expected));
  }
}

}  // namespace
}  // namespace zrv::test
