// The entry of the VOX escape functions, and what each of them is handed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "common/escape.h"
#include "common/vox_escapes.h"
#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// Serves one request, which may come straight from user mode. `request` and `reply` must not overlap. On success
// `replySize` is the number of bytes that the reply holds; when a length was too short, the number that it needs.
VoxStatus VoxEscape(VoxInstance& vox, std::span<const std::byte> request, std::span<std::byte> reply,
                    uint32_t& replySize);

// A function gets its call only after the view, the index and both lengths have passed the tests of its row in the
// table. The reply is all zero by then, and `replySize` is the row's; a function whose reply varies sets it anew.
struct VoxEscapeCall {
  VoxInstance& vox;
  EscapePacketHeader header;  // Its size word is whatever the sender wrote: go by `payload` instead.
  std::span<const std::byte> payload;
  std::span<std::byte> reply;
  uint32_t& replySize;
  uint32_t firstReplyWordAsSent;

  uint32_t View() const { return header.flags; }
  VoxViewRecord& ViewRecord() const { return vox.views[View()]; }
  VoxControllerRecord& Controller() const { return vox.controllers[header.index]; }
  VoxDisplayRecord& Display() const { return vox.displays[header.index]; }

  // Whatever of the record lies beyond the payload reads as zero.
  template <typename Record>
  requires std::is_trivially_copyable_v<Record> Record Read(size_t offset = 0)
  const {
    Record record;
    const std::span<std::byte> bytes = std::as_writable_bytes(std::span(&record, 1));
    const std::span<const std::byte> present = payload.subspan(std::min(offset, payload.size()));
    std::ranges::fill(bytes, std::byte{});
    std::copy_n(present.begin(), std::min(present.size(), bytes.size()), bytes.begin());
    return record;
  }
  uint32_t PayloadWord(size_t index) const { return Read<uint32_t>(index * sizeof(uint32_t)); }

  // Writes nothing unless all of the record fits.
  template <typename Record>
  requires std::is_trivially_copyable_v<Record> VoxStatus Reply(const Record& record, size_t offset = 0)
  const {
    if (offset > reply.size() || sizeof record > reply.size() - offset) return VoxStatus::kOutputTooShort;
    std::memcpy(reply.data() + offset, &record, sizeof record);
    return VoxStatus::kDone;
  }
};

// A view may address its own controllers, and any other that is not waiting for another view's mode set.
bool VoxViewMayUseController(const VoxInstance& vox, uint32_t view, uint32_t controller);

}  // namespace zrv::mini
