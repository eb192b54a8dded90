/*
 * Holds the new block beside the old ones and swaps it in on destruction; if none could be had,
 * the list stays untouched.
 */
#include "opengl/dlist/optimise/rewriter.h"

#include "opengl/dlist/store/namespace.h"

namespace zrv::gl {
namespace {

constexpr size_t kLargestBlock = INT32_MAX;

}  // namespace

ListRewriter::ListRewriter(GlContext& ctx, DisplayList& list, size_t growth)
    : ctx_(ctx),
      list_(list),
      block_(RangeFits(list.totalBytes, growth, kLargestBlock) ? DlAllocListBlock(ctx, list.totalBytes + growth)
                                                               : nullptr) {}

ListRewriter::~ListRewriter() {
  if (!block_) return;
  DlFreeListBlocks(ctx_, list_);
  list_.firstBlock = list_.currentBlock = block_;
  list_.totalBytes = block_->used;
}

void ListRewriter::ResizeLastNode(GeometryNode& node) {
  const std::byte* record = reinterpret_cast<std::byte*>(&node) - ListRecord::SizeFor(node.Form(), 0);
  // Steps back to the record's start without clearing anything, so that Append frames it anew
  // around the head and payload already there.
  block_->used = static_cast<uint32_t>(record - block_->Records());
  Append(node.Form(), node.Bytes());
}

}  // namespace zrv::gl
