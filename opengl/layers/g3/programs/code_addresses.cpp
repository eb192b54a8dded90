// Where each node's code lies, which registers say so, and the idle cycles the chip needs between dependent slots.
#include "opengl/layers/g3/programs/code_addresses.h"

#include <algorithm>

#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/layers/g3/registers.h"

namespace zrv::gl {

namespace {

namespace node = pixel_node_address;

constexpr uint32_t kNoFormat = 31;
// Codes 0 to 29 index the tables below. G3SetOutputFormatWords gives a larger code kNoFormat
// without a lookup.
constexpr uint32_t kFormatCodes = 30;

// By surface format code; 31 marks a code that has no output format.
constexpr std::array<std::array<uint8_t, kFormatCodes>, 2> kColorFormats{{
    {31, 31, 31, 1, 1, 1, 1, 1, 1, 1, 31, 1, 1, 31, 1, 1, 3, 5, 4, 1, 16, 18, 21, 17, 20, 19, 1, 11, 12, 0},
    {31, 31, 31, 1, 1, 1, 0, 1, 1, 1, 31, 1, 1, 31, 1, 1, 3, 5, 4, 1, 16, 18, 21, 17, 20, 19, 1, 11, 12, 10},
}};

using namespace g3::rectangle;

using WFormatBits01 = BitField<1, 0>;
using WFormatBit2 = Bit<2>;

// RGB selects 15-19 and alpha selects 12-15 read the pre-subtract value.
bool ReadsPresub(uint32_t rgbInst, uint32_t alphaInst) {
  using namespace pixel_inst;
  // The argument selects sit at the same bits in both words, but the two halves number their
  // selects differently, so each half is tested against its own range.
  const uint32_t rgb[] = {ArgASel::Get(rgbInst), ArgBSel::Get(rgbInst), ArgCSel::Get(rgbInst)};
  const uint32_t alpha[] = {ArgASel::Get(alphaInst), ArgBSel::Get(alphaInst), ArgCSel::Get(alphaInst)};
  for (uint32_t s : rgb) {
    if (s >= pixel_rgb_sel::kPresubXyz && s <= pixel_rgb_sel::kPresubWww) return true;
  }
  for (uint32_t s : alpha) {
    if (s >= pixel_alpha_sel::kPresubX && s <= pixel_alpha_sel::kPresubW) return true;
  }
  return false;
}

// Compares whole source addresses. A constant's address carries kPixelConstantBit, so reading
// constant 2 does not count as reading temporary 2.
bool ReadsRegister(uint32_t addressWord, uint32_t reg) {
  return pixel_addr::Src0::Get(addressWord) == reg || pixel_addr::Src1::Get(addressWord) == reg ||
         pixel_addr::Src2::Get(addressWord) == reg;
}

// The nodes lie in memory in count-element order with the reverse layout, else the first node executed first; the
// first slot of each is never compared with the slot before it, which belongs to another node.
void MarkIdleCycles(PixelShaderRecord& record, uint32_t nodes, bool reverseLayout) {
  // With aluCount {3, 2}, the reverse layout starts nodes at slots 0 and 3, the other layout at 0
  // and 2. These must agree with the AluStart values that G3SetPixelShaderCodeAddresses writes.
  std::array<bool, kPixelAluSlots> nodeStart{};
  uint32_t start = 0;
  for (uint32_t i = 0; i < nodes && start < kPixelAluSlots; ++i) {
    nodeStart[start] = true;
    start += record.aluCount[reverseLayout ? i : nodes - 1 - i];
  }
  for (uint32_t k = 0; k < record.aluTotal && k < kPixelAluSlots; ++k) {
    if (k == 0 || nodeStart[k]) continue;
    if (!ReadsPresub(record.rgbInst[k], record.alphaInst[k])) continue;
    // Either half of the previous slot may have written what either half of this one reads. Write
    // masks are not consulted, so a matching Dest field is enough; the idle cycle goes on the
    // earlier slot.
    const uint32_t dests[] = {pixel_addr::Dest::Get(record.rgbAddr[k - 1]),
                              pixel_addr::Dest::Get(record.alphaAddr[k - 1])};
    for (uint32_t dest : dests) {
      if (ReadsRegister(record.rgbAddr[k], dest) || ReadsRegister(record.alphaAddr[k], dest)) {
        pixel_inst::NopAfter::Set(record.rgbInst[k - 1], true);
      }
    }
  }
}

}  // namespace

void G3SetPixelShaderOutputFormats(PixelShaderRecord& record, const PixelOutputBuffers& outputs) {
  G3SetOutputFormatWords(record.outputFormat, outputs);
}

// Changes only the format and selector fields; the other bits of each word stay. Code 6, for
// example, becomes format 1 in the first table and 0 in the second.
void G3SetOutputFormatWords(std::array<uint32_t, 4>& words, const PixelOutputBuffers& outputs) {
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t& word = words[i];
    const int32_t code = outputs.formatCodes[i];
    if (code >= 0) {
      const uint32_t format =
          code < static_cast<int32_t>(kFormatCodes) ? kColorFormats[outputs.secondFormatVariant][code] : kNoFormat;
      OutputColorFormat::Set(word, format);
    } else {
      // Bit 4 is cleared separately, since a format of 16 or more, set for an earlier buffer,
      // would have left it on.
      OutputAbsentFormat::Set(word, kAbsentFormat);
      OutputAbsentBit4::Set(word, false);
    }
    OutputSelectors::Set(word, kSelectorsInOrder);
  }
}

