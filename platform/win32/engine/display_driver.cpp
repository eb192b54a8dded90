#include "platform/win32/engine/display_driver.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/machine/module.h"
#include "platform/machine/registry.h"

namespace sim {
namespace {

constexpr std::array kRequiredFunctions = {INDEX_DrvEnablePDEV,    INDEX_DrvCompletePDEV,   INDEX_DrvDisablePDEV,
                                           INDEX_DrvEnableSurface, INDEX_DrvDisableSurface, INDEX_DrvAssertMode,
                                           INDEX_DrvGetModes};

uint32_t PackPixel(COLORREF color, uint32_t bitsPerPixel) {
  const uint32_t red = color & 0xFF, green = color >> 8 & 0xFF, blue = color >> 16 & 0xFF;
  switch (bitsPerPixel) {
    case 8: return red >> 5 << 5 | green >> 5 << 2 | blue >> 6;
    case 15: return red >> 3 << 10 | green >> 3 << 5 | blue >> 3;
    case 16: return red >> 3 << 11 | green >> 2 << 5 | blue >> 3;
    default: return red << 16 | green << 8 | blue;
  }
}

}  // namespace

DesktopMode ModeOf(const DEVMODEW& mode) {
  return {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, mode.dmDisplayFrequency};
}

DisplayDriver::DisplayDriver(Entry& entry) {
  DRVENABLEDATA data{};
  if (!entry(DDI_DRIVER_VERSION_NT5, sizeof data, &data)) throw LoadError("the display driver refused to start");
  for (const DRVFN& function : std::span(data.pdrvfn, data.c)) {
    if (function.iFunc < functions_.size()) functions_[function.iFunc] = function.pfn;
  }
  if (std::ranges::any_of(kRequiredFunctions, [this](ULONG index) { return functions_[index] == nullptr; })) {
    throw LoadError("the display driver lacks a required function");
  }
}

DisplayDriver::~DisplayDriver() {
  if (const auto disable = Get<PFN_DrvDisableDriver>(INDEX_DrvDisableDriver)) disable();
}

std::vector<DEVMODEW> DisplayDriver::Modes(VideoDevice& device) const {
  const auto getModes = Get<PFN_DrvGetModes>(INDEX_DrvGetModes);
  const ULONG needed = getModes(&device, 0, nullptr);
  std::vector<DEVMODEW> modes(needed / sizeof(DEVMODEW));
  if (!modes.empty()) modes.resize(std::min(needed, getModes(&device, needed, modes.data())) / sizeof(DEVMODEW));
  return modes;
}

std::unique_ptr<PhysicalDevice> PhysicalDevice::Enable(const DisplayDriver& driver, VideoDevice& device,
                                                       DEVMODEW mode) {
  const auto handle = reinterpret_cast<HDEV>(&device);
  std::u16string name = Widen(device.description);
  GDIINFO caps{};
  DEVINFO info{};
  const DHPDEV pdev = driver.Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
      &mode, nullptr, 0, nullptr, sizeof caps, &caps, sizeof info, &info, handle, name.data(), &device);
  if (pdev == nullptr) return nullptr;

  std::unique_ptr<PhysicalDevice> result(new PhysicalDevice(driver, pdev, ModeOf(mode)));
  driver.Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev, handle);
  result->surface_ = reinterpret_cast<DriverSurface*>(driver.Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev));
  if (result->surface_ == nullptr) return nullptr;
  result->surface_->object.dhpdev = pdev;
  return result;
}

PhysicalDevice::~PhysicalDevice() {
  if (surface_ != nullptr) driver_.Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev_);
  driver_.Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev_);
}

bool PhysicalDevice::AssertMode(bool enable) {
  return driver_.Get<PFN_DrvAssertMode>(INDEX_DrvAssertMode)(pdev_, enable);
}

int PhysicalDevice::Escape(ULONG code, std::span<const char> input, std::span<char> output) {
  const auto escape = driver_.Get<PFN_DrvEscape>(INDEX_DrvEscape);
  if (escape == nullptr) return 0;
  // The driver gets a copy, which it may change, and which the caller can neither change nor overlap with the output.
  // The kernel copies a request of the usual size onto its stack, and takes memory only for a larger one.
  constexpr size_t kStackCopyBytes = 512;
  alignas(std::max_align_t) std::array<char, kStackCopyBytes> onStack;
  std::vector<char> onHeap;
  char* copy = onStack.data();
  if (input.size() > onStack.size()) {
    onHeap.resize(input.size());
    copy = onHeap.data();
  }
  if (!input.empty()) std::memcpy(copy, input.data(), input.size());
  return static_cast<int>(escape(&surface_->object, code, static_cast<ULONG>(input.size()),
                                 input.empty() ? nullptr : copy, static_cast<ULONG>(output.size()), output.data()));
}

void PhysicalDevice::Fill(const Region& region, COLORREF color) {
  const SURFOBJ& surface = surface_->object;
  const Region clipped = region & Region({0, 0, surface.sizlBitmap.cx, surface.sizlBitmap.cy});
  if (clipped.IsEmpty() || surface.pvScan0 == nullptr) return;

  RECT bounds = clipped.Bounds();
  const auto synchronize = driver_.Get<PFN_DrvSynchronize>(INDEX_DrvSynchronize);
  if ((surface_->hooks & HOOK_SYNCHRONIZE) != 0 && synchronize != nullptr) synchronize(pdev_, &bounds);

  const uint32_t pixel = PackPixel(color, mode_.bitsPerPixel);
  const size_t pixelSize = (mode_.bitsPerPixel + 7) / 8;
  std::vector<std::byte> row(Width(bounds) * pixelSize);
  for (size_t offset = 0; offset < row.size(); offset += pixelSize) std::memcpy(&row[offset], &pixel, pixelSize);

  for (const RECT& rect : clipped.Rectangles()) {
    for (LONG y = rect.top; y < rect.bottom; ++y) {
      std::byte* line = static_cast<std::byte*>(surface.pvScan0) + ptrdiff_t{y} * surface.lDelta;
      std::memcpy(line + rect.left * pixelSize, row.data(), Width(rect) * pixelSize);
    }
  }
}

}  // namespace sim
