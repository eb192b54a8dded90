#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/miniport/jqh/registers.h"
#include "kernel/miniport/outputs/tv/registers.h"

namespace zrv::mini {
namespace {

std::string Describe(ChipRegister reg, uint32_t value) {
  std::string text(DescribeRegisterWrite(reg, value, {}), '\0');
  DescribeRegisterWrite(reg, value, text);
  return text;
}

// A word built from the typed fields reads back as those fields, under the names they were built with.
TEST(RegisterDescription, NamesTheRegisterAndTheFieldsAWordWasBuiltFrom) {
  struct Case {
    ChipRegister reg;
    uint32_t value;
    std::string text;
  };
  const Case kCases[] = {
      {first_crtc::kHTotalDisplay, crtc_horizontal::Total::Encode(99) | crtc_horizontal::Display::Encode(79),
       "first_crtc::kHTotalDisplay: Total=0x63 Display=0x4f"},
      {second_crtc::kVSync, crtc_vsync::Start::Encode(480) | crtc_vsync::Width::Encode(2),
       "second_crtc::kVSync: Start=0x1e0 Width=0x2"},
      // A flag of two bits with one of them set shows its bits; bits that no name covers are kept apart.
      {crtc_ext_control::kRegister, crtc_ext_control::kDisplayOff | 1u << 8 | 1u << 20,
       "crtc_ext_control: SyncsOff=0x100 DisplayOff CursorBlinkRate=0x0 unnamed=0x100000"},
      {tmds_pll_control::kRegister, link_pll::kBiasOn | link_pll::kSleep, "tmds_pll_control: BiasOn Sleep"},
      {pad_gpio::kDrive, 0x300, "pad_gpio::kDrive: 0x300"},
      {ChipRegister{0xFFC}, 0x12, "0xffc: 0x12"},
  };
  for (const Case& each : kCases) EXPECT_EQ(Describe(each.reg, each.value), each.text);
}

// The registers that the bus, memory, engine and capture set-ups write are named from the same list as the display's.
TEST(RegisterDescription, NamesTheRegistersOfEveryLibrary) {
  struct Case {
    ChipRegister reg;
    uint32_t value;
    std::string text;
  };
  const Case kCases[] = {
      {bus_control::kRegister, bus_control::kReadCombining | bus_control::kBusMasterDisabled,
       "bus_control: BusMasterDisabled ReadCombining"},
      {memory_location::kRegister, memory_location::Start::Encode(0x10) | memory_location::End::Encode(0x2F),
       "memory_location: Start=0x10 End=0x2f"},
      {first_crtc::kOffsetControl, crtc_offset_control::kMemoryPads,
       "first_crtc::kOffsetControl: MemoryPads TileLine=0x0"},
      {interrupt_group::kStatus, interrupt_bits::kTimestamp, "interrupt_group::kStatus: Timestamp"},
      {interrupt_group::kSecondStatus, second_interrupt_bits::kVbiBuffer1 | second_interrupt_bits::kBit9,
       "interrupt_group::kSecondStatus: VbiBuffer1 Bit9"},
      {overlay_flip::kRegister, overlay_flip::Buffer::Encode(3) | overlay_flip::OddField::Encode(true),
       "overlay_flip: SelectBits=0x3 Buffer=0x3 OddField=0x1"},
      {vip_channel::kTarget2, vip_channel_target::Fifo::Encode(5) | vip_channel_target::IsRead::Encode(true),
       "vip_channel::kTarget2: Fifo=0x5 Enabled=0x0 IsRead=0x1 Device=0x0"},
      {i2c_engine::kControl, i2c_control::kGo, "i2c_engine::kControl: Go"},
      {capture_port::kConfiguration, capture_configuration::Buffering::Encode(capture_configuration::kFrameBuffering),
       "capture_port::kConfiguration: Buffering=0x2"},
      {capture_port::kControl, capture_control::kRunning | capture_control::kTriggerOnce,
       "capture_port::kControl: Running Trigger=0x1"},
      {tile_config::kRegister, tile_config::kTwoPipes, "tile_config: 0x10017"},
  };
  for (const Case& each : kCases) EXPECT_EQ(Describe(each.reg, each.value), each.text);
}

// One name for each place of the aperture: two names for one register would make the describer answer with either.
TEST(RegisterDescription, NamesEachRegisterOnce) {
  std::vector<uint32_t> offsets = {
#define ZRV_REGISTER(space, name, at, layout) space::name.offset,
#define ZRV_FIELD(space, name, high, low)
#define ZRV_BIT(space, name, bit)
#define ZRV_FLAG(space, name, bits)
#define ZRV_VALUE(space, name, value)
#define ZRV_CLOCK(space, name, at)
#define ZRV_MEMORY(space, name, at)
#include "kernel/miniport/support/chip_registers.inc"
#undef ZRV_REGISTER
#undef ZRV_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
#undef ZRV_CLOCK
#undef ZRV_MEMORY
  };
  std::ranges::sort(offsets);
  EXPECT_EQ(std::ranges::adjacent_find(offsets), offsets.end());
}

// The same for the clock block: its registers are written through one window, by index.
TEST(RegisterDescription, NamesEachClockRegisterOnce) {
  std::vector<uint32_t> indexes = {
#define ZRV_REGISTER(space, name, at, layout)
#define ZRV_FIELD(space, name, high, low)
#define ZRV_BIT(space, name, bit)
#define ZRV_FLAG(space, name, bits)
#define ZRV_VALUE(space, name, value)
#define ZRV_CLOCK(space, name, at) space::name.index,
#define ZRV_MEMORY(space, name, at)
#include "kernel/miniport/support/chip_registers.inc"
#undef ZRV_REGISTER
#undef ZRV_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
#undef ZRV_CLOCK
#undef ZRV_MEMORY
  };
  ASSERT_FALSE(indexes.empty());
  std::ranges::sort(indexes);
  EXPECT_EQ(std::ranges::adjacent_find(indexes), indexes.end());
}

// A run of writes through the clock block's and the memory controller's windows reads as writes to the registers that
// their indexes select, each window keeping its own index; every other write reads as it does alone.
TEST(RegisterDescription, NamesAWriteThroughAWindowByTheRegisterItsIndexSelects) {
  struct Write {
    ChipRegister reg;
    uint32_t value;
    std::string text;
  };
  const Write kWrites[] = {
      {clock_window::kIndex,
       clock_window::Address::Encode(chip_clock_dividers::kRegister.index) | clock_window::kWriteEnable,
       "clock_window::kIndex: WriteEnable Address=0xa"},
      {memory_window::kIndex, memory_channel_control::kSecond.index | memory_window::kWriteEnable,
       "memory_window::kIndex: WriteEnable WidestAddress=0xe"},
      {clock_window::kData,
       chip_clock_dividers::Reference::Encode(12) | chip_clock_dividers::MemoryFeedback::Encode(0x40) |
           chip_clock_dividers::EngineFeedback::Encode(0x50),
       "chip_clock_dividers: Reference=0xc MemoryFeedback=0x40 EngineFeedback=0x50"},
      {memory_window::kData,
       memory_channel_control::ClockSelector::Encode(1) | memory_channel_control::DriveStrength::Encode(3),
       "memory_channel_control::kSecond: DriveStrength=0x3 ClockSelector=0x1"},
      {first_crtc::kVSync, crtc_vsync::Start::Encode(480), "first_crtc::kVSync: Start=0x1e0 Width=0x0"},
      {clock_window::kIndex, clock_window::Address::Encode(0x3F), "clock_window::kIndex: Address=0x3f"},
      {clock_window::kData, 5, "clock_window[0x3f]: 0x5"},
  };
  // Describing the same write twice, to learn its length first, leaves the describer as once would.
  RegisterWriteDescriber describer;
  for (const Write& write : kWrites) {
    std::string text(describer.Describe(write.reg, write.value, {}), '\0');
    describer.Describe(write.reg, write.value, text);
    EXPECT_EQ(text, write.text);
  }
}

// The index register of an indexed TV encoder's window keeps its awake bit beside the number; the data register then
// reaches the encoder register of that number, named as the TV library names it, wherever its space is reached from.
TEST(RegisterDescription, NamesAWriteThroughTheTvEncodersWindowByTheEncoderRegisterItsNumberSelects) {
  struct Write {
    ChipRegister reg;
    uint32_t value;
    std::string text;
  };
  const Write kWrites[] = {
      {tv_encoder_window::kIndex, tv_encoder_index::kAwake | tv::kHDisplay.index,
       "tv_encoder_window::kIndex: Awake Number=0x21"},
      {tv_encoder_window::kData, tv::HDisplay::Encode(639), "tv_encoder::kHDisplay: HDisplay=0x27f"},
      {tv_encoder_window::kIndex, tv::modulator::kRegister.index, "tv_encoder_window::kIndex: Number=0x80"},
      {tv_encoder_window::kData, tv::modulator::Pal::Encode(true) | tv::modulator::BlackLevel::Encode(0x3A),
       "tv_encoder::modulator::kRegister: LumaA=0x0 ChromaA=0x0 ChromaB=0x0 LumaB=0x0 Pal=0x1 SecondSetup=0x0 "
       "BlackLevel=0x3a BlankLevel=0x0 Bypass=0x0 LumaC=0x0 LumaFilter=0x0"},
      // Another register between index and data does not move the window.
      {first_crtc::kVSync, crtc_vsync::Start::Encode(480), "first_crtc::kVSync: Start=0x1e0 Width=0x0"},
      {tv_encoder_window::kData, tv::modulator::LumaA::Encode(true) | 1u << 2,
       "tv_encoder::modulator::kRegister: LumaA=0x1 ChromaA=0x0 ChromaB=0x0 LumaB=0x0 Pal=0x0 SecondSetup=0x0 "
       "BlackLevel=0x0 BlankLevel=0x0 Bypass=0x0 LumaC=0x0 LumaFilter=0x0 unnamed=0x4"},
      {tv_encoder_window::kIndex, tv::dac::kRegister.index, "tv_encoder_window::kIndex: Number=0xa0"},
      {tv_encoder_window::kData, tv::dac::kUnblank | tv::dac::kRun | tv::dac::Trim::Encode(tv::dac::kHighTrim),
       "tv_encoder::dac::kRegister: Unblank Run OutputMode=0x0 Trim=0x88 TrimHigh=0x8 ChannelsOff=0x0"},
      // A number that the list does not hold, by the window and the number.
      {tv_encoder_window::kIndex, 7, "tv_encoder_window::kIndex: Number=0x7"},
      {tv_encoder_window::kData, 1, "tv_encoder[0x7]: 0x1"},
  };
  RegisterWriteDescriber describer;
  for (const Write& write : kWrites) {
    std::string text(describer.Describe(write.reg, write.value, {}), '\0');
    describer.Describe(write.reg, write.value, text);
    EXPECT_EQ(text, write.text);
  }
}

// One name for each number of the encoder, for the same reason as for the aperture.
TEST(RegisterDescription, NamesEachTvEncoderRegisterOnce) {
  std::vector<uint32_t> numbers = {
#define ZRV_INLINE_SPACE(space)
#define ZRV_ENCODER(space, name, number, layout) tv::space::name.index,
#define ZRV_FIELD(space, name, high, low)
#define ZRV_SIGNED_FIELD(space, name, high, low)
#define ZRV_BIT(space, name, bit)
#define ZRV_FLAG(space, name, bits)
#define ZRV_VALUE(space, name, value)
#include "kernel/miniport/support/tv_encoder_registers.inc"
#undef ZRV_INLINE_SPACE
#undef ZRV_ENCODER
#undef ZRV_FIELD
#undef ZRV_SIGNED_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE
  };
  std::ranges::sort(numbers);
  EXPECT_EQ(std::ranges::adjacent_find(numbers), numbers.end());
}

TEST(RegisterDescription, WritesOnlyWhatFitsAndCountsTheWhole) {
  char out[8];
  const std::string whole = Describe(crtc_ext_control::kRegister, crtc_ext_control::kDacOn);
  EXPECT_EQ(DescribeRegisterWrite(crtc_ext_control::kRegister, crtc_ext_control::kDacOn, out), whole.size());
  EXPECT_EQ(std::string(out, sizeof out), whole.substr(0, sizeof out));
}

}  // namespace
}  // namespace zrv::mini
