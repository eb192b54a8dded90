// The calls on device contexts, regions and fonts.
#include "platform/win32/user/monitors.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

// Between the system colours and the first handle that the machine gives out.
constexpr ULONG kFirstStockObject = 0x80;

GdiObjects& Gdi() { return Win32::Current().gdi(); }
GraphicsEngine& Engine() { return Win32::Current().engine(); }

// Stock handles are 0x80 plus their index, so the brushes from WHITE_BRUSH (0) to NULL_BRUSH (5)
// are 0x80 to 0x85 and a range check finds them. The brushes of system colours, 1 to 31, lie below
// that range.
bool IsStockBrush(HGDIOBJ object) {
  return object >= GetStockObject(WHITE_BRUSH) && object <= GetStockObject(NULL_BRUSH);
}

// A window's DC belongs to the display that shows most of the window, or else to the one nearest to it. The display
// of any other DC may not be shown.
std::optional<size_t> DisplayOfDc(HDC handle) {
  const std::optional<DeviceContext> dc = Gdi().FindDc(handle);
  if (!dc) return std::nullopt;
  // The screen's DCs and those made for a display have no window to follow.
  if (dc->window == nullptr) return dc->display;
  const std::optional<RECT> client = Win32::Current().windows().ClientAreaOf(dc->window);
  // A window's DC is made without a display, so this fallback answers display 0 for it.
  if (!client) return dc->display;
  const std::optional<GraphicsEngine::Nearest> nearest = Engine().NearestDisplay(*client);
  return nearest ? std::optional(nearest->display) : std::nullopt;
}

std::optional<DesktopMonitor> MonitorOfDc(HDC handle) {
  const std::optional<size_t> display = DisplayOfDc(handle);
  return display ? Engine().MonitorOf(*display) : std::nullopt;
}

// The client area and the visible region, both in screen coordinates. Without a window, the client
// area is the monitor's: a DC from CreateDCA, which has a creator, sees that monitor alone, while
// the screen's own DC sees the whole screen.
std::optional<WindowShape> ShapeOfDc(HDC handle) {
  const std::optional<DeviceContext> dc = Gdi().FindDc(handle);
  if (!dc) return std::nullopt;
  if (dc->window != nullptr) return Win32::Current().windows().ShapeOf(dc->window);
  const std::optional<DesktopMonitor> monitor = Engine().MonitorOf(dc->display);
  if (!monitor) return std::nullopt;
  return WindowShape{monitor->area, dc->creator ? Region(monitor->area) : Engine().Screen()};
}

}  // namespace

std::optional<COLORREF> sim::ColorOfBrush(HBRUSH brush) {
  if (brush == nullptr || brush == GetStockObject(NULL_BRUSH)) return std::nullopt;
  if (brush == GetStockObject(BLACK_BRUSH)) return RGB(0, 0, 0);
  if (brush == GetStockObject(WHITE_BRUSH)) return RGB(0xFF, 0xFF, 0xFF);
  // A system colour's brush is its index plus one.
  const auto index = reinterpret_cast<uintptr_t>(brush);
  // COLOR_WINDOW is 5, so its brush is 6 and reads SystemColor(5). The bounds keep the index
  // passed on within 0 to 30.
  if (index >= 1 && index <= kSystemColorCount) return SystemColor(static_cast<int>(index - 1));
  // Other brushes, the grey stock ones among them, share one middle grey.
  return RGB(0x80, 0x80, 0x80);
}

HGDIOBJ GetStockObject(int index) { return ULongToHandle(kFirstStockObject + index); }

HDC GetDC(HWND window) {
  if (window != nullptr && !IsWindow(window)) return Fail<HDC>(ERROR_INVALID_WINDOW_HANDLE);
  return Gdi().DcOf(window);
}

HDC GetWindowDC(HWND window) { return GetDC(window); }

// Nothing is freed, since a window keeps its DC until it is destroyed. The answer only says
// whether the handle is the system's DC for this very window; one from CreateDCA has a creator and
// gets 0.
int ReleaseDC(HWND window, HDC handle) {
  const std::optional<DeviceContext> dc = Gdi().FindDc(handle);
  return dc && !dc->creator && dc->window == window;
}

