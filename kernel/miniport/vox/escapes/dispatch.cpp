#include <algorithm>

#include "common/numeric.h"
#include "common/vox_escape_records.h"
#include "kernel/miniport/vox/escapes/escape.h"
#include "kernel/miniport/vox/escapes/functions.h"
#include "kernel/miniport/vox/overlay_adjust.h"

namespace zrv::mini {
namespace {

// What the header's index selects.
enum class IndexKind { kUnchecked, kAnyController, kViewController, kDisplay };
using enum IndexKind;

constexpr uint32_t kHeaderOnly = sizeof(EscapePacketHeader);
constexpr uint32_t kNoReply = 0;
// The shortest request whose payload is one `Payload`, and the length of a reply that is one `Record`.
template <typename Payload>
constexpr uint32_t kHeaderAnd = kHeaderOnly + sizeof(Payload);
template <typename Record>
constexpr uint32_t kReplyOf = sizeof(Record);
// The reply of a controller's or display's object, which is at least its size word.
constexpr uint32_t kSizeWordOnly = sizeof(uint32_t);
// A reply of a size word and then a list of records, long enough for the first of them.
template <typename Record>
constexpr uint32_t kListOf = sizeof(uint32_t) + sizeof(Record);

struct EscapeRow {
  uint32_t code;
  VoxEscapeFunction* serve;
  uint32_t shortestRequest = kHeaderOnly;
  uint32_t shortestReply = kNoReply;
  IndexKind index = kUnchecked;
};

#define ZRV_VOX_ESCAPE_ROW(name, code, serve, shortestRequest, shortestReply, index) \
  {name, serve, shortestRequest, shortestReply, index},
constexpr EscapeRow kEscapes[] = {ZRV_VOX_ESCAPES(ZRV_VOX_ESCAPE_ROW)};
#undef ZRV_VOX_ESCAPE_ROW

// A row whose code lies outside the families never reaches the miniport, and a second row for a code is never found.
static_assert([] {
  for (const EscapeRow* row = std::begin(kEscapes); row != std::end(kEscapes); ++row) {
    if (!IsVoxEscape(row->code)) return false;
    for (const EscapeRow* other = std::begin(kEscapes); other != row; ++other)
      if (other->code == row->code) return false;
  }
  return true;
}());

bool IsIndexValid(const VoxInstance& vox, IndexKind kind, const EscapePacketHeader& header) {
  switch (kind) {
    case kUnchecked: return true;
    case kAnyController: return header.index < vox.controllerCount;
    case kViewController: return VoxViewMayUseController(vox, header.flags, header.index);
    case kDisplay: return header.index < vox.displayCount;
  }
  return false;
}

}  // namespace

bool VoxViewMayUseController(const VoxInstance& vox, uint32_t view, uint32_t controller) {
  if (controller >= vox.controllerCount) return false;
  const VoxControllerRecord& record = vox.controllers[controller];
  return (vox.views[view].controllers & record.Bit()) || !record.flags.Has(ControllerFlag::kAwaitingMode);
}

VoxStatus VoxEscape(VoxInstance& vox, std::span<const std::byte> request, std::span<std::byte> reply,
                    uint32_t& replySize) {
  if (request.size() < sizeof(EscapePacketHeader)) return VoxStatus::kInputTooShort;
  const auto header = LoadUnaligned<EscapePacketHeader>(request.data());
  if (header.flags >= kMaxViews) return VoxStatus::kRefused;
  const EscapeRow* row = std::ranges::find(kEscapes, header.function, &EscapeRow::code);
  if (row == std::end(kEscapes)) return VoxStatus::kNotSupported;

  replySize = row->shortestReply;
  if (request.size() < row->shortestRequest) return VoxStatus::kInputTooShort;
  if (reply.size() < row->shortestReply) return VoxStatus::kOutputTooShort;
  if (!IsIndexValid(vox, row->index, header)) return VoxStatus::kRefused;

  const uint32_t firstWord = reply.size() >= sizeof(uint32_t) ? LoadUnaligned<uint32_t>(reply.data()) : 0;
  VoxEscapeCall call{vox, header, request.subspan(sizeof header), reply, replySize, firstWord};
  // Replies have gaps, and none may show what the kernel's buffer held before.
  std::ranges::fill(reply, std::byte{});
  const VoxStatus status = row->serve(call);
  if (status == VoxStatus::kDone) replySize = std::min<size_t>(replySize, reply.size());
  return status;
}

}  // namespace zrv::mini
