/*
 * Works out how much video memory answers and over how many bits, then maps it into the chip's
 * address space. ChooseSizingMethod picks the method that SizeMemory takes; SizeMemory has Measure
 * run the matching Sizer method, caps the result, stores it in the chip's description and ends
 * with ProgramLayout, which reads it from there. Sizer either believes the configuration already
 * in memory_config, follows the BIOS's memory record, or probes by writing patterns through the
 * register window. The last two need the memory table, because its timing sequence has to run
 * before the memory is used.
 */
#include "kernel/miniport/bran/memory_sizing.h"

#include <algorithm>
#include <optional>

#include "common/bit_field.h"
#include "kernel/miniport/bran/memory_table.h"

namespace zrv::mini::bran {
namespace {

// The memory control register's identifier fields, by their shift, and its channel modes.
constexpr uint32_t kLowerId = memory_config::LowerId::kShift;
constexpr uint32_t kUpperId = memory_config::UpperId::kShift;
constexpr uint32_t kIdMask = memory_config::LowerId::kMax;
// One mask serves both identifier fields, which works only while they are equally wide.
static_assert(memory_config::UpperId::kMax == kIdMask);
using memory_config::kChannelAOnly, memory_config::kChannelBOnly, memory_config::kOneChannel, memory_config::kLowerPair,
    memory_config::kFourChannels, memory_config::kUpperPair;
constexpr uint32_t kBothChannels = memory_config::kTwoChannels;
constexpr uint32_t kChannelModeField = memory_config::Channels::kMask;
constexpr uint32_t kWideModeField = memory_config::WideChannels::kMask;

constexpr uint32_t kChannelWidth = 64;
constexpr uint32_t kPreferFewerChannels = 1;
constexpr uint32_t kWindowSelectsMemory = 1u << 31;

// The display must not fetch from memory that is being probed.
constexpr BitChange kStopFetching = Clear(1u << 16) + Set(1u << 26);
// Adds one more bit to kStopFetching; ProbeNarrow uses it for the first display.
constexpr BitChange kStopAllFetching = kStopFetching + Clear(1u << 15);
constexpr BitChange kDisplayOff = Set(1u << 10);
constexpr BitChange kPauseRefresh = Clear(1u << 9) + Set(1u << 8);
// Exact reverse of kPauseRefresh: the bit that one sets, the other clears.
constexpr BitChange kResumeRefresh = Clear(1u << 8) + Set(1u << 9);
constexpr BitChange kRelaxReadTiming = Clear(0x7u << 29);
constexpr BitChange kLeaveDebugMode = Clear(1u << 27);
constexpr uint32_t kLongDllDelay = 1u << 11 | 1u << 27;

struct Memory {
  uint32_t size = 0;
  uint32_t width = 0;
};

// Gathers what differs between the two channels, so that one probe can serve both: the mode that
// selects the channel alone, the place of its identifier, and its timing, delay and strobe
// settings.
struct Channel {
  uint32_t mode;
  uint32_t idShift;
  ChipRegister readTiming;
  ClockRegister dll;
  uint32_t longStrobe;
};
constexpr Channel kChannelA{kChannelAOnly, kLowerId, memory_read_delay::kLowerPair, memory_loops::kFirstChannelStrobes,
                            1u << 0};
constexpr Channel kChannelB{kChannelBOnly, kUpperId, memory_read_delay::kSecondChannel,
                            memory_loops::kSecondChannelStrobes, 1u << 16};

struct ChannelSizes {
  uint32_t a = 0;
  uint32_t b = 0;
};

// The default, one channel of size 0, is also the answer when no mode works.
struct WideChannels {
  uint32_t mode = kOneChannel;
  uint32_t sizeOfEach = 0;
};

// What the table directory of a later BIOS says outright.
struct MemoryRecord {
  uint8_t megabytes;
  uint8_t mode;
};

// Tests for four channels first; a mode with neither bit counts as one channel, so the result is
// never 0 and can be divided by.
uint32_t ChannelCount(uint32_t wideMode) {
  if ((wideMode & kFourChannels) != 0) return 4;
  return (wideMode & kLowerPair) != 0 ? 2 : 1;
}

// The bit for both channels is tested first, and a mode with neither bit goes to channel A. With
// 32 MB each, both channels give {32, 32} and channel B alone gives {0, 32}.
ChannelSizes Distribute(uint32_t mode, uint32_t sizeOfEach) {
  if ((mode & kBothChannels) != 0) return {sizeOfEach, sizeOfEach};
  return (mode & kChannelBOnly) != 0 ? ChannelSizes{0, sizeOfEach} : ChannelSizes{sizeOfEach, 0};
}

void WriteMemory(const Chip& chip, uint32_t address, uint32_t value) {
  // The index has to be written before the data, since it decides where the data goes. Nothing
  // else may use the window between the two writes.
  chip.Write(register_window::kIndex, kWindowSelectsMemory | address);
  chip.Write(register_window::kData, value);
}

uint32_t ReadMemory(const Chip& chip, uint32_t address) {
  chip.Write(register_window::kIndex, kWindowSelectsMemory | address);
  return chip.Read(register_window::kData);
}

bool BranTestMemory(const Chip& chip, uint32_t value) {
  constexpr uint32_t kWarmUpPattern = 0xA5A55A5A;
  const auto holds = [&](uint32_t pattern) {
    WriteMemory(chip, 0, pattern);
    return ReadMemory(chip, 0) == pattern;
  };
  // The result is ignored on purpose: a failure of this first access does not count against the
  // memory.
  holds(kWarmUpPattern);
  // Testing a value and its complement makes every bit hold both a 0 and a 1: 0xAAAAAAAA is
  // followed by 0x55555555.
  return holds(value) && holds(~value);
}

constexpr uint32_t kProbePattern = 0xAAAAAAAA;

// Memory that is smaller than it is configured to be repeats itself, and so loses the earlier marks.
bool HoldsEveryMegabyte(const Chip& chip, uint32_t size) {
  const auto markOf = [](uint32_t address) { return kProbePattern + address / kMegabyte * 0x11111111; };
  // All marks must be written before the first is read, or a repeat would go unnoticed. If 32 MB
  // are configured as 64, the mark for megabyte 32, 0xCCCCCCCA, lands on address 0, where the
  // first read expects 0xAAAAAAAA.
  for (uint32_t address = 0; address < size; address += kMegabyte) WriteMemory(chip, address, markOf(address));
  for (uint32_t address = 0; address < size; address += kMegabyte) {
    if (ReadMemory(chip, address) != markOf(address)) return false;
  }
  return true;
}

// Holds a reference to the chip, which therefore has to outlive it. Either optional can be empty:
// without a record the later methods probe, and without a table nothing can be started or listed,
// so the size comes out as 0.
class Sizer {
 public:
  Sizer(const Chip& chip, const BiosHeader& header)
      : chip_(chip), table_(MemoryTable::Find(chip.bran, header.memoryTable)) {
    const Bios bios(chip.bran);
    if (const auto directory = bios.Directory(header)) record_ = bios.Table<MemoryRecord>(directory->memoryRecord);
  }

