// One of an adapter's two desktops: its primary surface and what is laid out to match it.
#pragma once

#include <array>
#include <cstdint>

#include "common/vox_mode.h"
#include "kernel/display/client_process.h"
#include "kernel/display/qbx/blocks.h"

namespace zrv::disp {

class View {
 public:
  using SharedBuffers = std::array<Block*, 3>;

  View(Adapter& adapter, uint32_t index) : adapter_(adapter), index_(index) {}

  // Takes the memory of other blocks if it must.
  [[nodiscard]] bool AllocatePrimary(const VoxModeRecord& mode);
  void FreePrimary();
  const Block& Primary() const { return primary_; }

  // Shows the primary surface again, whatever a client has flipped to.
  void StopFlipping();

  // The screen-sized buffers that all processes share for overlay planes; null when there is no room for them.
  const SharedBuffers* AcquireSharedBuffers(ClientProcess& process);
  bool ReleaseSharedBuffers(ClientProcess& process);
  bool HasSharedBuffers() const { return sharedBuffers_[0] != nullptr; }

  uint32_t controllers = 0;  // Those that show the view, one bit each.
  const ClientProcess* flippingProcess = nullptr;

 private:
  bool CreateSharedBuffers();
  void DestroySharedBuffers();

  Adapter& adapter_;
  uint32_t index_;
  Block primary_{};
  SharedBuffers sharedBuffers_{};
  uint32_t sharedBufferHolders_ = 0;
};

}  // namespace zrv::disp
