// The six pixel shaders of the layer's internal operations: fills and clears write a constant, the accumulation
// operations combine a constant with what units 0 and 1 fetch. All read constant 18.
#include <algorithm>

#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/texture/tex_env_words.h"

namespace zrv::gl {

namespace {

using namespace tex_env_words;

struct AluWords {
  uint32_t rgbAddr, alphaAddr, rgbInst, alphaInst;
};

// Temporary n from unit n's coordinates.
constexpr uint32_t SampleUnit(uint32_t n) {
  using namespace pixel_tex_inst;
  return Opcode::Encode(Op::kSample) | Unit::Encode(n) | DestAddr::Encode(n) | SrcAddr::Encode(n);
}
constexpr uint32_t kSampleUnit0 = SampleUnit(0);
constexpr uint32_t kSampleUnit1 = SampleUnit(1);

// The constant as the operations read it, the results written whole to colour output 0.
constexpr uint32_t kConstant = Constant(kG3BuiltinConstant);
constexpr uint32_t kRgbOutput = pixel_rgb_addr::OutputMask::Encode(kAllChannels);
constexpr uint32_t kAlphaOutput = pixel_alpha_addr::Output::Encode(true);
constexpr uint32_t RgbOutputOf(uint32_t sources) { return kRgbOutput | sources; }
constexpr uint32_t AlphaOutputOf(uint32_t sources) { return kAlphaOutput | sources; }
// The x of operand n in either half.
constexpr uint32_t RgbXOf(uint32_t n) { return pixel_rgb_sel::Operand(n, pixel_rgb_sel::kXxx); }
constexpr uint32_t AlphaXOf(uint32_t n) { return pixel_alpha_sel::Operand(n, 0); }
constexpr uint32_t kClamped = pixel_inst::Clamp::kMask;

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
  constexpr uint32_t kSetComponents = 4;
  record.rsInterp.fill(interpolator::kIdentity);
  record.rsInstUsed = std::max<uint32_t>(texCount, 1);
  record.rsInstCount = record.rsInstUsed - 1;
  record.rsCount = raster_count::Colors::Encode(1) | raster_count::Bit18::kMask |
                   raster_count::Components::Encode(kSetComponents * texCount);
  if (texCount >= 1) record.rsInst[0] = rs_inst::TexWrite::kMask;
  if (texCount >= 2) {
    record.rsInst[1] = rs_inst::TexInterpolator::Encode(1) | rs_inst::TexWrite::kMask | rs_inst::TexDest::Encode(1);
    record.rsInterp[1] |= interpolator::FirstComponent::Encode(kSetComponents);
  }
}

}  // namespace

void G3InitBuiltinShader0(PixelShaderRecord& record) {
  // The constant, into every colour output.
  const uint32_t sources = Sources(kConstant, 0, 0);
  OneInstruction(record, {RgbOutputOf(sources), AlphaOutputOf(sources), kRgbMove, kAlphaMove}, 0);
  for (uint32_t k = 1; k < 4; ++k) {
    record.rgbAddr[k] = record.rgbAddr[0] | pixel_rgb_addr::OutputTarget::Encode(k);
    record.alphaAddr[k] = record.alphaAddr[0] | pixel_alpha_addr::OutputTarget::Encode(k);
    record.rgbInst[k] = record.rgbInst[0];
    record.alphaInst[k] = record.alphaInst[0];
  }
}
// Unit 0's texel times the constant's x, clamped to [0, 1].
void G3InitBuiltinShader1(PixelShaderRecord& record) {
  const uint32_t sources = Sources(0, kConstant, 0);
  OneInstruction(
      record,
      {RgbOutputOf(sources), AlphaOutputOf(sources), RgbMad(RgbOf(0), RgbXOf(1), pixel_rgb_sel::kZero) | kClamped,
       AlphaMad(AlphaOf(0), AlphaXOf(1), pixel_alpha_sel::kZero) | kClamped},
      1);
}
// Unit 0's texel times the constant's x, plus unit 1's.
void G3InitBuiltinShader2(PixelShaderRecord& record) {
  const uint32_t sources = Sources(0, 1, kConstant);
  OneInstruction(record,
                 {RgbOutputOf(sources), AlphaOutputOf(sources), RgbMad(RgbOf(0), RgbXOf(2), RgbOf(1)),
                  AlphaMad(AlphaOf(0), AlphaXOf(2), AlphaOf(1))},
                 2);
}
// Unit 0's texel times the constant's x.
void G3InitBuiltinShader3(PixelShaderRecord& record) {
  const uint32_t sources = Sources(0, kConstant, 0);
  OneInstruction(record,
                 {RgbOutputOf(sources), AlphaOutputOf(sources), RgbMad(RgbOf(0), RgbXOf(1), pixel_rgb_sel::kZero),
                  AlphaMad(AlphaOf(0), AlphaXOf(1), pixel_alpha_sel::kZero)},
                 1);
}
// Unit 0's texel plus the constant's x.
void G3InitBuiltinShader4(PixelShaderRecord& record) {
  const uint32_t sources = Sources(0, kConstant, 0);
  OneInstruction(record,
                 {RgbOutputOf(sources), AlphaOutputOf(sources), RgbMad(RgbOf(0), pixel_rgb_sel::kOne, RgbXOf(1)),
                  AlphaMad(AlphaOf(0), pixel_alpha_sel::kOne, AlphaXOf(1))},
                 1);
}
void G3InitBuiltinShader5(PixelShaderRecord& record) { G3InitBuiltinShader3(record); }

}  // namespace zrv::gl
