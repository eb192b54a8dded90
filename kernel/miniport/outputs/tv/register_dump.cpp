// The private query of the TV object: the registers that decide the picture, for the factory's tools.
#include <algorithm>
#include <initializer_list>

#include "common/numeric.h"
#include "common/vox_escapes.h"
#include "kernel/miniport/outputs/tv/access.h"
#include "kernel/miniport/outputs/tv/output.h"

namespace zrv::mini {
namespace {

using namespace tv;

struct TvRegisterDump {
  uint32_t size = sizeof(TvRegisterDump);
  uint32_t reserved = 0;
  std::array<uint32_t, 16> encoder{};
  uint32_t mainDacControl = 0;
  uint32_t reference = 0;
  uint32_t feedback = 0;
  std::array<uint32_t, 16> clocks{};  // As many as the encoder's kind has.
  uint32_t controller = 0;
  uint32_t crystal = 0;
  uint32_t engineKind = 0;
  uint32_t family = 0;
};
static_assert(sizeof(TvRegisterDump) == 164);

uint32_t* Read(const TvObjectData& tv, std::initializer_list<TvRegister> registers, uint32_t* out) {
  return std::ranges::transform(registers, out, [&tv](TvRegister reg) { return tv.Read(reg); }).out;
}

void ReadClocks(const TvObjectData& tv, uint32_t* out) {
  const bool second = tv.controller == 1;
  if (tv.IsFamily(39)) {
    out = Read(tv, {kIndexedPllReference, kIndexedPllFeedback, kIndexedPllControl}, out);
    out = second ? Read(tv, {Auxiliary(37), Auxiliary(28), Auxiliary(38), Auxiliary(36)}, out)
                 : Read(tv, {Auxiliary(26), Auxiliary(28), Auxiliary(27), Auxiliary(6), Auxiliary(11)}, out);
    Read(tv, {kExternalCrtcTiming, kExternalCrtcTiming + 2}, out);
  } else if (tv.Is(TV_CLASS_MAPPED)) {
    const uint32_t dividerSet = clock_index::DividerSet::Get(tv.Read(kClockIndex));
    out = Read(tv, {kMappedPll, Clock(4 + dividerSet), Clock(3), kCrtcTiming[second], kCrtcTiming[second] + 2}, out);
    if (second) Read(tv, {Clock(43), Clock(44)}, out);
  } else {
    Read(tv, {kEncoderPll, kControllerPll, link_clock::kRegister, kCrtcTiming[0], kCrtcTiming[0] + 2}, out);
  }
}

}  // namespace

uint32_t TvDumpRegisters(TvObjectData& tv, std::span<const std::byte>, std::span<std::byte> reply) {
  if (reply.size() < sizeof(TvRegisterDump)) return ToUnderlying(VoxStatus::kOutputTooShort);

  // Reaching an encoder on the I2C engine changes this register.
  TvSavedRegisters saved(tv, {kMainDacControl});
  TvRegisterDump dump{.mainDacControl = saved.Value(0),
                      .reference = tv.timing.tvPll.reference,
                      .feedback = tv.timing.tvPll.feedback,
                      .controller = tv.controller,
                      .crystal = tv.Crystal().hertz,
                      .engineKind = ToUnderlying(tv.engineKind),
                      .family = ToUnderlying(tv.family)};
  Read(tv,
       {kSourceControl, kHTotal, kHDisplay, kVTotal, kVDisplay, kStartPixel, kStartLine, horizontal_scaler::kRegister,
        kFlickerTaps, kFlickerRise, gain::kLimits, gain::kFactors, modulator::kRegister, dac_source::kRegister,
        dac::kRegister, chroma_filter::kRegister},
       dump.encoder.data());
  ReadClocks(tv, dump.clocks.data());
  StoreUnaligned(reply.data(), dump);
  return ToUnderlying(VoxStatus::kDone);
}

}  // namespace zrv::mini
