/*
 * These tests drive the simulated system's base calls (shared memory, events, mutexes, thread
 * slots, virtual memory, driver references, registry, files and module lookup) and compare the
 * results with exact values. The fixture lends them a machine with two processes, `process` and
 * `other`: `Run` carries out a lambda in one of them, while `Spawn` gives a thread to be joined.
 * Handles made in one process mean nothing in the other, so what crosses over goes by name, by
 * captured pointer or by a driver's reference. Several tests end by taking the machine's report,
 * which lists what an exiting process left behind and what was freed wrongly.
 */
#include <ntddk.h>

#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

using Win32Base = PlainDisplayTest;

HANDLE CreateSection() {
  return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_RESERVE, 0, 0x10000, "Shared");
}

TEST_F(Win32Base, ProcessesShareASectionAndAnEventByNameButNotByHandle) {
  const HANDLE section = CreateSection();
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "Written");
  auto* view = static_cast<int*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
  // SEC_RESERVE leaves the section's pages reserved, so the four bytes must be committed before
  // anyone writes through a view.
  ASSERT_EQ(VirtualAlloc(view, 4, MEM_COMMIT, PAGE_READWRITE), view);
  CloseHandle(section);  // The view keeps the name alive.

  std::jthread writer = other.Spawn([&] {
    // The captured handle value belongs to the first process, so it names no event here.
    EXPECT_FALSE(SetEvent(event));
    // Objects of all types share one set of names: "Written" is already an event, so no mutex can
    // take it.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Written"), nullptr);
    const HANDLE sameSection = CreateSection();
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    auto* otherView = static_cast<int*>(MapViewOfFile(sameSection, FILE_MAP_WRITE, 0, 0, 0));
    EXPECT_NE(otherView, view);
    *otherView = 42;
    const HANDLE sameEvent = CreateEventA(nullptr, FALSE, FALSE, "Written");
    // The event is set after the 42 is stored, so the first process reads the value once its wait
    // returns.
    SetEvent(sameEvent);
    EXPECT_TRUE(UnmapViewOfFile(otherView) && CloseHandle(sameSection) && CloseHandle(sameEvent));
  });
  EXPECT_EQ(WaitForSingleObject(event, 60'000), WAIT_OBJECT_0);
  EXPECT_EQ(*view, 42);
  writer.join();
  // The event resets itself when a wait succeeds, so the earlier wait used up its one signal.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  UnmapViewOfFile(view);
  CloseHandle(event);
  // With the views unmapped and the handles closed the name is free again, so this call creates a
  // section instead of opening one.
  const HANDLE fresh = CreateSection();
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(fresh);
}

TEST_F(Win32Base, TimeOutsElapseInOrderAndInVirtualTimeOnceEveryThreadWaits) {
  const HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const HANDLE afterAnHour = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const sim::Duration start = machine.clock().Now();
  std::jthread sleeper = process.Spawn([&] {
    // 3'600'000 ms is one hour, half of what the test's own thread is ready to wait. The shorter
    // time-out must come first, and its SetEvent ends the longer wait with the clock exactly 1h
    // on.
    EXPECT_EQ(WaitForSingleObject(never, 3'600'000), WAIT_TIMEOUT);
    SetEvent(afterAnHour);
  });
  EXPECT_EQ(WaitForSingleObject(afterAnHour, 7'200'000), WAIT_OBJECT_0);
  EXPECT_EQ(machine.clock().Now() - start, 1h);
  sleeper.join();

  // This thread is not waiting as far as the machine can tell, yet the other's time-out must come.
  process.Run([&] { EXPECT_EQ(WaitForSingleObject(never, 5), WAIT_TIMEOUT); });
  CloseHandle(never);
  CloseHandle(afterAnHour);
}

TEST_F(Win32Base, AMutexExcludesAcrossProcessesAndIsAbandonedByADeadOwner) {
  int counter = 0;
  const auto count = [&] {
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, "Counter");
    for (int i = 0; i < 200; ++i) {
      // The owner may take the mutex again and must release it as many times. After the first
      // ReleaseMutex below it still holds the mutex, so the yield between reading and writing
      // `counter` loses no increment: three threads of 200 rounds give 600.
      WaitForSingleObject(mutex, INFINITE);
      WaitForSingleObject(mutex, INFINITE);
      const int seen = counter;
      ReleaseMutex(mutex);
      YieldProcessor();
      counter = seen + 1;
      ReleaseMutex(mutex);
    }
    // Both waits of every round are released by now, so the thread is no longer the owner and a
    // further release fails.
    EXPECT_FALSE(ReleaseMutex(mutex));
    CloseHandle(mutex);
  };
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, "Counter");
  { const std::array threads = {process.Spawn(count), other.Spawn(count), other.Spawn(count)}; }
  EXPECT_EQ(counter, 600);

  // The thread ends with the mutex taken and its handle open, so the mutex is left without a
  // living owner when the process is killed.
  other.Run([] { WaitForSingleObject(CreateMutexA(nullptr, FALSE, "Counter"), INFINITE); });
  other.Kill();
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
  CloseHandle(mutex);
}

