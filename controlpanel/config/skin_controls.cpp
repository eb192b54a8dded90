#include "controlpanel/config/skin_controls.h"

#include <algorithm>
#include <array>
#include <string>

namespace zrv::page {
namespace {

enum class Painter { kNone, kImage, kSliced, kWithText };
enum class Focus { kNone, kInsetClient, kClient, kRegion };
enum class Sizing { kFixed, kAtLeast, kKeepWidth };

constexpr int kNoImage = -1;
constexpr UINT kLastMouseMessage = 0x209;

struct TypeRow {
  Sizing sizing;
  int width, height;
  int regionImage;
  bool hitTestOnly;  // The region decides hits but is not the window's shape.
  int up, pressed;
  Painter painter;
  bool bold;
  Focus focus;
  COLORREF mark;
  bool tinted;
};

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kCyan = RGB(170, 255, 255);
constexpr COLORREF kSky = RGB(90, 190, 245);

constexpr TypeRow Round(int up, int pressed) {
  return {Sizing::kFixed, 39, 39, 21, true, up, pressed, Painter::kImage, false, Focus::kInsetClient, kBlack, true};
}
constexpr TypeRow Tab(int width, int height, int image, int pressed) {
  return {Sizing::kFixed,     width, height,         image, false, image, pressed,
          Painter::kWithText, false, Focus::kRegion, kSky,  true};
}
constexpr TypeRow Small(int image, int pressed) {
  return {Sizing::kFixed, 24, 24, image, false, image, pressed, Painter::kWithText, false, Focus::kNone, kBlack, false};
}

constexpr std::array<TypeRow, kSkinControlTypes> kTypes = {{
    Round(21, 22),
    Round(25, 26),
    Round(27, 28),
    Round(25, 28),
    {Sizing::kAtLeast, 122, 37, 37, false, 37, 38, Painter::kSliced, true, Focus::kRegion, kBlack, true},
    {Sizing::kFixed, 42, 24, 39, false, 39, 40, Painter::kWithText, false, Focus::kRegion, kCyan, true},
    {Sizing::kKeepWidth, 0, 23, 41, false, 41, 42, Painter::kSliced, false, Focus::kRegion, kBlack, true},
    Tab(78, 31, 32, 31),
    Tab(78, 31, 34, 33),
    Tab(31, 78, 30, 29),
    Tab(31, 78, 36, 35),
    {Sizing::kFixed, 22, 22, kNoImage, false, 23, 24, Painter::kImage, false, Focus::kClient, kBlack, true},
    {Sizing::kFixed, 39, 39, 21, false, kNoImage, kNoImage, Painter::kNone, false, Focus::kNone, kBlack, true},
    {Sizing::kAtLeast, 51, 30, 55, false, 55, 56, Painter::kSliced, true, Focus::kRegion, kBlack, true},
    {Sizing::kFixed, 34, 19, 57, false, 57, 58, Painter::kWithText, false, Focus::kRegion, kCyan, true},
    {Sizing::kFixed, 33, 28, 59, true, 59, 59, Painter::kWithText, true, Focus::kNone, kBlack, true},
    Small(70, 71),
    Small(72, 73),
    Small(74, 75),
    Small(76, 77),
    Small(78, 79),
    Small(81, 80),
    Small(83, 82),
}};

// Types whose caption may use the whole control.
bool TextUsesBounds(int type) { return type <= 3 || type == 6 || type == 11 || type == 12; }

std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// A caption of two characters beginning with '&' shows nothing.
bool HasCaption(const std::string& text) { return !text.empty() && !(text.size() == 2 && text[0] == '&'); }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool IsEmptyRect(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

// The box of all the region's rectangles narrowed to what every one of them covers across (and, for type 15, down).
RECT TextRectOf(HRGN region, int type) {
  RECT box{};
  GetRgnBox(region, &box);
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<char> buffer(size);
  if (size == 0 || GetRegionData(region, size, reinterpret_cast<RGNDATA*>(buffer.data())) == 0) return box;
  const auto* header = reinterpret_cast<const RGNDATAHEADER*>(buffer.data());
  const auto* rects = reinterpret_cast<const RECT*>(header + 1);
  if (header->nCount == 0) return box;
  RECT text = box;
  text.left = rects[0].left;
  text.right = rects[0].right;
  if (type == 15) {
    text.top = rects[0].top;
    text.bottom = rects[0].bottom;
  }
  for (DWORD i = 0; i < header->nCount; ++i) {
    text.left = std::max(text.left, rects[i].left);
    text.right = std::min(text.right, rects[i].right);
    if (type == 15) {
      text.top = std::max(text.top, rects[i].top);
      text.bottom = std::min(text.bottom, rects[i].bottom);
    }
  }
  return text;
}

POINT PointOf(LPARAM lParam) {
  return {static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
          static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

}  // namespace

bool SkinControlSet::Init(HWND dialogWindow, SkinImageStrip* skinStrip) {
  if (dialogWindow == nullptr || skinStrip == nullptr) return false;
  Release();
  dialog = dialogWindow;
  strip = skinStrip;
  initialised = true;
  return true;
}

SkinControlSet::Control* SkinControlSet::Find(HWND window) {
  const auto found = std::ranges::find(controls, window, &Control::window);
  return found != controls.end() ? &*found : nullptr;
}

namespace {

// The window takes its type's size; only the width of some types follows the dialog's layout.
RECT SizeToType(HWND window, const TypeRow& row) {
  RECT client{};
  GetClientRect(window, &client);
  int width = row.width, height = row.height;
  if (row.sizing == Sizing::kAtLeast) width = std::max<int>(width, client.right);
  if (row.sizing == Sizing::kKeepWidth) width = client.right;
  if (client.right != width || client.bottom != height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return {0, 0, width, height};
}

}  // namespace

// The type's region image becomes the window's outline, or only the area that takes clicks; the caption goes where the
// region leaves room for it.
void SkinControlSet::ApplyRegion(Control& control, HWND window, Shape& shape) {
  const TypeRow& row = kTypes[size_t(shape.type)];
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (region != nullptr && row.regionImage != kNoImage) strip->MakeRegion(row.regionImage, shape.bounds.right, region);
  if (TextUsesBounds(shape.type)) {
    shape.text = shape.bounds;
  } else if (IsEmptyRect(shape.text) && region != nullptr) {
    shape.text = TextRectOf(region, shape.type);
  }
  if (row.hitTestOnly) {
    control.hitRegion = region;
  } else if (row.regionImage == kNoImage) {
    if (region != nullptr) DeleteObject(region);
  } else if (region != nullptr) {
    SetWindowRgn(window, region, FALSE);
  }
}

bool SkinControlSet::Attach(int id, int behaviour, int type, std::optional<COLORREF> up,
                            std::optional<COLORREF> pressed, std::optional<COLORREF> disabled) {
  if (!initialised || behaviour < 0 || behaviour >= kSkinBehaviours || type < 0 || type >= kSkinControlTypes) {
    return false;
  }
  const HWND window = GetDlgItem(dialog, id);
  if (window == nullptr) return false;
  const TypeRow& row = kTypes[size_t(type)];

  Control* control = Find(window);
  if (control != nullptr) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control->previous));
    if (control->hitRegion != nullptr) DeleteObject(control->hitRegion);
    control->hitRegion = nullptr;
  } else {
    controls.emplace_back();
    control = &controls.back();
  }

  const RECT bounds = SizeToType(window, row);
  auto shape = std::ranges::find_if(shapes, [&](const Shape& each) {
    return each.type == type && SameRect(each.bounds, bounds) && each.up == up && each.pressed == pressed &&
           each.disabled == disabled;
  });
  if (shape == shapes.end()) {
    shapes.push_back({{}, type, bounds, up, pressed, disabled});
    shape = shapes.end() - 1;
  }
  ApplyRegion(*control, window, *shape);

  control->window = window;
  // A box that was ticked stays ticked: its check, not only a pushed state, carries over.
  const bool ticked = SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  control->state = (static_cast<int>(SendMessageA(window, BM_GETSTATE, 0, 0)) & kPressed) | (ticked ? kPressed : 0);
  control->behaviour = behaviour;
  control->shape = static_cast<size_t>(shape - shapes.begin());
  control->repeating = control->tracking = control->pressedLook = control->pointerOutside = false;
  control->previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinControlSet::Procedure)));
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

