// The record that holds one pixel shader of the third generation: an image of the chip's pixel-shader registers and
// the bookkeeping that places the shader in instruction memory. Every builder of pixel shaders fills one.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/g3/programs/instruction_words.h"
#include "opengl/layers/g3/programs/raster_words.h"
#include "opengl/state/compiled_fragment_form.h"

namespace zrv::gl {

inline constexpr uint32_t kPixelConstants = 32;
inline constexpr uint32_t kPixelNodes = 4;
inline constexpr uint32_t kPixelTexEnvKeyWords = 50;
inline constexpr uint8_t kNoLocal = 0xFF;

struct PixelShaderRecord : CompiledFragmentForm {
  uint32_t config = 0;     // bits 0-2 node count - 1; bit 3 the first node executed samples
  uint32_t pixelSize = 0;  // bits 0-4 the highest temporary used
  std::array<uint32_t, kPixelNodes> nodeAddress{};
  std::array<uint32_t, kPixelTexSlots> texInst{};
  std::array<uint32_t, kPixelAluSlots> rgbAddr{};
  std::array<uint32_t, kPixelAluSlots> alphaAddr{};
  std::array<uint32_t, kPixelAluSlots> rgbInst{};
  std::array<uint32_t, kPixelAluSlots> alphaInst{};
  uint32_t nodeCount = 0;
  uint32_t rsInstTotal = 0;
  uint32_t texTotal = 0;
  uint32_t aluTotal = 0;
  uint32_t texUnitCount = 0;
  std::array<uint32_t, 8> texUnits{};
  uint32_t viewportConstant = 0;   // of an IL shader that reads the position: the scale, the offset after it
  uint32_t rectangleConstant = 0;  // of an IL shader: the first rectangle sampler's scale, by unit after it
  std::array<uint32_t, 6> reserved0{};
  std::array<uint32_t, 4> outputFormat{};
  std::array<uint32_t, kPixelConstants> constAlpha{};  // fp24, by constant
  std::array<uint32_t, kPixelConstants> constRed{};
  std::array<uint32_t, kPixelConstants> constGreen{};
  std::array<uint32_t, kPixelConstants> constBlue{};
  uint32_t codeOffset = 0;
  uint32_t wFormat = 0;
  std::array<uint32_t, kPixelNodes> aluCount{};  // element 0 is the last node executed
  std::array<uint32_t, kPixelNodes> texCount{};
  uint32_t changed = 0;
  uint32_t constantMask = 0;
  uint32_t outputFlags = 0;  // bit k colour out, bit k + 4 depth out, of the node whose counts are element k
  uint32_t driverConstFlags = 0;
  uint32_t paramBase = 0;
  uint32_t emulationKind = 0;
  uint8_t resident = 0;
  uint32_t rsInstCount = 0;
  std::array<uint32_t, 16> rsInst{};
  std::array<uint32_t, 8> rsInterp{};
  // Of an IL shader, by constant: the local parameter that a constant without a literal value reads, or kNoLocal.
  std::array<uint8_t, kPixelConstants> ilLocalOfConstant{};
  uint32_t rsCount = 0;
  uint32_t rsInstUsed = 0;
  uint32_t rsEmulationKind = 0;
  std::array<uint32_t, kPixelTexEnvKeyWords> key{};
  uint16_t next = 0xFFFF;
  uint16_t reserved2 = 0;
  uint32_t compileStamp = 0;
};
static_assert(sizeof(PixelShaderRecord) == 2208);

// What the last writes of a shader still have to claim as outputs: x, y, z, w of colour outputs 0-3 from the lowest
// bit, then the depth.
namespace output_claims {
inline constexpr uint32_t kEvery = 0x1FFFF;
inline constexpr uint32_t kDepth = 1u << 16;
inline constexpr uint32_t kTargetBits = 4;
constexpr uint32_t Rgb(uint32_t target, uint32_t channels) { return channels << kTargetBits * target; }
constexpr uint32_t Alpha(uint32_t target) { return 0x8u << kTargetBits * target; }
constexpr uint32_t OpenRgb(uint32_t claims, uint32_t target) { return claims >> kTargetBits * target & 0x7; }
}  // namespace output_claims

// Marks what slot `slot` writes into the colour and depth registers as outputs of the node whose counts are element
// `element`, as far as `claims` still holds them, and takes those out of `claims`.
inline void G3MarkOutputSlot(PixelShaderRecord& record, uint32_t slot, uint32_t element, uint32_t colorRegister,
                             uint32_t depthRegister, uint32_t& claims) {
  uint32_t& rgb = record.rgbAddr[slot];
  if (pixel_addr::Dest::Get(rgb) == colorRegister) {
    const uint32_t target = pixel_rgb_addr::OutputTarget::Get(rgb);
    const uint32_t channels = pixel_rgb_addr::WriteMask::Get(rgb) & output_claims::OpenRgb(claims, target);
    pixel_rgb_addr::OutputMask::Set(rgb, channels);
    if (channels != 0) {
      record.outputFlags |= 1u << element;
      claims &= ~output_claims::Rgb(target, channels);
    }
  }
  uint32_t& alpha = record.alphaAddr[slot];
  if (!pixel_alpha_addr::Write::Get(alpha)) return;
  if (pixel_addr::Dest::Get(alpha) == colorRegister) {
    pixel_alpha_addr::Output::Set(alpha, true);
    record.outputFlags |= 1u << element;
    claims &= ~output_claims::Alpha(pixel_alpha_addr::OutputTarget::Get(alpha));
  } else if (pixel_addr::Dest::Get(alpha) == depthRegister) {
    pixel_alpha_addr::DepthOutput::Set(alpha, true);
    record.outputFlags |= 1u << (element + kPixelNodes);
    claims &= ~output_claims::kDepth;
  }
}

// The pixel shader's 24-bit float, in the low bits: sign 23, exponent 16-22 biased by 63, mantissa 0-15.
uint32_t G3FloatToFp24(uint32_t singleBits);

}  // namespace zrv::gl