TEST_F(Win32Base, ThreadLocalSlotsArePerThreadAndComeBackEmpty) {
  // The slot is static because `look` must capture nothing to convert to a thread function.
  static DWORD slot;
  slot = TlsAlloc();
  TlsSetValue(slot, &slot);
  // Starting from a non-null value shows that the thread really stored the null it read.
  void* seen = &seen;
  const auto look = [](void* result) -> DWORD {
    *static_cast<void**>(result) = TlsGetValue(slot);
    return TlsFree(slot);
  };
  const HANDLE thread = CreateThread(nullptr, 0, look, &seen, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 60'000), WAIT_OBJECT_0);
  EXPECT_EQ(seen, nullptr);
  // The other thread freed the slot, so the same index comes back. It reads as null although this
  // thread had stored a pointer there before.
  EXPECT_EQ(TlsAlloc(), slot);
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  CloseHandle(thread);
}

TEST_F(Win32Base, AProcessThatExitsMustHaveGivenEverythingBack) {
  const auto hoard = [] {
    LocalAlloc(LPTR, 24);
    VirtualAlloc(nullptr, 1, MEM_COMMIT, PAGE_READWRITE);
    CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  };
  sim::Process& victim = machine.CreateProcess();
  // The same hoard is left twice: a killed process is not blamed for it, while one that exits is.
  victim.Run(hoard);
  victim.Kill();
  EXPECT_THAT(machine.report().Take(), IsEmpty());

  // Its device context is a graphics object, which the system frees without complaint.
  other.Run(hoard);
  testing::internal::CaptureStderr();
  other.Exit();
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("second.exe left 1 device context(s) undeleted"));
  // The one byte asked of VirtualAlloc is reported as 4096, since memory is committed in whole
  // pages.
  EXPECT_THAT(machine.report().Take(),
              UnorderedElementsAre(HasSubstr("24 bytes"), HasSubstr("4096 bytes"), HasSubstr("event of second.exe")));
}

