// The blocks of local and AGP memory that clients hold, by handle.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/qbx_memory.h"
#include "kernel/display/object_list.h"
#include "kernel/display/qbx/heap.h"

namespace zrv::disp {

// Every surface is linear. One that was asked for with tiling still gets the pitch and rows of whole tiles.
struct SurfaceLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t elementCode = 0;
  uint32_t formatCode = 0;
  uint32_t pitch = 0;
  uint32_t bytes = 0;
  uint32_t alignment = 0;
};

// Nothing for a request that is malformed or whose size does not fit 32 bits.
std::optional<SurfaceLayout> LayOutSurface(const BlockAllocRequest& request);

struct Block {
  // The shared screen-sized buffers belong to the driver.
  static constexpr uint32_t kNoPool = 0;

  uint32_t handle;
  uint32_t pool;
  uint32_t flags;  // As requested.
  SurfaceLayout layout;
  Heap::Range memory;  // Empty while the block is lost.
};

class BlockTable {
 public:
  BlockTable(Heap& local, Heap& system) : local_(local), system_(system) {}

  // Answers the block, or why there is none.
  Block* Create(uint32_t handle, uint32_t pool, const BlockAllocRequest& request, QbxStatus& status);
  Block* Find(uint32_t handle) const { return Bucket(handle).Find(&Block::handle, handle); }
  void Destroy(const Block& block) { Bucket(block.handle).Remove(block); }
  void DestroyPool(uint32_t pool);

  // Gives a block without memory the first of the memories that it asked for that has room.
  QbxStatus Place(Block& block);
  // The blocks stay, so that their owners learn what has happened.
  void LoseLocalMemory();

 private:
  ObjectList<Block>& Bucket(uint32_t handle) const { return buckets_[handle % buckets_.size()]; }

  Heap& local_;
  Heap& system_;
  mutable std::array<ObjectList<Block>, 127> buckets_;
};

}  // namespace zrv::disp
