// The graphics engine: it runs the display driver, knows the displays, and paints in solid colours.
#pragma once

#include <winddi.h>

#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>

#include "platform/machine/module.h"
#include "platform/win32/engine/display_driver.h"
#include "platform/win32/engine/window_objects.h"

namespace sim {

// A display that is part of the desktop. Display 0 is the first, and its corner is the origin of the screen unless it
// was given another place; it is never detached.
struct DesktopMonitor {
  size_t display;
  RECT area;
  DesktopMode mode;
};

// "\\.\DISPLAY1" for display 0.
std::string DisplayName(size_t display);

class GraphicsEngine {
 public:
  using Lock = std::unique_lock<std::recursive_mutex>;
  using ShapeOfWindow = std::function<std::optional<WindowShape>(HWND)>;

  struct EscapeCall {
    ULONG code;
    std::span<const char> input;
    std::span<char> output;
  };
  // Stands between programs and the driver: answers the escape itself, or has `deliver` take it to the driver.
  using EscapeFilter = std::function<int(const EscapeCall& call, const std::function<int()>& deliver)>;

  // Held around every call into the driver.
  [[nodiscard]] Lock Acquire() { return Lock(mutex_); }

  // Both throw LoadError.
  void LoadDriver(const std::string& module);
  void StartDriver(DisplayDriver::Entry& entry);
  // A display is outside the desktop until it is given a mode.
  void AddDisplay(VideoDevice device);
  // Stops the driver, and reports what it has not given back.
  void ShutDown();

  size_t DisplayCount() const { return displays_.size(); }
  const VideoDevice& Device(size_t display) const { return displays_[display].device; }
  // Null names the primary display.
  std::optional<size_t> FindDisplay(const char* name) const;
  std::vector<DesktopMonitor> Monitors();
  std::optional<DesktopMonitor> MonitorOf(size_t display);
  bool Shows(size_t display);
  // The shown display that has the most of `rect`, or else lies nearest to it (the first of equals), and how close
  // it is: the area in common, or the gap as a negative number.
  struct Nearest {
    size_t display;
    int64_t closeness;
  };
  std::optional<Nearest> NearestDisplay(const RECT& rect);
  Region Screen();

  std::vector<DesktopMode> Modes(size_t display);
  // Both answer a DISP_CHANGE code. A second display without an origin lies to the right of the first.
  LONG SetMode(size_t display, const DesktopMode& mode, std::optional<POINT> origin);
  LONG Detach(size_t display);

  // Empty, with nothing delivered, when the display is not shown.
  std::optional<int> Escape(size_t display, const EscapeCall& call);
  void FilterEscapes(EscapeFilter filter);

  // These take screen coordinates.
  void Fill(const Region& region, COLORREF color);
  void UpdateWindowObjects(const ShapeOfWindow& shapeOf);
  WindowObject* CreateWindowObject(SURFOBJ& surface, HWND window, WNDOBJCHANGEPROC procedure, const WindowShape& shape);
  void DeleteWindowObject(const WNDOBJ* object);

  DRIVEROBJ& CreateDriverObject(const DRIVEROBJ& object);
  bool DeleteDriverObject(const DRIVEROBJ* object, bool callProcedure);
  void OnProcessEnd(DWORD process);

  // The ledger of memory, surfaces and semaphores that the driver holds. A block of memory is described by its size
  // and tag, put into words only if it leaks: the driver takes and gives back blocks for every command buffer.
  void* Lend(std::shared_ptr<void> resource, const char* description);
  void* LendMemory(std::shared_ptr<void> memory, uint32_t size, uint32_t tag);
  bool TakeBack(void* resource);
  // The bytes of memory that the driver holds now.
  size_t LentBytes();

 private:
  struct Display {
    VideoDevice device;
    std::optional<POINT> origin = {};
    std::unique_ptr<PhysicalDevice> active = {};
  };

  struct DriverObject : DRIVEROBJ {
    DWORD process;
  };

  // On the screen; the lock is held.
  std::optional<RECT> AreaOf(size_t display) const;

  struct Loan {
    std::string Describe() const;

    std::shared_ptr<void> resource;
    const char* description = nullptr;  // Or, for memory, none.
    uint32_t size = 0;
    uint32_t tag = 0;
  };

  bool SwitchMode(size_t display, const DEVMODEW& mode);
  bool SwitchDualView(size_t display, bool attach);
  void Retire(std::unique_ptr<PhysicalDevice> device);
  WindowShape OnSurface(const SURFOBJ& surface, const WindowShape& shape);

  std::recursive_mutex mutex_;
  std::optional<Module> module_;
  std::optional<DisplayDriver> driver_;
  std::deque<Display> displays_;
  WindowObjects windowObjects_;
  std::list<DriverObject> driverObjects_;
  std::map<void*, Loan> loans_;
  EscapeFilter escapeFilter_;
};

}  // namespace sim
