/*
 * Carries out reads and writes of TV registers by the space that a TvRegister names: encoder,
 * clock and auxiliary registers lie behind a window or a bus, and the rest are chip registers that
 * Locate finds. An encoder inside the chip is reached by a mapped number or an index and data
 * pair, and one outside it by VipTransfer or I2cTransfer, each built anew for an access. The
 * windows share one index register between accesses, so selecting an index and moving its data
 * must not be split by another access to the same window. Probing stores the bus address or
 * channel in the TV object, and later encoder accesses depend on it.
 */
#include "kernel/miniport/outputs/tv/access.h"

#include <algorithm>
#include <tuple>

#include "common/boards.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini {
namespace {

using tv::Chip;
using tv::ChipHigh;

// A poll that runs out goes on with the access: a missing encoder is found out by what it reads as.
void Await(uint32_t polls, std::predicate auto done) { std::ignore = PollUntil(done, {1, polls}); }

// On the classes other than mapped and legacy, kChip numbers have bit 0x100 set and all other
// spaces pass unchanged. Chip(22) becomes 278, while Chip(305) already has the bit and stays 305.
ChipRegister Locate(const TvObjectData& tv, TvRegister reg) {
  constexpr uint32_t kBankSize = 0x100;
  if (tv.Is(TV_CLASS_MAPPED) || tv.Is(TV_CLASS_LEGACY)) return DwordRegister(reg.index);
  return DwordRegister(reg.space == TvRegister::kChip ? reg.index | kBankSize : reg.index);
}

// Translates an encoder register number to the place where a mapped encoder keeps it. The runs do
// not overlap, so their order does not matter: 36 falls in the run that starts at 35 and becomes
// 518 + 1 = 519. A number outside the runs is taken as a chip register of the same number.
TvRegister MapEncoderRegister(uint16_t index) {
  struct Run {
    uint16_t first;
    uint16_t count;
    uint16_t chipIndex;
  };
  constexpr Run kRuns[] = {{16, 1, 512},  {18, 1, 513},  {20, 1, 514},  {32, 2, 515},   {35, 10, 518}, {96, 3, 528},
                           {112, 6, 531}, {120, 3, 537}, {128, 6, 540}, {144, 1, 546},  {160, 1, 547}, {176, 2, 548},
                           {184, 3, 550}, {189, 2, 553}, {192, 1, 555}, {208, 15, 556}, {228, 1, 35},  {232, 2, 573}};
  for (const Run& run : kRuns) {
    if (index >= run.first && index < run.first + run.count) return Chip(run.chipIndex + (index - run.first));
  }
  return Chip(index);
}

// Answers the chip register through which a mapped or indexed encoder's register can now be reached.
TvRegister Expose(const TvObjectData& tv, uint16_t index) {
  if (tv.Is(TV_CLASS_MAPPED)) return MapEncoderRegister(index);
  // The mask clears everything but the awake bit, so choosing another register does not undo
  // WakeIndexedEncoder.
  tv.Modify(tv::kEncoderIndex, ~tv::kEncoderAwake, index);
  return tv::kEncoderData;
}

namespace vip = tv::vip_port;

// One transfer with a companion chip on the video interface port.
class VipTransfer {
 public:
  // Takes over the port for the lifetime of the object. The pins and link control are read into
  // saved_ before anything here changes them, and its destructor writes them back.
  VipTransfer(const TvObjectData& tv, uint32_t channel)
      : tv_(tv), channel_(channel), saved_(tv, {vip::kPortPins, vip::kLinkControl}) {
    // Alters the saved copy of kLinkControl, the second register in the list, so the link stays on
    // after the restore even if it was off before.
    saved_.Value(1) |= vip::kLinkOn;
    tv.Write(vip::kControl, vip::kHostSettings);
    SetReadHold(true);
    tv.Write(vip::kLatency, vip::kLatencySettings);
    tv.ClearBits(vip::kPortPins, vip::kPortPinZero);
    tv.ClearBits(vip::kLinkControl, vip::kPinsToLink);
    tv.ClearBits(vip::kOutputPins, vip::kPinsToLink);
  }

  void Write(uint32_t index, uint32_t value) const {
    Address(index, false);
    tv_.Write(vip::kData, value);
    Wait();
  }

  // A read of the data register starts a cycle unless reads are held, and answers what the cycle before fetched.
  uint32_t Read(uint32_t index) const {
    // The first read below only starts the cycle and its value is dropped. Reads must be held
    // again before the second one, or fetching the value would start a further cycle.
    Address(index, true);
    SetReadHold(false);
    tv_.Read(vip::kData);
    Wait();
    SetReadHold(true);
    const uint32_t value = tv_.Read(vip::kData);
    Wait();
    SetReadHold(true);
    return value;
  }

