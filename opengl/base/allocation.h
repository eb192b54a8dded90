// The driver's system memory. Every allocation can fail, and then answers null.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace zrv::gl {

// Blocks are aligned to 16 bytes. These two are zero-filled; a product that overflows fails.
[[nodiscard]] void* IcdAlloc(size_t bytes);
[[nodiscard]] void* IcdCalloc(size_t count, size_t size);
// Allocates when given null, and leaves the old block untouched on failure. New bytes are not cleared.
[[nodiscard]] void* IcdRealloc(void* block, size_t bytes);
void IcdFree(void* block);  // Accepts null.

inline constexpr size_t kAllocationAlignment = 16;

// For a texture's level image, which is copied whole to and from a program's own images: zero-filled, and one of a page
// or more starts on a page. A program's image of whole pages is commonly the block just before it in the heap, which
// would put every byte of the level 16 bytes above the byte that it is copied from within their pages, and the host
// then takes each load of the copy for one that waits on the store just made (they share the bits below the page).
[[nodiscard]] void* IcdAllocImage(size_t bytes);
void IcdFreeImage(void* block);  // Accepts null.

template <typename T, typename... Arguments>
[[nodiscard]] T* IcdNew(Arguments&&... arguments) {
  static_assert(alignof(T) <= kAllocationAlignment);
  void* block = IcdAlloc(sizeof(T));
  return block ? std::construct_at(static_cast<T*>(block), std::forward<Arguments>(arguments)...) : nullptr;
}

template <typename T>
void IcdDelete(T* object) {
  if (!object) return;
  std::destroy_at(object);
  IcdFree(object);
}

struct IcdDeleter {
  template <typename T>
  void operator()(T* object) const {
    IcdDelete(object);
  }
};

template <typename T>
using Owned = std::unique_ptr<T, IcdDeleter>;

template <typename T, typename... Arguments>
[[nodiscard]] Owned<T> MakeOwned(Arguments&&... arguments) {
  return Owned<T>(IcdNew<T>(std::forward<Arguments>(arguments)...));
}

// For a large object of a class without a constructor of its own, whose value-initialisation clears it whole: its
// block is not cleared beforehand as well.
template <typename T>
[[nodiscard]] Owned<T> MakeOwnedCleared() {
  static_assert(alignof(T) <= kAllocationAlignment);
  void* block = IcdRealloc(nullptr, sizeof(T));
  return Owned<T>(block ? ::new (block) T() : nullptr);
}

// An array of plain data that frees itself.
template <typename T>
class OwnedArray {
 public:
  OwnedArray() = default;
  OwnedArray(OwnedArray&& other) noexcept { swap(other); }
  OwnedArray& operator=(OwnedArray other) noexcept {
    swap(other);
    return *this;
  }
  ~OwnedArray() { IcdFree(data_); }

  // Replaces the contents with `count` value-initialised elements. On failure nothing changes.
  [[nodiscard]] bool Allocate(size_t count) {
    OwnedArray fresh;
    if (!fresh.Resize(count)) return false;
    swap(fresh);
    return true;
  }

  // Keeps the elements that fit and value-initialises the new ones. On failure nothing changes.
  [[nodiscard]] bool Resize(size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= kAllocationAlignment);
    if (count == 0) {
      Reset();
      return true;
    }
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, sizeof(T), &bytes)) return false;
    T* resized = static_cast<T*>(IcdRealloc(data_, bytes));
    if (!resized) return false;
    if (count > size_) std::uninitialized_value_construct(resized + size_, resized + count);
    data_ = resized;
    size_ = count;
    return true;
  }

  // For scratch space: grows to at least `count` elements and never shrinks.
  [[nodiscard]] bool Reserve(size_t count) { return count <= size_ || Resize(count); }

  void Reset() { OwnedArray().swap(*this); }

  // The caller takes the block over and frees it with IcdFree.
  [[nodiscard]] T* Release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

  void swap(OwnedArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

  T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  T& operator[](size_t index) const { return data_[index]; }
  std::span<T> Span() const { return {data_, size_}; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zrv::gl
