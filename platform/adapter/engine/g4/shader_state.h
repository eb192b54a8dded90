// The fourth generation's packets of shader state: the surfaces, the register and code blocks that the engine loads
// from video memory, code written inline, and constants. The engine steps over each and keeps it, so that a test
// can read what a driver sent, and keeps what the packets made current for the draws that follow. A packet whose
// words make no sense is a fault and changes nothing.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/command_processor.h"

namespace sim::g4 {

struct StatePacket {
  uint32_t opcode;
  std::vector<uint32_t> data;
};

// A program's code, where the last load put it: inline in the command stream, or at a card address.
struct CodeBlock {
  bool loaded = false;
  bool isInline = false;
  uint32_t address = 0;
  uint32_t dwords = 0;
};

class ShaderState {
 public:
  static constexpr uint32_t kFetchConstants = 32;
  static constexpr uint32_t kFetchBase = 0x10000;  // The constant address of the first fetch constant's six dwords.
  static constexpr uint32_t kFetchDwords = 6;
  // Each program's 32 loop constants, one dword each, the vertex program's first, behind the fetch constants.
  static constexpr uint32_t kLoopConstants = 32;
  static constexpr uint32_t kLoopBase = kFetchBase + kFetchConstants * kFetchDwords;

  ShaderState(Chip& chip, CommandProcessor& processor);

  const std::vector<StatePacket>& Packets() const { return packets_; }
  void Reset();

  // Unit 0 is the vertex program, 1 the pixel program.
  const CodeBlock& Code(uint32_t unit) const { return code_[unit]; }
  const std::vector<uint32_t>& InlineCode(uint32_t unit) const { return inlineCode_[unit]; }
  // Vector v of the constant address space: the literals from 0, the pixel bank from 32, the vertex bank from 256.
  std::array<float, 4> Vector(uint32_t v) const;
  // The six dwords of a fetch constant, if a packet has loaded it.
  std::optional<std::array<uint32_t, kFetchDwords>> FetchConstant(uint32_t number) const;
  // The loop constants of a unit (0 vertex, 1 pixel); 0 where none was loaded.
  const std::array<uint32_t, kLoopConstants>& LoopConstants(uint32_t unit) const { return loops_[unit]; }

 private:
  static constexpr uint32_t kVectorDwords = 4 * 512;

  void LoadBlocks(CommandProcessor::Dwords data);
  void LoadCode(CommandProcessor::Dwords data);
  void LoadConstants(CommandProcessor::Dwords data);

  Chip& chip_;
  std::vector<StatePacket> packets_;
  std::array<CodeBlock, 2> code_{};
  std::array<std::vector<uint32_t>, 2> inlineCode_{};
  std::vector<uint32_t> vectors_ = std::vector<uint32_t>(kVectorDwords);
  std::array<std::array<uint32_t, kFetchDwords>, kFetchConstants> fetch_{};
  std::bitset<kFetchConstants> fetchLoaded_;
  std::array<std::array<uint32_t, kLoopConstants>, 2> loops_{};
};

}  // namespace sim::g4
