/*
 * Turns a block list and a state set's constants into command packets. WriteStatePackets uploads
 * blocks if needed, counts the dwords of each kind of packet, reserves that space once and fills
 * it in a single pass, so each counting function has to agree with the function that writes. The
 * device's flags decide which blocks are written inline and which are loaded from video memory.
 * Writing the bank constants clears their marks, and the remaining packets are kept in the set for
 * WriteRepeat to send again. WriteBindPackets serves a set that becomes current, before any new
 * commit.
 */
#include "opengl/lwp/library/packets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/state_set.h"

namespace zrv::gl {
namespace {

using namespace lwp_packet;

// Writes a sequence of packets into space reserved for exactly as many dwords as the counts below give.
class Sink {
 public:
  explicit Sink(uint32_t* out) : out_(out) {}
  void Put(uint32_t dword) { out_[count_++] = dword; }
  // A run whose length is known where it is written, copied without a call.
  template <size_t kDwords>
  void Put(const uint32_t* dwords) {
    std::memcpy(out_ + count_, dwords, kDwords * sizeof(uint32_t));
    count_ += kDwords;
  }
  void Put(std::span<const uint32_t> dwords) {
    std::memcpy(out_ + count_, dwords.data(), dwords.size_bytes());
    count_ += static_cast<uint32_t>(dwords.size());
  }
  uint32_t Count() const { return count_; }

