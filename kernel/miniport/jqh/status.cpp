/*
 * Answers small queries about the display controllers straight from their registers: scan line,
 * frame CRC, cursor blink, scaler state and raw register access. No state is kept here between
 * calls; what lasts is in the hardware, above all the CRC enable bit. One JqhGetCrc call can start
 * a measurement and a later one collect it, or a single call with both flags does both.
 */
#include "kernel/miniport/jqh/status.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kCrcEnable = primary_dac::kCrcEnable;
// JqhGetCrc applies one mask to the control register of whichever controller it is given, so the
// two definitions must agree.
static_assert(kCrcEnable == dac_routing::kCrcEnable);
constexpr unsigned kCrcChannelBits = 10;

// A line lasts only some microseconds, so a coarser poll could miss line 0 in every frame.
constexpr PollLimit kLineWait{.stepMicroseconds = 1, .steps = 200'000};

// Waits for a blank and then for its end, so a call made during blanking returns when that same
// blank ends. False means that one of the waits ran out.
bool WaitForFrameStart(const JqhObjectData& jqh, const CrtcRegisters& crtc) {
  const auto blanking = [&] { return jqh.AnySet(crtc.status, crtc_status::kVerticalBlank); };
  return PollUntil(blanking) && PollUntil([&] { return !blanking(); });
}

uint32_t ReadCrc(const JqhObjectData& jqh, const CrtcRegisters& crtc) {
  const uint32_t low = jqh.Read(crtc.crcLow);
  // Packs three 10-bit results into bits 0-9, 10-19 and 20-29: results 1, 2 and 3 give 1 + 2048 +
  // 3145728.
  return crtc_crc::First::Get(low) | crtc_crc::Second::Get(low) << kCrcChannelBits |
         jqh.ReadField<crtc_crc::First>(crtc.crcHigh) << 2 * kCrcChannelBits;
}

}  // namespace

void JqhGetCrtcLine(const JqhObjectData& jqh, uint32_t controller, uint32_t& line) {
  const CrtcRegisters& crtc = Crtc(controller);
  const ScopedBits ungated(jqh, crtc.clockSource, pixel_clock_source::kGating);
  line = jqh.ReadField<crtc_line::Current>(crtc.currentLine);
}

uint32_t JqhGetCrc(const JqhObjectData& jqh, uint32_t controller, uint32_t flags) {
  const CrtcRegisters& crtc = Crtc(controller);
  if ((flags & crc_flag::kStart) != 0) {
    jqh.ClearBits(crtc.crcControl, kCrcEnable);
    if (!PollUntil([&] { return jqh.ReadField<crtc_line::Current>(crtc.currentLine) == 0; }, kLineWait)) return 0;
    jqh.SetBits(crtc.crcControl, kCrcEnable);
    if ((flags & crc_flag::kRead) == 0) return 1;
  }
  if (!jqh.AnySet(crtc.crcControl, kCrcEnable)) return 0;

  // Only the second frame is sure to have been measured whole.
  const bool scanned = WaitForFrameStart(jqh, crtc) && WaitForFrameStart(jqh, crtc);
  const uint32_t crc = scanned ? ReadCrc(jqh, crtc) : 0;
  // Done after a timeout as well, so another read needs a new start.
  jqh.ClearBits(crtc.crcControl, kCrcEnable);
  return crc;
}

void JqhGetCursorBlinkRange(const JqhObjectData&, AdjustmentRange& range) {
  range = {0, 0, crtc_ext_control::CursorBlinkRate::kMax, 1};
}

void JqhSetCursorBlink(const JqhObjectData& jqh, int32_t rate) {
  jqh.WriteField<crtc_ext_control::CursorBlinkRate>(crtc_ext_control::kRegister, rate);
}

bool JqhIsScalerActiveSingle(const JqhObjectData& jqh, uint32_t, uint32_t) {
  return jqh.AnySet(panel_scaler::kVertical, panel_scaler::kStretch) ||
         jqh.AnySet(panel_scaler::kHorizontal, panel_scaler::kStretch);
}

bool JqhIsScalerActive(const JqhObjectData& jqh, uint32_t controller, uint32_t output) {
  constexpr uint32_t kAsTheBiosLeftIt = 0;
  constexpr uint32_t kAsItRuns = 1;
  if (controller != 0) return false;
  if (output == kAsTheBiosLeftIt) return jqh.AnySet(bios_driver_state::kRegister, bios_driver_state::kTextExpansion);
  return output == kAsItRuns && JqhIsScalerActiveSingle(jqh, controller, output);
}

std::optional<uint32_t> JqhAccessRegister(const JqhObjectData& jqh, uint32_t flags, const RegisterAccess& access) {
  const auto reg = jqh.CheckedRegister(access.index);
  if (!reg) return std::nullopt;
  if ((flags & RegisterAccess::kWrite) == 0) return jqh.Read(*reg);

  const auto readBack = jqh.CheckedRegister(access.readBackIndex);
  // Everything is checked before the write, so a refused request changes nothing. Shifting a
  // 32-bit value by 32 or more is undefined. Only the value is shifted, not the mask: value 3 with
  // shift 4 becomes 0x30.
  if (!readBack || access.shift >= 32) return std::nullopt;
  jqh.Modify(*reg, access.mask, access.value << access.shift);
  return jqh.Read(*readBack);
}

}  // namespace zrv::mini
