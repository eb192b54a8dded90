/*
 * Models what is attached to the card's connectors as the chip's registers show it. Plug, Unplug
 * and ConnectTv change that state under the chip's lock, and the handlers that the constructor
 * installs work out the sense bits from it at each read. Writes to the DDC registers pass the wire
 * levels on to the monitor on that connector, and reads combine its pull on the data wire with the
 * chip's. The TV encoder's program memory is reached through one control register and two data
 * registers.
 */
#include "platform/adapter/outputs.h"

#include "platform/adapter/registers.h"
#include "platform/adapter/word_fields.h"

namespace sim {
namespace {

constexpr uint32_t kVgaDdc = 24;
constexpr uint32_t kDviDdc = 25;
constexpr uint32_t kMonitorIdDdc = 26;
constexpr uint32_t kSpareDdc = 27;
using DataLevel = CardBit<0>;
using ClockLevel = CardBit<1>;
using DataInput = CardBit<8>;
using ClockInput = CardBit<9>;
using DataDriven = CardBit<16>;
using ClockDriven = CardBit<17>;

using DacComparatorEnabled = CardBit<3>;
using DacLoaded = CardBit<7>;

constexpr uint32_t kSecondDacControl = 547;
using SecondDacComparatorEnabled = CardBit<4>;
using SecondDacLoaded = CardBit<5>;
using SVideoLoaded = CardBit<30>;
using CompositeLoaded = CardBit<31>;

constexpr uint32_t kPanelControl = 161;
using PanelPlugged = CardBit<8>;
constexpr uint32_t kHotPlugInterrupt = 0x10;

constexpr uint32_t kTvProgramRead = 528;
constexpr uint32_t kTvProgramWrite = 529;
constexpr uint32_t kTvProgramControl = 530;
using ProgramAddress = CardField<8, 0>;
using ProgramReadRequest = CardBit<12>;
using ProgramReadDone = CardBit<13>;
using ProgramWriteRequest = CardBit<14>;
using ProgramWriteDone = CardBit<15>;

// A wire is high unless the chip drives it low.
bool DataReleased(uint32_t lines) { return !DataDriven::Get(lines) || DataLevel::Get(lines); }
// So 0x20000 holds the clock low, while 0x20002 and 0 both leave it high.
bool ClockReleased(uint32_t lines) { return !ClockDriven::Get(lines) || ClockLevel::Get(lines); }

}  // namespace

// The handlers keep `this`, so the object must stay at its address for as long as the chip can
// call them.
Outputs::Outputs(Chip& chip) : chip_(chip) {
  ClaimSensing();
  for (uint32_t index : {kVgaDdc, kDviDdc, kMonitorIdDdc, kSpareDdc}) ClaimDdc(index);
  ClaimTvProgramMemory();
}

void Outputs::Plug(const MonitorConfig& monitor) {
  const auto lock = chip_.Lock();
  // Plugging into an occupied output replaces the monitor, and its DDC exchange starts afresh.
  monitors_.insert_or_assign(monitor.output, DdcMonitor(monitor.edid));
  if (monitor.output == Output::kPanel) chip_.RaiseInterrupt(kHotPlugInterrupt);
}

void Outputs::Unplug(Output output) {
  const auto lock = chip_.Lock();
  // Unplugging an output that has nothing on it raises no interrupt.
  if (monitors_.erase(output) != 0 && output == Output::kPanel) chip_.RaiseInterrupt(kHotPlugInterrupt);
}

void Outputs::ConnectTv(TvInput input) {
  const auto lock = chip_.Lock();
  tv_ = input;
}

void Outputs::ClaimSensing() {
  chip_.OnRead(reg::kDacControl, [this] {
    const uint32_t control = chip_.Stored(reg::kDacControl);
    // The loaded bit is computed for the reader and not stored. It needs the comparator on as well
    // as a monitor, so a probe that leaves the comparator off finds nothing.
    return DacLoaded::With(control, DacComparatorEnabled::Get(control) && IsPlugged(Output::kCrt));
  });
  chip_.OnRead(kSecondDacControl, [this] {
    // A copy, so the stored register keeps what was written. As `tv_` holds one input, S-Video and
    // composite are not both reported.
    uint32_t control = chip_.Stored(kSecondDacControl);
    const bool comparing = SecondDacComparatorEnabled::Get(control);
    SecondDacLoaded::Set(control, comparing && IsPlugged(Output::kCrt2));
    SVideoLoaded::Set(control, comparing && tv_ == TvInput::kSVideo);
    CompositeLoaded::Set(control, comparing && tv_ == TvInput::kComposite);
    return control;
  });
  chip_.OnRead(kPanelControl,
               [this] { return PanelPlugged::With(chip_.Stored(kPanelControl), IsPlugged(Output::kPanel)); });
}

DdcMonitor* Outputs::MonitorOn(uint32_t index) {
  const auto plugged = [&](Output output) { return IsPlugged(output) ? &monitors_.at(output) : nullptr; };
  if (index == kVgaDdc) return plugged(Output::kCrt);
  // The panel and the second CRT share these wires; with both plugged, the panel answers and the
  // CRT is not heard.
  if (index == kDviDdc) return IsPlugged(Output::kPanel) ? plugged(Output::kPanel) : plugged(Output::kCrt2);
  return nullptr;
}

void Outputs::ClaimDdc(uint32_t index) {
  // Each write hands over both levels, even if unchanged, and the monitor is looked up anew, so
  // one plugged in later is found without another claim.
  chip_.OnWrite(index, [this](const RegisterWrite& write) {
    if (DdcMonitor* monitor = MonitorOn(write.index))
      monitor->Drive(ClockReleased(write.value), DataReleased(write.value));
  });
  chip_.OnRead(index, [this, index] {
    const uint32_t lines = chip_.Stored(index);
    const DdcMonitor* monitor = MonitorOn(index);
    // Either side can pull the data wire low, so it reads high only if both let go. The clock read
    // below depends on the chip alone.
    bool data = DataReleased(lines) && !(monitor != nullptr && monitor->PullsDataLow());
    // The second generation's second DAC is a separate chip, whose comparator is wired to this pin.
    if (index == kMonitorIdDdc && chip_.board().generation == Generation::kG2) data = data && IsPlugged(Output::kCrt2);
    return ClockInput::With(DataInput::With(lines, data), ClockReleased(lines));
  });
}

void Outputs::ClaimTvProgramMemory() {
  chip_.OnWrite(kTvProgramControl, [this](const RegisterWrite& write) {
    // A request acts at once on the word addressed by the same write, so the data to store must
    // already be in the write register.
    uint32_t& word = tvProgram_[ProgramAddress::Get(write.value)];
    if (ProgramWriteRequest::Get(write.value)) word = chip_.Stored(kTvProgramWrite);
    // The read comes after the write, so a control word that asks for both returns the new word.
    if (ProgramReadRequest::Get(write.value)) chip_.Stored(kTvProgramRead) = word;
    // Each done bit follows its request bit, so a poll succeeds on its first read, and a control
    // write without requests clears both.
    ProgramWriteDone::Set(chip_.Stored(write.index), ProgramWriteRequest::Get(write.value));
    ProgramReadDone::Set(chip_.Stored(write.index), ProgramReadRequest::Get(write.value));
  });
}

}  // namespace sim
