// Streams between system memory and the FIFOs of VIP devices, on the four VIP channels of the bus master.

#include <utility>

#include "common/bit_field.h"
#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/registers.h"
#include "kernel/miniport/mm/registry.h"
#include "kernel/miniport/mm/vip_host.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini::mm {
namespace {

using Status = MmDeviceStatus;
using State = VipStream::State;

using namespace reg;

bool IsChannelBusy(const MmInstance& mm, uint32_t channel) {
  return mm.registers.AnySet(vip_dma_status::kRegister, VipChannelBusy(channel));
}

// Each device owns a fixed run of three slots; device 2 has slots 6 to 8.
std::span<VipStream> StreamsOf(VipPort& vip, uint32_t device) {
  return std::span(vip.streams).subspan(device * kStreamsPerDevice, kStreamsPerDevice);
}

VipStream* FindStream(std::span<VipStream> streams, auto matches) {
  const auto found = std::ranges::find_if(streams, matches);
  return found != streams.end() ? &*found : nullptr;
}

VipStream* FindByHandle(VipPort& vip, uint32_t device, uint32_t handle) {
  // Free slots are skipped because they may still carry the handle of their last stream.
  return FindStream(StreamsOf(vip, device),
                    [&](const VipStream& stream) { return stream.state != State::kFree && stream.handle == handle; });
}

// Streams for one FIFO share a channel, which keeps them in order.
std::optional<uint32_t> ChooseChannel(const MmInstance& mm, uint32_t target) {
  // The caller holds `streamLock`, which keeps the counts steady. A channel already set to this
  // target wins even if it is busy; failing that, the first one without streams is taken. A
  // channel with streams is never given another target, since that would redirect them.
  std::optional<uint32_t> idle;
  for (uint32_t channel = 0; channel < kVipChannelCount; ++channel) {
    if (mm.registers.Read(VipChannelTarget(channel)) == target) return channel;
    if (!idle && mm.vip.streamsOnChannel[channel] == 0) idle = channel;
  }
  return idle;
}

void OnStreamStarted(void* context, const MmTransferInfo*) {
  const VipStream& stream = *static_cast<VipStream*>(context);
  const RegisterAperture registers = stream.instance->registers;
  // Streams queued on one channel share its length register, so the length is written as each one
  // starts and not when it is queued.
  VipHost(registers).WaitUntilReady();
  registers.Write(VipChannelLength(stream.channel), stream.byteCount);
}

void OnStreamFinished(void* context, const MmTransferInfo* info) {
  VipStream& stream = *static_cast<VipStream*>(context);
  VipPort& vip = stream.instance->vip;
  std::unique_lock guard(vip.streamLock);
  // The stream may have been stopped in the meantime, or its slot given to another. Going on would
  // lower the channel's count a second time.
  if (stream.state != State::kRunning || stream.handle != info->id) return;
  --vip.streamsOnChannel[stream.channel];
  // Without a routine to tell, the slot is kept until its owner has asked.
  stream.state = stream.completion ? State::kFree : State::kFinished;
  // Once the lock is released a free slot can be filled again, so the routine is called from a
  // copy. It is called outside the lock because starting, stopping or querying a stream takes that
  // lock.
  const VipStream finished = stream;
  guard.unlock();
  if (finished.completion)
    finished.completion(finished.handle, finished.context, Status::kFinished, finished.byteCount);
}

NTSTATUS QueueStream(MmInstance& mm, uint32_t device, MmDeviceRecord& record, uint32_t& channel) {
  const bool reading = record.type == MmDeviceOperation::kStreamRead;
  // The target holds the FIFO, the direction and the device, so equal words mean streams that may
  // share a channel.
  const uint32_t target = vip_channel_target::Fifo::Encode(record.address) | vip_channel_target::Enabled::Encode(true) |
                          vip_channel_target::IsRead::Encode(reading) | vip_channel_target::Device::Encode(device);

  const std::lock_guard guard(mm.vip.streamLock);
  VipStream* stream = FindStream(StreamsOf(mm.vip, device), [](auto& each) { return each.state == State::kFree; });
  const std::optional<uint32_t> chosen = ChooseChannel(mm, target);
  if (!stream || !chosen) return Answer(record, Status::kNoStream, STATUS_DEVICE_BUSY);
  // Filling the slot puts its state back to kFree, and it becomes kRunning only once the transfer
  // is queued. A refusal in between thus leaves the slot free. The copy buffer belongs to the slot
  // and is carried over.
  channel = *chosen;
  *stream = {.instance = &mm,
             .channel = channel,
             .byteCount = record.count,
             .completion = record.completion,
             .context = record.context,
             .copy = stream->copy};

  MmBusMasterRequest request{.channelType = reading ? channel_type::VipRead(channel) : channel_type::VipWrite(channel),
                             .start = OnStreamStarted,
                             .completion = OnStreamFinished,
                             .context = stream,
                             .list = record.data,
                             .byteCount = record.count};
  // Here `status` is still the caller's input; it has to be read before an answer overwrites it.
  request.flags.Set(TransferFlag::kLateStart, record.status == Status::kAskLateStart);
  // With a copy buffer, the data to write is taken now and the transfer reads from the copy
  // instead of the caller's list. Data longer than the buffer is refused, not split.
  if (!reading && !stream->copy.empty()) {
    if (record.count > stream->copy.size()) return Refuse(record);
    std::ranges::copy(DataOf(record), stream->copy.begin());
    request.list = nullptr;
    request.source = reinterpret_cast<uintptr_t>(stream->copy.data());
  }

  // The target is written before the transfer is queued, since that may start it. A channel that
  // already has streams was chosen because its target matches, so it needs no write.
  if (mm.vip.streamsOnChannel[channel] == 0) mm.registers.Write(VipChannelTarget(channel), target);
  // The lock is still held, so OnStreamFinished cannot examine the slot until its handle, its
  // state and the channel's count agree.
  if (QueueTransfer(mm, request, stream->handle) != BusMasterStatus::kDone) return Refuse(record);
  stream->state = State::kRunning;
  ++mm.vip.streamsOnChannel[channel];
  record.stream = stream->handle;
  return Answer(record, Status::kDone);
}

bool WaitForChannel(const MmInstance& mm, uint32_t channel, uint32_t timeLimit) {
  // The limit is in units of a tenth of a microsecond: 50,000 comes to 500 steps of 10
  // microseconds, and a limit below 100 comes to none.
  constexpr uint32_t kStepMicroseconds = 10, kTicksPerStep = 10 * kStepMicroseconds;
  return PollUntil([&] { return !IsChannelBusy(mm, channel); }, {kStepMicroseconds, timeLimit / kTicksPerStep});
}

// Answers how many bytes had been moved.
uint32_t Halt(MmInstance& mm, VipStream& stream, MmDeviceRecord& record) {
  // The caller holds `streamLock` and has checked that the stream is running. Lowering the count
  // here is matched by leaving the kRunning state, which makes a late OnStreamFinished return
  // without lowering it again.
  --mm.vip.streamsOnChannel[stream.channel];
  // The remainder is read before the channel is reset further down.
  const uint32_t remainder =
      vip_channel_remainder::RemainderBytes::Get(mm.registers.Read(VipChannelRemainder(stream.channel)));
  const TransferState was = CancelTransfer(mm, stream.handle);
  stream.state = State::kStopped;
  // A transfer that was already done has moved everything, and one that had not started has moved
  // nothing. In both cases the slot stays kStopped until QueryStream frees it.
  if (was == TransferState::kDone) return stream.byteCount;
  if (was != TransferState::kRunning) return 0;

  // This has to be sampled before the reset, which would hide whether the channel was still at
  // work.
  record.channelWasIdle = !IsChannelBusy(mm, stream.channel);
  mm.registers.Write(vip_channel_reset::kRegister, VipChannelResetBit(stream.channel));
  mm.registers.Write(vip_channel_reset::kRegister, 0);
  AbandonTransfer(mm, stream.handle);
  stream.state = State::kFree;
  // The slot is free already, so there is no handle left to ask about.
  record.stream = 0;
  // With 1000 bytes asked for and 300 remaining, 700 were moved. The limit keeps a remainder above
  // the byte count from wrapping below 0.
  return stream.byteCount - std::min(remainder, stream.byteCount);
}

}  // namespace

