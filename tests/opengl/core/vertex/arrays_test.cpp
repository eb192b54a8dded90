/*
 * Checks vertex arrays from the pointer calls down to the pixels. Plain tests feed the converters
 * and index scans directly, one fixture draws points and compares them with the same elements sent
 * in immediate mode, and another puts recorders into the dispatch table to see the commands and
 * fetched vertices. A draw goes from the array records through the picked procedures, and ends in
 * a buffer of vertices or in Begin, vertex and End calls. Arrays are read when they are drawn, so
 * the data behind a pointer has to live that long.
 */
#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <vector>

#include "opengl/base/current_context.h"
#include "opengl/base/empty_proc.h"
#include "opengl/base/repeated.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/strided_converters.h"
#include "opengl/state/array_state.h"
#include "opengl/state/array_vertices.h"
#include "opengl/state/component_types.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_edge_flag.h"
#include "opengl/state/vertex_size_bits.h"
#include "tests/support/core_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ArrayPointers = CoreFixture;

TEST_F(ArrayPointers, BadArgumentsChangeNothing) {
  const float data[4]{};
  // Size and type are both wrong here, and the size is reported. In the same way the negative
  // stride of glNormalPointer wins over its bad type.
  ExpectRefused(GL_INVALID_VALUE, [&] { glVertexPointer(1, GL_UNSIGNED_BYTE, 0, data); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glVertexPointer(2, GL_UNSIGNED_BYTE, 0, data); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glNormalPointer(GL_RGB, -1, data); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glColorPointer(3, GL_4_BYTES, 0, data); });
  // A weight size that is too large is an enum error, but a size of 0 is a value error.
  ExpectRefused(GL_INVALID_ENUM, [&] { glWeightPointerARB(5, GL_FLOAT, 0, data); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glWeightPointerARB(0, GL_FLOAT, 0, data); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glIndexPointerEXT(GL_BYTE, 0, 3, data); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glTexCoordPointerEXT(5, GL_FLOAT, 0, 3, data); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glElementPointerZRV(GL_INT, data); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glInterleavedArrays(GL_V2F - 1, 0, data); });
  ExpectRefused(GL_INVALID_OPERATION, [] { glUnlockArraysEXT(); });
  glLockArraysEXT(0, 1);
  ExpectRefused(GL_INVALID_OPERATION, [] { glLockArraysEXT(0, 1); });
}

TEST_F(ArrayPointers, ANewPointerAloneNeedsNoValidationWhereTheLayerTracksIt) {
  const float data[8]{};
  ctx().layerVertices->BindArrayMemory = CoreBindArrayMemory;
  glColorPointer(3, GL_FLOAT, 0, data);
  ForgetMarks();
  // Size, type and stride stay as they were, so the new address goes straight into the tracked
  // memory and nothing is marked. The size of 4 further down changes the format, which does need a
  // validation.
  glColorPointer(3, GL_FLOAT, 0, data + 4);
  EXPECT_TRUE(ctx().dirty->DirtyA.Empty());
  EXPECT_EQ(ctx().arrays->memory.color, data + 4);
  glColorPointer(4, GL_FLOAT, 0, data + 4);
  EXPECT_TRUE(ctx().dirty->DirtyA.Has(DirtyBitA::kArrays));
}

TEST_F(ArrayPointers, InterleavedFormatsAreTakenApart) {
  const std::byte data[2 * 60]{};  // two elements of the widest format, so that the second lies inside
  const auto& records = ctx().arrays->ArrayRecords;
  glEnableClientState(GL_EDGE_FLAG_ARRAY);
  glInterleavedArrays(GL_T4F_C4F_N3F_V4F, 0, data);
  // An element is 16 + 16 + 12 + 16 = 60 bytes, with the normal after 32 of them. The stride of 0
  // stands for this packed size.
  EXPECT_EQ(records[kNormalArray].Element(1), data + 32 + 60);
  glInterleavedArrays(GL_T2F_C4UB_V3F, 0, data);
  // The edge flags enabled by hand and the normals of the previous format are both switched off:
  // the format decides the whole set.
  EXPECT_EQ(ctx().arrays->EnabledArrays, ArrayBit(kVertexArray) | ArrayBit(kColorArray) | ArrayBit(kTexCoordArray));
  EXPECT_EQ(records[kColorArray].pointer, data + 8);
  // Elements are now 8 + 4 + 12 = 24 bytes, and the position starts at 12.
  EXPECT_EQ(records[kVertexArray].Element(1), data + 12 + 24);
}

