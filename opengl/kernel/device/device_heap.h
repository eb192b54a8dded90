// The memory services on the pool of one device. The wrappers fill in the requests' heap themselves.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "opengl/state/device_heap.h"

namespace zrv::gl {

struct LinearBlock;

QbxStatus KifOpenVideoMemoryHeap(KifDevice& device);
void KifCloseVideoMemoryHeap(KifDevice& device);

QbxStatus KifAllocSurfaceMemory(KifDevice& device, BlockAllocRequest request, BlockReply& reply);
QbxStatus KifFreeSurfaceMemory(KifDevice& device, BlockRequest request);
// Frees the block at once or, given a timestamp, when the engine has passed it.
QbxStatus KifFreeSurfaceMemory(KifDevice& device, uint32_t handle, Timestamp lastUse = 0);
QbxStatus KifQuerySurfaceMemory(KifDevice& device, uint32_t handle, BlockReply& reply);
QbxStatus KifSetBlockSurface(KifDevice& device, BlockRequest request, BlockReply& reply);
QbxStatus KifMoveBlock(KifDevice& device, uint32_t handle, BlockReply& reply);

// These two begin and end a linear view of a tiled block for the processor.
QbxStatus KifSetBlockLayout(KifDevice& device, uint32_t handle);
QbxStatus KifFlushBlock(KifDevice& device, uint32_t handle);

QbxStatus KifCreatePoolItem(KifDevice& device, PoolItemRecord& item);
QbxStatus KifUpdatePoolItem(KifDevice& device, uint32_t handle);

bool KifAllocLinearVideoMemory(KifDevice& device, LinearBlock& block);
// A block that any process may free. When AGP memory is full it is local, and its placement says so.
bool KifAllocSharedPoolBlock(KifDevice& device, LinearBlock& block);
bool KifFreeSurfaceByHandle(KifDevice& device, LinearBlock& block);

// A device of its own with its heap open, or null.
KifDevice* KifOpenPrivateDevice(HDC dc);
void KifClosePrivateDevice(KifDevice* device);

}  // namespace zrv::gl
