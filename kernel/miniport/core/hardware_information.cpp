#include "kernel/miniport/core/hardware_information.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/boards.h"
#include "kernel/miniport/core/agp.h"
#include "kernel/miniport/core/device_table.h"
#include "kernel/miniport/core/registers.h"
#include "kernel/miniport/core/registry.h"
#include "kernel/miniport/vox/set_mode.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kClockUnitsPerMegahertz = 100;
constexpr uint32_t kDefaultDacMegahertz = 400;
constexpr uint32_t kAgpSpeedNone = 3;

class WideText {
 public:
  WideText() = default;
  WideText(const char16_t* text) { *this += text; }

  WideText& operator+=(std::u16string_view text) {
    length_ += text.copy(letters_.data() + length_, letters_.size() - 1 - length_);
    return *this;
  }
  WideText& operator+=(char16_t letter) { return *this += std::u16string_view(&letter, 1); }

  const char16_t* data() const { return letters_.data(); }
  uint32_t length() const { return length_; }

 private:
  std::array<char16_t, 40> letters_{};
  uint32_t length_ = 0;
};

class Publisher {
 public:
  explicit Publisher(MiniportDeviceExtension& ext) : ext_(ext) {}

  void Number(const char16_t* name, uint32_t value) const { Bytes(name, &value, sizeof value); }
  void Text(const char16_t* name, const WideText& text) const { Letters(name, text, text.length() + 1); }
  void Letters(const char16_t* name, const WideText& text, uint32_t count) const {
    Bytes(name, text.data(), count * sizeof(char16_t));
  }

 private:
  void Bytes(const char16_t* name, const void* data, uint32_t length) const {
    MpWriteDeviceValue(ext_, name, data, length);
    if (ext_.Peer) MpWriteDeviceValue(*ext_.Peer, name, data, length);
  }

  MiniportDeviceExtension& ext_;
};

char16_t Digit(uint32_t value) { return u'0' + value % 10; }

WideText ChipType(const MiniportDeviceExtension& ext) {
  // The names of single revisions are those of single-chip boards.
  const DeviceRow* device =
      MpFindDevice(ext.DeviceId, ext.Has(MP_FLAG_SOLSTRA_BOARD) ? DeviceRow::kAnyRevision : ext.PciRevision);
  if (!device) return u"Unknown ZRV Accelerator";
  WideText name;
  name += device->chipType;
  if (ext.ChipFamily == Family::k47 && !BoardHas(ext.DeviceId, kBoardNoProSuffix) &&
      !ext.Registers[0].AnySet(straps::kRegister, straps::kNotPro)) {
    name += u" Pro";
  }
  return name;
}

void PublishDac(const Publisher& publish, const BiosChipValues& bios) {
  constexpr char16_t kName[] = u"HardwareInformation.DacType";
  constexpr uint32_t kInternalDacLetters = std::size(u"Internal DAC (400 MHz)");
  const uint32_t megahertz = bios.dacSpeed / kClockUnitsPerMegahertz;
  publish.Number(u"HardwareInformation.CurrentDacSpeed", megahertz != 0 ? megahertz : kDefaultDacMegahertz);
  if (bios.dacType != 0) return publish.Text(kName, u"Unknown DAC Type");

  WideText text = u"Internal DAC";
  if (megahertz != 0) {
    text += u" (";
    for (uint32_t place : {100, 10, 1}) text += Digit(megahertz / place);
    text += u" MHz)";
  }
  publish.Letters(kName, text, kInternalDacLetters);
}

WideText Revision(uint8_t step) {
  constexpr uint8_t kLastNamedStep = 4;
  WideText text = u"A1";
  text += step >= 1 && step <= kLastNamedStep ? Digit(step) : u'?';
  return text;
}

// Null for a board that is not sold under a name of ours.
const char16_t* AdapterString(const MiniportDeviceExtension& ext) {
  if (BoardHas(ext.DeviceId, kBoardNamedByMemory))
    return ext.MemorySize == 64 * kMegabyte ? u"Tessel 6400" : u"Tessel 6600";
  if (!BoardHas(ext.DeviceId, kBoardNamedBySubsystem)) return nullptr;
  switch (ext.SubsystemId) {
    case subsystem_id::kTesselQ9: return u"Tessel Q9";
    case subsystem_id::kTesselQ7: return u"Tessel Q7";
    case subsystem_id::kTesselQ7Plus: return u"Tessel Q7+";
    case subsystem_id::kPelionQ7: return u"Pelion Q7";
    case subsystem_id::kPelionQ7Le: return u"Pelion Q7 LE";
    default: return u"Unknown adapter";
  }
}

BiosReader FindPartNumber(BiosReader bios) {
  constexpr uint32_t kSearchLength = 1024;
  constexpr std::string_view kLabel = "BIOS P/N ";
  if (const auto label = bios.Find(kLabel, kSearchLength)) return bios.At(*label + kLabel.size());
  for (uint32_t offset = 0; offset + kBiosCompanyName.size() < kSearchLength; ++offset) {
    const uint32_t end = offset + kBiosCompanyName.size();
    if (bios.Matches(offset, kBiosCompanyName) && bios.Matches(end, " ")) return bios.At(end + 1);
  }
  return {};
}

WideText BiosVersion(BiosReader bios) {
  struct PartNumber {
    std::array<uint8_t, 12> board;
    uint8_t major;
    std::array<uint8_t, 2> separator;
    std::array<uint8_t, 2> minor;
  };
  const std::optional<PartNumber> part = FindPartNumber(bios).Get<PartNumber>(0);
  if (!part) return u"Unknown Video BIOS";
  const char16_t version[] = {part->major, u'.', part->minor[0], part->minor[1], 0};
  return version;
}

}  // namespace

void MpWriteHardwareInformation(MiniportDeviceExtension& ext) {
  const Publisher publish(ext);
  const BiosChipValues& bios = ext.BiosChipInfo;
  const WideText revision = Revision(ext.ChipStep);

  publish.Text(u"HardwareInformation.ChipType", ChipType(ext));
  publish.Letters(u"HardwareInformation.RevisionID", revision, revision.length());
  PublishDac(publish, bios);
  publish.Number(u"HardwareInformation.MemorySize", ext.MemorySize);
  publish.Text(u"HardwareInformation.MemoryType", u"DDR SDRAM");
  publish.Number(u"HardwareInformation.CurrentChipClockSpeed", bios.engineClock / kClockUnitsPerMegahertz);
  publish.Number(u"HardwareInformation.CurrentMemoryClockSpeed", bios.memoryClock / kClockUnitsPerMegahertz);
  if (const char16_t* name = AdapterString(ext)) publish.Text(u"HardwareInformation.AdapterString", name);
  publish.Text(u"HardwareInformation.BiosString", BiosVersion(ext.Bios()));
  publish.Number(u"QVL.AGP_Speed", ext.Disabled(feature::DisableAGP) ? kAgpSpeedNone : ext.AgpRate);
  publish.Number(u"QVL.AGP_FastWrite", MpIsFastWriteEnabled(ext));
}

void MpWriteDefaultMode(MiniportDeviceExtension& ext) {
  VoxModeRecord mode{};
  if (VoxGetDefaultMode(ext.Vox(), ext.ViewIndex, mode) && mode != VoxModeRecord{.flags = mode.flags}) {
    MpWriteDeviceValue(ext, u"DefaultMode", &mode, sizeof mode);
  }
}

}  // namespace zrv::mini