void SkinControlSet::Detach(Control& control) {
  if (IsWindow(control.window)) {
    KillTimer(control.window, reinterpret_cast<UINT_PTR>(control.window));
    SetWindowLongPtrA(control.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(control.previous));
    SetWindowLongPtrA(control.window, GWLP_USERDATA, 0);
  }
  if (control.hitRegion != nullptr) DeleteObject(control.hitRegion);
  control.hitRegion = nullptr;
}

void SkinControlSet::Release() {
  for (Control& control : controls) Detach(control);
  controls.clear();
  shapes.clear();
}

LRESULT CALLBACK SkinControlSet::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* set = reinterpret_cast<SkinControlSet*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  Control* control = set != nullptr ? set->Find(window) : nullptr;
  if (control == nullptr) {
    // A repeat that outlived its control stops here.
    if (message == WM_TIMER) KillTimer(window, wParam);
    return DefWindowProcA(window, message, wParam, lParam);
  }
  return set->Handle(*control, message, wParam, lParam);
}

bool SkinControlSet::Inside(const Control& control, LPARAM lParam) const {
  const POINT point = PointOf(lParam);
  if (control.hitRegion != nullptr) return PtInRegion(control.hitRegion, point.x, point.y) != FALSE;
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  if (shape != nullptr && GetWindowRgn(control.window, shape) != ERROR) {
    const bool inside = PtInRegion(shape, point.x, point.y) != FALSE;
    DeleteObject(shape);
    return inside;
  }
  if (shape != nullptr) DeleteObject(shape);
  RECT client{};
  GetClientRect(control.window, &client);
  return PtInRect(&client, point) != FALSE;
}

