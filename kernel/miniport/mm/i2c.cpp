#include "kernel/miniport/mm/i2c.h"

#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/registers.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini::mm {
namespace {

constexpr uint32_t kNoI2cBoardType = 0xF;
constexpr uint64_t kOwnerPatienceMs = 5000;

constexpr I2cWiring kWirings[] = {
    {7, kMediaGpio, 0x400000, 0x800000},
    {8, kPadGpio, 0x200, 0x400},
    {9, kPadGpio, 0x4000, 0x8000},
};

// The chip's own I2C engine.

class Engine {
 public:
  explicit Engine(const MmInstance& mm) : registers_(mm.registers) {}

  void Initialize() const {
    registers_.WriteByte(i2c_engine::kEnable, i2c_enable::kEnabled | i2c_enable::kHeldInReset);
    registers_.WriteByte(i2c_engine::kEnable, i2c_enable::kEnabled);
    registers_.WriteByte(i2c_engine::kStatus, i2c_status::kDriveLines | i2c_status::kSoftReset | i2c_status::kOutcome);
  }

  bool Reset() const {
    Modify(i2c_engine::kStatus, i2c_status::kOutcome, 0);
    registers_.WriteByte(i2c_engine::kControl, i2c_control::kGo | i2c_control::kAbort);
    return PollUntil([&] { return (registers_.ReadByte(i2c_engine::kControl) & i2c_control::kGo) == 0; });
  }

  bool Transfer(I2CControl& control) const {
    Prepare(control);
    const bool reading = control.Command == I2C_COMMAND_READ;
    registers_.WriteByte(i2c_engine::kStatus, i2c_status::kHalted);
    registers_.WriteByte(i2c_engine::kControl, (control.Flags & (I2C_FLAGS_START | I2C_FLAGS_STOP)) |
                                                   (reading ? i2c_control::kReceive : 0) | i2c_control::kGo);

    uint8_t status = 0;
    if (!PollUntil([&] {
          return ((status = registers_.ReadByte(i2c_engine::kStatus)) & (i2c_status::kDone | i2c_status::kHalted)) != 0;
        }))
      return false;
    if ((status & i2c_status::kDone) == 0) {
      registers_.WriteByte(i2c_engine::kStatus, i2c_status::kHalted);
      return false;
    }
    if (reading) control.Data = registers_.ReadByte(i2c_engine::kData);
    return !(control.Command == I2C_COMMAND_WRITE && (control.Flags & I2C_FLAGS_ACK) &&
             (status & i2c_status::kNotAcknowledged));
  }

 private:
  static constexpr uint8_t TimeLimitFor(uint32_t clockRate) { return clockRate * 5 >> 10; }

  void Modify(ChipRegister reg, uint8_t clear, uint8_t set) const {
    registers_.WriteByte(reg, (registers_.ReadByte(reg) & ~clear) | set);
  }

  void Prepare(const I2CControl& control) const {
    registers_.WriteByte(i2c_engine::kStatus, i2c_status::kOutcome);
    registers_.WriteByte(i2c_engine::kStatus, i2c_status::kSoftReset);
    registers_.WriteByte(i2c_engine::kPrescaleLow, i2c_prescale::kPrescale);
    registers_.WriteByte(i2c_engine::kPrescaleHigh, i2c_prescale::kPrescale);
    registers_.WriteByte(i2c_engine::kTimeLimit, TimeLimitFor(control.ClockRate));
    if (control.Command == I2C_COMMAND_NULL) return;
    if (control.Command == I2C_COMMAND_WRITE) registers_.WriteByte(i2c_engine::kData, control.Data);
    Modify(i2c_engine::kDataCount, i2c_data_count::kCountBits, 1);
    Modify(i2c_engine::kAddressCount, i2c_address_count::kCountBits, 0);
  }

  RegisterAperture registers_;
};

// The same bus on two general-purpose pins.
class BitBang {
 public:
  explicit BitBang(const MmInstance& mm)
      : registers_(mm.registers),
        pins_(mm.i2c.wiring->pins),
        data_(mm.i2c.wiring->data),
        clock_(mm.i2c.wiring->clock),
        pause_(kPauseAtOneHertz / mm.i2c.clockRate) {}

