// The finishing of a translated fragment program: node counts, the constants known at compile time, the output marks
// of the slots that write colour and depth last, the code addresses and the native counts that the program reports.
#include <algorithm>
#include <bit>
#include <numbers>

#include "opengl/layers/g3/programs/fragment_compiler.h"

namespace zrv::gl {

namespace {

// The bits of a single-precision value, as the constant words hold them.
constexpr uint32_t Single(double value) { return std::bit_cast<uint32_t>(static_cast<float>(value)); }

constexpr double kPi = std::numbers::pi;

// Driver constants as written at compile time, by constant; the fog, viewport and rectangle ones follow state later.
constexpr std::array<std::array<uint32_t, 4>, kG3DriverConstants> kDriverConstants{{
    {Single(-1.0 / 48), Single(-1.0 / 8), Single(1), Single(127.9999)},
    {Single(-1.0 / 645120), Single(-1.0 / 46080), Single(1.0 / 384), Single(1.0 / 3840)},
    {Single(1 / (2 * kPi)), Single(-kPi), Single(2 * kPi), 0},
    {Single(1), Single(1), Single(1), Single(1)},
    {Single(1), Single(1), Single(1), 0},
    {0, 0, 0, 0},
}};
constexpr std::array<uint32_t, 4> kOnes{Single(1), Single(1), Single(1), Single(1)};

// Set for every finished program whatever it uses, so the native count reports 29 + 3 = 32
// temporaries.
constexpr uint32_t kHighestTemporary = 29;
constexpr uint32_t kTemporariesBeyondHighest = 3;

void StoreConstant(PixelShaderRecord& record, uint32_t k, const std::array<uint32_t, 4>& singles) {
  record.constRed[k] = G3FloatToFp24(singles[0]);
  record.constGreen[k] = G3FloatToFp24(singles[1]);
  record.constBlue[k] = G3FloatToFp24(singles[2]);
  record.constAlpha[k] = G3FloatToFp24(singles[3]);
  // Bits are only ever added here, so the caller has to clear the mask before the first store.
  record.constantMask |= 1u << k;
}

void LoadCompileTimeConstants(const ParsedFragmentProgram& code, PixelShaderRecord& record) {
  record.constantMask = 0;
  for (uint32_t n = 0; n < kDriverConstants.size(); ++n) {
    // Flag bit n stands for driver constant n, so one index serves both the flags and the table.
    if (record.driverConstFlags >> n & 1) StoreConstant(record, n, kDriverConstants[n]);
  }
  const uint32_t rectangles = std::popcount(record.driverConstFlags >> kG3FirstRectangleFlag);
  // The state refresh writes only components 0 and 1 of these, so the ones in the other two stay
  // in force. Until that refresh, a rectangle coordinate is scaled by 1.
  for (uint32_t h = 0; h < rectangles; ++h) StoreConstant(record, kG3FirstRectangleConstant + h, kOnes);

  for (size_t k = 0; k < code.parameters.size(); ++k) {
    const uint32_t slot = record.paramBase + static_cast<uint32_t>(k);
    if (slot >= kPixelConstants) break;
    // The slot is marked before its value is known: parameters bound to state get their words from
    // G3RefreshFragmentProgramConstants, and literals get them just below.
    record.constantMask |= 1u << slot;
    const FragmentProgramBinding& binding = code.parameters[k];
    if (binding.item != FP_ITEM_CONSTANT || binding.index < 0 ||
        static_cast<size_t>(binding.index) >= code.constants.size()) {
      continue;
    }
    const Vec4& value = code.constants[binding.index];
    StoreConstant(record, slot,
                  {std::bit_cast<uint32_t>(value[0]), std::bit_cast<uint32_t>(value[1]),
                   std::bit_cast<uint32_t>(value[2]), std::bit_cast<uint32_t>(value[3])});
  }
}

// The last write of each colour channel, in program order, carries the output bits; so does every alpha write of the
// colour or depth register that the walk meets before all are found.
void MarkOutputs(const G3FragmentNodes& nodes, PixelShaderRecord& record) {
  record.outputFlags = 0;
  uint32_t pending = output_claims::kEvery;
  uint32_t nodeEnd = 0;
  // Slots lie in execution order here, so the sum is the end of the last node. With counts {5, 3}
  // the walk visits slots 7 to 5 as k = 0, then 4 to 0 as k = 1.
  for (uint32_t i = 0; i < nodes.count; ++i) nodeEnd += nodes.aluCount[i];
  for (uint32_t k = 0; k < nodes.count && pending != 0; ++k) {
    const uint32_t executed = nodes.count - 1 - k;
    const uint32_t nodeStart = nodeEnd - nodes.aluCount[executed];
    // The test comes before the decrement, so the unsigned index stops cleanly at a node that
    // starts at slot 0, and a node without slots is passed over.
    for (uint32_t slot = nodeEnd; slot-- > nodeStart && pending != 0;) {
      G3MarkOutputSlot(record, slot, k, kG3ColorRegister, kG3DepthRegister, pending);
    }
    nodeEnd = nodeStart;
  }
}

}  // namespace

void G3CountFragmentProgramNative(const PixelShaderRecord& record, FragmentProgramNativeCounts& native) {
  namespace node = pixel_node_address;
  const uint32_t n = pixel_config::NodesMinus1::Get(record.config) + 1;
  // Both totals start at 1 on top of the node sizes: one node with a stored ALU size of 9 reports
  // 11 ALU instructions.
  int32_t alu = 1, tex = 1;
  // The nodes in use fill the last of the four address words: two nodes occupy words 2 and 3, and
  // word 2 runs first.
  for (uint32_t w = 4 - n; w < 4; ++w) {
    alu += node::AluSizeMinus1::Get(record.nodeAddress[w]) + 1;
    const bool firstExecuted = w == 4 - n;
    // A size stored minus one cannot express zero, so a separate flag tells whether the first node
    // samples at all. Later nodes are counted without a test.
    if (!firstExecuted || pixel_config::FirstNodeSamples::Get(record.config)) {
      tex += node::TexSizeMinus1::Get(record.nodeAddress[w]) + 1;
    }
  }
  native.indirections = static_cast<int32_t>(n);
  native.aluInstructions = alu;
  native.textureInstructions = tex;

  int32_t attributes = 0;
  const uint32_t words = std::min<uint32_t>(RsInstCountMinus1::Get(record.rsInstCount) + 1, record.rsInst.size());
  for (uint32_t i = 0; i < words; ++i) {
    // One word can carry a texture coordinate and a colour together, and then counts as two
    // attributes.
    attributes += rs_inst::TexBits::Get(record.rsInst[i]) != 0;
    attributes += rs_inst::ColorBits::Get(record.rsInst[i]) != 0;
  }
  native.attributes = attributes;

  uint32_t constants = 0;
  for (uint32_t slot = 0; slot < record.aluTotal && slot < kPixelAluSlots; ++slot) {
    for (uint32_t word : {record.rgbAddr[slot], record.alphaAddr[slot]}) {
      for (uint32_t reg : {pixel_addr::Src0::Get(word), pixel_addr::Src1::Get(word), pixel_addr::Src2::Get(word)}) {
        // Source addresses from kPixelConstantBit up name constants. Collecting them as bits
        // counts a constant once, however many slots read it.
        if (reg >= kPixelConstantBit) constants |= 1u << (reg - kPixelConstantBit);
      }
    }
  }
  native.parameters = std::popcount(constants);
  native.instructions = native.textureInstructions + native.aluInstructions;
  native.temporaries =
      static_cast<int32_t>(PixelSizeHighestTemporary::Get(record.pixelSize) + kTemporariesBeyondHighest);
  native.underNativeLimits = true;
}

void G3FinishFragmentProgram(const G3FragmentTarget& target, const ParsedFragmentProgram& code,
                             const G3FragmentNodes& nodes, PixelShaderRecord& record,
                             FragmentProgramNativeCounts& native) {
  const uint32_t n = std::min(nodes.count, kPixelNodes);
  // Clearing first keeps counts of an earlier, longer compile out of the elements past `n`.
  record.aluCount = {};
  record.texCount = {};
  for (uint32_t k = 0; k < n; ++k) {
    // The record wants the last executed node first: program-order counts {5, 3} are stored as {3,
    // 5}.
    record.aluCount[k] = nodes.aluCount[n - 1 - k];
    record.texCount[k] = nodes.texCount[n - 1 - k];
  }
  LoadCompileTimeConstants(code, record);
  PixelSizeHighestTemporary::Set(record.pixelSize, kHighestTemporary);
  record.nodeCount = n;
  MarkOutputs(nodes, record);
  G3SetPixelShaderCodeAddresses(record, false, target.outputs);
  // Comes last because the counts are read back from the packed fields of the record, not from the
  // parsed program.
  G3CountFragmentProgramNative(record, native);
}

}  // namespace zrv::gl