 private:
  uint32_t* out_;
  uint32_t count_ = 0;
};

struct BlockMarks {
  std::array<bool, kLwpRegisterBlocks> registers;
  bool vertexCode;
  bool pixelCode;
};

// Register block 1 is never loaded from memory.
BlockMarks InlineMarks(uint32_t flags) {
  BlockMarks marks{.vertexCode = (flags & immediate_flags::kVertexCode) != 0,
                   .pixelCode = (flags & immediate_flags::kPixelCode) != 0};
  for (uint32_t i = 0; i < kLwpRegisterBlocks; ++i)
    marks.registers[i] = (flags & immediate_flags::RegisterBlock(i)) != 0;
  marks.registers[1] = true;
  return marks;
}

void PutIndirect(Sink& out, const LwpBlockList& list, const BlockMarks& marks) {
  // The header counts the dwords after it: eight for the register blocks, then an address and a
  // length for each code block, 12 in all.
  out.Put(Header(kLoadBlocks, kIndirectDwords - 1));
  for (uint32_t i = 0; i < kLwpRegisterBlocks; ++i) {
    const LwpBlockEntry& block = *list[i];
    // The address is a multiple of 32, which leaves its low bits free for the number of register
    // groups less one: 20 registers give (20 - 1) / 8 = 2, for three groups.
    out.Put(block.memory.alignedCardAddress | (block.Length() - 1) / 8 | (marks.registers[i] ? kInlineMark : 0));
  }
  for (const auto& [index, mark] :
       {std::pair{kLwpVertexCodeBlock, marks.vertexCode}, {kLwpPixelCodeBlock, marks.pixelCode}}) {
    out.Put(list[index]->memory.alignedCardAddress | (mark ? kInlineMark : 0));
    out.Put(list[index]->Length());
  }
}

// Register 7 of block 0 is not written inline.
bool WrittenInline(uint32_t block, uint32_t j) {
  return j < kLwpRegisterBlockLengths[block] && !(block == 0 && j == 7);
}

void PutInline(Sink& out, const LwpBlockList& list, uint32_t flags) {
  for (uint32_t i = 0; i < kLwpRegisterBlocks; ++i) {
    if (i == 1 || (flags & immediate_flags::RegisterBlock(i)) == 0) continue;
    const LwpBlockEntry& block = *list[i];
    for (uint32_t j = 0; j < block.Length(); ++j) {
      if (!WrittenInline(i, j)) continue;
      // A register goes out as its number and then its value: register 5 of block 2 is 0x2000 +
      // 0x80 * 2 + 5 = 0x2105.
      out.Put(kLwpRegisterBase + kLwpRegisterBlockStride * i + j);
      out.Put(block.Payload()[j]);
    }
  }
  enum Unit : uint32_t { kVertex = 0, kPixel = 1 };
  for (const auto& [flag, index, unit] : {std::tuple{immediate_flags::kVertexCode, kLwpVertexCodeBlock, kVertex},
                                          {immediate_flags::kPixelCode, kLwpPixelCodeBlock, kPixel}}) {
    if ((flags & flag) == 0) continue;
    const LwpBlockEntry& code = *list[index];
    // The 2 stands for the unit and the length, so 30 dwords of code take 33 with the header, as
    // InlineDwords counts them.
    out.Put(Header(kLoadCode, code.Length() + 2));
    out.Put(unit);
    out.Put(code.Length());
    out.Put({code.Payload(), code.Length()});
  }
}

void PutVectors(Sink& out, uint32_t firstVector, const uint32_t* data) {
  out.Put(Header(kLoadConstants, kVectorLoadDwords - 1));
  out.Put(4 * firstVector);
  out.Put<16>(data);
}

void PutBank(Sink& out, LwpConstantBank& bank, uint32_t address) {
  for (uint32_t g = 0; g < bank.markCount; ++g) {
    if (bank.marks[g] == 0) continue;
    for (uint32_t half = 0; half < 2; ++half) {
      // A group of eight vectors takes two loads of four: those of group 2 start at vectors 16 and
      // 20.
      const uint32_t v = g * kLwpBankGroupVectors + half * 4;
      PutVectors(out, address + v, reinterpret_cast<const uint32_t*>(&bank.data[v]));
    }
    // Keeps the next commit from sending the group again, and is the reason why MarkedBanks has to
    // count before this runs.
    bank.marks[g] = 0;
  }
}

void PutLoopBank(Sink& out, LwpConstantBank& bank, uint32_t address) {
  for (uint32_t g = 0; g < bank.markCount; ++g) {
    if (bank.marks[g] == 0) continue;
    const uint32_t first = g * kLwpBankGroupVectors;
    out.Put(Header(kLoadConstants, kLoopLoadDwords - 1));
    // Not multiplied by four as in PutVectors, since a packed loop constant takes one dword per
    // vector.
    out.Put(address + first);
    for (uint32_t v = first; v < first + kLwpBankGroupVectors; ++v) out.Put(LwpLoopConstant(bank.data[v]));
    bank.marks[g] = 0;
  }
}

void PutLiterals(Sink& out, const LwpBlockList& list) {
  const uint32_t* literals = list[kLwpLiteralBlock]->Payload();
  for (uint32_t v = 0; v < kLwpLiteralVectors; v += 4) {
    // One used vector brings in its whole group of four: mask 0x20 is met at v = 4 and sends
    // vectors 4 to 7, from dword 16 of the payload.
    if ((literals[kLwpLiteralMaskWord] >> v & 0xF) != 0) PutVectors(out, v, &literals[4 * v]);
  }
}

// The marked groups of each bank that a commit loads, counted once for the space and the packets.
struct MarkedBanks {
  explicit MarkedBanks(const LwpStateSet& set) {
    for (uint32_t slot = 0; slot < kLwpBankSlots; ++slot) {
      const LwpConstantBank& bank = set.banks[slot];
      if (LwpNoneMarked(bank.marks, bank.markCount)) continue;
      for (uint32_t g = 0; g < bank.markCount; ++g) groups[slot] += bank.marks[g] != 0 ? 1 : 0;
    }
  }
  uint32_t Dwords() const {
    // A marked vector group costs two loads of 18 dwords, so three groups in the vertex bank and
    // one in the pixel bank need 2 * 18 * 4 = 144.
    return 2 * kVectorLoadDwords * (groups[kLwpVertexBank] + groups[kLwpPixelBank]) +
           kLoopLoadDwords * (groups[kLwpVertexLoopBank] + groups[kLwpPixelLoopBank]);
  }

  std::array<uint32_t, kLwpBankSlots> groups{};
};

void PutBanks(Sink& out, LwpStateSet& set, const MarkedBanks& marked) {
  if (marked.groups[kLwpVertexBank] != 0) PutBank(out, set.banks[kLwpVertexBank], kVertexBankAddress);
  if (marked.groups[kLwpPixelBank] != 0) PutBank(out, set.banks[kLwpPixelBank], kPixelBankAddress);
  if (marked.groups[kLwpVertexLoopBank] != 0) PutLoopBank(out, set.banks[kLwpVertexLoopBank], kLoopConstantBase);
  if (marked.groups[kLwpPixelLoopBank] != 0) {
    PutLoopBank(out, set.banks[kLwpPixelLoopBank], kLoopConstantBase + kLwpLoopConstants);
  }
}

// The fetch-constant blocks that are in use, found once for the count and the packets.
struct FetchesInUse {
  explicit FetchesInUse(const LwpBlockList& list) {
    for (uint32_t j = 0; j < kLwpFetchBlocks; ++j) {
      const uint32_t* fetch = list[kLwpFirstFetchBlock + j]->Payload();
      if (fetch[0] == 0) continue;
      // Closes the gaps but keeps the slot numbers: slots 0 and 5 in use give a count of 2 and
      // blocks 0 and 5, and slot 5 is then loaded 30 dwords past the base.
      blocks[count] = j;
      payloads[count++] = fetch;
    }
  }
  uint32_t Dwords() const { return count * kFetchLoadDwords; }

