// QBX's fifteen memory services: blocks of local and AGP memory, and application memory locked for the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/address32.h"
#include "common/qbx.h"

namespace zrv {

enum class MemoryService : uint32_t {
  kOpenPool = 1,
  kClosePool = 2,  // Frees the pool's blocks and items.
  kAllocateBlock = 3,
  kFreeBlock = 4,
  kQueryBlock = 5,
  kSetBlockSurface = 6,  // Adds a tile-status area to a block.
  kMoveBlock = 7,        // Makes a block resident again.
  kSetBlockLayout = 8,   // From here until kFlushBlock the processor sees a tiled block as linear.
  kFlushBlock = 9,
  kHeapInformation = 10,
  kReserved = 11,
  kClearBlockSurface = 12,
  kCreatePoolItem = 13,  // Locks application memory.
  kUpdatePoolItem = 14,  // Unlocks it.
  kFreeMemory = 15,      // Reports what is free.
};

enum class TilingMode : uint32_t {
  kUnspecified = 0,  // Linear.
  kLinear = 1,
  kMacro = 2,
  kMicro = 3,
  kMacroMicro = 4,
  kDepth16 = 5,
  kDepth32 = 6,
  kSquareMicro = 7,
  kMacroSquareMicro = 8,
};

// The flags of BlockAllocRequest and BlockReply.
namespace block_flags {
inline constexpr uint32_t kLocal = 0x1;  // A request may name several memories; a reply names the one it got.
inline constexpr uint32_t kAgp = 0x2;
inline constexpr uint32_t kAgpWriteCombined = 0x4;
inline constexpr uint32_t kAgpCached = 0x8;
inline constexpr uint32_t kAnyAgp = kAgp | kAgpWriteCombined | kAgpCached;
inline constexpr uint32_t kMapped = 0x20;
inline constexpr uint32_t kRenderTarget = 0x40;
inline constexpr uint32_t kShared = 0x100;  // Any client may query and free it.
inline constexpr uint32_t kUsageData = 0x600;
inline constexpr uint32_t kUsageDepth = 0x800;
inline constexpr uint32_t kUsageColour = 0xC00;
inline constexpr uint32_t kPersistent = 0x10000;
inline constexpr uint32_t kCompressedPlanes = 0x40000;  // Request.
inline constexpr uint32_t kSeenLinear = 0x40000;        // Reply: the processor sees it as linear whatever its tiling.
inline constexpr uint32_t kFastClearArea = 0x80000;
inline constexpr uint32_t kCompressedDepth = 0x100000;
inline constexpr uint32_t kHierarchicalDepth = 0x200000;
inline constexpr uint32_t kProcessorReads = 0x400000;  // Request.
inline constexpr uint32_t kRgb565 = 0x400000;          // Reply, for a 16-bit primary surface.
inline constexpr uint32_t kDisplayable = 0x4000000;
inline constexpr uint32_t kHasBankParameter = 0x8000000;
inline constexpr uint32_t kSeparateArea = 0x40000000;  // MemoryService::kSetBlockSurface.
inline constexpr uint32_t kTiledView = 0x80000000;     // Asks for kSeenLinear.
}  // namespace block_flags

// An element code describes a block's pixels. 8, 16, 32, 64 and 128 stand for that many bits.
inline constexpr uint32_t kElementCode4x16 = 26;
inline constexpr uint32_t kElementCode4x32 = 35;

// 0 for a code that names no whole pixel.
constexpr uint32_t ElementBits(uint32_t code) {
  constexpr std::array<uint8_t, 66> kBits = {1,  1,   8,  16, 16,  16, 32, 32, 8,  8,  16, 16, 16, 0,  32, 16, 16,
                                             32, 4,   8,  8,  0,   32, 32, 16, 32, 64, 16, 32, 64, 16, 32, 32, 32,
                                             64, 128, 32, 64, 128, 8,  16, 16, 32, 8,  8,  16, 16, 16, 32, 8,  32,
                                             4,  8,   8,  0,  0,   0,  0,  0,  0,  0,  0,  0,  0,  64, 0};
  constexpr uint32_t kWidest = 128;
  if (code == kWidest) return kWidest;
  return code < kBits.size() ? kBits[code] : 0;
}

// Request and reply of kOpenPool; request of kClosePool.
struct QbxPoolRecord {
  static constexpr uint32_t kOpenShared = 0x122;
  static constexpr uint32_t kOpenPrivate = 0x222;

