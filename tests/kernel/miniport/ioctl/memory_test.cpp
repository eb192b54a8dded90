/*
 * Maps, allocates, locks and releases memory through the miniport's requests, and checks that the
 * addresses it returns lead to the same bytes from the process, the kernel and the chip. Tests
 * write a known pattern through one view and read it through another, often with SeenByChip, which
 * uses the chip's own addresses. Those that need a current process start with BootIntoProcess.
 * Mappings are undone before the memory beneath them is freed.
 */
#include <ioaccess.h>

#include <numeric>

#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

constexpr uint32_t kPage = 4096;
constexpr uint32_t kInvalid = ERROR_INVALID_PARAMETER;

// Each port driver has its own services for all of this.
class Memory : public RequestTest, public ::testing::WithParamInterface<sim::SystemVersion> {
 protected:
  // Chooses the system but does not boot, since several tests change registry values or config
  // first.
  void SetUp() override { config.system = GetParam(); }
  void TearDown() override {
    thread_.reset();
    RequestTest::TearDown();
  }

  void BootIntoProcess() {
    Boot();
    thread_.emplace(machine().CreateProcess());
  }

  uint32_t SeenByChip(uint32_t chipAddress) {
    uint32_t word = 0;
    chip().ReadMemory(chipAddress, &word, sizeof word);
    return word;
  }

  PoolRecord AllocateGart(uint32_t size, uint32_t marker) {
    const auto block = Ask<PoolRecord>(IOCTL_ZRV_ALLOCATE_GART_MEMORY, size);
    // Fills block.size bytes, which can be more than was asked for because blocks are rounded up
    // to whole pages. A request for 4097 bytes thus carries its marker on the second page too.
    std::fill_n(static_cast<uint32_t*>(block.virtualAddress), block.size / 4, marker);
    return block;
  }

  Reply Lock(const BufferLockRequest& request) {
    return Request(IOCTL_ZRV_LOCK_USER_BUFFER, Pack(request), sizeof(BufferLockReply));
  }

  // Three pages of user memory whose words count upwards.
  struct UserPages {
    // A word's value equals its index and the array starts on a page, so a value that the chip
    // reads tells which word it found: 1024 begins the second page.
    UserPages() { std::iota(words.begin(), words.end(), 0); }
    alignas(kPage) std::array<uint32_t, 3 * kPage / 4> words;
  };
  std::unique_ptr<UserPages> user = std::make_unique<UserPages>();

 private:
  std::optional<sim::Thread> thread_;
};

TEST_P(Memory, VideoMemoryAndRegistersCanBeMapped) {
  BootIntoProcess();
  const auto video = Ask<VIDEO_MEMORY_INFORMATION>(IOCTL_VIDEO_MAP_VIDEO_MEMORY, VIDEO_MEMORY{});
  EXPECT_EQ(video.FrameBufferLength, Pool(MemoryPool::kVisibleVideo).size);
  const VIDEO_SHARE_MEMORY share{NtCurrentProcess(), 2 * kPage, kPage};
  const auto shared = Ask<VIDEO_SHARE_MEMORY_INFORMATION>(IOCTL_VIDEO_SHARE_VIDEO_MEMORY, share);
  *static_cast<uint8_t*>(shared.VirtualAddress) = 0x5A;
  EXPECT_EQ(static_cast<uint8_t*>(video.FrameBufferBase)[2 * kPage], 0x5A);
  EXPECT_EQ(chip().VideoMemory()[2 * kPage], 0x5A);

  const auto ranges = Ask<std::array<VIDEO_PUBLIC_ACCESS_RANGES, 2>>(IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES);
  const auto mapping = Ask<ProcessMapping>(IOCTL_ZRV_MAP_FRAME_BUFFER, NtCurrentProcess());
  WRITE_REGISTER_ULONG(static_cast<ULONG*>(mapping.address) + 8, 77);
  EXPECT_EQ(READ_REGISTER_ULONG(static_cast<ULONG*>(ranges[1].VirtualAddress) + 8), 77u);

  // The first view starts right at the end of video memory. The second has an end that wraps round
  // in 32 bits, 0x1000 + 0xFFFFFFFF = 0xFFF, so a plain sum compared with the length would let it
  // through.
  for (const auto& [offset, size] : {std::pair{video.VideoRamLength, 1u}, {kPage, ~0u}}) {
    EXPECT_EQ(Request(IOCTL_VIDEO_SHARE_VIDEO_MEMORY, Pack(VIDEO_SHARE_MEMORY{nullptr, offset, size}), 64).status,
              kInvalid);
  }
  EXPECT_EQ(Request(IOCTL_ZRV_MAP_PEER_FRAME_BUFFER, {}, sizeof ranges).status, ERROR_DEV_NOT_EXIST);

  Tell(IOCTL_ZRV_UNMAP_FRAME_BUFFER, mapping);
  Tell(IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, ranges[0].VirtualAddress, ranges[1].VirtualAddress);
  Tell(IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, VIDEO_SHARE_MEMORY{NtCurrentProcess(), 0, 0, shared.VirtualAddress});
  Tell(IOCTL_VIDEO_UNMAP_VIDEO_MEMORY, video.VideoRamBase);
}

