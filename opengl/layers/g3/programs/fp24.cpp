// Constants of every pixel shader are written in the chip's 24-bit float.
#include "common/bit_field.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"

namespace zrv::gl {

namespace {
using SingleSign = Bit<31>;
using SingleExponent = BitField<30, 23>;
using SingleTopMantissa = BitField<22, 7>;  // the 16 bits that survive, truncated

using Fp24Sign = Bit<23>;
using Fp24Exponent = BitField<22, 16>;
using Fp24Mantissa = BitField<15, 0>;

constexpr uint32_t kUnderflowExponent = 64;  // and below: zero, sign dropped
constexpr uint32_t kOverflowExponent = 192;  // and above: the largest magnitude
}  // namespace

uint32_t G3FloatToFp24(uint32_t singleBits) {
  const uint32_t exponent = SingleExponent::Get(singleBits);
  if (exponent <= kUnderflowExponent) return 0;
  const uint32_t sign = Fp24Sign::Encode(SingleSign::Get(singleBits));
  if (exponent >= kOverflowExponent) return sign | Fp24Exponent::kMask | Fp24Mantissa::kMask;
  return sign | Fp24Exponent::Encode(exponent - kUnderflowExponent) |
         Fp24Mantissa::Encode(SingleTopMantissa::Get(singleBits));
}

}  // namespace zrv::gl
