/*
 * Keeps the context's pixel maps in a linear, CPU-mapped surface that the update fills by plain
 * memory copies. Allocation records the surface only after the kernel's reply passes its checks,
 * so a nonzero handle is the one sign that it exists. The update, the release and the query all go
 * by that handle.
 */
#include "opengl/layers/g3/pixel/pixel_maps.h"

#include <GL/gl.h>

#include <algorithm>

#include "opengl/kernel/device/device_heap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/state/device.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kEntryBytes = 4;
constexpr uint32_t kRowEntries = 256;
constexpr uint32_t kRowBytes = kRowEntries * kEntryBytes;  // The index lookups address the rows by this.
constexpr uint32_t kMapCount = 10;
constexpr uint32_t kAlignment = 32;

}  // namespace

void G3AllocatePixelMapSurface(GlContext& ctx) {
  g3::PixelMapSurface& surface = G3(ctx).pixelMaps;
  if (surface.handle != 0) return;
  const BlockAllocRequest request{.flags = block_flags::kPersistent | block_flags::kShared | block_flags::kUsageData |
                                           block_flags::kMapped | block_flags::kLocal,
                                  .tiling = TilingMode::kLinear,
                                  .elementCode = 32,
                                  .width = kRowEntries,
                                  .height = kMapCount,
                                  .rowAlignment = kAlignment,
                                  .blockAlignment = kAlignment};
  BlockReply reply;
  if (KifAllocSurfaceMemory(*ctx.device, request, reply) != KIF_STATUS_OK) return;
  // The update steps by kRowBytes, not by the returned pitch, so any pitch but 256 * 4 = 1024
  // would misplace every row after the first. On refusal the handle stays zero and a later call
  // tries again.
  if (reply.pitch != kRowBytes || reply.cpuAddress.Get() == nullptr) {
    KifFreeSurfaceMemory(*ctx.device, reply.handle);
    return;
  }
  surface = {
      .address = reply.gpuAddress, .pitch = reply.pitch, .handle = reply.handle, .cpuAddress = reply.cpuAddress.Get()};
}

void G3FreePixelMapSurface(GlContext& ctx) {
  g3::PixelMapSurface& surface = G3(ctx).pixelMaps;
  if (surface.handle != 0) KifFreeSurfaceMemory(*ctx.device, surface.handle);
  // With the handle back at zero, a second free does nothing and a new allocation can proceed.
  surface = {};
}

bool G3HasPixelMapSurface(const GlContext& ctx) { return G3(ctx).pixelMaps.handle != 0; }

void G3UpdatePixelState(GlContext& ctx) {
  const g3::PixelMapSurface& surface = G3(ctx).pixelMaps;
  if (surface.handle == 0) return;
  for (uint32_t i = 0; i < kMapCount; ++i) {
    // The GL names run consecutively from I_TO_I to A_TO_A, so the row index doubles as the enum
    // offset.
    const PixelMap& map = ctx.pixel->Map(GL_PIXEL_MAP_I_TO_I + i);
    // A row holds only its first entries; the draws that would look up a longer map are declined.
    const auto entries = static_cast<uint32_t>(std::clamp(map.size, 0, static_cast<int32_t>(kRowEntries)));
    if (entries == 0 || map.indices == nullptr) continue;
    // For map 2 with 16 entries this writes 64 bytes at offset 2048; the rest of the row keeps its
    // earlier contents.
    ctx.procs->CopyMemoryBlock(surface.cpuAddress + kRowBytes * i, map.indices, entries * kEntryBytes);
  }
}

}  // namespace zrv::gl
