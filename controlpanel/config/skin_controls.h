// Dialog buttons and check boxes that take the consumer board's look: each is resized to its type, shaped from a
// picture, painted from the pictures of a SkinImageStrip, and runs its own mouse and keyboard behaviour.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "controlpanel/config/skin_images.h"

namespace zrv::page {

// Numbered from 0, so the last name comes out as 4, the count of the behaviours before it; a new
// behaviour has to go in ahead of it.
enum SkinBehaviour : int { kSkinPushButton, kSkinRepeatButton, kSkinToggle, kSkinLatch, kSkinBehaviours };

inline constexpr int kSkinControlTypes = 23;
inline constexpr UINT kSkinFirstRepeat = 1000, kSkinRepeat = 500;  // Milliseconds.

class SkinControlSet {
 public:
  // Runs Release even after an explicit call to it, so Release has to bear being run twice.
  ~SkinControlSet() { Release(); }

  bool Init(HWND dialogWindow, SkinImageStrip* skinStrip);
  // The colours are optional because 0 is itself a COLORREF, black, and could not stand for a
  // colour left out.
  bool Attach(int id, int behaviour, int type, std::optional<COLORREF> up = std::nullopt,
              std::optional<COLORREF> pressed = std::nullopt, std::optional<COLORREF> disabled = std::nullopt);
  void Release();

  // For tests of the set's bookkeeping.
  size_t ControlCount() const { return controls.size(); }
  size_t ShapeCount() const { return shapes.size(); }

 private:
  // Separate bits of one state: 4 and 8 together give 12, and changing one has to leave the other
  // as it is.
  static constexpr int kPressed = 4, kFocused = 8;

  struct Shape {
    RECT text{};
    int type = 0;
    RECT bounds{};
    std::optional<COLORREF> up, pressed, disabled;
  };

  struct Control {
    WNDPROC previous = nullptr;
    HWND window = nullptr;
    int state = 0;
    int behaviour = 0;
    // An index, not a pointer: adding to a vector may move its elements, while a position stays
    // good.
    size_t shape = 0;
    // A bare GDI handle: destroying a Control does not delete the region, so that takes a call of
    // its own.
    HRGN hitRegion = nullptr;
    bool repeating = false;
    bool tracking = false;
    bool pressedLook = false;
    bool pointerOutside = false;
  };

  // Static because Windows calls a window procedure without an object; the set has to be found
  // from what the call passes in.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(Control& control, UINT message, WPARAM wParam, LPARAM lParam);
  static void SetBit(Control& control, int bit, bool on);
  static void Invalidate(const Control& control);
  static bool LooksPressedUnderPointer(const Control& control);
  void EndRepeat(Control& control);
  void LoseFocus(Control& control);
  void SetState(Control& control, bool pressed, bool lookOnly);
  bool ReleaseKey(Control& control, WPARAM key);
  void PressMouse(Control& control, LPARAM point);
  void MoveMouse(Control& control, LPARAM point);
  void ReleaseMouse(Control& control, LPARAM point);
  Control* Find(HWND window);
  bool Inside(const Control& control, LPARAM point) const;
  bool IgnoresMouse(const Control& control) const;
  void StartRepeat(Control& control);
  void StopRepeat(Control& control);
  void Command(const Control& control, bool post) const;
  void Tick(Control& control);
  void ApplyRegion(Control& control, HWND window, Shape& shape);
  void Paint(Control& control);
  void DrawFace(HDC dc, const Shape& shape, int face, bool pressed, const SkinTextLayout& layout, HRGN clip);
  void DrawCaptionedImage(HDC dc, int face, int width, int height, const SkinTextLayout& layout);
  void DrawFocusMark(HDC dc, const Control& control, const Shape& shape);
  void Detach(Control& control);

  bool initialised = false;
  SkinImageStrip* strip = nullptr;
  HWND dialog = nullptr;
  std::vector<Control> controls;
  std::vector<Shape> shapes;
};

}  // namespace zrv::page
