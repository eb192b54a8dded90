// The miniport's private requests, each code with input and output buffers of any length and any content, sent one
// after the other to a machine on the board that the input's first byte names, which stays up while the board stays
// the same. A sanitizer report, or a fault that the machine records, ends the run.
#include <windows.h>

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/ioctl_codes.h"
#include "common/miniport_memory.h"
#include "common/miniport_requests.h"
#include "common/multimedia_requests.h"
#include "fuzz/boards.h"
#include "fuzz/fuzz_input.h"
#include "platform/kernel/video_port.h"
#include "platform/machine/machine.h"

using namespace zrv;

namespace {

#define ZRV_PRIVATE_REQUEST_CODE(name, code) name,
constexpr uint32_t kCodes[] = {ZRV_PRIVATE_REQUESTS(ZRV_PRIVATE_REQUEST_CODE)};
#undef ZRV_PRIVATE_REQUEST_CODE
constexpr uint32_t kCodeCount = sizeof kCodes / sizeof kCodes[0];
// Larger than any record, so that the tail of a buffer is still reached.
constexpr uint32_t kMostBytes = 4096;

// A page lock's record carries the kernel address at which the display driver takes the page addresses; that sender
// always gives room for every page of the range, and so does this one. An unlock comes with the record of its lock,
// whose length this one cannot know, so it gets room for the longest range that a lock here can hold.
void GiveRoomForPages(uint32_t code, std::vector<uint8_t>& request, std::vector<uint32_t>& pages) {
  constexpr uint32_t kMostLocked = 16 << 20;
  constexpr uint32_t kPageSize = 4096;
  if ((code != IOCTL_ZRV_LOCK_PAGES && code != IOCTL_ZRV_UNLOCK_PAGES) || request.size() < sizeof(PageLockRequest)) {
    return;
  }
  PageLockRequest lock;
  std::memcpy(&lock, request.data(), sizeof lock);
  lock.length %= kMostLocked;
  const uint32_t lockedLength = code == IOCTL_ZRV_UNLOCK_PAGES ? kMostLocked : lock.length;
  pages.assign(lockedLength / kPageSize + 2, 0);
  if (lock.pages) lock.pages = pages.data();
  std::memcpy(request.data(), &lock, sizeof lock);
}

// A user buffer's lock and a page lock carry the address of memory in the sending process, which the miniport must
// probe before it locks: the low byte of the address that the input gives chooses, for a new lock, whether it stays
// as it is (almost never memory at all), or becomes a buffer that the sender owns of exactly the size announced, one
// shorter than the size announced (its end runs onto a page that is not there), a page that is not there, or a
// block of the kernel's pool that an earlier reply gave (memory that the sender does not own). Only the buffer's
// last bytes are the sender's: a lock that ends at the guard page is whole, one that runs on is short.
class UserBuffers {
 public:
  static constexpr uint32_t kArenaBytes = 64 << 10;
  static constexpr uint32_t kPageBytes = 4096;

  static void Choose(uint32_t code, std::vector<uint8_t>& request, const std::vector<void*>& poolBlocks) {
    if (code == IOCTL_ZRV_LOCK_USER_BUFFER && request.size() >= sizeof(BufferLockRequest)) {
      BufferLockRequest lock;
      std::memcpy(&lock, request.data(), sizeof lock);
      if (lock.lock != nullptr) return;
      Point(lock.userAddress, lock.size, poolBlocks);
      std::memcpy(request.data(), &lock, sizeof lock);
    } else if (code == IOCTL_ZRV_LOCK_PAGES && request.size() >= sizeof(PageLockRequest)) {
      PageLockRequest lock;
      std::memcpy(&lock, request.data(), sizeof lock);
      Point(lock.userAddress, lock.length, poolBlocks);
      std::memcpy(request.data(), &lock, sizeof lock);
    }
  }

