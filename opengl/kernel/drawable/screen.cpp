/*
 * Reads the desktop's size from the primary surface's block, keeps one set of shared overlay
 * surfaces for the process, and uploads a drawable's overlay palette. DescribeDesktop is the
 * common source of the size: KifQueryPrimarySurface records its answer in the drawable, while the
 * overlay functions only work with it. KifFollowDesktopWithOverlay acts on the set's
 * desktopChanged flag, has KifRefreshScreenGeometry rebuild the set, and then has the drawable's
 * overlay buffers allocated at the new size.
 */
#include "opengl/kernel/drawable/screen.h"

#include <algorithm>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/surface_format.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/drawable/buffer_kinds.h"
#include "opengl/kernel/drawable/generations.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/buffer_access_bits.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kPaletteSurfaceSide = 32;

// The smallest rectangle around both displays, cut to the largest surface extent. Displays from 0
// to 1024 and from 1024 to 2304 span 2304 pixels; with a limit of 2048 the answer is 2048. A
// display to the left of the origin counts through its negative edge: -1024 to 1024 gives 2048.
SIZE SpanOfBothDisplays(const Drawable& drawable) {
  const auto& [first, second] = drawable.displays;
  const int32_t limit = LargestSurfaceExtent(drawable);
  return {std::min(std::max(first.right, second.right) - std::min(first.left, second.left), limit),
          std::min(std::max(first.bottom, second.bottom) - std::min(first.top, second.top), limit)};
}

// Leaves the drawable's own screen size alone.
QbxStatus DescribeDesktop(Drawable& drawable, PrimarySurfaceInfo& info) {
  BlockReply block;
  QbxStatus status = KifQuerySurfaceMemory(*drawable.device, kPrimarySurfaceHandle, block);
  // Rebuilding the drawable in the middle of sizing its buffers would pull them from under the caller.
  if (status != KIF_STATUS_OK && !drawable.resizeInProgress) {
    // The query is made again because handling the display change may bring the primary surface
    // back; the second answer is final.
    IcdHandleDisplayChange(drawable);
    status = KifQuerySurfaceMemory(*drawable.device, kPrimarySurfaceHandle, block);
  }
  if (status != KIF_STATUS_OK) return status;

  const SIZE size = drawable.monitors == MonitorConfiguration::kSpanning
                        ? SpanOfBothDisplays(drawable)
                        : SIZE{static_cast<LONG>(block.width), static_cast<LONG>(block.height)};
  // The depth comes from the primary block in either case; only the size depends on the monitors.
  info = {size.cx, size.cy, static_cast<int32_t>(ElementBits(block.elementCode))};
  return KIF_STATUS_OK;
}

bool DescribeSharedSurface(Drawable& drawable, DrawableBuffer& surface, uint32_t handle,
                           const PrimarySurfaceInfo& desktop, SurfaceFormat format) {
  BlockReply block;
  if (KifQuerySurfaceMemory(*drawable.device, handle, block) != KIF_STATUS_OK) return false;
  SetUpOverlayBuffer(surface);
  // These fields are set after SetUpOverlayBuffer so that they win over its choice; any other
  // format leaves that choice as it is.
  if (format == kSurfaceRgb565) {
    surface.format = format;
    surface.bitsPerPixel = 16;
    surface.bytesPerPixel = 2;
    surface.bytesPerPixelLog2 = 1;
  }
  // The smaller size keeps the buffer inside both: a desktop 1600 wide with a block 1280 wide
  // gives 1280.
  surface.width = std::min(desktop.width, static_cast<int32_t>(block.width));
  surface.height = std::min(desktop.height, static_cast<int32_t>(block.height));
  return KifFillBufferDescriptor(drawable, surface, block);
}

}  // namespace

QbxStatus KifQueryPrimarySurface(Drawable& drawable, PrimarySurfaceInfo& info) {
  if (const QbxStatus status = DescribeDesktop(drawable, info)) return status;
  drawable.screenWidth = info.width;
  drawable.screenHeight = info.height;
  return KIF_STATUS_OK;
}

bool KifCheckDeviceAlive(Drawable& drawable) { return KifProbeDevice(*drawable.device); }

SharedBufferSet& OverlaySet() {
  static constinit SharedBufferSet set;
  return set;
}