// A bad handle yields a default DeviceContext, so it answers null just as the screen's DC does.
HWND WindowFromDC(HDC handle) { return Gdi().FindDc(handle).value_or(DeviceContext{}).window; }

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA*) {
  // A display may be named in the driver's place: with no device, any driver name but "DISPLAY" is
  // looked up as the device.
  if (device == nullptr && driver != nullptr && !SameName(driver, "DISPLAY")) device = driver;
  const std::optional<size_t> display = Engine().FindDisplay(device);
  if (!display || !Engine().MonitorOf(*display)) return Fail<HDC>(ERROR_INVALID_NAME);
  return Gdi().CreateDc(*display);
}

BOOL DeleteDC(HDC dc) {
  if (!Gdi().DeleteDc(dc)) return FALSE;
  // The painting state goes only after the DC itself has gone, so a refused deletion, such as that
  // of a window's DC, leaves it untouched.
  Win32::Current().paint().ForgetDc(dc);
  return TRUE;
}

// A window's DC is matched to a monitor anew on each call, so the answers can change when the
// window moves. CreateCompatibleBitmap relies on the 0 for a DC without a monitor.
int GetDeviceCaps(HDC dc, int index) {
  const std::optional<DesktopMonitor> monitor = MonitorOfDc(dc);
  if (!monitor) return 0;
  switch (index) {
    case HORZRES: return Width(monitor->area);
    case VERTRES: return Height(monitor->area);
    case BITSPIXEL: return static_cast<int>(monitor->mode.bitsPerPixel);
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case VREFRESH: return static_cast<int>(monitor->mode.refresh);
    default: return 0;
  }
}

int GetClipBox(HDC dc, LPRECT box) {
  // The box is wanted relative to the client area. With the client's corner at (100, 50), a
  // visible part from (120, 60) to (300, 200) becomes (20, 10) to (200, 150).
  const std::optional<WindowShape> shape = ShapeOfDc(dc);
  if (!shape) return ERROR;
  *box = shape->visible.Moved(-shape->client.left, -shape->client.top).Bounds();
  const size_t count = shape->visible.Rectangles().size();
  return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL GetDCOrgEx(HDC dc, LPPOINT origin) {
  const std::optional<WindowShape> shape = ShapeOfDc(dc);
  if (shape) *origin = {shape->client.left, shape->client.top};
  return shape.has_value();
}

DWORD GetObjectType(HGDIOBJ object) {
  if (IsStockBrush(object)) return OBJ_BRUSH;
  if (Gdi().IsFont(object)) return OBJ_FONT;
  if (Gdi().FindRegion(static_cast<HRGN>(object))) return OBJ_REGION;
  if (const DWORD type = Win32::Current().paint().TypeOf(object)) return type;
  // The DC lookup comes last because a miss there reports ERROR_INVALID_HANDLE, which must not
  // happen for an object of another kind.
  return Gdi().FindDc(static_cast<HDC>(object)) ? OBJ_DC : 0;
}

BOOL DeleteObject(HGDIOBJ object) {
  // Stock brushes and the system font report success and stay as they are. For the rest, the chain
  // stops at the first table that gives up the handle.
  return IsStockBrush(object) || object == GetStockObject(SYSTEM_FONT) ||
         Gdi().DeleteRegion(static_cast<HRGN>(object)) || Gdi().DeleteBitmap(static_cast<HBITMAP>(object)) ||
         Gdi().DeleteFont(object) || Win32::Current().paint().Delete(object);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  PaintObjects& paint = Win32::Current().paint();
  // A memory DC keeps its bitmap in the painting state, not in the DeviceContext, so this case is
  // settled before fonts are considered.
  if (paint.TypeOf(object) == OBJ_BITMAP && paint.IsMemoryDc(dc)) {
    return std::exchange(paint.StateOf(dc).bitmap, static_cast<HBITMAP>(object));
  }
  // From here on only a font will do; a brush, a region, or a bitmap meant for a DC that is not a
  // memory DC fails.
  if (!Gdi().IsFont(object)) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE);
  const HGDIOBJ before = Gdi().SelectFont(dc, object);
  // SelectFont names the system font when none was selected before, so null can only mean a bad
  // DC.
  return before != nullptr ? before : Fail<HGDIOBJ>(ERROR_INVALID_HANDLE);
}

// A font is only as much as the one face can show.
HFONT CreateFontA(int height, int, int, int, int weight, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  LPCSTR) {
  return Gdi().CreateFont({height, weight});
}