  Memory SizeTwoChannels() {
    // With kDisableMemInit the register must keep its contents, because ListedChannels is about to
    // read the configuration from it.
    if (Options().Has(BranOption::kDisableXRegisterInit) && !Options().Has(BranOption::kDisableMemInit)) {
      chip_.Write(memory_config::kRegister, memory_config::kDefault);
    }
    if (TrustsBios()) return UseChannels(ListedChannels());
    chip_.BlankPanel();
    const SavedRegister control(chip_, first_crtc::kControl, kStopFetching);
    return UseChannels(ProbeChannels([&](const Channel& channel) { return TestWithRelaxedRetry(channel); }));
  }

  Memory SizeDoubleRate() {
    if (TrustsBios()) return UseChannels(ListedChannels());
    return WithDisplayStopped([&] {
      if (!record_) return UseChannels(ProbeChannels([&](const Channel& channel) { return TestWithStrobes(channel); }));
      const uint32_t size = ConfigureFromRecord();
      // The record gives the size of the whole board, so it is halved for two channels: 128 MB
      // become 64 and 64.
      return UseChannels(Distribute(record_->mode, (record_->mode & kBothChannels) != 0 ? size / 2 : size));
    });
  }

  Memory SizeWideBus() {
    // ListedSize answers for one channel, and UseWideChannels multiplies it by the number of
    // channels.
    if (TrustsBios()) return UseWideChannels({chip_.Read(memory_config::kRegister) & kWideModeField, ListedSize()});
    return WithDisplayStopped([&] {
      if (!record_) return UseWideChannels(ProbeWideChannels());
      return UseWideChannels({record_->mode & kWideModeField, ConfigureFromRecord() / ChannelCount(record_->mode)});
    });
  }

  Memory SizeNarrow() {
    if (IsDoubleRate(chip_.description.memoryKind)) chip_.Change(kChannelA.dll, Clear(kLongDllDelay));
    // The table lists sizes for the full width, so a half-width bus has half of that. ProbeNarrow
    // needs no division because Probe has already halved its sizes.
    const uint32_t size = TrustsBios() ? ListedSize() / (IsHalfWidth() ? 2 : 1) : ProbeNarrow();
    return {size, SingleChannelWidth()};
  }

