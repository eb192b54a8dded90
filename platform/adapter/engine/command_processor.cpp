#include "platform/adapter/engine/command_processor.h"

#include <atomic>
#include <chrono>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kRingBase = 0x1C0;
constexpr uint32_t kRingSizeLog2 = 0x1C1;
constexpr uint32_t kReadOffsetAddress = 0x1C3;
constexpr uint32_t kReadOffset = 0x1C4;
constexpr uint32_t kWriteOffset = 0x1C5;
constexpr uint32_t kIndirectBase = 0x1CE;
constexpr uint32_t kIndirectSize = 0x1CF;
// A stream that a buffer calls, from video memory: the address, then the length, which starts it.
constexpr uint32_t kCalledBase = 0x1CC;
constexpr uint32_t kCalledSize = 0x1CD;
constexpr uint32_t kEnable = 0x1D0;
constexpr uint32_t kScratchMask = 0x1DC;
constexpr uint32_t kScratchAddress = 0x1DD;
constexpr uint32_t kStatus = 0x1EE;
constexpr uint32_t kFirstScratch = 0x578;

constexpr uint32_t kScratchPairs = 3;
constexpr uint32_t kBusy = 1u << 31;
constexpr uint32_t kLargestRingLog2 = 20;
constexpr uint32_t kLargestIndirectBuffer = 1 << 20;
constexpr uint32_t kLargestCalledStream = 0x7FFFFF;

enum PacketKind : uint32_t { kRegisterRun, kRegisterPair, kFiller, kCommand };
constexpr uint32_t kNoOperation = 0x10;

thread_local Duration runsOnThisThread{};

PacketKind KindOf(uint32_t header) { return static_cast<PacketKind>(header >> 30); }

size_t DataWords(uint32_t header) {
  switch (KindOf(header)) {
    case kRegisterPair: return 2;
    case kFiller: return 0;
    default: return (header >> 16 & 0x3FFF) + 1;
  }
}

}  // namespace

CommandProcessor::CommandProcessor(Chip& chip) : chip_(chip) {
  OnCommand(kNoOperation, 1, SIZE_MAX, [](Dwords) {});
  chip.OnWrite(kWriteOffset, [this](const RegisterWrite&) { Run(); });
  chip.OnWrite(kRingSizeLog2, [this](const RegisterWrite&) { KeepRingResident(); });
  chip.OnRead(kStatus, [this] { return HasWork() ? kBusy : 0; });
  chip.OnWrite(kIndirectSize,
               [this](const RegisterWrite& write) { RunIndirectBuffer(chip_.Stored(kIndirectBase), write.value); });
  chip.OnWrite(kCalledSize,
               [this](const RegisterWrite& write) { RunCalledStream(chip_.Stored(kCalledBase), write.value); });
  for (uint32_t pair = 0; pair < kScratchPairs; ++pair) {
    chip.OnWrite(kFirstScratch + 2 * pair + 1, [this, pair](const RegisterWrite&) { WriteBackScratchPair(pair); });
  }
}

void CommandProcessor::OnCommand(uint32_t code, size_t fewestWords, size_t mostWords, Handler handler) {
  commands_[code] = {fewestWords, mostWords, std::move(handler)};
}

void CommandProcessor::Watch(Handler watcher) {
  const auto lock = chip_.Lock();
  watcher_ = std::move(watcher);
}

void CommandProcessor::Rewrite(std::function<void(std::span<uint32_t>)> rewriter) {
  const auto lock = chip_.Lock();
  rewriter_ = std::move(rewriter);
}

void CommandProcessor::Hold(bool held) {
  const auto lock = chip_.Lock();
  held_ = held;
  Run();
}

bool CommandProcessor::HasWork() const {
  return chip_.Stored(kEnable) != 0 && chip_.Stored(kReadOffset) != chip_.Stored(kWriteOffset);
}

