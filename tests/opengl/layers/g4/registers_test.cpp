// The fourth generation's register describer, and the lists of words and codes that it reads.
#include "opengl/layers/g4/registers.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <span>
#include <string>

#include "opengl/layers/g4/g4_context.h"
#include "opengl/lwp/state_words.h"

namespace zrv::test {
namespace {

using namespace gl;
using namespace gl::g4;

struct DescribeCase {
  uint32_t word;
  uint32_t value;
  std::string_view text;
};

TEST(G4Registers, AWriteReadsAsItsWordsNameAndItsValueByKind) {
  const DescribeCase cases[] = {
      {lwp_word::kBlendSourceAlpha, 6, "blend_source_alpha: src_alpha"},
      {lwp_word::kBlendDestinationColor, 14, "blend_destination_color: one_minus_constant_alpha"},
      {lwp_word::kBlendEquationColor, 4, "blend_equation_color: reverse_subtract"},
      {lwp_word::kDepthFunction, 3, "depth_function: lequal"},
      {lwp_word::kStencilDepthPassOp, 7, "stencil_depth_pass_op: decr_wrap"},
      {lwp_word::kRasterOperation, 0x66, "raster_operation: xor"},
      {lwp_word::kFogMode, 2, "fog_mode: exp2"},
      {lwp_word::kBackPolygonMode, 1, "back_polygon_mode: line"},
      {lwp_word::kShadeModel, 2, "shade_model: smooth"},
      {lwp_word::kViewport + 2, std::bit_cast<uint32_t>(-120.5f), "viewport[2]: -120.5"},
      {lwp_word::kFogColor + 1, std::bit_cast<uint32_t>(0.25f), "fog_color[1]: 0.25"},
      {lwp_word::kPolygonStipple + 30, 0xAAAA5555, "polygon_stipple[30]: 0xaaaa5555"},
      {lwp_word::kScissorBottom, 480, "scissor_bottom: 480"},
      {lwp_word::ClipPlane(1), 1, "clip_planes[5]: 1"},
      {lwp_word::ClipPlane(1) + 4, std::bit_cast<uint32_t>(-2.0f), "clip_planes[9]: -2"},
      {lwp_word::kWord991, 1, "word991: 1"},
      {lwp_word::kColorAddress, 0x00100000, "color_address: 0x100000"},
      {lwp_word::TextureUnit(23) + lwp_unit_word::kAddress, 0x00200000, "texture_units[23].address: 0x200000"},
      {lwp_word::TextureUnit(3) + lwp_unit_word::kWrap + 2, 5, "texture_units[3].wrap[2]: 5"},
      {lwp_word::Stream(1) + lwp_stream_word::kStride, 16, "streams[1].stride: 16"},
      // A code that the word's table lacks, and words that no row names, keep their numbers.
      {lwp_word::kAlphaFunction, 9, "alpha_function: 9"},
      {27, 3, "word27: 3"},
      {lwp_word::TextureUnit(0) + 24, 1, "texture_units[0].word24: 1"},
      {1400, 0x12345678, "word1400: 0x12345678"},
  };
  for (const DescribeCase& c : cases) EXPECT_EQ(Describe({c.word, c.value}).View(), c.text) << c.word;
}

// Each word has one name: the rows of a list do not overlap, and the records' own rows lie within one record.
void ExpectRowsApart(std::span<const LwpWordName> rows, uint32_t end, std::string_view list) {
  std::set<uint32_t> named;
  for (const LwpWordName& row : rows) {
    EXPECT_GT(row.count, 0u) << list << " " << row.name;
    EXPECT_LE(row.first + row.count, end) << list << " " << row.name;
    for (uint32_t w = row.first; w < row.first + row.count; ++w) {
      EXPECT_TRUE(named.insert(w).second) << list << ": word " << w << " is named twice, once as " << row.name;
    }
  }
}

TEST(G4Registers, EveryWordOfTheListsHasOneName) {
  constexpr uint32_t kStateWords = 1333;
  ExpectRowsApart(kLwpStateWordNames, kStateWords, "state words");
  ExpectRowsApart(kLwpUnitWordNames, lwp_word::kTextureUnitWords, "unit words");
  ExpectRowsApart(kLwpStreamWordNames, lwp_word::kStreamWords, "stream words");
  // The records' rows cover their whole arrays, which the describer names record by record.
  const auto rowAt = [](uint32_t first) { return *std::ranges::find(kLwpStateWordNames, first, &LwpWordName::first); };
  EXPECT_EQ(rowAt(lwp_word::kTextureUnits).count, lwp_word::kTextureUnitWords * lwp_word::kTextureUnitCount);
  EXPECT_EQ(rowAt(lwp_word::kStreams).count, lwp_word::kStreamWords * lwp_word::kStreamCount);
}

// A table read both ways must give one code for each GL value and one GL value for each code.
TEST(G4Registers, EachCodeTableIsOneToOne) {
  const std::span<const StateCode> tables[] = {kCompareFunctions, kBlendFactors, kBlendEquations, kRasterOperations,
                                               kStencilOps,       kPolygonModes, kShadeModels,    kFogModes};
  for (const auto& table : tables) {
    std::set<uint32_t> codes;
    std::set<GLenum> values;
    std::set<std::string_view> names;
    for (const StateCode& row : table) {
      EXPECT_TRUE(codes.insert(row.code).second) << row.name;
      EXPECT_TRUE(values.insert(row.gl).second) << row.name;
      EXPECT_TRUE(names.insert(row.name).second) << row.name;
      EXPECT_EQ(CodeOf(table, row.gl, ~0u), row.code) << row.name;
    }
  }
}

TEST(G4Registers, TheDrawPacketsWordsAreTheCommandsOfTheirCounts) {
  EXPECT_EQ(kDrawPacket, 0xC0003600u);
  EXPECT_EQ(kSkipEighteenWords, 0xC0111000u);
  // Four vertices of a fan from the streams; three corners of a rectangle.
  EXPECT_EQ(DrawWord(4, kPrimitiveCodes[GL_TRIANGLE_FAN]), 0x00040085u);
  EXPECT_EQ(DrawWord(3, kRectanglePrimitive), 0x00030088u);
}

}  // namespace
}  // namespace zrv::test