 private:
  // The acknowledge bits are written as zero here, so a flag that happens to be pending is not
  // written back as one, which is how Wait acknowledges a timeout.
  void SetReadHold(bool held) const {
    tv_.Modify(vip::kStatus, vip::kAcknowledgeBits | vip::kHoldReads, held ? vip::kHoldReads : 0);
  }

  // Registers are addressed by byte: index 3 goes out as offset 12, together with the channel and
  // the direction of the cycle.
  void Address(uint32_t index, bool reading) const {
    constexpr uint32_t kRegisterBytes = 4;
    tv_.Write(vip::kAddress, vip::Channel::Encode(channel_) | vip::ByteOffset::Encode(index * kRegisterBytes) |
                                 vip::ReadCycle::Encode(reading));
    Wait();
  }

  // Acknowledges a timeout on each poll that sees one, and ends when the port is no longer busy or
  // the polls run out. Callers are not told which.
  void Wait() const {
    Await(kBriefWait.steps, [this] {
      if (tv_.Read(vip::kStatus) & vip::kTimedOut) tv_.Modify(vip::kStatus, vip::kAcknowledgeBits, vip::kTimedOut);
      return !(tv_.Read(vip::kControl) & vip::kBusy);
    });
  }

  const TvObjectData& tv_;
  uint32_t channel_;
  TvSavedRegisters saved_;
};

struct I2cRegisters {
  TvRegister pins;
  TvRegister control;
  TvRegister prescale;
  TvRegister address;
  TvRegister data;
  TvRegister status;
  // A mask within `status`, set while a transfer runs.
  uint32_t busy;
};
constexpr I2cRegisters kLegacyI2c = {Chip(22), ChipHigh(114), ChipHigh(115), ChipHigh(30), ChipHigh(31), ChipHigh(61),
                                     0x2};
// Control and status are the same register here, with busy as its top but one bit; the legacy
// engine has a separate status register.
constexpr I2cRegisters kExternalI2c = {Chip(305),    ChipHigh(48), ChipHigh(49), ChipHigh(50),
                                       ChipHigh(51), ChipHigh(48), 1u << 30};
constexpr uint32_t kLegacyPinsToEncoder = 0x400;
constexpr uint32_t kLegacyLinkOn = 0x4000;

// The chip's I2C engine, set up for one access to the encoder.
class I2cTransfer {
 public:
  // Selects the register set by class, then points the pins at the encoder before the control
  // register is written. Control keeps the bits of kKeptSettings and has all others replaced.
  explicit I2cTransfer(const TvObjectData& tv) : tv_(tv), engine_(tv.Is(TV_CLASS_LEGACY) ? kLegacyI2c : kExternalI2c) {
    uint32_t control = (tv.Read(engine_.control) & kKeptSettings) | kSettings;
    if (tv.Has(TvFlag::kFastEngineClock)) control |= kSlowDown;
    if (tv.Has(TvFlag::kOnVip)) control &= ~kEnable;
    if (tv.Is(TV_CLASS_LEGACY)) {
      control |= kLegacyLinkOn;
      tv.SetBits(engine_.pins, kLegacyPinsToEncoder);
    } else {
      tv.ClearBits(engine_.pins, kPinsElsewhere);
    }
    tv.Write(engine_.control, control);
    tv.Modify(engine_.prescale, kPrescaleField, kPrescale);
  }

  // Reads one byte from a bus address. The cycle bits start the read, and are cleared once the
  // engine is idle, before the data is fetched. With scrambled lines the top and bottom bits
  // arrive inverted, so a raw 0x93 is answered as 0x12.
  uint8_t ReadByte(uint32_t target) const {
    constexpr uint8_t kScrambledLines = 0x81;
    WaitUntilIdle();
    Address(target);
    tv_.Modify(engine_.control, kCycle, kReadCycle);
    WaitUntilIdle();
    tv_.ClearBits(engine_.control, kCycle);
    return tv_.Read(engine_.data) ^ (tv_.Has(TvFlag::kScrambledI2c) ? kScrambledLines : 0);
  }

  // The index goes to the encoder's own address and the value to the four addresses from 16 above
  // it, lowest byte first: 0x11223344 puts 0x44 at +16 and 0x11 at +19. The index travels as one
  // byte, so it must be below 256.
  void Write(uint32_t index, uint32_t value) const {
    WriteByte(tv_.i2cAddress, index);
    for (uint32_t i = 0; i < 4; ++i) WriteByte(tv_.i2cAddress + kDataPort + i, value >> 8 * i);
  }

