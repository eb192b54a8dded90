// The displays as child devices of the adapter, and the identifiers by which the system names them.
#pragma once

#include <cstdint>
#include <optional>

#include "common/bit_field.h"
#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// An identifier is the firmware's name for a class of displays, ours for one display, or one of a capture chip's.
class ChildId {
 public:
  explicit constexpr ChildId(uint32_t value) : value_(value) {}
  static constexpr ChildId OfDisplay(uint32_t display, uint32_t view) {
    return ChildId(kDisplayForm | DisplayField::Encode(display) | ViewField::Encode(view));
  }

  constexpr uint32_t value() const { return value_; }
  constexpr ChildId WithEdid() const { return ChildId(value_ | kEdidWasRead); }

  constexpr bool NamesDisplay() const { return (value_ & kDisplayForm) != 0; }
  constexpr uint32_t Display() const { return DisplayField::Get(value_); }
  constexpr uint32_t View() const { return ViewField::Get(value_); }

  constexpr bool IsFirmwareName() const { return value_ < kDisplayForm; }
  std::optional<DisplayClass> Class() const;
  bool NamesCaptureChip() const;

  // The display vector that it stands for; nullopt unless it names a class or a display.
  std::optional<uint32_t> Displays(const MiniportDeviceExtension& ext) const;

 private:
  static constexpr uint32_t kDisplayForm = 0x10000000;
  static constexpr uint32_t kEdidWasRead = 0x80;
  using DisplayField = BitField<3, 0>;
  using ViewField = BitField<5, 4>;

  uint32_t value_;
};

ChildId MpMakeChildUid(const MiniportDeviceExtension& ext, uint32_t display);
bool MpIsChildActive(const MiniportDeviceExtension& ext, ChildId id);

// Takes both views' displays from VOX anew and has the system enumerate the children again.
void MpRefreshChildDevices(MiniportDeviceExtension& ext);

}  // namespace zrv::mini