  // An integrated chip has no memory of its own; the system BIOS has set some aside.
  Memory SizeShared(uint32_t& location) const {
    using SizeInUnits = BitField<31, 24>;
    constexpr uint32_t kUnit = 4 * kMegabyte;
    using namespace memory_location;
    location = Start::Get(chip_.Read(memory_location::kRegister)) << kHalfShift;
    chip_.Write(first_crtc::kBase, location);
    chip_.Write(second_crtc::kBase, location);
    chip_.Wait(5);
    // The field holds the number of units less one: 7 means 8 units of 4 MB, or 32 MB.
    return {(SizeInUnits::Get(chip_.Read(memory_size::kRegister)) + 1) * kUnit, SingleChannelWidth()};
  }

 private:
  Flags<BranOption> Options() const { return chip_.bran.options; }
  bool TrustsBios() const { return Options().Any({BranOption::kDisableMemInit, BranOption::kDisableFullAdapterInit}); }
  bool PrefersFewerChannels() const { return chip_.description.setup.channelPreference == kPreferFewerChannels; }
  bool IsHalfWidth() const { return chip_.AnySet(memory_config::kRegister, memory_config::kHalfWidth); }
  uint32_t SingleChannelWidth() const { return IsHalfWidth() ? kChannelWidth / 2 : kChannelWidth; }

  void SetId(uint32_t shift, uint32_t id) const {
    chip_.Change(memory_config::kRegister, Replace(kIdMask << shift, id << shift));
  }

  // Runs `size` with both displays kept from fetching and refresh paused. Refresh is resumed
  // before the two SavedRegister objects leave their scope, so it is back by the time they are
  // destroyed.
  Memory WithDisplayStopped(auto size) {
    chip_.BlankPanel();
    const SavedRegister first(chip_, first_crtc::kControl, kStopFetching);
    const SavedRegister second(chip_, second_crtc::kControl, kStopFetching);
    chip_.Change(memory_refresh::kRegister, kPauseRefresh);
    const Memory memory = size();
    chip_.Change(memory_refresh::kRegister, kResumeRefresh);
    return memory;
  }

  // A controller that has failed the sequence once is not waited for again.
  bool StartMemory() {
    // Dropping the table is how a failure is remembered: later calls answer false at once, Probe's
    // loop ends, and ListedSize answers 0.
    if (table_ && !table_->RunTimingSequence(chip_)) table_.reset();
    return table_.has_value();
  }

  bool StartAndTest() { return StartMemory() && BranTestMemory(chip_, kProbePattern); }

  bool TestWithRelaxedRetry(const Channel& channel) {
    if (StartAndTest()) return true;
    chip_.Change(channel.readTiming, kRelaxReadTiming);
    // Tests again without a second timing sequence. The check of the table limits this retry to
    // memory that started but failed the pattern; a failed sequence has already dropped the table.
    return table_ && BranTestMemory(chip_, kProbePattern);
  }

  bool TestWithStrobes(const Channel& channel) {
    const auto testWith = [&](bool longSetting) {
      chip_.Change(memory_strobe::kRegister, Assign(channel.longStrobe, longSetting));
      chip_.Change(channel.dll, Assign(kLongDllDelay, longSetting));
      return StartAndTest();
    };
    // Double-rate memory tries the short settings first and the long ones if those fail; other
    // kinds go straight to the long ones. The evaluation stops at the first success, so the
    // settings that worked stay in the chip.
    return (IsDoubleRate(chip_.description.memoryKind) && testWith(false)) || testWith(true);
  }

  // The size of each of the selected channels: that of the first configuration which works.
  uint32_t Probe(uint32_t idShift, uint32_t selectedChannels = 1) {
    // On a half-width bus a configuration listed as 64 MB is tried as 32. Chips that have both
    // kDualChannel and kWideBus are exempt.
    const bool halved = IsHalfWidth() && !(chip_.Has(cap::kDualChannel) && chip_.Has(cap::kWideBus));
    // The table is checked on each round because StartMemory can drop it inside the loop.
    for (uint32_t index = 0; table_ && index < table_->Count(); ++index) {
      const MemoryTable::Configuration configuration = table_->At(index);
      const uint32_t size = configuration.size / (halved ? 2 : 1);
      // A size of 0 would pass HoldsEveryMegabyte without a single access and end the search too
      // early.
      if (size == 0) continue;
      SetId(idShift, configuration.id);
      // The new identifier takes effect with a new timing sequence. The test covers all the
      // selected channels together: 32 MB on four channels means 128 marks.
      if (StartMemory() && HoldsEveryMegabyte(chip_, size * selectedChannels)) return size;
    }
    return 0;
  }

