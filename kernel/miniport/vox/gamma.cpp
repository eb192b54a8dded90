#include "kernel/miniport/vox/gamma.h"

#include <algorithm>

#include "common/bit_field.h"

namespace zrv::mini {
namespace {

using Entry8 = ColorEntry<uint8_t>;
using Entry16 = ColorEntry<uint16_t>;

// "VOXGameGammaScale": the slope of each colour, in per cent.
namespace game_scale {
using Red = BitField<23, 16>;
using Green = BitField<15, 8>;
using Blue = BitField<7, 0>;
constexpr uint32_t kDefault = Red::Encode(130) | Green::Encode(120) | Blue::Encode(120);
}  // namespace game_scale

// Repeats the byte, so that full intensity stays full.
constexpr uint16_t Widen(uint8_t value) { return static_cast<uint16_t>(value << 8 | value); }
constexpr uint8_t Narrow(uint16_t value) { return static_cast<uint8_t>(value >> 8); }

void NarrowTable(const GammaRamp16& table, GammaRamp8& ramp) {
  for (size_t i = 0; i < kPaletteSize; ++i) {
    ramp[i] = {Narrow(table[i].red), Narrow(table[i].green), Narrow(table[i].blue), ramp[i].reserved};
  }
}

bool ReadColour(VoxInstance& vox, uint32_t view, const char* colour, uint16_t Entry16::*channel) {
  const auto values =
      VoxReadRecord<std::array<uint16_t, kPaletteSize>>(*vox.service, VoxGammaValueName(view, colour).Text());
  for (size_t i = 0; values && i < kPaletteSize; ++i) vox.views[view].gamma[i].*channel = (*values)[i];
  return values.has_value();
}

uint16_t GameLevel(uint32_t index, uint32_t percent) {
  constexpr uint32_t kUnitStep = 0x10000;  // An index's worth of level, with eight bits of fraction
  constexpr uint32_t kFullLevel = 0xFFFF;
  return static_cast<uint16_t>(std::min(index * (percent * kUnitStep / 100) >> 8, kFullLevel));
}

void BuildGameTable(VoxInstance& vox, GammaRamp16& table) {
  const uint32_t scale = MpReadRegistryDword(*vox.service, "VOXGameGammaScale").value_or(game_scale::kDefault);
  for (uint32_t i = 0; i < kPaletteSize; ++i) {
    table[i] = {GameLevel(i, game_scale::Red::Get(scale)), GameLevel(i, game_scale::Green::Get(scale)),
                GameLevel(i, game_scale::Blue::Get(scale))};
  }
}

void LoadControllers(VoxInstance& vox, const VoxViewRecord& view) {
  for (const VoxControllerRecord& controller : vox.Controllers(view.controllers)) {
    VoxLoadControllerGamma(controller, view.ActiveGamma());
  }
}

}  // namespace

ValueName VoxGammaValueName(uint32_t view, const char* colour) {
  return ValueName("VOXDriverGammaData", "_Index", view, colour);
}

void VoxLoadGamma(VoxInstance& vox, uint32_t view) {
  if (ReadColour(vox, view, "Red", &Entry16::red) && ReadColour(vox, view, "Green", &Entry16::green) &&
      ReadColour(vox, view, "Blue", &Entry16::blue)) {
    return;
  }
  for (size_t i = 0; i < kPaletteSize; ++i) {
    const uint16_t level = Widen(static_cast<uint8_t>(i));
    vox.views[view].gamma[i] = {level, level, level};
  }
}

void VoxLoadGammaTable(VoxInstance& vox, uint32_t view, const GammaRamp16& table) {
  vox.views[view].ActiveGamma() = table;
  LoadControllers(vox, vox.views[view]);
}

void VoxLoadGammaRamp8(VoxInstance& vox, uint32_t index, const GammaRamp8& ramp) {
  VoxViewRecord& view = vox.views[index];
  std::ranges::transform(ramp, view.ActiveGamma().begin(), [](const Entry8& entry) {
    return Entry16{Widen(entry.red), Widen(entry.green), Widen(entry.blue)};
  });
  for (const VoxControllerRecord& controller : vox.Controllers(view.controllers)) {
    if (controller.Active()) VoxLoadControllerGamma(controller, view.ActiveGamma());
  }
}

void VoxGetGammaTable16(const VoxInstance& vox, uint32_t view, GammaRamp16& table) {
  table = vox.views[view].ActiveGamma();
}

void VoxGetGammaRamp8(const VoxInstance& vox, uint32_t view, GammaRamp8& ramp) {
  NarrowTable(vox.views[view].ActiveGamma(), ramp);
}

void VoxSetGameGamma(VoxInstance& vox, uint32_t index, bool on) {
  VoxViewRecord& view = vox.views[index];
  view.flags.Set(ViewFlag::kGameGamma, on);
  if (on) BuildGameTable(vox, view.gameGamma);
  LoadControllers(vox, view);
}

void VoxLoadControllerGamma(const VoxControllerRecord& controller, const GammaRamp16& table) {
  if (controller.HasCapA(controller_cap_a::kGamma16)) {
    return controller.object->ControllerSetGamma16(controller.data, controller.index, table);
  }
  GammaRamp8 ramp{};
  NarrowTable(table, ramp);
  controller.object->ControllerSetGamma(controller.data, controller.index, ramp);
}

}  // namespace zrv::mini
