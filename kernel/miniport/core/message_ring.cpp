/*
 * Keeps the entries in a circle but packs the message bytes from the start of the buffer, so the
 * oldest message's bytes begin at offset 0 and dropping it moves the rest down.
 */
#include "kernel/miniport/core/message_ring.h"

#include <algorithm>

namespace zrv::mini {

bool UserMessageRing::Push(Message message) {
  if (count_ == entries_.size() || message.bytes.size() > data_.size() - bytesInUse_) return false;
  const auto length = static_cast<uint32_t>(message.bytes.size());
  entries_[(oldest_ + count_) % entries_.size()] = {message.code, length};
  std::ranges::copy(message.bytes, data_.begin() + bytesInUse_);
  bytesInUse_ += length;
  ++count_;
  return true;
}

UserMessageRing::Message UserMessageRing::Oldest() const {
  const Entry& entry = entries_[oldest_];
  // The span points into the ring itself, so it is good until the next DropOldest.
  return {entry.code, std::span(data_).first(entry.length)};
}

void UserMessageRing::DropOldest() {
  const uint32_t length = entries_[oldest_].length;
  std::fill(std::shift_left(data_.begin(), data_.end(), length), data_.end(), 0);
  bytesInUse_ -= length;
  oldest_ = (oldest_ + 1) % entries_.size();
  --count_;
}

}  // namespace zrv::mini