 private:
  // The arena's pages, with one after them that the process cannot read; made once and kept, since a lock that the
  // input leaves holds its pages.
  static uint8_t* Arena() {
    static uint8_t* const arena = [] {
      void* pages = mmap(nullptr, kArenaBytes + kPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (pages == MAP_FAILED) std::abort();
      mprotect(static_cast<uint8_t*>(pages) + kArenaBytes, kPageBytes, PROT_NONE);
      return static_cast<uint8_t*>(pages);
    }();
    return arena;
  }

  static void Point(void*& address, uint32_t& length, const std::vector<void*>& poolBlocks) {
    const uint8_t choice = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(address)) % 8;
    uint8_t* const guard = Arena() + kArenaBytes;
    switch (choice) {
      case 1:
        length = length % kArenaBytes + 1;
        address = guard - length;
        break;
      case 2:
        length = length % kArenaBytes + 2;
        address = guard - length / 2;
        break;
      case 3: address = guard; break;
      case 4:
        if (!poolBlocks.empty()) address = poolBlocks[length % poolBlocks.size()];
        length = length % kPageBytes + 1;
        break;
      default: break;
    }
  }
};

// A registry request carries the sender's own addresses of a value's name and data. The display driver gives a name
// that ends and room for the length that it announces; so does this one, with the name and the data drawn from the
// input.
struct RegistryRoom {
  std::vector<char> name;
  std::vector<uint8_t> data;
};

void GiveRoomForValue(uint32_t code, std::vector<uint8_t>& request, fuzz::FuzzInput& input, RegistryRoom& room) {
  constexpr uint32_t kLongestName = 300;
  constexpr uint32_t kMostData = 1 << 16;
  if ((code != IOCTL_ZRV_READ_REGISTRY && code != IOCTL_ZRV_WRITE_REGISTRY) ||
      request.size() < sizeof(RegistryRequest)) {
    return;
  }
  RegistryRequest value;
  std::memcpy(&value, request.data(), sizeof value);
  const std::vector<uint8_t> name = input.Bytes(input.Below(kLongestName));
  room.name.assign(name.begin(), name.end());
  room.name.push_back('\0');
  value.length %= kMostData;
  room.data = input.Bytes(value.length);
  room.data.resize(value.length);
  if (value.name) value.name = room.name.data();
  if (value.data) value.data = room.data.data();
  std::memcpy(request.data(), &value, sizeof value);
}

// A multimedia request carries its sender's own addresses of the buffers it reads and writes. Its senders are in
// the kernel and give room for the sizes that they announce; so does this one, exactly that room, with the rest of the
// request as what the input buffer holds.
struct MultimediaRoom {
  std::vector<uint8_t> input;
  std::vector<uint8_t> output;
};

void GiveRoomForMultimedia(uint32_t code, std::vector<uint8_t>& request, MultimediaRoom& room) {
  if (code != IOCTL_ZRV_MULTIMEDIA_REQUEST || request.size() < sizeof(MultimediaRequest)) return;
  MultimediaRequest exchange;
  std::memcpy(&exchange, request.data(), sizeof exchange);
  exchange.inputSize %= kMostBytes + 1;
  exchange.outputSize %= kMostBytes + 1;
  room.input.assign(request.begin() + sizeof exchange, request.end());
  room.input.resize(exchange.inputSize);
  room.output.assign(exchange.outputSize, 0);
  if (exchange.input) exchange.input = room.input.data();
  if (exchange.output) exchange.output = room.output.data();
  std::memcpy(request.data(), &exchange, sizeof exchange);
}

// What an input was handed and did not give back, the target gives back before the next input, as its sender would
// in the end: otherwise one input's leftovers steer the next, and blocks of any size that random requests keep fill
// the machine's memory below 4 GB, so that the run grows to a gigabyte and every allocation after that fails.
template <typename Record>
void Send(sim::View& view, uint32_t code, const Record& record) {
  DWORD returned = 0;
  view.IoControl(code, &record, sizeof record, nullptr, 0, &returned);
}

// An AGP mapping is given back with the record that mapping it answered, which its kernel-mode sender keeps
// unchanged: this one gives back one of the mappings it was given, or one without a reservation.
class AgpMappings {
 public:
  void GiveBack(uint32_t code, std::vector<uint8_t>& request) {
    if (code != IOCTL_ZRV_UNMAP_MEMORY_POOL || request.size() < sizeof(PoolMappingRequest)) return;
    PoolMappingRequest unmap;
    std::memcpy(&unmap, request.data(), sizeof unmap);
    const uintptr_t choice = reinterpret_cast<uintptr_t>(unmap.agpContext);
    unmap.agpContext = nullptr;
    if (choice != 0 && !mappings_.empty()) {
      const size_t index = choice % mappings_.size();
      const PoolMappingReply& mapping = mappings_[index];
      unmap.offset = mapping.offset;
      unmap.size = mapping.size;
      unmap.address = mapping.userAddress;
      unmap.agpContext = mapping.agpContext;
      mappings_.erase(mappings_.begin() + static_cast<ptrdiff_t>(index));
    }
    std::memcpy(request.data(), &unmap, sizeof unmap);
  }