  std::array<uint32_t, kLwpFetchBlocks> blocks;
  std::array<const uint32_t*, kLwpFetchBlocks> payloads;
  uint32_t count = 0;
};

void PutFetches(Sink& out, const FetchesInUse& fetches) {
  for (uint32_t i = 0; i < fetches.count; ++i) {
    out.Put(Header(kLoadConstants, kFetchLoadDwords - 1));
    out.Put(kFetchConstantBase + kLwpFetchConstantDwords * fetches.blocks[i]);
    out.Put<kLwpFetchConstantDwords>(fetches.payloads[i] + 1);
  }
}

// The dwords of each kind of packet, counted without writing them, so that the space is reserved before one pass
// writes them all.
uint32_t InlineDwords(const LwpBlockList& list, uint32_t flags) {
  uint32_t dwords = 0;
  for (uint32_t i = 0; i < kLwpRegisterBlocks; ++i) {
    if (i == 1 || (flags & immediate_flags::RegisterBlock(i)) == 0) continue;
    // Applies the same tests as PutInline. Block 0 with 20 registers gives 19 pairs, or 38 dwords,
    // because register 7 is left out.
    for (uint32_t j = 0; j < list[i]->Length(); ++j) dwords += WrittenInline(i, j) ? 2 : 0;
  }
  if ((flags & immediate_flags::kVertexCode) != 0) dwords += 3 + list[kLwpVertexCodeBlock]->Length();
  if ((flags & immediate_flags::kPixelCode) != 0) dwords += 3 + list[kLwpPixelCodeBlock]->Length();
  return dwords;
}

uint32_t LiteralDwords(const LwpBlockList& list) {
  const uint32_t mask = list[kLwpLiteralBlock]->Payload()[kLwpLiteralMaskWord];
  uint32_t loads = 0;
  for (uint32_t v = 0; v < kLwpLiteralVectors; v += 4) loads += (mask >> v & 0xF) != 0 ? 1 : 0;
  return loads * kVectorLoadDwords;
}

// Where the bank constants lie among the packets of a commit.
struct BankSpan {
  uint32_t first;
  uint32_t end;
};

// Keeps the packets of a commit less its bank constants, which depend on the block list and the device's setting alone,
// for the commits of the set that change nothing. Without memory for them the next commit only takes the longer way.
void KeepRepeat(LwpStateSet& set, const uint32_t* packets, uint32_t dwords, BankSpan banks, const LwpMemory& memory) {
  // Cleared first, so that the size from an earlier commit does not stand if the allocation below
  // fails.
  set.repeat.dwords = 0;
  // With 100 dwords in all and bank constants from 40 to 76, 64 are kept: the first 40, then the
  // last 24 moved down to follow them.
  const uint32_t kept = dwords - (banks.end - banks.first);
  if (kept > set.repeat.capacity) {
    memory.Free(set.repeat.packets);
    set.repeat.packets = memory.NewArray<uint32_t>(kept);
    set.repeat.capacity = set.repeat.packets != nullptr ? kept : 0;
    if (set.repeat.packets == nullptr) return;
  }
  std::copy(packets, packets + banks.first, set.repeat.packets);
  std::copy(packets + banks.end, packets + dwords, set.repeat.packets + banks.first);
  set.repeat.dwords = kept;
}

// Rounded and held to [low, high]; NaN gives 0.
int32_t Held(float value, int32_t low, int32_t high) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it. The
  // bounds keep infinities and other values out of range from the cast in the same way.
  if (std::isnan(value)) return 0;
  const float rounded = std::round(value);
  if (rounded <= static_cast<float>(low)) return low;
  if (rounded >= static_cast<float>(high)) return high;
  return static_cast<int32_t>(rounded);
}

}  // namespace