  uint32_t Read(uint32_t index) const {
    WriteByte(tv_.i2cAddress, index);
    uint32_t value = 0;
    // Each byte is shifted to its own place, so the order of reading does not change the result.
    // It is widened to unsigned first, because a byte promoted to int could reach the sign bit
    // when shifted by 24.
    for (uint32_t i : {2, 3, 1, 0}) value |= uint32_t{ReadByte(tv_.i2cAddress + kDataPort + i)} << 8 * i;
    return value;
  }

 private:
  static constexpr uint32_t kKeptSettings = 0x300C4008;
  static constexpr uint32_t kEnable = 1u << 31;
  static constexpr uint32_t kSettings = kEnable | 0x3B4B0;
  static constexpr uint32_t kSlowDown = 0x1;
  static constexpr uint32_t kPinsElsewhere = 0x4000;
  static constexpr uint32_t kPrescaleField = 0xFFFF;
  static constexpr uint32_t kPrescale = 0x8387;
  // A two-bit field: zero while writing, kReadCycle to start a read.
  static constexpr uint32_t kCycle = 0x3u << 26;
  static constexpr uint32_t kReadCycle = 1u << 26;
  static constexpr uint32_t kDataPort = 16;

  void WaitUntilIdle() const {
    Await(200, [this] { return !(tv_.Read(engine_.status) & engine_.busy); });
  }

  void Address(uint32_t target) const {
    if (tv_.Is(TV_CLASS_LEGACY)) return tv_.registers.WriteByte(Locate(tv_, engine_.address), target);
    tv_.Write(engine_.address, target);
  }

  // Waits for the byte before it and not for its own, so a write can return while its last byte is
  // still being sent.
  void WriteByte(uint32_t target, uint8_t value) const {
    WaitUntilIdle();
    tv_.ClearBits(engine_.control, kCycle);
    Address(target);
    tv_.Write(engine_.data, value);
  }

  const TvObjectData& tv_;
  const I2cRegisters& engine_;
};

bool IsInTheChip(const TvObjectData& tv) { return tv.Is(TV_CLASS_MAPPED) || tv.Is(TV_CLASS_INDEXED); }

uint32_t ReadEncoder(const TvObjectData& tv, uint16_t index) {
  if (IsInTheChip(tv)) return tv.Read(Expose(tv, index));
  return tv.Has(TvFlag::kOnVip) ? VipTransfer(tv, tv.vipChannel).Read(index) : I2cTransfer(tv).Read(index);
}

void WriteEncoder(const TvObjectData& tv, uint16_t index, uint32_t value) {
  if (IsInTheChip(tv)) return tv.Write(Expose(tv, index), value);
  if (tv.Has(TvFlag::kOnVip)) return VipTransfer(tv, tv.vipChannel).Write(index, value);
  I2cTransfer(tv).Write(index, value);
}

// Selecting the index also clears the write enable that TvWriteClockRegister leaves set, and keeps
// the divider set.
uint32_t TvReadClockRegister(const TvObjectData& tv, uint32_t index) {
  tv.Modify(tv::kClockIndex, ~tv::clock_index::DividerSet::kMask, index);
  const uint32_t value = tv.Read(tv::kClockData);
  if (!tv.Is(FamilySet{42, 43})) return value;
  // These chips answer the first read with the register selected before.
  tv.Read(tv::dac::kRegister);
  return tv.Read(tv::kClockData);
}

void TvWriteClockRegister(const TvObjectData& tv, uint32_t index, uint32_t value) {
  tv.Modify(tv::kClockIndex, ~tv::clock_index::DividerSet::kMask, index | tv::clock_index::kWriteEnable);
  tv.Write(tv::kClockData, value);
}

// Index and data share one register: the index is written without the write bit, and the data then
// appears in the upper bits of the same register.
uint32_t TvReadAuxRegister(const TvObjectData& tv, uint32_t index) {
  using namespace tv::auxiliary_window;
  tv.Modify(kRegister, ~kKept, Index::Encode(index));
  return tv.Read(kRegister) >> Data::kShift;
}

void TvWriteAuxRegister(const TvObjectData& tv, uint32_t index, uint32_t value) {
  using namespace tv::auxiliary_window;
  tv.Modify(kRegister, ~kKept, Data::Encode(value) | Index::Encode(index) | kWrite);
}

void WakeIndexedEncoder(const TvObjectData& tv) {
  if (tv.Is(TV_CLASS_INDEXED)) tv.SetBits(tv::kEncoderIndex, tv::kEncoderAwake);
}

// Writes the control word without its start bit and then with it, so the address stands before the
// cycle begins. The final zero takes the start bit away again, ready for the next cycle.
void RunProgramCycle(const TvObjectData& tv, uint32_t control, uint32_t start, uint32_t done) {
  tv.Write(tv::program_control::kRegister, control);
  tv.Write(tv::program_control::kRegister, control | start);
  Await(100, [&] { return (tv.Read(tv::program_control::kRegister) & done) != 0; });
  tv.Write(tv::program_control::kRegister, 0);
}

// Reads register 0 on channels 0 to 3 and compares it with the device and vendor numbers. The
// channel is passed in because tv.vipChannel is not known yet; it keeps its old value when nothing
// answers.
bool TvProbeCompanionChip(TvObjectData& tv) {
  constexpr uint32_t kIdentity = uint32_t{device_id::kTvCompanion} << 16 | kPciVendorId;
  for (uint8_t channel = 0; channel < 4; ++channel) {
    if (VipTransfer(tv, channel).Read(0) != kIdentity) continue;
    tv.vipChannel = channel;
    return true;
  }
  return false;
}

}  // namespace