bool SkinControlSet::IgnoresMouse(const Control& control) const {
  return (control.behaviour == kSkinRepeatButton && control.repeating) ||
         (control.behaviour == kSkinPushButton && (control.state & kPressed) != 0);
}

void SkinControlSet::StartRepeat(Control& control) {
  SetTimer(control.window, reinterpret_cast<UINT_PTR>(control.window), kSkinFirstRepeat, nullptr);
}

void SkinControlSet::StopRepeat(Control& control) {
  KillTimer(control.window, reinterpret_cast<UINT_PTR>(control.window));
}

void SkinControlSet::Command(const Control& control, bool post) const {
  const int id = GetDlgCtrlID(control.window);
  const auto wParam = static_cast<WPARAM>(static_cast<WORD>(id)) | WPARAM{BN_CLICKED} << 16;
  const auto lParam = reinterpret_cast<LPARAM>(control.window);
  if (post) {
    PostMessageA(dialog, WM_COMMAND, wParam, lParam);
  } else {
    SendMessageA(dialog, WM_COMMAND, wParam, lParam);
  }
}

void SkinControlSet::Tick(Control& control) {
  // The last mouse move said whether the pointer is inside the shape.
  if (!control.repeating && (GetCapture() != control.window || control.pointerOutside)) return;
  Command(control, true);
  SetTimer(control.window, reinterpret_cast<UINT_PTR>(control.window), kSkinRepeat, nullptr);
}

void SkinControlSet::SetBit(Control& control, int bit, bool on) {
  control.state = on ? control.state | bit : control.state & ~bit;
}

void SkinControlSet::Invalidate(const Control& control) { InvalidateRect(control.window, nullptr, TRUE); }

void SkinControlSet::EndRepeat(Control& control) {
  StopRepeat(control);
  control.repeating = false;
}

// A toggle shows what a click would make of it; every other kind shows itself pressed.
bool SkinControlSet::LooksPressedUnderPointer(const Control& control) {
  return control.behaviour == kSkinToggle ? (control.state & kPressed) == 0 : true;
}

