// The making of a drawable, when a window or pbuffer is given a pixel format.
#include <gldrv.h>

#include "opengl/base/errors.h"
#include "opengl/context/context.h"
#include "opengl/frontend/hardware_layers.h"
#include "opengl/frontend/window_hook.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/fast_swap.h"
#include "opengl/kernel/drawable/page_flip.h"
#include "opengl/kernel/drawable/pbuffer.h"
#include "opengl/kernel/drawable/screen.h"
#include "opengl/services/desktop_shape.h"
#include "opengl/services/drawable_services.h"
#include "opengl/services/pixel_formats.h"
#include "opengl/services/settings.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kRetryIntervalLimit = 16;
constexpr int kInterleavingGeneration = 3;  // It keeps the samples of a pixel side by side.

void ReadSettings(Drawable& drawable, const KeyPath& key) {
  const auto read = [&](const Setting& setting) { return IcdReadSetting(key, setting); };
  DrawableSettings& settings = drawable.settings;
  settings.allowPageFlip = read(setting::kAllowPageFlip);
  settings.waitForRetrace = IcdFindSetting(key, setting::kWaitForRetrace).value_or(read(setting::kWaitVerticalSync));
  settings.earlySwap = read(setting::kEarlySwap);
  settings.backToFront = read(setting::kBackToFront);
  settings.compression = !read(setting::kNoDepthCompression);
  settings.fastImmediatePath = read(setting::kFastImmediatePath);
  settings.retryInterval = static_cast<uint32_t>(read(setting::kRetryInterval)) % kRetryIntervalLimit;
  drawable.privateBack = drawable.privateDepth = !read(setting::kEnableSharedBackZ);
  drawable.frontEmulation = read(setting::kFrontEmulation);
}

// A multisampled format asks for its own number of samples; the control panel can force one on any other.
void ChooseSupersampling(Drawable& drawable, const KeyPath& key) {
  const int32_t samples =
      drawable.format->samples > 0 ? drawable.format->samples : IcdReadSetting(key, setting::kFullSceneAaScale);
  if (samples < 2 || samples > kMaxSampleMode) return;
  if (!drawable.format->doubleBuffered || !drawable.layer->CopySurfaceOneShot) return;

  const bool fast = IcdReadSetting(key, setting::kEnableFastFullSceneAa);
  SupersampleState& supersample = drawable.supersample;
  supersample.mode = (drawable.generation == kInterleavingGeneration ? 3 : 1) + (fast ? 1 : 0);
  supersample.samples = samples;
  supersample.scale = drawable.layer->supersampleScales[samples];
  drawable.frontEmulation = drawable.privateBack = drawable.privateDepth = true;
}

bool OpenAdapter(Drawable& drawable) {
  if (!KifQueryAdapterInfo(drawable.dc, *drawable.adapter)) return false;
  if (KifOpenDeviceForDc(drawable.dc, *drawable.device) != KIF_STATUS_OK) return false;
  if (!KifOpenDrawableHeap(drawable)) return false;
  drawable.generation = drawable.adapter->generation;
  drawable.hardwareReady = true;
  if (const HardwareLayer* layer = IcdFindLayer(drawable.generation)) layer->InitDrawable(drawable);
  return true;
}

bool SetUpWindow(Drawable& drawable, const KeyPath& key) {
  if (!IcdHookWindowThread(drawable.window)) return false;
  ChooseSupersampling(drawable, key);
  // One front buffer cannot lie on two screens.
  if (drawable.desktop->monitors > 1) drawable.frontEmulation = true;
  drawable.hasOverlay = drawable.format->layerPlanes != 0;
  if (drawable.hasOverlay && !OverlaySet().dc && !KifRefreshScreenGeometry(drawable, OverlaySet())) return false;
  KifOfferFastSwap(drawable);
  return true;
}

// The buffers get their memory when a context first needs them.
bool SetUp(Drawable& drawable, PbufferRecord* pbuffer) {
  *drawable.desktop = IcdQueryDesktopShape();
  drawable.fastSwapMutex = CreateMutexA(nullptr, FALSE, kFastSwapMutexName);
  if (!OpenAdapter(drawable)) return false;

  const KeyPath key = IcdGetAdapterOpenGLKey(drawable.dc);
  ReadSettings(drawable, key);
  drawable.swapInterval = 1;
  if (pbuffer) {
    KifMarkPbufferDrawable(drawable, *pbuffer);
  } else if (!SetUpWindow(drawable, key)) {
    return false;
  }
  KifInstallDrawableProcs(drawable);
  return true;
}

// A number that the list does not hold is an invalid format, unless the list could not be read for want of memory:
// a caller that probes for the product's driver must not take that for a foreign one.
uint32_t WhyNotListed() {
  const uint32_t shortage = IcdPixelFormatShortage();
  return shortage != 0 ? shortage : ERROR_INVALID_PIXEL_FORMAT;
}

// Its first reference belongs to the window or the pbuffer.
Drawable* CreateDrawable(HDC dc, int formatNumber) {
  const HWND window = WindowFromDC(dc);
  PbufferRecord* pbuffer = KifFindPbufferByDc(dc);
  const std::optional<DrawableFormat> format = IcdGetDrawableFormat(dc, formatNumber);
  if (!format || (!window && !pbuffer)) {
    IcdSetLastError(format ? ERROR_INVALID_PIXEL_FORMAT : WhyNotListed());
    return nullptr;
  }

  Drawable* drawable = IcdNew<Drawable>();
  if (drawable && !drawable->BlocksMade()) {
    IcdDelete(drawable);
    drawable = nullptr;
  }
  if (drawable) {
    drawable->refCount = 1;
    *drawable->format = *format;
    drawable->window = pbuffer ? nullptr : window;
    // The application may give its own DC back at any time.
    drawable->dc = pbuffer ? dc : GetDC(window);
    if (drawable->dc && SetUp(*drawable, pbuffer)) {
      IcdListDrawable(*drawable);
      return drawable;
    }
    IcdDestroyDrawable(*drawable);
  }
  IcdSetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

}  // namespace

DLLEXPORT BOOL DrvSetPixelFormat(HDC dc, LONG formatNumber) {
  const HardwareLock lock;
  if (!lock) return FALSE;
  const Drawable* drawable = IcdFindDrawable(dc);
  if (!drawable) return CreateDrawable(dc, formatNumber) != nullptr;

  // A window keeps its first format for good.
  const std::optional<DrawableFormat> format = IcdGetDrawableFormat(dc, formatNumber);
  if (format == *drawable->format) return TRUE;
  IcdSetLastError(format ? ERROR_INVALID_PIXEL_FORMAT : WhyNotListed());
  return FALSE;
}

}  // namespace zrv::gl
