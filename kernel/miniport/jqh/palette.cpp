/*
 * Keeps each controller's gamma ramp and colour table in its CrtcState and sends the two,
 * combined, to the chip's palette. The setters store their input first and then call Load, which
 * rewrites the whole palette from that state, so a ramp and a colour table can change
 * independently. Both controllers share one index register, so Load points it at the controller's
 * palette before the first write and back at the first palette after the last.
 */
#include "kernel/miniport/jqh/palette.h"

#include <algorithm>
#include <utility>

#include "common/numeric.h"

namespace zrv::mini {
namespace {

// A data register that takes all three channels at once.
struct PalettePort {
  ChipRegister data;
  unsigned channelBits;
  bool needsPacing;  // It neither advances the index nor takes two writes in a row.
};
constexpr PalettePort kEightBitPort{palette::kEightBitData, 8, false};
constexpr PalettePort kTenBitPort{palette::kTenBitData, 10, true};

// A byte repeated: 0 stays 0 and 255 becomes 65535.
constexpr uint16_t Widen(uint32_t byte) { return static_cast<uint16_t>((byte << 8) + byte); }

// The ramp entries that the three channels of a palette entry come from.
struct RampIndices {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
};

// At 16 bits per pixel, green's 6 bits address every fourth entry and the 5 bits of red and blue every eighth.
constexpr uint32_t kHighColorStride = 4;

RampIndices IndicesOfEntry(const CrtcState& state, uint32_t entry) {
  if (state.mode.bitsPerPixel == 8) {
    // The ramp applies on top of the colour table: each channel of the stored colour picks its own
    // ramp entry.
    const PaletteEntry& color = state.colors[entry];
    return {color.red, color.green, color.blue};
  }
  if (state.mode.bitsPerPixel == 16) {
    // Repeating the top bits at the bottom stretches a short channel over the whole ramp: entry
    // 132 gives red and blue 132 and green 134, and entry 252 gives 255 for all three.
    const uint32_t sixBits = entry / kHighColorStride;
    const uint32_t fiveBits = sixBits / 2;
    const uint32_t redAndBlue = fiveBits << 3 | fiveBits >> 2;
    return {redAndBlue, sixBits << 2 | sixBits >> 4, redAndBlue};
  }
  return {entry, entry, entry};
}

uint32_t PackEntry(const CrtcState& state, uint32_t entry, unsigned bits) {
  const auto [red, green, blue] = IndicesOfEntry(state, entry);
  // Ramp channels have 16 bits and the port takes the top ones: 65535 becomes 255 at 8 bits and
  // 1023 at 10.
  const auto reduced = [bits](uint32_t channel) { return channel >> (16 - bits); };
  return reduced(state.ramp[red].red) << 2 * bits | reduced(state.ramp[green].green) << bits |
         reduced(state.ramp[blue].blue);
}

void SelectPalette(const JqhObjectData& jqh, uint32_t controller) {
  if (!jqh.Has(JqhChipFlag::kTwoControllers)) return;
  jqh.AssignBits(dac_routing::kRegister, dac_routing::kSecondPalette, controller != 0);
}

void Load(const JqhObjectData& jqh, uint32_t controller, const PalettePort& port) {
  // The callers have already stored their input, so only the chip goes without it.
  if (jqh.Has(JqhDebugFlag::kNoPalette)) return;
  const CrtcState& state = jqh.State(controller);
  const uint32_t stride = state.mode.bitsPerPixel == 16 ? kHighColorStride : 1;
  // The index advances by itself only on the 8-bit port, and only by one, so steps of four need it
  // written too.
  const bool indexEachEntry = port.needsPacing || stride != 1;

  SelectPalette(jqh, controller);
  jqh.Modify(primary_dac::kRegister, primary_dac::kVgaPalette, primary_dac::kEightBit);
  for (uint32_t entry = 0; entry < kPaletteSize; entry += stride) {
    if (entry == 0 || indexEachEntry) jqh.registers.WriteByte(palette::kIndex, static_cast<uint8_t>(entry));
    jqh.Write(port.data, PackEntry(state, entry, port.channelBits));
    // The read only separates this write from the next; its value is dropped.
    if (port.needsPacing) jqh.Read(port.data);
  }
  if (indexEachEntry) jqh.registers.WriteByte(palette::kIndex, kParkedPaletteIndex);
  SelectPalette(jqh, 0);
}

template <typename Channel, typename Level>
void FillGrey(std::array<ColorEntry<Channel>, kPaletteSize>& ramp, Level level) {
  for (uint32_t i = 0; i < kPaletteSize; ++i) {
    const auto value = static_cast<Channel>(level(i));
    ramp[i] = {value, value, value, 0};
  }
}

}  // namespace

void JqhResetPalettes(JqhObjectData& jqh) {
  for (CrtcState& state : jqh.crtcs) FillGrey(state.ramp, Widen);
}

void JqhGetDefaultGamma(const JqhObjectData&, GammaRamp8& ramp) {
  FillGrey(ramp, [](uint32_t i) { return i; });
}

void JqhGetDefaultGamma16(const JqhObjectData&, GammaRamp16& ramp) {
  // Repeats the top two bits below the value, so that 255 becomes 1023 and 128 becomes 514.
  FillGrey(ramp, [](uint32_t i) { return i << 2 | i >> 6; });
}

void JqhLoadPalette8(JqhObjectData& jqh, uint32_t controller, const GammaRamp8& ramp) {
  std::ranges::transform(ramp, jqh.State(controller).ramp.begin(), [](const PaletteEntry& entry) {
    return ColorEntry<uint16_t>{Widen(entry.red), Widen(entry.green), Widen(entry.blue), 0};
  });
  Load(jqh, controller, kEightBitPort);
}

void JqhLoadPalette16(JqhObjectData& jqh, uint32_t controller, const GammaRamp16& ramp) {
  jqh.State(controller).ramp = ramp;
  Load(jqh, controller, kTenBitPort);
}

bool JqhSetPaletteEntries(JqhObjectData& jqh, uint32_t controller, std::span<const PaletteEntry> colors,
                          uint32_t first) {
  if (!RangeFits(first, colors.size(), kPaletteSize)) return false;
  for (CrtcState& state : jqh.crtcs) {
    // A controller marked stale takes the colours as well, even if it is not the one named, but
    // only the named one is loaded into the chip.
    const bool wasStale = std::exchange(state.paletteStale, false);
    if (wasStale || &state == &jqh.State(controller)) std::ranges::copy(colors, state.colors.begin() + first);
  }
  Load(jqh, controller, jqh.Has(JqhHook::kGamma16) ? kTenBitPort : kEightBitPort);
  return true;
}

}  // namespace zrv::mini
