// Walks the ring and the indirect buffers that it names, packet by packet. Register packets go to the chip; command
// packets go to the engine that has claimed their code. Anything malformed is a fault.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "platform/adapter/chip.h"

namespace sim {

class CommandProcessor final : public Unit {
 public:
  using Dwords = std::span<const uint32_t>;
  using Handler = std::function<void(Dwords)>;

  explicit CommandProcessor(Chip& chip);

  // The handler gets a packet's data words. A packet with fewer or more than it takes is a fault.
  void OnCommand(uint32_t code, size_t fewestWords, size_t mostWords, Handler handler);

  // Shows a test each indirect buffer and each stream that one calls, just before it runs.
  void Watch(Handler watcher);
  // Lets a test change each indirect buffer and called stream just before it runs, as a fault of a driver would.
  void Rewrite(std::function<void(std::span<uint32_t>)> rewriter);
  // While held, the processor leaves submitted work where it is.
  void Hold(bool held);

  // The host's time that the simulation of the engines has taken so far on the calling thread, of any adapter, which a
  // benchmark leaves out of the thread's time. A run made on another thread never counts against this one's.
  static Duration HostTimeOnThisThread();

  void Run() override;

 private:
  struct Command {
    size_t fewestWords;
    size_t mostWords;
    Handler handler;
  };

  bool HasWork() const;
  void KeepRingResident() const;
  bool FetchRing(std::vector<uint32_t>& dwords) const;
  void RunIndirectBuffer(uint32_t address, uint32_t dwords);
  void RunCalledStream(uint32_t address, uint32_t dwords);
  void Execute(Dwords stream);
  bool ExecutePacket(uint32_t header, Dwords data);
  bool ExecuteCommand(uint32_t code, Dwords data);
  void WriteBack(uint32_t address, uint64_t value, uint32_t bytes);
  void WriteBackScratchPair(uint32_t pair);

  Chip& chip_;
  std::map<uint32_t, Command> commands_;
  Handler watcher_;
  std::function<void(std::span<uint32_t>)> rewriter_;
  const Chip::Held* bufferLock_ = nullptr;  // while it runs
  bool held_ = false;
  bool running_ = false;
  bool inIndirectBuffer_ = false;
  bool inCalledStream_ = false;
};

}  // namespace sim
