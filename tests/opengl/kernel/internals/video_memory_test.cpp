/*
 * Tests how the driver hands out video memory, from the records in a section shared between
 * processes up to the blocks and stream chunks cut from larger allocations. The fixture makes a
 * context and a small heap whose callbacks lead back to plain test objects, so a test can see
 * which object lost its memory. Most scenarios first fill local memory to a known remainder, which
 * forces the next allocation to evict, fail or go elsewhere. Others change the display mode or
 * hold the command processor to take memory away or keep it busy.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "opengl/kernel/device/block_list.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/fence.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/device/shared_section.h"
#include "opengl/kernel/device/stream_chunks.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/device.h"
#include "opengl/state/linear_block.h"
#include "platform/win32/win32.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

constexpr uint32_t kMegabyte = 1 << 20;

// Stands in for whatever owns memory in a heap, such as a texture. The heap knows it by its
// address alone, so it must stay in place while it has a record.
struct Object {
  VideoMemoryRecord* record = nullptr;
  int evictions = 0;

  bool HasMemory() const { return record != nullptr && record->HasMemory(); }
};

Object& ObjectOf(void* key) { return *static_cast<Object*>(key); }

// The key is the address of an Object. Evict merely counts, so the object keeps its record after
// losing the memory, and HasMemory tells the two states apart.
constexpr VideoHeapDescriptor kHeap{
    .Evict = [](GlContext&, void* key) { ++ObjectOf(key).evictions; },
    .FindRecord = [](void* key) { return ObjectOf(key).record; },
    .Bind = [](void* key, VideoMemoryRecord* record) { ObjectOf(key).record = record; },
};

class VideoMemory : public DriverTest {
 protected:
  void SetUp() override {
    Start();
    ctx = &CreateContext();
    ctx->commands->DrawSurfaceValid = ctx->commands->BufferSurfaceValid = true;
  }

  bool Allocate(Object& object, uint32_t bytes = kMegabyte) {
    return KifAllocVideoMemory(*ctx, kHeap, bytes, {.local = true}, &object);
  }

  // A new allocation is pinned and so cannot be evicted. The use count is set before the pin goes,
  // because eviction prefers records whose count is 0.
  void AllocateUnpinned(Object& object, uint32_t inUse, FenceRecord* fence = nullptr) {
    ASSERT_TRUE(Allocate(object));
    object.record->inUse = inUse;
    KifUnpinVideoMemory(*object.record, fence);
  }

  // Puts two words into the command buffer without submitting them, so that there is unsubmitted
  // work for a fence or a flush.
  void Draw() {
    for (int i = 0; i < 2; ++i) *ctx->cursor->CommandWritePointer++ = 0x80000000;
  }

  // The section as another process sees it.
  static std::span<int32_t> OpenSection() {
    // The name leads to the section that the driver has already made, whose size and contents stay
    // as they are. The view keeps the section alive after its handle is closed, so each caller has
    // to unmap it. The span covers the first megabyte, 262144 words.
    const HANDLE section =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_RESERVE, 0, 0x400000, "ZRVSHM");
    void* view = MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    CloseHandle(section);
    return {static_cast<int32_t*>(view), kMegabyte / 4};
  }

  GlContext* ctx = nullptr;
  std::array<Object, 4> objects;
};

TEST_F(VideoMemory, TheSectionIsEmptyAgainWhateverOrderItsRecordsGoIn) {
  const std::span<int32_t> section = OpenSection();
  EXPECT_THAT(section.first(4), ElementsAre(-1, -1, -1, 0xFFFF0));

  std::vector<VideoMemoryRecord*> records;
  while (VideoMemoryRecord* record = KifCreateMemoryRecord(*ctx, nullptr, nullptr, nullptr)) records.push_back(record);
  // Creation goes on until the section is full, and then an allocation fails too, because it needs
  // a record of its own.
  ASSERT_EQ(records.size(), 16383u);
  EXPECT_FALSE(Allocate(objects[0]));

  // A slot with no free neighbour can be used again.
  KifDestroyMemoryRecord(*ctx, *records[100]);
  EXPECT_EQ(KifCreateMemoryRecord(*ctx, nullptr, nullptr, nullptr), records[100]);

  // Only the first 500 go in random order, the rest in the order of their creation. The header
  // must still end as it began, which takes the merging of the freed slots into one.
  std::shuffle(records.begin(), records.begin() + 500, std::mt19937(1));
  for (VideoMemoryRecord* record : records) KifDestroyMemoryRecord(*ctx, *record);
  EXPECT_THAT(section.first(4), ElementsAre(-1, -1, -1, 0xFFFF0));
  UnmapViewOfFile(section.data());
}

TEST_F(VideoMemory, GarbageInTheSectionIsNeverFollowedOutOfIt) {
  const std::span<int32_t> section = OpenSection();
  // Leaves no local memory free. The test has no expectations about results: it passes if none of
  // the calls below crashes or hangs on the damaged links.
  FillLocalMemory();
  std::mt19937 random(2);
  for (int round = 0; round < 50; ++round) {
    // Offsets near the ends of the section, plausible ones that make loops, and wild ones.
    const std::array<int32_t, 7> values{0xFFFC0, 0xFFFC8, 0xFFF88, 0x100008, 8, -64, static_cast<int32_t>(random())};
    // The first four words are the section's header, and the last 64 words lie at the end of the
    // megabyte. A null record is a fair outcome here, so the calls that need one are skipped.
    for (std::span<int32_t> part : {section.first(4), section.last(64)}) {
      for (int32_t& word : part) word = values[random() % values.size()];
    }
    if (VideoMemoryRecord* record = KifCreateMemoryRecord(*ctx, nullptr, nullptr, nullptr)) {
      KifEvictContextVideoMemory(*ctx);
      KifDestroyMemoryRecord(*ctx, *record);
    }
  }
  UnmapViewOfFile(section.data());
}

TEST_F(VideoMemory, UnusedMemoryIsEvictedFirstThenTheOldestAndNeverAPinnedBlock) {
  auto& [pinned, oldest, newer, unused] = objects;
  // Room for exactly four blocks of a megabyte, which the four objects then take. From there on a
  // further block has to push one out.
  FillLocalMemory(4 * kMegabyte);
  ASSERT_TRUE(Allocate(pinned));
  AllocateUnpinned(oldest, 1);
  AllocateUnpinned(newer, 1);
  AllocateUnpinned(unused, 0);

  const auto evictions = [&] {
    return std::array{pinned.evictions, oldest.evictions, newer.evictions, unused.evictions};
  };
  std::array<Object, 4> more;
  // The first goes to the place of `unused`, though that is the youngest, as its use count is 0.
  // The next two displace `oldest` and `newer`. For the fourth only pinned blocks are left, the
  // three new ones among them, so it fails.
  EXPECT_TRUE(Allocate(more[0]));
  EXPECT_THAT(evictions(), ElementsAre(0, 0, 0, 1));
  EXPECT_TRUE(Allocate(more[1]));
  EXPECT_THAT(evictions(), ElementsAre(0, 1, 0, 1));
  EXPECT_TRUE(Allocate(more[2]));
  EXPECT_FALSE(Allocate(more[3]));
  EXPECT_THAT(evictions(), ElementsAre(0, 1, 1, 1));

  // Freeing does not override a pin either: the record keeps its memory.
  KifFreeVideoMemory(*ctx, *pinned.record);
  EXPECT_TRUE(pinned.HasMemory());
  for (Object& object : more) {
    if (object.record != nullptr) KifDestroyMemoryRecord(*ctx, *object.record);
  }
}

TEST_F(VideoMemory, AnotherProcesssBlockIsEvictedOnlyWhileItIsNotPinned) {
  FillLocalMemory(kMegabyte);
  // The oldest record is that of a process that has died; evicting it frees nothing.
  VideoMemoryRecord* stale = ctx->videoMemory->mapping->section.AddRecord();
  stale->size = kMegabyte;
  stale->handle = 0xDEAD;
  stale->inUse = 1;
  stale->state = VideoMemoryRecord::kOnePin;
  VideoMemoryRecord* theirs = ctx->videoMemory->mapping->section.AddRecord();
  sim::Process& other = machine().CreateProcess();
  other.Run([&] {
    // The block is allocated through a device of the other process and uses up the one megabyte
    // left. The record is then filled in by hand, as that process's driver would leave it.
    KifDevice* device = KifOpenPrivateDevice(OwnedDc(KifCreateDisplayDc()).Get());
    LinearBlock block{.size = kMegabyte};
    ASSERT_TRUE(KifAllocSharedPoolBlock(*device, block));
    theirs->ownerProcess = GetCurrentProcessId();
    theirs->size = block.size;
    theirs->handle = block.handle;
    theirs->inUse = 1;
    theirs->state = VideoMemoryRecord::kOnePin;
  });

  // Both records have a pin, so nothing can make room. With the states set to 0 the same request
  // evicts them and succeeds.
  EXPECT_FALSE(Allocate(objects[0]));
  stale->state = theirs->state = 0;
  EXPECT_TRUE(Allocate(objects[0]));
  EXPECT_FALSE(theirs->HasMemory());
  EXPECT_EQ(objects[0].evictions, 0);
  other.Kill();
}

TEST_F(VideoMemory, MemoryThatUnsubmittedDrawingUsesIsEvictedOnlyAfterTheCardHasRunIt) {
  FillLocalMemory(kMegabyte);
  Draw();
  // The fence stands for the words just drawn, which have not been submitted. It therefore counts
  // as pending, and the wait for idle memory reports failure.
  AllocateUnpinned(objects[0], 1, KifCurrentFence(*ctx));
  EXPECT_TRUE(KifHasPendingFence(*objects[0].record, ctx));
  EXPECT_FALSE(KifWaitVideoMemoryIdle(*ctx, objects[0].record));

  sent.clear();
  EXPECT_TRUE(Allocate(objects[1]));
  EXPECT_EQ(executed.size(), 1u);
  // The eviction has to submit the buffer, wait for the card and only then free the block, or the
  // card could still use memory given to someone else. If no wait was sent, the left search ends
  // at the end of the list and the comparison fails.
  const std::vector<uint32_t> functions = SentFunctions();
  EXPECT_LT(std::ranges::find(functions, ZRV_PKT_QBX_WAIT_TIMESTAMP_ALT),
            std::ranges::find(functions, PacketOf(MemoryService::kFreeBlock)));
}

TEST_F(VideoMemory, ARecordKeepsTheLatestFenceOfEachOwner) {
  const int first = 1;
  const int second = 2;
  const std::array fences{KifCreateFence(&first), KifCreateFence(&second), KifCreateFence(&first)};
  ASSERT_TRUE(Allocate(objects[0]));
  // Creation gives a fence one reference and attaching adds another. The third fence has the same
  // owner as the first and displaces it, so the counts go from 1, 1, 1 to 1, 2, 2. Destroying the
  // record drops its two references and leaves the test's own.
  for (FenceRecord* fence : fences) KifAttachFence(*objects[0].record, fence);
  EXPECT_THAT((std::array{fences[0]->refCount, fences[1]->refCount, fences[2]->refCount}), ElementsAre(1, 2, 2));

  KifDestroyMemoryRecord(*ctx, *objects[0].record);
  for (FenceRecord* fence : fences) {
    EXPECT_EQ(fence->refCount, 1);
    KifReleaseFence(fence);
  }
}

TEST_F(VideoMemory, SharedObjectsKeepTheirMemoryWhenTheContextThatMadeThemGoes) {
  ASSERT_TRUE(Allocate(objects[0]));
  const DHGLRC maker = ctx->handle->id;
  const DHGLRC heir = CreateContext().handle->id;
  ASSERT_TRUE(DrvShareLists(maker, heir));
  // The shared objects now belong to both contexts, so they outlive the first. `ctx` still points
  // to that one and must not be used from here on. Deleting the second context takes the record
  // away from the object.
  DrvDeleteContext(maker);
  EXPECT_TRUE(objects[0].HasMemory());
  DrvDeleteContext(heir);
  EXPECT_EQ(objects[0].record, nullptr);
}

TEST_F(VideoMemory, ABlockThatAModeChangeTookCanBeRestored) {
  ASSERT_TRUE(Allocate(objects[0]));
  VideoMemoryRecord& record = *objects[0].record;
  EXPECT_FALSE(KifIsVideoMemoryNotResident(*ctx, record));
  // With no spare room, the larger mode has to take memory from existing blocks.
  FillLocalMemory();
  ASSERT_EQ(machine().win32().ChangeMode(0, {1280, 1024}), DISP_CHANGE_SUCCESSFUL);
  EXPECT_TRUE(KifIsVideoMemoryNotResident(*ctx, record));

  KifRestoreVideoMemory(*ctx, record);
  BlockReply block;
  // Asks the display driver where the block is now, since restoring may have moved it; the record
  // must hold the new address.
  ASSERT_EQ(KifQuerySurfaceMemory(*ctx->device, record.handle, block), KIF_STATUS_OK);
  EXPECT_EQ(record.gpuAddress, block.gpuAddress);
}

TEST_F(VideoMemory, AChunkThatAModeChangeTookHandsOutNoMoreBlocks) {
  SubBlock before, after;
  ASSERT_TRUE(KifAllocContextBlock(*ctx, before, 1024, kBlockLocal));
  FillLocalMemory();
  ASSERT_EQ(machine().win32().ChangeMode(0, {1280, 1024}), DISP_CHANGE_SUCCESSFUL);
  ASSERT_TRUE(KifAllocContextBlock(*ctx, after, 1024, kBlockLocal));
  // A block of 1024 bytes leaves plenty of its chunk free, so it is the loss of the chunk and not
  // a lack of room that sends the second block elsewhere.
  EXPECT_NE(after.chunk, before.chunk);
}

TEST_F(VideoMemory, BlocksNeverOverlapAndTheirChunksGoWithTheLastOfThem) {
  const uint32_t before = FreeLocalBytes(*ctx->device);
  BlockList list;
  std::vector<SubBlock> live;
  std::mt19937 random(3);
  for (int step = 0; step < 600; ++step) {
    // Three steps in five allocate, so the list grows while blocks of 1 to 40000 bytes come and
    // go. The seed is fixed, which makes a failure repeatable.
    if (live.empty() || random() % 5 < 3) {
      SubBlock block;
      ASSERT_TRUE(KifAllocFromBlockList(*ctx, block, 1 + random() % 40000, kBlockLocal, list));
      for (const SubBlock& other : live) {
        ASSERT_TRUE(block.gpuAddress >= other.gpuAddress + other.size ||
                    other.gpuAddress >= block.gpuAddress + block.size);
      }
      live.push_back(block);
    } else {
      // Moving the chosen block to the back makes the order of the frees random. It also shows
      // that a block can be copied about, as the list does not know it by the address of its
      // SubBlock.
      std::swap(live[random() % live.size()], live.back());
      KifFreeBlock(*ctx, live.back());
      live.pop_back();
    }
  }
  for (SubBlock& block : live) KifFreeBlock(*ctx, block);
  // No empty chunk may stay behind: the list has no head, and the free memory is back at its first
  // value.
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(FreeLocalBytes(*ctx->device), before);
}

TEST_F(VideoMemory, FreedNeighboursMergeInAnyOrderAndScatteredSpaceMakesANewChunk) {
  constexpr uint32_t kQuarter = 0x8000;
  std::array<int, 3> order{0, 1, 2};
  do {
    BlockList list;
    std::array<SubBlock, 4> blocks;
    for (SubBlock& block : blocks) ASSERT_TRUE(KifAllocFromBlockList(*ctx, block, kQuarter, kBlockLocal, list));
    // Four blocks of 32 KB share one chunk. The last stays allocated throughout, which keeps the
    // chunk alive while the other three are freed around it.
    const SubBlock first = blocks[0];
    ASSERT_EQ(blocks[3].chunk, first.chunk);

    SubBlock block;
    KifFreeBlock(*ctx, blocks[order[0]]);
    KifFreeBlock(*ctx, blocks[order[1]]);
    ASSERT_TRUE(KifAllocFromBlockList(*ctx, block, 2 * kQuarter, kBlockLocal, list));
    // 64 KB fit into the old chunk only if the two freed blocks are neighbours. If the middle
    // block, number 1, is the one left, the space is two separate holes of 32 KB and a new chunk
    // is made.
    EXPECT_EQ(block.chunk == first.chunk, order[2] != 1);
    KifFreeBlock(*ctx, block);

    // Now all three are free and must have merged into 96 KB that begin where the first block did.
    KifFreeBlock(*ctx, blocks[order[2]]);
    ASSERT_TRUE(KifAllocFromBlockList(*ctx, block, 3 * kQuarter, kBlockLocal, list));
    EXPECT_EQ(block.gpuAddress, first.gpuAddress);
    KifFreeBlockList(*ctx, list);
  } while (std::ranges::next_permutation(order).found);
}

TEST_F(VideoMemory, AChunkIsAsLargeAsItsRequestAndGoesWhereThereIsRoom) {
  const uint32_t before = FreeLocalBytes(*ctx->device);
  SubBlock large, small;
  ASSERT_TRUE(KifAllocContextBlock(*ctx, large, 200 << 10));
  // The chunk takes 204800 bytes, just the size of the request, so it has no rest from which the
  // small block below could come.
  EXPECT_EQ(before - FreeLocalBytes(*ctx->device), 200u << 10);

  FillLocalMemory();
  // A request for local memory alone fails when there is none; without that restriction it falls
  // back to AGP memory.
  EXPECT_FALSE(KifAllocContextBlock(*ctx, small, 1024, kBlockLocal));
  ASSERT_TRUE(KifAllocContextBlock(*ctx, small, 1024));
  EXPECT_EQ(small.kind, kBlockAgp);
}

TEST_F(VideoMemory, AStreamChunkIsReusedOnlyOnceTheCardHasPassedItAndFreedWhenItStaysIdle) {
  const StreamGrant first = KifAllocStreamElements(*ctx, 32, 3000);
  // 3000 elements of 32 bytes were asked for, but a grant can be smaller: 2048 of them make 64 KB.
  // The caller has to go by the returned count.
  EXPECT_EQ(first.count, 2048u);
  EXPECT_TRUE(first.nearlyFull);
  const StreamGrant second = KifAllocStreamElements(*ctx, 12, 3);
  EXPECT_EQ(second.gpuAddress, first.gpuAddress + 2048 * 32);
  EXPECT_FALSE(second.nearlyFull);
  // Three elements of 12 bytes take 36 bytes, yet the next grant starts 64 bytes on.
  EXPECT_EQ(KifAllocStreamElements(*ctx, 4, 1).gpuAddress, second.gpuAddress + 64);

  // While the command processor is held, the submitted buffer stays unfinished, so its chunk
  // cannot be used again and a second one is made.
  machine().adapter().commandProcessor().Hold(true);
  Draw();
  KifFlushCommandBuffer(*ctx);
  EXPECT_NE(KifAllocStreamElements(*ctx, 4, 1).gpuAddress, first.gpuAddress);
  machine().adapter().commandProcessor().Hold(false);
  KifWaitForLastSubmission(*ctx);

  // Both chunks survive nine idle flushes and go with the tenth. An allocation in between would
  // start the idling anew.
  for (int flush = 1; flush <= 10; ++flush) {
    EXPECT_EQ(ctx->streams->chunkCount, 2u);
    KifFlushCommandBuffer(*ctx);
  }
  EXPECT_EQ(ctx->streams->chunkCount, 0u);

  const uint32_t address = KifAllocStreamElements(*ctx, 4, 1).gpuAddress;
  // Nothing was drawn since the grant, so the chunk can start over at the same address at once.
  KifFlushCommandBuffer(*ctx);
  EXPECT_EQ(KifAllocStreamElements(*ctx, 4, 1).gpuAddress, address);
}

}  // namespace
}  // namespace zrv::test
