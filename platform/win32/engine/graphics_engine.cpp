#include "platform/win32/engine/graphics_engine.h"

#include <ntddvdeo.h>

#include <algorithm>

#include "platform/win32/handles.h"

namespace sim {
namespace {

constexpr int kEscapeNotDelivered = -1;

}  // namespace

std::string DisplayName(size_t display) { return R"(\\.\DISPLAY)" + std::to_string(display + 1); }

void GraphicsEngine::LoadDriver(const std::string& module) {
  auto* entry = module_.emplace(module).Find<DisplayDriver::Entry>("DrvEnableDriver");
  if (entry == nullptr) throw LoadError(module + " is not a display driver");
  StartDriver(*entry);
}

void GraphicsEngine::StartDriver(DisplayDriver::Entry& entry) { driver_.emplace(entry); }

void GraphicsEngine::AddDisplay(VideoDevice device) { displays_.push_back({std::move(device)}); }

void GraphicsEngine::ShutDown() {
  const Lock lock = Acquire();
  while (!driverObjects_.empty()) OnProcessEnd(driverObjects_.front().process);
  for (size_t display = displays_.size(); display-- > 0;) {
    if (!displays_[display].active) continue;
    displays_[display].active->AssertMode(false);
    Retire(std::move(displays_[display].active));
  }
  driver_.reset();
  displays_.clear();
  for (const auto& [address, loan] : std::exchange(loans_, {})) {
    Machine::Current().report().AddLeak(loan.Describe() + " of the display driver");
  }
  module_.reset();
}

std::optional<size_t> GraphicsEngine::FindDisplay(const char* name) const {
  for (size_t display = 0; display < displays_.size(); ++display) {
    if (name == nullptr || SameName(name, DisplayName(display))) return display;
  }
  return std::nullopt;
}

std::optional<RECT> GraphicsEngine::AreaOf(size_t display) const {
  if (display >= displays_.size() || !displays_[display].active) return std::nullopt;
  const DesktopMode& mode = displays_[display].active->Mode();
  POINT origin = displays_[display].origin.value_or(POINT{});
  if (display != 0 && !displays_[display].origin) {
    const std::optional<RECT> primary = AreaOf(0);
    origin = {primary ? primary->right : 0, 0};
  }
  const RECT area = {0, 0, static_cast<LONG>(mode.width), static_cast<LONG>(mode.height)};
  return Moved(area, origin.x, origin.y);
}

std::optional<DesktopMonitor> GraphicsEngine::MonitorOf(size_t display) {
  const Lock lock = Acquire();
  const std::optional<RECT> area = AreaOf(display);
  if (!area) return std::nullopt;
  return DesktopMonitor{display, *area, displays_[display].active->Mode()};
}

bool GraphicsEngine::Shows(size_t display) {
  const Lock lock = Acquire();
  return display < displays_.size() && displays_[display].active;
}

std::optional<GraphicsEngine::Nearest> GraphicsEngine::NearestDisplay(const RECT& rect) {
  const Lock lock = Acquire();
  std::optional<Nearest> nearest;
  for (size_t display = 0; display < displays_.size(); ++display) {
    const std::optional<RECT> area = AreaOf(display);
    if (!area) continue;
    const int64_t across = int64_t{std::min(area->right, rect.right)} - std::max(area->left, rect.left);
    const int64_t down = int64_t{std::min(area->bottom, rect.bottom)} - std::max(area->top, rect.top);
    const int64_t closeness =
        across > 0 && down > 0 ? across * down : std::min<int64_t>(across, 0) + std::min<int64_t>(down, 0);
    if (!nearest || closeness > nearest->closeness) nearest = Nearest{display, closeness};
  }
  return nearest;
}

std::vector<DesktopMonitor> GraphicsEngine::Monitors() {
  const Lock lock = Acquire();
  std::vector<DesktopMonitor> monitors;
  for (size_t display = 0; display < displays_.size(); ++display) {
    if (const auto monitor = MonitorOf(display)) monitors.push_back(*monitor);
  }
  return monitors;
}

Region GraphicsEngine::Screen() {
  Region screen;
  for (const DesktopMonitor& monitor : Monitors()) screen = screen | Region(monitor.area);
  return screen;
}

std::vector<DesktopMode> GraphicsEngine::Modes(size_t display) {
  const Lock lock = Acquire();
  std::vector<DesktopMode> modes;
  for (const DEVMODEW& mode : driver_->Modes(displays_.at(display).device)) modes.push_back(ModeOf(mode));
  return modes;
}

LONG GraphicsEngine::SetMode(size_t display, const DesktopMode& mode, std::optional<POINT> origin) {
  const Lock lock = Acquire();
  if (display >= displays_.size()) return DISP_CHANGE_BADPARAM;
  const bool attaching = !displays_[display].active;
  if (attaching && !SwitchDualView(display, true)) return DISP_CHANGE_FAILED;

  const std::vector<DEVMODEW> modes = driver_->Modes(displays_[display].device);
  const auto listed = std::ranges::find(modes, mode, ModeOf);
  if (listed == modes.end() || !SwitchMode(display, *listed)) {
    if (attaching) SwitchDualView(display, false);
    return listed == modes.end() ? DISP_CHANGE_BADMODE : DISP_CHANGE_FAILED;
  }
  if (origin) displays_[display].origin = origin;
  return DISP_CHANGE_SUCCESSFUL;
}

LONG GraphicsEngine::Detach(size_t display) {
  const Lock lock = Acquire();
  if (display == 0 || !MonitorOf(display)) return DISP_CHANGE_BADPARAM;
  // The miniport is told first, so that the reset which follows gives the view's controllers back.
  SwitchDualView(display, false);
  if (!displays_[display].active->AssertMode(false)) return DISP_CHANGE_FAILED;
  Retire(std::move(displays_[display].active));
  return DISP_CHANGE_SUCCESSFUL;
}

bool GraphicsEngine::SwitchMode(size_t display, const DEVMODEW& mode) {
  std::unique_ptr<PhysicalDevice>& active = displays_[display].active;
  if (active && !active->AssertMode(false)) return false;

  std::unique_ptr<PhysicalDevice> next = PhysicalDevice::Enable(*driver_, displays_[display].device, mode);
  if (!next) {
    if (active && !active->AssertMode(true))
      Machine::Current().report().AddFault("a display could not get its mode back");
    return false;
  }
  Retire(std::exchange(active, std::move(next)));
  return true;
}

// The miniport hears of a second view joining or leaving the desktop, since both views share its controllers. One that
// does not serve the request has no need to know.
bool GraphicsEngine::SwitchDualView(size_t display, bool attach) {
  if (display == 0) return true;
  ULONG attached = attach;
  DWORD returned = 0;
  const DWORD status = displays_[display].device.ioControl(IOCTL_VIDEO_SWITCH_DUALVIEW, &attached, sizeof attached,
                                                           nullptr, 0, returned);
  return status == NO_ERROR || status == ERROR_INVALID_FUNCTION;
}

void GraphicsEngine::Retire(std::unique_ptr<PhysicalDevice> device) {
  if (!device) return;
  windowObjects_.Update([&](const WindowObject& object) {
    return object.psoOwner == &device->SurfaceObject() ? std::nullopt : std::optional(object.shape);
  });
}

std::optional<int> GraphicsEngine::Escape(size_t display, const EscapeCall& call) {
  const Lock lock = Acquire();
  if (display >= displays_.size() || !displays_[display].active) return std::nullopt;
  // The system had no room to pass the escape on, and says so.
  if (Machine::Current().faults().ShouldFail(Service::kEscape)) {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return kEscapeNotDelivered;
  }
  const auto deliver = [&] { return displays_[display].active->Escape(call.code, call.input, call.output); };
  return escapeFilter_ ? escapeFilter_(call, deliver) : deliver();
}

void GraphicsEngine::FilterEscapes(EscapeFilter filter) {
  const Lock lock = Acquire();
  escapeFilter_ = std::move(filter);
}

void GraphicsEngine::Fill(const Region& region, COLORREF color) {
  const Lock lock = Acquire();
  for (const DesktopMonitor& monitor : Monitors()) {
    displays_[monitor.display].active->Fill(region.Moved(-monitor.area.left, -monitor.area.top), color);
  }
}

WindowShape GraphicsEngine::OnSurface(const SURFOBJ& surface, const WindowShape& shape) {
  for (const auto& [display, area, mode] : Monitors()) {
    if (&displays_[display].active->SurfaceObject() != &surface) continue;
    return {Moved(shape.client, -area.left, -area.top), (shape.visible & Region(area)).Moved(-area.left, -area.top)};
  }
  return {shape.client, {}};
}

void GraphicsEngine::UpdateWindowObjects(const ShapeOfWindow& shapeOf) {
  const Lock lock = Acquire();
  windowObjects_.Update([&](const WindowObject& object) {
    const std::optional<WindowShape> shape = shapeOf(object.window);
    return shape ? std::optional(OnSurface(*object.psoOwner, *shape)) : std::nullopt;
  });
}

WindowObject* GraphicsEngine::CreateWindowObject(SURFOBJ& surface, HWND window, WNDOBJCHANGEPROC procedure,
                                                 const WindowShape& shape) {
  const Lock lock = Acquire();
  return windowObjects_.Create(surface, window, procedure, OnSurface(surface, shape));
}

void GraphicsEngine::DeleteWindowObject(const WNDOBJ* object) {
  const Lock lock = Acquire();
  windowObjects_.Delete(object);
}

DRIVEROBJ& GraphicsEngine::CreateDriverObject(const DRIVEROBJ& object) {
  const Lock lock = Acquire();
  return driverObjects_.emplace_front(DriverObject{object, GetCurrentProcessId()});
}

bool GraphicsEngine::DeleteDriverObject(const DRIVEROBJ* object, bool callProcedure) {
  const Lock lock = Acquire();
  const auto found = std::ranges::find_if(driverObjects_, [object](const DRIVEROBJ& each) { return &each == object; });
  if (found == driverObjects_.end()) return false;
  DRIVEROBJ last = *found;
  driverObjects_.erase(found);

  for (Display& display : displays_) {
    if (reinterpret_cast<HDEV>(&display.device) == last.hdev && display.active) last.dhpdev = display.active->Handle();
  }
  return !callProcedure || last.pFreeProc(&last);
}

void GraphicsEngine::OnProcessEnd(DWORD process) {
  const Lock lock = Acquire();
  for (;;) {
    const auto object = std::ranges::find(driverObjects_, process, &DriverObject::process);
    if (object == driverObjects_.end()) return;
    DeleteDriverObject(&*object, true);
  }
}

void* GraphicsEngine::Lend(std::shared_ptr<void> resource, const char* description) {
  const Lock lock = Acquire();
  void* address = resource.get();
  loans_.emplace(address, Loan{.resource = std::move(resource), .description = description});
  return address;
}

void* GraphicsEngine::LendMemory(std::shared_ptr<void> memory, uint32_t size, uint32_t tag) {
  const Lock lock = Acquire();
  void* address = memory.get();
  loans_.emplace(address, Loan{.resource = std::move(memory), .size = size, .tag = tag});
  return address;
}

std::string GraphicsEngine::Loan::Describe() const {
  return description != nullptr ? description : std::to_string(size) + " bytes tagged " + Hex(tag);
}

size_t GraphicsEngine::LentBytes() {
  const Lock lock = Acquire();
  size_t bytes = 0;
  for (const auto& [address, loan] : loans_) bytes += loan.size;
  return bytes;
}

bool GraphicsEngine::TakeBack(void* resource) {
  const Lock lock = Acquire();
  if (loans_.erase(resource) != 0) return true;
  Machine::Current().report().AddFault("the display driver gave back something that it does not hold");
  return false;
}

}  // namespace sim
