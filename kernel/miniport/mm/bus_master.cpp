/*
 * Checks bus-master requests, queues them by channel and runs one descriptor list at a time on
 * each channel. QueueTransfer turns a request into a TransferShape, appends it and calls
 * StartChannel, which takes a free block from the shared pool, fills it and hands its physical
 * address to the chip. The interrupt comes back through OnChannelInterrupt to Complete, which
 * calls the completion routine and lets MoveOn start the next in the queue. The lock in
 * mm.busMaster guards queues, blocks and the id counter. The blocks must have been placed, by
 * StartBusMaster or PlaceDescriptorBlocks, before the first transfer.
 */
#include "kernel/miniport/mm/bus_master.h"

#include <bit>
#include <tuple>
#include <utility>

#include "common/bit_field.h"
#include "common/numeric.h"
#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/registers.h"
#include "kernel/miniport/mm/registry.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini::mm {
namespace {

using Status = BusMasterStatus;

// ---- The chip ----

using namespace reg;

constexpr uint32_t kVideoChannel = 0;

// Either of two list walkers can serve the video channel.
struct ListWalker {
  ChipRegister start;
  uint32_t startBits;
  ChipRegister status;
  uint32_t idle;
  uint32_t source;

  bool IsIdle(RegisterAperture registers) const { return walker_status::State::Get(registers.Read(status)) == idle; }
};

constexpr ListWalker kVideoWalker{video_walker::kStart, 0, video_walker::kStatus, video_walker::kIdle,
                                  source::kVideoDma};
constexpr ListWalker kEngineWalker{engine_walker::kStart, engine_walker::kStartBits, engine_walker::kStatus,
                                   engine_walker::kIdle, source::kEngineDma};

// The option is read on every call, and SourceOf depends on it too. If it changed while a video
// list was running, the interrupt of that list would no longer match channel 0.
const ListWalker& WalkerOf(const MmInstance& mm) {
  return mm.options.EnableUseGUIForVIDDMA ? kEngineWalker : kVideoWalker;
}

// Channel 0 is video, so channels 1 to 4 stand for VIP DMA numbers 0 to 3.
uint32_t SourceOf(const MmInstance& mm, uint32_t channel) {
  return channel == kVideoChannel ? WalkerOf(mm).source : source::VipDma(channel - 1);
}

// ---- Requests ----

using IdCounter = BitField<31, 8>;
using IdDirection = BitField<7, 4>;
using IdChannel = BitField<3, 0>;

// Video transfers have the direction codes 0 and 1; the VIP reads and then the VIP writes count from here.
constexpr uint32_t kFirstVipDirection = 8;

// Needs exactly one bit, which Validate has checked. Video types 0x1 and 0x2 give 0 and 1. For the
// VIP, dividing by 0x80 moves the lowest read bit to bit 0: 0x80 gives 8, 0x800 gives 8 + 4 = 12,
// and the highest, 0x4000, gives 15, which still fits the four bits in the id.
uint32_t DirectionOf(uint32_t type) {
  if (type & channel_type::kVideo) return std::countr_zero(type);
  return kFirstVipDirection + std::countr_zero(type / channel_type::VipRead(0));
}

// A VIP read and a VIP write of the same number share a channel: 0x100 has direction 9 and 0x1000
// has direction 13, and both leave 1 modulo 4, so both go to channel 2.
uint32_t ChannelOf(uint32_t type) {
  return (type & channel_type::kVideo) ? kVideoChannel : 1 + DirectionOf(type) % kVipChannelCount;
}

uint32_t ChannelTypeMask(const MmInstance& mm) {
  using namespace channel_type;
  return mm.Has(MM_FLAG_FEW_DMA_CHANNELS) ? kVideo : kVideo | kVipReads | kVipWrites;
}

// Completion is driven by the interrupt alone, so a request that does not ask for one is refused,
// as is one without a layout flag or a notify flag.
bool HasWorkableFlags(Flags<TransferFlag> flags) {
  using enum TransferFlag;
  return flags.Any({kScattered, kContiguous}) && flags.Has(kInterruptDriven) && flags.Any({kNotify, kNotifyAlternate});
}

bool PlaceInVideoMemory(const MmInstance& mm, uintptr_t value, TransferShape& shape) {
  constexpr uintptr_t kFirstAddress = 0x10000000;
  // Small values are taken as offsets and the rest as addresses: 0x200000 is an offset, while
  // 0x10000000 and above must be translated, which may fail.
  const auto offset = value < kFirstAddress ? std::optional<uint32_t>(value) : MmFrameBufferOffset(mm, value);
  // When the processor does the copying, the range must lie within the mapped frame buffer;
  // otherwise it must lie within local memory.
  const size_t limit = mm.options.EnableMemcpyBM ? mm.frameBuffer.size() : mm.localMemorySize;
  shape.videoOffset = offset.value_or(0);
  return offset && RangeFits(*offset, shape.Extent(shape.videoPitch), limit);
}

std::optional<TransferShape> ShapeOf(const MmInstance& mm, const MmBusMasterRequest& request) {
  using namespace channel_type;
  const bool fromMemory = (request.channelType & (kMemoryToVideo | kVipWrites)) != 0;
  const uintptr_t memory = fromMemory ? request.source : request.destination;
  // True when both names are given or neither is, so exactly one of address and list gets through.
  if ((memory != 0) == (request.list != nullptr)) return std::nullopt;

  const bool byLine = request.flags.Any({TransferFlag::kSourcePitch, TransferFlag::kDestinationPitch});
  if (byLine && (request.lineWidth > PAGE_SIZE || request.destinationPitch < request.lineWidth)) return std::nullopt;
  // Without a pitch flag the whole transfer counts as a single line of byteCount bytes, so the
  // later steps need no separate case for it.
  TransferShape shape{.memory = request.list ? SystemAddressOf(*request.list) : reinterpret_cast<uint8_t*>(memory),
                      .byteCount = request.byteCount,
                      .lineWidth = byLine ? request.lineWidth : request.byteCount,
                      .videoPitch = request.sourcePitch,
                      .memoryPitch = request.destinationPitch,
                      .contiguous = !byLine && !request.flags.Has(TransferFlag::kScattered)};
  if (!shape.memory || shape.byteCount == 0 || shape.lineWidth == 0) return std::nullopt;
  if (request.list && shape.Extent(shape.memoryPitch) > request.list->ByteCount) return std::nullopt;

  if (request.channelType & kVideo) {
    // Zero means that no place was given, so a transfer at offset 0 of video memory is refused.
    const uintptr_t video = fromMemory ? request.destination : request.source;
    if (video == 0 || !PlaceInVideoMemory(mm, video, shape)) return std::nullopt;
  } else {
    shape.vipDirection = fromMemory ? Descriptor::kVipWrite : Descriptor::kVipRead;
  }
  return FitsDescriptorList(shape) ? std::optional(shape) : std::nullopt;
}

Status Validate(const MmInstance& mm, const MmBusMasterRequest& request, TransferShape& shape) {
  if (mm.Has(MM_FLAG_NO_BUS_MASTER)) return Status::kOff;
  // Refuses 0 and combinations such as 0x3. DirectionOf and ChannelOf rely on this, since they
  // look at one bit only.
  if (!std::has_single_bit(request.channelType) || !(request.channelType & ChannelTypeMask(mm))) {
    return Status::kTypeNotOffered;
  }
  if (!HasWorkableFlags(request.flags)) return Status::kBadRequest;
  const std::optional<TransferShape> found = ShapeOf(mm, request);
  if (!found) return Status::kBadAddresses;
  // The caller's shape is written only when everything has passed.
  shape = *found;
  return Status::kDone;
}

uint32_t NextId(BusMaster& engine, uint32_t type) {
  // Raised before use, so the first id carries 0x5450. A first video-to-memory transfer gets
  // 0x545010: counter, direction 1, channel 0. The counter restarts at its base rather than at 0,
  // so no id is 0, the value that QueueTransfer leaves on failure. The caller must hold the lock.
  if (++engine.counter > IdCounter::kMax) engine.counter = BusMaster::kCounterBase;
  return IdCounter::Encode(engine.counter) | IdDirection::Encode(DirectionOf(type)) |
         IdChannel::Encode(ChannelOf(type));
}

// ---- Running; the engine is locked ----

void BuildDescriptors(const MmInstance& mm, const DescriptorBlock& block) {
  constexpr uint32_t kTokenLength = 64;
  const TransferShape& shape = block.transfer.shape;
  std::span<PhysicalRun> runs = ListPhysicalRuns(shape, reinterpret_cast<PhysicalRun*>(block.physicalList));
  // VIP streams are left to the chip even with this option. The check for an empty list protects
  // the access to runs[0].
  if (mm.options.EnableMemcpyBM && !shape.vipDirection && !runs.empty()) {
    // The chip still moves a few bytes, for the sake of its interrupt.
    CopyLines(shape, mm.frameBuffer.data());
    runs = runs.first(1);
    // A first run of 4096 bytes is cut to 64, and one of 16 bytes stays as it is.
    runs[0].length = std::min(runs[0].length, kTokenLength);
  }
  WriteDescriptors(shape, runs, mm.frameBufferPhysical, reinterpret_cast<Descriptor*>(block.descriptors));
}

// With the fix, a video transfer has the chip to itself. Neither wait can do more than give up.
void StartVideoList(const MmInstance& mm, uint32_t list) {
  const RegisterAperture registers = mm.registers;
  const bool alone = mm.options.EnableBMFixOverride != 0;
  // Waits until the drawing ring has been read to its end and the engine is at rest. After a
  // timeout the list is started all the same.
  std::ignore = !alone || PollUntil([&] {
    return registers.Read(ring::kReadIndex) == registers.Read(ring::kWriteIndex) &&
           !registers.AnySet(engine_status::kRegister, engine_status::kBusy);
  });
  registers.Write(WalkerOf(mm).start, list | WalkerOf(mm).startBits);
  // The engine lock is held during this wait, so other callers wait as well.
  std::ignore = !alone || PollUntil([&] { return kEngineWalker.IsIdle(registers) && kVideoWalker.IsIdle(registers); });
}

void StartChannel(MmInstance& mm, uint32_t number) {
  BusMasterChannel& channel = mm.busMaster.channels[number];
  // This makes it harmless to call after every append: a busy channel gets its next transfer from
  // MoveOn.
  if (channel.running || channel.queue.Empty()) return;
  static_assert(kDescriptorBlockCount >= 1 + kVipChannelCount, "an idle channel always finds a free block");
  // Each channel holds at most one block and this one holds none, so at most four of the ten are
  // taken and the search cannot reach the end.
  DescriptorBlock& block = *std::ranges::find(mm.busMaster.blocks, TransferState::kUnknown, &DescriptorBlock::state);
  block.state = TransferState::kRunning;
  // Copied out first, because Remove shifts the later items over this slot.
  block.transfer = *channel.queue.begin();
  channel.queue.Remove(channel.queue.begin());
  channel.running = &block;

  BuildDescriptors(mm, block);
  // Bus mastering has to be on before the walker is given its list.
  mm.registers.ClearBits(bus_control::kRegister, bus_control::kBusMasterDisabled);
  if (number == kVideoChannel) {
    StartVideoList(mm, block.descriptorsPhysical);
  } else {
    mm.registers.Write(VipListStart(number - 1), block.descriptorsPhysical);
  }
  const MmTransferInfo info{block.transfer.id};
  if (block.transfer.start) block.transfer.start(block.transfer.context, &info);
}

void MoveOn(MmInstance& mm, uint32_t number) {
  // The channel must have a running block. Detaching and freeing it first lets StartChannel see an
  // idle channel and reuse the same block.
  std::exchange(mm.busMaster.channels[number].running, nullptr)->state = TransferState::kUnknown;
  StartChannel(mm, number);
}

void Complete(MmInstance& mm, uint32_t number) {
  std::unique_lock guard(mm.busMaster.lock);
  DescriptorBlock* block = mm.busMaster.channels[number].running;
  if (!block || block->state == TransferState::kDone) return;
  // Marked as done before the lock is dropped, while the channel still points to the block. During
  // the completion routine a second interrupt is then ignored, AbandonTransfer does nothing, and a
  // newly queued transfer waits for MoveOn below.
  const bool cancelled = std::exchange(block->state, TransferState::kDone) == TransferState::kCancelRequested;
  if (!cancelled && block->transfer.completion) {
    const MmTransferInfo info{block->transfer.id};
    // The completion routine may call QueueTransfer or CancelTransfer, which take this same lock.
    guard.unlock();
    block->transfer.completion(block->transfer.context, &info);
    guard.lock();
  }
  MoveOn(mm, number);
}

void OnChannelInterrupt(void* instance, const MmInterruptInfo* info) {
  MmInstance& mm = InstanceAt(instance);
  // The drawing engine's timestamps raise this source too.
  if (info->source == source::kEngineDma && !kEngineWalker.IsIdle(mm.registers)) return;
  for (uint32_t channel = 0; channel < mm.busMaster.channels.size(); ++channel) {
    if (SourceOf(mm, channel) == info->source) Complete(mm, channel);
  }
}

DescriptorBlock* RunningBlockOf(BusMaster& engine, uint32_t id) {
  const uint32_t number = IdChannel::Get(id);
  // The channel field can hold up to 15 but there are only five channels, so it is checked before
  // use. Comparing the whole id then turns away ids of earlier transfers.
  DescriptorBlock* block = number < engine.channels.size() ? engine.channels[number].running : nullptr;
  return block && block->transfer.id == id ? block : nullptr;
}

void PlaceBlocks(MmInstance& mm, std::span<uint8_t> descriptors, std::span<uint8_t> physicalLists) {
  const std::lock_guard guard(mm.busMaster.lock);
  for (uint32_t index = 0; DescriptorBlock & block : mm.busMaster.blocks) {
    block.descriptors = PieceOf(descriptors, index, kMaxDescriptors * sizeof(Descriptor)).data();
    // Only the low 32 bits are kept, so the pool must lie below 4 GB in physical memory.
    block.descriptorsPhysical = MmGetPhysicalAddress(block.descriptors).LowPart;
    // The index advances only here, after both pieces of the block have been cut with it.
    block.physicalList = PieceOf(physicalLists, index++, kMaxDescriptors * sizeof(PhysicalRun)).data();
  }
}

}  // namespace

