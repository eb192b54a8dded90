// The array-format table's fetches, and the emitters of vertices that the software pipeline finished.
#include <GL/gl.h>

#include <cstring>

#include "opengl/context/context.h"
#include "opengl/layers/g4/draw/arrays.h"
#include "opengl/layers/g4/draw/emitters.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/vertex.h"
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The stride is worked out from the list, its bytes divided by the count, so the list must hold
// whole elements: six bytes for two elements give a stride of 3. The output starts as 0xDEADBEEF,
// so a word that the fetch leaves unwritten shows in the comparison, and the returned end must lie
// just past the last word. The pair of type and size must have a fetch, since it is called
// unchecked.
template <typename T>
Words Fetch(GLenum type, int32_t size, const std::vector<T>& elements, uint32_t count) {
  const G4ArrayFormat& format = G4ArrayFormatOf(type, size);
  Words out(format.words * count, 0xDEADBEEF);
  const auto stride = static_cast<uint32_t>(sizeof(T) * elements.size() / count);
  const uint32_t* end = format.fetch(out.data(), reinterpret_cast<const std::byte*>(elements.data()), count, stride);
  EXPECT_EQ(end, out.data() + out.size());
  return out;
}

TEST(G4ArrayFormats, EachTypeAndSizeIsFetchedAsTheCardReadsIt) {
  // Three bytes into one word, in memory order; the top byte zero.
  EXPECT_THAT(Fetch<uint8_t>(GL_UNSIGNED_BYTE, 3, {1, 2, 3, 0xFF, 0xFE, 0xFD}, 2), ElementsAre(0x030201, 0xFDFEFF));
  EXPECT_THAT(Fetch<uint8_t>(GL_UNSIGNED_BYTE, 4, {1, 2, 3, 4}, 1), ElementsAre(0x04030201));
  // The byte is not sign-extended into its word: -1 arrives as 0xFF with the upper bytes zero.
  EXPECT_THAT(Fetch<int8_t>(GL_BYTE, 1, {-1, 5}, 2), ElementsAre(0xFF, 5));
  // Three shorts take two words: the first two as one, the third in the low half of the next.
  EXPECT_THAT(Fetch<int16_t>(GL_SHORT, 3, {1, 2, -1}, 1), ElementsAre(0x00020001, 0xFFFF));
  EXPECT_THAT(Fetch<uint16_t>(GL_UNSIGNED_SHORT, 1, {7, 9}, 2), ElementsAre(7, 9));
  // Each double is narrowed to one float word, so a source stride of 16 bytes yields two words an
  // element.
  EXPECT_THAT(Fetch<double>(GL_DOUBLE, 2, {1.5, -2.25, 3.0, 0.125}, 2),
              ElementsAre(Bits(1.5f), Bits(-2.25f), Bits(3.0f), Bits(0.125f)));
  EXPECT_THAT(Fetch<float>(GL_FLOAT, 3, {1, 2, 3, 4, 5, 6}, 2),
              ElementsAre(Bits(1), Bits(2), Bits(3), Bits(4), Bits(5), Bits(6)));

  struct Row {
    GLenum type;
    int32_t size;
    uint32_t dataType, isSigned, words;
  };
  // The word counts are those of the fetched element, not of the application's: three shorts round
  // up to two words, and two doubles take two words because they leave as floats.
  for (const Row& row : {Row{GL_UNSIGNED_BYTE, 4, 0x13, 0, 1}, Row{GL_SHORT, 3, 0x14, 1, 2}, Row{GL_INT, 3, 0x15, 1, 3},
                         Row{GL_DOUBLE, 2, 0x11, 1, 2}, Row{GL_UNSIGNED_INT, 1, 0x15, 0, 1}}) {
    const G4ArrayFormat& format = G4ArrayFormatOf(row.type, row.size);
    EXPECT_EQ(format.dataType, row.dataType) << row.type;
    EXPECT_EQ(format.isSigned, row.isSigned) << row.type;
    EXPECT_EQ(format.words, row.words) << row.type;
  }
  // A type or size without a format still gives an entry to look at, and its null fetch is what
  // marks it.
  EXPECT_EQ(G4ArrayFormatOf(GL_2_BYTES, 1).fetch, nullptr);
  EXPECT_EQ(G4ArrayFormatOf(GL_FLOAT, 5).fetch, nullptr);
}

