/*
 * Allocates, moves, shares and frees video and AGP memory through the driver's memory services,
 * and checks the results by status, address and pixel. SetUp boots the machine and opens the pool
 * that the helpers allocate from. Tests that draw acquire a command buffer with Prepare and submit
 * it with Update, then read the memory back through the processor's address or the screen.
 */
#include "common/gl_escape.h"
#include "tests/kernel/display/display_fixture.h"

namespace zrv::test {
namespace {

using enum MemoryService;

class MemoryServices : public DisplayTest {
 protected:
  void SetUp() override {
    Start();
    pool = OpenPool();
  }

  // Describes a block of plain bytes as a single row of 8-bit elements, so 64 bytes become a width
  // of 64 and a height of 1.
  static BlockAllocRequest Linear(uint32_t pool, uint32_t bytes, uint32_t flags = block_flags::kLocal) {
    return {.flags = flags, .heap = pool, .elementCode = 8, .width = bytes, .height = 1};
  }
  BlockReply Allocate(const BlockAllocRequest& request) {
    BlockReply reply;
    EXPECT_EQ(Memory(kAllocateBlock, request, &reply), KIF_STATUS_OK);
    return reply;
  }
  QbxStatus Ask(MemoryService service, const BlockReply& block) {
    BlockReply reply;
    // Names the fixture's pool even when called from another process, so there it presents a pool
    // and a block that the caller did not open.
    return Memory(service, BlockRequest{.heap = pool, .handle = block.handle}, &reply);
  }

