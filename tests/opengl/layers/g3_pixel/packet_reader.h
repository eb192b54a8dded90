// Reads back what a third-generation writer put in a buffer: its register writes in order, and its draw packets.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace zrv::test {

class PacketLog {
 public:
  struct Write {
    uint32_t reg;
    uint32_t value;
  };
  struct Draw {
    uint32_t header = 0;
    uint32_t control = 0;
    std::vector<uint32_t> data;  // After the control word.

    template <size_t N>
    std::vector<std::array<float, N>> Vertices() const {
      std::vector<std::array<float, N>> vertices(data.size() / N);
      for (size_t i = 0; i < data.size(); ++i) vertices[i / N][i % N] = std::bit_cast<float>(data[i]);
      return vertices;
    }
  };

  explicit PacketLog(std::span<const uint32_t> words) : words_(words.begin(), words.end()) {
    for (size_t i = 0; i < words.size();) {
      const uint32_t header = words[i];
      const uint32_t kind = header >> 30;
      // A filler word stands alone.
      const uint32_t count = kind == 2 ? 0 : ((header >> 16) & 0x3FFF) + 1;
      if (i + 1 + count > words.size()) {
        malformed_ = true;
        break;
      }
      if (kind == 0) {
        const uint32_t first = header & 0x1FFF;
        const bool oneRegister = header & 0x8000;
        for (uint32_t k = 0; k < count; ++k) writes_.push_back({oneRegister ? first : first + k, words[i + 1 + k]});
      } else if (kind == 3) {
        Draw draw{header, words[i + 1], {}};
        draw.data.assign(words.begin() + static_cast<ptrdiff_t>(i + 2),
                         words.begin() + static_cast<ptrdiff_t>(i + 1 + count));
        draws_.push_back(draw);
        drawAt_.push_back(writes_.size());
      }
      i += 1 + count;
    }
  }

  const std::vector<uint32_t>& Words() const { return words_; }
  const std::vector<Write>& Writes() const { return writes_; }
  const std::vector<Draw>& Draws() const { return draws_; }
  bool Malformed() const { return malformed_; }

  // The last value written to a register, or 0xDEADBEEF when it was not written.
  uint32_t Last(uint32_t reg) const {
    for (auto it = writes_.rbegin(); it != writes_.rend(); ++it) {
      if (it->reg == reg) return it->value;
    }
    return 0xDEADBEEF;
  }
  // What a register held when draw `n` was sent.
  uint32_t AtDraw(size_t n, uint32_t reg) const {
    for (size_t i = drawAt_[n]; i-- > 0;) {
      if (writes_[i].reg == reg) return writes_[i].value;
    }
    return 0xDEADBEEF;
  }
  size_t Count(uint32_t reg) const {
    size_t count = 0;
    for (const Write& write : writes_) count += write.reg == reg;
    return count;
  }
  // The last values of `count` consecutive registers from `first`.
  std::vector<uint32_t> Run(uint32_t first, uint32_t count) const {
    std::vector<uint32_t> values;
    for (uint32_t k = 0; k < count; ++k) values.push_back(Last(first + k));
    return values;
  }
  // Every value written to a register, in order.
  std::vector<uint32_t> All(uint32_t reg) const {
    std::vector<uint32_t> values;
    for (const Write& write : writes_) {
      if (write.reg == reg) values.push_back(write.value);
    }
    return values;
  }

 private:
  std::vector<uint32_t> words_;
  std::vector<Write> writes_;
  std::vector<Draw> draws_;
  std::vector<size_t> drawAt_;
  bool malformed_ = false;
};

}  // namespace zrv::test