void StartBusMaster(MmInstance& mm) { PlaceBlocks(mm, mm.memory.systemDescriptors, mm.memory.systemPhysicalLists); }

// Prefers AGP memory, then the top of local memory, then system memory. Blocks are moved without
// regard to lists in progress, so no transfer may be running.
void PlaceDescriptorBlocks(MmInstance& mm) {
  const Memory& memory = mm.memory;
  const Options& options = mm.options;
  const bool agpDescriptors =
      options.EnableUseAGPMemForDescriptor && memory.agpDescriptors.size() >= kDescriptorPoolSize;
  const bool agpLists =
      options.EnableUseAGPMemForPhysicalList && memory.agpPhysicalLists.size() >= kPhysicalListPoolSize;
  const bool topIsMapped = mm.localMemorySize >= kDescriptorPoolSize && mm.localMemorySize <= mm.frameBuffer.size();

  std::span<uint8_t> descriptors = memory.systemDescriptors;
  if (agpDescriptors) {
    descriptors = memory.agpDescriptors;
  } else if (options.EnableUseFrameForDescriptor && topIsMapped) {
    // The pool takes the last bytes of local memory, not of the mapping, which may be longer.
    descriptors = mm.frameBuffer.first(mm.localMemorySize).last(kDescriptorPoolSize);
  }
  PlaceBlocks(mm, descriptors, agpLists ? memory.agpPhysicalLists : memory.systemPhysicalLists);

  WriteReadout(mm, u"ROUsingAGPMemForDescriptor", agpDescriptors);
  WriteReadout(mm, u"ROUsingSysMemForDescriptor", !agpDescriptors);
  WriteReadout(mm, u"ROUsingAGPMemForPhysicalList", agpLists);
  WriteReadout(mm, u"ROUsingSysMemForPhysicalList", !agpLists);
}

