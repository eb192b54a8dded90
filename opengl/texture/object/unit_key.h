// The two words in which each unit's environment is packed, for the layers to choose their combiner set-up by.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl {

// Its classes lie in texture_parameters.h.
enum class TextureFormatClass : uint32_t;

enum class EnvModeCode : uint32_t { kReplace, kModulate, kAdd, kDecal, kBlend, kCombine };
enum class CombineRgbCode : uint32_t {
  kReplace,
  kModulate,
  kAdd,
  kAddSigned,
  kInterpolate,
  kSubtract,
  kBumpEnvMap,
  kDot3Rgb,
  kDot3Rgba,
  kModulateAdd,
  kModulateSignedAdd,
  kModulateSubtract,
};
enum class CombineAlphaCode : uint32_t {
  kReplace,
  kModulate,
  kAdd,
  kAddSigned,
  kInterpolate,
  kSubtract,
  kModulateAdd = 8,
  kModulateSignedAdd,
  kModulateSubtract,
};
enum class CombineScaleCode : uint32_t { kOne = 1, kTwo, kFour };
enum class CombineSourceCode : uint32_t {
  kTexture,
  kConstant,
  kPrimaryColor,
  kPrevious,
  kTexture0,  // and seven more units
  kZero = 12,
  kOne,
  kFog,
};
enum class CombineOperandCode : uint32_t { kColor, kOneMinusColor, kAlpha, kOneMinusAlpha };

namespace unit_key_a {
using Textured = Bit<0>;
using Mode = BitField<3, 1, EnvModeCode>;
using FormatClass = BitField<6, 4, TextureFormatClass>;
using CombineRgb = BitField<10, 7, CombineRgbCode>;
using RgbScale = BitField<12, 11, CombineScaleCode>;
using CombineAlpha = BitField<16, 13, CombineAlphaCode>;
using AlphaScale = BitField<18, 17, CombineScaleCode>;
using DepthCompare = Bit<19>;
using CompareFailValue = Bit<20>;  // is not 0
using LayerCompare = Bit<21>;      // the layer's own
using Source0Rgb = BitField<25, 22, CombineSourceCode>;
using Source1Rgb = BitField<29, 26, CombineSourceCode>;
}  // namespace unit_key_a

namespace unit_key_b {
using BumpTarget = BitField<2, 0>;
using Source2Rgb = BitField<6, 3, CombineSourceCode>;
template <unsigned kIndex>
using SourceAlpha = BitField<10 + 4 * kIndex, 7 + 4 * kIndex, CombineSourceCode>;
template <unsigned kIndex>
using OperandRgb = BitField<20 + 2 * kIndex, 19 + 2 * kIndex, CombineOperandCode>;
template <unsigned kIndex>
using InvertsAlpha = Bit<25 + kIndex>;
}  // namespace unit_key_b

}  // namespace zrv::gl
