#include <gtest/gtest.h>

#include <string>

#include "kernel/miniport/jqh/registers.h"

namespace zrv::mini {
namespace {

std::string Describe(ChipRegister reg, uint32_t value) {
  std::string text(JqhDescribeRegisterWrite(reg, value, {}), '\0');
  JqhDescribeRegisterWrite(reg, value, text);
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

TEST(RegisterDescription, WritesOnlyWhatFitsAndCountsTheWhole) {
  char out[8];
  const std::string whole = Describe(crtc_ext_control::kRegister, crtc_ext_control::kDacOn);
  EXPECT_EQ(JqhDescribeRegisterWrite(crtc_ext_control::kRegister, crtc_ext_control::kDacOn, out), whole.size());
  EXPECT_EQ(std::string(out, sizeof out), whole.substr(0, sizeof out));
}

}  // namespace
}  // namespace zrv::mini
