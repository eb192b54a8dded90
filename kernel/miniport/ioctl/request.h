// An I/O control request as its handler sees it, and the table rows that say which lengths a handler may rely on.
#pragma once

#include <video.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "common/ioctl_codes.h"
#include "common/numeric.h"
#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// Input and output are usually one buffer, so a handler takes its input by value before it writes anything.
//
// The output is the caller's, and holds what the kernel left there before. It is cleared whole the first time that the
// handler writes to it, and a record is written with its padding cleared, so that a reply holds no byte that its
// handler did not mean to write.
class Request {
 public:
  // `outputCleared` is shared by every copy of the request.
  Request(VIDEO_REQUEST_PACKET& packet, bool& outputCleared) : packet_(packet), outputCleared_(outputCleared) {}

  VIDEO_REQUEST_PACKET& packet() const { return packet_; }
  uint32_t InputLength() const { return packet_.InputBuffer ? packet_.InputBufferLength : 0; }
  uint32_t OutputLength() const { return packet_.OutputBuffer ? packet_.OutputBufferLength : 0; }

  template <typename Record = uint32_t>
  Record Input() const {
    return LoadUnaligned<Record>(packet_.InputBuffer);
  }

  // As many whole records as the buffer holds from `offset` on. The port driver aligns its buffers for any type.
  template <typename Record>
  std::span<const Record> InputArray(uint32_t offset = 0) const {
    return ArrayIn<const Record>(packet_.InputBuffer, InputLength(), offset);
  }
  template <typename Record>
  std::span<Record> OutputArray(uint32_t offset = 0) const {
    ClearOutput();
    return ArrayIn<Record>(packet_.OutputBuffer, OutputLength(), offset);
  }

  // Both answer NO_ERROR: the first for a record, the second for bytes that are in the output already.
  template <typename Record>
  VP_STATUS Reply(const Record& record) const {
    ClearOutput();
    Record written = record;
#if __has_builtin(__builtin_clear_padding)
    __builtin_clear_padding(&written);
#endif
    StoreUnaligned(packet_.OutputBuffer, written);
    return Replied(sizeof record);
  }
  VP_STATUS Replied(size_t bytes) const {
    packet_.StatusBlock->Information = bytes;
    return NO_ERROR;
  }

 private:
  void ClearOutput() const {
    if (std::exchange(outputCleared_, true) || packet_.OutputBuffer == nullptr) return;
    std::memset(packet_.OutputBuffer, 0, packet_.OutputBufferLength);
  }

  template <typename Record>
  static std::span<Record> ArrayIn(void* buffer, uint32_t length, uint32_t offset) {
    if (offset >= length) return {};
    return {reinterpret_cast<Record*>(static_cast<std::byte*>(buffer) + offset), (length - offset) / sizeof(Record)};
  }

  VIDEO_REQUEST_PACKET& packet_;
  bool& outputCleared_;
};

constexpr VP_STATUS SuccessOr(bool succeeded, VP_STATUS failure = ERROR_INVALID_PARAMETER) {
  return succeeded ? NO_ERROR : failure;
}

struct LengthRule {
  uint32_t shortest;
  uint32_t longest;

  constexpr bool Admits(uint32_t length) const { return length >= shortest && length <= longest; }
};

inline constexpr LengthRule kAnyLength{0, UINT32_MAX};
inline constexpr LengthRule kEmpty{0, 0};
template <typename Record>
inline constexpr LengthRule kAtLeast{sizeof(Record), UINT32_MAX};
template <typename Record>
inline constexpr LengthRule kExactly{sizeof(Record), sizeof(Record)};

struct RequestRow {
  uint32_t code;
  VP_STATUS (*serve)(MiniportDeviceExtension& ext, Request request);
  LengthRule input = kAnyLength;
  LengthRule output = kAnyLength;
  VP_STATUS badLength = ERROR_INSUFFICIENT_BUFFER;
  OsLevel since = OsLevel::kWindows2000;
};

// Each topic keeps its rows beside its handlers.
std::span<const RequestRow> ModeRequests();
std::span<const RequestRow> DisplayRequests();
std::span<const RequestRow> ChildRequests();
std::span<const RequestRow> RotationRequests();
std::span<const RequestRow> MappingRequests();
std::span<const RequestRow> MemoryRequests();
std::span<const RequestRow> EventRequests();
std::span<const RequestRow> AdapterRequests();

// The topics in the order that the dispatcher searches them.
inline constexpr std::span<const RequestRow> (*kRequestTopics[])() = {EventRequests,  ModeRequests,     DisplayRequests,
                                                                      ChildRequests,  RotationRequests, MappingRequests,
                                                                      MemoryRequests, AdapterRequests};

}  // namespace zrv::mini
