#include "kernel/display/view.h"

#include <algorithm>

#include "kernel/display/adapter.h"

namespace zrv::disp {
namespace {

// The chip's surface format codes.
enum FormatCode : uint32_t { kArgb1555 = 3, kRgb565 = 4, kArgb8888 = 6, kIndexed8 = 9 };

BlockAllocRequest ScreenSizedRequest(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  BlockAllocRequest request{.flags = block_flags::kLocal | block_flags::kDisplayable | block_flags::kShared,
                            .formatCode = kArgb8888,
                            .elementCode = AlignUp(bitsPerPixel, 8),
                            .width = width,
                            .height = height};
  switch (bitsPerPixel) {
    case 8: request.formatCode = kIndexed8; break;
    case 15: request.formatCode = kArgb1555; break;
    case 16: request.formatCode = kRgb565; break;
  }
  return request;
}

}  // namespace

bool View::AllocatePrimary(const VoxModeRecord& mode) {
  const BlockAllocRequest request = ScreenSizedRequest(mode.width, mode.height, mode.bitsPerPixel);
  const auto layout = LayOutSurface(request);
  if (!layout) return false;

  const auto allocate = [&] {
    return adapter_.localHeap.Allocate(layout->bytes, layout->alignment, Heap::End::kBottom);
  };
  Heap::Range memory = allocate();
  if (!memory) {
    adapter_.blocks.LoseLocalMemory();
    memory = allocate();
  }
  const uint32_t flags = request.flags | (layout->formatCode == kRgb565 ? block_flags::kRgb565 : 0);
  primary_ = {kPrimarySurfaceHandle, Block::kNoPool, flags, *layout, std::move(memory)};
  adapter_.NoteSurfaceChange();
  return static_cast<bool>(primary_.memory);
}

void View::FreePrimary() {
  flippingProcess = nullptr;
  primary_.memory = {};
  DestroySharedBuffers();
}

void View::StopFlipping() {
  flippingProcess = nullptr;
  adapter_.ring.WaitForIdle();
  for (uint32_t i = 0; i < std::size(reg::kDisplayStart); ++i) {
    if (controllers >> i & 1) adapter_.apertures.Registers().Write(reg::kDisplayStart[i], primary_.memory.Offset());
  }
}

const View::SharedBuffers* View::AcquireSharedBuffers(ClientProcess& process) {
  if (!HasSharedBuffers() && !CreateSharedBuffers()) return nullptr;
  const auto isPlaced = [this](Block* block) { return adapter_.blocks.Place(*block) == KIF_STATUS_OK; };
  if (!std::ranges::all_of(sharedBuffers_, isPlaced)) return nullptr;

  if (!std::exchange(process.holdsSharedBuffers[index_], true)) ++sharedBufferHolders_;
  return &sharedBuffers_;
}

bool View::ReleaseSharedBuffers(ClientProcess& process) {
  if (!std::exchange(process.holdsSharedBuffers[index_], false)) return false;
  if (--sharedBufferHolders_ == 0) DestroySharedBuffers();
  return true;
}

bool View::CreateSharedBuffers() {
  constexpr uint32_t kBitsPerPixel[] = {16, 8, 8};
  for (size_t i = 0; i < sharedBuffers_.size(); ++i) {
    const auto request = ScreenSizedRequest(primary_.layout.width, primary_.layout.height, kBitsPerPixel[i]);
    QbxStatus status;
    sharedBuffers_[i] = adapter_.blocks.Create(adapter_.NewHandle(), Block::kNoPool, request, status);
    if (sharedBuffers_[i] == nullptr) {
      DestroySharedBuffers();
      return false;
    }
    std::ranges::fill_n(sharedBuffers_[i]->memory.KernelAddress(), sharedBuffers_[i]->layout.bytes, std::byte{});
  }
  return true;
}

void View::DestroySharedBuffers() {
  for (Block*& block : sharedBuffers_) {
    if (block != nullptr) adapter_.blocks.Destroy(*std::exchange(block, nullptr));
  }
}

}  // namespace zrv::disp