// Runs one converter and returns just the words it wrote, which it tells by the end pointer it
// returns. The source is divided evenly among the elements, so 8 bytes for a count of 2 mean a
// stride of 4, and values beyond the size are padding to be skipped. The output must fit into 16
// words.
template <typename T>
std::vector<uint32_t> Converted(int generation, bool normalized, int32_t size, std::vector<T> source,
                                uint32_t count = 1) {
  std::vector<uint32_t> words(16);
  const StridedConverter convert = CoreConverterTable(generation).Find(normalized, kComponentTypeOf<T>, size);
  words.resize(convert(words.data(), source.data(), count, source.size() / count * sizeof(T)) - words.data());
  return words;
}

TEST(StridedConverters, PackWhatEachGenerationReads) {
  constexpr auto bits = std::bit_cast<uint32_t, float>;
  // Three bytes are filled up to a word with an alpha of 0xFF; the 9s lie in the stride and must
  // not appear.
  EXPECT_THAT(Converted<GLubyte>(1, true, 3, {1, 2, 3, 9, 4, 5, 6, 9}, 2), ElementsAre(0xFF030201, 0xFF060504));
  // In generation 3 the fill for the fourth byte is 1, not 0xFF, and the missing third byte is 0.
  EXPECT_THAT(Converted<GLubyte>(3, true, 2, {1, 2, 3, 4}, 2), ElementsAre(0x01000201, 0x01000403));
  // A signed byte c becomes (2c + 1) / 255, so -128 gives exactly -1.
  EXPECT_THAT(Converted<GLbyte>(2, true, 1, {-128}), ElementsAre(bits(-1)));
  EXPECT_THAT(Converted<GLshort>(1, false, 2, {-3, 4}), ElementsAre(bits(-3), bits(4)));
  // Generation 2 keeps shorts as they are, two to a word: -3 is 0xFFFD with an empty upper half,
  // where generation 1 above writes floats.
  EXPECT_THAT(Converted<GLshort>(2, false, 1, {-3}), ElementsAre(0xFFFD));
  // The missing fourth component is filled with 0xFFFF, the normalized 1.
  EXPECT_THAT(Converted<GLushort>(2, true, 3, {1, 2, 3}), ElementsAre(0x20001, 0xFFFF0003));
  EXPECT_THAT(Converted<GLuint>(3, true, 1, {0x80000000}), ElementsAre(bits(0.5f)));
  // The stride of two floats is honoured: the values are taken from places 0 and 2.
  EXPECT_THAT(Converted<GLfloat>(1, false, 1, {1, 2, 3, 4}, 2), ElementsAre(bits(1), bits(3)));
}

TEST(IndexLists, AreRebasedAndPackedInPairs) {
  const GLuint indices[] = {70002, 70000, 70009};
  const IndexList list{GL_UNSIGNED_INT, indices, 3};
  const IndexRange range = CoreIndexRangeOf(list);
  // The span counts both ends: 70009 - 70000 + 1 = 10.
  EXPECT_EQ(range.span, 10u);
  std::array<uint32_t, 3> words{~0u, ~0u, ~0u};
  EXPECT_EQ(CorePackIndices(words.data(), list, range.minimum), &words[2]);
  // Less the minimum, the indices are 2, 0 and 9, which fit into 16 bits although the originals do
  // not. The first of a pair goes into the low half. The odd one has a word to itself, and the
  // word after it is left alone.
  EXPECT_THAT(words, ElementsAre(0x00000002, 0x00000009, ~0u));
}

