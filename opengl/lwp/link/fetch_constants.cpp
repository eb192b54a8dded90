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

void BuildTextureConstant(const uint32_t* words, const uint32_t* r, uint32_t* d) {
  const TextureDescriptor& own = DescribeTexture(r[16]);
  bool surface = r[22] == kSamplerReadsSurface;

  SetBits(d[0], 0, 2, 2);
  for (uint32_t c = 0; c < 4; ++c) SetBits(d[0], 2 + 2 * c, 2, own.modes[c]);
  SetBits(d[0], 10, 3, r[26]);
  SetBits(d[0], 13, 3, r[27]);
  if (surface) {
    SetBits(d[0], 16, 3, words[lwp_word::kMultisampleWord1323]);
    SetBits(d[0], 20, 2, 1);
  } else {
    SetBits(d[0], 16, 3, r[28]);
    SetBits(d[0], 20, 2, r[22]);
  }
  SetBits(d[0], 19, 1, 0);
  SetBits(d[0], 22, 9, GetBits(static_cast<uint32_t>(uint64_t{r[19]} * 8 / own.bits), 5, 9));
  SetBits(d[0], 31, 1, surface ? 1 : r[23]);

  SetBits(d[1], 12, 20, r[17] >> 12);
  SetBits(d[1], 0, 6, surface ? TextureDataFormat(words[lwp_word::kSurfaceFormat]) : own.format);
  SetBits(d[1], 6, 2, 0);

  // The height fills bits 16-29 whole, as the card reads it: with its lowest bit dropped an odd height would lose a
  // row, and a texture one row high, as every 1D texture is, would have none.
  d[2] = GetBits(r[20], 0, 13) | GetBits(r[21], 0, 14) << 16;

  SetBits(d[3], 0, 1, own.flag);
  for (uint32_t c = 0; c < 4; ++c) SetBits(d[3], 1 + 3 * c, 3, own.swizzle[c]);
  PutAddressing(d[3], 19, r[1]);
  PutAddressing(d[3], 21, r[2]);
  if (surface) {
    SetBits(d[3], 28, 3, words[lwp_word::kSurfaceSamples] - 1);
    SetBits(d[3], 23, 2, 2);
  } else {
    SetBits(d[3], 23, 2, r[3]);
  }
  SetBits(d[3], 25, 3, r[4]);
  SetBits(d[3], 31, 1, surface ? 0 : r[15]);
  SetBits(d[3], 13, 6, 0);

  if (surface) {
    d[4] = 0;
  } else {
    SetBits(d[4], 0, 1, r[5]);
    SetBits(d[4], 1, 1, r[6]);
    SetBits(d[4], 2, 4, r[8]);
    SetBits(d[4], 6, 4, r[7]);
    SetBits(d[4], 12, 10, r[9]);
    SetBits(d[4], 22, 10, r[10]);
  }

  bool opaqueWhite = true;
  for (uint32_t c = 11; c <= 14; ++c) opaqueWhite = opaqueWhite && std::bit_cast<float>(r[c]) == 1.0f;
  SetBits(d[5], 2, 1, 0);
  SetBits(d[5], 0, 2, opaqueWhite ? 1 : 0);
  if (surface) {
    SetBits(d[5], 12, 20, words[lwp_word::kSurfaceWord1324]);
    SetBits(d[5], 3, 6, own.format);
    SetBits(d[5], 9, 3, 0);
  } else {
    SetBits(d[5], 12, 20, r[18] >> 12);
    SetBits(d[5], 3, 2, 0);
    SetBits(d[5], 11, 1, words[lwp_word::kWord991]);
  }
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