// The size is dropped, as only the depth is kept. A depth of 0 means that the DC has no monitor,
// and no bitmap is made.
HBITMAP CreateCompatibleBitmap(HDC dc, int, int) {
  const int bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
  return bitsPerPixel != 0 ? Gdi().CreateBitmap(bitsPerPixel) : nullptr;
}

// A header without a depth is filled in; one that has a depth gets the masks that follow it.
int GetDIBits(HDC, HBITMAP bitmap, UINT, UINT, LPVOID bits, BITMAPINFO* info, UINT) {
  // Only questions about the format are answered, so a buffer for pixels is refused. A caller asks
  // twice with the same header: for a 16-bit bitmap the first call sets the depth and
  // BI_BITFIELDS, and the second, seeing both, writes the masks. At 24 bits the first call sets
  // BI_RGB and no masks follow.
  const std::optional<int> depth = Gdi().DepthOfBitmap(bitmap);
  if (!depth || bits != nullptr) return Fail(ERROR_INVALID_PARAMETER, 0);

  BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biBitCount == 0) {
    header.biBitCount = static_cast<WORD>(*depth);
    header.biCompression = *depth == 16 || *depth == 32 ? BI_BITFIELDS : BI_RGB;
  } else if (header.biCompression == BI_BITFIELDS) {
    using Masks = std::array<DWORD, 3>;
    const Masks masks = *depth == 16 ? Masks{0xF800, 0x07E0, 0x001F} : Masks{0xFF0000, 0xFF00, 0xFF};
    // The masks take 12 bytes right behind the header, while BITMAPINFO declares a single 4-byte
    // RGBQUAD there, so the caller must provide the extra room.
    std::memcpy(reinterpret_cast<std::byte*>(info) + sizeof header, masks.data(), sizeof masks);
  }
  return 1;
}

int ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output) {
  const std::optional<size_t> display = DisplayOfDc(dc);
  if (!display) return Fail(ERROR_INVALID_HANDLE, -1);
  // Negative sizes must stop here, as they would turn into huge counts in the spans below. The
  // error still depends on the display: one that is not shown makes the handle invalid.
  if (inputSize < 0 || outputSize < 0) {
    return Engine().Shows(*display) ? Fail(ERROR_INVALID_PARAMETER, -1) : Fail(ERROR_INVALID_HANDLE, -1);
  }
  // A null buffer is passed on as an empty span, whatever size came with it.
  const std::optional<int> result =
      Engine().Escape(*display, {static_cast<ULONG>(escape), std::span(input, input != nullptr ? inputSize : 0),
                                 std::span(output, output != nullptr ? outputSize : 0)});
  return result ? *result : Fail(ERROR_INVALID_HANDLE, -1);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return Gdi().CreateRegion(Region({left, top, right, bottom}));
}

int GetRandomRgn(HDC dc, HRGN region, INT which) {
  const std::optional<WindowShape> shape = ShapeOfDc(dc);
  // The region must exist already, for SetRegion replaces a value and creates nothing. The visible
  // part is stored in screen coordinates, unlike the box from GetClipBox.
  return shape && which == SYSRGN && Gdi().SetRegion(region, shape->visible) ? 1 : -1;
}

DWORD GetRegionData(HRGN handle, DWORD size, LPRGNDATA data) {
  const std::optional<Region> region = Gdi().FindRegion(handle);
  if (!region) return Fail<DWORD>(ERROR_INVALID_HANDLE);
  const std::span<const RECT> rectangles = region->Rectangles();
  // The header takes 32 bytes and each rectangle 16, so a region of two rectangles needs 64.
  // Callers pass null first to learn this size; a smaller buffer is refused before anything is
  // written.
  const auto needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rectangles.size_bytes());
  if (data == nullptr) return needed;
  if (size < needed) return Fail<DWORD>(ERROR_INVALID_PARAMETER);

  // The buffer of an empty region is shorter than an RGNDATA.
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data);
  *header = {sizeof *header, RDH_RECTANGLES, static_cast<DWORD>(rectangles.size()),
             static_cast<DWORD>(rectangles.size_bytes()), region->Bounds()};
  std::ranges::copy(rectangles, reinterpret_cast<RECT*>(header + 1));
  return needed;
}