TEST_P(Memory, ANewGartBlockNeverTakesTheEntriesOfALiveOne) {
  for (uint64_t systemMegabytes : {512, 4096}) {
    config.systemMemorySize = systemMegabytes << 20;
    PowerOn();
    Boot();
    const PoolRecord first = AllocateGart(kPage, 1);
    const PoolRecord second = AllocateGart(2 * kPage, 2);
    EXPECT_EQ(Tell(IOCTL_ZRV_FREE_GART_MEMORY, first), NO_ERROR);
    EXPECT_EQ(Tell(IOCTL_ZRV_FREE_GART_MEMORY, first), kInvalid);
    // Needs two pages, and the hole left by the first block has only one, so the block has to go
    // elsewhere. The markers then show that neither live block lost its second page to the other.
    const PoolRecord third = AllocateGart(kPage + 1, 3);

    EXPECT_EQ(SeenByChip(second.chipAddress + kPage), 2u);
    EXPECT_EQ(SeenByChip(third.chipAddress + kPage), 3u);
    const auto allocateAt = [&](uint32_t address) {
      return Request(IOCTL_ZRV_ALLOCATE_GART_MEMORY, Pack(GartMemoryRequest{kPage, address}), sizeof(PoolRecord));
    };
    // A wanted address is refused if it belongs to a live block, lies one page below the first
    // block or is 63 MB beyond it. The freed address of the first block is accepted afterwards.
    for (uint32_t refused : {second.chipAddress, first.chipAddress - kPage, first.chipAddress + 63 * kMegabyte}) {
      EXPECT_EQ(allocateAt(refused).status, kInvalid);
    }
    const auto again = allocateAt(first.chipAddress).As<PoolRecord>();
    EXPECT_EQ(again.chipAddress, first.chipAddress);
    for (const PoolRecord& block : {second, third, again}) Tell(IOCTL_ZRV_FREE_GART_MEMORY, block);
  }
}

