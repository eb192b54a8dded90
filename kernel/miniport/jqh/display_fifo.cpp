// A FIFO's critical point is the fill at which its requests turn urgent: enough entries to outlast the longest wait for
// memory. Clocks are in MHz here, so latencies come out in microseconds.
#include <algorithm>
#include <array>

#include "kernel/miniport/jqh/bandwidth.h"
#include "kernel/miniport/jqh/chip_clocks.h"
#include "kernel/miniport/jqh/registers.h"

namespace zrv::mini {
namespace {

// Bits of the display FIFO that one entry holds.
constexpr uint32_t kFifoEntryBits = 128;

constexpr FixedPoint Whole(uint32_t value) { return {value}; }
// Keeps half clocks exact: 5 halves are 2.5.
constexpr FixedPoint Halves(uint32_t count) { return FixedPoint::FromScaled(count * (FixedPoint::kScale / 2)); }
constexpr FixedPoint Megahertz(uint32_t clock) { return Whole(clock) / Whole(100); }

// Counted in memory clocks. Only the column delay can contain a half clock, so it alone is not an
// integer.
struct MemoryDelays {
  uint32_t rowToColumn;
  uint32_t precharge;
  uint32_t rowActive;
  FixedPoint column;
};

// The memory clocks that a request may have to wait for others: a fixed part, and a number of column delays.
struct Arbitration {
  uint32_t fixed;
  uint32_t columns;
};
// With a column delay of 3, the fast arbitration costs 23 clocks and the slow one 49.
constexpr Arbitration kFastArbitration{20, 1};
constexpr Arbitration kSlowArbitration{40, 3};

struct Clocks {
  FixedPoint memory;
  FixedPoint engine;
  FixedPoint effectiveEngine;  // What the bus interface leaves of it
};

// These fields hold one less than the delay, so a stored 2 means 3 clocks.
MemoryDelays ReadNarrowDelays(uint32_t word) {
  using namespace memory_timing;
  return {RowToColumn::Get(word) + 1, Precharge::Get(word) + 1, RowActive::Get(word) + 1};
}

FixedPoint MemoryLatency(const MemoryDelays& delays, Arbitration arbitration, const Clocks& clocks) {
  // Only the whole part of the column delay is multiplied; its fraction is added once below. With
  // fast arbitration, row-to-column 3, active 7, precharge 3 and column 2.5, the sum is 20 + 2 + 6
  // + 28 + 12 = 68, and 68.5 with the fraction.
  const uint32_t wholeClocks = arbitration.fixed + arbitration.columns * delays.column.integer +
                               2 * delays.rowToColumn + 4 * delays.rowActive + 4 * delays.precharge;
  return FixedPoint{wholeClocks, delays.column.fraction} / clocks.memory + Whole(4) / clocks.effectiveEngine;
}

// The time from opening a row that stays busy for `busy` clocks until the next can be opened.
FixedPoint RowCycle(const MemoryDelays& delays, FixedPoint busy, const Clocks& clocks) {
  // A short transfer still keeps its row open for the minimum active time. With 7 active and 3
  // precharge clocks, a busy time of 5 costs 10 clocks and one of 15 costs 18.
  return (std::max(busy, Whole(delays.rowActive)) + Whole(delays.precharge)) / clocks.memory;
}

// FIFO entries per microsecond.
FixedPoint DrainRate(uint32_t pixelClock, uint32_t bitsPerPixel) {
  // A depth of zero means nothing is fetched, and returning here also avoids dividing by it.
  if (bitsPerPixel == 0) return {};
  // At 165 MHz and 32 bits an entry holds 4 pixels, so 41.25 entries drain each microsecond. At 24
  // bits the division rounds down to 5 pixels, which makes the rate slightly too high rather than
  // too low.
  return Megahertz(pixelClock) / Whole(kFifoEntryBits / bitsPerPixel);
}

// ---- One controller ----

FixedPoint SingleControllerLatency(const JqhObjectData& jqh) {
  const uint32_t busRate = jqh.ReadField<agp_mode::Rate>(agp_mirror::kCommand);
  // In a test environment the memory clock is taken from the BIOS data instead of being read from
  // the chip.
  Clocks clocks{
      .memory = Megahertz(jqh.testEnvironment != 0 ? jqh.pll.memoryClock : JqhReadSecondChannelClock(jqh)),
      .engine = Megahertz(jqh.pll.engineClock),
  };
  // The bus takes 50/3 MHz for each step of its rate: a 166 MHz engine at rate 4 keeps about 99.3
  // MHz.
  clocks.effectiveEngine = (Whole(3) * clocks.engine - Whole(50 * busRate)) / Whole(3);

  MemoryDelays delays = ReadNarrowDelays(jqh.Read(memory_timing::kRegister));
  delays.column = Whole(jqh.ReadField<memory_mode::SingleControllerLatency>(memory_mode::kRegister));

  const bool doubleRate = JqhHasDoubleRateMemory(jqh);
  const bool narrowBus = jqh.adapter.MemoryBusWidth == 64;
  const uint32_t depth = narrowBus ? 16 : 8;
  // With a row-to-column delay of 3 and a depth of 8, double-rate memory is busy for 3 + 8 = 11
  // clocks. Single-rate memory with a column delay of 3 needs 3 + 3 + 14 = 20.
  const FixedPoint burst =
      Whole(delays.rowToColumn) + (doubleRate ? Whole(depth) : delays.column + Whole(2 * (depth - 1)));

  const FixedPoint viaMemory =
      MemoryLatency(delays, doubleRate ? kFastArbitration : kSlowArbitration, clocks) + RowCycle(delays, burst, clocks);
  const FixedPoint viaEngine = Whole(narrowBus ? 41 : 57) / clocks.effectiveEngine + Whole(16) / clocks.effectiveEngine;
  // The slower of the two paths decides, and the last 8 clocks are counted at the full engine
  // clock.
  return std::max(viaMemory, viaEngine) + Whole(8) / clocks.engine;
}

// ---- Two controllers ----

uint32_t StopRequestFor(const JqhObjectData& jqh, uint32_t controller) {
  constexpr std::array<uint8_t, 16> kBitsOfPixelFormat{0, 4, 8, 15, 16, 24, 32, 16, 16};
  const CrtcRegisters& crtc = Crtc(controller);
  // The register holds the number of characters less one.
  const uint32_t characters = jqh.ReadField<crtc_horizontal::Display>(crtc.hTotalDisplay) + 1;
  const uint32_t bits = kBitsOfPixelFormat[jqh.ReadField<crtc_control::PixelFormat>(crtc.control)];
  // A stop request beyond the entries of one line would ask for more than the line has, so short
  // lines lower it. A line of 320 pixels at 16 bits gives 40 entries, while 1024 pixels at 32 bits
  // gives 256 and is capped.
  const uint32_t entriesPerLine = characters * kCharacterPixels * bits / kFifoEntryBits;
  return std::min<uint32_t>(entriesPerLine, jqh.Has(JqhOutputCap::kShortStopRequest) ? 92 : 124);
}

void ProgramRequestMarks(const JqhObjectData& jqh, uint32_t controller) {
  constexpr uint32_t kDemandingStartRequest = 120;
  const bool deep = jqh.Has(JqhOutputCap::kDeepFifo);
  uint32_t word = jqh.Read(Crtc(controller).fifo);
  // Without this workaround the marks already in the register are kept, and only the mode bits
  // below are renewed.
  if (jqh.Has(JqhRule::kFlickerWorkaround) && jqh.Needs(access_workaround::kStopRequest)) {
    const uint32_t stop = StopRequestFor(jqh, controller);
    const bool demanding = IsDemandingPriorityClass(jqh.State(controller).priorityClass);
    crtc_fifo::StopRequest::Set(word, stop);
    // The start request is at most the stop request. For a demanding priority class a stop of 124
    // gives a start of 120, and a stop of 40 gives 40.
    if (deep) crtc_fifo::StartRequest::Set(word, demanding ? std::min(stop, kDemandingStartRequest) : stop);
  }
  jqh.Write(Crtc(controller).fifo,
            (word & ~crtc_fifo::kModeBits) | crtc_fifo::kFullSize | (deep ? crtc_fifo::kCriticalAtFrameStart : 0));
}

FixedPoint ReadReturnDelay(const JqhObjectData& jqh) {
  const uint32_t config = jqh.Read(memory_config::kRegister);
  ChipRegister source = memory_read_delay::kLowerPair;
  if (memory_config::Channels::Get(config) == memory_config::kTwoChannels &&
      (config & memory_config::kUpperPairOnly) != 0) {
    // The upper pair's register is reached through the window, so its index must be written before
    // the data register is read.
    jqh.WriteField<memory_window::WidestAddress>(memory_window::kIndex, memory_read_delay::kUpperPair.index);
    source = memory_window::kData;
  }
  return Whole(1) + Halves(jqh.ReadField<memory_read_delay::HalfClocks>(source));
}

MemoryDelays ReadDelays(const JqhObjectData& jqh) {
  using namespace memory_timing;
  const uint32_t word = jqh.Read(kRegister);
  const uint32_t columnCode = jqh.ReadField<memory_mode::ColumnLatency>(memory_mode::kRegister);
  if (!jqh.Has(JqhChipFlag::kWideMemoryTimings)) {
    // Here the column field is a code, not a count: 2 means 2 clocks, 5 means 1.5 and 6 means 2.5.
    constexpr std::array<uint8_t, 8> kHalfClocksOfCode{0, 2, 4, 6, 0, 3, 5, 0};
    MemoryDelays delays = ReadNarrowDelays(word);
    delays.column = Halves(kHalfClocksOfCode[columnCode]);
    return delays;
  }
  const bool deep = jqh.Has(JqhOutputCap::kDeepFifo);
  // Wide timings store the active time less 4 and the other two less 1. The column code is already
  // a count of clocks, to which a deep FIFO adds the delay of the returning data.
  return {
      .rowToColumn = WideRowToColumn::Get(word) + 1,
      .precharge = WidePrecharge::Get(word) + 1,
      .rowActive = (deep ? DeepFifoRowActive::Get(word) : WideRowActive::Get(word)) + 4,
      .column = Whole(columnCode) + (deep ? ReadReturnDelay(jqh) : FixedPoint{}),
  };
}

uint32_t FastestBusRate(const JqhObjectData& jqh) {
  using namespace agp_mode;
  const uint32_t mode = jqh.Read(agp_mirror::kStatus);
  // In mode 3 the 2x bit stands for 8x, so this pair must be tested first; the next test would
  // report it as 4.
  if (HasAllBits(mode, kMode3 | kRate2x)) return 8;
  if ((mode & (kMode3 | kRate4x)) != 0) return 4;
  return (mode & kRate2x) != 0 ? 2 : 1;
}

Clocks ReadClocks(const JqhObjectData& jqh) {
  const ClockPair running = JqhClocksInForce(jqh);
  Clocks clocks{Megahertz(running.memory), Megahertz(running.engine), Megahertz(running.engine)};
  // The deduction uses the fastest rate in the status register, not the rate in use. Rate 8 takes
  // about 133.3 MHz from the engine.
  if (jqh.Has(JqhChipFlag::kWideMemoryTimings)) clocks.effectiveEngine -= Whole(50 * FastestBusRate(jqh)) / Whole(3);
  return clocks;
}

// The engine clocks that a request spends on its way through the chip.
uint32_t EnginePathLength(const JqhObjectData& jqh, bool doubleRate) {
  const uint32_t busWidth = jqh.adapter.MemoryBusWidth;
  if (jqh.Has(JqhOutputCap::kDeepFifo)) {
    const bool firstAlone = jqh.State(0).DisplayTypes() != 0 && jqh.State(1).DisplayTypes() == 0;
    // With only the first controller driving displays, the length depends on its priority class
    // and no longer on the bus width.
    if (firstAlone) return IsDemandingPriorityClass(jqh.State(0).priorityClass) ? 250 : 150;
    return busWidth == 256 ? 87 : 97;
  }
  if (jqh.Has(JqhChipFlag::kWideMemoryTimings)) return busWidth == 128 ? 57 : 41;
  return doubleRate ? 41 : 33;
}

FixedPoint DualControllerLatency(const JqhObjectData& jqh, const Clocks& clocks, bool doubleRate) {
  const MemoryDelays delays = ReadDelays(jqh);
  const bool deep = jqh.Has(JqhOutputCap::kDeepFifo);
  const uint32_t busWidth = jqh.adapter.MemoryBusWidth;
  const Arbitration arbitration = deep || (doubleRate && busWidth != 32) ? kFastArbitration : kSlowArbitration;
  const uint32_t depth = deep || busWidth == 32 || busWidth == 64 ? 16 : 8;

  const FixedPoint opening = Whole(delays.rowToColumn);
  // For a 128-bit bus without a deep FIFO, the depth is 8. With row-to-column and column delays of
  // 3, double rate gives 3 + 12 = 15 clocks and single rate 3 + 14 + 3 = 20.
  const FixedPoint burst = doubleRate ? opening + Whole(2 * (depth - 2)) + (deep ? delays.column : FixedPoint{})
                                      : opening + Whole(2 * (depth - 1)) + delays.column;
  const FixedPoint trail =
      doubleRate ? opening + (deep ? delays.column : Whole(2)) : opening + opening + Whole(2) + delays.column;

  // Two row cycles are counted, for the long burst and for the short access after it, where the
  // single-controller estimate has one.
  const FixedPoint viaMemory =
      MemoryLatency(delays, arbitration, clocks) + RowCycle(delays, burst, clocks) + RowCycle(delays, trail, clocks);
  const FixedPoint viaEngine = Whole(EnginePathLength(jqh, doubleRate)) / clocks.effectiveEngine +
                               Whole(16) / clocks.effectiveEngine + Whole(2) / clocks.effectiveEngine;
  return std::max(viaMemory, viaEngine) + Whole(8) / clocks.engine;
}

// A critical point of 0 makes every request urgent.
std::array<uint32_t, kMaxControllers> DualCriticalPoints(const JqhObjectData& jqh) {
  const Clocks clocks = ReadClocks(jqh);
  const bool doubleRate = JqhHasDoubleRateMemory(jqh);
  const FixedPoint latency = DualControllerLatency(jqh, clocks, doubleRate);
  // A controller that is off drains nothing, so its rate is zero and it adds no load to the
  // other's calculation.
  const auto rate = [&jqh](uint32_t controller) {
    const CrtcState& state = jqh.State(controller);
    return jqh.IsControllerOn(controller) ? DrainRate(state.pixelClock, state.mode.bitsPerPixel) : FixedPoint{};
  };
  // Rounds up, and turns a point beyond the limit into 0, so that a FIFO which cannot hold enough
  // is always urgent. With a limit of 88, 24.75 gives 25 and 88.2 gives 0.
  const auto limited = [&jqh](FixedPoint entries) {
    const uint32_t limit = jqh.Has(JqhOutputCap::kDeepFifo) ? 128 : 88;
    return entries.Ceiling() > limit ? 0 : entries.Ceiling();
  };

  const uint32_t first = limited(latency * rate(0));
  if (!jqh.IsControllerOn(1)) return {first, 0};

  constexpr FixedPoint kUnderflowClock = Whole(7000);
  const uint32_t busWidth = jqh.adapter.MemoryBusWidth;
  if (jqh.Has(JqhChipFlag::kNarrowBusUnderflow) && doubleRate && busWidth == 32 && clocks.memory <= kUnderflowClock) {
    return {0, 0};
  }
  // The second controller may also have to wait while the first refills.
  const FixedPoint supply =
      std::min(Whole((doubleRate ? 2 : 1) * busWidth) * clocks.memory / Whole(kFifoEntryBits), clocks.engine);
  // The first FIFO refills only with what the supply leaves after its own drain. A point of 25, a
  // supply of 166 and a drain of 41.25 take about 0.2 microseconds.
  const FixedPoint refill = Whole(first) / (supply - rate(0));
  return {first, limited((latency + latency + refill) * rate(1))};
}

}  // namespace

void JqhProgramDisplayPriority(const JqhObjectData& jqh, uint32_t pixelClock, uint32_t bitsPerPixel) {
  constexpr uint32_t kLargestCriticalPoint = 120;
  constexpr uint32_t kHighPriorityMargin = 3;
  if (jqh.Has(JqhDebugFlag::kNoFifo)) return;
  // Writing the whole register leaves the critical point at 0, so requests stay urgent while the
  // new value is worked out.
  jqh.Write(kFirstCrtc.fifo, crtc_fifo::kFullSize | crtc_fifo::StopRequest::kMask | crtc_fifo::StartRequest::kMask);

  // Adding one to the integer part rounds up, and gives an exact value one spare entry: 24.75 and
  // 24.0 both become 25.
  uint32_t critical = (SingleControllerLatency(jqh) * DrainRate(pixelClock, bitsPerPixel)).integer + 1;
  if (critical > kLargestCriticalPoint || bitsPerPixel == 0) critical = 0;
  // With high priority the critical point stays 0 from the first write, and the computed value
  // moves the start request instead: 25 gives 28.
  if (jqh.Has(JqhRule::kHighDisplayPriority)) {
    jqh.WriteField<crtc_fifo::StartRequest>(kFirstCrtc.fifo, critical + kHighPriorityMargin);
  } else if (!jqh.Has(JqhDebugFlag::kNoCriticalPoint)) {
    jqh.WriteField<crtc_fifo::CriticalPoint>(kFirstCrtc.fifo, critical);
  }
}

void JqhProgramDisplayPriorityDual(const JqhObjectData& jqh) {
  if (jqh.Has(JqhDebugFlag::kNoFifo)) return;
  for (uint32_t controller = 0; controller < kMaxControllers; ++controller) {
    if (jqh.IsControllerOn(controller)) ProgramRequestMarks(jqh, controller);
  }
  if (jqh.Has(JqhDebugFlag::kNoCriticalPoint)) return;

  // The points are worked out even when the overrides below replace them. High priority clears
  // both, while the feature flag clears only the second.
  auto [first, second] = DualCriticalPoints(jqh);
  if (jqh.Has(JqhRule::kHighDisplayPriority)) first = second = 0;
  if (jqh.Has(JqhFeature::kNoSecondCriticalPoint)) second = 0;
  jqh.WriteField<crtc_fifo::CriticalPoint>(kFirstCrtc.fifo, first);
  jqh.WriteField<crtc_fifo::CriticalPoint>(kSecondCrtc.fifo, second);
}

void JqhProgramDisplayFifo(const JqhObjectData& jqh) {
  // Chips with two controllers take the clocks and depths from the stored state of each. The older
  // way is given those of the first controller.
  if (jqh.Has(JqhChipFlag::kTwoControllers)) {
    JqhProgramDisplayPriorityDual(jqh);
  } else {
    JqhProgramDisplayPriority(jqh, jqh.State(0).pixelClock, jqh.State(0).mode.bitsPerPixel);
  }
}

}  // namespace zrv::mini
