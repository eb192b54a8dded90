/*
 * Exercises pool blocks, common buffers, locked pages and AGP pages on a machine with no driver,
 * comparing the processor's pointer with what ByteOnBus finds at the matching bus address. A test
 * that leaves something behind on purpose calls ShutDown itself, because the fixture's TearDown
 * calls it again and expects an empty list.
 */
#include "tests/platform/kernel/kernel_fixture.h"

namespace sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using KernelMemory = KernelTest;

TEST_F(KernelMemory, ALeakedPoolBlockIsReportedAtShutDownAndADoubleFreeAtOnce) {
  // The lowest byte comes first in memory, so the characters are written backwards for the report
  // to read Leak.
  constexpr ULONG kTag = 'k' << 24 | 'a' << 16 | 'e' << 8 | 'L';
  void* freed = ExAllocatePoolWithTag(NonPagedPool, 10, kTag);
  ExAllocatePoolWithTag(NonPagedPool, 636, kTag);
  ExFreePoolWithTag(freed, kTag);
  ExFreePoolWithTag(freed, kTag);
  // The double free was recorded when it happened, so it precedes the leak, which is found at
  // shutdown.
  EXPECT_THAT(machine.ShutDown(), ElementsAre(HasSubstr("unknown pool block"), HasSubstr("636 bytes, tag Leak")));
}

TEST_F(KernelMemory, ACommonBufferIsContiguousOnTheBusUntilItIsFreed) {
  DEVICE_DESCRIPTION description{};
  PADAPTER_OBJECT adapter = HalGetAdapter(&description, nullptr);
  PHYSICAL_ADDRESS bus;
  // The fault is used up by one allocation: this call returns null and the same call below
  // succeeds.
  machine.faults().Fail(Service::kKernelAllocation);
  EXPECT_EQ(HalAllocateCommonBuffer(adapter, 10000, &bus, TRUE), nullptr);

  auto* buffer = static_cast<uint8_t*>(HalAllocateCommonBuffer(adapter, 10000, &bus, TRUE));
  buffer[9999] = 42;
  // Offset 9999 lies in the third 4096-byte page, so this depends on the pages following each
  // other on the bus.
  EXPECT_EQ(ByteOnBus(bus.QuadPart + 9999), 42);
  EXPECT_EQ(MmGetPhysicalAddress(buffer + 9999).QuadPart, bus.QuadPart + 9999);
  HalFreeCommonBuffer(adapter, 10000, bus, buffer, TRUE);
  EXPECT_EQ(ByteOnBus(bus.QuadPart), -1);
}

TEST_F(KernelMemory, LockedPagesAreScatteredAndLeaveTheBusWithTheirLastLock) {
  const LowMemory user(2 * kPageSize);
  user.data()[kPageSize] = 7;
  // Bytes 4000 to 4199 cross the boundary at 4096, so this lock covers both pages; the next one
  // locks the second page again.
  auto* both = static_cast<PMDL>(VideoPortLockBuffer(nullptr, user.data() + 4000, 200, VpModifyAccess));
  void* second = VideoPortLockBuffer(nullptr, user.data() + kPageSize, 1, VpReadAccess);
  ASSERT_NE(both, nullptr);
  const PFN_NUMBER* frames = MmGetMdlPfnArray(both);
  EXPECT_NE(frames[1], frames[0] + 1);

  const uint64_t secondPage = frames[1] * kPageSize;
  VideoPortUnlockBuffer(nullptr, both);
  EXPECT_EQ(ByteOnBus(secondPage), 7);
  VideoPortUnlockBuffer(nullptr, second);
  EXPECT_EQ(ByteOnBus(secondPage), -1);
}

TEST_F(KernelMemory, AProbeRefusesAbsentPagesAndAUsersClaimOnKernelMemory) {
  const LowMemory user(kPageSize);
  EXPECT_TRUE(MmIsAddressValid(user.data()));
  EXPECT_FALSE(MmIsAddressValid(nullptr));
  EXPECT_EQ(VideoPortLockBuffer(nullptr, user.data(), kPageSize + 1, VpReadAccess), nullptr);

  void* pool = ExAllocatePoolWithTag(NonPagedPool, 100, 0);
  EXPECT_EQ(VideoPortLockBuffer(nullptr, pool, 100, VpReadAccess), nullptr);
  ExFreePoolWithTag(pool, 0);
}

TEST_F(KernelMemory, AgpPagesExistOnlyWhileCommitted) {
  VIDEO_PORT_AGP_INTERFACE agp{};
  agp.Size = sizeof agp;
  agp.Version = VIDEO_PORT_AGP_INTERFACE_VERSION_1;
  ASSERT_EQ(VideoPortQueryServices(nullptr, VideoPortServicesAGP, &agp), NO_ERROR);

  constexpr ULONG kPages = 40 * kMegabyte / kPageSize;
  void *physical, *tooMuch, *mapping;
  const uint64_t base = agp.AgpReservePhysical(nullptr, kPages, VpCached, &physical).QuadPart;
  EXPECT_EQ(base, Adapter::kAgpApertureBase);
  EXPECT_EQ(agp.AgpReservePhysical(nullptr, kPages, VpCached, &tooMuch).QuadPart, 0);

  ASSERT_NE(agp.AgpReserveVirtual(nullptr, nullptr, physical, &mapping), nullptr);
  EXPECT_EQ(agp.AgpCommitVirtual(nullptr, mapping, 1, 5), nullptr);
  // The count comes before the offset: two pages from the last one would end one past the
  // reservation, while the next call commits just page 5.
  EXPECT_FALSE(agp.AgpCommitPhysical(nullptr, physical, 2, kPages - 1));
  ASSERT_TRUE(agp.AgpCommitPhysical(nullptr, physical, 1, 5));
  auto* page = static_cast<uint8_t*>(agp.AgpCommitVirtual(nullptr, mapping, 1, 5));
  page[3] = 9;
  EXPECT_EQ(MmGetPhysicalAddress(page + 3).QuadPart, base + 5 * kPageSize + 3);
  EXPECT_EQ(ByteOnBus(base + 5 * kPageSize + 3), 9);

  // Freeing the physical page also ends the mapping at page, though the virtual reservation stays
  // and is reported at shutdown.
  agp.AgpFreePhysical(nullptr, physical, 1, 5);
  EXPECT_EQ(ByteOnBus(base + 5 * kPageSize), -1);
  EXPECT_FALSE(MmIsAddressValid(page));
  agp.AgpReleasePhysical(nullptr, physical);
  EXPECT_THAT(machine.ShutDown(), ElementsAre(HasSubstr("virtual AGP reservation")));
}

}  // namespace
}  // namespace sim