  void Note(uint32_t code, const std::vector<uint8_t>& reply, DWORD returned) {
    if (code != IOCTL_ZRV_MAP_MEMORY_POOL || returned < sizeof(PoolMappingReply)) return;
    PoolMappingReply mapping;
    std::memcpy(&mapping, reply.data(), sizeof mapping);
    if (mapping.agpContext != nullptr) mappings_.push_back(mapping);
  }

  void GiveBackAll(sim::View& view) {
    for (const PoolMappingReply& mapping : mappings_) {
      Send(view, IOCTL_ZRV_UNMAP_MEMORY_POOL,
           PoolMappingRequest{0, mapping.offset, mapping.size, mapping.userAddress, mapping.agpContext});
    }
    mappings_.clear();
  }

 private:
  std::vector<PoolMappingReply> mappings_;
};

// A user buffer's lock is given back, to go on with its pages or to unlock it, as the reply that made it answered;
// its kernel-mode sender never gives one that it was not given: this one gives back one of its own, or null.
class BufferLocks {
 public:
  void GiveBack(uint32_t code, std::vector<uint8_t>& request) {
    if (code == IOCTL_ZRV_LOCK_USER_BUFFER && request.size() >= sizeof(BufferLockRequest)) {
      given_ = Choose(request, offsetof(BufferLockRequest, lock), false);
    } else if (code == IOCTL_ZRV_UNLOCK_USER_BUFFER && request.size() >= sizeof(BufferUnlockRequest)) {
      Choose(request, offsetof(BufferUnlockRequest, lock), true);
    }
  }

  // A lock that goes on is kept; one whose pages could not be had is unlocked by the driver.
  void Note(uint32_t code, const std::vector<uint8_t>& reply, DWORD returned, DWORD status) {
    if (code != IOCTL_ZRV_LOCK_USER_BUFFER) return;
    const bool kept = status == NO_ERROR || status == ERROR_MORE_DATA;
    if (given_ != nullptr && !kept) std::erase(locks_, given_);
    if (given_ == nullptr && kept && returned >= sizeof(BufferLockReply)) {
      BufferLockReply answer;
      std::memcpy(&answer, reply.data(), sizeof answer);
      if (answer.lock != nullptr) locks_.push_back(answer.lock);
    }
    given_ = nullptr;
  }

  void GiveBackAll(sim::View& view) {
    for (void* lock : locks_) Send(view, IOCTL_ZRV_UNLOCK_USER_BUFFER, BufferUnlockRequest{lock, 0});
    locks_.clear();
  }

 private:
  void* Choose(std::vector<uint8_t>& request, size_t at, bool release) {
    void* lock = nullptr;
    std::memcpy(&lock, request.data() + at, sizeof lock);
    const uintptr_t choice = reinterpret_cast<uintptr_t>(lock);
    lock = nullptr;
    if (choice != 0 && !locks_.empty()) {
      const size_t index = choice % locks_.size();
      lock = locks_[index];
      if (release) locks_.erase(locks_.begin() + static_cast<ptrdiff_t>(index));
    }
    std::memcpy(request.data() + at, &lock, sizeof lock);
    return lock;
  }

