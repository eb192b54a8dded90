// Writing a list anew into one block, whose size the pass has worked out beforehand.
#pragma once

#include <cassert>
#include <cstring>

#include "opengl/dlist/optimise/node.h"

namespace zrv::gl {

struct GlContext;

// The list keeps its old records for as long as the rewriter lives, and has the new ones afterwards.
//
//   ListRewriter out(ctx, list, mostThatItGrows);
//   if (!out) return;
//   for (const ListRecord& record : list) out.Copy(record);
class [[nodiscard]] ListRewriter {
 public:
  ListRewriter(GlContext& ctx, DisplayList& list, size_t growth);
  ListRewriter(const ListRewriter&) = delete;
  ListRewriter& operator=(const ListRewriter&) = delete;
  ~ListRewriter();

  explicit operator bool() const { return block_ != nullptr; }

  void Copy(const ListRecord& record) { std::memcpy(Take(record.Size()), record.Bytes(), record.Size()); }
  void Copy(RecordIterator first, RecordIterator last) {
    for (; first != last; ++first) Copy(*first);
  }

  // The caller writes the payload.
  ListRecord& Append(ListOpcode opcode, size_t payloadBytes) {
    return ListRecord::Frame(Take(ListRecord::SizeFor(opcode, payloadBytes)), opcode, payloadBytes);
  }

  // The caller writes what follows the head.
  GeometryNode& AppendNode(const GeometryNode& head) {
    return Append(head.Form(), head.Bytes()).As<GeometryNode>() = head;
  }

  // Makes the last record, which is this node of one primitive, as long as its head now says.
  void ResizeLastNode(GeometryNode& node);

  // How far the next record will be from this one.
  uint32_t DistanceFrom(const ListRecord& record) const {
    return static_cast<uint32_t>(block_->End()->Bytes() - record.Bytes());
  }

 private:
  std::byte* Take(size_t bytes) {
    assert(bytes <= block_->FreeBytes());
    return block_->Take(bytes);
  }

  GlContext& ctx_;
  DisplayList& list_;
  ListBlock* const block_;
};

}  // namespace zrv::gl
