/*
 * Implements local blocks, page-wise virtual memory and views of shared sections on top of the
 * host's malloc, mmap and memfd. Each allocation passes the limit and fault check, comes from the
 * host, and is then entered in one process-wide ledger keyed by base address. Freeing, committing,
 * decommitting and size queries look the address up there first, so a pointer that the ledger does
 * not know is refused before it reaches the host. The ledger also records the owning process,
 * which lets a process's leftovers be counted, reported and released together.
 */
#include "platform/win32/base/memory.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

constexpr uintptr_t kPageSize = 4096;
// No more than this fits in a process on the system that the drivers are written for.
constexpr size_t kAddressSpaceSize = size_t{2} << 30;

uintptr_t Number(const void* address) { return reinterpret_cast<uintptr_t>(address); }
void* Address(uintptr_t number) { return reinterpret_cast<void*>(number); }
// Rounds down to the start of the page: 0x12345 becomes 0x12000.
uintptr_t PageOf(uintptr_t address) { return address & ~(kPageSize - 1); }

class Section final : public KernelObject {
 public:
  explicit Section(size_t size) : file_(memfd_create("section", MFD_CLOEXEC)), size_(size) {}
  ~Section() override { close(file_); }

  std::string Description() const override { return "a section"; }
  // A new memfd is empty, and touching a mapped page beyond its end raises SIGBUS, so this must
  // succeed before a view is mapped. If memfd_create failed, the descriptor is -1 and ftruncate
  // fails here too, so one check covers both.
  bool Extend() const { return ftruncate(file_, static_cast<off_t>(size_)) == 0; }
  int File() const { return file_; }
  size_t Size() const { return size_; }

 private:
  const int file_;
  const size_t size_;
};

enum class Kind { kLocal, kVirtual, kView };

struct Block {
  Kind kind;
  void* base;
  size_t size;
  std::shared_ptr<Section> section = {};  // A view keeps its section, and so the section's name, alive.
  // Evaluated when the block is built, so a block belongs to the process that is current during
  // the allocation.
  DWORD process = GetCurrentProcessId();

  void Release() const {
    if (kind == Kind::kLocal) {
      std::free(base);
    } else {
      munmap(base, size);
    }
  }

  std::string Description() const {
    const char* what = kind == Kind::kLocal ? "local memory" : kind == Kind::kVirtual ? "virtual memory" : "a view";
    return std::to_string(size) + " bytes of " + what;
  }
};

class Ledger {
 public:
  static Ledger& Instance() {
    static Ledger ledger;
    return ledger;
  }

  // emplace leaves an existing entry for the same base untouched, so an old entry must be gone
  // before the host can hand its address out again; Release and ReleaseAll see to that by freeing
  // and erasing under one lock.
  void* Add(Block block) {
    std::lock_guard lock(mutex_);
    return blocks_.emplace(Number(block.base), block).first->second.base;
  }

  // The block with the greatest base not above the address is the sole candidate. The result is a
  // copy, so it can be read after the lock is dropped, and a copied view also holds its section.
  std::optional<Block> Containing(const void* address, size_t size) {
    std::lock_guard lock(mutex_);
    const auto after = blocks_.upper_bound(Number(address));
    if (after == blocks_.begin()) return std::nullopt;
    const auto& [base, block] = *std::prev(after);
    const size_t offset = Number(address) - base;
    // Compares with what is left after the offset, so that a huge size cannot wrap around. In a
    // block of 0x2000 bytes at 0x1000, address 0x2800 has offset 0x1800: 0x800 bytes fit and 0x801
    // do not.
    return offset <= block.size && size <= block.size - offset ? std::optional(block) : std::nullopt;
  }

  // Giving back what was never handed out is a fault: a real heap would be corrupt from here on.
  bool Release(const void* base, Kind kind) {
    std::lock_guard lock(mutex_);
    const Block* block = FindIn(blocks_, Number(base));
    // The address must be the exact base and the kind must match, so LocalFree cannot give back a
    // view, nor UnmapViewOfFile a local block.
    if (block == nullptr || block->kind != kind) {
      if (Machine* machine = Machine::CurrentIfAny()) machine->report().AddFault("release of memory that is not held");
      return false;
    }
    // Comes before the erase, which destroys the entry that the pointer refers to.
    block->Release();
    return blocks_.erase(Number(base)) != 0;
  }

  size_t LocalBytes(const Process& process) {
    std::lock_guard lock(mutex_);
    size_t bytes = 0;
    for (const auto& [base, block] : blocks_) {
      if (block.kind == Kind::kLocal && block.process == process.Id()) bytes += block.size;
    }
    return bytes;
  }