// Compares the range scan with a plain minimum and maximum over lists of random width, place,
// length and alignment.
template <typename Index>
void ExpectRangesOfRandomLists(std::mt19937& random) {
  constexpr uint64_t kLargest = std::numeric_limits<Index>::max();
  constexpr GLenum kType = sizeof(Index) == 1   ? GL_UNSIGNED_BYTE
                           : sizeof(Index) == 2 ? GL_UNSIGNED_SHORT
                                                : GL_UNSIGNED_INT;
  std::vector<Index> storage(600);
  for (int trial = 0; trial < 400; ++trial) {
    // The whole range, and narrow ones anywhere, at either end included; lists shorter and longer than a register.
    const uint64_t width = trial % 2 == 0 ? kLargest : std::uniform_int_distribution<uint64_t>(0, 40)(random);
    const uint64_t low = std::uniform_int_distribution<uint64_t>(0, kLargest - width)(random);
    // Of the narrow trials, some start at 0 and some end at the largest index, where a scan that
    // starts from wrong extremes or compares with the wrong sign would go astray.
    const uint64_t start = trial % 8 == 1 ? 0 : trial % 8 == 3 ? kLargest - width : low;
    std::uniform_int_distribution<uint64_t> value(start, start + width);
    // Together with the largest count of 580 this stays inside the 600 elements, and it puts the
    // list at addresses of differing alignment.
    const size_t offset = std::uniform_int_distribution<size_t>(0, 15)(random);
    const size_t count = std::uniform_int_distribution<size_t>(1, trial % 4 == 0 ? 40 : 580)(random);
    for (Index& index : storage) index = static_cast<Index>(value(random));

    const std::span<const Index> list(&storage[offset], count);
    const auto [minimum, maximum] = std::ranges::minmax(list);
    const IndexRange range = CoreIndexRangeOf({kType, list.data(), count});
    ASSERT_EQ(range.minimum, minimum) << sizeof(Index) << " " << offset << " " << count;
    // The span can be one more than the largest index, so it is worked out in 64 bits to keep it
    // from wrapping to 0.
    ASSERT_EQ(range.span, uint64_t{maximum} - minimum + 1) << sizeof(Index) << " " << offset << " " << count;
  }
}

TEST(IndexLists, RangesAreThoseOfAPlainScanForEveryTypeCountAndOffset) {
  // The fixed seed makes a failing trial come back on the next run.
  std::mt19937 random(34);
  ExpectRangesOfRandomLists<GLubyte>(random);
  ExpectRangesOfRandomLists<GLushort>(random);
  ExpectRangesOfRandomLists<GLuint>(random);
  // An empty list spans nothing, and its null pointer must not be read.
  EXPECT_EQ(CoreIndexRangeOf({GL_UNSIGNED_INT, nullptr, 0}).span, 0u);
}

// Draws points, and compares the array draws with the same elements in immediate mode.
class ArrayDraws : public GlTest {
 protected:
  static constexpr int kElements = 20;

  // Spreads the elements along a diagonal and gives them different reds, so that a pixel tells
  // which element was drawn. Blue is 255 throughout, because PixelsOf takes a pixel of 0 as not
  // written.
  ArrayDraws() {
    for (int i = 0; i < kElements; ++i) {
      const auto byte = static_cast<GLubyte>(i * 10);
      elements[i] = {{i * 0.5f, 1}, {byte, 0, 255, byte}, {i / 32.0f, -i / 32.0f, 0}};
    }
    glInterleavedArrays(GL_T2F_C4UB_V3F, 0, elements.data());
    ctx().procs->BeginDrawBufferAccessProc = ctx().procs->EndDrawBufferAccessProc = CoreEmptyProc;
  }

  // The place and value of every pixel that the draw writes.
  template <typename Draw>
  std::vector<std::pair<size_t, uint32_t>> PixelsOf(Draw draw) {
    const DrawableBuffer& back = *drawable().backLeft;
    const std::span pixels(reinterpret_cast<uint32_t*>(back.base), back.width * back.height);
    draw();
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    std::vector<std::pair<size_t, uint32_t>> written;
    for (size_t place = 0; place < pixels.size(); ++place) {
      // Taking the value also clears the pixel, so the next draw starts on an empty buffer. The
      // list is in buffer order and does not show the order of drawing.
      if (pixels[place] != 0) written.emplace_back(place, std::exchange(pixels[place], 0));
    }
    return written;
  }

  // Draws the indices with Begin and End and returns a matcher for those pixels. Position comes
  // last, since it is what emits a vertex with the values set so far.
  auto SameAsImmediate(const std::vector<int>& indices) {
    const auto expected = PixelsOf([&] {
      glBegin(GL_POINTS);
      for (const int i : indices) {
        glTexCoord2fv(elements[i].texCoord);
        glColor4ubv(elements[i].color);
        glVertex3fv(elements[i].position);
      }
      glEnd();
    });
    // Two points on one pixel, or one outside the view, would weaken the comparisons, so the count
    // is checked.
    EXPECT_EQ(expected.size(), indices.size());
    return ::testing::Eq(expected);
  }

  // Has to match GL_T2F_C4UB_V3F byte for byte, 8 + 4 + 12, because the array is given with a
  // stride of 0.
  struct Element {
    float texCoord[2];
    GLubyte color[4];
    float position[3];
  };
  std::array<Element, kElements> elements{};
};

