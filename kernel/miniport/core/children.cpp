/*
 * Answers the port driver's enumeration of child devices and translates between child identifiers
 * and display vectors. HwGetVideoChildDescriptor wraps the caller's output arguments in a report,
 * and DescribeChild picks by index who fills it: the firmware's name, one of the displays, or MM
 * for what lies beyond. Displays claimed under a firmware name are noted in AcpiChildDisplays and
 * then refused under their own index, so the firmware names have to be asked first.
 * MpRefreshChildDevices starts a new round after the views' displays have changed.
 */
#include "kernel/miniport/core/children.h"

#include <algorithm>
#include <bit>
#include <span>
#include <utility>

#include "kernel/miniport/core/callbacks.h"
#include "kernel/miniport/vox/vox.h"

namespace zrv::mini {
namespace {

constexpr std::pair<uint32_t, DisplayClass> kFirmwareNames[] = {
    {0x100, DisplayClass::kCrt},
    {0x110, DisplayClass::kLcd},
    {0x200, DisplayClass::kTv},
    {0x210, DisplayClass::kFlatPanel},
};

// None of these has the kDisplayForm bit or matches a firmware class, so ChildId::Displays gives
// nullopt for them and MpIsChildActive gives false.
constexpr uint32_t kCaptureChipIds[] = {0x80000003, 0x80000004, 0x80000005, 0x80000007, 0x80000008,
                                        0x80000009, 0x8000000B, 0x8000000C, 0x8000000D};

// The system asks with this index whether a child that its firmware names exists.
constexpr ULONG kFirmwareChildIndex = 0;

struct ChildReport {
  VIDEO_CHILD_TYPE& type;
  std::span<uint8_t> descriptor;
  ULONG& uid;
  ULONG& length;  // Of what the descriptor holds.
};

uint32_t PeerDisplays(const MiniportDeviceExtension& ext) { return ext.Peer ? ext.Peer->ViewDisplays : 0; }

// A Pellham board has more outputs than connectors, and reports only those in use.
bool IsHidden(const MiniportDeviceExtension& ext, uint32_t displays, uint32_t peerDisplays) {
  return ext.Has(MP_FLAG_PELLHAM_BOARD) && (displays & (ext.ViewDisplays | peerDisplays)) == 0;
}

// With multi-monitor enumeration off, only the first display that is evidently there is reported.
VP_STATUS Report(MiniportDeviceExtension& ext, const ChildReport& report, ChildId id, uint32_t displays, bool hasEdid) {
  report.type = Monitor;
  report.uid = id.value();
  ext.DisplaysPoweredOn |= displays;
  if (!ext.Disabled(feature::DisableMultiMonEnum)) return VIDEO_ENUM_MORE_DEVICES;
  // A display counts as there if its EDID was read or this view shows it. Once one has been
  // reported, the rest are refused until the enumeration ends and the mark is cleared.
  if (ext.OneChildReported || !(hasEdid || (displays & ext.ViewDisplays))) return VIDEO_ENUM_INVALID_DEVICE;
  ext.OneChildReported = true;
  return VIDEO_ENUM_MORE_DEVICES;
}

VP_STATUS DescribeFirmwareChild(MiniportDeviceExtension& ext, ChildId id, const ChildReport& report) {
  const uint32_t displays = id.Class() ? ext.DisplaysOf(*id.Class()) : 0;
  if (displays == 0 || IsHidden(ext, displays, PeerDisplays(ext))) return VIDEO_ENUM_INVALID_DEVICE;
  ext.AcpiChildDisplays |= displays;
  // A class can cover several displays, and the EDID is read from the lowest: for the vector
  // 0b0110, countr_zero gives display 1. An empty vector would give 32, but has been turned away
  // above.
  report.length = VoxReadDisplayEdid(ext.Vox(), std::countr_zero(displays), report.descriptor);
  return Report(ext, report, id, displays, report.length != 0);
}

VP_STATUS DescribeDisplay(MiniportDeviceExtension& ext, uint32_t display, const ChildReport& report) {
  const uint32_t bit = 1u << display;
  // The other function of a dual-function board reports its own displays.
  const uint32_t peerDisplays = ext.Has(MP_FLAG_MULTIFUNCTION) ? 0 : PeerDisplays(ext);
  if ((ext.AcpiChildDisplays & bit) || IsHidden(ext, bit, peerDisplays)) return VIDEO_ENUM_INVALID_DEVICE;
  const ChildId id = MpMakeChildUid(ext, display);
  report.length = VoxReadDisplayEdid(ext.Vox(), display, report.descriptor);
  const bool hasEdid = report.length != 0;
  return Report(ext, report, hasEdid ? id.WithEdid() : id, bit, hasEdid);
}

VP_STATUS DescribeChild(MiniportDeviceExtension& ext, const VIDEO_CHILD_ENUM_INFO& child, const ChildReport& report) {
  if (child.ChildIndex == kFirmwareChildIndex) return DescribeFirmwareChild(ext, ChildId(child.ACPIHwId), report);
  // Index 0 is the firmware's, so displays are shifted by one: with a DisplayCount of 4, indices 1
  // to 4 stand for displays 0 to 3, and 5 and up go to MM.
  if (child.ChildIndex <= ext.DisplayCount) return DescribeDisplay(ext, child.ChildIndex - 1, report);
  if (!ext.MmState.getChildDescriptor || ext.Has(MP_FLAG_SECONDARY_FUNCTION)) return VIDEO_ENUM_NO_MORE_DEVICES;
  return ext.MmState.getChildDescriptor(ext.MmInstance, child, report.type, report.descriptor.data(), report.uid);
}

}  // namespace

std::optional<DisplayClass> ChildId::Class() const {
  for (const auto& [name, displayClass] : kFirmwareNames) {
    if (name == value_) return displayClass;
  }
  return std::nullopt;
}

bool ChildId::NamesCaptureChip() const { return std::ranges::count(kCaptureChipIds, value_) != 0; }

std::optional<uint32_t> ChildId::Displays(const MiniportDeviceExtension& ext) const {
  if (const std::optional<DisplayClass> displayClass = Class()) return ext.DisplaysOf(*displayClass);
  return NamesDisplay() ? std::optional(1u << Display()) : std::nullopt;
}

// The view in the uid is 1 if this is view 1 or, once the pair is configured, if the peer shows
// the display. Display 3 on view 1 gives 0x10000013, and WithEdid makes that 0x10000093, so the
// uid changes once an EDID can be read.
ChildId MpMakeChildUid(const MiniportDeviceExtension& ext, uint32_t display) {
  const bool onPeer = ext.SharedState->flags.Has(SharedFlag::kPairConfigured) && (PeerDisplays(ext) & 1u << display);
  return ChildId::OfDisplay(display, ext.ViewIndex == 1 || onPeer);
}

bool MpIsChildActive(const MiniportDeviceExtension& ext, ChildId id) {
  return (id.Displays(ext).value_or(0) & (ext.ChildOverride ? ext.ChildDisplays : ext.ViewDisplays)) != 0;
}

void MpRefreshChildDevices(MiniportDeviceExtension& ext) {
  ext.ViewDisplays = VoxGetViewDisplays(ext.Vox(), ext.ViewIndex);
  // The peer's vector must be current before the enumeration, because hidden displays and uids are
  // worked out from both. A view that is off counts as showing nothing.
  if (MiniportDeviceExtension* peer = ext.Peer) {
    peer->ViewDisplays = peer->ViewEnabled() ? VoxGetViewDisplays(ext.Vox(), peer->ViewIndex) : 0;
  }
  VideoPortEnumerateChildren(&ext, nullptr);
  if (ext.Peer && ext.Has(MP_FLAG_MULTIFUNCTION)) VideoPortEnumerateChildren(ext.Peer, nullptr);
}

// The reserved last argument carries the length of what the descriptor holds: a monitor's EDID is only as long as the
// blocks that were read, whatever room the system gives it.
VP_STATUS HwGetVideoChildDescriptor(void* extension, VIDEO_CHILD_ENUM_INFO* child, VIDEO_CHILD_TYPE* type,
                                    UCHAR* descriptor, ULONG* uid, ULONG* length) {
  MiniportDeviceExtension& ext = ExtensionOf(extension);
  // Starts as the whole buffer, and stays so for MM's children, since only the display paths set a
  // length.
  ULONG filled = child->ChildDescriptorSize;
  const VP_STATUS answer = DescribeChild(ext, *child, {*type, {descriptor, child->ChildDescriptorSize}, *uid, filled});
  if (length != nullptr) *length = filled;
  if (answer == VIDEO_ENUM_NO_MORE_DEVICES) ext.OneChildReported = false;
  return answer;
}

}  // namespace zrv::mini
