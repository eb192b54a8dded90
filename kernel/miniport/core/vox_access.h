// How the core reaches VOX: on every chip in use, and through the escape functions that user mode also has.
#pragma once

#include <optional>
#include <span>

#include "common/vox_escape_records.h"
#include "kernel/miniport/core/device_extension.h"
#include "kernel/miniport/vox/escapes/escape.h"
#include "kernel/miniport/vox/vox.h"

namespace zrv::mini {

// The areas that the extension keeps behind the instance for its controller and display objects.
VoxObjectMemoryList MpLayOutVoxObjects(VoxInstance* instance);

// The first chip's instance, then the second's when it is in use.
template <std::invocable<VoxInstance&> Action>
void MpForEachVox(const MiniportDeviceExtension& ext, Action action) {
  action(*ext.VoxInstances[0]);
  if (ext.UsesSecondChip()) action(*ext.VoxInstances[1]);
}

// Sends escapes to the first chip's instance in the name of one view.
class VoxChannel {
 public:
  explicit VoxChannel(const MiniportDeviceExtension& ext) : VoxChannel(ext, ext.ViewIndex) {}
  VoxChannel(const MiniportDeviceExtension& ext, uint32_t view) : vox_(ext.Vox()), view_(view) {}

  template <typename Reply>
  std::optional<Reply> Ask(uint32_t function, uint32_t index = 0) const {
    return Send<Reply>(function, index, std::span<const uint32_t>());
  }

  // The payload is at most one record for each controller.
  template <typename Reply, typename Record>
  std::optional<Reply> Send(uint32_t function, uint32_t index, std::span<const Record> records) const {
    struct {
      EscapePacketHeader header;
      std::array<Record, kMaxControllers> payload;
    } request{{static_cast<uint32_t>(sizeof(EscapePacketHeader) + records.size_bytes()), function, index, view_}, {}};
    std::ranges::copy(records, request.payload.begin());

    Reply reply{};
    uint32_t replySize = 0;
    const VoxStatus status = VoxEscape(vox_, std::as_bytes(std::span(&request, 1)).first(request.header.size),
                                       std::as_writable_bytes(std::span(&reply, 1)), replySize);
    return status == VoxStatus::kDone ? std::optional(reply) : std::nullopt;
  }

 private:
  VoxInstance& vox_;
  uint32_t view_;
};

}  // namespace zrv::mini