  void Initialize() const {
    Drive(clock_ | data_);
    for (const uint32_t line : {data_, clock_}) {
      registers_.SetBits(pins_.value, line);
      Pause();
    }
    Set(clock_, true);
  }

  bool Reset() const {
    Stop();
    return true;
  }

  bool Transfer(I2CControl& control) const {
    const bool wantsAcknowledge = (control.Flags & I2C_FLAGS_ACK) != 0;
    bool succeeded = true;
    if (control.Flags & I2C_FLAGS_START) Start();
    if (control.Command == I2C_COMMAND_WRITE) {
      WriteByte(control.Data);
      succeeded = ReceiveAcknowledge() || !wantsAcknowledge;
    } else if (control.Command == I2C_COMMAND_READ) {
      control.Data = ReadByte();
      if (wantsAcknowledge) SendAcknowledge();
    }
    if (control.Flags & I2C_FLAGS_STOP) Stop();
    return succeeded;
  }

 private:
  static constexpr uint32_t kPauseAtOneHertz = 62'500;
  static constexpr int kBitsPerByte = 8;

  void Pause() const { MmDelay(pause_); }
  void Drive(uint32_t lines) const { registers_.SetBits(pins_.drive, lines); }
  void ReleaseData() const { registers_.ClearBits(pins_.drive, data_); }

  void Set(uint32_t line, bool high) const {
    Drive(line);
    Pause();
    registers_.AssignBits(pins_.value, line, high);
    Pause();
    Pause();
  }

  void Settle(uint32_t line, bool high) const {
    Set(line, high);
    Pause();
  }

  void WriteBit(bool bit) const {
    Settle(data_, bit);
    Settle(clock_, true);
    Settle(clock_, false);
  }

  bool ReadBit() const {
    Settle(clock_, true);
    Pause();
    const bool bit = registers_.AnySet(pins_.input, data_);
    Settle(clock_, false);
    return bit;
  }

  void Start() const {
    Drive(clock_ | data_);
    Settle(data_, true);
    Settle(clock_, true);
    Settle(data_, false);
    Settle(clock_, false);
  }

  void Stop() const {
    Drive(clock_ | data_);
    Settle(data_, false);
    Settle(clock_, true);
    Settle(data_, true);
    ReleaseData();
  }

  void WriteByte(uint8_t byte) const {
    Drive(clock_ | data_);
    for (int bit = kBitsPerByte - 1; bit >= 0; --bit) WriteBit((byte >> bit & 1) != 0);
  }

  uint8_t ReadByte() const {
    Drive(clock_);
    ReleaseData();
    uint8_t byte = 0;
    for (int bit = 0; bit < kBitsPerByte; ++bit) byte = byte << 1 | ReadBit();
    return byte;
  }

  bool ReceiveAcknowledge() const {
    Drive(clock_);
    ReleaseData();
    Pause();
    return !ReadBit();
  }

  void SendAcknowledge() const {
    Drive(clock_ | data_);
    WriteBit(false);
    ReleaseData();
  }

