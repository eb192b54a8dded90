// State words and a link record with every block in place, as the linker hands them to the translation.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "opengl/lwp/library/link_record.h"
#include "opengl/lwp/library/state_layout.h"

namespace zrv::test::link {

struct LinkFixture {
  std::vector<uint32_t> words = std::vector<uint32_t>(gl::LWP_STATE_WORD_COUNT, 0);
  std::vector<std::vector<uint32_t>> storage;
  gl::LwpLinkRecord record{};

  LinkFixture() {
    for (uint32_t b = 0; b < gl::kLwpLinkBlocks; ++b) {
      uint32_t length = b < gl::kLwpRegisterBlocks     ? gl::kLwpRegisterBlockLengths[b]
                        : b == gl::kLwpLiteralBlock    ? gl::kLwpLiteralLength
                        : b >= gl::kLwpFirstFetchBlock ? gl::kLwpFetchLength
                                                       : 0;
      storage.emplace_back(1 + length, 0);
      storage.back()[0] = length;
    }
    for (uint32_t b = 0; b < gl::kLwpLinkBlocks; ++b) record.blocks[b] = storage[b].data();
  }

  // Register block b, word w counted after the header.
  uint32_t& Register(uint32_t block, uint32_t word) { return record.blocks[block][1 + word]; }
  // Fetch-constant block n, word w counted from the header.
  uint32_t& Fetch(uint32_t block, uint32_t word) { return record.blocks[gl::kLwpFirstFetchBlock + block][word]; }
  void SetFloat(uint32_t word, float value) { words[word] = std::bit_cast<uint32_t>(value); }
};

inline uint32_t Bits(uint32_t word, uint32_t low, uint32_t width) {
  return (word >> low) & (width >= 32 ? ~0u : (1u << width) - 1);
}

}  // namespace zrv::test::link