TEST_F(ArrayDraws, AllFormsDrawTheElementsThatTheyName) {
  const GLubyte bytes[] = {12, 10, 11};
  const GLushort shorts[] = {12, 10, 11};
  // The runs are element 12, nothing, and elements 10 and 11, so the result equals the index
  // lists; the empty run in the middle must not end the draw.
  const GLint firsts[] = {12, 0, 10};
  const GLsizei counts[] = {1, 0, 2};
  const auto listed = SameAsImmediate({12, 10, 11});
  const auto run = SameAsImmediate({12, 13, 14});
  glElementPointerZRV(GL_UNSIGNED_SHORT, shorts);
  glEnableClientState(GL_ELEMENT_ARRAY_ZRV);

  // Unlocked, locked around the elements, and locked elsewhere.
  for (const auto& [lockFirst, lockCount] : {std::pair{0, 0}, {10, 10}, {11, 3}}) {
    SCOPED_TRACE(lockFirst);
    if (lockCount != 0) glLockArraysEXT(lockFirst, lockCount);
    EXPECT_THAT(PixelsOf([&] { glDrawArrays(GL_POINTS, 12, 3); }), run);
    EXPECT_THAT(PixelsOf([&] { glDrawElements(GL_POINTS, 3, GL_UNSIGNED_BYTE, bytes); }), listed);
    // The promised range holds 2^32 values, one too many for a 32-bit count.
    EXPECT_THAT(PixelsOf([&] { glDrawRangeElements(GL_POINTS, 0, UINT32_MAX, 3, GL_UNSIGNED_SHORT, shorts); }), listed);
    // The indices 10 and 12 break the promised range of 11 to 11, and still have to be drawn.
    EXPECT_THAT(PixelsOf([&] { glDrawRangeElementArrayZRV(GL_POINTS, 11, 11, 3); }), listed);
    EXPECT_THAT(PixelsOf([&] { glMultiDrawArraysEXT(GL_POINTS, firsts, counts, 3); }), listed);
    if (lockCount != 0) glUnlockArraysEXT();
  }
}

TEST_F(ArrayDraws, LockedVerticesFollowTheMatricesAndTheCurrentColour) {
  glDisableClientState(GL_COLOR_ARRAY);
  // Green covers white on the same pixel, and the scaled matrix then moves the point to another
  // one, so two pixels remain. Starting from the identity lets the function run twice with the
  // same result.
  const auto drawAfterChanges = [] {
    glColor3f(1, 1, 1);
    glLoadIdentity();
    glDrawArrays(GL_POINTS, 4, 1);
    glColor3f(0, 1, 0);
    glDrawArrays(GL_POINTS, 4, 1);
    glScalef(2, 2, 2);
    glDrawArrays(GL_POINTS, 4, 1);
  };
  const auto unlocked = PixelsOf(drawAfterChanges);
  // Vertices kept for the locked range must not go stale when the colour or matrix changes, so the
  // pixels have to equal the unlocked ones.
  glLockArraysEXT(0, kElements);
  EXPECT_EQ(unlocked.size(), 2u);
  EXPECT_EQ(PixelsOf(drawAfterChanges), unlocked);
}

// These need no pipeline: they look at the commands and vertices that it would be given.
class ArrayElements : public CoreFixture {
 protected:
  // Replaces the immediate entries that array draws call with recorders. Positions are logged by
  // their x, so elements 0, 1 and 2 show up as 10, 20 and 30.
  ArrayElements() {
    DispatchTable& table = *ctx().immediate;
    table.glBegin = Recorder<"Begin">;
    table.glEnd = Recorder<"End">;
    table.glVertex2fv = [](const float* v) { recordedCalls.push_back(std::to_string(static_cast<int>(v[0]))); };
    glVertexPointer(2, GL_SHORT, 0, positions);
    glEnableClientState(GL_VERTEX_ARRAY);
  }

  // Fetches one element into a single vertex. The procedures are picked first, because the emitter
  // depends on the current array state; the buffer pointer is cleared at the end, since the vertex
  // it points to is a local.
  SwVertex Fetched(int32_t element) {
    SwVertex vertex{};
    ctx().pickers->PickArrayProcs(ctx());
    ctx().arrayVertices->ArrayVertexBuffer.vertices = &vertex;
    ctx().arrays->ElementRangeEmitter(ctx(), 0, element, 1);
    ctx().arrayVertices->ArrayVertexBuffer.vertices = nullptr;
    return vertex;
  }