class G4Emitters : public G4Draw {
 protected:
  // Runs one emitter with the context's command cursor pointed at a local array, and counts the
  // words by how far the cursor moved. The cursor is put back before returning, or later commands
  // would be written into a dead array. The 64 words suffice: the longest format takes 13 words
  // and four for each of eight units, 45 in all.
  Words Emit(uint32_t index, Face colors) {
    std::array<uint32_t, 64> out{};
    uint32_t* const saved = ctx().cursor->CommandWritePointer;
    ctx().cursor->CommandWritePointer = out.data();
    G4VertexEmitterTable[index](ctx(), vertex, colors);
    const auto written = static_cast<size_t>(ctx().cursor->CommandWritePointer - out.data());
    ctx().cursor->CommandWritePointer = saved;
    return {out.begin(), out.begin() + static_cast<ptrdiff_t>(written)};
  }

  // Nearly every component has a value of its own, so an emitted word tells which field it came
  // from; a coordinate set is known by its first value, 100 plus its unit.
  SwVertex vertex = [] {
    SwVertex v{};
    v.clip = {1, 2, 3, 4};
    v.pointSize = 5;
    v.fogFactor = 6;
    v.frontColor = {7, 8, 9, 10};
    v.frontSecondary = {11, 12, 13, 14};
    v.backColor = {15, 16, 17, 18};
    v.backSecondary = {19, 20, 21, 22};
    for (uint32_t unit = 0; unit < v.texCoord.size(); ++unit) v.texCoord[unit] = {100.0f + unit, 0, 0, 1};
    return v;
  }();
};

Words Floats(std::initializer_list<float> values) {
  Words words;
  for (float value : values) words.push_back(Bits(value));
  return words;
}

TEST_F(G4Emitters, EachFormatWritesItsWordsInItsOrder) {
  EXPECT_THAT(Emit(0, kFrontFace), ElementsAreArray(Floats({1, 2, 3, 4, 7, 8, 9, 10})));
  // The fog factor takes the place of the secondary colour's alpha,
  EXPECT_THAT(Emit(kEmitSecondary | kEmitFog, kFrontFace),
              ElementsAreArray(Floats({1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 6})));
  // or, without one, comes before the colour, after the point size.
  EXPECT_THAT(Emit(kEmitPointSize | kEmitFog, kFrontFace), ElementsAreArray(Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})));
  // All three flags together: position 4, point size 1, colour 4, secondary 3 and fog 1 make 13
  // words.
  EXPECT_THAT(Emit(7, kFrontFace), ElementsAreArray(Floats({1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 6})));
  // A back face takes both colours from its set.
  EXPECT_THAT(Emit(kEmitSecondary, kBackFace), ElementsAreArray(Floats({1, 2, 3, 4, 15, 16, 17, 18, 19, 20, 21})));
}

TEST_F(G4Emitters, CoordinateSetsGoInTheOrderListedUpToEveryUnit) {
  G4ContextState& state = G4(ctx());
  // Two sets take the first two units listed, 0 and 3, hence 100 and 103 below rather than 100 and
  // 101.
  state.emitTextureUnits = {0, 3, 1, 2, 4, 5, 6, 7};
  EXPECT_THAT(Emit(G4EmitFormatIndex(0, 2), kFrontFace),
              ElementsAreArray(Floats({1, 2, 3, 4, 7, 8, 9, 10, 100, 0, 0, 1, 103, 0, 0, 1})));
  for (uint32_t index = 0; index < G4VertexEmitterTable.size(); ++index) {
    EXPECT_EQ(Emit(index, kFrontFace).size(), G4EmitFormatWords(index)) << index;
  }
  // The low three bits are the flags and the rest counts the sets: 55 is 7 + 6 * 8, so 13 words
  // and six sets of four make 37.
  EXPECT_EQ(G4EmitFormatWords(8), 12u);
  EXPECT_EQ(G4EmitFormatWords(15), 17u);
  EXPECT_EQ(G4EmitFormatWords(55), 37u);
  const Words all = Emit(G4EmitFormatIndex(0, 8), kFrontFace);
  ASSERT_EQ(all.size(), 40u);
  // Eight words of position and colour and seven sets come before it, so the last listed unit, 7,
  // starts at word 36.
  EXPECT_EQ(all[8 + 4 * 7], Bits(107.0f)) << "the eighth unit has an emitter";
}

}  // namespace
}  // namespace zrv::test
