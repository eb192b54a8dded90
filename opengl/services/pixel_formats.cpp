/*
 * Keeps one process-wide table of pixel formats and turns its entries into Windows descriptors,
 * layer-plane descriptors and the engine's own DrawableFormat. The functions that read or grow the
 * table take the hardware lock first, and give an empty answer or do nothing when they cannot have
 * it. Those that receive a DC first let the table follow that DC's desktop, which can clear and
 * refill it; the others see the table as the last such call left it. Window formats come first and
 * further ones are appended on request, so a number stays good until the table is rebuilt.
 */
#include "opengl/services/pixel_formats.h"

#include <gldrv.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "opengl/base/driver.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/wgl_pixel_format.h"
#include "opengl/state/drawable_format.h"

namespace zrv::gl {
namespace {

// The place of one channel in a pixel, with the shift counted from the lowest bit. A channel with
// 0 bits is absent, and its mask is 0.
struct Channel {
  uint8_t bits = 0;
  uint8_t shift = 0;

  // A channel that ends above bit 31 has no 32-bit mask and gives all ones, as does a full 32-bit
  // one, because shifting 1u by 32 is undefined. Green of 565 is {6, 5}: 63 << 5 = 0x7E0.
  uint32_t Mask() const { return bits + shift > 32 || bits == 32 ? ~0u : ((1u << bits) - 1) << shift; }
};

// The bits are those of the whole pixel, alpha included.
struct ColorLayout {
  uint8_t bits = 0;
  Channel red, green, blue, alpha;
  bool isFloat = false;
};

// FormatList compares layouts by address, as in desktop_ == &kArgb8888, so these constants also
// serve as identities and a copy of one would not match.
constexpr ColorLayout kArgb1555{16, {5, 10}, {5, 5}, {5, 0}, {1, 15}};
constexpr ColorLayout kRgb565{16, {5, 11}, {6, 5}, {5, 0}, {}};
constexpr ColorLayout kArgb8888{32, {8, 16}, {8, 8}, {8, 0}, {8, 24}};
constexpr ColorLayout kArgb16{64, {16, 32}, {16, 16}, {16, 0}, {16, 48}};
constexpr ColorLayout kArgb16Float{64, {16, 32}, {16, 16}, {16, 0}, {16, 48}, true};
constexpr ColorLayout kArgb32Float{128, {32, 64}, {32, 32}, {32, 0}, {32, 96}, true};

struct DepthLayout {
  uint8_t depthBits = 0;
  uint8_t stencilBits = 0;
};

// The order decides the numbering: within a group, 24-bit depth with stencil comes right before
// 16-bit depth without.
constexpr DepthLayout kDepthLayouts[] = {{24, 8}, {16, 0}};
constexpr uint8_t kAccumChannelBits = 16;
constexpr uint8_t kMaxAuxBuffers = 3;
constexpr uint8_t kOverlayBits = 8;
constexpr int kWideColorGeneration = 3;  // The one that has floating-point and multisampled buffers.

enum class Buffering : uint8_t { kDouble, kSingle, kDoubleByCopy };

// The colour pointer refers to one of the constants above, so a format can be copied freely. It is
// null in unfilled slots, which Find does not hand out.
struct PixelFormat {
  const ColorLayout* color = nullptr;
  DepthLayout depth;
  Buffering buffering = Buffering::kDouble;
  bool accum = false;
  bool overlay = false;
  bool drawsToWindow = true;
  // Set on the formats that AddExtended and AddMultisampled append. The descriptor has no room for
  // it, so callers learn of it from IcdGetPixelFormatExtras.
  bool arbOnly = false;
  uint8_t auxBuffers = 0;
  uint8_t samples = 0;
};

// Null for a desktop that matches none of the three layouts, which leaves the format list empty.
const ColorLayout* LayoutOfDesktop(HDC dc) {
  const DesktopPixelFormat desktop = KifQueryDesktopPixelFormat(dc);
  for (const ColorLayout* layout : {&kArgb1555, &kRgb565, &kArgb8888}) {
    // Depth alone cannot tell the two 16-bit layouts apart, but green can: its mask is 0x3E0 in
    // 1555 and 0x7E0 in 565.
    if (desktop.bitsPerPixel == layout->bits && desktop.greenMask == layout->green.Mask()) return layout;
  }
  return nullptr;
}

// The hardware lock guards it.
class FormatList {
 public:
  int Count() const { return count_; }
  // Number 1 is formats_[0]; 0, negative numbers and those past the count give null. The pointer
  // leads into the table, which a later FollowDesktop may overwrite, so it must not outlive the
  // hardware lock.
  const PixelFormat* Find(int number) const {
    return number >= 1 && number <= count_ ? &formats_[number - 1] : nullptr;
  }