// Each node needs at least one ALU instruction, because the size fields store the count less one.
// Nodes beyond kPixelNodes are ignored.
void G3SetPixelShaderCodeAddresses(PixelShaderRecord& record, bool reverseLayout, const PixelOutputBuffers& outputs) {
  record.changed = 0;
  record.texTotal = 0;
  record.aluTotal = 0;
  const uint32_t n = std::min(record.nodeCount, kPixelNodes);
  const auto& A = record.aluCount;
  const auto& T = record.texCount;

  uint32_t aluStart = 0, texStart = 0;
  for (uint32_t k = 0; k < n; ++k) {
    // Element 0, the last node executed, takes word 3, and earlier nodes take the words below it.
    // With two nodes, words 2 and 3 are written and words 0 and 1 keep their contents.
    uint32_t& word = record.nodeAddress[3 - k];
    node::AluStart::Set(word, aluStart);
    node::AluSizeMinus1::Set(word, A[k] - 1);
    node::TexStart::Set(word, texStart);
    // No fetch and one fetch both store 0 here.
    node::TexSizeMinus1::Set(word, T[k] > 0 ? T[k] - 1 : 0);
    // Bits 0 to 3 of outputFlags mark the elements that write colour, bits 4 to 7 those that write
    // depth: 0x12 gives element 1 colour and element 0 depth.
    node::ColorOut::Set(word, (record.outputFlags >> k) & 1);
    node::DepthOut::Set(word, (record.outputFlags >> (k + 4)) & 1);
    aluStart += A[k];
    texStart += T[k];
    record.texTotal += T[k];
    record.aluTotal += A[k];
  }
  if (!reverseLayout && n > 0) {
    // Execution order: the first node executed (element n - 1, word 4 - n) first.
    aluStart = 0;
    // Only the starts depend on the layout, so the sizes and output bits from the first pass
    // stand.
    texStart = 0;
    for (uint32_t k = n; k-- > 0;) {
      uint32_t& word = record.nodeAddress[3 - k];
      node::AluStart::Set(word, aluStart);
      node::TexStart::Set(word, texStart);
      aluStart += A[k];
      texStart += T[k];
    }
  }

  pixel_config::NodesMinus1::Set(record.config, n > 0 ? n - 1 : 0);
  // Element n - 1 is executed first, so its fetch count decides this bit.
  pixel_config::FirstNodeSamples::Set(record.config, n > 0 && T[n - 1] >= 1);

  pixel_code_offset::AluOffset::Set(record.codeOffset, 0);
  pixel_code_offset::TexOffset::Set(record.codeOffset, 0);
  pixel_code_offset::AluTotalMinus1::Set(record.codeOffset, record.aluTotal - 1);
  pixel_code_offset::TexTotalMinus1::Set(record.codeOffset, record.texTotal > 0 ? record.texTotal - 1 : 0);

  G3SetPixelShaderOutputFormats(record, outputs);

  WFormatBit2::Set(record.wFormat, false);
  WFormatBits01::Set(record.wFormat, 1);

  // Runs after the loop above because it relies on aluTotal as its bound.
  if (n > 0) MarkIdleCycles(record, n, reverseLayout);
}

}  // namespace zrv::gl