void CommandProcessor::Run() {
  if (held_ || running_ || !HasWork()) return;
  // Taken once for the ring and the buffers that it starts, rather than for each register that they write.
  const Chip::Held lock = chip_.Lock();
  bufferLock_ = &lock;
  running_ = true;
  // Timed by the host's steady clock, which is read without a call into the host's kernel, so that a run costs the
  // thread nothing for its timing: a read of the thread's processor time is such a call, and takes as long as a short
  // run. A benchmark that takes these runs out counts any wait of the thread for its core as its own work.
  const auto start = std::chrono::steady_clock::now();
  const uint32_t end = chip_.Stored(kWriteOffset);
  if (std::vector<uint32_t> dwords; FetchRing(dwords)) Execute(dwords);
  chip_.Stored(kReadOffset) = end;
  if (const uint32_t address = chip_.Stored(kReadOffsetAddress)) WriteBack(address, end, sizeof end);
  runsOnThisThread += std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start);
  running_ = false;
  bufferLock_ = nullptr;
}

Duration CommandProcessor::HostTimeOnThisThread() { return runsOnThisThread; }

// The host gives memory its pages only when they are first touched, which stops the driver that writes a line into a
// page of the ring for the first time for as long as a short run. The memory of a real ring is locked, and its first
// lap costs nothing more than any other, so the ring's pages are given theirs as soon as the driver says where it lies.
void CommandProcessor::KeepRingResident() const {
  const uint32_t sizeLog2 = chip_.Stored(kRingSizeLog2);
  if (sizeLog2 > kLargestRingLog2) return;
  const uint32_t base = chip_.Stored(kRingBase);
  const uint32_t bytes = 4u << sizeLog2;
  for (uint32_t done = 0; done < bytes;) {
    const std::span<uint8_t> run = chip_.Reach(base + done, bytes - done);
    if (run.empty()) return;
    MakeResident(run);
    done += static_cast<uint32_t>(run.size());
  }
}

bool CommandProcessor::FetchRing(std::vector<uint32_t>& dwords) const {
  const uint32_t sizeLog2 = chip_.Stored(kRingSizeLog2);
  const uint32_t read = chip_.Stored(kReadOffset);
  const uint32_t write = chip_.Stored(kWriteOffset);
  if (sizeLog2 > kLargestRingLog2 || (read | write) >> sizeLog2 != 0) {
    chip_.Fault("ring offsets " + Hex(read) + " and " + Hex(write) + " do not fit the ring");
    return false;
  }

  const uint32_t base = chip_.Stored(kRingBase);
  const uint32_t beforeWrap = (write > read ? write : 1u << sizeLog2) - read;
  const uint32_t afterWrap = write > read ? 0 : write;
  dwords.resize(beforeWrap + afterWrap);
  return chip_.ReadMemory(base + 4 * read, dwords.data(), 4 * beforeWrap) &&
         chip_.ReadMemory(base, dwords.data() + beforeWrap, 4 * afterWrap);
}

void CommandProcessor::RunIndirectBuffer(uint32_t address, uint32_t dwords) {
  if (!running_ || inIndirectBuffer_ || inCalledStream_) {
    return chip_.Fault("an indirect buffer was started from outside the ring");
  }
  if (address % 4 != 0 || dwords > kLargestIndirectBuffer) {
    return chip_.Fault("bad indirect buffer of " + Hex(dwords) + " dwords at " + Hex(address));
  }
  // A buffer that lies in one piece on the host runs where it lies, unless a test rewrites it: a copy of each would
  // take as much of the host's caches again as the buffer itself.
  const std::span<uint8_t> place = rewriter_ ? std::span<uint8_t>() : chip_.Reach(address, 4 * dwords);
  std::vector<uint32_t> copy;
  Dwords buffer;
  if (place.size() == size_t{4} * dwords) {
    buffer = {reinterpret_cast<const uint32_t*>(place.data()), dwords};
  } else {
    copy.resize(dwords);
    if (!chip_.ReadMemory(address, copy.data(), 4 * dwords)) return;
    if (rewriter_) rewriter_(copy);
    buffer = copy;
  }
  if (watcher_) watcher_(buffer);
  inIndirectBuffer_ = true;
  Execute(buffer);
  inIndirectBuffer_ = false;
}