  std::vector<void*> locks_;
  void* given_ = nullptr;
};

// Event requests carry kernel event objects, which their kernel-mode sender always gives as real ones: this one gives
// a real event, or null where the input has null, and a wait that ends soon.
class RealEvents {
 public:
  explicit RealEvents(sim::Machine& machine) : machine_(machine) {}

  void GiveRoom(uint32_t code, std::vector<uint8_t>& request) {
    switch (code) {
      case IOCTL_ZRV_QBX_WAIT_EVENT:
      case IOCTL_ZRV_QBX_SET_EVENT:
      case IOCTL_ZRV_SET_EVENT: Replace<EventRequest>(request, [&] { return Lasting(); }); break;
      case IOCTL_ZRV_QBX_DEREFERENCE_EVENT:
      case IOCTL_ZRV_DEREFERENCE_EVENT:
      case IOCTL_ZRV_REGISTER_INTERRUPT_EVENT:
      case IOCTL_ZRV_REGISTER_DISPLAY_EVENT:
      case IOCTL_ZRV_REGISTER_MESSAGE_EVENT:
      case IOCTL_ZRV_REGISTER_ROTATION_EVENT:
        // The request takes over a reference of its own.
        Replace<void*>(request, [&] { return Fresh(); });
        break;
      case IOCTL_ZRV_SET_INTERRUPT_EVENT:
        if (request.size() >= sizeof(TimestampEventRequest)) {
          TimestampEventRequest timestamp;
          std::memcpy(&timestamp, request.data(), sizeof timestamp);
          static void* variable = nullptr;
          variable = timestamp.event != nullptr ? Lasting() : nullptr;
          timestamp.event = &variable;
          std::memcpy(request.data(), &timestamp, sizeof timestamp);
        }
        break;
      default: break;
    }
    // The walk's length is its kernel-mode sender's to choose: billions of valid addresses, which a machine checks in
    // seconds, take hours here, one look-up of the platform each.
    if (code == IOCTL_ZRV_CHECK_ADDRESSES && request.size() >= sizeof(AddressWalk)) {
      AddressWalk walk;
      std::memcpy(&walk, request.data(), sizeof walk);
      walk.count %= 1u << 16;
      std::memcpy(request.data(), &walk, sizeof walk);
    }
    if (code == IOCTL_ZRV_QBX_WAIT_EVENT && request.size() >= sizeof(EventRequest)) {
      EventRequest wait;
      std::memcpy(&wait, request.data(), sizeof wait);
      constexpr uint32_t kLongestWait = 1000;
      wait.timeoutMicroseconds = static_cast<int32_t>(static_cast<uint32_t>(wait.timeoutMicroseconds) % kLongestWait);
      std::memcpy(request.data(), &wait, sizeof wait);
    }
  }

 private:
  // The first field of the request, when it has one.
  template <typename Record>
  static void Replace(std::vector<uint8_t>& request, const auto& give) {
    if (request.size() < sizeof(Record) || request.size() < sizeof(void*)) return;
    void* event = nullptr;
    std::memcpy(&event, request.data(), sizeof event);
    if (event != nullptr) event = give();
    std::memcpy(request.data(), &event, sizeof event);
  }

  void* Reference(HANDLE handle) {
    EventRequest request{.event = handle};
    EventRequest reply{};
    DWORD returned = 0;
    machine_.videoPort().Views().at(0).IoControl(IOCTL_ZRV_REFERENCE_EVENT, &request, sizeof request, &reply,
                                                 sizeof reply, &returned);
    return reply.event;
  }