  const GLshort positions[6] = {10, 1, 20, 2, 30, 3};
};

TEST_F(ArrayElements, BadDrawsAreRefused) {
  ExpectRefused(GL_INVALID_ENUM, [] { glDrawArrays(GL_POLYGON + 1, 0, 3); });
  ExpectRefused(GL_INVALID_VALUE, [] { glDrawArrays(GL_POINTS, -1, 3); });
  ExpectRefused(GL_INVALID_ENUM, [&] { glDrawElements(GL_POINTS, 1, GL_INT, positions); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glDrawRangeElements(GL_POINTS, 5, 4, 1, GL_UNSIGNED_BYTE, positions); });
  ExpectRefused(GL_INVALID_OPERATION, [] { glDrawElementArrayZRV(GL_POINTS, 1); });
  // A count of 0 is no error, but it must not start a primitive either, as the empty log shows.
  ExpectRefused(GL_NO_ERROR, [] { glDrawArrays(GL_POINTS, 0, 0); });
  EXPECT_THAT(TakeCalls(), IsEmpty());
}

TEST_F(ArrayElements, AMeshDrawWithoutPositionsDrawsNothing) {
  const GLuint indices[] = {0, 1, 2};
  ExpectRefused(GL_NO_ERROR, [&] { glDrawElementsQVL(GL_TRIANGLES, 3, nullptr, indices, indices); });
  glDisableClientState(GL_VERTEX_ARRAY);
  ExpectRefused(GL_NO_ERROR, [&] { glDrawElementsQVL(GL_TRIANGLES, 3, indices, nullptr, nullptr); });
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  ExpectRefused(GL_NO_ERROR, [&] { glDrawElementsQVL(GL_TRIANGLES, 3, indices, indices, indices); });
  EXPECT_THAT(TakeCalls(), IsEmpty());
}

TEST_F(ArrayElements, ALockedRangeIsTransformedOnceAndNeverReadBeyond) {
  // The context keeps pointers to this table and to the procedure below, so both are static.
  static const auto kTransforms = Repeated<8, SwBatchProc>([](GlContext&, SwVertexBuffer& buffer) {
    recordedCalls.push_back("transform " + std::to_string(buffer.newCount));
    buffer.clipAnd = 0;
  });
  static const SwIndexedBatchProc kDrawPoint = [](GlContext&, SwVertexBuffer& buffer, int32_t, const GLuint* indices) {
    recordedCalls.push_back("buffered " + std::to_string(int(buffer.vertices[buffer.first + *indices].obj[kX])));
  };
  ctx().pickers->PickArrayProcs(ctx());
  *ctx().path = {.SoftwareTransformActive = true};
  ctx().arrayVertices->ArrayVertexBuffer.arrayTransformProcs = kTransforms.data();
  ctx().arrayVertices->ArrayVertexBuffer.indexedRenderProcs = &kDrawPoint;
  // The procedures were picked before the stubs went in; forgetting the marks gives the draws no
  // cause to pick again.
  ForgetMarks();

  glLockArraysEXT(1, 2);
  for (const GLubyte index : {2, 1, 0}) glDrawElements(GL_POINTS, 1, GL_UNSIGNED_BYTE, &index);
  // The first draw transforms both locked elements, the second reuses them, and element 0 outside
  // the lock goes through Begin and End instead.
  EXPECT_THAT(TakeCalls(), ElementsAre("transform 2", "buffered 30", "buffered 20", "Begin", "10", "End"));
}

TEST_F(ArrayElements, AreFetchedByTheRulesOfTheirAttribute) {
  const GLshort colors[] = {0, 0, 0, -32768, 32767, -32768};
  const float weights[] = {0, 0.25f};
  glColorPointer(3, GL_SHORT, 0, colors);
  glWeightPointerARB(1, GL_FLOAT, 0, weights);
  for (const GLenum array : {GL_COLOR_ARRAY, GL_WEIGHT_ARRAY_ARB}) glEnableClientState(array);
  for (const GLenum capability : {GL_VERTEX_BLEND_ARB, GL_WEIGHT_SUM_UNITY_ARB}) glEnable(capability);

  const SwVertex vertex = Fetched(1);
  EXPECT_EQ(vertex.obj, (Vec4{20, 2, 0, 1}));
  EXPECT_EQ(vertex.flags, VertexSizeBits(2) | SW_VTX_EDGE);
  // The second colour is -1, 1, -1 when normalized, and the negatives are clamped to 0. The alpha
  // that the array lacks becomes 1.
  EXPECT_EQ(vertex.frontColor, (Color{0, 1, 0, 1}));
  // One weight is given, and as the sum is to be 1 the second is 1 - 0.25.
  EXPECT_EQ(vertex.weights[1], 0.75f);
}

