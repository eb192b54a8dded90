/*
 * Finds the companion chip on the AGP bus, maps its ranges and later links the two chips through
 * their GPIO pins. MpSetUpSecondChip runs the search, the mapping and the ordering in turn, each
 * step using what the one before left at index 1 of the per-chip arrays; a failure sets
 * DisableSolstra, which UsesSecondChip reads from then on. Initialisation and joining come after
 * that, as both use the second chip's registers. Which chip leads is decided separately, by
 * MpLeadingChip.
 */
#include "kernel/miniport/core/chip_pair.h"

#include <utility>

#include "common/boards.h"
#include "kernel/miniport/bran/bran.h"
#include "kernel/miniport/core/apertures.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/event_log.h"
#include "kernel/miniport/core/pci.h"
#include "kernel/miniport/core/registers.h"

namespace zrv::mini {
namespace {

using namespace core_reg;

constexpr uint32_t kSlotsToSearch = 8;
// Keeps the address in units of 32 MB and drops the flag bits below: 0xD8000008 becomes
// 0xD8000000.
constexpr uint32_t kFrameBufferMask = 0xFE000000;
constexpr uint32_t kRegisterMask = 0xFFFF0000;
constexpr uint32_t kFrameBufferShift = 64 * kMegabyte;

uint32_t FrameBufferBase(const PCI_COMMON_HEADER& header) { return header.BaseAddresses[0] & kFrameBufferMask; }
uint32_t RegisterBase(const PCI_COMMON_HEADER& header) { return header.BaseAddresses[2] & kRegisterMask; }

bool IsCompanion(const PCI_COMMON_HEADER& own, const PCI_COMMON_HEADER& other) {
  // The search can come across the chip itself; its equal register base rules it out.
  return other.VendorID == kPciVendorId && IsChipPair(own.DeviceID, other.DeviceID) &&
         RegisterBase(other) != RegisterBase(own);
}

bool AdoptCompanion(MiniportDeviceExtension& ext, const PciFunction& chip, const PCI_COMMON_HEADER& header) {
  const bool decoding = chip.Write<USHORT>(pci::kCommand, header.Command | PCI_ENABLE_MEMORY_SPACE);
  uint32_t frameBuffer = FrameBufferBase(header);
  // Some firmware gives both chips the same frame-buffer address.
  if (frameBuffer == ext.FrameBufferPhysical[0]) {
    // Moves the companion 64 MB down, from 0xE0000000 to 0xDC000000 for example, and writes the
    // new base to the chip before it is recorded.
    frameBuffer -= kFrameBufferShift;
    if (!chip.Write(pci::kFirstBaseAddress, frameBuffer)) return false;
  }
  ext.FrameBufferPhysical[1] = frameBuffer;
  ext.RegisterPhysical[1] = RegisterBase(header);
  return decoding;
}

bool MpFindSecondChip(MiniportDeviceExtension& ext) {
  const std::optional<PCI_COMMON_HEADER> own = PciFunction(ext).Header();
  for (uint32_t slot = 0; own && slot < kSlotsToSearch; ++slot) {
    const PciFunction candidate(pci::kAgpBus, slot);
    const std::optional<PCI_COMMON_HEADER> header = candidate.Header();
    // The first match decides: if it cannot be adopted, the later slots are not tried.
    if (header && IsCompanion(*own, *header)) return AdoptCompanion(ext, candidate, *header);
  }
  return false;
}

bool MpMapSecondChip(MiniportDeviceExtension& ext) {
  ext.FrameBuffer[1] = MpMapRange(ext, ext.FrameBufferPhysical[1], ext.FrameBufferLength / 2, MpFrameBufferSpace(ext));
  if (!ext.FrameBuffer[1]) {
    MpLogError(ext, log_entry::kFrameBufferUnmapped);
    return false;
  }
  ext.Registers[1] = RegisterAperture(MpMapRange(ext, ext.RegisterPhysical[1], ext.RegisterLength));
  if (!ext.Registers[1]) MpLogError(ext, log_entry::kRegistersUnmapped);
  return static_cast<bool>(ext.Registers[1]);
}

// On a Pellham board the system may have bound us to the companion.
void MpOrderChips(MiniportDeviceExtension& ext) {
  if (!ext.Has(MP_FLAG_PELLHAM_BOARD) || !MpIsPrimaryChip(ext.Registers[1])) return;
  const auto swapChips = [](auto&... pairs) { (std::swap(pairs[0], pairs[1]), ...); };
  swapChips(ext.FrameBufferPhysical, ext.FrameBuffer, ext.RegisterPhysical, ext.Registers);
  // What is now the first chip's range was mapped by MpMapSecondChip, which maps only half of
  // FrameBufferLength, so the recorded length must shrink with the swap.
  ext.MappedFrameBufferLength = ext.FrameBufferLength / 2;
}

}  // namespace

void MpSetUpSecondChip(MiniportDeviceExtension& ext) {
  if (ext.Has(MP_FLAG_SOLSTRA_BOARD) && MpFindSecondChip(ext) && MpMapSecondChip(ext)) {
    MpOrderChips(ext);
  } else {
    ext.FeatureDisable.Set(feature::DisableSolstra);
  }
}

bool MpInitializeSecondChip(MiniportDeviceExtension& ext) {
  // BRAN's one instance must go on describing the first chip, whose engine it resets and whose state it saves.
  BranInstance bran = *ext.BranInstance;
  auto location = static_cast<uint32_t>(ext.FrameBufferPhysical[1]);
  return BranInitializeChip(bran, ext.Registers[1], location) == BranStatus::kSuccess;
}

uint32_t MpLeadingChip(const MiniportDeviceExtension& ext) {
  return ext.UsesSecondChip() && ext.Disabled(feature::DisableSolstraAgpOnPrimary) ? 1 : 0;
}

void MpSetupChipPairRegisters(RegisterAperture leader, RegisterAperture follower) {
  for (RegisterAperture chip : {leader, follower}) {
    chip.SetBits(pad_gpio::kSelect, pad_gpio::kLinkPins);
    chip.Modify(pad_gpio::kDrive, pad_gpio::kLinkPins, pad_gpio::kLinkOutputPins);
    chip.SetBits(media_gpio::kSelect, media_gpio::kAuxPins);
    chip.ClearBits(media_gpio::kDrive, media_gpio::kAuxPins);
  }
  // Both chips have the same pin directions by now; these levels set leader and follower apart.
  leader.Write(pad_gpio::kValue, pad_gpio::kLinkLeads);
  follower.Write(pad_gpio::kValue, pad_gpio::kLinkFollows);
}

// Writes to both chips, so it needs both register apertures mapped and belongs only where
// UsesSecondChip holds. A leader of 0 makes chip 1 the follower, and the other way round.
void MpJoinChipsAfterModeSet(MiniportDeviceExtension& ext) {
  // The DACs need no calibration of their own, but the switch tells the display driver that its time has passed.
  if (ext.Disabled(feature::DisableDacRecalibration)) ext.FeatureDisable.Set(feature::DisableDacCalibration);
  const uint32_t leader = MpLeadingChip(ext);
  MpSetupChipPairRegisters(ext.Registers[leader], ext.Registers[1 - leader]);
}

}  // namespace zrv::mini
