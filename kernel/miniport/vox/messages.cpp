#include "kernel/miniport/vox/messages.h"

#include <algorithm>
#include <array>

namespace zrv::mini {

void VoxLogEvent(VoxInstance& vox, uint32_t view, VoxMessage code, std::span<const uint32_t> words) {
  constexpr size_t kMaxWords = 63;
  if (!vox.rules[VOXRULE_EnableLog]) return;

  const auto count = static_cast<uint32_t>(std::min(words.size(), kMaxWords));
  std::array<uint32_t, 1 + kMaxWords> record{count};
  std::copy_n(words.begin(), count, record.begin() + 1);
  MpQueueUserMessage(*vox.service, view, ToUnderlying(code), (1 + count) * sizeof(uint32_t), record.data());
}

}  // namespace zrv::mini