uint32_t OfferedChannelTypes(const MmInstance& mm) {
  // Without interrupts nothing is offered, since no transfer could ever be completed.
  return mm.Has(MM_FLAG_NO_BUS_MASTER) || mm.Has(MM_FLAG_NO_INTERRUPTS) ? 0 : ChannelTypeMask(mm);
}

BusMasterStatus CheckTransfer(const MmInstance& mm, const MmBusMasterRequest& request) {
  TransferShape shape;
  return Validate(mm, request, shape);
}

BusMasterStatus QueueTransfer(MmInstance& mm, const MmBusMasterRequest& request, uint32_t& id) {
  id = 0;
  TransferShape shape;
  if (const Status status = Validate(mm, request, shape); status != Status::kDone) return status;

  const uint32_t number = ChannelOf(request.channelType);
  BusMasterChannel& channel = mm.busMaster.channels[number];
  const std::lock_guard guard(mm.busMaster.lock);
  // Subscribed before the list can start, so that its interrupt finds a handler.
  if (!channel.interrupt.Set(mm, SourceOf(mm, number), OnChannelInterrupt, true)) return Status::kNoInterrupt;
  // Checked before NextId, so a refused request uses up no id and the Append below cannot fail.
  if (channel.queue.Full()) return Status::kQueueFull;
  id = NextId(mm.busMaster, request.channelType);
  channel.queue.Append({id, shape, request.start, request.completion, request.context});
  StartChannel(mm, number);
  return Status::kDone;
}