uint32_t TvReadRegister(const TvObjectData& tv, TvRegister reg) {
  switch (reg.space) {
    case TvRegister::kEncoder: return ReadEncoder(tv, reg.index);
    case TvRegister::kClock: return TvReadClockRegister(tv, reg.index);
    case TvRegister::kAuxiliary: return TvReadAuxRegister(tv, reg.index);
    default: return tv.registers.Read(Locate(tv, reg));
  }
}

void TvWriteRegister(const TvObjectData& tv, TvRegister reg, uint32_t value) {
  switch (reg.space) {
    case TvRegister::kEncoder: return WriteEncoder(tv, reg.index, value);
    case TvRegister::kClock: return TvWriteClockRegister(tv, reg.index, value);
    case TvRegister::kAuxiliary: return TvWriteAuxRegister(tv, reg.index, value);
    default: return tv.registers.Write(Locate(tv, reg), value);
  }
}

uint32_t TvReadProgramWord(const TvObjectData& tv, uint32_t address) {
  using namespace tv::program_control;
  WakeIndexedEncoder(tv);
  // The address is merged into what the register holds, which relies on the zero that the previous
  // cycle left there.
  RunProgramCycle(tv, tv.Read(kRegister) | Address::Encode(address), kRead, kReadDone);
  return tv.Read(tv::kProgramReadData);
}

void TvWriteProgramWord(const TvObjectData& tv, uint32_t data, uint32_t address) {
  using namespace tv::program_control;
  WakeIndexedEncoder(tv);
  // The data must be in place before the cycle starts, since the cycle is what stores it.
  tv.Write(tv::kProgramWriteData, tv::ProgramData::Encode(data));
  RunProgramCycle(tv, Address::Encode(address), kWrite, kWriteDone);
}

// Asks each bus address for its identity byte, three above the base: address 8 is asked at 11. An
// answer outside kKnown, such as what an empty bus reads as, moves on to the next address. With
// kOnVip set the I2C bus is not tried at all.
TvEncoderId TvProbeEncoder(TvObjectData& tv) {
  using enum TvEncoderId;
  if (tv.Has(TvFlag::kOnVip)) return TvProbeCompanionChip(tv) ? k84 : kNone;

  constexpr uint32_t kIdentityPort = 3;
  constexpr TvEncoderId kKnown[] = {k11, k26, k27, k48, k49, k84};
  for (uint8_t address : {8, 12, 32, 36}) {
    const TvEncoderId answer{I2cTransfer(tv).ReadByte(address + kIdentityPort)};
    if (std::ranges::count(kKnown, answer) == 0) continue;
    tv.i2cAddress = address;
    return answer;
  }
  return kNone;
}

void TvSwitchLink(const TvObjectData& tv, bool on) {
  using namespace tv::external_sync_select;
  // Legacy chips use the two bits that the I2cTransfer constructor also sets, so an I2C access
  // after switching off turns the link on again.
  if (!tv.Is(TV_CLASS_LEGACY)) return tv.AssignBits(kRegister, I2cLink::kMask, on);
  tv.AssignBits(kLegacyI2c.pins, kLegacyPinsToEncoder, on);
  tv.AssignBits(kLegacyI2c.control, kLegacyLinkOn, on);
}

}  // namespace zrv::mini
