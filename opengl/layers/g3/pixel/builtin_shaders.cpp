// The six pixel shaders of the layer's internal operations: fills and clears write a constant, the accumulation
// operations combine a constant with what units 0 and 1 fetch. All read constant 18.
#include <algorithm>

#include "opengl/layers/g3/pixel/code_addresses.h"
#include "opengl/layers/g3/pixel/pixel_shader_memory.h"

namespace zrv::gl {

namespace {

struct AluWords {
  uint32_t rgbAddr, alphaAddr, rgbInst, alphaInst;
};

constexpr uint32_t kSampleUnit0 = 0x8000;  // temporary 0 from unit 0's coordinates
constexpr uint32_t kSampleUnit1 = 0x8841;  // temporary 1 from unit 1's

// One node of one ALU instruction that reads `texCount` fetches, routed from as many coordinate sets.
void OneInstruction(PixelShaderRecord& record, const AluWords& alu, uint32_t texCount) {
  record = PixelShaderRecord{};
  record.rgbAddr[0] = alu.rgbAddr;
  record.alphaAddr[0] = alu.alphaAddr;
  record.rgbInst[0] = alu.rgbInst;
  record.alphaInst[0] = alu.alphaInst;
  static constexpr std::array<uint32_t, 2> kFetches{kSampleUnit0, kSampleUnit1};
  std::copy_n(kFetches.begin(), texCount, record.texInst.begin());
  PixelSizeHighestTemporary::Set(record.pixelSize, texCount == 2 ? 2 : 1);
  record.nodeCount = 1;
  record.aluCount[0] = 1;
  record.texCount[0] = texCount;
  record.outputFlags = 1;
  record.constantMask = 1u << kG3BuiltinConstant;
  // The rasteriser hands each fetch its coordinates, four components a set, and the primary colour only to count.
  constexpr uint32_t kIdentity = 0x00D10000;
  record.rsInterp.fill(kIdentity);
  record.rsInstUsed = std::max<uint32_t>(texCount, 1);
  record.rsInstCount = record.rsInstUsed - 1;
  record.rsCount = 0x40080 | 4 * texCount;
  if (texCount >= 1) record.rsInst[0] = 0x8;
  if (texCount >= 2) {
    record.rsInst[1] = 0x49;
    record.rsInterp[1] |= 4;
  }
}

}  // namespace

void G3InitBuiltinShader0(PixelShaderRecord& record) {
  OneInstruction(record, {0x1C000032, 0x01000032, 0x00050A80, 0x00040889}, 0);
  for (uint32_t k = 1; k < 4; ++k) {
    record.rgbAddr[k] = record.rgbAddr[0] | k << 29;
    record.alphaAddr[k] = record.alphaAddr[0] | k << 25;
    record.rgbInst[k] = record.rgbInst[0];
    record.alphaInst[k] = record.alphaInst[0];
  }
}
void G3InitBuiltinShader1(PixelShaderRecord& record) {
  OneInstruction(record, {0x1C000C80, 0x01000C80, 0x40050280, 0x40040189}, 1);
}
void G3InitBuiltinShader2(PixelShaderRecord& record) {
  OneInstruction(record, {0x1C032040, 0x01032040, 0x00010480, 0x00028309}, 2);
}
void G3InitBuiltinShader3(PixelShaderRecord& record) {
  OneInstruction(record, {0x1C000C80, 0x01000C80, 0x00050280, 0x00040189}, 1);
}
void G3InitBuiltinShader4(PixelShaderRecord& record) {
  OneInstruction(record, {0x1C000C80, 0x01000C80, 0x00014A80, 0x0000C889}, 1);
}
void G3InitBuiltinShader5(PixelShaderRecord& record) { G3InitBuiltinShader3(record); }

}  // namespace zrv::gl