TransferState CancelTransfer(MmInstance& mm, uint32_t id) {
  const std::lock_guard guard(mm.busMaster.lock);
  for (BusMasterChannel& channel : mm.busMaster.channels) {
    // Find answers null when the id is not in this queue, and Remove then answers false, so the
    // search goes on.
    if (channel.queue.Remove(channel.queue.Find(&QueuedTransfer::id, id))) return TransferState::kQueued;
  }
  DescriptorBlock* block = RunningBlockOf(mm.busMaster, id);
  if (!block) return TransferState::kUnknown;
  if (block->state == TransferState::kDone) return TransferState::kDone;
  // A first cancel answers kRunning and a repeated one kCancelRequested. The block stays taken
  // until the interrupt comes, because the chip is still reading it.
  return std::exchange(block->state, TransferState::kCancelRequested);
}

void AbandonTransfer(MmInstance& mm, uint32_t id) {
  const std::lock_guard guard(mm.busMaster.lock);
  const DescriptorBlock* block = RunningBlockOf(mm.busMaster, id);
  // In state kDone, Complete is in the middle of the completion routine and will move on by
  // itself. Doing it here too would free the block twice.
  if (block && block->state != TransferState::kDone) MoveOn(mm, IdChannel::Get(id));
}

bool WaitForBusMaster(const MmInstance& mm) {
  return PollUntil([&] {
    return WalkerOf(mm).IsIdle(mm.registers) &&
           (mm.Has(MM_FLAG_NO_VIP) ||
            mm.registers.ReadWord(vip_dma_status::kRegister) == vip_dma_status::kChannelsIdle);
  });
}

bool HasRunningTransfers(const MmInstance& mm) {
  return std::ranges::any_of(mm.busMaster.channels, [](const auto& channel) { return channel.running != nullptr; });
}

// Complete does not check that a video list has ended on its own walker, so the engine should have
// come to rest before this is called.
void CollectMissedCompletions(MmInstance& mm) {
  for (uint32_t channel = 0; channel < mm.busMaster.channels.size(); ++channel) {
    RunSimpleRoutines(mm, SourceOf(mm, channel));
  }
}

}  // namespace zrv::mini::mm
