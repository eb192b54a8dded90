#include "platform/adapter/engine/g4/shader_state.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>

#include "platform/adapter/engine/g4/registers.h"
#include "platform/machine/report.h"

namespace sim::g4 {
namespace {

using Dwords = CommandProcessor::Dwords;

constexpr uint32_t kLoadBlocks = 0x25;  // The register and code blocks, by their addresses in video memory.
constexpr uint32_t kInlineCode = 0x2B;  // A code block's words, after the program it belongs to and its length.
constexpr uint32_t kConstants = 0x2D;   // Vectors from a constant address.
constexpr uint32_t kSurfaces = 0x2E;    // A surface's kind and address.

// The load packet names eight register blocks, then the vertex code and the pixel code, each by its address and
// length; a code address marked inline was written by an inline code packet instead.
constexpr uint32_t kLoadWords = kRegisterBlocks + 4;
constexpr uint32_t kInlineMark = 0x10;
constexpr uint32_t kAddressBits = ~0x1Fu;
// A register block's address carries the number of its runs of eight words, less one.
constexpr uint32_t kRunsBits = 0xF;
constexpr uint32_t kRunWords = 8;
// A program addresses at most 4096 slots of three dwords.
constexpr uint32_t kMostCodeDwords = 3 * 4096;

}  // namespace

ShaderState::ShaderState(Chip& chip, CommandProcessor& processor) : chip_(chip) {
  for (uint32_t opcode : {kLoadBlocks, kInlineCode, kConstants, kSurfaces}) {
    processor.OnCommand(opcode, 1, SIZE_MAX, [this, opcode](Dwords data) {
      packets_.push_back({opcode, {data.begin(), data.end()}});
      if (opcode == kLoadBlocks) LoadBlocks(data);
      if (opcode == kInlineCode) LoadCode(data);
      if (opcode == kConstants) LoadConstants(data);
    });
  }
}

void ShaderState::Reset() {
  packets_.clear();
  code_ = {};
  inlineCode_ = {};
  std::fill(vectors_.begin(), vectors_.end(), 0);
  fetch_ = {};
  fetchLoaded_.reset();
  loops_ = {};
}

// Each register block not marked inline is read from video memory into its registers; then the vertex code's place,
// then the pixel code's.
void ShaderState::LoadBlocks(Dwords data) {
  if (data.size() != kLoadWords) {
    return chip_.Fault("a block load of " + std::to_string(data.size()) + " words");
  }
  for (uint32_t unit = 0; unit < 2; ++unit) {
    if (data[kRegisterBlocks + 2 * unit + 1] > kMostCodeDwords) {
      return chip_.Fault("a code block of " + std::to_string(data[kRegisterBlocks + 2 * unit + 1]) + " dwords");
    }
  }
  std::array<std::vector<uint32_t>, kRegisterBlocks> blocks;
  for (uint32_t block = 0; block < kRegisterBlocks; ++block) {
    const uint32_t address = data[block];
    if ((address & kInlineMark) != 0) continue;
    blocks[block].resize(std::min(kRunWords * ((address & kRunsBits) + 1), kBlockWords[block]));
    if (!chip_.ReadMemory(address & kAddressBits, blocks[block].data(), 4 * blocks[block].size())) return;
  }
  for (uint32_t block = 0; block < kRegisterBlocks; ++block) {
    for (uint32_t word = 0; word < blocks[block].size(); ++word) {
      chip_.Stored(BlockRegister(block, word)) = blocks[block][word];
    }
  }
  for (uint32_t unit = 0; unit < 2; ++unit) {
    const uint32_t address = data[kRegisterBlocks + 2 * unit];
    if ((address & kInlineMark) != 0 && code_[unit].isInline) continue;
    code_[unit] = {.loaded = true,
                   .isInline = (address & kInlineMark) != 0,
                   .address = address & kAddressBits,
                   .dwords = data[kRegisterBlocks + 2 * unit + 1]};
  }
}

void ShaderState::LoadCode(Dwords data) {
  if (data.size() < 2 || data[0] > 1 || data[1] != data.size() - 2) {
    return chip_.Fault("an inline code packet of " + std::to_string(data.size()) + " words for unit " +
                       std::to_string(data[0]));
  }
  // Inline code is current until a block load names code in video memory; one that marks it inline keeps it.
  inlineCode_[data[0]].assign(data.begin() + 2, data.end());
  code_[data[0]] = {.loaded = true, .isInline = true, .dwords = data[1]};
}

void ShaderState::LoadConstants(Dwords data) {
  const uint32_t address = data[0];
  const Dwords words = data.subspan(1);
  if (address >= kLoopBase) {
    const uint32_t offset = address - kLoopBase;
    if (words.empty() || offset >= 2 * kLoopConstants || words.size() > 2 * kLoopConstants - offset) {
      return chip_.Fault("a loop constant load at " + Hex(address) + " of " + std::to_string(words.size()) + " words");
    }
    for (size_t k = 0; k < words.size(); ++k) {
      const size_t at = offset + k;
      loops_[at / kLoopConstants][at % kLoopConstants] = words[k];
    }
    return;
  }
  if (address >= kFetchBase) {
    const uint32_t offset = address - kFetchBase;
    const uint32_t number = offset / kFetchDwords;
    if (offset % kFetchDwords != 0 || number >= kFetchConstants || words.size() != kFetchDwords) {
      return chip_.Fault("a fetch constant load at " + Hex(address) + " of " + std::to_string(words.size()) + " words");
    }
    std::copy(words.begin(), words.end(), fetch_[number].begin());
    fetchLoaded_.set(number);
    return;
  }
  if (address % 4 != 0 || words.empty() || words.size() % 4 != 0 || address + words.size() > vectors_.size()) {
    return chip_.Fault("a constant load at " + Hex(address) + " of " + std::to_string(words.size()) + " words");
  }
  std::copy(words.begin(), words.end(), vectors_.begin() + address);
}

std::array<float, 4> ShaderState::Vector(uint32_t v) const {
  std::array<float, 4> vector{};
  if (4 * size_t{v} + 4 > vectors_.size()) return vector;
  for (uint32_t i = 0; i < 4; ++i) vector[i] = std::bit_cast<float>(vectors_[4 * v + i]);
  return vector;
}

std::optional<std::array<uint32_t, ShaderState::kFetchDwords>> ShaderState::FetchConstant(uint32_t number) const {
  if (number >= kFetchConstants || !fetchLoaded_.test(number)) return std::nullopt;
  return fetch_[number];
}

}  // namespace sim::g4
