// The command packets with which the library loads a state set into the engine: the indirect packet that points the
// engine at uploaded blocks, inline register writes and code loads, constant loads and the bind-time surface packets.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/library/block_cache.h"
#include "opengl/lwp/library/state_layout.h"

namespace zrv::gl {

struct LwpSettings;
struct LwpStateSet;

namespace lwp_packet {
// Type-3 packets carry their data-dword count less one in bits 29-16 and the opcode in bits 15-8.
inline constexpr uint32_t Header(uint32_t opcode, uint32_t dataDwords) {
  return 0xC0000000 | (dataDwords - 1) << 16 | opcode << 8;
}
inline constexpr uint32_t kLoadBlocks = 0x25;
inline constexpr uint32_t kLoadCode = 0x2B;
inline constexpr uint32_t kLoadConstants = 0x2D;
inline constexpr uint32_t kSurface = 0x2E;

inline constexpr uint32_t kIndirectDwords = 13;
inline constexpr uint32_t kSurfaceDwords = 4;
inline constexpr uint32_t kVectorLoadDwords = 18;  // Four vectors.
inline constexpr uint32_t kFetchLoadDwords = 2 + kLwpFetchConstantDwords;
inline constexpr uint32_t kFetchConstantBase = 0x10000;
// Loop constants are one dword each, the vertex program's 32 from this address and the pixel program's behind them,
// loaded eight at a time.
inline constexpr uint32_t kLoopConstantBase = kFetchConstantBase + kLwpFetchConstantDwords * kLwpFetchBlocks;
inline constexpr uint32_t kLoopLoadDwords = 2 + kLwpBankGroupVectors;

// Constant addresses count vectors: the literal constants first, then the pixel bank, then the vertex bank.
inline constexpr uint32_t kPixelBankAddress = 32;
inline constexpr uint32_t kVertexBankAddress = 256;

// The (a, b) fields of the three surface packets of a bind, as a * 0x10000 + b.
inline constexpr std::array<uint32_t, 3> kBindSurfaces{0x00000, 0x10000, 0x40100};

// An indirect block address is marked when the block is written inline instead; register blocks also carry the number
// of groups of eight registers less one.
inline constexpr uint32_t kInlineMark = 0x10;
}  // namespace lwp_packet

// Which blocks the "LWPImmediatePacketFlags" setting writes inline.
namespace immediate_flags {
inline constexpr uint32_t kVertexCode = 0x4;
inline constexpr uint32_t kPixelCode = 0x8;
inline constexpr uint32_t RegisterBlock(uint32_t i) { return 0x10u << i; }
inline constexpr uint32_t kAnyBlock = 0xFFC;
}  // namespace immediate_flags

// The engine's loop-constant dword of a loop vector: iterations in bits 0-7, the loop index's first value in bits 8-15
// and its step, signed, in bits 16-23; each rounded and held to its field.
uint32_t LwpLoopConstant(const Vec4& vector);

struct LwpPacketWriter {
  static LwpPacketWriter* Create(const LwpClientCallbacks& client, const LwpSettings& settings, LwpBlockCache& blocks);

  // False, with nothing written, when video memory or command space could not be had.
  bool WriteStatePackets(const LwpBlockList& list, LwpStateSet& set);
  // Writes again what the set's last commit wrote but its bank constants; false when command space could not be had.
  bool WriteRepeat(const LwpStateSet& set);
  bool WriteBindPackets(const LwpStateSet& set);
  void Destroy() { memory.Free(this); }

  LwpMemory memory;
  uint32_t* (*reserveCommandSpace)(void*, uint32_t);
  bool (*commitCommandSpace)(void*, uint32_t);
  const LwpSettings* settings;
  LwpBlockCache* blocks;
};

}  // namespace zrv::gl
