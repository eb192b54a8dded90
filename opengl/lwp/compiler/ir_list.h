// The intrusive doubly linked list that holds instructions and blocks: two sentinel nodes, and iterators that are a
// list and a node.
#pragma once

#include <cstdint>

#include "opengl/lwp/compiler/ir_instruction.h"
#include "opengl/lwp/compiler/ir_memory.h"

namespace zrv::gl {

// Both templates need each other's name: the iterator holds a list pointer, and the list returns
// iterators.
template <typename T>
struct IrList;

// Deref casts the node to T without a check, so it must not be called at a sentinel, which is a
// bare IrNode.
template <typename T>
struct IrListIterator {
  const IrList<T>* list;
  IrNode* node;

  T* Deref() const { return static_cast<T*>(node); }
  T* operator*() const { return Deref(); }
  IrListIterator& operator++() {
    node = node->next;
    return *this;
  }
  IrListIterator& operator--() {
    node = node->prev;
    return *this;
  }
  bool operator==(const IrListIterator& other) const { return list == other.list && node == other.node; }
};

template <typename T>
struct IrList {
  IrNode head;
  IrNode tail;

  // Nodes hold pointers to the two sentinels inside this object, so the list has to stay at one
  // address while it is in use.
  IrList() { ListInit(); }
  void ListInit() {
    head.prev = nullptr;
    head.next = &tail;
    tail.prev = &head;
    tail.next = nullptr;
  }

  using Iterator = IrListIterator<T>;
  Iterator ListBegin() const { return {this, head.next}; }
  Iterator ListEnd() const { return {this, const_cast<IrNode*>(&tail)}; }
  // A backward walk starts here and steps with -- until it equals ListReverseEnd, the head
  // sentinel.
  Iterator ListReverseBegin() const { return {this, tail.prev}; }
  Iterator ListReverseEnd() const { return {this, const_cast<IrNode*>(&head)}; }
  Iterator begin() const { return ListBegin(); }
  Iterator end() const { return ListEnd(); }

  // Serials come from one shared counter, so an equal serial means the same node.
  bool ListIsEmpty() const { return head.next->SameSerial(&tail) && tail.prev->SameSerial(&head); }
  // Walks the whole list, so the cost grows with its length.
  uint32_t ListCount() const {
    uint32_t count = 0;
    for (IrNode* node = head.next; node != &tail; node = node->next) ++count;
    return count;
  }
  T* First() const { return ListIsEmpty() ? nullptr : static_cast<T*>(head.next); }
  T* Last() const { return ListIsEmpty() ? nullptr : static_cast<T*>(tail.prev); }

  Iterator ListAppend(T* node) { return ListInsertBefore(&tail, node); }
  Iterator ListPrepend(T* node) { return ListInsertAfter(&head, node); }
  Iterator ListInsertBefore(IrNode* position, T* node) {
    node->InsertBefore(position);
    return {this, node};
  }
  Iterator ListInsertBefore(Iterator position, T* node) { return ListInsertBefore(position.node, node); }
  Iterator ListInsertAfter(IrNode* position, T* node) {
    node->InsertAfter(position);
    return {this, node};
  }
  // Unlinks without destroying.
  Iterator ListErase(Iterator position) {
    // Read before Unlink, which clears both links of the node. The returned iterator lets a loop
    // go on after the erased element.
    IrNode* next = position.node->next;
    position.node->Unlink();
    return {this, next};
  }
  void ListDestroyAll(const IrMemory& memory) {
    while (head.next != &tail) {
      // The cast comes before Delete because IrNode has no virtual destructor; Delete has to see T
      // to run the right one.
      T* node = static_cast<T*>(head.next);
      node->Unlink();
      memory.Delete(node);
    }
  }
};

}  // namespace zrv::gl
