// A short list in fixed storage that keeps its items in the order in which they came.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>

namespace zrv::mini::mm {

template <typename T, size_t Capacity>
class BoundedList {
 public:
  T* begin() { return items_.data(); }
  T* end() { return begin() + count_; }
  size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  bool Full() const { return count_ == Capacity; }

  // False when the list is full.
  bool Append(const T& item) {
    if (Full()) return false;
    items_[count_++] = item;
    return true;
  }

  // The first item whose `key` equals `value`, or null.
  template <typename Key, typename Value>
  T* Find(Key key, const Value& value) {
    T* found = std::ranges::find(begin(), end(), value, key);
    return found != end() ? found : nullptr;
  }

  // False for null, so that it can take the answer of Find.
  bool Remove(T* item) {
    if (!item) return false;
    std::move(item + 1, end(), item);
    --count_;
    return true;
  }

 private:
  std::array<T, Capacity> items_{};
  size_t count_ = 0;
};

}  // namespace zrv::mini::mm
