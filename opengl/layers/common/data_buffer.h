// The second buffer of a submission: vertex data that its packets refer to by device address.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

struct GlContext;

inline constexpr uint32_t kDataBufferStep = 0x4000;
// What a buffer in system memory pretends to be. The packets that name it are never executed.
inline constexpr uint32_t kSystemBufferDeviceAddress = 0xF0000000;

// All zero while there is no buffer.
struct LayerDataBuffer {
  size_t FreeDwords() const { return static_cast<size_t>(end - write); }
  uint32_t DeviceAddressOf(const uint32_t* word) const {
    return deviceAddress + static_cast<uint32_t>((word - base) * sizeof(uint32_t));
  }

  uint32_t* base = nullptr;
  uint32_t* end = nullptr;
  uint32_t* write = nullptr;
  uint32_t size = 0;
  uint32_t handle = 0;
  uint32_t deviceAddress = 0;
};

// Whether the buffer is the kernel driver's is CommandBufferState::LayerBufferInKernel.
struct DataStreamState {
  LayerDataBuffer buffer;
  LayerDataBuffer* current = &buffer;  // The one that the emitters fill.
  uint32_t requestedBytes = kDataBufferStep;
  uint32_t ceilingBytes = kDataBufferStep;
  uint32_t generation = 0;  // Counts the buffers: a device address is good for as long as this stays the same.
  bool VertexSourcesChanged = false;
};

// False when neither the kernel driver nor the heap has memory. The buffer is then empty, the stream's drawing is
// dropped, and the next flush tries again.
bool HwAllocateCommandBuffer(GlContext& ctx);
// After a flush: replaces a buffer that has been used, or that is not what is wanted.
void G1ReallocateCommandBuffer(GlContext& ctx);
// The buffer goes once the engine has passed the context's last submission.
void HwReleaseCommandBuffer(GlContext& ctx);
// The ReleaseCommandBuffer slot, for a context that leaves its drawable.
void HwDiscardCommandBuffer(GlContext& ctx);

// Asks for a buffer one step larger at the next allocation, or for one of at least `bytes`, up to the ceiling.
void HwGrowDataRequest(DataStreamState& data, uint64_t bytes);

// The ReserveCommandSpace slot. Starts a batch of data on a burst boundary, flushes if either buffer is short, and
// answers the device address of the batch. After an answer of 0 nothing may be written.
uint32_t HwEnsureCommandBufferSpace(GlContext& ctx, uint32_t streamWords, uint32_t dataWords);

}  // namespace zrv::gl
