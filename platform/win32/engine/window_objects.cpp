/*
 * Keeps the list of windows that a driver tracks and tells the driver's procedures when a shape
 * changes or a window goes. Update compares each object's stored shape with the present one,
 * stores the new one and then notifies. The WNDOBJ functions at the end are the driver's side:
 * they read the visible rectangles from the same objects, a buffer at a time.
 */
#include "platform/win32/engine/window_objects.h"

#include <algorithm>
#include <set>
#include <vector>

namespace sim {

// Keeps the public fields that the driver reads in step with the shape.
void WindowObject::Assign(WindowShape newShape) {
  shape = std::move(newShape);
  rclClient = shape.client;
  rclBounds = shape.visible.Bounds();
}

WindowObject* WindowObjects::Create(SURFOBJ& surface, HWND window, WNDOBJCHANGEPROC procedure, WindowShape shape) {
  const auto isSame = [&](const WindowObject& each) {
    return each.psoOwner == &surface && each.window == window && each.procedure == procedure;
  };
  if (std::ranges::any_of(objects_, isSame)) return nullptr;

  // A list never moves its elements, so the pointer returned stays good until the object is
  // deleted.
  WindowObject& object = objects_.emplace_back(WindowObject{{{}, nullptr, {}, &surface}, window, procedure});
  object.Assign(std::move(shape));
  return &object;
}

void WindowObjects::Delete(const WNDOBJ* object) {
  objects_.remove_if([object](const WindowObject& each) { return &each == object; });
}

void WindowObjects::Update(const ShapeSource& shapeOf) {
  // A procedure may delete any object, so each is looked for again when its turn comes.
  std::vector<WindowObject*> turns;
  for (WindowObject& object : objects_) turns.push_back(&object);

  std::set<WNDOBJCHANGEPROC> notified;
  for (WindowObject* object : turns) {
    if (std::ranges::none_of(objects_, [object](const WindowObject& each) { return &each == object; })) continue;
    std::optional<WindowShape> shape = shapeOf(*object);
    // An absent shape never equals a stored one, so a window that is going always passes this
    // test.
    if (shape == object->shape) continue;

    notified.insert(object->procedure);
    if (shape) {
      object->Assign(std::move(*shape));
      object->procedure(object, WOC_RGN_CLIENT);
    } else {
      // The object is still whole during this call, so the procedure can read it. Deleting it
      // there itself does no harm, as Delete compares addresses and ignores one that is no longer
      // listed.
      object->procedure(object, WOC_DELETE);
      Delete(object);
    }
  }
  // Once all the objects are up to date, each procedure that had a notice gets one closing call
  // without an object.
  for (WNDOBJCHANGEPROC procedure : notified) procedure(nullptr, WOC_CHANGED);
}

}  // namespace sim

void WNDOBJ_vSetConsumer(WNDOBJ* window, PVOID consumer) { window->pvConsumer = consumer; }

// Rewinds the enumeration. A count above the limit is answered as all ones.
ULONG WNDOBJ_cEnumStart(WNDOBJ* window, ULONG, ULONG, ULONG limit) {
  auto& object = static_cast<sim::WindowObject&>(*window);
  object.nextRectangle = 0;
  const size_t count = object.shape.visible.Rectangles().size();
  return count <= limit ? static_cast<ULONG>(count) : ~ULONG{0};
}

BOOL WNDOBJ_bEnum(WNDOBJ* window, ULONG size, ULONG* rectangles) {
  auto& object = static_cast<sim::WindowObject&>(*window);
  const auto remaining = object.shape.visible.Rectangles().subspan(object.nextRectangle);
  // The size is in bytes and includes the leading count. With 36 bytes, (36 - 4) / 16 gives two
  // rectangles a call, so five take three calls, answering TRUE, TRUE and FALSE.
  const size_t count = std::min((size - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL), remaining.size());
  rectangles[0] = static_cast<ULONG>(count);
  std::ranges::copy(remaining.first(count), reinterpret_cast<RECTL*>(rectangles + 1));
  object.nextRectangle += count;
  return count < remaining.size();
}