void SkinControlSet::LoseFocus(Control& control) {
  SetBit(control, kFocused, false);
  if (control.behaviour == kSkinPushButton || control.behaviour == kSkinRepeatButton) SetBit(control, kPressed, false);
  if (control.behaviour == kSkinRepeatButton && control.repeating) EndRepeat(control);
  if (GetCapture() == control.window) ReleaseCapture();
  control.tracking = false;
  Invalidate(control);
}

// A message that sets lookOnly changes the picture alone; any other acts on the button as its kind does.
void SkinControlSet::SetState(Control& control, bool pressed, bool lookOnly) {
  if (control.tracking) return;
  if (lookOnly) {
    SetBit(control, kPressed, pressed);
    Invalidate(control);
    return;
  }
  switch (control.behaviour) {
    case kSkinPushButton:
      SetBit(control, kPressed, pressed);
      if (pressed) SetFocus(control.window);
      Invalidate(control);
      break;
    case kSkinRepeatButton:
      if (pressed) {
        control.repeating = true;
        SetBit(control, kPressed, true);
        StartRepeat(control);
        SetFocus(control.window);
        Invalidate(control);
      } else if (control.repeating) {
        EndRepeat(control);
        SetBit(control, kPressed, false);
        Invalidate(control);
      }
      break;
    case kSkinToggle:
      if (pressed) {
        control.state ^= kPressed;
        Command(control, true);
        SetFocus(control.window);
        Invalidate(control);
      }
      break;
    case kSkinLatch:
      if (pressed) {
        SetBit(control, kPressed, true);
        Invalidate(control);
        SetFocus(control.window);
      }
      break;
    default: break;
  }
}

// Answers whether the button's own procedure should still see the key.
bool SkinControlSet::ReleaseKey(Control& control, WPARAM key) {
  if (control.tracking) return false;
  if (key == VK_SPACE && control.behaviour == kSkinPushButton) {
    SetBit(control, kPressed, false);
    Invalidate(control);
    Command(control, true);
  } else if (key == VK_SPACE && control.behaviour == kSkinRepeatButton && control.repeating) {
    EndRepeat(control);
    SetBit(control, kPressed, false);
    Invalidate(control);
    Command(control, true);
  }
  // After a push button's command the button's own procedure would click it a second time; a toggle or a latch
  // is clicked there, once.
  return control.behaviour != kSkinPushButton && control.behaviour != kSkinRepeatButton;
}

void SkinControlSet::PressMouse(Control& control, LPARAM point) {
  if (IgnoresMouse(control) || !Inside(control, point)) return;
  SetCapture(control.window);
  SetFocus(control.window);
  control.pressedLook = LooksPressedUnderPointer(control);
  if (control.behaviour == kSkinRepeatButton) StartRepeat(control);
  control.pointerOutside = false;
  control.tracking = true;
  Invalidate(control);
}

void SkinControlSet::MoveMouse(Control& control, LPARAM point) {
  if (IgnoresMouse(control) || GetCapture() != control.window) return;
  const bool inside = Inside(control, point);
  if (!inside && !control.pointerOutside) {
    control.pointerOutside = true;
    if (control.behaviour == kSkinRepeatButton) StopRepeat(control);
    control.pressedLook =
        control.behaviour == kSkinToggle || control.behaviour == kSkinLatch ? (control.state & kPressed) != 0 : false;
    Invalidate(control);
  } else if (inside && control.pointerOutside) {
    control.pointerOutside = false;
    if (control.behaviour == kSkinRepeatButton) StartRepeat(control);
    control.pressedLook = LooksPressedUnderPointer(control);
    Invalidate(control);
  }
}

void SkinControlSet::ReleaseMouse(Control& control, LPARAM point) {
  if (IgnoresMouse(control)) return;
  control.tracking = false;
  if (GetCapture() != control.window) return;
  ReleaseCapture();
  if (!Inside(control, point)) {
    Invalidate(control);
    return;
  }
  switch (control.behaviour) {
    case kSkinRepeatButton:
      StopRepeat(control);
      SetBit(control, kPressed, false);
      break;
    case kSkinPushButton: SetBit(control, kPressed, false); break;
    case kSkinToggle: SetBit(control, kPressed, control.pressedLook); break;
    case kSkinLatch: SetBit(control, kPressed, true); break;
    default: break;
  }
  Invalidate(control);
  Command(control, false);
}

