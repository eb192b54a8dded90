// Which modes the television on the component output takes, as far as its dongle tells.
#include <algorithm>
#include <bit>

#include "common/numeric.h"
#include "kernel/miniport/jqh/timing_tables.h"
#include "kernel/miniport/outputs/crt/component_video.h"

namespace zrv::mini {
namespace {

// This dongle has one setting, the best format, where the other kind has a switch for each.
constexpr uint8_t kCommandDongleAddress = 0x42;

// The mask made from this is 0x1F. The widescreen flag isn't a line format and lies outside it.
constexpr unsigned kLineFormatCount = 5;
constexpr uint8_t kLineFormats = (1u << kLineFormatCount) - 1;
constexpr uint8_t kDongleWidescreen = 0x40;
constexpr uint32_t kAllDongleBits = 0x7F;
constexpr uint32_t kWidescreenWidth = 856;

bool HasCommandDongle(const ComponentVideoState& state) { return state.dongleAddress == kCommandDongleAddress; }
bool IsInterlaced(const VoxModeRecord& mode) { return (mode.flags & mode_flag::kInterlaced) != 0; }

// Gives no bits when the condition fails, so the results can be joined with | into one set.
constexpr uint8_t FormatIf(bool condition, uint8_t format) { return condition ? format : 0; }

// The settings of a command dongle under which the mode can be shown.
uint8_t SettingsThatInclude(const VoxModeRecord& mode) {
  using namespace cv_format;
  const bool standard = IsStandardDefinition(mode);
  const bool is1080 = mode.height == 1080;
  // A higher setting covers the lower formats: a 720-line mode is shown under k720 or k1080.
  // Interlaced 1080 also passes under k540 and k720, where progressive 1080 needs k1080 itself.
  return FormatIf(mode.height == 480 && IsInterlaced(mode), k480Interlaced) | FormatIf(standard, k480Progressive) |
         FormatIf(standard || (is1080 && IsInterlaced(mode)), k540 | k720 | k1080) |
         FormatIf(mode.height == 720, k720 | k1080) | FormatIf(is1080, k1080);
}

// Unlike a setting, a switch covers just its own format, so a 720-line mode needs k720 and nothing
// else will do. The progressive formats also require 60 Hz: the same mode at 50 Hz gets no bits
// and is refused.
uint8_t SwitchesThatAllow(const VoxModeRecord& mode) {
  using namespace cv_format;
  const bool sixty = mode.refresh == 60;
  return FormatIf(IsStandardDefinition(mode) && IsInterlaced(mode), k480Interlaced) |
         FormatIf(IsStandardDefinition(mode) && sixty, k480Progressive) | FormatIf(mode.height == 540 && sixty, k540) |
         FormatIf((mode.height == 720 || mode.height == 648) && sixty, k720) |
         FormatIf((mode.height == 1080 || mode.height == 1000) && IsInterlaced(mode), k1080);
}

bool FormatsAllow(const ComponentVideoState& state, const VoxModeRecord& mode) {
  if (HasCommandDongle(state)) return (state.formats & SettingsThatInclude(mode)) != 0;
  // Widescreen is an extra condition here, not a format: such a mode must still find its line
  // format in the test below.
  if (mode.width == kWidescreenWidth && (state.formats & cv_format::kWidescreen) == 0) return false;
  return (state.formats & SwitchesThatAllow(mode)) != 0;
}

bool RulesAllow(const CrtObjectData& crt, const VoxModeRecord& mode) {
  // The rules set the dongle's answer aside for 480 lines only. By default that means interlaced
  // modes, as the progressive rule is off.
  return mode.height == 480 && ((IsInterlaced(mode) && crt.Has(CrtRule::kAlways480Interlaced)) ||
                                (mode.refresh == 60 && crt.Has(CrtRule::kAlways480Progressive)));
}

bool AlwaysCentres(const CrtObjectData& crt) {
  return MpReadRegistryDword(*crt.service, "KWZRULE_UseCVCentredTimings").has_value();
}

// ---- The dongle's byte, which lists the formats in the opposite order ----

uint8_t Reversed(uint8_t bits) {
  uint8_t result = 0;
  // Takes the lowest bit first and pushes it up, so 0x03 becomes 0x18. Bits above the fifth are
  // dropped, which is why widescreen is handled apart.
  for (unsigned i = 0; i < kLineFormatCount; ++i) result = static_cast<uint8_t>(result << 1 | (bits >> i & 1));
  return result;
}

uint8_t FromDongleByte(const ComponentVideoState& state, uint8_t byte) {
  // With one setting only the best format counts, and in the dongle's order that is the highest
  // bit: 0x0B is cut to 0x08, which is 0x02 in our order.
  if (HasCommandDongle(state)) return Reversed(std::bit_floor<uint8_t>(byte & kLineFormats));
  return Reversed(byte) | FormatIf((byte & kDongleWidescreen) != 0, cv_format::kWidescreen);
}

uint8_t ToDongleByte(const ComponentVideoState& state, uint8_t formats) {
  using namespace cv_format;
  // Reversed before the cut, because the best format is the highest bit only in the dongle's
  // order. Formats 0x06 become 0x0C and then 0x08.
  if (HasCommandDongle(state)) return std::bit_floor(Reversed(formats));
  // Widescreen is reported only along with a 480-line format, so a set with widescreen alone gives
  // 0.
  const bool widescreen = (formats & kWidescreen) != 0 && (formats & (k480Progressive | k480Interlaced)) != 0;
  return Reversed(formats) | FormatIf(widescreen, kDongleWidescreen);
}

// A closed switch reads as 0.
uint8_t FormatsOfSwitches(const ComponentVideoState& state, uint8_t switches) {
  // The switch byte is already in our order and needs only inverting: 0x1E means that the lowest
  // format alone is on. The mask removes the unused high bits, which inverting would otherwise
  // turn on.
  return ~switches & (kLineFormats | FormatIf(!HasCommandDongle(state), cv_format::kWidescreen));
}

// Sets the lines by which the dongle tells the television the format: first their directions, then their levels.
uint32_t WriteModeCommand(const ComponentVideoState& state, std::span<uint8_t> buffer) {
  constexpr uint8_t kDirectionRegister = 3;
  constexpr uint8_t kLevelRegister = 1;
  constexpr uint8_t kFormatLines = 0xE0;
  constexpr uint8_t kAllInputs = 0xFF;

  // The command is two groups of address, register and value. The mode is the one that CvTakeMode
  // stored, so this is of use only after a mode is set.
  const uint8_t address = state.dongleAddress;
  const bool floating = state.mode.height == 720;
  const bool high = state.mode.height == 1080;
  // A 1 in the direction byte makes a line an input, so 0x1F leaves the top three lines as
  // outputs, the ones in kFormatLines. They are driven high for 1080 lines and low for standard
  // definition.
  const std::array<uint8_t, 6> command{address, kDirectionRegister, floating ? kAllInputs : kLineFormats,
                                       address, kLevelRegister,     FormatIf(high, kFormatLines)};
  // Room for all six bytes is required even where three are written. A mode of any other height
  // has no command.
  if (buffer.size() < command.size() || !(floating || high || IsStandardDefinition(state.mode))) return 0;
  // With every line an input the levels have no effect, so for 720 lines the second group is left
  // off.
  const size_t length = floating ? command.size() / 2 : command.size();
  std::copy_n(command.begin(), length, buffer.begin());
  return static_cast<uint32_t>(length);
}

}  // namespace

bool CvIsPresent(const CrtObjectData& crt) {
  constexpr uint32_t kCablePin = 1u << 2;
  if (!crt.Has(CrtCap::kComponentVideo)) return false;
  // The setting answers for the hardware, but only on chips that can do component video at all.
  if (JqhReadRegistryDword(*crt.service, "HDTVRULE_HDTVCONNECTED") == 1) return true;
  if (!crt.Has(CrtCap::kInternalEncoderMatrix) || crt.Has(CrtCap::kNoPresencePin)) return false;

  // The selection has to last until the pin has been read, hence the named object. The pin must
  // also stop being driven before its input means anything.
  const ScopedBits selected(crt, kPadGpio.select, 0, kCablePin);
  crt.ClearBits(kPadGpio.drive, kCablePin);
  // The load test comes last, so it is run only when the pin reads high and the BIOS lists one.
  return crt.AnySet(kPadGpio.input, kCablePin) && crt.componentPinWired && CrtDetectTvDacLoad(crt);
}

ConnectorKind CvConnectorKind(const CrtObjectData& crt) {
  // Must precede the next test, which any nonzero address passes, this dongle's included.
  if (HasCommandDongle(crt.component)) return ConnectorKind::kComponentCommandDongle;
  if (crt.component.dongleAddress != 0) return ConnectorKind::kComponentDongle;
  return crt.Has(CrtCap::kInternalEncoderMatrix) ? ConnectorKind::kComponentDirect : ConnectorKind::kUnknown;
}

bool CvIsModeSupported(const CrtObjectData& crt, const VoxModeRecord& mode) {
  const ComponentVideoState& state = crt.component;
  ControllerTiming timing;
  // The copied timing is thrown away; only whether one exists matters. With no formats known the
  // rules aren't reached either.
  if (!JqhCopyComponentTiming(mode, timing) || state.formats == 0) return false;
  // The rules need a dongle to overrule, so with no address the formats alone decide.
  return FormatsAllow(state, mode) || (state.dongleAddress != 0 && RulesAllow(crt, mode));
}

void CvTakeMode(CrtObjectData& crt, VoxModeRecord& mode) {
  ControllerTiming timing;
  if (JqhCopyComponentTiming(mode, timing) && (timing.flags & timing_flag::kInterlace) != 0) {
    mode.flags |= mode_flag::kInterlaced;
  }
  // Stored after the flag is set, so that the caller's record and the copy for the dongle agree on
  // interlacing.
  crt.component.mode = mode;
}

uint32_t CvGetNativeModes(const CrtObjectData& crt, std::span<VoxModeRecord> modes) {
  const uint32_t count = AlwaysCentres(crt) ? JqhListCentredComponentModes(modes) : JqhListComponentModes(modes);
  // The flag marks these modes as having timings that CvGetNativeTiming can be asked for.
  for (VoxModeRecord& mode : modes.first(count)) mode.flags |= mode_flag::kNativeTiming;
  return count;
}

bool CvGetNativeTiming(const CrtObjectData& crt, const VoxModeRecord& mode, ControllerTiming& timing) {
  const bool centred = crt.component.centredTiming || AlwaysCentres(crt);
  return centred ? JqhCopyCentredComponentTiming(mode, timing) : JqhCopyComponentTiming(mode, timing);
}

// The buffer's first byte is the input of a set and the output of a get. The result is mostly the
// number of bytes written, so a set returns 0, as does an empty buffer.
uint32_t CvAccessProperty(CrtObjectData& crt, std::span<uint8_t> buffer, DongleProperty operation) {
  ComponentVideoState& state = crt.component;
  if (buffer.empty()) return 0;
  switch (operation) {
    case DongleProperty::kGetModeCommand: return WriteModeCommand(state, buffer);
    case DongleProperty::kGetAddress: buffer[0] = state.dongleAddress; return 1;
    case DongleProperty::kSetSwitches: state.formats = FormatsOfSwitches(state, buffer[0]); return 0;
    // The address decides how switches and formats are read, so it should be set before them.
    // Formats already stored aren't converted when it changes.
    case DongleProperty::kSetAddress: state.dongleAddress = buffer[0]; return 0;
    case DongleProperty::kSetFormats: state.formats = FromDongleByte(state, buffer[0]); return 0;
    case DongleProperty::kGetFormats: buffer[0] = ToDongleByte(state, state.formats); return 1;
    case DongleProperty::kGetFormatMask:
      if (buffer.size() < sizeof(uint32_t)) return 0;
      // The buffer is a run of bytes with no promised alignment, so the word can't be stored
      // through a plain pointer.
      StoreUnaligned<uint32_t>(buffer.data(), HasCommandDongle(state) ? kLineFormats : kAllDongleBits);
      return sizeof(uint32_t);
    // Here the result is the translated byte itself, not a length, and neither the buffer nor the
    // stored formats change.
    case DongleProperty::kTranslateSwitches: return ToDongleByte(state, FormatsOfSwitches(state, buffer[0]));
    case DongleProperty::kSetCentredTiming: state.centredTiming = (buffer[0] & 1) != 0; return 0;
  }
  return 0;
}

}  // namespace zrv::mini
