// A NUL-terminated text in a buffer of fixed size.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zrv {

template <size_t kCapacity>
class FixedText {
 public:
  // Appends all of the pieces or, when they do not fit, none.
  template <typename... Pieces>
  constexpr bool Append(const Pieces&... pieces) {
    if (size_ + (std::string_view(pieces).size() + ...) >= kCapacity) return false;
    ((size_ += std::string_view(pieces).copy(&text_[size_], kCapacity)), ...);
    text_[size_] = '\0';
    return true;
  }

  constexpr void Clear() { text_[size_ = 0] = '\0'; }

  constexpr bool empty() const { return size_ == 0; }
  constexpr const char* c_str() const { return text_.data(); }
  constexpr operator std::string_view() const { return {text_.data(), size_}; }

 private:
  std::array<char, kCapacity> text_{};
  size_t size_ = 0;
};

}  // namespace zrv
