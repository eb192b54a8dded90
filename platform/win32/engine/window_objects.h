// The windows that display drivers track, and the notices that they get. Guarded by the engine's lock.
#pragma once

#include <winddi.h>

#include <functional>
#include <list>
#include <optional>

#include "platform/win32/engine/region.h"

namespace sim {

struct WindowShape {
  RECT client{};
  Region visible;

  bool operator==(const WindowShape&) const = default;
};

struct WindowObject : WNDOBJ {
  HWND window;
  WNDOBJCHANGEPROC procedure;
  WindowShape shape = {};
  size_t nextRectangle = 0;  // Of the enumeration in progress.

  void Assign(WindowShape newShape);
};

class WindowObjects {
 public:
  // The object's present shape on its surface; nothing if the window or the surface is going.
  using ShapeSource = std::function<std::optional<WindowShape>(const WindowObject&)>;

  // Null if the procedure tracks the window on this surface already.
  WindowObject* Create(SURFOBJ& surface, HWND window, WNDOBJCHANGEPROC procedure, WindowShape shape);
  void Delete(const WNDOBJ* object);

  void Update(const ShapeSource& shapeOf);

 private:
  std::list<WindowObject> objects_;
};

}  // namespace sim
