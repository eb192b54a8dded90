#include "kernel/miniport/mm/gpio.h"

#include <bit>

#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/interfaces.h"

namespace zrv::mini::mm {
namespace {

// Where the offered pin lies in block B, on the boards whose I2C bus is in that block too.
constexpr uint32_t kOfferedLine = 0x20000;

NTSTATUS Answer(GPIOControl& control, ULONG status, NTSTATUS result = STATUS_SUCCESS) {
  control.Status = status;
  return result;
}

NTSTATUS Invalid(GPIOControl& control) { return Answer(control, GPIO_STATUS_ERROR, STATUS_INVALID_PARAMETER); }

NTSTATUS CheckAvailable(const MmInstance* mm, GPIOControl* control) {
  if (!mm) return STATUS_ADAPTER_HARDWARE_ERROR;
  if (!control) return STATUS_INVALID_PARAMETER;
  if (mm->Has(MM_FLAG_NO_GPIO)) return Invalid(*control);
  if (control->AsynchCompletionCallback) return Answer(*control, GPIO_STATUS_NO_ASYNCH, STATUS_INVALID_PARAMETER);
  return STATUS_SUCCESS;
}

// 0 for an element width that does not exist.
size_t BufferBytes(const GPIOControl& control) {
  const bool knownWidth = std::has_single_bit(control.Flags) && control.Flags <= sizeof(uint32_t);
  return knownWidth ? size_t{control.nBufferSize} * control.Flags : 0;
}

GpioPins::Holder* FindHolder(GpioPins& gpio, const GPIOControl& control) {
  GpioPins::Holder* holder = gpio.holders.Find(&GpioPins::Holder::cookie, control.dwCookie);
  return holder && control.Pins && HasAllBits(*control.Pins, holder->pins) ? holder : nullptr;
}

NTSTATUS OfferPrivateInterface(GPIOControl& control) {
  control.nPins = control.nBufferSize = control.Flags = 0;
  control.PrivateInterfaceType = MmPrivateInterfaceType;
  control.PrivateInterface = MmQueryInterfaceHandler;
  return Answer(control, GPIO_STATUS_NOERROR);
}

NTSTATUS OpenPins(GpioPins& gpio, GPIOControl& control) {
  if (!control.Pins) return Invalid(control);
  const uint8_t pins = *control.Pins;
  if (gpio.holders.Full() || BufferBytes(control) > sizeof pins || !HasAllBits(gpio.free, pins)) {
    return Answer(control, GPIO_STATUS_BUSY, STATUS_OPEN_FAILED);
  }
  do {
    control.dwCookie = ++gpio.lastCookie;
  } while (control.dwCookie == 0 || gpio.holders.Find(&GpioPins::Holder::cookie, control.dwCookie));
  gpio.holders.Append({control.dwCookie, pins});
  gpio.free &= ~pins;
  return Answer(control, GPIO_STATUS_NOERROR);
}

NTSTATUS ClosePins(GpioPins& gpio, GPIOControl& control) {
  GpioPins::Holder* holder = FindHolder(gpio, control);
  if (!holder) return Answer(control, GPIO_STATUS_ERROR, STATUS_INVALID_HANDLE);
  gpio.free |= holder->pins;
  gpio.holders.Remove(holder);
  return Answer(control, GPIO_STATUS_NOERROR);
}

// The pin is an output, so there is nothing to read.
NTSTATUS ReadPins(GPIOControl& control) {
  const size_t bytes = BufferBytes(control);
  std::fill_n(control.Buffer, bytes, 0);
  return Answer(control, bytes != 0 ? GPIO_STATUS_NOERROR : GPIO_STATUS_ERROR);
}

NTSTATUS WritePins(const MmInstance& mm, uint8_t pins, GPIOControl& control) {
  const I2cWiring* wiring = FindI2cWiring(mm.board.I2cType());
  if ((pins & GpioPins::kOfferedPin) && wiring && wiring->pins.select == kPadGpio.select) {
    mm.registers.Write(kPadGpio.select, kOfferedLine);
    mm.registers.Write(kPadGpio.drive, kOfferedLine);
    mm.registers.Write(kPadGpio.value, (*control.Buffer & GpioPins::kOfferedPin) ? kOfferedLine : 0);
  }
  return Answer(control, GPIO_STATUS_NOERROR);
}

}  // namespace

NTSTATUS gpioOpen(void* deviceObject, ULONG, GPIOControl* control) {
  MmInstance* mm = InstanceOfDevice(deviceObject);
  if (const NTSTATUS refusal = CheckAvailable(mm, control)) return refusal;
  switch (control->Command) {
    case GPIO_COMMAND_QUERY: return OfferPrivateInterface(*control);
    case GPIO_COMMAND_OPEN_PINS: return OpenPins(mm->gpio, *control);
    case GPIO_COMMAND_CLOSE_PINS: return ClosePins(mm->gpio, *control);
    default: return Invalid(*control);
  }
}

NTSTATUS gpioAccess(void* deviceObject, GPIOControl* control) {
  MmInstance* mm = InstanceOfDevice(deviceObject);
  if (const NTSTATUS refusal = CheckAvailable(mm, control)) return refusal;
  const GpioPins::Holder* holder = FindHolder(mm->gpio, *control);
  if (!holder) return Answer(*control, GPIO_STATUS_ERROR, STATUS_INVALID_HANDLE);
  if (!DecodesMemory(*mm)) return Answer(*control, GPIO_STATUS_ERROR, STATUS_ADAPTER_HARDWARE_ERROR);
  if (control->nBytes != 1 || control->nBufferSize == 0 || !control->Buffer) return Invalid(*control);
  switch (control->Command) {
    case GPIO_COMMAND_READ_BUFFER: return ReadPins(*control);
    case GPIO_COMMAND_WRITE_BUFFER: return WritePins(*mm, holder->pins, *control);
    default: return Invalid(*control);
  }
}

}  // namespace zrv::mini::mm