  void ReleaseAll(const Process& process) {
    std::lock_guard lock(mutex_);
    // The predicate does the work as it goes: each block of the process is reported, freed and
    // then dropped from the map.
    std::erase_if(blocks_, [&](const auto& element) {
      const Block& block = element.second;
      if (block.process != process.Id()) return false;
      ReportLeftOver(process, block.Description());
      block.Release();
      return true;
    });
  }

 private:
  std::mutex mutex_;
  std::map<uintptr_t, Block> blocks_;
};

// The size limit is tested first, so the machine's fault setting is asked just for sizes that
// could succeed. The limit also keeps the rounding up in Map from overflowing.
bool CanAllocate(size_t size) {
  Machine* machine = Machine::CurrentIfAny();
  return size < kAddressSpaceSize && (machine == nullptr || !machine->faults().ShouldFail(Service::kUserAllocation));
}

// Any protection other than no access and read-only becomes read and write.
int HostProtection(DWORD protect) {
  return protect == PAGE_NOACCESS ? PROT_NONE : protect == PAGE_READONLY ? PROT_READ : PROT_READ | PROT_WRITE;
}

// With a section the pages are shared with its other views; without one they are private and start
// as zeros. The offset must be a multiple of the host's page size, as mmap demands.
void* Map(Kind kind, size_t size, int protection, std::shared_ptr<Section> section = {}, size_t offset = 0) {
  void* base = section ? mmap(nullptr, size, protection, MAP_SHARED, section->File(), static_cast<off_t>(offset))
                       : mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return Fail<void*>(ERROR_NOT_ENOUGH_MEMORY);
  // The ledger holds the size in whole pages: 5000 bytes are recorded as 8192, so a later commit
  // may reach the end of the last page.
  return Ledger::Instance().Add({kind, base, PageOf(size + kPageSize - 1), std::move(section)});
}

// The pages of a section are all there from the start, so committing them in a view has nothing to do.
void* Commit(void* address, size_t size, DWORD protect) {
  const std::optional<Block> block = Ledger::Instance().Containing(address, size);
  if (!block || block->kind == Kind::kLocal) return Fail<void*>(ERROR_INVALID_ADDRESS);
  // Widens the range to whole pages. Address 0x5800 with size 0x1000 starts at 0x5000 with length
  // 0x1800, which mprotect rounds up to two pages.
  const uintptr_t first = PageOf(Number(address));
  if (block->kind == Kind::kVirtual) mprotect(Address(first), Number(address) + size - first, HostProtection(protect));
  return Address(first);
}

bool Decommit(void* address, size_t size) {
  const std::optional<Block> block = Ledger::Instance().Containing(address, size);
  if (!block || block->kind != Kind::kVirtual) return false;
  const uintptr_t first = PageOf(Number(address));
  // Size 0 means everything from the address's page to the end of the block.
  const size_t length = size != 0 ? Number(address) + size - first : Number(block->base) + block->size - first;
  // MADV_DONTNEED drops the contents, so the pages read as zeros if they are committed again, and
  // PROT_NONE makes any access fault until then. The block stays in the ledger as reserved memory.
  return madvise(Address(first), length, MADV_DONTNEED) == 0 && mprotect(Address(first), length, PROT_NONE) == 0;
}

// The host ORs 0 into a word of the page, atomically: a write that changes nothing, and fails instead of faulting.
bool IsWritable(uintptr_t page) {
  uint32_t unused = 0;
  // The futex call needs a word aligned to four bytes, which the start of a page is.
  return syscall(SYS_futex, &unused, FUTEX_WAKE_OP_PRIVATE, 0, 0, page, FUTEX_OP(FUTEX_OP_OR, 0, FUTEX_OP_CMP_LT, 0)) >=
         0;
}

}  // namespace

void sim::ReleaseProcessMemory(const Process& process) { Ledger::Instance().ReleaseAll(process); }

size_t sim::LocalBytesHeld(const Process& process) { return Ledger::Instance().LocalBytes(process); }

bool sim::IsOwnWritableMemory(const void* address, size_t size) {
  const Process* process = Process::Current();
  if (process == nullptr || address == nullptr) return false;
  const std::optional<Block> block = Ledger::Instance().Containing(address, size);
  // A block in the ledger settles ownership by its process; an address outside all blocks can
  // still be the program's image or a stack.
  const bool owned = block ? block->process == process->Id() : process->HoldsImageOrStack(address, size);
  // Ownership is not enough: a read-only view or a page that is reserved but not committed fails
  // the write probe.
  return owned && !IsBadWritePtr(const_cast<void*>(address), size);
}