  RegisterAperture registers_;
  GpioBank pins_;
  uint32_t data_;
  uint32_t clock_;
  uint32_t pause_;
};

template <typename Operation>
bool WithMaster(const MmInstance& mm, Operation operation) {
  return mm.i2c.mode == I2cBus::Mode::kEngine ? operation(Engine(mm)) : operation(BitBang(mm));
}

NTSTATUS Answer(I2CControl& control, ULONG status, NTSTATUS result = STATUS_SUCCESS) {
  control.Status = status;
  return result;
}

NTSTATUS CheckAvailable(const MmInstance* mm, I2CControl* control) {
  if (!mm) return STATUS_ADAPTER_HARDWARE_ERROR;
  if (!control) return STATUS_INVALID_PARAMETER;
  if (mm->Has(MM_FLAG_NO_I2C)) return Answer(*control, I2C_STATUS_ERROR, STATUS_INVALID_PARAMETER);
  if (mm->i2c.mode == I2cBus::Mode::kNone) return Answer(*control, I2C_STATUS_ERROR, STATUS_ADAPTER_HARDWARE_ERROR);
  return STATUS_SUCCESS;
}

NTSTATUS Open(MmInstance& mm, I2CControl& control) {
  I2cBus& bus = mm.i2c;
  const uint64_t now = MmGetTimeMs();
  if (bus.open && now - bus.lastAccessMs <= kOwnerPatienceMs) {
    control.dwCookie = 0;
    return Answer(control, I2C_STATUS_BUSY, STATUS_OPEN_FAILED);
  }
  if (!DecodesMemory(mm)) return Answer(control, I2C_STATUS_ERROR, STATUS_ADAPTER_HARDWARE_ERROR);
  bus.open = true;
  bus.lastAccessMs = now;
  control.dwCookie = bus.cookie = std::max(bus.cookie + 1, 1u);
  return Answer(control, I2C_STATUS_NOERROR);
}

NTSTATUS Close(I2cBus& bus, I2CControl& control) {
  if (control.dwCookie != bus.cookie) return Answer(control, I2C_STATUS_ERROR, STATUS_INVALID_HANDLE);
  bus.open = false;
  control.dwCookie = 0;
  return Answer(control, I2C_STATUS_NOERROR);
}

NTSTATUS RunCommand(MmInstance& mm, I2CControl& control) {
  const auto outcome = [&](bool succeeded) {
    return Answer(control, succeeded ? I2C_STATUS_NOERROR : I2C_STATUS_ERROR);
  };
  switch (control.Command) {
    case I2C_COMMAND_NULL:
    case I2C_COMMAND_READ:
    case I2C_COMMAND_WRITE:
      if (control.ClockRate == 0) return outcome(false);
      mm.i2c.clockRate = control.ClockRate;
      return outcome(WithMaster(mm, [&](const auto& master) { return master.Transfer(control); }));
    case I2C_COMMAND_RESET: return outcome(WithMaster(mm, [](const auto& master) { return master.Reset(); }));
    case I2C_COMMAND_STATUS: return outcome(true);
    default: return Answer(control, I2C_STATUS_ERROR, STATUS_INVALID_PARAMETER);
  }
}

}  // namespace

const I2cWiring* FindI2cWiring(uint32_t boardType) {
  const I2cWiring* wiring = std::ranges::find(kWirings, boardType, &I2cWiring::boardType);
  return wiring != std::end(kWirings) ? wiring : nullptr;
}

void StartI2c(MmInstance& mm) {
  I2cBus& bus = mm.i2c;
  bus.wiring = FindI2cWiring(mm.board.I2cType());
  if (mm.board.I2cType() == kNoI2cBoardType || (mm.board.BitBangsI2c() && !bus.wiring)) return;
  bus.mode = mm.board.BitBangsI2c() ? I2cBus::Mode::kBitBang : I2cBus::Mode::kEngine;
  WithMaster(mm, [](const auto& master) {
    master.Initialize();
    return master.Reset();
  });
}

NTSTATUS i2cOpen(void* deviceObject, ULONG open, I2CControl* control) {
  MmInstance* mm = InstanceOfDevice(deviceObject);
  if (const NTSTATUS refusal = CheckAvailable(mm, control)) return refusal;
  return open ? Open(*mm, *control) : Close(mm->i2c, *control);
}

NTSTATUS i2cAccess(void* deviceObject, I2CControl* control) {
  MmInstance* mm = InstanceOfDevice(deviceObject);
  if (const NTSTATUS refusal = CheckAvailable(mm, control)) return refusal;
  if (!mm->i2c.open || control->dwCookie != mm->i2c.cookie) {
    return Answer(*control, I2C_STATUS_BUSY, STATUS_INVALID_HANDLE);
  }
  const NTSTATUS result = RunCommand(*mm, *control);
  mm->i2c.lastAccessMs = MmGetTimeMs();
  return result;
}

}  // namespace zrv::mini::mm