void PlaceStreamCopies(MmInstance& mm) {
  const uint32_t option = mm.memory.streamCopies.empty() ? 0 : mm.options.EnableUseAGPMemcpyForSPDIF;
  for (size_t index = 0; VipStream & stream : mm.vip.streams) {
    // Each slot gets a piece of its own, so streams under way at the same time do not overwrite
    // each other's copy. An empty span makes QueueStream use the caller's memory.
    stream.copy = option ? PieceOf(mm.memory.streamCopies, index++, kStreamCopySize) : std::span<uint8_t>();
  }
  WriteReadout(mm, u"ROUsingAGPMemcpyForSPDIF", option);
}

NTSTATUS StartStream(MmInstance& mm, uint32_t device, MmDeviceRecord& record) {
  using enum MmDeviceFlag;
  if (!record.flags.Has(kFifo) || record.flags.Has(kNotForStreams) || DataOf(record).empty()) return Refuse(record);
  // The write channels are required for streams in either direction.
  if (!HasAllBits(OfferedChannelTypes(mm), channel_type::kVipWrites)) {
    return Answer(record, Status::kNotCapable, STATUS_INVALID_PARAMETER);
  }
  if (mm.saved.nesting != 0) mm.registers.Write(vip_dma_control::kRegister, 0);

  uint32_t channel = 0;
  const NTSTATUS result = QueueStream(mm, device, record, channel);
  // QueueStream has released the lock by now, so the stream can complete during the wait. If the
  // time runs out the status stays kDone and the stream goes on.
  if (NT_SUCCESS(result) && record.flags.Has(kWait) && WaitForChannel(mm, channel, record.timeLimit)) {
    record.status = Status::kFinished;
  }
  return result;
}

