// How a display list is stored: a chain of blocks, each filled with records of varying length.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/numeric.h"
#include "opengl/dlist/compile/opcodes.h"

namespace zrv::gl {

struct ListVideoBuffer;

inline constexpr uint32_t DL_OP_LONG_RECORD = 0x80000000;

// A header word, in a long record a byte count, and the payload. Records are 4-aligned and never straddle blocks.
class ListRecord {
 public:
  static constexpr uint32_t kWordBytes = sizeof(uint32_t);
  static constexpr uint32_t kMaxShortPayload = 32764;

  ListRecord(const ListRecord&) = delete;
  ListRecord& operator=(const ListRecord&) = delete;

  // Payload sizes are multiples of 4. A payload that outgrows the short framing takes the long one.
  static constexpr size_t SizeFor(ListOpcode opcode, size_t payloadBytes) {
    return (NeedsLongFraming(opcode, payloadBytes) ? 2 : 1) * kWordBytes + payloadBytes;
  }

  // Writes all of a record but its payload.
  static ListRecord& Frame(std::byte* place, ListOpcode opcode, size_t payloadBytes) {
    const auto size = static_cast<uint32_t>(payloadBytes);
    const bool isLong = NeedsLongFraming(opcode, size);
    StoreUnaligned<uint32_t>(place, (isLong ? DL_OP_LONG_RECORD : size << kSizeShift) | opcode);
    if (isLong) StoreUnaligned(place + kWordBytes, size);
    return *reinterpret_cast<ListRecord*>(place);
  }

  ListOpcode Opcode() const { return static_cast<ListOpcode>(header_); }
  bool IsLong() const { return (header_ & DL_OP_LONG_RECORD) != 0; }
  uint32_t PayloadBytes() const { return IsLong() ? LoadUnaligned<uint32_t>(this + 1) : header_ >> kSizeShift; }
  uint32_t Size() const { return FrameBytes() + PayloadBytes(); }

  const std::byte* Bytes() const { return reinterpret_cast<const std::byte*>(this); }
  const std::byte* Payload() const { return Bytes() + FrameBytes(); }
  std::byte* Payload() { return reinterpret_cast<std::byte*>(this) + FrameBytes(); }

  template <typename T>
  requires(alignof(T) <= kWordBytes) const T& As() const { return *reinterpret_cast<const T*>(Payload()); }
  template <typename T>
  requires(alignof(T) <= kWordBytes) T& As() { return *reinterpret_cast<T*>(Payload()); }

  const ListRecord* Ahead(uint32_t bytes) const { return this + bytes / kWordBytes; }
  const ListRecord* Next() const { return Ahead(Size()); }

 private:
  static constexpr int kSizeShift = 16;

  static constexpr bool NeedsLongFraming(ListOpcode opcode, size_t payloadBytes) {
    return kOpcodeFramings[opcode] == Framing::kLong || payloadBytes > kMaxShortPayload;
  }
  uint32_t FrameBytes() const { return IsLong() ? 2 * kWordBytes : kWordBytes; }

  uint32_t header_;
};
static_assert(sizeof(ListRecord) == ListRecord::kWordBytes);

// The records follow this header.
struct ListBlock {
  static constexpr uint32_t kUsualCapacity = 16368;

  ListBlock* next = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;

  std::byte* Records() { return reinterpret_cast<std::byte*>(this + 1); }
  const ListRecord* First() const { return reinterpret_cast<const ListRecord*>(this + 1); }
  const ListRecord* End() const { return First()->Ahead(used); }
  uint32_t FreeBytes() const { return capacity - used; }

  // The caller has made sure of the room.
  std::byte* Take(size_t bytes) {
    std::byte* place = Records() + used;
    used += static_cast<uint32_t>(bytes);
    return place;
  }
};

// Walks the records of a chain of blocks. A default-constructed one is the end.
class RecordIterator {
 public:
  using value_type = ListRecord;
  using difference_type = ptrdiff_t;

  RecordIterator() = default;
  explicit RecordIterator(const ListBlock* first) { Enter(first); }

  const ListRecord& operator*() const { return *record_; }
  const ListRecord* operator->() const { return record_; }
  bool operator==(const RecordIterator& other) const { return record_ == other.record_; }

  RecordIterator& operator++() {
    record_ = record_->Next();
    if (record_ == block_->End()) Enter(block_->next);
    return *this;
  }
  RecordIterator operator++(int) {
    const RecordIterator before = *this;
    ++*this;
    return before;
  }

 private:
  void Enter(const ListBlock* block) {
    while (block && block->used == 0) block = block->next;
    block_ = block;
    record_ = block ? block->First() : nullptr;
  }

  const ListBlock* block_ = nullptr;
  const ListRecord* record_ = nullptr;
};

// Bits of a list's vetchReplayWord: what its primitives draw, which a stipple that is in effect may keep it from
// being replayed whole.
inline constexpr uint32_t kVetchReplayDrawsLines = 0x40000000;
inline constexpr uint32_t kVetchReplayDrawsFaces = 0x80000000;

// Private to its context until glEndList publishes it, and read only from then on.
struct DisplayList {
  DisplayList* nextInBucket = nullptr;
  ListBlock* firstBlock = nullptr;    // null once an empty list is closed
  ListBlock* currentBlock = nullptr;  // the one being appended to
  GLuint name = 0;
  uint32_t vetchReplayWord = 0;  // not 0: VETCH may replay the list as a whole
  size_t totalBytes = 0;         // of the records, once closed
  ListVideoBuffer* videoBuffers = nullptr;

  RecordIterator begin() const { return RecordIterator(firstBlock); }
  RecordIterator end() const { return {}; }
};

}  // namespace zrv::gl