  // The engine cannot draw into a desktop of 8 or 24 bits, so there the list is empty. An empty list is read again at
  // the next call, and remembers whether the adapter could not be asked for want of memory or resources, which says
  // nothing of whether the adapter is ours.
  void FollowDesktop(HDC dc) {
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    // A depth of 0 means that the DC told nothing, and the table is then left as it was.
    if (bits == 0 || (bits == desktopBits_ && count_ != 0)) return;

    *this = {};
    desktopBits_ = bits;
    // The error is cleared before the read, so that an old error of the caller's is not taken for
    // a shortage met here.
    const DWORD callersError = GetLastError();
    SetLastError(ERROR_SUCCESS);
    ReadFromAdapter(dc);
    // Once a layout is found the read has succeeded, whatever error is left behind. In a shortage
    // the error also stays set for the caller; otherwise the caller's own is put back.
    if (!desktop_ && IsShortage(GetLastError())) {
      shortage_ = GetLastError();
    } else {
      SetLastError(callersError);
    }
  }

  uint32_t Shortage() const { return shortage_; }

  // The flag is set only after a desktop layout is known, so a failed read does not use up the one
  // chance; a rebuild clears it. Each layout brings 16 formats: 32 in all, or 80 on the
  // wide-colour generation.
  void AddExtended() {
    if (!desktop_ || std::exchange(extended_, true)) return;
    AddPbufferFormats(kArgb8888);
    AddPbufferFormats(kRgb565);
    if (generation_ != kWideColorGeneration) return;
    for (const ColorLayout* color : {&kArgb16, &kArgb16Float, &kArgb32Float}) AddPbufferFormats(*color);
  }

  void AddMultisampled() {
    // The exchange stands last, so that the flag is raised only when the formats are really added.
    if (desktop_ != &kArgb8888 || generation_ != kWideColorGeneration || std::exchange(multisampled_, true)) return;
    for (const uint8_t samples : {2, 4, 6}) {
      for (const DepthLayout& depth : kDepthLayouts) {
        // Six formats, double-buffered and without accumulation. Their numbers depend on whether
        // AddExtended ran before.
        Add({.color = desktop_, .depth = depth, .arbOnly = true, .samples = samples});
      }
    }
  }

 private:
  static bool IsShortage(DWORD error) {
    return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY || error == ERROR_NO_SYSTEM_RESOURCES;
  }

  // A failure leaves desktop_ null, which the other methods read as having no list.
  void ReadFromAdapter(HDC dc) {
    KifAdapterInfo adapter;
    if (!KifQueryAdapterInfo(dc, adapter) || adapter.generation == 0) return;
    generation_ = adapter.generation;
    desktop_ = LayoutOfDesktop(dc);
    if (desktop_) AddWindowFormats();
  }

  // The checked access throws when the table is full instead of writing past its end.
  void Add(const PixelFormat& format) { formats_.at(count_++) = format; }

  // The nesting of the loops is the numbering. Formats 1 and 2 are double-buffered, 3 and 4
  // single-buffered, 5 and 6 swap by copy, and 7 to 12 repeat these with an accumulation buffer.
  void AddWindowFormats() {
    for (const bool accum : {false, true}) {
      for (const Buffering buffering : {Buffering::kDouble, Buffering::kSingle, Buffering::kDoubleByCopy}) {
        for (const DepthLayout& depth : kDepthLayouts) {
          Add({.color = desktop_, .depth = depth, .buffering = buffering, .accum = accum});
        }
      }
    }
    // The overlay formats follow as 13 and 14, on a 32-bit desktop and with the setting on.
    if (desktop_ != &kArgb8888 || !(Driver().visualEnhancements & kVisualOverlayPlane)) return;
    for (const DepthLayout& depth : kDepthLayouts) Add({.color = desktop_, .depth = depth, .overlay = true});
  }