NTSTATUS StopStream(MmInstance& mm, uint32_t device, MmDeviceRecord& record) {
  std::unique_lock guard(mm.vip.streamLock);
  VipStream* stream = FindByHandle(mm.vip, device, record.stream);
  // A finished stream can still be stopped and reports its full length, but one that was stopped
  // before is refused.
  if (!stream || stream->state == State::kStopped) return Refuse(record);
  record.count = stream->state == State::kRunning ? Halt(mm, *stream, record) : stream->byteCount;
  // Halt may have freed the slot, so what the routine needs is copied before the lock is released.
  const VipStream stopped = *stream;
  guard.unlock();

  if (record.flags.Has(MmDeviceFlag::kCompleteOnStop) && stopped.completion) {
    stopped.completion(stopped.handle, stopped.context, Status::kStopped, record.count);
  }
  return Answer(record, Status::kDone);
}

NTSTATUS QueryStream(MmInstance& mm, uint32_t device, MmDeviceRecord& record) {
  const std::lock_guard guard(mm.vip.streamLock);
  VipStream* stream = FindByHandle(mm.vip, device, record.stream);
  if (!stream) return Refuse(record);
  if (stream->state == State::kRunning) {
    record.count = 0;
    return Answer(record, Status::kRunning);
  }
  record.count = stream->byteCount;
  // Asking about a stream that has ended also frees its slot, so the answer is given once and a
  // second query with the same handle is refused.
  const bool finished = std::exchange(stream->state, State::kFree) == State::kFinished;
  return Answer(record, finished ? Status::kFinished : Status::kStopped);
}

}  // namespace zrv::mini::mm
