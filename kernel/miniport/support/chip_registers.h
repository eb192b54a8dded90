// The chip's registers as the miniport reaches them through its aperture, named once in chip_registers.inc: each
// register and each set of fields is a namespace here, and the describer reads the same list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/bit_field.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini {
inline namespace chip_registers {

// A register of the clock block, reached through clock_window's index and data registers.
struct ClockRegister {
  uint32_t index;
};

// A register of the memory controller, reached through memory_window's index and data registers.
struct MemoryRegister {
  uint32_t index;
};

#define ZRV_REGISTER(space, name, offset, layout) \
  namespace space {                               \
  inline constexpr ChipRegister name{offset};     \
  }
#define ZRV_FIELD(space, name, high, low) \
  namespace space {                       \
  using name = BitField<high, low>;       \
  }
#define ZRV_BIT(space, name, bit) \
  namespace space {               \
  using name = Bit<bit>;          \
  }
#define ZRV_FLAG(space, name, bits)      \
  namespace space {                      \
  inline constexpr uint32_t name = bits; \
  }
#define ZRV_VALUE(space, name, value)     \
  namespace space {                       \
  inline constexpr uint32_t name = value; \
  }
#define ZRV_CLOCK(space, name, at)         \
  namespace space {                        \
  inline constexpr ClockRegister name{at}; \
  }
#define ZRV_MEMORY(space, name, at)         \
  namespace space {                         \
  inline constexpr MemoryRegister name{at}; \
  }
#include "kernel/miniport/support/chip_registers.inc"
#undef ZRV_REGISTER
#undef ZRV_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
#undef ZRV_CLOCK
#undef ZRV_MEMORY

// A bank of general-purpose pins, one bit of each register to a pin.
struct GpioBank {
  ChipRegister select;
  ChipRegister value;
  ChipRegister drive;
  ChipRegister input;
};
inline constexpr GpioBank kPadGpio{pad_gpio::kSelect, pad_gpio::kValue, pad_gpio::kDrive, pad_gpio::kInput};
inline constexpr GpioBank kMediaGpio{media_gpio::kSelect, media_gpio::kValue, media_gpio::kDrive, media_gpio::kInput};

// The register at a byte offset of the aperture and its fields, by name, as "crtc_ext_control: DisplayOff
// CursorBlinkRate=0x1". It writes what fits into `out` and answers the length of the whole description, which is
// the offset alone for a register that is not listed.
size_t DescribeRegisterWrite(ChipRegister reg, uint32_t value, std::span<char> out);

// A register of the TV encoder, by the number that every board's encoder answers to wherever it sits, and its fields
// by name, as "tv_encoder::kHDisplay: HDisplay=0x27f" (or "tv_encoder[0x7]: 0x1" for one that is not listed).
size_t DescribeTvEncoderWrite(uint32_t number, uint32_t value, std::span<char> out);

// The same for a run of writes as the chip takes them: a write to the data register of the clock block's window or of
// the memory controller's is named by the register that the index written last selects, as "chip_clock_dividers:
// Reference=0xc ...", and one that no name covers as "clock_window[0x3f]: 0x5". A write through an indexed TV
// encoder's window is named by the encoder register that its number selects, as "tv_encoder::kHTotal: HTotal=0x359",
// or as "tv_encoder[0x7]: 0x1".
class RegisterWriteDescriber {
 public:
  size_t Describe(ChipRegister reg, uint32_t value, std::span<char> out);

 private:
  uint32_t clockIndex_ = 0;
  uint32_t memoryIndex_ = 0;
  uint32_t encoderNumber_ = 0;
};

}  // namespace chip_registers
}  // namespace zrv::mini