  uint32_t pool = 0;
};

TEST_F(MemoryServices, TheEngineAndTheProcessorSeeOneBlockInEitherMemory) {
  const uint32_t client = CreateClient();
  for (uint32_t memory : {block_flags::kLocal, block_flags::kAgp}) {
    const BlockReply block = Allocate({.flags = memory, .heap = pool, .elementCode = 32, .width = 5, .height = 3});
    EXPECT_EQ(block.flags & (block_flags::kLocal | block_flags::kAnyAgp), memory);
    // The right and bottom edges are exclusive, so this rectangle is one pixel, the last of the
    // 5x3 block. A wrong pitch on either side would make the processor read a different place.
    SubmissionRecord fill = Prepare(client, FillPackets(block, {4, 2, 5, 3}, 0x12345678));
    ASSERT_EQ(Update(ZRV_PKT_QBX_SUBMIT_BUFFER, fill), KIF_STATUS_OK);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(block.cpuAddress.Get() + 2 * block.pitch)[4], 0x12345678u);
  }
}

TEST_F(MemoryServices, ARefusalSaysWhatToChange) {
  const uint32_t tooMuch = FreeMemory().localFreeBytes + 1;
  // Each request is meant to fail for one reason. The block of 0x10000 by 0x4000 elements of four
  // bytes takes 2^32 bytes, which wraps to 0 in 32 bits, so it must be refused as a bad argument
  // and not pass as tiny.
  const std::pair<BlockAllocRequest, QbxStatus> cases[] = {
      {Linear(pool, tooMuch), KIF_STATUS_NO_LOCAL_MEMORY},
      {Linear(pool, FreeMemory().agpFreeBytes + 1, block_flags::kAgp), KIF_STATUS_NO_AGP_MEMORY},
      {Linear(pool, 64, block_flags::kCompressedDepth), KIF_STATUS_NO_COMPRESSED_AREA},
      {Linear(pool, 64, block_flags::kHierarchicalDepth), KIF_STATUS_NO_HIERARCHICAL_AREA},
      {Linear(pool, 0), KIF_STATUS_BAD_ARGUMENT},
      {Linear(pool + 1, 64), KIF_STATUS_BAD_ARGUMENT},
      {{.heap = pool, .elementCode = 32, .width = 0x10000, .height = 0x4000}, KIF_STATUS_BAD_ARGUMENT},
      {{.heap = pool, .tiling = TilingMode{9}, .elementCode = 32, .width = 1, .height = 1}, KIF_STATUS_BAD_TILING},
  };
  for (const auto& [request, status] : cases) {
    BlockReply reply;
    EXPECT_EQ(Memory(kAllocateBlock, request, &reply), status);
  }
}

TEST_F(MemoryServices, AnotherProcessReachesOnlySharedBlocks) {
  const BlockReply own = Allocate(Linear(pool, 64));
  const BlockReply shared = Allocate(Linear(pool, 64, block_flags::kLocal | block_flags::kShared));
  InAnotherProcess([&] {
    EXPECT_EQ(Ask(kFreeBlock, own), KIF_STATUS_UNKNOWN_BLOCK);
    EXPECT_EQ(Ask(kFreeBlock, shared), KIF_STATUS_OK);
  });
  // The refused free left the private block intact, while the free of the shared one took effect
  // for its creator too.
  EXPECT_EQ(Ask(kQueryBlock, own), KIF_STATUS_OK);
  EXPECT_EQ(Ask(kQueryBlock, shared), KIF_STATUS_UNKNOWN_BLOCK);
}

TEST_F(MemoryServices, AModeChangeTakesBlocksOnlyWhenItNeedsTheirMemory) {
  const BlockReply small = Allocate(Linear(pool, 4096));
  ASSERT_EQ(machine->win32().ChangeMode(0, {800, 600, 32, 60}), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Ask(kQueryBlock, small), KIF_STATUS_OK);

  // Takes the largest free range, rounded down to a multiple of 4096, so the next mode cannot find
  // its extra memory without evicting blocks. At 32 bits, 1024x768 needs at least 3145728 bytes
  // against 1920000 for 800x600.
  const BlockReply rest = Allocate(Linear(pool, FreeMemory().localLargestBlock & ~4095u));
  ASSERT_EQ(machine->win32().ChangeMode(0, {1024, 768, 32, 60}), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Ask(kQueryBlock, small), KIF_STATUS_BLOCK_LOST);
  // The big block no longer fits beside the larger screen, but the small one does. Moving it back
  // makes its handle usable again.
  EXPECT_EQ(Ask(kMoveBlock, rest), KIF_STATUS_NO_LOCAL_MEMORY);
  EXPECT_EQ(Ask(kMoveBlock, small), KIF_STATUS_OK);
  EXPECT_EQ(Ask(kQueryBlock, small), KIF_STATUS_OK);
}

TEST_F(MemoryServices, TheEngineWritesLockedApplicationMemory) {
  std::vector<uint32_t> pixels(3000);
  PoolItemRecord item{.access = PoolItemRecord::kEngineWrites,
                      .heap = pool,
                      .address = reinterpret_cast<uintptr_t>(pixels.data()),
                      .bytes = 3000 * sizeof(uint32_t)};
  ASSERT_EQ(Update(FindMemoryService(kCreatePoolItem)->packet, item), KIF_STATUS_OK);
  // Three lines of 1000 pixels at a pitch of 4000 bytes cover exactly the 12000 bytes of the
  // vector.
  SubmissionRecord fill =
      Prepare(CreateClient(), FillPackets({.pitch = 4000, .gpuAddress = item.gpuAddress}, {0, 0, 1000, 3}, 77));
  ASSERT_EQ(Update(ZRV_PKT_QBX_SUBMIT_BUFFER, fill), KIF_STATUS_OK);

  // The pixels are read only after this call. It also uses up the item, so the same call a second
  // time finds nothing.
  EXPECT_EQ(Memory(kUpdatePoolItem, item), KIF_STATUS_OK);
  EXPECT_THAT(pixels, testing::Each(77u));
  EXPECT_EQ(Memory(kUpdatePoolItem, item), KIF_STATUS_UNKNOWN_BLOCK);
}

// Each command buffer takes the highest range of memory that fits, also once a block above it is given back.
TEST_F(MemoryServices, ACommandBufferTakesTheHighestRangeThatFits) {
  const uint32_t client = CreateClient();
  const auto runBuffer = [&] {
    SubmissionRecord record = Prepare(client, FillPackets(Primary(), {0, 0, 8, 8}, 0xFF));
    // Read before the submission, which overwrites the record with its reply.
    const uint32_t address = record.gpuAddress;
    EXPECT_EQ(Update(ZRV_PKT_QBX_SUBMIT_BUFFER, record), KIF_STATUS_OK);
    return address;
  };
  const BlockReply high = Allocate(Linear(pool, 0x40000, block_flags::kAgp));
  const BlockReply low = Allocate(Linear(pool, 0x1000, block_flags::kAgp));
  ASSERT_LT(low.gpuAddress, high.gpuAddress);

  const uint32_t first = runBuffer();
  EXPECT_LT(first, low.gpuAddress);
  EXPECT_EQ(runBuffer(), first) << "the range that the engine is done with is the highest that fits";

  // Once the block above is given back, its range is the highest that fits.
  ASSERT_EQ(Ask(kFreeBlock, high), KIF_STATUS_OK);
  const uint32_t second = runBuffer();
  // The buffer sits above the start of the freed 0x40000 bytes, since it is placed at the upper
  // end of the range and not at its beginning.
  EXPECT_GT(second, high.gpuAddress);
  EXPECT_EQ(runBuffer(), second);
}

TEST_F(MemoryServices, AProcessThatDiesLeavesNothingBehind) {
  // Measured before the other process exists, so all that it allocates must be returned for the
  // totals to match.
  const FreeMemoryReply before = FreeMemory();
  sim::Process& process = InAnotherProcess([&] {
    const BlockReply back = Allocate(Linear(OpenPool(), 640 * 480 * 4));
    SharedBuffersReply buffers;
    EXPECT_EQ(Packet(ZRV_PKT_CREATE_SHARED_BUFFERS, {}, &buffers, sizeof buffers), kPacketOk);

    EXPECT_EQ(Packet(ZRV_PKT_SET_ENGINE_STATE, Pack(EngineStateRecord{.value = 1})), kPacketOk);
    std::vector<uint32_t> words = FillPackets({.pitch = 2560, .gpuAddress = back.gpuAddress}, {0, 0, 640, 480}, 0xFF);
    // Adds a flip to the filled block, given as an offset from the primary surface.
    words.insert(words.end(), {0x89, back.gpuAddress - Primary().gpuAddress});
    SubmissionRecord flip = Prepare(CreateClient(), words);
    EXPECT_EQ(Update(ZRV_PKT_QBX_SUBMIT_BUFFER, flip), KIF_STATUS_OK);
  });
  // Shows that the flip took effect. Otherwise the check after the kill would pass without the
  // screen ever having left the primary surface.
  ASSERT_EQ(Pixel(0, 0), 0xFFu);
  process.Kill();

  EXPECT_NE(Pixel(0, 0), 0xFFu);
  EXPECT_EQ(FreeMemory().localFreeBytes, before.localFreeBytes);
  EXPECT_EQ(FreeMemory().agpFreeBytes, before.agpFreeBytes);
}

}  // namespace
}  // namespace zrv::test