// The desktop is queried before the old set goes, so a failed query leaves that set in place. Any
// later failure leaves the set empty.
bool KifRefreshScreenGeometry(Drawable& drawable, SharedBufferSet& set) {
  PrimarySurfaceInfo desktop;
  if (DescribeDesktop(drawable, desktop) != KIF_STATUS_OK) return false;
  KifDestroySharedBuffers(set);

  OwnedDc dc(KifCreateDisplayDc());
  SharedBuffersReply blocks;
  if (!dc || !KifCreateSharedBuffers(dc.Get(), blocks)) return false;
  // From here the set owns the device context, so that KifDestroySharedBuffers below can give back
  // the surfaces and the context together when a description fails.
  set.dc = dc.Release();
  if (DescribeSharedSurface(drawable, set.composite, blocks[0].handle, desktop, kSurfaceRgb565) &&
      DescribeSharedSurface(drawable, set.front, blocks[1].handle, desktop, kSurfaceIndex8) &&
      DescribeSharedSurface(drawable, set.back, blocks[2].handle, desktop, kSurfaceIndex8)) {
    return true;
  }
  KifDestroySharedBuffers(set);
  return false;
}

// The driver may have dropped the set with a mode change already, so the device context goes whatever it answers.
bool KifDestroySharedBuffers(SharedBufferSet& set) {
  // The set is emptied before the driver is called, desktopChanged included, so a second call
  // finds a null context and answers false. The local owner keeps the context open until the
  // driver has used it.
  const OwnedDc dc(std::exchange(set, {}).dc);
  return dc && KifReleaseSharedBuffers(dc.Get());
}

void KifFollowDesktopWithOverlay(Drawable& drawable) {
  SharedBufferSet& set = OverlaySet();
  PrimarySurfaceInfo desktop;
  if (!set.desktopChanged || DescribeDesktop(drawable, desktop) != KIF_STATUS_OK) return;
  if (desktop.width == drawable.overlayFront.width && desktop.height == drawable.overlayFront.height) return;

  set.desktopChanged = false;
  // This comes before the rebuild, which gives the old surfaces back to the driver; an address
  // kept past that point would be stale.
  ForgetMemory(drawable.overlayFront);
  ForgetMemory(drawable.overlayBack);
  if (!KifRefreshScreenGeometry(drawable, set)) return;
  CallIfSet(drawable.overlayFront.Allocate, drawable.overlayFront, drawable, desktop.width, desktop.height,
            SW_ACCESS_FRONT_LEFT);
  CallIfSet(drawable.overlayBack.Allocate, drawable.overlayBack, drawable, desktop.width, desktop.height,
            SW_ACCESS_BACK_LEFT);
}

// The block is allocated on the first call and reused while its handle is nonzero, so later calls
// only copy the palette again. A failed allocation leaves size and handle at 0, and the next call
// tries anew.
bool KifAllocDrawableScratchSurface(Drawable& drawable) {
  using namespace block_flags;
  OverlayPalette& overlay = drawable.overlayPalette;
  if (overlay.handle == 0) {
    const BlockAllocRequest request{.flags = kPersistent | kUsageData | kShared | kMapped | kLocal,
                                    .tiling = TilingMode::kLinear,
                                    .elementCode = 32,
                                    .width = kPaletteSurfaceSide,
                                    .height = kPaletteSurfaceSide};
    BlockReply block;
    overlay.size = 0;
    if (KifAllocSurfaceMemory(*drawable.device, request, block) != KIF_STATUS_OK) return false;
    overlay.surface = reinterpret_cast<uint32_t*>(block.cpuAddress.Get());
    overlay.gpuAddress = block.gpuAddress;
    overlay.handle = block.handle;
  }
  std::copy_n(overlay.palette.entries.begin(), std::min(overlay.palette.count, LayerPalette::kMaxEntries),
              overlay.surface);
  overlay.size = LayerPalette::kMaxEntries;
  return true;
}

void KifFreeDrawableScratchSurface(Drawable& drawable) {
  OverlayPalette& overlay = drawable.overlayPalette;
  if (overlay.handle != 0) KifFreeSurfaceMemory(*drawable.device, overlay.handle);
  // Clears the address, handle and size but keeps the palette, so that a later
  // KifAllocDrawableScratchSurface can upload the same entries to a new block.
  overlay = {.palette = overlay.palette};
}

}  // namespace zrv::gl
