// The node code-address words and the other layout registers of a pixel shader, from its per-node counts.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl {

struct PixelShaderRecord;

// The colour buffers that a shader writes: each one's surface format code, or -1 where there is none.
struct PixelOutputBuffers {
  std::array<int32_t, 4> formatCodes{-1, -1, -1, -1};
  bool secondFormatVariant = false;  // the device's choice of colour-format table
};

// `reverseLayout` nonzero: the instruction arrays hold the last node executed first; zero: the first node first.
void G3SetPixelShaderCodeAddresses(PixelShaderRecord& record, bool reverseLayout, const PixelOutputBuffers& outputs);
void G3SetPixelShaderOutputFormats(PixelShaderRecord& record, const PixelOutputBuffers& outputs);
// The same for the four output-format words alone: a cached record's words are sent for the buffers drawn now.
void G3SetOutputFormatWords(std::array<uint32_t, 4>& words, const PixelOutputBuffers& outputs);

namespace pixel_node_address {
using AluStart = BitField<5, 0>;
using AluSizeMinus1 = BitField<11, 6>;
using TexStart = BitField<16, 12>;
using TexSizeMinus1 = BitField<21, 17>;
using ColorOut = Bit<22>;
using DepthOut = Bit<23>;
}  // namespace pixel_node_address

namespace pixel_config {
using NodesMinus1 = BitField<2, 0>;
using FirstNodeSamples = Bit<3>;
}  // namespace pixel_config

namespace pixel_code_offset {
using AluOffset = BitField<5, 0>;
using AluTotalMinus1 = BitField<12, 6>;
using TexOffset = BitField<17, 13>;
using TexTotalMinus1 = BitField<23, 18>;
}  // namespace pixel_code_offset

using PixelSizeHighestTemporary = BitField<4, 0>;

}  // namespace zrv::gl
