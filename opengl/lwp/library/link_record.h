// What a link makes of a state set: blocks of dwords, each its payload length followed by the payload, for the eight
// register blocks, the two programs' code, the literal constants and the fetch constants.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

inline constexpr uint32_t kLwpRegisterBlocks = 8;
inline constexpr uint32_t kLwpPixelCodeBlock = 8;
inline constexpr uint32_t kLwpVertexCodeBlock = 9;
inline constexpr uint32_t kLwpLiteralBlock = 10;
inline constexpr uint32_t kLwpFirstFetchBlock = 11;
inline constexpr uint32_t kLwpFetchBlocks = 32;
inline constexpr uint32_t kLwpLinkBlocks = kLwpFirstFetchBlock + kLwpFetchBlocks;

// Register block i holds registers kLwpRegisterBase + kLwpRegisterBlockStride * i + j.
inline constexpr uint32_t kLwpRegisterBase = 0x2000;
inline constexpr uint32_t kLwpRegisterBlockStride = 0x80;
inline constexpr std::array<uint32_t, kLwpRegisterBlocks> kLwpRegisterBlockLengths{20, 12, 21, 5, 7, 21, 32, 32};

// The literal-constant block: 32 vectors, the mask of those in use, then a state word and a source tag per component.
inline constexpr uint32_t kLwpLiteralVectors = 32;
inline constexpr uint32_t kLwpLiteralMaskWord = 128;
inline constexpr uint32_t kLwpLiteralLength = 385;

// A fetch-constant block: an in-use flag and the constant's dwords.
inline constexpr uint32_t kLwpFetchConstantDwords = 6;
inline constexpr uint32_t kLwpFetchLength = 1 + kLwpFetchConstantDwords;

// Every block comes from the client's Allocate; the block cache takes them over.
struct LwpLinkRecord {
  std::array<uint32_t*, kLwpLinkBlocks> blocks;
};

}  // namespace zrv::gl
