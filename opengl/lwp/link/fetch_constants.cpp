#include "opengl/lwp/link/fetch_constants.h"

#include <bit>

#include "opengl/lwp/link/texture_formats.h"
#include "opengl/lwp/link/word_bits.h"

namespace zrv::gl::link {
namespace {

// Within a fetch-constant block: the length header, the in-use flag, the constant's words.
inline constexpr uint32_t kInUse = 1;
inline constexpr uint32_t kData = 2;
// The size field of a vertex constant counts dwords; a stream of no stated size takes the field's largest value.
inline constexpr uint32_t kLargestStreamDwords = (1u << 24) - 1;

// Addressing values 2-7 of a sampler's first two addressing fields, as the constant numbers them.
inline constexpr uint32_t kAddressingModes[] = {0, 1, 2, 3, 4, 5};

uint32_t* Block(LwpLinkRecord& record, uint32_t n) { return record.blocks[kLwpFirstFetchBlock + n]; }

void Clear(LwpLinkRecord& record) {
  for (uint32_t n = 0; n < kLwpFetchBlocks; ++n) {
    uint32_t* block = Block(record, n);
    block[0] = kLwpFetchLength;
    block[kInUse] = 0;
    for (uint32_t w : {0u, 2u, 4u}) {
      SetBits(block[kData + w], 0, 1, 1);
      SetBits(block[kData + w], 1, 1, 0);
    }
  }
}

void BuildVertexConstants(const uint32_t* words, LwpLinkRecord& record) {
  for (uint32_t k = 0; k < lwp_word::kStreamCount; ++k) {
    const uint32_t* stream = &words[lwp_word::Stream(k)];
    if (stream[0] != 1) continue;
    uint32_t* block = Block(record, k);
    block[kInUse] = 1;
    block[kData] = stream[1] | 3;
    SetBits(block[kData + 1], 2, 24, stream[8] == 0 ? kLargestStreamDwords : stream[8] >> 2);
    SetBits(block[kData + 1], 26, 2, 3);
  }
}

// One addressing field of the sampler into its two-bit place, or the shared mode bits for values 2-7.
void PutAddressing(uint32_t& d3, uint32_t low, uint32_t value) {
  if (value >= 2 && value <= 7) {
    SetBits(d3, low, 2, 2);
    SetBits(d3, 28, 3, kAddressingModes[value - 2]);
  } else {
    SetBits(d3, low, 2, value);
  }
}

// What every word of a sampler's constant is made from: the layer's state words, the unit's own words, the
// descriptor of its format, and whether it reads a render surface in place of a texture.
struct SamplerSource {
  const uint32_t* words;
  const uint32_t* r;
  const TextureDescriptor& own;
  bool surface;
};

void PutKindAndPitch(const SamplerSource& in, uint32_t& d0) {
  const uint32_t* r = in.r;
  SetBits(d0, 0, 2, 2);
  for (uint32_t c = 0; c < 4; ++c) SetBits(d0, 2 + 2 * c, 2, in.own.modes[c]);
  SetBits(d0, 10, 3, r[26]);
  SetBits(d0, 13, 3, r[27]);
  if (in.surface) {
    SetBits(d0, 16, 3, in.words[lwp_word::kMultisampleWord1323]);
    SetBits(d0, 20, 2, 1);
  } else {
    SetBits(d0, 16, 3, r[28]);
    SetBits(d0, 20, 2, r[22]);
  }
  SetBits(d0, 19, 1, 0);
  SetBits(d0, 22, 9, GetBits(static_cast<uint32_t>(uint64_t{r[19]} * 8 / in.own.bits), 5, 9));
  SetBits(d0, 31, 1, in.surface ? 1 : r[23]);
}

void PutAddressAndFormat(const SamplerSource& in, uint32_t& d1) {
  SetBits(d1, 12, 20, in.r[17] >> 12);
  SetBits(d1, 0, 6, in.surface ? TextureDataFormat(in.words[lwp_word::kSurfaceFormat]) : in.own.format);
  SetBits(d1, 6, 2, 0);
}

void PutSwizzleAndAddressing(const SamplerSource& in, uint32_t& d3) {
  const uint32_t* r = in.r;
  SetBits(d3, 0, 1, in.own.flag);
  for (uint32_t c = 0; c < 4; ++c) SetBits(d3, 1 + 3 * c, 3, in.own.swizzle[c]);
  PutAddressing(d3, 19, r[1]);
  PutAddressing(d3, 21, r[2]);
  if (in.surface) {
    SetBits(d3, 28, 3, in.words[lwp_word::kSurfaceSamples] - 1);
    SetBits(d3, 23, 2, 2);
  } else {
    SetBits(d3, 23, 2, r[3]);
  }
  SetBits(d3, 25, 3, r[4]);
  SetBits(d3, 31, 1, in.surface ? 0 : r[15]);
  SetBits(d3, 13, 6, 0);
}

void PutLevels(const SamplerSource& in, uint32_t& d4) {
  const uint32_t* r = in.r;
  if (in.surface) {
    d4 = 0;
    return;
  }
  SetBits(d4, 0, 1, r[5]);
  SetBits(d4, 1, 1, r[6]);
  SetBits(d4, 2, 4, r[8]);
  SetBits(d4, 6, 4, r[7]);
  SetBits(d4, 12, 10, r[9]);
  SetBits(d4, 22, 10, r[10]);
}

void PutBorderAndNextAddress(const SamplerSource& in, uint32_t& d5) {
  const uint32_t* r = in.r;
  bool opaqueWhite = true;
  for (uint32_t c = 11; c <= 14; ++c) opaqueWhite = opaqueWhite && std::bit_cast<float>(r[c]) == 1.0f;
  SetBits(d5, 2, 1, 0);
  SetBits(d5, 0, 2, opaqueWhite ? 1 : 0);
  if (in.surface) {
    SetBits(d5, 12, 20, in.words[lwp_word::kSurfaceWord1324]);
    SetBits(d5, 3, 6, in.own.format);
    SetBits(d5, 9, 3, 0);
  } else {
    SetBits(d5, 12, 20, r[18] >> 12);
    SetBits(d5, 3, 2, 0);
    SetBits(d5, 11, 1, in.words[lwp_word::kWord991]);
  }
}

void BuildTextureConstant(const uint32_t* words, const uint32_t* r, uint32_t* d) {
  const SamplerSource in{words, r, DescribeTexture(r[16]), r[22] == kSamplerReadsSurface};
  PutKindAndPitch(in, d[0]);
  PutAddressAndFormat(in, d[1]);
  // The height fills bits 16-29 whole, as the card reads it: with its lowest bit dropped an odd height would lose a
  // row, and a texture one row high, as every 1D texture is, would have none.
  d[2] = GetBits(r[20], 0, 13) | GetBits(r[21], 0, 14) << 16;
  PutSwizzleAndAddressing(in, d[3]);
  PutLevels(in, d[4]);
  PutBorderAndNextAddress(in, d[5]);
}

void BuildTextureConstants(const uint32_t* words, LwpLinkRecord& record) {
  for (uint32_t i = 0; i < kFetchedSamplers; ++i) {
    const uint32_t* r = &words[lwp_word::TextureUnit(i)];
    if (!(r[0] == 1 || (r[0] == 0 && r[17] != 0))) continue;
    if (DescribeTexture(r[16]).bits == 0) continue;
    uint32_t* block = Block(record, kFirstSamplerBlock + i);
    block[kInUse] = 1;
    BuildTextureConstant(words, r, &block[kData]);
  }
}

}  // namespace

void BuildFetchConstants(const uint32_t* words, LwpLinkRecord& record) {
  Clear(record);
  BuildVertexConstants(words, record);
  BuildTextureConstants(words, record);
}

}  // namespace zrv::gl::link