  // Probes each channel alone with the test it is given. A channel that fails the test counts as
  // absent, with identifier and size 0, and the other one can still be used. A channel that passes
  // but fits no configuration makes the whole result 0.
  ChannelSizes ProbeChannels(auto test) {
    bool sizeless = false;
    const auto probe = [&](const Channel& channel) -> uint32_t {
      chip_.Change(memory_config::kRegister, Replace(kChannelModeField, channel.mode));
      if (!test(channel)) {
        SetId(channel.idShift, 0);
        return 0;
      }
      const uint32_t size = Probe(channel.idShift);
      sizeless |= size == 0;
      return size;
    };
    // Braces guarantee evaluation from left to right, so A is finished before B; both probes
    // change the same mode field and must not overlap.
    const ChannelSizes sizes{probe(kChannelA), probe(kChannelB)};
    return sizeless ? ChannelSizes{} : sizes;
  }

  WideChannels ProbeWideChannels() {
    const auto works = [&](uint32_t mode) {
      chip_.Change(memory_config::kRegister, Replace(kWideModeField, mode));
      return StartAndTest();
    };
    // The first mode that works is final, from the widest down. If Probe then finds no size for
    // it, the size is 0 and no narrower mode is tried.
    for (uint32_t mode : {kFourChannels, kLowerPair, kUpperPair, kOneChannel}) {
      if (!works(mode)) continue;
      const uint32_t size = Probe(kLowerId, ChannelCount(mode));
      // Probe has set the lower identifier alone, so the one it settled on is copied to the upper
      // field.
      SetId(kUpperId, chip_.Read(memory_config::kRegister) >> kLowerId);
      return {mode, size};
    }
    return {};
  }

  uint32_t ProbeNarrow() {
    const SavedRegister extended(chip_, crtc_ext_control::kRegister, kDisplayOff);
    const SavedRegister control(chip_, first_crtc::kControl, kStopAllFetching);
    chip_.Change(memory_debug::kRegister, kLeaveDebugMode);
    return TestWithRelaxedRetry(kChannelA) ? Probe(kLowerId) : 0;
  }

  // The whole size, or 0 when the memory does not start.
  uint32_t ConfigureFromRecord() {
    chip_.Change(memory_config::kRegister, Replace(memory_config::Mode::kMask, record_->mode));
    return StartMemory() ? record_->megabytes * kMegabyte : 0;
  }

  // The size of a channel according to the configuration that the BIOS left in the chip.
  uint32_t ListedSize() const {
    const uint32_t control = chip_.Read(memory_config::kRegister);
    // The upper identifier counts only if channel B is selected alone on a chip that can have two
    // channels or a wide bus; in all other cases the lower one describes the size.
    const bool upper =
        (chip_.Has(cap::kDualChannel) || chip_.Has(cap::kWideBus)) && (control & kChannelModeField) == kChannelBOnly;
    return table_ ? table_->SizeOf(control >> (upper ? kUpperId : kLowerId) & kIdMask) : 0;
  }

  ChannelSizes ListedChannels() const { return Distribute(chip_.Read(memory_config::kRegister), ListedSize()); }

  Memory UseChannels(ChannelSizes sizes) const {
    if (sizes.a != 0 && PrefersFewerChannels()) sizes.b = 0;
    // Two empty channels end up as channel A alone, with size 0 and a width of 64 bits. Two
    // channels of 32 MB give 64 MB over 128 bits.
    const uint32_t mode = sizes.b == 0 ? kChannelAOnly : sizes.a == 0 ? kChannelBOnly : kBothChannels;
    chip_.Change(memory_config::kRegister, Replace(kChannelModeField, mode));
    return {sizes.a + sizes.b, mode == kBothChannels ? 2 * kChannelWidth : kChannelWidth};
  }

  Memory UseWideChannels(WideChannels channels) const {
    // A preference for fewer channels cuts four to the lower pair and so gives up half the memory:
    // four channels of 64 MB become 128 MB over 128 bits. Other modes are not reduced.
    if (ChannelCount(channels.mode) == 4) channels.mode = PrefersFewerChannels() ? kLowerPair : kFourChannels;
    chip_.Change(memory_config::kRegister, Replace(kWideModeField, channels.mode));
    const uint32_t count = ChannelCount(channels.mode);
    return {count * channels.sizeOfEach, count * kChannelWidth};
  }

