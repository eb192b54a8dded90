// The sequences that move the engine and memory clocks.
#include <bit>
#include <tuple>

#include "kernel/miniport/jqh/bandwidth.h"
#include "kernel/miniport/jqh/chip_clocks.h"
#include "kernel/miniport/jqh/memory_programs.h"
#include "kernel/miniport/jqh/registers.h"
#include "kernel/miniport/jqh/shared_helpers.h"

namespace zrv::mini {
namespace {

namespace dividers = chip_clock_dividers;

// Time for requests that the controllers have already made to drain.
constexpr uint32_t kOneFrameMs = 16;

// Codes rise by one with each doubling of the divider: 1 gives 1, 2 gives 2, 4 gives 3 and 8 gives
// 4. Zero also gives 1, because ConnectMemoryPll halves a post divider of 1 to 0, and code 0 would
// select the crystal.
uint32_t SourceCode(uint32_t postDivider) { return postDivider == 0 ? 1 : std::bit_width(postDivider); }

// Changes the clocks of a chip whose engine is idle and whose controllers fetch nothing.
class StoppedClockChange {
 public:
  // A clock without dividers stays as it is.
  StoppedClockChange(JqhObjectData& jqh, std::optional<ChipPllDividers> memory, std::optional<ChipPllDividers> engine,
                     uint32_t sharing)
      : jqh_(jqh),
        memory_(memory),
        engine_(engine),
        memoryFromEngine_((sharing & clock_sharing::kMemoryFromEngine) != 0),
        engineFromMemory_((sharing & clock_sharing::kEngineFromMemory) != 0),
        twoChannels_(jqh.Has(JqhChipFlag::kTwoMemoryChannels)),
        doubleRate_(JqhHasDoubleRateMemory(jqh)) {}

  void Run() {
    // The result is dropped, so the change goes ahead even if the engine still reports busy when
    // the polling ends.
    std::ignore = PollUntil([this] { return !jqh_.AnySet(engine_status::kRegister, engine_status::kBusy); });
    // The copy must be taken before the loop below turns the cursor off and stops memory requests.
    const SavedRegisters controllers(jqh_, kFirstCrtc.control, kSecondCrtc.control);
    for (ChipRegister control : {kFirstCrtc.control, kSecondCrtc.control}) {
      jqh_.Modify(control, crtc_control::kCursor, crtc_control::kNoMemoryRequests);
    }
    // An engine-only change skips both the wait and self-refresh. RestartMemory, which ends
    // self-refresh, depends on the same condition, so the two stay paired.
    if (memory_) {
      StallMilliseconds(kOneFrameMs);
      SetSelfRefresh(true);
    }
    // Synchronized gets this object back through the context pointer, so the object must outlive
    // the call.
    MpSynchronizeExecution(*jqh_.service, Synchronized, this, SyncPriority::kHigh);
  }

 private:
  static BOOLEAN Synchronized(void* self) {
    static_cast<StoppedClockChange*>(self)->Change();
    return TRUE;
  }

  // The order matters: the memory is made ready, each PLL is moved while its users are off it, the
  // PLLs settle, and then the clocks are connected and the memory is restarted. Both PLLs are
  // retuned before either is connected, so one settling wait serves both.
  void Change() {
    std::ignore = PollUntil([this] { return jqh_.AnySet(memory_status::kRegister, memory_status::kIdle); }, kBriefWait);
    // The memory programs are chosen by the clock that the dividers really give, which can differ
    // from the one requested.
    const uint32_t memoryClock = memory_ ? JqhClockOfDividers(jqh_, *memory_) : 0;
    if (memory_) PrepareMemory(memoryClock);

    const uint32_t before = jqh_.Read(dividers::kRegister);
    if (memory_) RetuneMemoryPll();
    if (engine_) RetuneEnginePll();
    // The settling time is spent only if a divider really changed. A pure rewiring with the same
    // dividers goes straight on.
    if (jqh_.Read(dividers::kRegister) != before) StallMilliseconds(1);

    // A clock that is fed from the other PLL is connected by that PLL's own method, so its turn is
    // skipped here.
    if (memory_ && !memoryFromEngine_) ConnectMemoryPll();
    if (engine_ && !engineFromMemory_) ConnectEnginePll();
    if (memory_) RestartMemory(memoryClock);
  }

  // The self-refresh bit sits in a different register on chips with two memory channels. The
  // refresh interval is split in the same way.
  void SetSelfRefresh(bool on) {
    if (twoChannels_) {
      jqh_.AssignBits(memory_refresh::kRegister, memory_refresh::kSelfRefresh, on);
    } else {
      jqh_.AssignBits(memory_timing::kRegister, memory_timing::kSelfRefresh, on);
    }
  }

