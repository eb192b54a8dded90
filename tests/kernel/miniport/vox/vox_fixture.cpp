/*
 * Scripts a controller and a row of displays through callback tables, and supplies the miniport
 * services that VOX calls, so that tests run it against state they set and inspect. The callbacks
 * capture nothing and find their state through VoxTest::Current(), which the constructor sets
 * first. A test adjusts the board and adds outputs, then calls Initialize, Enable or Desktop.
 * Initialization copies the tables out through the library lists, so table edits must come before
 * it, while the other fields are read live at each call.
 */
#include "tests/kernel/miniport/vox/vox_fixture.h"

#include "kernel/miniport/support/library_lists.h"
#include "kernel/miniport/vox/escapes/escape.h"

namespace zrv {
void PrintTo(const VoxModeRecord& mode, std::ostream* out) {
  *out << mode.width << 'x' << mode.height << 'x' << mode.bitsPerPixel << '@' << mode.refresh << " flags "
       << mode.flags;
}
}  // namespace zrv

namespace zrv::test {
namespace {

ScriptedController& Board() { return VoxTest::Current().board; }
// The object's private data holds nothing but the output's index, which CreateOutput stores. A
// call on data that was never given an index may throw from at() or reach the wrong output.
ScriptedDisplay& Output(void* data) { return VoxTest::Current().outputs.at(*static_cast<size_t*>(data)); }

// One figure, cut to whole megabytes, serves every bandwidth report and the power level check, so
// a limit that a test sets compares directly with what VOX was told.
uint32_t Megabytes(const VoxModeRecord& mode) {
  return static_cast<uint32_t>(VoxModeMemory(mode) * mode.refresh / 1'000'000);
}

// Invents regular blanking instead of following a timing standard: a quarter of the width across
// and 40 lines down. For 1024x768 at 60 Hz the totals are 1280 and 808.
ControllerTiming TimingOf(const VoxModeRecord& mode) {
  const auto word = [](uint32_t value) { return static_cast<uint16_t>(value); };
  ControllerTiming timing{.hTotal = word(mode.width * 5 / 4),
                          .hDisplay = word(mode.width),
                          .vTotal = word(mode.height + 40),
                          .vDisplay = word(mode.height)};
  // The clock counts units of 10 kHz to fit 16 bits: 1280 * 808 * 60 / 10000 gives 6205, or 62.05
  // MHz. The largest built-in raster, 1600x1200 at 85 Hz, gives 21080.
  timing.pixelClock = word(timing.hTotal * timing.vTotal * mode.refresh / 10'000);
  return timing;
}

bool SetMode(void*, const VoxModeRecord* mode, uint32_t controller, uint32_t offset, uint32_t, uint32_t,
             const DisplayTimingRecords* timings) {
  // A refusal works once: it clears itself, so a retry or a fallback on the same controller
  // succeeds. A null mode neither triggers it nor uses it up.
  if (mode && Board().refusingController == controller) {
    Board().refusingController.reset();
    return false;
  }
  // A null mode leaves an all-zero record, which is how a test sees that the controller no longer
  // runs a mode.
  Board().running.at(controller) = mode ? *mode : VoxModeRecord{};
  Board().offset.at(controller) = offset;
  // Without timings the record of an earlier set stays, so a test can't take it as proof of what
  // the latest call passed.
  if (timings) Board().timings.at(controller) = *timings;
  return true;
}

void ScriptModes(ControllerObjectInterface& table) {
  table.ControllerGetStartupMode = [](void*, ControllerStartupMode& out, bool restart) {
    // The position lives on the board between calls. Each call hands out one row, and the call
    // after the last row returns false without moving on, until a restart rewinds it.
    if (restart) Board().cursor = 0;
    if (Board().cursor == Board().builtIn.size()) return false;
    const VoxModeRecord& mode = Board().builtIn[Board().cursor++];
    // This record takes the refresh rate before the depth, the reverse of VoxModeRecord, so the
    // fields must be listed one by one.
    out = {mode.flags, mode.width, mode.height, mode.refresh, mode.bitsPerPixel};
    return true;
  };
  // The timing is filled in for any mode, but the call succeeds only when a built-in row has the
  // same raster.
  table.ControllerGetModeTiming = [](void*, const VoxModeRecord& mode, ControllerTiming& timing) {
    timing = TimingOf(mode);
    return std::ranges::any_of(Board().builtIn, [&](const auto& row) { return SameRaster(row, mode); });
  };
  table.ControllerValidateMode = [](void*, const VoxModeRecord& mode, const DisplayTimingRecords*) {
    return mode.bitsPerPixel != 24;
  };
  table.ControllerSetMode = SetMode;
  table.ControllerSetModeBasic = [](void* data, const VoxModeRecord* mode, uint32_t controller, uint32_t offset,
                                    uint32_t pitch, uint32_t types) {
    return SetMode(data, mode, controller, offset, pitch, types, nullptr);
  };
  table.ControllerGetDisplayStart = [](void*, uint32_t controller, ControllerDisplayStart& start) {
    start.offset = Board().offset.at(controller);
  };
  table.ControllerSetGamma16 = [](void*, uint32_t, const GammaRamp16& ramp) { Board().gamma = ramp; };
  table.ControllerGetBandwidthLimit = table.ControllerGetBandwidthLimit2 =
      [](void*, const VoxModeRecord& mode, const ControllerTiming*, FixedPoint& need) { need = {Megabytes(mode)}; };
  table.ControllerGetBandwidthTiming = [](void*, uint32_t, const VoxModeRecord*, ControllerTiming&) { return false; };
}

void ScriptOverlayAndPower(ControllerObjectInterface& table) {
  table.ControllerGetBandwidthUsage = [](void*, const VoxModeRecord& mode, FixedPoint& need) {
    need = {Megabytes(mode)};
  };
  // The assignment is also the result, so allocation succeeds even when the overlay is already
  // owned.
  table.ControllerAllocateOverlay = [](void*, uint32_t, uint32_t, uint32_t) { return Board().overlayOwned = true; };
  table.ControllerFreeOverlay = [](void*, uint32_t) { Board().overlayOwned = false; };
  table.ControllerGetOverlayBrightnessRange = [](void*, AdjustmentRange& range) { range = {0, -100, 100, 2}; };
  table.ControllerSetOverlayBrightness = [](void*, int32_t value) { Board().overlayBrightness = value; };
  // Returns the running number of calls, 1 for the first, so a test can tell from the answer which
  // call produced it.
  table.ControllerSetGpioState = [](void*, uint32_t, uint32_t) -> uint32_t { return ++Board().gpioCalls; };
  table.ControllerGetPowerLevels = [](void*, uint32_t& current, uint32_t& count, std::span<PowerLevelRecord> levels) {
    current = Board().level;
    count = static_cast<uint32_t>(Board().levelBandwidth.size());
    // Entry 1 is marked whatever the count says, so the caller's span must hold at least two
    // entries.
    levels[1].caps = power_level_cap::kBatteryDefault | power_level_cap::kUserSelectable;
    return true;
  };
  table.ControllerSetPowerLevel = [](void*, uint32_t level) {
    Board().level = level;
    return PowerLevelResult::kAccepted;
  };
  // Only judges the switch and leaves the board's level as it was; ControllerSetPowerLevel is what
  // records it. Levels count from 1: with levelBandwidth {100, 400}, a mode that needs 150 is
  // refused at level 1 and accepted at level 2. Level 0, or one past the list, throws from at(),
  // and the mode must not be null.
  table.ControllerSwitchPowerState = [](void*, uint32_t level, uint32_t, ControllerTiming*, const VoxModeRecord* mode) {
    return Megabytes(*mode) <= Board().levelBandwidth.at(level - 1) ? PowerLevelResult::kAccepted
                                                                    : PowerLevelResult::kBandwidthExceeded;
  };
}

void ScriptDdc(DisplayObjectInterface& table) {
  // Adds to the capabilities already in the table, so this must run after Add has assigned the
  // table as a whole.
  table.FeatureCaps |= VOX_DISPLAY_FEATURE_DDC_READ | VOX_DISPLAY_FEATURE_DDC_WRITE;
  table.DisplayDdcWriteLine = [](void* data, bool level, DdcLine line) {
    ScriptedDisplay& output = Output(data);
    (line == DdcLine::kClock ? output.clock : output.data) = level;
    // The monitor gets both levels after each change of either line, as it needs the pair to
    // follow the bus.
    if (output.monitor) output.monitor->Drive(output.clock, output.data);
  };
  table.DisplayDdcReadLine = [](void* data, DdcLine line) {
    const ScriptedDisplay& output = Output(data);
    // The data line is shared: it reads high only when the host has released it and the monitor
    // isn't pulling it low. The clock reads back just what the host last drove.
    return line == DdcLine::kClock ? output.clock : output.data && !(output.monitor && output.monitor->PullsDataLow());
  };
}

// No capability announces these until a test sets it.
void ScriptOptionalOperations(DisplayObjectInterface& table) {
  table.DisplaySetDpms = [](void* data, uint32_t state) { Output(data).dpms = state; };
  table.DisplayGetPositionRange = table.DisplayGetSizeRange = [](void*, AdjustmentRange& h, AdjustmentRange& v) {
    h = v = {0, -50, 50, 1};
  };
  table.DisplaySetPosition = [](void* data, int32_t h, int32_t v) { Output(data).position = {h, v}; };
  table.DisplaySetSize = [](void* data, int32_t h, int32_t v) {
    // Refuses part of the range that it advertises: -20 is stored, while -21 fails and leaves the
    // old size, though the range goes down to -50. Tests can so reach a refusal with a value that
    // passes a range check.
    if (h >= -20) Output(data).size = {h, v};
    return h >= -20;
  };
  table.DisplayGetBrightnessRange = [](void*, AdjustmentRange& range) { range = {50, 0, 100, 5}; };
  table.DisplaySetBrightness = [](void* data, int32_t value) { Output(data).brightness = value; };
  table.DisplayGetKind10000Range = [](void*, AdjustmentRange& range) { range = {0, 0, 1, 1}; };
  table.DisplaySetKind10000 = [](void* data, int32_t value) { Output(data).playback = value; };
  table.DisplaySetRefreshRate = [](void* data, uint32_t rate) { Output(data).refresh = rate; };
  table.DisplayGetRefreshRates = [](void* data, RefreshRateList& list, uint32_t capacity) {
    const std::vector<uint32_t>& rates = Output(data).reducedRates;
    // The native rate comes from the output's own table and the reduced ones from reducedRates, so
    // a test sets the two separately.
    list.nativeRefresh = Output(data).table.DefaultRefresh;
    list.count = static_cast<uint32_t>(std::min<size_t>(rates.size(), capacity + 1));
    std::copy_n(rates.begin(), list.count, list.rates.begin());
    return list.count;
  };
}

// Makes the object for one output, for the library list as well as for siblings. False for an
// index past the last output is what ends the chain. The index has to be stored before the table
// is fetched, since Output reads it back from data.
bool CreateOutput(size_t index, void* data, DisplayObjectInterface& table) {
  if (index >= VoxTest::Current().outputs.size()) return false;
  *static_cast<size_t*>(data) = index;
  table = Output(data).table;
  return true;
}

}  // namespace

// Writes each field as four decimal digits in two bytes, high pair first, and leaves out the
// flags. Mode(1024, 768, 32, 60) becomes 10 24 07 68 00 32 00 60 in hex. A field above 9999
// doesn't fit.
Bytes Bcd(std::initializer_list<VoxModeRecord> modes) {
  Bytes bytes;
  for (const VoxModeRecord& mode : modes) {
    for (uint32_t field : {mode.width, mode.height, mode.bitsPerPixel, mode.refresh}) {
      for (uint32_t pair : {field / 100, field % 100})
        bytes.push_back(static_cast<uint8_t>(pair / 10 << 4 | pair % 10));
    }
  }
  return bytes;
}

VoxTest::VoxTest() {
  current_ = this;
  PowerOn();  // For the clock that stalls advance.
  for (auto [width, height] : {std::pair{320, 200},
                               {640, 480},
                               {800, 600},
                               {1024, 768},
                               {1152, 864},
                               {1280, 768},
                               {1280, 1024},
                               {1600, 1200}}) {
    // Gives 72 rows: eight sizes, three rates and three depths, with the depth changing fastest.
    // Tests that rely on the startup order depend on this nesting.
    for (uint32_t refresh : {60, 75, 85}) {
      for (uint32_t depth : {8, 16, 32}) board.builtIn.push_back(Mode(width, height, depth, refresh));
    }
  }
  namespace a = controller_cap_a;
  namespace b = controller_cap_b;
  // Assigns the whole table, so the Script functions have to follow; run earlier, their callbacks
  // would be wiped. Only the first controller is marked primary.
  board.table = {
      .ControllerCount = 2,
      .ModeCaps = {controller_mode_cap::kPrimary, 0},
      .CapsA = a::kModeTiming | a::kSetModeExtended | a::kGamma16 | a::kBandwidth | a::kOverlayBrightness,
      .CapsB = b::kValidateMode | b::kOverlayAllocation | b::kBandwidthLimit | b::kBandwidthLimit2 | b::kPowerLevels |
               b::kGpio,
      .Name = "Chip",
      .BandwidthLimit = {{{2000}, {2000}}},
      .ControllerInitializeHardware = [](void*) {},
  };
  ScriptModes(board.table);
  ScriptOverlayAndPower(board.table);
}

// The type must be a single bit from 0 to 6, as its position picks the name: 8 has three trailing
// zeros and gives "Dfp". The deque keeps earlier returned references valid when more outputs are
// added.
ScriptedDisplay& VoxTest::Add(uint32_t type, const Bytes& edid) {
  constexpr const char* kNames[] = {"Crt", "Lcd", "Tv", "Dfp", "Crt2", "Dfp2", "Cv"};
  ScriptedDisplay& output = outputs.emplace_back();
  DisplayObjectInterface& table = output.table;
  table = {.DisplayType = type, .FeatureCaps = VOX_DISPLAY_FEATURE_SIBLING, .Name = kNames[std::countr_zero(type)]};
  table.DisplayInitializeHardware = [](void*) {};
  // Each output leads to the next by index, so VOX walks them in the order of Add until
  // CreateOutput runs out.
  table.DisplayEnableSibling = [](LibraryServiceContext&, void* data, void* previous, const AdapterInfoRecord&,
                                  DisplayObjectInterface& next) {
    return CreateOutput(*static_cast<size_t*>(previous) + 1, data, next);
  };
  table.DisplayEnableOutput = [](void* data, uint32_t) { Output(data).on = true; };
  table.DisplayDisableOutput = [](void* data, uint32_t) { Output(data).on = false; };
  table.DisplayDetect = [](void* data) {
    // Notes whether the output was lit at the moment of sensing, so a test can check that
    // detection happened with it on or off.
    Output(data).onWhenSensed = Output(data).on;
    return Output(data).connected;
  };
  table.DisplayIsModeSupported = [](void* data, const VoxModeRecord& mode) {
    return FitsWithin(mode, Output(data).largest) && mode.refresh <= Output(data).largest.refresh;
  };
  table.DisplaySetMode = [](void* data, VoxModeRecord& mode, uint32_t, TimingAdjustProc, void*) {
    // The default refusedWidth of 0 matches no real mode, so nothing is refused until a test names
    // a width.
    return mode.width != Output(data).refusedWidth;
  };
  ScriptOptionalOperations(table);
  // Without an EDID the output has neither a monitor nor the DDC capabilities, and VOX has to do
  // with what the other operations tell it.
  if (!edid.empty()) {
    output.monitor.emplace(edid);
    ScriptDdc(table);
  }
  return output;
}

// Asks for the object sizes first, then backs each entry with memory owned by the fixture, which
// outlives the call as VOX goes on using it. The list may hold at most the nine entries of
// objectMemory_.
bool VoxTest::Initialize() {
  VoxObjectMemoryList list{};
  uint32_t size = 0;
  VoxGetInstanceSize(size, list);
  for (size_t i = 0; i < list.count; ++i) {
    objectMemory_[i].resize(list.entries[i].size);
    list.entries[i].address = objectMemory_[i].data();
  }
  return VoxInitialize(vox, service_, 1, list);
}

// A failed ASSERT leaves only this helper, so the caller carries on and reports its own failures
// as well.
void VoxTest::Enable() {
  ASSERT_TRUE(Initialize());
  ASSERT_EQ(VoxEnableView(vox, 0), EnableViewStatus::kEnabled);
}

void VoxTest::Desktop(const VoxModeRecord& mode) {
  Enable();
  if (vox.views[0].defaultModePending) {
    ASSERT_NE(Set(vox.views[0].defaultMode), 0u);
  }
  ASSERT_NE(Set(mode), 0u);
}

std::vector<VoxModeRecord> VoxTest::Listed(uint32_t view) {
  std::vector<VoxModeRecord> modes(kMaxModes);
  modes.resize(VoxEnumerateViewModes(vox, view, modes));
  // Flags are cleared so that the rows compare equal to what Mode() builds.
  for (VoxModeRecord& mode : modes) mode.flags = 0;
  return modes;
}

EscapeAnswer VoxTest::Escape(uint32_t function, uint32_t index, const Bytes& payload, uint32_t capacity,
                             uint32_t size) {
  // Unless a test forces a size, the header states 16 bytes for itself plus the payload: a payload
  // of 4 gives 20. A forced size changes only that word, not the bytes sent, which makes short and
  // overlong claims possible.
  const Bytes request =
      PackWithTail(EscapePacketHeader{size ? size : uint32_t(16 + payload.size()), function, index, 0}, payload);
  // The port driver hands over one buffer for both, and the reply finds the request in it.
  Bytes reply(capacity, 0xCD);
  // The 0xCD fill shows which bytes were never written. A reply buffer smaller than the request
  // holds only the start of it.
  std::copy_n(request.begin(), std::min(request.size(), reply.size()), reply.begin());
  uint32_t replySize = 0;
  const VoxStatus status =
      VoxEscape(vox, std::as_bytes(std::span(request)), std::as_writable_bytes(std::span(reply)), replySize);
  // The reported size may exceed the buffer, so it is capped before the reply is cut to it.
  reply.resize(std::min<size_t>(replySize, capacity));
  return {status, reply};
}

VoxModeRecord VoxTest::Running(uint32_t controller) const {
  VoxModeRecord mode = board.running.at(controller);
  mode.flags = 0;
  return mode;
}

}  // namespace zrv::test

namespace zrv::mini {

using test::VoxTest;

// The list is static because the returned span must stay valid after the call.
std::span<const ControllerCreateProc> MpGetControllerLibraryList(LibraryServiceContext&) {
  static constexpr ControllerCreateProc kList[] = {
      [](LibraryServiceContext&, void*, const AdapterInfoRecord&, ControllerObjectInterface& table) {
        table = test::Board().table;
        return true;
      }};
  return kList;
}

// Lists a creator for output 0 alone; the others are reached through DisplayEnableSibling. With no
// output added, creation fails.
std::span<const DisplayCreateProc> MpGetDisplayLibraryList(LibraryServiceContext&) {
  static constexpr DisplayCreateProc kList[] = {
      [](LibraryServiceContext&, void* data, const AdapterInfoRecord&, DisplayObjectInterface& table) {
        return test::CreateOutput(0, data, table);
      }};
  return kList;
}

void MpGetAdapterInfo(LibraryServiceContext&, AdapterInfoRecord& record) {
  record.MemorySize = VoxTest::Current().memorySize;
}

// On entry length is the buffer's size, and on success the value's size. A buffer that is too
// small still gets the bytes that fit, but the call fails and length is unchanged: a 4-byte value
// read into 2 bytes copies two and returns false.
bool MpReadRegistryValue(LibraryServiceContext&, const char* name, void* buffer, uint32_t& length) {
  const auto value = VoxTest::Current().registry.find(name);
  if (value == VoxTest::Current().registry.end()) return false;
  const test::Bytes& bytes = value->second;
  std::copy_n(bytes.begin(), std::min<size_t>(length, bytes.size()), static_cast<uint8_t*>(buffer));
  if (bytes.size() > length) return false;
  length = static_cast<uint32_t>(bytes.size());
  return true;
}

bool MpWriteRegistryValue(LibraryServiceContext&, const char* name, const void* data, uint32_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Replaces the whole value, so a shorter write leaves no tail of the old one. The map stays with
  // the fixture, which is how settings reach the next Initialize.
  VoxTest::Current().registry[name].assign(bytes, bytes + length);
  return true;
}

// Runs the routine at once on the calling thread and passes on its result; the priority has no
// effect here.
bool MpSynchronizeExecution(LibraryServiceContext&, SynchronizedRoutine routine, void* argument, SyncPriority) {
  return routine(argument);
}

bool MpQueueUserMessage(LibraryServiceContext&, uint32_t, uint32_t code, uint32_t, const void*) {
  // Keeps just the code, in order of arrival, so tests can check which messages were sent but not
  // their data.
  VoxTest::Current().messages.push_back(code);
  return true;
}

bool MpShareModeTable(LibraryServiceContext&, std::span<VoxModeEntry>, uint32_t) { return true; }

uint32_t MpGetRegistryPath(LibraryServiceContext&, std::span<char, kRegistryTextSize> path) {
  constexpr std::string_view kPath = "Services\\vox\\Device0";
  std::ranges::copy(kPath, path.begin());
  return static_cast<uint32_t>(kPath.size());
}

void MpGetInstanceKeyName(LibraryServiceContext&, std::span<char, kRegistryTextSize> name) {
  // The view leaves out the literal's terminator, so the characters after the four digits stay as
  // the caller had them.
  std::ranges::copy(std::string_view("0000"), name.begin());
}
void MpNotifyDisplayEvent(LibraryServiceContext&, const DisplayEventRecord&) {}

}  // namespace zrv::mini
