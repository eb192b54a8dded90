/*
 * Maps private pages at addresses that fit in 32 bits and sets the access to them. A LowMemory
 * owns its mapping: a move leaves the source empty, and the destructor unmaps only what is still
 * held.
 */
#include "platform/machine/low_memory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <new>
#include <utility>

namespace sim {
namespace {

int Protection(LowMemory::Access access) {
  switch (access) {
    case LowMemory::Access::kRead: return PROT_READ;
    case LowMemory::Access::kReadWrite: return PROT_READ | PROT_WRITE;
    case LowMemory::Access::kNone: break;
  }
  return PROT_NONE;
}

// Rounds up to whole pages: 1 gives 0x1000, 0x1001 gives 0x2000 and 0 stays 0.
size_t UsedPagesSize(size_t size) { return (size + kPageSize - 1) / kPageSize * kPageSize; }

// A guard page follows every block, so that an overrun cannot reach its neighbour.
size_t MappedSize(size_t size) { return UsedPagesSize(size) + kPageSize; }

}  // namespace

LowMemory::LowMemory(size_t size, Access access) {
  // Everything starts without access, and Protect then opens only the used pages, which leaves the
  // guard page closed.
  void* pages =
      mmap(nullptr, MappedSize(size), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_32BIT, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  bytes_ = {static_cast<uint8_t*>(pages), size};
  Protect(0, size, access);
  // The guard page cannot catch an overrun that ends within the last used page, so that tail is
  // poisoned: for size 0x1800 it is 0x800 bytes.
  ASAN_POISON_MEMORY_REGION(data() + size, UsedPagesSize(size) - size);
}

LowMemory::LowMemory(LowMemory&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}

// The parameter takes over the old mapping in the swap and unmaps it on return.
LowMemory& LowMemory::operator=(LowMemory other) noexcept {
  std::swap(bytes_, other.bytes_);
  return *this;
}

LowMemory::~LowMemory() {
  if (data() == nullptr) return;
  // The poison marks addresses, not the mapping, and would otherwise stay for whatever is mapped
  // there next.
  ASAN_UNPOISON_MEMORY_REGION(data() + size(), UsedPagesSize(size()) - size());
  munmap(data(), MappedSize(size()));
}

void LowMemory::Protect(size_t offset, size_t length, Access access) const {
  if (mprotect(data() + offset, UsedPagesSize(length), Protection(access)) != 0) throw std::bad_alloc();
}

void MakeResident(std::span<uint8_t> bytes) {
  if (bytes.empty()) return;
  // The start is rounded down because madvise accepts only a page-aligned address.
  const auto first = reinterpret_cast<uintptr_t>(bytes.data()) / kPageSize * kPageSize;
  const auto end = reinterpret_cast<uintptr_t>(bytes.data() + bytes.size());
  // A host without the advice takes the faults later, as before.
  madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

}  // namespace sim