LRESULT SkinControlSet::Handle(Control& control, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = control.window;
  const WNDPROC previous = control.previous;

  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = CallWindowProcA(previous, window, message, wParam, lParam);
      const auto* queried = reinterpret_cast<const MSG*>(lParam);
      if (queried != nullptr && queried->message == WM_KEYDOWN && queried->wParam == VK_RETURN) {
        code |= DLGC_WANTALLKEYS;
      }
      return code;
    }
    case WM_SETFOCUS:
      SetBit(control, kFocused, true);
      Invalidate(control);
      return 0;
    case WM_KILLFOCUS: LoseFocus(control); return 0;
    case WM_ENABLE:
      Invalidate(control);
      if (wParam == 0 && GetFocus() == nullptr) SetFocus(dialog);
      return 0;
    case WM_SETTEXT:
    case WM_CHANGEUISTATE:
    case WM_QUERYUISTATE: return DefWindowProcA(window, message, wParam, lParam);
    case WM_UPDATEUISTATE: Invalidate(control); return DefWindowProcA(window, message, wParam, lParam);
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(control); return 0;
    case BM_GETSTATE: return control.state & kPressed;
    case BM_SETSTATE: SetState(control, wParam != 0, lParam != 0); return 0;
    case WM_KEYDOWN:
      if (control.tracking || wParam == VK_RETURN) return 0;
      return CallWindowProcA(previous, window, message, wParam, lParam);
    case WM_KEYUP: return ReleaseKey(control, wParam) ? CallWindowProcA(previous, window, message, wParam, lParam) : 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: PressMouse(control, lParam); return 0;
    case WM_MOUSEMOVE: MoveMouse(control, lParam); return 0;
    case WM_LBUTTONUP: ReleaseMouse(control, lParam); return 0;
    case WM_TIMER:
      if (wParam == reinterpret_cast<UINT_PTR>(window)) {
        Tick(control);
        return 0;
      }
      return CallWindowProcA(previous, window, message, wParam, lParam);
    default:
      if (message >= WM_MOUSEMOVE && message <= kLastMouseMessage && GetCapture() == window) return 0;
      return CallWindowProcA(previous, window, message, wParam, lParam);
  }
}

// The face image in the row's way of painting, clipped to the window's shape where one is given.
void SkinControlSet::DrawFace(HDC dc, const Shape& shape, int face, bool pressed, const SkinTextLayout& layout,
                              HRGN clip) {
  const TypeRow& row = kTypes[size_t(shape.type)];
  const int width = shape.bounds.right, height = shape.bounds.bottom;
  if (row.painter == Painter::kImage && HasCaption(layout.text))
    return DrawCaptionedImage(dc, face, width, height, layout);
  if (clip != nullptr && row.painter != Painter::kNone) SelectClipRgn(dc, clip);
  switch (row.painter) {
    case Painter::kImage: strip->Draw(dc, 0, 0, width, height, face); break;
    case Painter::kSliced:
      strip->DrawSliced(dc, 0, 0, face, width, height, HasCaption(layout.text) ? &layout : nullptr);
      break;
    case Painter::kWithText: {
      SkinTextLayout caption = layout;
      if (shape.type == 15) caption.text.assign(1, pressed ? '2' : '1');
      if (HasCaption(caption.text)) {
        strip->DrawWithText(dc, face, caption);
      } else {
        strip->Draw(dc, 0, 0, width, height, face);
      }
      break;
    }
    case Painter::kNone: break;
  }
}

