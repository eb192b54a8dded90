// IL fragment shaders for picture tests, written token by token after their two opening words.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zrv::test {

struct IlTokens {
  std::vector<uint32_t> words{0x00000001, 0x00010000};

  IlTokens& Op(uint32_t opcode, uint32_t control = 0) { return Raw(opcode | control << 16); }
  IlTokens& Reg(uint32_t type, uint32_t number = 0) { return Raw(number | type << 16); }
  IlTokens& Modified(uint32_t type, uint32_t number, uint32_t modifier) {
    return Raw(number | type << 16 | 1u << 22).Raw(modifier);
  }
  IlTokens& Literal(uint32_t number, float x, float y, float z, float w) {
    Op(kDefLiteral).Reg(kConstant, number);
    for (const float value : {x, y, z, w}) Raw(std::bit_cast<uint32_t>(value));
    return *this;
  }
  IlTokens& Raw(uint32_t word) {
    words.push_back(word);
    return *this;
  }

  // The program's text as glProgramStringARB takes it, closed with the end token.
  std::string Text() {
    Op(kEnd);
    std::string text = "!!ILfs1.0\n";
    const size_t at = text.size();
    text.resize(at + words.size() * sizeof(uint32_t));
    std::memcpy(text.data() + at, words.data(), words.size() * sizeof(uint32_t));
    return text;
  }

  // The numbers of the dialect that the third generation compiles.
  static constexpr uint32_t kAdd = 3, kCmp = 12, kDp3 = 26, kDefLiteral = 21, kEnd = 32, kFlr = 40, kLrp = 56,
                            kMad = 57, kMov = 62, kMul = 64, kTex = 84;
  static constexpr uint32_t kConstant = 1, kTemp = 4, kTexCoord = 12, kColorOut = 13, kDepthOut = 14, kPrimary = 20,
                            kSecondary = 21;
};

}  // namespace zrv::test