  // Four auxiliary counts, two bufferings and two depth layouts make 16 formats. The table keeps
  // the address of the layout, so it must be one of the constants. Only the desktop's own layout
  // can also draw to a window.
  void AddPbufferFormats(const ColorLayout& color) {
    for (uint8_t aux = 0; aux <= kMaxAuxBuffers; ++aux) {
      for (const Buffering buffering : {Buffering::kSingle, Buffering::kDouble}) {
        for (const DepthLayout& depth : kDepthLayouts) {
          Add({.color = &color,
               .depth = depth,
               .buffering = buffering,
               .drawsToWindow = &color == desktop_,
               .arbOnly = true,
               .auxBuffers = aux});
        }
      }
    }
  }

  // At most 14 window formats, 80 extended and 6 multisampled ones are added, which makes 100.
  std::array<PixelFormat, 128> formats_{};
  int count_ = 0;
  int desktopBits_ = 0;
  int generation_ = 0;
  // Null while there is no usable list, and otherwise the layout that the window formats share.
  const ColorLayout* desktop_ = nullptr;
  bool extended_ = false;
  bool multisampled_ = false;
  DWORD shortage_ = ERROR_SUCCESS;
};

// Initialised at compile time, so it is ready before the constructors of other globals run.
constinit FormatList formatList;

// To be called with the hardware lock held, and the result used before it is released.
FormatList& FormatsOf(HDC dc) {
  formatList.FollowDesktop(dc);
  return formatList;
}

// The swap flags tell an application whether the back buffer keeps its contents after a swap: with
// copy it does, with exchange it receives the old front.
DWORD DescriptorFlags(const PixelFormat& format) {
  DWORD flags = PFD_SUPPORT_OPENGL;
  if (format.drawsToWindow) flags |= PFD_DRAW_TO_WINDOW;
  if (format.buffering == Buffering::kDouble) flags |= PFD_DOUBLEBUFFER | PFD_SWAP_EXCHANGE;
  if (format.buffering == Buffering::kDoubleByCopy) flags |= PFD_DOUBLEBUFFER | PFD_SWAP_COPY;
  if (format.overlay) flags |= PFD_SWAP_LAYER_BUFFERS;
  return flags;
}

// Sample count and floating-point colour have no field here and are lost; IcdGetPixelFormatExtras
// reports them. The largest values, 128 colour bits and a shift of 96, still fit the byte fields.
PIXELFORMATDESCRIPTOR ToDescriptor(const PixelFormat& format) {
  const ColorLayout& color = *format.color;
  PIXELFORMATDESCRIPTOR d{};
  d.nSize = sizeof d;
  d.nVersion = 1;
  d.dwFlags = DescriptorFlags(format);
  d.iPixelType = PFD_TYPE_RGBA;
  d.cColorBits = color.bits;
  d.cRedBits = color.red.bits;
  d.cRedShift = color.red.shift;
  d.cGreenBits = color.green.bits;
  d.cGreenShift = color.green.shift;
  d.cBlueBits = color.blue.bits;
  d.cBlueShift = color.blue.shift;
  d.cAlphaBits = color.alpha.bits;
  d.cAlphaShift = color.alpha.shift;
  if (format.accum) {
    d.cAccumRedBits = d.cAccumGreenBits = d.cAccumBlueBits = d.cAccumAlphaBits = kAccumChannelBits;
    d.cAccumBits = 4 * kAccumChannelBits;
  }
  d.cDepthBits = format.depth.depthBits;
  d.cStencilBits = format.depth.stencilBits;
  d.cAuxBuffers = format.auxBuffers;
  d.iLayerType = PFD_MAIN_PLANE;
  // The low four bits count the overlay planes.
  d.bReserved = format.overlay ? 1 : 0;
  return d;
}

// Channels above bit 31 get a mask of all ones, so for the 64-bit and 128-bit layouts the masks do
// not locate a channel.
DrawableFormat ToDrawableFormat(const PixelFormat& format) {
  const ColorLayout& color = *format.color;
  const int32_t accumBits = format.accum ? kAccumChannelBits : 0;
  return {
      ColorModeFormat{.rgba = true, .floatColor = color.isFloat},
      ChannelFormat{
          .redBits = color.red.bits,
          .greenBits = color.green.bits,
          .blueBits = color.blue.bits,
          .alphaBits = color.alpha.bits,
          .redMask = color.red.Mask(),
          .greenMask = color.green.Mask(),
          .blueMask = color.blue.Mask(),
          .alphaMask = color.alpha.Mask(),
          .colorBits = color.bits,
      },
      AncillaryFormat{
          .hasAccum = format.accum,
          .hasDepth = format.depth.depthBits > 0,
          .hasStencil = format.depth.stencilBits > 0,
          .accumRedBits = accumBits,
          .accumGreenBits = accumBits,
          .accumBlueBits = accumBits,
          .accumAlphaBits = accumBits,
          .depthBits = format.depth.depthBits,
          .stencilBits = format.depth.stencilBits,
      },
      BufferSetFormat{
          .doubleBuffered = format.buffering != Buffering::kSingle,
          .swapByCopy = format.buffering == Buffering::kDoubleByCopy,
          .auxBuffers = format.auxBuffers,
          .layerPlanes = static_cast<uint8_t>(format.overlay ? 1 : 0),
          .samples = format.samples,
      },
  };
}

// Must agree with IcdFormatOfPlane, which gives the same plane 8 index bits and a double buffer
// swapped by copy.
LAYERPLANEDESCRIPTOR DescribeOverlay() {
  LAYERPLANEDESCRIPTOR d{};
  d.nSize = sizeof d;
  d.nVersion = 1;
  d.dwFlags = LPD_SUPPORT_OPENGL | LPD_DOUBLEBUFFER | LPD_SWAP_COPY | LPD_TRANSPARENT;  // Index 0 is transparent.
  d.iPixelType = LPD_TYPE_COLORINDEX;
  d.cColorBits = kOverlayBits;
  d.iLayerPlane = kOverlayPlane;
  return d;
}

}  // namespace

// Without a DC the table is not made to follow the desktop. A call that takes a DC must have
// filled it before, or the answer is all zeros.
PixelFormatExtras IcdGetPixelFormatExtras(int number) {
  const HardwareLock lock;
  const PixelFormat* format = lock ? formatList.Find(number) : nullptr;
  if (!format) return {};
  return {.samples = format->samples, .arbOnly = format->arbOnly, .floatColor = format->color->isFloat};
}

// The format is converted to a copy while the lock is held, so the result stays good after a
// rebuild.
std::optional<DrawableFormat> IcdGetDrawableFormat(HDC dc, int number) {
  const HardwareLock lock;
  const PixelFormat* format = lock ? FormatsOf(dc).Find(number) : nullptr;
  return format ? std::optional(ToDrawableFormat(*format)) : std::nullopt;
}

// Also 0 when the lock cannot be had.
uint32_t IcdPixelFormatShortage() {
  const HardwareLock lock;
  return lock ? formatList.Shortage() : 0;
}

std::optional<LAYERPLANEDESCRIPTOR> IcdDescribeLayerPlane(HDC dc, int number, int plane) {
  const HardwareLock lock;
  const PixelFormat* format = lock ? FormatsOf(dc).Find(number) : nullptr;
  if (!format || !format->overlay || plane != kOverlayPlane) return std::nullopt;
  return DescribeOverlay();
}

// Plane 0 keeps the format. Another number is taken for the overlay without a check: colour index,
// no depth, stencil or accumulation, and a single sample set, whatever the main plane has.
DrawableFormat IcdFormatOfPlane(const DrawableFormat& format, int plane) {
  if (plane == 0) return format;
  return {
      ColorModeFormat{.colorIndex = true, .indexBits = kOverlayBits},
      ChannelFormat{.colorBits = kOverlayBits},
      AncillaryFormat{},
      BufferSetFormat{.doubleBuffered = true, .swapByCopy = true, .layerPlanes = format.layerPlanes},
  };
}

void IcdAddExtendedPixelFormats(HDC dc) {
  if (const HardwareLock lock; lock) FormatsOf(dc).AddExtended();
}

void IcdAddMultisamplePixelFormats(HDC dc) {
  if (const HardwareLock lock; lock) FormatsOf(dc).AddMultisampled();
}

int IcdCountPixelFormats(HDC dc) {
  const HardwareLock lock;
  return lock ? FormatsOf(dc).Count() : 0;
}

std::optional<PIXELFORMATDESCRIPTOR> IcdDescribePixelFormat(HDC dc, int number) {
  const HardwareLock lock;
  const PixelFormat* format = lock ? FormatsOf(dc).Find(number) : nullptr;
  return format ? std::optional(ToDescriptor(*format)) : std::nullopt;
}

}  // namespace zrv::gl