TEST_F(ArrayElements, TheFastLayoutDoesNotLoseCurrentValues) {
  // The colour bytes travel in a float. On a little-endian machine they are red 255, green 0, blue
  // 255 and alpha 0, and the pattern is no NaN that a copy could alter.
  const float element[6] = {0.5f, 0.25f, std::bit_cast<float>(0x00FF00FFu), 1, 2, 3};
  glInterleavedArrays(GL_T2F_C4UB_V3F, 0, element);
  glEnable(GL_TEXTURE_2D);
  const SwVertex fast = Fetched(0);
  EXPECT_EQ(ctx().arrays->ElementRangeEmitter, ctx().arrays->FastRangeEmitterA);

  // The colour sum needs the current secondary colour, which this layout does not hold. The vertex
  // must now carry it, while the other fields stay the same as on the fast path.
  glEnable(GL_COLOR_SUM_EXT);
  ctx().current->vertexSecondaryColor = {0.5f, 0, 0, 1};
  const SwVertex general = Fetched(0);
  EXPECT_EQ(general.frontSecondary[kRed], 0.5f);
  EXPECT_EQ(std::tie(fast.obj, fast.flags, fast.frontColor, fast.texCoord[0]),
            std::tie(general.obj, general.flags, general.frontColor, general.texCoord[0]));
}

TEST_F(ArrayElements, AnArrayThatWasNeverSetIsNotRead) {
  glEnableClientState(GL_COLOR_ARRAY);
  // Enabled but without a pointer, the colour falls back to the current value.
  EXPECT_EQ(Fetched(0).frontColor, ctx().current->vertexColor);
  glArrayElement(2);
  EXPECT_THAT(TakeCalls(), ElementsAre("30"));
}

TEST_F(ArrayElements, ACompiledDrawRecordsCommandsAndErrors) {
  // Copies the immediate table, recorders included, and replaces just the vertex entry, which here
  // receives the shorts unconverted.
  DispatchTable& compile = *ctx().compile = *ctx().immediate;
  compile.glVertex2sv = [](const GLshort* v) { recordedCalls.push_back("save " + std::to_string(v[0])); };
  DlInstallArrayEntries(compile);
  ctx().procs->SaveListError = Recorder<"error">;
  ctx().dispatch = &compile;

  const GLint firsts[] = {1, -1, 0};
  const GLsizei counts[] = {2, 1, 1};
  glMultiDrawArraysEXT(GL_LINES, firsts, counts, 3);
  // The negative start in the second run is recorded as an error, and the third run is not drawn
  // any more.
  EXPECT_THAT(TakeCalls(), ElementsAre("Begin", "save 20", "save 30", "End", "error"));
  // Points the dispatch back at the immediate table, so that later calls do not go on compiling.
  ctx().dispatch = &*ctx().immediate;
}

TEST_F(ArrayElements, WireTrianglesSkipHiddenFacesAndLeaveTheModeAtFill) {
  // The dash marks a vertex whose edge flag is on. The entry gets no context, so the current one
  // is asked.
  ctx().immediate->glVertex3fv = [](const float* v) {
    recordedCalls.push_back(std::to_string(static_cast<int>(v[0])) + (CurrentContext().current->edgeFlag ? "-" : ""));
  };
  const float vertices[] = {1, 0, 0, 2, 0, 0, 3, 0, 0};
  // Four words make a triangle: three indices and a word of flags. Bit 3 in 0xF hides the first
  // triangle; 0x5 draws the second with its first and third edges on and the middle one off.
  const uint32_t triangles[] = {0, 1, 2, 0xF, 2, 1, 0, 0x5};
  // Moves the mode away from its default, so that finding GL_FILL at the end shows that the draw
  // has set it.
  glPolygonMode(GL_FRONT, GL_POINT);
  // The vertex count travels in the pointer argument.
  glDrawWireTrianglesQVL(2, triangles, reinterpret_cast<const void*>(uintptr_t{3}), vertices);
  EXPECT_THAT(TakeCalls(), ElementsAre("Begin", "3-", "2", "1-", "End"));
  EXPECT_EQ(ctx().polygon->mode[kFrontFace], GLenum{GL_FILL});
}

}  // namespace
}  // namespace zrv::test
