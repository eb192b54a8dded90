// Lists of records that are linked through a member of their own.
#pragma once

namespace zrv::gl {

template <typename Node>
void PushFront(Node*& head, Node& node, Node* Node::*next) {
  node.*next = head;
  head = &node;
}

// Does nothing for a node that is not in the list.
template <typename Node>
void Unlink(Node*& head, Node& node, Node* Node::*next) {
  for (Node** link = &head; *link; link = &((*link)->*next)) {
    if (*link != &node) continue;
    *link = node.*next;
    node.*next = nullptr;
    return;
  }
}

template <typename Node, typename Predicate>
Node* FindLinked(Node* head, Node* Node::*next, Predicate matches) {
  while (head && !matches(*head)) head = head->*next;
  return head;
}

}  // namespace zrv::gl