  uint32_t size = sizeof(QbxPoolRecord);
  uint32_t flags = 0;
  uint32_t heap = 0;  // Never 0 for an open pool.
  std::array<uint32_t, 5> reserved{};
};
static_assert(sizeof(QbxPoolRecord) == 32);

struct BlockAllocRequest {
  uint32_t size = sizeof(BlockAllocRequest);
  uint32_t flags = 0;
  uint32_t heap = 0;
  uint32_t formatCode = 0;
  TilingMode tiling = TilingMode::kUnspecified;
  uint32_t elementCode = 0;
  uint32_t width = 0;  // In elements.
  uint32_t height = 0;
  // Each of the four granularities may be 0, which leaves it to the driver.
  uint32_t rowAlignment = 0;  // Bytes.
  uint32_t heightGranularity = 0;
  uint32_t blockAlignment = 0;  // Bytes.
  uint32_t widthGranularity = 0;
  // Hints on where in a memory page the surface should begin. They change neither its size nor its addresses' meaning.
  uint32_t xOffset = 0;
  uint32_t yOffset = 0;
  uint32_t bankParameter = 0;
  std::array<uint32_t, 5> reserved{};
};
static_assert(sizeof(BlockAllocRequest) == 80);

inline constexpr uint32_t kPrimarySurfaceHandle = 0;

// Request of services 4 to 9 and 12.
struct BlockRequest {
  static constexpr uint32_t kFreeNow = 0x4;
  static constexpr uint32_t kFreeAfterTimestamp = 0x8;

  uint32_t size = sizeof(BlockRequest);
  uint32_t flags = 0;  // kFreeBlock: one of the above. kSetBlockSurface: block_flags.
  uint32_t heap = 0;   // 0 for kSetBlockLayout and kFlushBlock.
  uint32_t handle = 0;
  WireTimestamp timestamp{};
  uint32_t placement = 0;  // kFreeBlock: where the client believes the block to be.
  uint32_t areaPitch = 0;  // kSetBlockSurface: the bytes and rows that the area is to cover.
  uint32_t areaHeight = 0;
  std::array<uint32_t, 3> reserved{};
};
static_assert(sizeof(BlockRequest) == 48);

// Describes tiles of a block, in the chip's own memory.
struct TileStatusArea {
  uint32_t offset = 0;
  uint32_t bytes = 0;
  uint32_t pitch = 0;  // The pitch in pixels of the surface that it is laid out for.
};

struct BlockReply {
  uint32_t size = sizeof(BlockReply);
  uint32_t flags = 0;
  uint32_t handle = 0;  // Not reused, so that a stale one is harmless.
  Address32<std::byte> cpuAddress{};
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pitch = 0;  // Bytes.
  uint32_t elementCode = 0;
  TilingMode tiling = TilingMode::kUnspecified;  // What was granted, which may be less than was asked.
  uint32_t bytes = 0;
  uint32_t formatCode = 0;
  uint32_t gpuAddress = 0;
  TileStatusArea compressed{};    // With kFastClearArea or kCompressedDepth.
  TileStatusArea hierarchical{};  // With kHierarchicalDepth.
  std::array<uint32_t, 18> reserved{};
};
static_assert(sizeof(BlockReply) == 144 && offsetof(BlockReply, gpuAddress) == 44);

// Reply of ZRV_PKT_CREATE_SHARED_BUFFERS: screen-sized, kShared blocks. The first has 16 bits per pixel, the others 8.
using SharedBuffersReply = std::array<BlockReply, 3>;
static_assert(sizeof(SharedBuffersReply) == 432);

struct HeapInformationReply {
  uint32_t size = sizeof(HeapInformationReply);
  uint32_t flags = 0;
  uint32_t localBytes = 0;
  std::array<uint32_t, 2> reserved3{};
  uint32_t localFreeBytes = 0;
  std::array<uint32_t, 29> reserved6{};
  uint32_t mappedLocalBytes = 0;
  std::array<uint32_t, 12> reserved36{};
  uint32_t agpBytes = 0;  // 0: the heap gives no AGP blocks.
  std::array<uint32_t, 19> reserved49{};
};
static_assert(sizeof(HeapInformationReply) == 272 && offsetof(HeapInformationReply, mappedLocalBytes) == 35 * 4 &&
              offsetof(HeapInformationReply, agpBytes) == 48 * 4);

// Request and reply of kCreatePoolItem; request of kUpdatePoolItem.
struct PoolItemRecord {
  static constexpr uint32_t kEngineReads = 0x1;
  static constexpr uint32_t kEngineWrites = 0x2;
  static constexpr uint32_t kEngineReadsAndWrites = 0x4;