TEST_F(Win32Base, VirtualMemoryIsWritableOnlyWhileCommitted) {
  auto* base = static_cast<char*>(VirtualAlloc(nullptr, 0x3000, MEM_RESERVE, PAGE_NOACCESS));
  EXPECT_TRUE(IsBadWritePtr(base, 1));
  // A commit covers every page that the range touches: the 8 bytes at 0x1010 lie in the page at
  // 0x1000, whose start is returned.
  EXPECT_EQ(VirtualAlloc(base + 0x1010, 8, MEM_COMMIT, PAGE_READWRITE), base + 0x1000);
  base[0x1000] = 7;
  EXPECT_FALSE(IsBadWritePtr(base + 0x1000, 0x1000));
  EXPECT_EQ(base[0x1000], 7);
  // One byte more than the page reaches 0x2000, which is reserved but not committed.
  EXPECT_TRUE(IsBadWritePtr(base + 0x1000, 0x1001));
  EXPECT_TRUE(IsBadWritePtr(nullptr, 1));
  EXPECT_TRUE(VirtualFree(base + 0x1000, 0x1000, MEM_DECOMMIT));
  EXPECT_TRUE(IsBadWritePtr(base + 0x1000, 1));

  // The failed commit leaves the reservation as it was, so the release after it succeeds. The
  // second release finds nothing to free, and that is what gets reported.
  machine.faults().Fail(sim::Service::kUserAllocation);
  EXPECT_EQ(VirtualAlloc(base, 8, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_THAT(machine.report().Take(), ElementsAre(HasSubstr("not held")));
}

TEST_F(Win32Base, ADriversReferenceOutlivesTheHandleAndWorksFromAnyProcess) {
  const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  void* object = nullptr;
  // The reference keeps the event alive after CloseHandle, and the pointer, unlike the handle, is
  // good in the other process too. ObfDereferenceObject gives it back at the end.
  ASSERT_EQ(ObReferenceObjectByHandle(event, EVENT_ALL_ACCESS, *ExEventObjectType, KernelMode, &object, nullptr),
            STATUS_SUCCESS);
  CloseHandle(event);

  // A negative time-out is relative and counts units of 100 ns: 25'000 of them are 2500
  // microseconds.
  LARGE_INTEGER timeout = {.QuadPart = -25'000};
  const sim::Duration start = machine.clock().Now();
  EXPECT_EQ(KeWaitForSingleObject(object, Executive, KernelMode, FALSE, &timeout), STATUS_TIMEOUT);
  EXPECT_EQ(machine.clock().Now() - start, 2500us);
  other.Run([&] { KeSetEvent(static_cast<PKEVENT>(object), 0, FALSE); });
  EXPECT_EQ(KeWaitForSingleObject(object, Executive, KernelMode, FALSE, &timeout), STATUS_SUCCESS);
  ObfDereferenceObject(object);
}

TEST_F(Win32Base, RegistryTextIsNarrowForProgramsAndWideInTheStore) {
  HKEY key;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Ours", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Ours", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
  // The size counts the terminating zero: five letters and one byte more.
  EXPECT_EQ(RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("value"), 6), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(machine.registry().Get("SOFTWARE\\OURS", "name"), sim::RegistryValue::Text("value"));

  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\ours", 0, KEY_READ, &key), ERROR_SUCCESS);
  char text[6];
  // One byte too few fails the query but sets `size` to the 6 that are needed, which the second
  // query then uses.
  DWORD size = 5;
  EXPECT_EQ(RegQueryValueEx(key, "NAME", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_MORE_DATA);
  ASSERT_EQ(size, 6);
  EXPECT_EQ(RegQueryValueEx(key, "NAME", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "value");
  // The key was opened for reading, which does not allow deleting its values.
  EXPECT_EQ(RegDeleteValue(key, "Name"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(Win32Base, ALogCanBeAppendedToOrStartedAfresh) {
  // The answer is true when both the write and the close succeed. A file that did not open makes
  // the write fail, and the close is then skipped.
  const auto write = [](DWORD access, DWORD disposition, std::string_view text) {
    const HANDLE file = CreateFile("log.txt", access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return WriteFile(file, text.data(), text.size(), nullptr, nullptr) && CloseHandle(file);
  };
  EXPECT_FALSE(write(GENERIC_WRITE, OPEN_EXISTING, "none"));
  EXPECT_TRUE(write(FILE_APPEND_DATA, OPEN_ALWAYS, "one ") && write(FILE_APPEND_DATA, OPEN_ALWAYS, "two"));
  // OPEN_ALWAYS keeps the old contents and GENERIC_WRITE starts at the front, so "O" replaces just
  // the first letter of "one two". CREATE_ALWAYS below empties the file first.
  EXPECT_TRUE(write(GENERIC_WRITE, OPEN_ALWAYS, "O"));
  EXPECT_EQ(machine.win32().files().Contents("LOG.TXT"), "One two");
  EXPECT_TRUE(write(GENERIC_WRITE, CREATE_ALWAYS, "new"));
  EXPECT_EQ(machine.win32().files().Contents("log.txt"), "new");
}

TEST_F(Win32Base, SystemFunctionsCanBeBoundByName) {
  // A module is found in any case and with or without its extension.
  EXPECT_EQ(GetProcAddress(GetModuleHandle("USER32"), "MonitorFromPoint"), reinterpret_cast<FARPROC>(MonitorFromPoint));
  EXPECT_EQ(GetProcAddress(GetModuleHandle("user32.dll"), "NoSuchFunction"), nullptr);
  EXPECT_EQ(LoadLibrary("absent.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
}  // namespace zrv::test
