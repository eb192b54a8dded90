// The layout registers of a pixel shader computed from its node counts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"

namespace zrv::gl {
namespace {

namespace node = pixel_node_address;

// The fields of one node address word. Both sizes are stored less one, so four ALU slots read as
// 3. For samples the 0 is ambiguous: a node with one sample and a node with none both read 0.
struct NodeWord {
  uint32_t aluStart, aluSizeMinus1, texStart, texSizeMinus1;
};

NodeWord Decode(uint32_t word) {
  return {node::AluStart::Get(word), node::AluSizeMinus1::Get(word), node::TexStart::Get(word),
          node::TexSizeMinus1::Get(word)};
}

// The matcher's parameters take the type of whatever the test passes, here plain int literals.
// Without the casts the braces below would refuse the narrowing from int to uint32_t.
MATCHER_P4(IsNode, aluStart, aluSizeMinus1, texStart, texSizeMinus1, "") {
  const NodeWord w = Decode(arg);
  *result_listener << "ALU " << w.aluStart << "+" << w.aluSizeMinus1 << ", texture " << w.texStart << "+"
                   << w.texSizeMinus1;
  const NodeWord expected{static_cast<uint32_t>(aluStart), static_cast<uint32_t>(aluSizeMinus1),
                          static_cast<uint32_t>(texStart), static_cast<uint32_t>(texSizeMinus1)};
  return w.aluStart == expected.aluStart && w.aluSizeMinus1 == expected.aluSizeMinus1 &&
         w.texStart == expected.texStart && w.texSizeMinus1 == expected.texSizeMinus1;
}

TEST(PixelCodeAddresses, OneNodeWithoutSamples) {
  PixelShaderRecord record;
  record.nodeCount = 1;
  record.aluCount = {4};
  G3SetPixelShaderCodeAddresses(record, true, {});
  // The last node executed has its word at index 3 and earlier nodes sit below it, so a program of
  // one node is found at index 3, not 0.
  EXPECT_THAT(record.nodeAddress[3], IsNode(0, 3, 0, 0));
  EXPECT_EQ(record.config & 0xF, 0u);
  EXPECT_EQ(pixel_code_offset::AluTotalMinus1::Get(record.codeOffset), 3u);
  // A total of no samples is stored as 0 and does not wrap around from 0 - 1.
  EXPECT_EQ(pixel_code_offset::TexTotalMinus1::Get(record.codeOffset), 0u);
  EXPECT_EQ(record.aluTotal, 4u);
  EXPECT_EQ(record.wFormat & 0x7, 1u);
}

TEST(PixelCodeAddresses, TwoNodesInEitherLayout) {
  PixelShaderRecord record;
  record.nodeCount = 2;
  record.aluCount = {3, 5};  // element 0 is the last node executed
  record.texCount = {2, 1};
  record.outputFlags = 0x11;  // the last node writes colour and depth
  // In the reverse layout the last node executed lies first in memory. Its 3 ALU slots are 0-2 and
  // its 2 samples 0-1, so the node executed first starts at ALU slot 3 and sample 2.
  G3SetPixelShaderCodeAddresses(record, true, {});
  EXPECT_THAT(record.nodeAddress[2], IsNode(3, 4, 2, 0));
  EXPECT_THAT(record.nodeAddress[3], IsNode(0, 2, 0, 1));
  EXPECT_TRUE(node::ColorOut::Get(record.nodeAddress[3]) && node::DepthOut::Get(record.nodeAddress[3]));
  EXPECT_FALSE(node::ColorOut::Get(record.nodeAddress[2]) || node::DepthOut::Get(record.nodeAddress[2]));

  // The same record is computed again, so the words of the first call must be replaced in full.
  // Now the node executed first lies first: its 5 ALU slots push the last node to slot 5, and its
  // one sample pushes that node's samples to 1.
  G3SetPixelShaderCodeAddresses(record, false, {});
  EXPECT_THAT(record.nodeAddress[2], IsNode(0, 4, 0, 0));
  EXPECT_THAT(record.nodeAddress[3], IsNode(5, 2, 1, 1));
  EXPECT_EQ(pixel_config::NodesMinus1::Get(record.config), 1u);
  EXPECT_TRUE(pixel_config::FirstNodeSamples::Get(record.config));
  // Three samples in all, 2 + 1, stored less one.
  EXPECT_EQ(pixel_code_offset::TexTotalMinus1::Get(record.codeOffset), 2u);
}

TEST(PixelCodeAddresses, OutputFormatsFollowTheColourBuffers) {
  PixelShaderRecord record;
  record.nodeCount = 1;
  record.aluCount = {1};
  PixelOutputBuffers outputs;
  // The entry of -1 gives 0x1B0F under both variants below. The variant changes only what the
  // codes 29 and 6 turn into.
  outputs.formatCodes = {16, -1, 29, 6};
  G3SetPixelShaderCodeAddresses(record, true, outputs);
  EXPECT_THAT(record.outputFormat, ::testing::ElementsAre(0x1B03u, 0x1B0Fu, 0x1B00u, 0x1B01u));
  outputs.secondFormatVariant = true;
  G3SetPixelShaderOutputFormats(record, outputs);
  EXPECT_THAT(record.outputFormat, ::testing::ElementsAre(0x1B03u, 0x1B0Fu, 0x1B0Au, 0x1B00u));
}

// Slot k reads the pre-subtract value from a register that slot k - 1 writes.
void MakeDependentPair(PixelShaderRecord& record, uint32_t k) {
  // The write is in the alpha half and the read in the rgb half, so the search has to look across
  // the halves. The register alone is not enough: the slot must also select the pre-subtract value
  // as an argument. k must be at least 1.
  pixel_addr::Dest::Set(record.alphaAddr[k - 1], 7);
  pixel_addr::Src1::Set(record.rgbAddr[k], 7);
  pixel_inst::ArgBSel::Set(record.rgbInst[k], pixel_rgb_sel::kPresubXyz);
}

TEST(PixelCodeAddresses, AnIdleCycleSeparatesDependentSlotsOfANode) {
  PixelShaderRecord record;
  record.nodeCount = 2;
  record.aluCount = {3, 3};
  record.texCount = {1, 1};
  MakeDependentPair(record, 2);  // inside the first node of the walk
  MakeDependentPair(record, 3);  // the first slot of the second: never compared
  // The mirror case: the rgb half of slot 4 writes what the alpha half of slot 5 takes through its
  // pre-subtract value.
  pixel_addr::Dest::Set(record.rgbAddr[4], 9);
  pixel_addr::Src0::Set(record.alphaAddr[5], 9);
  pixel_inst::ArgCSel::Set(record.alphaInst[5], pixel_alpha_sel::kPresubW);
  // In execution order the nodes hold slots 0-2 and 3-5. The pairs 1-2 and 4-5 lie inside a node
  // and mark slots 1 and 4, while the pair 2-3 straddles the boundary and marks nothing.
  G3SetPixelShaderCodeAddresses(record, false, {});
  std::vector<bool> marks;
  // The mark sits on the writing slot, the earlier of the pair, and is in its rgb word even when
  // the alpha half did the writing.
  for (uint32_t k = 0; k < 6; ++k) marks.push_back(pixel_inst::NopAfter::Get(record.rgbInst[k]));
  EXPECT_THAT(marks, ::testing::ElementsAre(false, true, false, false, true, false));
}

// Where one node ends in memory depends on the layout: the walk compares no slot with the last of another node.
TEST(PixelCodeAddresses, IdleCyclesFollowTheNodesAsTheyLieInMemory) {
  struct Case {
    bool reverseLayout;
    std::vector<bool> marks;
  };
  const Case cases[] = {
      {false, {false, true, false, false, false, false}},  // the first node executed holds slots 0-3
      {true, {false, false, false, true, false, false}},   // the last node executed holds slots 0-1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reverseLayout ? "reverse layout" : "execution order");
    PixelShaderRecord record;
    record.nodeCount = 2;
    record.aluCount = {2, 4};  // element 0 is the last node executed
    record.texCount = {1, 1};
    // The pairs are 1-2 and 3-4. With a boundary after slot 3 only the first lies inside a node;
    // with a boundary after slot 1 only the second does. Each layout therefore marks exactly the
    // slot that the other leaves alone.
    MakeDependentPair(record, 2);
    MakeDependentPair(record, 4);
    G3SetPixelShaderCodeAddresses(record, c.reverseLayout, {});
    std::vector<bool> marks;
    for (uint32_t k = 0; k < 6; ++k) marks.push_back(pixel_inst::NopAfter::Get(record.rgbInst[k]));
    EXPECT_EQ(marks, c.marks);
  }
}

}  // namespace
}  // namespace zrv::gl