HLOCAL LocalAlloc(UINT flags, SIZE_T size) {
  if (!CanAllocate(size)) return Fail<HLOCAL>(ERROR_NOT_ENOUGH_MEMORY);
  void* base = (flags & LMEM_ZEROINIT) != 0 ? std::calloc(1, size) : std::malloc(size);
  return base != nullptr ? Ledger::Instance().Add({Kind::kLocal, base, size}) : Fail<HLOCAL>(ERROR_NOT_ENOUGH_MEMORY);
}

HLOCAL LocalFree(HLOCAL memory) {
  // Freeing null succeeds and does nothing. On failure the handle itself comes back, so null means
  // success.
  if (memory == nullptr || Ledger::Instance().Release(memory, Kind::kLocal)) return nullptr;
  return Fail(ERROR_INVALID_HANDLE, memory);
}

SIZE_T LocalSize(HLOCAL memory) {
  const std::optional<Block> block = Ledger::Instance().Containing(memory, 0);
  // An address inside a block is found too, so the base is compared: a pointer 16 bytes into a
  // block is an invalid handle.
  return block && block->base == memory ? block->size : Fail<SIZE_T>(ERROR_INVALID_HANDLE);
}

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
  // An address is accepted just for committing pages of an existing block; new blocks go where the
  // host puts them.
  if (size == 0 || (address != nullptr && type != MEM_COMMIT)) return Fail<LPVOID>(ERROR_INVALID_PARAMETER);
  if (!CanAllocate(size)) return Fail<LPVOID>(ERROR_NOT_ENOUGH_MEMORY);
  if (address != nullptr) return Commit(address, size, protect);
  // Without MEM_COMMIT the range is merely reserved, and it faults on access until Commit opens
  // it.
  return Map(Kind::kVirtual, size, (type & MEM_COMMIT) != 0 ? HostProtection(protect) : PROT_NONE);
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type) {
  if (type == MEM_DECOMMIT) return Decommit(address, size) || Fail(ERROR_INVALID_ADDRESS);
  // A release takes the whole block, so a size other than 0 is an error.
  if (type != MEM_RELEASE || size != 0) return Fail(ERROR_INVALID_PARAMETER);
  return Ledger::Instance().Release(address, Kind::kVirtual) || Fail(ERROR_INVALID_ADDRESS);
}

BOOL IsBadWritePtr(LPVOID address, UINT_PTR size) {
  if (size == 0) return FALSE;
  const uintptr_t last = Number(address) + size - 1;
  // The end wrapped past the top of the address space.
  if (last < Number(address)) return TRUE;
  // Protection holds for whole pages, so one probe for each page is enough. Two bytes at 0x1FFF
  // end at 0x2000 and probe pages 0x1000 and 0x2000.
  for (uintptr_t page = PageOf(Number(address)); page <= last; page += kPageSize) {
    if (!IsWritable(page)) return TRUE;
  }
  return FALSE;
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD, DWORD sizeHigh, DWORD sizeLow, LPCSTR name) {
  // Sections have no file behind them, and their size must fit in the low 32 bits.
  if (file != INVALID_HANDLE_VALUE || sizeHigh != 0 || sizeLow == 0) return Fail<HANDLE>(ERROR_INVALID_PARAMETER);
  auto section = std::make_shared<Section>(sizeLow);
  if (!section->Extend()) return Fail<HANDLE>(ERROR_NO_SYSTEM_RESOURCES);
  return Win32::Current().objects().Create(std::move(section), name);
}

LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offset, SIZE_T size) {
  auto section = Win32::Current().objects().Find<Section>(handle);
  if (!section) return Fail<LPVOID>(ERROR_INVALID_HANDLE);
  // The offset is tested first, so the subtraction cannot wrap. In a section of 0x3000 bytes,
  // offset 0x1000 leaves 0x2000: size 0x2001 is denied, and size 0 maps all 0x2000.
  if (offsetHigh != 0 || offset >= section->Size() || size > section->Size() - offset) {
    return Fail<LPVOID>(ERROR_ACCESS_DENIED);
  }
  if (size == 0) size = section->Size() - offset;
  if (!CanAllocate(size)) return Fail<LPVOID>(ERROR_NOT_ENOUGH_MEMORY);
  const DWORD protect = (access & FILE_MAP_WRITE) != 0 ? PAGE_READWRITE : PAGE_READONLY;
  return Map(Kind::kView, size, HostProtection(protect), std::move(section), offset);
}

BOOL UnmapViewOfFile(LPCVOID view) {
  return Ledger::Instance().Release(view, Kind::kView) || Fail(ERROR_INVALID_ADDRESS);
}