TEST_P(Memory, TheFirstGartBlockIsRoundedUpAndCanBeGivenBack) {
  SetValue("MHPinitialPCIGartPoolSize", 6000);
  Boot();
  // The 6000 bytes asked for are rounded up to two pages, 8192 bytes.
  EXPECT_EQ(Pool(MemoryPool::kPciGart).size, 2 * kPage);
  EXPECT_EQ(Pool(MemoryPool::kWriteBack).size, 2 * kPage);
  EXPECT_EQ(Tell(IOCTL_ZRV_RELEASE_MEMORY_POOL, MemoryPool::kWriteBack), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(Tell(IOCTL_ZRV_RELEASE_MEMORY_POOL, MemoryPool::kPciGart), NO_ERROR);
  EXPECT_EQ(Pool(MemoryPool::kPciGart).size, 0u);
  EXPECT_EQ(chip().Read(116) & 1, 0u);
  EXPECT_EQ(Request(IOCTL_ZRV_ALLOCATE_GART_MEMORY, Pack(kPage), sizeof(PoolRecord)).status, kInvalid);
}

TEST_P(Memory, CommittedAgpPagesAreSharedByChipKernelAndProcess) {
  BootIntoProcess();
  const PoolRecord pool = Pool(MemoryPool::kAgp);
  const AgpRange range{8 * kMegabyte, 2 * kPage};
  ASSERT_EQ(Tell(IOCTL_ZRV_AGP_COMMIT, range), NO_ERROR);
  // The address field holds the process handle when mapping and the user address when unmapping.
  // These 8 bytes start 4 before a page boundary, so word 1 is the first of the second committed
  // page and is found only if both pages are mapped in order.
  const PoolMappingRequest wanted{.offset = range.offset + kPage - 4, .size = 8, .address = NtCurrentProcess()};
  const auto mapping = Ask<PoolMappingReply>(IOCTL_ZRV_MAP_MEMORY_POOL, wanted);
  static_cast<uint32_t*>(mapping.userAddress)[1] = 0xC0FFEE;
  EXPECT_EQ(SeenByChip(pool.chipAddress + range.offset + kPage), 0xC0FFEEu);
  EXPECT_EQ(static_cast<uint32_t*>(pool.virtualAddress)[(range.offset + kPage) / 4], 0xC0FFEEu);

  const PoolMappingRequest unmap{0, mapping.offset, mapping.size, mapping.userAddress, mapping.agpContext};
  EXPECT_EQ(Tell(IOCTL_ZRV_UNMAP_MEMORY_POOL, unmap), NO_ERROR);
  EXPECT_EQ(Tell(IOCTL_ZRV_AGP_FREE, range), NO_ERROR);
  for (uint32_t code : {IOCTL_ZRV_AGP_COMMIT, IOCTL_ZRV_AGP_FREE}) {
    EXPECT_EQ(Tell(code, AgpRange{pool.size - kPage, 2 * kPage}), kInvalid);
  }
  EXPECT_EQ(Tell(IOCTL_ZRV_RELEASE_MEMORY_POOL, MemoryPool::kAgp), NO_ERROR);
  EXPECT_EQ(Tell(IOCTL_ZRV_AGP_COMMIT, range), kInvalid);
}

TEST_P(Memory, APciBoardRefusesAgpRequests) {
  config.adapter.bus = sim::BusKind::kPci;
  SetValue("DisableDualView", 1);
  Boot();
  EXPECT_EQ(Tell(IOCTL_ZRV_AGP_COMMIT, AgpRange{0, kPage}), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(Request(IOCTL_ZRV_GET_VIDEO_MEMORY_INFO, {}, 20).status, ERROR_INSUFFICIENT_BUFFER);
}

TEST_P(Memory, OnlyMemoryThatWasGivenOutCanBeMappedIntoAProcess) {
  BootIntoProcess();
  auto* block = Ask<uint8_t*>(IOCTL_ZRV_ALLOCATE_POOL, 2 * kPage);
  const auto map = [&](void* address, uint32_t size) {
    return Request(IOCTL_ZRV_MAP_POOL_TO_PROCESS, Pack(PoolMappingRequest{.size = size, .address = address}), 64);
  };
  block[kPage] = 9;
  void* userAddress = map(block + kPage, kPage).As<PoolMappingReply>().userAddress;
  EXPECT_EQ(*static_cast<uint8_t*>(userAddress), 9);
  Tell(IOCTL_ZRV_UNMAP_POOL_FROM_PROCESS, PoolMappingRequest{.size = kPage, .address = userAddress});

  // Part of a block may be mapped, but here the last byte lies past its end. The view's extension
  // was not given out by the pool request, and a freed block no longer counts.
  EXPECT_EQ(map(block + kPage, kPage + 1).status, kInvalid);
  EXPECT_EQ(map(view().Extension(), 16).status, kInvalid);
  Tell(IOCTL_ZRV_FREE_POOL, block);
  EXPECT_EQ(map(block, kPage).status, kInvalid);
}

TEST_P(Memory, ALockedBufferComesAsPhysicalRuns) {
  BootIntoProcess();
  BufferLockRequest request{.userAddress = &user->words[1000], .size = 5000, .mode = BufferLockMode::kPhysicalRuns};
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (uint32_t status = ERROR_MORE_DATA; status == ERROR_MORE_DATA;) {
    // Each call returns one run. The lock and position from the reply go into the next request,
    // which continues the same lock until the record's own status is no longer ERROR_MORE_DATA.
    const auto run = Lock(request).As<BufferLockReply>();
    runs.emplace_back(SeenByChip(run.address), run.runLength);
    request.lock = run.lock;
    request.position = run.nextPosition;
    status = run.status;
  }
  using Run = std::pair<uint32_t, uint32_t>;
  // Word 1000 lies 4000 bytes into its page, which leaves 96 there. A full page of 4096 follows,
  // and 5000 - 96 - 4096 = 808 remain.
  EXPECT_THAT(runs, ::testing::ElementsAre(Run{1000, 96}, Run{1024, 4096}, Run{2048, 808}));
  Tell(IOCTL_ZRV_UNLOCK_USER_BUFFER, BufferUnlockRequest{request.lock});
}

TEST_P(Memory, ALockedBufferFillsOnlyTheReservedEndOfTheGart) {
  constexpr uint32_t kReservedEntries = 4097;
  BootIntoProcess();
  // Starting 4000 bytes into a page, 5000 bytes touch three pages, so entries 4094 to 4096 are
  // filled, the last of the 4097. Register 120 holds the last address of the range, hence the + 1.
  BufferLockRequest request{.userAddress = &user->words[1000],
                            .size = 5000,
                            .mode = BufferLockMode::kGartFill,
                            .gartEntry = kReservedEntries - 3,
                            .gartAddress = chip().Read(120) + 1 - 3 * kPage};
  const auto filled = Lock(request).As<BufferLockReply>();
  // The last word of the buffer has index 1000 + 4996 / 4 = 2249.
  EXPECT_EQ(SeenByChip(filled.address + 4996), 2249u);
  Tell(IOCTL_ZRV_UNLOCK_USER_BUFFER, BufferUnlockRequest{filled.lock});

  // One entry further on, the third page would need entry 4097, which is past the reserved ones.
  // The null lock tells the caller that there is nothing to unlock.
  ++request.gartEntry;
  const Reply refused = Lock(request);
  EXPECT_EQ(refused.status, kInvalid);
  EXPECT_EQ(refused.As<BufferLockReply>().lock, nullptr);
}

TEST_P(Memory, PagesThatTheChipCannotReachAreNotLocked) {
  BootIntoProcess();
  std::array<uint32_t, 2> pages{};
  const PageLockRequest request{&user->words[1023], 8, pages.data()};
  // The 8 bytes straddle a page boundary, so two pages are reported, and the second begins with
  // word 1024.
  ASSERT_EQ(Tell(IOCTL_ZRV_LOCK_PAGES, request), NO_ERROR);
  EXPECT_EQ(SeenByChip(pages[1]), 1024u);
  Tell(IOCTL_ZRV_UNLOCK_PAGES, request);
  EXPECT_THAT(pages, ::testing::Each(0));

  EXPECT_EQ(Tell(IOCTL_ZRV_LOCK_PAGES, PageLockRequest{nullptr, 8, pages.data()}), kInvalid);
  // From here on, pages lie in frames that the chip cannot reach, so the request that succeeded
  // above is refused.
  machine().kernel().memory.UseHighFrames(true);
  EXPECT_EQ(Tell(IOCTL_ZRV_LOCK_PAGES, request), kInvalid);
  EXPECT_EQ(Lock({.userAddress = user.get(), .size = 8, .mode = BufferLockMode::kPhysicalRuns}).status, kInvalid);
}

// The names go by position, so they must keep the order of the values.
INSTANTIATE_TEST_SUITE_P(, Memory, ::testing::Values(sim::SystemVersion::kWindows2000, sim::SystemVersion::kWindowsXp),
                         [](const auto& info) { return info.index == 0 ? "Windows2000" : "WindowsXp"; });

}  // namespace
}  // namespace zrv::test
