// The words of the third generation's rasteriser that a pixel shader's record holds: its instructions, its count word
// and its interpolators.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl {

// A rasteriser instruction word: which interpolators it delivers into which temporaries.
namespace rs_inst {
using TexInterpolator = BitField<2, 0>;
using TexWrite = Bit<3>;
using TexDest = BitField<10, 6>;
using ColorInterpolator = BitField<13, 11>;
using ColorWrite = Bit<14>;
using ColorBits = BitField<16, 14>;
using ColorDest = BitField<21, 17>;
using TexBits = BitField<5, 3>;
using TexScaled = Bit<22>;    // the texture-coordinate delivery is scaled
using ColorScaled = Bit<23>;  // the colour delivery is scaled
}  // namespace rs_inst
using RsInstCountMinus1 = BitField<3, 0>;  // of `rsInstCount`

// The rasteriser's count word (`rsCount`): the interpolated texture-coordinate components and colours.
namespace raster_count {
using Components = BitField<6, 0>;
using Colors = BitField<10, 7>;
using Bit18 = Bit<18>;
}  // namespace raster_count

// An interpolator word (`rsInterp`).
namespace interpolator {
using FirstComponent = BitField<5, 0>;  // Of the interpolator in the rasteriser's component stream.
using ColorGroup = BitField<8, 6>;
using Routing = BitField<12, 9>;
using Selects = BitField<24, 13>;  // s, t, r and q, three bits each: a component, or 4 for 0.0 and 5 for 1.0.
using R = BitField<21, 19>;
using Q = BitField<24, 22>;
inline constexpr uint32_t kSelectBits = 3;
inline constexpr uint32_t kZero = 4, kOne = 5;
constexpr uint32_t Order(uint32_t s, uint32_t t, uint32_t r, uint32_t q) {
  return s | t << kSelectBits | r << 2 * kSelectBits | q << 3 * kSelectBits;
}
inline constexpr uint32_t kStrq = Order(0, 1, 2, 3);
inline constexpr uint32_t kIdentity = Selects::Encode(kStrq);
}  // namespace interpolator

}  // namespace zrv::gl