  void* Lasting() {
    if (lasting_ == nullptr) lasting_ = Reference(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    return lasting_;
  }

  void* Fresh() {
    const HANDLE handle = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    void* object = Reference(handle);
    CloseHandle(handle);
    return object;
  }

  sim::Machine& machine_;
  void* lasting_ = nullptr;
};

// Pool blocks, of the nonpaged pool or the paged one, are freed by the address that allocating them answered, which
// their kernel-mode sender always gives back unchanged: this one gives back one of the blocks it was given, or null.
// The size of a block is the sender's to choose, and it asks for its records: this one asks for up to a megabyte, or
// for a size so near the top of the range that a sum with it wraps. A block of hundreds of megabytes, which the machine
// fills and the miniport clears, takes the time of a thousand inputs and says nothing that a small one does not.
class PoolBlocks {
 public:
  PoolBlocks(uint32_t allocate, uint32_t free) : allocate_(allocate), free_(free) {}

  void ChooseSize(uint32_t code, std::vector<uint8_t>& request) const {
    constexpr uint32_t kLargest = 1 << 20;
    constexpr uint32_t kWrapping = 0xFFFF'0000;
    if (code != allocate_ || request.size() < sizeof(uint32_t)) return;
    uint32_t size = 0;
    std::memcpy(&size, request.data(), sizeof size);
    if (size < kWrapping) size %= kLargest + 1;
    std::memcpy(request.data(), &size, sizeof size);
  }

  void GiveBack(uint32_t code, std::vector<uint8_t>& request) {
    if (code != free_ || request.size() < sizeof(void*)) return;
    void* block = nullptr;
    std::memcpy(&block, request.data(), sizeof block);
    const uintptr_t choice = reinterpret_cast<uintptr_t>(block);
    block = nullptr;
    if (choice != 0 && !blocks_.empty()) {
      const size_t index = choice % blocks_.size();
      block = blocks_[index];
      blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(index));
    }
    std::memcpy(request.data(), &block, sizeof block);
  }

  void Note(uint32_t code, const std::vector<uint8_t>& reply, DWORD returned) {
    if (code != allocate_ || returned < sizeof(void*)) return;
    void* block = nullptr;
    std::memcpy(&block, reply.data(), sizeof block);
    if (block != nullptr) blocks_.push_back(block);
  }

  const std::vector<void*>& Blocks() const { return blocks_; }

  void GiveBackAll(sim::View& view) {
    for (void* block : blocks_) Send(view, free_, block);
    blocks_.clear();
  }