  uint32_t size = sizeof(PoolItemRecord);
  uint32_t access = 0;
  uint32_t heap = 0;
  uint32_t handle = 0;  // Out of kCreatePoolItem, into kUpdatePoolItem.
  uint64_t address = 0;
  uint32_t bytes = 0;
  uint32_t gpuAddress = 0;  // Out: where the engine sees `address`.
};
static_assert(sizeof(PoolItemRecord) == 32);

struct FreeMemoryRequest {
  uint32_t size = sizeof(FreeMemoryRequest);
  uint32_t flags = 0;
  uint32_t heap = 0;
  uint32_t reserved = 0;
};
static_assert(sizeof(FreeMemoryRequest) == 16);

struct FreeMemoryReply {
  uint32_t size = sizeof(FreeMemoryReply);
  uint32_t localFreeBytes = 0;
  uint32_t localLargestBlock = 0;
  uint32_t agpFreeBytes = 0;
  uint32_t agpLargestBlock = 0;
  std::array<uint32_t, 16> reserved{};
};
static_assert(sizeof(FreeMemoryReply) == 84);

// Service 11 is reserved. Its records keep their lengths, but the display driver does not serve it.
struct ReservedServiceRequest {
  std::array<uint32_t, 11> words{};
};
static_assert(sizeof(ReservedServiceRequest) == 44);

struct ReservedServiceReply {
  std::array<uint32_t, 10> words{};
};
static_assert(sizeof(ReservedServiceReply) == 40);

struct MemoryServiceInfo {
  uint32_t packet;
  uint32_t requestBytes;
  uint32_t replyBytes;
};

// Row n - 1 describes service n.
inline constexpr std::array<MemoryServiceInfo, 15> kMemoryServices = {{
    {0x600400, sizeof(QbxPoolRecord), sizeof(QbxPoolRecord)},
    {0x600401, sizeof(QbxPoolRecord), 0},
    {0x600402, sizeof(BlockAllocRequest), sizeof(BlockReply)},
    {0x600403, sizeof(BlockRequest), 0},
    {0x600404, sizeof(BlockRequest), sizeof(BlockReply)},
    {0x600405, sizeof(BlockRequest), sizeof(BlockReply)},
    {0x600406, sizeof(BlockRequest), sizeof(BlockReply)},
    {0x600407, sizeof(BlockRequest), 0},
    {0x600408, sizeof(BlockRequest), 0},
    {0x600409, 0, sizeof(HeapInformationReply)},
    {0x60040A, sizeof(ReservedServiceRequest), sizeof(ReservedServiceReply)},
    {0x60040D, sizeof(BlockRequest), 0},
    {0x60040B, sizeof(PoolItemRecord), sizeof(PoolItemRecord)},
    {0x60040C, sizeof(PoolItemRecord), 0},
    {0x60040E, sizeof(FreeMemoryRequest), sizeof(FreeMemoryReply)},
}};

// Null for a number that names no service.
constexpr const MemoryServiceInfo* FindMemoryService(MemoryService service) {
  const uint32_t row = static_cast<uint32_t>(service) - 1;
  return row < kMemoryServices.size() ? &kMemoryServices[row] : nullptr;
}

}  // namespace zrv
