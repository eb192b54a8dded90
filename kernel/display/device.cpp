/*
 * Takes a display device up and down through one ordered table of steps, with enabledSteps
 * recording how many are in force. DrvEnablePDEV only picks a mode and makes the Device;
 * DrvEnableSurface then runs the whole table and DrvDisableSurface undoes it. DrvAssertMode goes
 * back only as far as the steps that need no hardware, so the adapter and the surface survive
 * while another mode is shown. DrvCompletePDEV must come before the surface is enabled, because
 * the last step passes engineDevice on.
 */
#include "kernel/display/device.h"

#include <ntddvdeo.h>

#include <algorithm>

#include "common/ioctl_codes.h"
#include "kernel/display/escapes/vox_packets.h"
#include "kernel/display/modes.h"

namespace zrv::disp {
namespace {

ULONG BitmapFormat(const VoxModeRecord& mode) {
  // Depths of 15 and 16 bits share the 16-bit format, and anything deeper gets 32.
  return mode.bitsPerPixel == 8 ? BMF_8BPP : mode.bitsPerPixel <= 16 ? BMF_16BPP : BMF_32BPP;
}

bool RegisterEscapeBuffer(Device& device) { return DdRegisterEscapeBuffer(device.miniport); }

bool AcquireAdapter(Device& device) {
  device.adapter = Adapter::Acquire(device.miniport, device.record);
  return device.adapter != nullptr;
}

void ReleaseAdapter(Device& device) { std::exchange(device.adapter, nullptr)->Release(); }

bool CreateSurface(Device& device) {
  const SIZEL size = {static_cast<LONG>(device.mode.width), static_cast<LONG>(device.mode.height)};
  device.surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&device), size, BitmapFormat(device.mode));
  return device.surface != nullptr;
}

void DeleteSurface(Device& device) { EngDeleteSurface(std::exchange(device.surface, nullptr)); }

bool AllocatePrimary(Device& device) { return device.GetView().AllocatePrimary(device.mode); }

void FreePrimary(Device& device) { device.GetView().FreePrimary(); }

bool SetMode(Device& device) {
  View& view = device.GetView();
  const Block& primary = view.Primary();
  // Cleared before the mode is set, so that the screen does not show what the memory held before.
  std::ranges::fill_n(primary.memory.KernelAddress(), primary.layout.bytes, std::byte{});

  // The pitch goes from bytes to pixels: 4096 bytes at 32 bits give 1024. Rounding up makes 15
  // bits count as 2 bytes, not 1.
  const uint32_t pitch = primary.layout.pitch / DivideRoundingUp(device.mode.bitsPerPixel, 8);
  view.controllers = DdSetMode(device.miniport, {device.mode, primary.memory.Offset(), pitch});
  return view.controllers != 0;
}

void ResetMode(Device& device) { device.miniport.Send(IOCTL_VIDEO_RESET_DEVICE); }

bool LoadPalette(Device& device) { return device.mode.bitsPerPixel != 8 || DdLoadDefaultPalette(device.miniport); }

bool StartEngine(Device& device) {
  device.adapter->AddActiveView();
  return true;
}

void StopEngine(Device& device) { device.adapter->RemoveActiveView(); }

// The graphics engine draws into the primary surface itself, after asking the driver to synchronise.
bool PublishPrimary(Device& device) {
  // This runs again whenever the mode comes back, since the primary was freed meanwhile and its
  // address may differ.
  const Block& primary = device.GetView().Primary();
  return EngModifySurface(device.surface, device.engineDevice, HOOK_SYNCHRONIZE, MS_NOTSYSTEMMEMORY,
                          reinterpret_cast<DHSURF>(&device), primary.memory.KernelAddress(),
                          static_cast<LONG>(primary.layout.pitch), nullptr);
}

struct Step {
  bool (*enable)(Device&);
  void (*disable)(Device&);  // Null when there is nothing to undo.
};

// Undoing runs from the bottom up, so the engine stops before the mode is reset, and the primary
// is freed only after that.
constexpr Step kSteps[] = {
    {RegisterEscapeBuffer, nullptr},
    {AcquireAdapter, ReleaseAdapter},
    {CreateSurface, DeleteSurface},
    // From here on the device owns the hardware, which it gives up while another mode is shown.
    {AllocatePrimary, FreePrimary},
    {SetMode, ResetMode},
    {LoadPalette, nullptr},
    {StartEngine, StopEngine},
    {PublishPrimary, nullptr},
};
// This is 3, the number of steps before AllocatePrimary, and it follows when the table changes.
constexpr size_t kStepsWithoutHardware = std::ranges::find(kSteps, &AllocatePrimary, &Step::enable) - kSteps;

void DisableDownTo(Device& device, size_t steps) {
  while (device.enabledSteps > steps) {
    if (const auto disable = kSteps[--device.enabledSteps].disable) disable(device);
  }
}

// A step that fails leaves the device as this call found it.
bool EnableAll(Device& device) {
  // This is 0 for a new surface and 3 when a mode returns. If SetMode fails in the latter case the
  // count stands at 4, so only FreePrimary runs and the count is 3 again.
  const size_t before = device.enabledSteps;
  while (device.enabledSteps < std::size(kSteps) && kSteps[device.enabledSteps].enable(device)) ++device.enabledSteps;
  if (device.IsShowing()) return true;
  DisableDownTo(device, before);
  return false;
}

}  // namespace

bool Device::IsShowing() const { return enabledSteps == std::size(kSteps); }

DHPDEV DrvEnablePDEV(DEVMODEW* mode, LPWSTR, ULONG, HSURF*, ULONG capsSize, GDIINFO* caps, ULONG infoSize,
                     DEVINFO* info, HDEV, LPWSTR, HANDLE miniportHandle) {
  if (capsSize < sizeof *caps || infoSize < sizeof *info) return nullptr;
  const Miniport miniport(miniportHandle);
  AdapterRecord record;
  // An adapter has two views, so only index 0 or 1 passes.
  if (!miniport.Exchange(IOCTL_ZRV_GET_ADAPTER_RECORD, record, record) || record.ViewIndex >= kMaxViews) return nullptr;
  const auto selected = DdSelectMode(miniport, *mode);
  if (!selected) return nullptr;

  *caps = {.ulHorzRes = selected->width,
           .ulVertRes = selected->height,
           .cBitsPixel = selected->bitsPerPixel,
           .cPlanes = 1,
           .ulVRefresh = selected->refresh};
  *info = {.iDitherFormat = BitmapFormat(*selected)};
  return reinterpret_cast<DHPDEV>(new Device{{}, miniport, record, *selected});
}

void DrvCompletePDEV(DHPDEV pdev, HDEV engineDevice) { Device::From(pdev).engineDevice = engineDevice; }

void DrvDisablePDEV(DHPDEV pdev) { delete &Device::From(pdev); }

HSURF DrvEnableSurface(DHPDEV pdev) {
  Device& device = Device::From(pdev);
  return EnableAll(device) ? device.surface : nullptr;
}

void DrvDisableSurface(DHPDEV pdev) { DisableDownTo(Device::From(pdev), 0); }

BOOL DrvAssertMode(DHPDEV pdev, BOOL enable) {
  if (enable) return EnableAll(Device::From(pdev));
  DisableDownTo(Device::From(pdev), kStepsWithoutHardware);
  return TRUE;
}

// The rectangle is ignored: the wait is for the whole ring, which all views of the adapter share.
void DrvSynchronize(DHPDEV pdev, RECTL*) { Device::From(pdev).adapter->ring.WaitForIdle(); }

}  // namespace zrv::disp
