// Memory from the graphics engine: single objects in an owning list, and arrays. Every allocation can fail.
#pragma once

#include <winddi.h>

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "common/numeric.h"

namespace zrv::disp {

inline constexpr ULONG kPoolTag = 0x6476727A;  // "zrvd"

// Makes `new` take engine memory, and answer null when there is none.
struct EngineObject {
  static void* operator new(size_t size) noexcept { return EngAllocMem(0, static_cast<ULONG>(size), kPoolTag); }
  static void operator delete(void* memory) { EngFreeMem(memory); }
};

template <typename T>
requires std::is_trivially_destructible_v<T>
class EngineArray {
 public:
  // Replaces the elements by `count` zeroed ones. A failure leaves the array empty.
  [[nodiscard]] bool Reset(size_t count) {
    const auto bytes = CheckedProduct<ULONG>(count, sizeof(T));
    elements_.reset(count != 0 && bytes ? static_cast<T*>(EngAllocMem(FL_ZERO_MEMORY, *bytes, kPoolTag)) : nullptr);
    count_ = elements_ ? count : 0;
    return count_ == count;
  }

  std::span<T> Elements() const { return {elements_.get(), count_}; }

 private:
  struct Free {
    void operator()(T* elements) const { EngFreeMem(elements); }
  };

  std::unique_ptr<T, Free> elements_;
  size_t count_ = 0;
};

// Objects keep their addresses for as long as they are in the list. A list that keeps a spare node holds on to the
// memory of the node removed last for the next one added, which spares the pool a list that is filled and emptied
// again and again; its owner must go before the graphics engine does.
template <typename T, bool kKeepsSpareNode = false>
class ObjectList {
  struct Node : EngineObject {
    template <typename... Args>
    explicit Node(Node* next, Args&&... args) : next(next), object{std::forward<Args>(args)...} {}

    Node* next;
    T object;
  };

 public:
  class Iterator {
   public:
    explicit Iterator(Node* node) : node_(node) {}
    T& operator*() const { return node_->object; }
    void operator++() { node_ = node_->next; }
    bool operator==(const Iterator&) const = default;

   private:
    Node* node_;
  };

  constexpr ObjectList() = default;
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;
  ~ObjectList() { Clear(); }

  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(nullptr); }

  template <typename... Args>
  T* Add(Args&&... args) {
    void* memory = spare_ != nullptr ? std::exchange(spare_, nullptr) : Node::operator new(sizeof(Node));
    if (memory == nullptr) return nullptr;
    Node* node = ::new (memory) Node(first_, std::forward<Args>(args)...);
    first_ = node;
    ++size_;
    return &node->object;
  }

  template <typename Key>
  T* Find(Key T::*field, std::type_identity_t<Key> key) const {
    for (T& object : *this) {
      if (object.*field == key) return &object;
    }
    return nullptr;
  }

  template <typename Predicate>
  void RemoveIf(Predicate matches) {
    for (Node** link = &first_; *link != nullptr;) {
      if (matches((*link)->object)) {
        --size_;
        Release(std::exchange(*link, (*link)->next));
      } else {
        link = &(*link)->next;
      }
    }
  }

  void Remove(const T& object) {
    RemoveIf([&object](const T& each) { return &each == &object; });
  }
  void Clear() {
    RemoveIf([](const T&) { return true; });
    if (spare_ != nullptr) Node::operator delete(std::exchange(spare_, nullptr));
  }

  size_t Size() const { return size_; }

 private:
  void Release(Node* node) {
    if (!kKeepsSpareNode || spare_ != nullptr) return delete node;
    node->~Node();
    spare_ = node;
  }

  Node* first_ = nullptr;
  size_t size_ = 0;
  void* spare_ = nullptr;
};

}  // namespace zrv::disp
