/*
 * Hooks the control, strap and mirror registers so that reads are answered from the board
 * description, constants and the PCI function. Only the revision field replaces part of the stored
 * control word; the mirror asks the PCI function afresh at each read.
 */
#include "platform/adapter/bus_interface.h"

#include "platform/adapter/word_fields.h"

namespace sim {
namespace {

constexpr uint32_t kConfigControl = 56;
constexpr uint32_t kStraps = 57;
constexpr uint32_t kConfigMirror = 960;

using ChipRevision = CardField<19, 16>;
constexpr uint32_t kStrapVipHost = 1u << 13;
constexpr uint32_t kStrapWorkstation = 1u << 27;

}  // namespace

BusInterface::BusInterface(Chip& chip) {
  chip.OnRead(kConfigControl,
              [&chip] { return ChipRevision::With(chip.Stored(kConfigControl), chip.board().chipRevision); });
  chip.OnRead(kStraps, [] { return kStrapVipHost | kStrapWorkstation; });
  for (uint32_t offset = 0; offset < PciFunction::kSize; offset += 4) {
    chip.OnRead(kConfigMirror + offset / 4, [&chip, offset] { return chip.function().Dword(offset); });
  }
}

}  // namespace sim
