// A display driver that has been enabled, and a device of it in one mode.
#pragma once

#include <winddi.h>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/desktop_mode.h"
#include "platform/win32/engine/region.h"

namespace sim {

// One view of an adapter, as the video port offers it. Its address is the driver's handle for it.
struct VideoDevice {
  using IoControl =
      std::function<DWORD(DWORD code, void* input, DWORD inputSize, void* output, DWORD outputSize, DWORD& returned)>;

  std::string description;
  std::string registryKey;  // Below HKEY_LOCAL_MACHINE.
  IoControl ioControl;
};

class DisplayDriver {
 public:
  using Entry = decltype(DrvEnableDriver);

  // Throws LoadError when the driver refuses, or lacks a function that the engine needs.
  explicit DisplayDriver(Entry& entry);
  DisplayDriver(const DisplayDriver&) = delete;
  DisplayDriver& operator=(const DisplayDriver&) = delete;
  ~DisplayDriver();

  template <typename Function>
  Function Get(ULONG index) const {
    return reinterpret_cast<Function>(functions_[index]);
  }

  std::vector<DEVMODEW> Modes(VideoDevice& device) const;

 private:
  std::array<PFN, INDEX_LAST> functions_{};
};

// What an HSURF points to.
struct DriverSurface {
  SURFOBJ object{};
  FLONG hooks = 0;
};

class PhysicalDevice {
 public:
  // Null when the driver refuses the mode or its surface.
  static std::unique_ptr<PhysicalDevice> Enable(const DisplayDriver& driver, VideoDevice& device, DEVMODEW mode);

  PhysicalDevice(const PhysicalDevice&) = delete;
  PhysicalDevice& operator=(const PhysicalDevice&) = delete;
  ~PhysicalDevice();

  DHPDEV Handle() const { return pdev_; }
  SURFOBJ& SurfaceObject() const { return surface_->object; }
  const DesktopMode& Mode() const { return mode_; }

  bool AssertMode(bool enable);
  int Escape(ULONG code, std::span<const char> input, std::span<char> output);
  // The region is in the surface's coordinates.
  void Fill(const Region& region, COLORREF color);

 private:
  PhysicalDevice(const DisplayDriver& driver, DHPDEV pdev, const DesktopMode& mode)
      : driver_(driver), pdev_(pdev), mode_(mode) {}

  const DisplayDriver& driver_;
  DHPDEV pdev_;
  DesktopMode mode_;
  DriverSurface* surface_ = nullptr;
};

DesktopMode ModeOf(const DEVMODEW& mode);

}  // namespace sim