// One level deep, from the ring or from a buffer that it started.
void CommandProcessor::RunCalledStream(uint32_t address, uint32_t dwords) {
  if (!running_ || inCalledStream_) return chip_.Fault("a called stream was started from outside a stream");
  if (address % 4 != 0 || dwords == 0 || dwords > kLargestCalledStream) {
    return chip_.Fault("bad called stream of " + Hex(dwords) + " dwords at " + Hex(address));
  }
  std::vector<uint32_t> stream(dwords);
  if (!chip_.ReadMemory(address, stream.data(), 4 * dwords)) return;
  if (rewriter_) rewriter_(stream);
  if (watcher_) watcher_(stream);
  inCalledStream_ = true;
  Execute(stream);
  inCalledStream_ = false;
}

// Nothing after a malformed packet can be trusted to be a header, so the rest of its stream is dropped.
void CommandProcessor::Execute(Dwords stream) {
  for (size_t at = 0; at < stream.size();) {
    const uint32_t header = stream[at];
    const size_t words = DataWords(header);
    if (words >= stream.size() - at || !ExecutePacket(header, stream.subspan(at + 1, words))) {
      return chip_.Fault("malformed packet " + Hex(header) + " at dword " + std::to_string(at) + " of " +
                         std::to_string(stream.size()) +
                         (inCalledStream_     ? " in a called stream"
                          : inIndirectBuffer_ ? " in a buffer"
                                              : " in the ring"));
    }
    at += 1 + words;
  }
}

bool CommandProcessor::ExecutePacket(uint32_t header, Dwords data) {
  switch (KindOf(header)) {
    case kRegisterRun: {
      constexpr uint32_t kOneRegister = 0x8000;
      // The fourth generation's render registers lie above the others'.
      const uint32_t registers = chip_.board().generation == Generation::kG4 ? 0x2400 : 0x2000;
      const uint32_t first = header & 0x7FFF;
      const uint32_t step = header & kOneRegister ? 0 : 1;
      // Register 0 is the index port of the processor's own access, and a header of 0 is unwritten memory.
      if (first == 0 || first + step * (data.size() - 1) >= registers) return false;
      for (uint32_t i = 0; i < data.size(); ++i) chip_.Write(*bufferLock_, first + i * step, data[i]);
      return true;
    }
    case kRegisterPair:
      if (header >> 22 & 0xFF) return false;
      chip_.Write(*bufferLock_, header & 0x7FF, data[0]);
      chip_.Write(*bufferLock_, header >> 11 & 0x7FF, data[1]);
      return true;
    case kFiller: return header == kFiller << 30;
    default: return ExecuteCommand(header >> 8 & 0xFF, data);
  }
}

bool CommandProcessor::ExecuteCommand(uint32_t code, Dwords data) {
  const auto found = commands_.find(code);
  if (found == commands_.end()) return false;
  const Command& command = found->second;
  if (data.size() < command.fewestWords || data.size() > command.mostWords) return false;
  command.handler(data);
  return true;
}

// Drivers poll these words from other threads, so each is stored whole.
void CommandProcessor::WriteBack(uint32_t address, uint64_t value, uint32_t bytes) {
  const std::span<uint8_t> memory = chip_.Reach(address, bytes);
  if (address % bytes != 0 || memory.size() != bytes) return chip_.Fault("bad write-back address " + Hex(address));
  if (bytes == sizeof(uint64_t)) {
    std::atomic_ref(*reinterpret_cast<uint64_t*>(memory.data())).store(value);
  } else {
    std::atomic_ref(*reinterpret_cast<uint32_t*>(memory.data())).store(static_cast<uint32_t>(value));
  }
}

// A pair is written back when its high half arrives.
void CommandProcessor::WriteBackScratchPair(uint32_t pair) {
  if ((chip_.Stored(kScratchMask) >> 2 * pair & 3) != 3) return;
  const uint32_t low = kFirstScratch + 2 * pair;
  const uint64_t value = uint64_t{chip_.Stored(low + 1)} << 32 | chip_.Stored(low);
  WriteBack(chip_.Stored(kScratchAddress) + pair * sizeof value, value, sizeof value);
}

}  // namespace sim
