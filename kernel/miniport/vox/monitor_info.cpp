/*
 * Collects what is known of a display's monitor from its EDID, its display object and the
 * registry, and keeps it in the display's record. Flags in the record say which of these sources
 * may be used, so they are cleared and set together with the data. The EDID is loaded before the
 * system's information is read, because the one may be used to check the other. Stored values are
 * found by names made from the object's name or from the display's type.
 */
#include "kernel/miniport/vox/monitor_info.h"

#include <cstring>

#include "kernel/miniport/vox/ddc.h"
#include "kernel/miniport/vox/edid.h"
#include "kernel/miniport/vox/monitor_key.h"

namespace zrv::mini {
namespace {

using enum DisplayFlag;

constexpr uint32_t kTypesWithInfLimits = VOX_DISPLAY_CRT | VOX_DISPLAY_LCD | VOX_DISPLAY_TV | VOX_DISPLAY_DFP;

// The system may still describe the monitor that was plugged in before.
bool OsInfoDescribes(const VoxInstance& vox, const VoxDisplayRecord& display) {
  // Without the rule, or without a valid EDID to compare with, the system is believed. An EDID
  // marked kEdidKept is not marked valid and so is not compared.
  return !vox.rules[VOXRULE_MATCHEDIDSBEFOREUSINGOSMONITORINFO] || !display.flags.Has(kEdidValid) ||
         VoxEdidEqual(display.Edid, display.OsMonitorInfo.edid);
}

void ReadOsMonitorInfo(const VoxInstance& vox, VoxDisplayRecord& display) {
  MonitorLimits& info = display.OsMonitorInfo;
  info = {};
  if (!display.object->DisplayGetMonitorInfo(display.data, &info)) {
    if (!vox.rules[VOXRULE_RESTRICTUNKNOWNMONITOR]) display.flags.Set(kMonitorUnknown);
    return;
  }
  // Set before the comparison, so information about another monitor still counts as present, but
  // neither its limits nor its size are marked usable.
  display.flags.Set(kHasMonitorInfo);
  if (!OsInfoDescribes(vox, display)) return;
  if (info.enabled) display.flags.Set(kOsLimitsMatch);
  // A complete largest size is enough here, even when the limits themselves are not enabled.
  if (info.enabled || info.maximum.Complete()) display.flags.Set(kOsSizeUsable);
}

}  // namespace

ValueName VoxBuildInfoKeyName(const VoxDisplayRecord& display) {
  return ValueName("VOX", display.object->Name, "_Info");
}

ValueName VoxBuildMaxModeKeyName(const VoxDisplayRecord& display) {
  return ValueName("VOX", display.object->Name, "_MaxModeInfo");
}

std::optional<ValueName> VoxBuildInfRegKeyName(const VoxDisplayRecord& display) {
  return VoxBuildTypeKeyName(display.Type() & kTypesWithInfLimits, "_INFRegInfo");
}

std::optional<ValueName> VoxBuildDeviceDataKeyName(const VoxDisplayRecord& display) {
  return VoxBuildTypeKeyName(display.Type(), "DeviceData");
}

void VoxRefreshDisplayInfo(VoxInstance& vox, VoxDisplayRecord& display) {
  // The steps below set these flags again from fresh data. kEdidKept is left alone, since it
  // decides whether the EDID is read at all.
  display.flags.Clear({kHasMonitorInfo, kEdidValid, kUserLimits, kOsLimitsMatch});
  if (!display.flags.Has(kEdidKept)) VoxLoadEdid(vox, display);
  if (display.HasCap(VOX_DISPLAY_CAP_MONITOR_INFO)) ReadOsMonitorInfo(vox, display);
  if (VoxReadDisplayLimits(vox, display)) {
    display.flags.Set(kHasMonitorInfo);
    display.flags.Set(kUserLimits, display.DisplayLimits.enabled != 0);
  }
  VoxReadMonitorKey(vox, display);
}

bool VoxLoadEdid(VoxInstance& vox, VoxDisplayRecord& display) {
  // If the EDID is read but cannot be parsed, its bytes stay in the record with neither flag set.
  // Go by the flags, not by the bytes.
  display.flags.Clear({kEdidValid, kEdidKept});
  display.Edid = {};
  display.EdidInfo = {};
  if (!VoxReadEdid(vox, display, display.Edid) || !VoxParseEdidInfo(vox, display.Edid, display.EdidInfo)) return false;
  // An EDID read through an object with its own DDC lines is kept, so VoxRefreshDisplayInfo does
  // not read it again.
  display.flags.Set(display.HasObjectFlag(display_object_flag::kOwnDdcLines) ? kEdidKept : kEdidValid);
  return true;
}

void VoxInitializeDisplayDevice(const VoxDisplayRecord& display) {
  if (display.HasCap(VOX_DISPLAY_CAP_INIT_DEVICE) && display.HasEdid()) {
    display.object->DisplayInitializeDevice(display.data, display.Edid);
  }
}

bool VoxCheckOsMonitorInfo(VoxInstance& vox, VoxDisplayRecord& display) {
  if (!display.HasCap(VOX_DISPLAY_CAP_MONITOR_INFO)) return false;
  MonitorLimits info{};
  if (!display.object->DisplayGetMonitorInfo(display.data, &info)) {
    // The loss of the information is reported once; further failures return false until a call
    // succeeds and clears the flag.
    if (display.flags.Has(kMonitorUnknown)) return false;
    display.OsMonitorInfo = {};
    display.flags.Set(kMonitorUnknown);
    display.flags.Clear({kOsSizeUsable, kHasMonitorInfo});
    return true;
  }
  // This copy and the stored one both start empty before the object fills them, so a field that it
  // leaves alone does not look like a change.
  if (std::memcmp(&info, &display.OsMonitorInfo, sizeof info) == 0) return false;

  display.OsMonitorInfo = info;
  display.flags.Set(kHasMonitorInfo);
  display.flags.Clear(kMonitorUnknown);
  if (info.enabled) {
    display.flags.Set(kOsLimitsMatch, OsInfoDescribes(vox, display));
  } else if (info.maximum.Complete()) {
    display.flags.Set(kOsSizeUsable, OsInfoDescribes(vox, display));
  }
  return true;
}

bool VoxReadDisplayLimits(VoxInstance& vox, VoxDisplayRecord& display) {
  MonitorLimits& limits = display.DisplayLimits;
  // The value under the object's name comes first and must have the full size. The installer's
  // value is tried only after that, and may be shorter but must pass validation.
  if (VoxReadValue(*vox.service, VoxBuildInfoKeyName(display).Text(), BytesOf(limits)) == sizeof limits) return true;

  limits = {};
  const std::optional<ValueName> installed = VoxBuildInfRegKeyName(display);
  if (installed && VoxReadValue(*vox.service, installed->Text(), BytesOf(limits)) != 0 &&
      VoxValidateInfLimits(limits)) {
    return true;
  }
  // A refused value has already been read into the record, so it is wiped.
  limits = {};
  return false;
}

bool VoxValidateInfLimits(const MonitorLimits& limits) {
  if (!limits.maximum.Complete() || !limits.enabled || !limits.flags || !limits.entries[0].mode.Complete())
    return false;
  const auto tooLarge = [&](const ModeLimit& mode) {
    // A mode is too large only when it exceeds the maximum both ways. Against 1280x1024, 1600x1200
    // fails but 1600x900 passes.
    return mode.width > limits.maximum.width && mode.height > limits.maximum.height;
  };
  for (const MonitorLimits::Entry& entry : limits.entries) {
    // The first incomplete entry ends the list, and lastEntry is then not looked at; it counts
    // only after a full list.
    if (!entry.mode.Complete()) return true;
    if (tooLarge(entry.mode)) return false;
  }
  return !limits.lastEntry.Complete() || !tooLarge(limits.lastEntry);
}

std::optional<VoxModeRecord> VoxReadMaxModeInfo(VoxInstance& vox, const VoxDisplayRecord& display) {
  return VoxReadRecord<VoxModeRecord>(*vox.service, VoxBuildMaxModeKeyName(display).Text());
}

uint32_t VoxFindResizedDisplays(VoxInstance& vox) {
  uint32_t resized = 0;
  for (const VoxDisplayRecord& display : vox.Displays(vox.connectedDisplays)) {
    const std::optional<VoxModeRecord> stored = VoxReadMaxModeInfo(vox, display);
    // A display with nothing stored is not reported, as there is no earlier size to differ from.
    if (stored && !SameSize(*stored, display.MaxMode)) resized |= display.Bit();
  }
  return resized;
}

void VoxMarkMaxModesForStore(VoxInstance& vox) {
  for (VoxDisplayRecord& display : vox.Displays(vox.connectedDisplays)) display.flags.Set(kStoreMaxMode);
}

void VoxReadCvDeviceData(VoxInstance& vox, VoxDisplayRecord& display) {
  CvDeviceData& dongle = display.dongle;
  uint8_t formats = 0;
  uint8_t address = 0;
  VoxAccessDongle(display, DongleProperty::kGetFormats, formats);
  VoxAccessDongle(display, DongleProperty::kGetAddress, address);
  // The whole record is replaced, which drops the stored formats and flags of an earlier read.
  dongle = {.CvDongleAddress = address, .CvDongleId = formats};

  const std::optional<ValueName> name = VoxBuildDeviceDataKeyName(display);
  const auto stored = name ? VoxReadRecord<CvDeviceData>(*vox.service, name->Text()) : std::nullopt;
  if (!stored) return;

  // The stored choice belongs to the dongle address it was saved with, unless the object has the
  // component video capability, where the address does not matter.
  const bool sameOutput =
      stored->CvDongleAddress == address || (display.object->ExtraCaps & display_extra_cap::kComponentVideo);
  // Stored formats are sent only when they differ from those just reported: with 3 stored and 1
  // reported, 3 is set; with 3 reported, nothing is sent.
  if (stored->CvDongleData != 0 && stored->CvDongleData != dongle.CvDongleId && sameOutput) {
    formats = static_cast<uint8_t>(stored->CvDongleData);
    VoxAccessDongle(display, DongleProperty::kSetFormats, formats);
    dongle.CvDongleData = stored->CvDongleData;
    display.flags.Set(VOX_DISPLAY_CV_DATA_FROM_REGISTRY);
  }
  // Centred timing is taken over even when the stored formats were not.
  if (stored->CvDongleFlags & CvDeviceData::kCentredTiming) {
    dongle.CvDongleFlags |= CvDeviceData::kCentredTiming;
    VoxAccessDongle(display, DongleProperty::kSetCentredTiming, dongle.CvDongleFlags);
  }
}

}  // namespace zrv::mini