 private:
  uint32_t allocate_;
  uint32_t free_;
  std::vector<void*> blocks_;
};

struct Booted {
  std::optional<sim::Machine> machine;
  std::optional<sim::Thread> thread;
  size_t board = 0;
  // What this machine handed out, for the requests that give it back.
  std::optional<RealEvents> events;
  PoolBlocks poolBlocks{IOCTL_ZRV_ALLOCATE_POOL, IOCTL_ZRV_FREE_POOL};
  PoolBlocks pagedBlocks{IOCTL_ZRV_ALLOCATE_LEGACY_POOL, IOCTL_ZRV_FREE_LEGACY_POOL};
  AgpMappings agpMappings;
  BufferLocks bufferLocks;
};

// Whatever the machine finds wrong on the way down, but for what the requests left to their senders, is a finding.
// What a request hands out (pool, mappings, reservations) is its sender's to give back, and random requests give back
// little.
void ShutDown(Booted& booted) {
  if (!booted.machine) return;
  booted.thread.reset();
  booted.events.reset();
  booted.poolBlocks = {IOCTL_ZRV_ALLOCATE_POOL, IOCTL_ZRV_FREE_POOL};
  booted.pagedBlocks = {IOCTL_ZRV_ALLOCATE_LEGACY_POOL, IOCTL_ZRV_FREE_LEGACY_POOL};
  booted.agpMappings = {};
  booted.bufferLocks = {};
  bool faulted = false;
  for (const std::string& problem : booted.machine->ShutDown()) {
    if (problem.starts_with("leak: ")) continue;
    std::fprintf(stderr, "%s\n", problem.c_str());
    faulted = true;
  }
  booted.machine.reset();
  if (faulted) std::abort();
}

// The machine on the board that an input names, or null where the fuzzing engine keeps the machine of another board
// up: the engine counts inside the miniport's module, which a new machine would load afresh. Between stored inputs a
// machine of another board is booted anew.
Booted* MachineOn(size_t board) {
  static Booted booted;
  if (booted.machine && booted.board != board) {
#ifdef ZRV_FUZZ_ENGINE
    return nullptr;
#else
    ShutDown(booted);
#endif
  }
  if (!booted.machine) {
    sim::MachineConfig config;
    config.stage = sim::BootStage::kMiniport;
    config.adapter = fuzz::AdapterOf(board);
    booted.machine.emplace(config);
    booted.thread.emplace(booted.machine->CreateProcess());
    booted.board = board;
    booted.events.emplace(*booted.machine);
    static const bool closing = [] {
      std::atexit([] { ShutDown(booted); });
      return true;
    }();
    static_cast<void>(closing);
  }
  return &booted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Booted* const booted = MachineOn(fuzz::BoardOf(data[0]));
  if (booted == nullptr) return 0;
  sim::Machine& machine = *booted->machine;
  // The rest of the first byte names the device, where the board has a second.
  std::deque<sim::View>& views = machine.videoPort().Views();
  sim::View& view = views.at(data[0] / fuzz::kBoardCount % views.size());
  RealEvents& events = *booted->events;
  PoolBlocks& poolBlocks = booted->poolBlocks;
  PoolBlocks& pagedBlocks = booted->pagedBlocks;
  AgpMappings& agpMappings = booted->agpMappings;
  BufferLocks& bufferLocks = booted->bufferLocks;
  fuzz::FuzzInput input(data + 1, size - 1);
  while (!input.empty()) {
    const uint32_t choice = input.Take<uint16_t>();
    // Most requests use a known code; a few use any number at all.
    const uint32_t code = choice < 0xF000 ? kCodes[choice % kCodeCount] : input.Take<uint32_t>();
    const uint32_t outputSize = input.Below(kMostBytes + 1);
    const uint32_t inputSize = input.Below(kMostBytes + 1);
    // Exactly the sizes announced, so that a read or write past either end is caught.
    std::vector<uint8_t> request = input.Bytes(inputSize);
    std::vector<uint32_t> pages;
    UserBuffers::Choose(code, request, poolBlocks.Blocks());
    GiveRoomForPages(code, request, pages);
    RegistryRoom room;
    GiveRoomForValue(code, request, input, room);
    MultimediaRoom multimedia;
    GiveRoomForMultimedia(code, request, multimedia);
    events.GiveRoom(code, request);
    poolBlocks.ChooseSize(code, request);
    pagedBlocks.ChooseSize(code, request);
    poolBlocks.GiveBack(code, request);
    pagedBlocks.GiveBack(code, request);
    agpMappings.GiveBack(code, request);
    bufferLocks.GiveBack(code, request);
    std::vector<uint8_t> reply(outputSize);
    DWORD returned = 0;
    const DWORD status =
        view.IoControl(code, request.data(), static_cast<DWORD>(request.size()), reply.data(), outputSize, &returned);
    if (returned > outputSize) std::abort();
    poolBlocks.Note(code, reply, returned);
    pagedBlocks.Note(code, reply, returned);
    agpMappings.Note(code, reply, returned);
    bufferLocks.Note(code, reply, returned, status);
  }
  poolBlocks.GiveBackAll(view);
  pagedBlocks.GiveBackAll(view);
  agpMappings.GiveBackAll(view);
  bufferLocks.GiveBackAll(view);
  // A fault that the machine recorded is this input's finding.
  bool faulted = false;
  for (const std::string& problem : machine.report().Take()) {
    if (problem.starts_with("leak: ")) continue;
    std::fprintf(stderr, "%s\n", problem.c_str());
    faulted = true;
  }
  if (faulted) std::abort();
  return 0;
}