// Drawn scaled to the bounds, with the caption over it, then copied at once.
void SkinControlSet::DrawCaptionedImage(HDC dc, int face, int width, int height, const SkinTextLayout& layout) {
  const HDC memory = CreateCompatibleDC(dc);
  BITMAPINFOHEADER header{sizeof header, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const HBITMAP bitmap = CreateDIBitmap(dc, &header, 0, nullptr, nullptr, DIB_RGB_COLORS);
  const HGDIOBJ before = bitmap != nullptr ? SelectObject(memory, bitmap) : nullptr;
  if (before != nullptr) {
    strip->Draw(memory, 0, 0, width, height, face);
    SkinImageStrip::DrawText(layout.window, memory, layout.weight, layout.rect, layout.text, layout.colour,
                             layout.flags);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    DeleteObject(SelectObject(memory, before));
  } else if (bitmap != nullptr) {
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
}

void SkinControlSet::Paint(Control& control) {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(control.window, &paint);
  if (dc == nullptr) return;
  const Shape& shape = shapes[control.shape];
  const TypeRow& row = kTypes[size_t(shape.type)];
  const bool pressed = control.tracking ? control.pressedLook : (control.state & kPressed) != 0;
  const int face = pressed ? row.pressed : row.up;
  const COLORREF buttonFace = GetSysColor(COLOR_BTNFACE);
  const bool enabled = IsWindowEnabled(control.window) != FALSE;
  const COLORREF tint = (!enabled ? shape.disabled : pressed ? shape.pressed : shape.up).value_or(buttonFace);
  const std::string text = TextOf(control.window);
  RECT textRect = shape.text;
  if (pressed) {
    textRect.left += 2;
    textRect.top += 2;
  }
  HRGN windowRegion = CreateRectRgn(0, 0, 0, 0);
  const bool hasRegion = windowRegion != nullptr && GetWindowRgn(control.window, windowRegion) != ERROR;
  if (face != kNoImage && (!row.tinted || strip->Tint(face, tint)) && strip->Load(face) != nullptr) {
    const SkinTextLayout layout{control.window, row.bold ? FW_BOLD : 0, textRect,
                                text,           std::nullopt,           DT_CENTER | DT_VCENTER};
    DrawFace(dc, shape, face, pressed, layout, hasRegion ? windowRegion : nullptr);
  }
  SelectClipRgn(dc, nullptr);
  if ((control.state & kFocused) != 0) {
    const auto uiState = static_cast<WORD>(SendMessageA(control.window, WM_QUERYUISTATE, 0, 0));
    if ((uiState & UISF_HIDEFOCUS) == 0) DrawFocusMark(dc, control, shape);
  }
  if (windowRegion != nullptr) DeleteObject(windowRegion);
  EndPaint(control.window, &paint);
}

void SkinControlSet::DrawFocusMark(HDC dc, const Control& control, const Shape& shape) {
  const TypeRow& row = kTypes[size_t(shape.type)];
  if (row.focus == Focus::kNone) return;
  static constexpr WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  const HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
  const HBRUSH brush = pattern != nullptr ? CreatePatternBrush(pattern) : nullptr;
  if (pattern != nullptr) DeleteObject(pattern);
  if (brush == nullptr) return;
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, row.mark);
  RECT client{};
  GetClientRect(control.window, &client);
  HRGN frame = nullptr;
  switch (row.focus) {
    case Focus::kInsetClient:
      frame = CreateRectRgn(client.left + 2, client.top + 2, client.right - 2, client.bottom - 2);
      break;
    case Focus::kClient: frame = CreateRectRgn(client.left, client.top, client.right, client.bottom); break;
    case Focus::kRegion: {
      HRGN shapeRegion = CreateRectRgn(0, 0, 0, 0);
      if (shapeRegion != nullptr && GetWindowRgn(control.window, shapeRegion) != ERROR) {
        frame = SkinImageStrip::InsetRegion(shapeRegion, 3, 3, 3, 3);
      }
      if (shapeRegion != nullptr) DeleteObject(shapeRegion);
      break;
    }
    case Focus::kNone: break;
  }
  if (frame != nullptr) {
    FrameRgn(dc, frame, brush, 1, 1);
    DeleteObject(frame);
  }
  DeleteObject(brush);
}

}  // namespace zrv::page