  const Chip& chip_;
  std::optional<MemoryTable> table_;
  std::optional<MemoryRecord> record_;
};

// Hibernation has not changed the board, and the BIOS has not run to say so again.
bool KeepsPreviousSize(const Chip& chip) {
  const BranInstance& bran = chip.bran;
  const bool hibernated =
      bran.powerState == BranPowerState::kHibernate || bran.previousPowerState == BranPowerState::kHibernate;
  return hibernated && bran.options.Has(BranOption::kDisableFullAdapterInit) && chip.description.memorySize != 0 &&
         chip.description.memoryWidth != 0;
}

Memory Measure(const Chip& chip, SizingMethod method, const BiosHeader& header, uint32_t& location) {
  Sizer sizer(chip, header);
  // Comes before the check for kept sizes because SizeShared is also what fills in `location`,
  // which ProgramLayout needs every time.
  if (method == SizingMethod::kSystemBios) return sizer.SizeShared(location);
  if (KeepsPreviousSize(chip)) return {chip.description.memorySize, chip.description.memoryWidth};
  switch (method) {
    case SizingMethod::kDoubleRate: return sizer.SizeDoubleRate();
    case SizingMethod::kWideBus: return sizer.SizeWideBus();
    case SizingMethod::kNarrow: return sizer.SizeNarrow();
    default: return sizer.SizeTwoChannels();
  }
}

// The probe has left its marks where the text screen begins.
void BlankProbedTextCells(const Chip& chip) {
  constexpr uint16_t kBlankCell = 0x720;
  for (uint32_t address : {0x00, 0x80}) {
    chip.Write(register_window::kIndex, kWindowSelectsMemory | address);
    chip.WriteWord(register_window::kData, kBlankCell);
  }
}

void ProgramLayout(const Chip& chip, uint32_t location) {
  const BranChipDescription& memory = chip.description;
  // The range covers at least the whole aperture, even if the board has less memory: 64 MB behind
  // a 128 MB aperture still take up 128.
  const uint32_t span = std::max(memory.setup.apertureLength, memory.setup.hiddenMemorySize + memory.visibleMemorySize);

  chip.Write(
      memory_size::kRegister,
      memory.memorySize & (chip.Has(cap::kCoarseMemorySize) ? memory_size::kSizeBits : memory_size::kFineSizeBits));
  chip.Wait(5 * kMillisecond);
  // Memory answers everywhere while the displays move, so that they never fetch from nowhere.
  using namespace memory_location;
  // With a start of 0 and the largest end, the range covers both the old and the new display base
  // while these change.
  chip.Write(memory_location::kRegister, End::kMask);
  chip.Write(first_crtc::kBase, location);
  if (chip.Has(cap::kSecondController)) chip.Write(second_crtc::kBase, location);
  chip.Wait(5);
  // The end is inclusive, hence the 1 that is taken off.
  const uint32_t last = location + span - 1;
  chip.Write(memory_location::kRegister, Start::Encode(location >> kHalfShift) | End::Encode(last >> kHalfShift));
  // With kDisableFullAdapterInit the sizes were not probed, so there are no marks to remove and
  // the screen's contents are left alone.
  if (chip.BiosIsUsable() && !chip.bran.options.Has(BranOption::kDisableFullAdapterInit)) BlankProbedTextCells(chip);
}

}  // namespace

// The order matters: a wide bus counts only together with the double-rate controller, and shared
// memory only without it. Chips without the late controller are all sized as two channels.
SizingMethod ChooseSizingMethod(const Chip& chip) {
  if (!chip.Has(cap::kLateMemoryController)) return SizingMethod::kTwoChannel;
  if (chip.Has(cap::kDoubleRateController)) {
    return chip.Has(cap::kWideBus) ? SizingMethod::kWideBus : SizingMethod::kDoubleRate;
  }
  return chip.Has(cap::kSharedMemory) ? SizingMethod::kSystemBios : SizingMethod::kNarrow;
}

void SizeMemory(const Chip& chip, SizingMethod method, const BiosHeader& header, uint32_t& location) {
  const Memory found = Measure(chip, method, header, location);
  BranChipDescription& description = chip.description;
  const uint32_t limit = description.setup.memorySizeLimit;
  // The limit applies before the visible part is worked out, and 0 means none. With 256 MB found,
  // a limit of 128 and an aperture of 64, the sizes become 128 and 64; the width stays as found.
  description.memorySize = limit != 0 ? std::min(found.size, limit) : found.size;
  description.visibleMemorySize = std::min(description.setup.apertureLength, description.memorySize);
  description.memoryWidth = found.width;
  ProgramLayout(chip, location);
}

}  // namespace zrv::mini::bran
