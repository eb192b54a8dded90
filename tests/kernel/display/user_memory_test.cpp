// The escapes that hand the display driver an address of the caller's, which it writes.
#include "common/gl_escape.h"
#include "tests/kernel/display/display_fixture.h"

namespace zrv::test {
namespace {

// Each helper passes one address to the driver in an escape and returns the result, where a
// positive value means that the driver took the address.
class UserMemory : public DisplayTest {
 protected:
  void SetUp() override { Start(); }

  // Releases an accepted record at once, through the handle that the driver wrote back into
  // `record`, so that no registration carries over into the next case.
  int RegisterLockRecord(void* address) {
    GlLockObjectRecord record{.operation = LockOperation::kRegisterRecord};
    record.recordAddress = record.header.SplitAddress(address);
    const int result = Escape(OPENGL_CMD, Pack(record), &record, sizeof record);
    if (result > 0) {
      GlLockObjectRecord release{.operation = LockOperation::kReleaseRecord, .handle = record.handle};
      EXPECT_GT(Escape(OPENGL_CMD, Pack(release), &release, sizeof release), 0);
    }
    return result;
  }

  // Two pixels of the top right corner, as three bytes each, four bytes apart.
  int ReadPixels(void* destination) {
    const BlockReply screen = Primary();
    // The pixels land at bytes 0 to 2 and 4 to 6, so the driver reaches seven bytes from the
    // destination. The surface word holds the pitch in units of 64 bytes from bit 22 up, and the
    // address in units of 1024 bytes below it: a pitch of 2560 becomes 40 << 22.
    GlReadPixelsRecord request{.x = 639,
                               .width = 1,
                               .height = 2,
                               .flags = GlReadPixelsRecord::kAsRgb,
                               .stride = 4,
                               .formatWord = 6 << 8,
                               .surfaceWord = screen.pitch / 64 << 22 | screen.gpuAddress >> 10};
    request.destination = request.header.SplitAddress(destination);
    return Escape(OPENGL_CMD, Pack(request));
  }
};

TEST_F(UserMemory, TheDriverWritesOnlyWhatTheCallerHoldsAndMayWrite) {
  constexpr size_t kPage = 4096;
  auto* local = static_cast<std::byte*>(LocalAlloc(LMEM_ZEROINIT, kPage));
  auto* committed = static_cast<std::byte*>(VirtualAlloc(nullptr, kPage, MEM_COMMIT, PAGE_READWRITE));
  auto* reserved = static_cast<std::byte*>(VirtualAlloc(nullptr, kPage, MEM_RESERVE, PAGE_NOACCESS));
  auto* released = static_cast<std::byte*>(VirtualAlloc(nullptr, kPage, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_TRUE(VirtualFree(released, 0, MEM_RELEASE));
  // The section may be written and only the view is read-only, so the refusal has to come from the
  // view's protection.
  const HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kPage, nullptr);
  auto* readOnly = static_cast<std::byte*>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0));
  std::vector<std::byte> hostHeap(kPage);
  alignas(HardwareLockRecord) std::array<std::byte, sizeof(HardwareLockRecord) + 8> stack{};
  std::byte* another = nullptr;
  // The allocation belongs to the other process, which has to stay alive until its page has been
  // checked below.
  sim::Process& other = InAnotherProcess([&] { another = static_cast<std::byte*>(LocalAlloc(LMEM_ZEROINIT, kPage)); });

  // Two rows mark the exact limit: at 4096 less the record's size the whole record fits, and four
  // bytes further on its last four bytes lie outside.
  const struct {
    const char* what;
    std::byte* address;
    bool accepted;
  } kCases[] = {
      {"local memory", local, true},
      {"committed virtual memory", committed, true},
      {"the stack", stack.data(), true},
      {"the end of local memory", local + kPage - sizeof(HardwareLockRecord), true},
      {"past the end of local memory", local + kPage - sizeof(HardwareLockRecord) + 4, false},
      {"reserved virtual memory", reserved, false},
      {"released virtual memory", released, false},
      {"a view that may only be read", readOnly, false},
      {"the host's heap", hostHeap.data(), false},
      {"another process's memory", another, false},
      {"no memory", nullptr, false},
  };
  for (const auto& each : kCases) {
    EXPECT_EQ(RegisterLockRecord(each.address) > 0, each.accepted) << each.what;
    // The last seven bytes of where the record would be.
    const uintptr_t lastBytes = reinterpret_cast<uintptr_t>(each.address) + sizeof(HardwareLockRecord) - 7;
    // Null goes in as null, because adding the offset would make it a small non-zero address. In
    // the row past the end, the first pixel still fits and the second does not.
    EXPECT_EQ(ReadPixels(each.address ? reinterpret_cast<void*>(lastBytes) : nullptr) > 0, each.accepted) << each.what;
  }
  // This lies within memory that was accepted above, so only the alignment can be the reason for a
  // refusal.
  EXPECT_LE(RegisterLockRecord(local + 2), 0) << "a record that is not aligned";
  EXPECT_THAT(std::span(another, kPage), testing::Each(std::byte{0}));

  other.Kill();
  UnmapViewOfFile(readOnly);
  CloseHandle(section);
  VirtualFree(reserved, 0, MEM_RELEASE);
  VirtualFree(committed, 0, MEM_RELEASE);
  LocalFree(local);
}

// A process that dies holding its lock owes a sleeper the wake-up, and its memory is no longer the driver's to write.
TEST_F(UserMemory, AHolderThatDiesWakesASleeperAndLeavesItsRecordAlone) {
  constexpr char kSectionName[] = "lock record";
  constexpr char kEventName[] = "wake up";
  // The section and the event have names so that the create calls in the other process open these
  // same objects. The handles and the view held here keep them alive once that process is gone.
  const HANDLE section =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(HardwareLockRecord), kSectionName);
  const auto* seen = static_cast<const HardwareLockRecord*>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0));
  const HANDLE wakeUp = CreateEventA(nullptr, FALSE, FALSE, kEventName);

  uint32_t lockWord = 0;
  sim::Process& process = InAnotherProcess([&] {
    const HANDLE own =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(HardwareLockRecord), kSectionName);
    auto* lock = static_cast<HardwareLockRecord*>(MapViewOfFile(own, FILE_MAP_WRITE, 0, 0, 0));
    GlLockObjectRecord record{.operation = LockOperation::kRegisterRecord};
    record.recordAddress = record.header.SplitAddress(lock);
    ASSERT_GT(Escape(OPENGL_CMD, Pack(record), &record, sizeof record), 0);

    const uint32_t event = HandleToULong(CreateEventA(nullptr, FALSE, FALSE, kEventName));
    GlLockObjectRecord thread{.operation = LockOperation::kRegisterThread, .event = event};
    ASSERT_GT(Escape(OPENGL_CMD, Pack(thread), &thread, sizeof thread), 0);
    // No thread really sleeps here: the waiters bit alone stands for the sleeper, and the handle
    // marks the registered thread as the holder.
    lockWord = lock->lockWord = HW_LOCK_HELD | HW_LOCK_WAITERS | thread.handle;
    lock->recursionCount = 2;
  });
  process.Kill();

  // The timeout is zero, so Kill must already have set the event by the time it returns.
  EXPECT_EQ(WaitForSingleObject(wakeUp, 0), WAIT_OBJECT_0);
  EXPECT_EQ(seen->lockWord, lockWord);
  EXPECT_EQ(seen->recursionCount, 2);
  CloseHandle(wakeUp);
  UnmapViewOfFile(seen);
  CloseHandle(section);
}

}  // namespace
}  // namespace zrv::test