  // Every row needs a refresh each 15.62 microseconds; the counter ticks once in 64 data transfers.
  void SetRefreshInterval(uint32_t clock) {
    const uint32_t interval = JqhDivRound(uint64_t{clock} * 1562, doubleRate_ ? 1'280'000 : 640'000);
    if (twoChannels_) {
      jqh_.WriteField<memory_refresh::Interval>(memory_refresh::kRegister, interval);
    } else {
      jqh_.WriteField<memory_timing::RefreshInterval>(memory_timing::kRegister, interval);
    }
  }

  void SetLoopRange(uint32_t clock) {
    // The limits are 80 and 110 MHz, and a clock equal to a limit belongs to the higher range:
    // 7999 gives 1, 8000 gives 2 and 11000 gives 3. The second loop knows only 1 and 2, so range 3
    // becomes 2 there.
    const uint32_t range = clock < 8000 ? 1 : clock < 11000 ? 2 : 3;
    jqh_.WriteField<memory_loops::Range>(memory_loops::kClock, range);
    if (twoChannels_) jqh_.WriteField<memory_loops::SecondRange>(memory_loops::kClock, range == 1 ? 1 : 2);
  }

  void AssignStrobeLoops(uint32_t bits, bool on) {
    // A strobe register holds two loops whatever the channel count, so the bits are always
    // doubled. In AssignClockLoops the second loop is touched only with two channels.
    bits |= bits << memory_loops::kSecondLoopShift;
    jqh_.AssignBits(memory_loops::kFirstChannelStrobes, bits, on);
    if (twoChannels_) jqh_.AssignBits(memory_loops::kSecondChannelStrobes, bits, on);
    StallMilliseconds(1);
  }

  void AssignClockLoops(uint32_t bits, bool on) {
    jqh_.AssignBits(memory_loops::kClock, twoChannels_ ? bits | bits << memory_loops::kSecondLoopShift : bits, on);
    StallMilliseconds(1);
  }

  // Runs while the old clock is still connected, but takes the new clock, so interval and loop
  // range already fit when the PLL comes back. The loops are then held asleep and in reset until
  // RestartMemory releases them.
  void PrepareMemory(uint32_t clock) {
    SetRefreshInterval(clock);
    SetLoopRange(clock);
    AssignStrobeLoops(memory_loops::kSleep | memory_loops::kReset, true);
    AssignClockLoops(memory_loops::kSleep | memory_loops::kReset, true);
    JqhRunMemoryProgram(jqh_, clock, MemoryProgramKind::kModesBeforeChange);
  }

  void RestartMemory(uint32_t clock) {
    JqhRunMemoryProgram(jqh_, clock, MemoryProgramKind::kClockRegisters);
    JqhRunMemoryProgram(jqh_, clock, MemoryProgramKind::kMappedRegisters);
    JqhRunMemoryProgram(jqh_, clock, MemoryProgramKind::kMemoryRegisters);
    // Sleep is released before reset, and the strobe loops before the clock loops. Each call waits
    // a millisecond, which gives every step time to take effect before the next.
    AssignStrobeLoops(memory_loops::kSleep, false);
    AssignStrobeLoops(memory_loops::kReset, false);
    AssignClockLoops(memory_loops::kSleep, false);
    AssignClockLoops(memory_loops::kReset, false);
    StallMilliseconds(1);
    if (twoChannels_) JqhRearmMemoryController(jqh_);
    JqhRunMemoryProgram(jqh_, clock, MemoryProgramKind::kModesAfterChange);
    // Self-refresh ends last, once the controller registers, the loops and the memory's modes all
    // suit the new clock.
    SetSelfRefresh(false);
  }

  uint32_t ForEachChannel(uint32_t bits) const {
    return twoChannels_ ? bits | bits << memory_clock::kSecondChannelShift : bits;
  }

  void ModifyMemorySources(uint32_t clear, uint32_t set) {
    jqh_.Modify(memory_clock::kRegister, ForEachChannel(clear), ForEachChannel(set));
  }

  // Whatever runs from a PLL is put on the crystal before that PLL moves. The reference divider is common to both
  // PLLs and the new dividers were worked out for it, so it never changes.
  void RetuneMemoryPll() {
    // An engine that runs from the memory PLL has to leave it too, or it would follow the PLL
    // while that moves.
    if (engineFromMemory_) jqh_.ClearBits(engine_clock::kRegister, engine_clock::Source::kMask);
    const uint32_t secondChannel = memory_clock::SecondSource::kMask | memory_clock::InterfaceSource::kMask
                                                                           << memory_clock::kSecondChannelShift;
    jqh_.ClearBits(memory_clock::kRegister, memory_clock::kInterfaceBits | (twoChannels_ ? secondChannel : 0));
    jqh_.WriteField<dividers::MemoryFeedback>(dividers::kRegister, memory_->feedback);
  }

  void RetuneEnginePll() {
    if (memoryFromEngine_) ModifyMemorySources(memory_clock::Source::kMask, 0);
    jqh_.ClearBits(engine_clock::kRegister, engine_clock::Source::kMask);
    jqh_.WriteField<dividers::EngineFeedback>(dividers::kRegister, engine_->feedback);
  }

  void ConnectMemoryPll() {
    using namespace memory_clock;
    // Double-rate memory needs its interface at twice the memory clock, hence half the divider. A
    // post divider of 4 gives source code 3 and interface code 2.
    const uint32_t interfaceDivider = doubleRate_ ? memory_->post / 2 : memory_->post;
    ModifyMemorySources(Source::kMask | kInterfaceBits, Source::Encode(SourceCode(memory_->post)) |
                                                            InterfaceSource::Encode(SourceCode(interfaceDivider)));
    if (!engineFromMemory_) return;
    // The tap is chosen before the engine is switched to the other PLL, so the engine does not
    // start on the wrong tap.
    jqh_.WriteField<clock_sharing_control::EngineTap>(clock_sharing_control::kRegister,
                                                      clock_sharing_control::kMemoryPllTap);
    jqh_.WriteField<engine_clock::Source>(engine_clock::kRegister, dividers::kFromOtherPll);
  }

  void ConnectEnginePll() {
    using namespace memory_clock;
    jqh_.WriteField<engine_clock::Source>(engine_clock::kRegister, SourceCode(engine_->post));
    if (!memoryFromEngine_) return;
    jqh_.Modify(kRegister, ForEachChannel(Source::kMask), Source::Encode(dividers::kFromOtherPll));
    if (!doubleRate_) ModifyMemorySources(InterfaceSource::kMask, InterfaceSource::Encode(dividers::kFromOtherPll));
  }

  JqhObjectData& jqh_;
  std::optional<ChipPllDividers> memory_;
  std::optional<ChipPllDividers> engine_;
  bool memoryFromEngine_;
  bool engineFromMemory_;
  bool twoChannels_;
  bool doubleRate_;
};

// The PLL stays locked through single feedback steps. The post divider grows before them and shrinks after them, so
// the clock is never above both the old and the new one.
void SlewEngineClock(const JqhObjectData& jqh, const ChipPllDividers& target) {
  constexpr uint32_t kStepMicroseconds = 100;
  uint32_t post = JqhPostDividerOfSource(jqh.ReadField<engine_clock::Source>(engine_clock::kRegister));
  // Keeps the tracked divider and the register in step, then lets the clock settle. The loops
  // double or halve, so the target must be a power of two: going from 1 to 4 writes 2, then 4.
  const auto setPost = [&](uint32_t divider) {
    post = divider;
    jqh.WriteField<engine_clock::Source>(engine_clock::kRegister, SourceCode(post));
    Stall(kStepMicroseconds);
  };

  while (post < target.post) setPost(post * 2);
  // Moving from 100 to 103 writes 101, 102 and 103, with a wait after each. An equal target writes
  // nothing.
  for (uint32_t feedback = jqh.ReadField<dividers::EngineFeedback>(dividers::kRegister); feedback != target.feedback;) {
    feedback = feedback < target.feedback ? feedback + 1 : feedback - 1;
    jqh.WriteField<dividers::EngineFeedback>(dividers::kRegister, feedback);
    Stall(kStepMicroseconds);
  }
  while (post > target.post) setPost(post / 2);
}

}  // namespace

bool JqhProgramClocks(JqhObjectData& jqh, ClockPair target, uint32_t sharing, ClockChange how) {
  // A shared PLL gives both clocks the same frequency. This test and the one on the dividers come
  // before any register is written here, so a refusal leaves the clocks as they were.
  if (sharing != 0 && target.memory != target.engine) return false;
  const ClockPair running = JqhReadRunningClocks(jqh);
  // Entering, keeping or leaving a shared setup reprograms both clocks even if the frequencies
  // match, because the sources must be set again.
  const bool rewired = sharing != 0 || jqh.clocks.sharing != 0;
  const bool memoryChanges = (rewired || target.memory != running.memory) && !jqh.Has(JqhChipFlag::kSystemMemory);
  const bool engineChanges = rewired || target.engine != running.engine;
  const auto memory = memoryChanges ? JqhComputeChipPll(jqh, target.memory) : std::nullopt;
  const auto engine = engineChanges ? JqhComputeChipPll(jqh, target.engine) : std::nullopt;
  // An empty result for a clock that has to change means that no dividers were found for it.
  if (memory.has_value() != memoryChanges || engine.has_value() != engineChanges) return false;

  JqhSetPowerSaveFeatures(jqh, {});
  // The gradual way moves only the engine clock. Moving the memory clock or the wiring needs the
  // stopped way, which alone records the sharing for the next call's rewiring test.
  if (how == ClockChange::kGradual) {
    if (engine) SlewEngineClock(jqh, *engine);
  } else {
    StoppedClockChange(jqh, memory, engine, sharing).Run();
    jqh.clocks.sharing = sharing;
  }
  return true;
}

}  // namespace zrv::mini