uint32_t LwpLoopConstant(const Vec4& vector) {
  const auto byte = [](int32_t value) { return static_cast<uint32_t>(value) & 0xFF; };
  // The vector (300, 2, -1) gives bytes 255, 2 and 0xFF, packed as 0x00FF02FF. The fourth
  // component is not used.
  return byte(Held(vector[0], 0, 255)) | byte(Held(vector[1], 0, 255)) << 8 | byte(Held(vector[2], -128, 127)) << 16;
}

LwpPacketWriter* LwpPacketWriter::Create(const LwpClientCallbacks& client, const LwpSettings& settings,
                                         LwpBlockCache& blocks) {
  // The writer keeps pointers to the settings and the block cache, so both must outlive it, and
  // changed flags apply from the next commit.
  const LwpMemory memory = LwpMemory::Of(client);
  LwpPacketWriter* writer = memory.New<LwpPacketWriter>();
  if (writer == nullptr) return nullptr;
  *writer = {.memory = memory,
             .reserveCommandSpace = client.ReserveCommandSpace,
             .commitCommandSpace = client.CommitCommandSpace,
             .settings = &settings,
             .blocks = &blocks};
  return writer;
}

bool LwpPacketWriter::WriteStatePackets(const LwpBlockList& list, LwpStateSet& set) {
  const uint32_t flags = settings->immediatePacketFlags;
  // A set bit means inline. Flags of 0 take the blocks from memory, all bits set need no upload,
  // and a mixture goes both ways.
  const bool someFromMemory = (~flags & immediate_flags::kAnyBlock) != 0;
  const bool someInline = (flags & immediate_flags::kAnyBlock) != 0;
  // PutIndirect writes an address even for a block marked inline, so the whole list has to be
  // uploaded first.
  if (someFromMemory && !blocks->Upload(list)) return false;

  const FetchesInUse fetches(list);
  const MarkedBanks marked(set);
  const uint32_t dwords = (someFromMemory ? kIndirectDwords : 0) + (someInline ? InlineDwords(list, flags) : 0) +
                          LiteralDwords(list) + marked.Dwords() + fetches.Dwords();
  uint32_t* space = reserveCommandSpace(memory.clientData, dwords);
  if (space == nullptr) return false;
  Sink writer(space);
  if (someFromMemory) PutIndirect(writer, list, InlineMarks(flags));
  if (someInline) PutInline(writer, list, flags);
  PutLiterals(writer, list);
  BankSpan banks{.first = writer.Count()};
  PutBanks(writer, set, marked);
  banks.end = writer.Count();
  PutFetches(writer, fetches);
  // Kept before the commit, after which the space is the client's again.
  KeepRepeat(set, space, writer.Count(), banks, LwpMemory::Of(set.client));
  if (commitCommandSpace(memory.clientData, writer.Count())) return true;
  // Packets whose commit failed must not serve as a repeat.
  set.repeat.dwords = 0;
  return false;
}

bool LwpPacketWriter::WriteRepeat(const LwpStateSet& set) {
  // Needs a kept copy, so repeat.dwords must not be zero. The copy holds no bank constants, so a
  // set with marked groups has to go through WriteStatePackets.
  uint32_t* space = reserveCommandSpace(memory.clientData, set.repeat.dwords);
  if (space == nullptr) return false;
  std::memcpy(space, set.repeat.packets, 4 * set.repeat.dwords);
  return commitCommandSpace(memory.clientData, set.repeat.dwords);
}

bool LwpPacketWriter::WriteBindPackets(const LwpStateSet& set) {
  // A set not yet committed gets the surface packets alone. The upload is needed here because
  // commits with all blocks inline do not make it.
  if (set.committed && !blocks->Upload(set.blocks)) return false;
  const uint32_t dwords = (set.committed ? kIndirectDwords : 0) + kSurfaceDwords * kBindSurfaces.size();
  uint32_t* space = reserveCommandSpace(memory.clientData, dwords);
  if (space == nullptr) return false;
  Sink out(space);
  if (set.committed) PutIndirect(out, set.blocks, {});
  for (uint32_t layout : kBindSurfaces) out.Put({{Header(kSurface, kSurfaceDwords - 1), 0, layout, 0}});
  return commitCommandSpace(memory.clientData, out.Count());
}

}  // namespace zrv::gl
