// A list that grows within storage of a fixed size.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>

namespace zrv {

template <typename T, size_t kCapacity>
class BoundedList {
 public:
  // False when the list is full.
  constexpr bool Append(T item) {
    if (size_ == kCapacity) return false;
    items_[size_++] = std::move(item);
    return true;
  }

  // Keeps the first `count` items.
  constexpr void Truncate(size_t count) {
    while (size_ > count) items_[--size_] = T{};
  }

  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const T* begin() const { return items_.data(); }
  constexpr const T* end() const { return begin() + size_; }
  constexpr const T& operator[](size_t index) const { return items_[index]; }
  constexpr const T& back() const { return items_[size_ - 1]; }
  constexpr std::span<const T> Span() const { return {begin(), size_}; }

 private:
  std::array<T, kCapacity> items_{};
  size_t size_ = 0;
};

}  // namespace zrv
