// Between frames: clearing viewport areas (with the background image when there is one), the damaged rectangle,
// saving and restoring buffers, presenting the frame and reading it back into a bitmap.
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "maxplugin/driver_window.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

namespace {

// The pixels are taken to start right behind the header, with no colour table between, both in the
// background copy and in the frame read back.
constexpr size_t kHeaderBytes = sizeof(BITMAPINFOHEADER);
// The host's kinds and the region types are numbered differently: kind 1 is created as type 2, and
// every other kind as type 1.
constexpr int kDepthRegionKind = 1;
constexpr GLenum kBackRegionType = 1, kDepthRegionType = 2;

// Logical pixels per inch as pixels per metre.
LONG PerMetre(int perInch) { return static_cast<LONG>(perInch * 10000 / 254); }

}  // namespace

// State 0 means no damage, 1 the stored rectangle and -1 the whole window.
void DriverWindow::ClearDamage() { damage_.state = 0; }

void DriverWindow::AddDamage(const RECT* rect) {
  // A null rectangle damages everything. Once that is so, later rectangles cannot narrow it;
  // ClearDamage ends it.
  if (rect == nullptr || damage_.state == -1) {
    damage_.state = -1;
    return;
  }
  // The host's own rectangle is clipped, as the host expects to find it.
  RECT& r = *const_cast<RECT*>(rect);
  // The clip writes through the const pointer, so the caller's rectangle must lie in writable
  // memory.
  r.top = std::max<LONG>(r.top, 0);
  r.left = std::max<LONG>(r.left, 0);
  r.bottom = std::min<LONG>(r.bottom, height_);
  r.right = std::min<LONG>(r.right, width_);
  // The first rectangle replaces the old one, which is stale after ClearDamage and must not be
  // joined in.
  if (damage_.state == 0) {
    damage_.rect = r;
    damage_.state = 1;
    return;
  }
  RECT& d = damage_.rect;
  // The union is one bounding box: 0,0,10,10 with 50,50,60,60 gives 0,0,60,60, the undamaged part
  // between included.
  d = {std::min(d.left, r.left), std::min(d.top, r.top), std::max(d.right, r.right), std::max(d.bottom, r.bottom)};
}

int DriverWindow::GetDamage(RECT* rect) {
  // With no damage the caller's rectangle is left as it was.
  if (damage_.state == 0) return 0;
  // The whole window is damaged, whatever the rectangle last held.
  *rect = damage_.state == -1 ? RECT{0, 0, width_, height_} : damage_.rect;
  return 1;
}

int DriverWindow::SwapOrClear() {
  MakeCurrent();
  const PluginProcess& plugin = Plugin();
  const Viewport& v = viewport_;
  const RECT& d = damage_.rect;
  // A rectangle that reaches all four sides of the viewport counts as the whole frame and needs no
  // hint.
  const bool partial = damage_.state == 1 && !(d.left == 0 && d.top == 0 && d.right >= v.maxX && d.bottom >= v.maxY);
  RECT update{};
  const bool updated = child_ != nullptr && GetUpdateRect(child_, &update, FALSE);
  // The swap is skipped only when neither the damage nor the child window's update region asks for
  // one.
  if (!updated && damage_.state == 0) return 0;
  if (partial && plugin.capabilities[capability::kSwapHint] != 0 && plugin.entries.addSwapHintRect != nullptr) {
    RECT hint = d;
    if (updated) {
      // The hint must also cover what the system wants repainted, or that area could be left out
      // of the swap.
      hint = {std::min(hint.left, update.left), std::min(hint.top, update.top), std::max(hint.right, update.right),
              std::max(hint.bottom, update.bottom)};
    }
    // Windows counts rows from the top and GL from the bottom. With maxY 99, rows 20 to 39 become
    // y 60 and height 20; the edges are inclusive, hence the added ones.
    plugin.entries.addSwapHintRect(hint.left, v.maxY - hint.bottom, hint.right - hint.left + 1,
                                   hint.bottom - hint.top + 1);
  }
  if (clearPending_) {
    glClearColor(colors_.background.x, colors_.background.y, colors_.background.z, 0);
    // The scissor confines glClear too, so it is off while the whole colour buffer is cleared. The
    // temporary clear colour is then replaced through SetClearColor.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    SetClearColor();
    clearPending_ = false;
  }
  return SwapBuffers(dc_);
}

void DriverWindow::Forward47(const RECT* rect, int withBackground) {
  // The routine chosen for the current mode decides what clearing means. For hit testing it resets
  // the hits and touches no buffer.
  switch (routines_.clear) {
    case ClearRoutine::kResetHits: ResetHitInfo(); break;
    case ClearRoutine::kColor: ClearViewport(rect, withBackground != 0, false); break;
    case ClearRoutine::kColorAndDepth: ClearViewport(rect, withBackground != 0, true); break;
  }
}

void DriverWindow::SetScissor(int x, int y, int width, int height) {
  const std::array<int, 4> wanted = {x, y, width, height};
  // An unchanged rectangle is not sent again. This holds only while the scissor is set through
  // this method, since a direct glScissor would leave the stored copy wrong.
  if (scissor_ == wanted) return;
  glScissor(x, y, width, height);
  scissor_ = wanted;
}

void DriverWindow::ClearViewport(const RECT* rect, bool withBackground, bool depth) {
  MakeCurrent();
  const int maxX = viewport_.maxX, maxY = viewport_.maxY;
  int xa = 0, xb = maxX, ya = 0, yb = maxY;
  if (rect != nullptr) {
    xa = std::max<int>(rect->left, 0);
    xb = std::min<int>(rect->right, maxX);
    // The rows are flipped and clipped to the viewport: with maxY 99, top 20 and bottom 39 become
    // 60 to 79.
    ya = rect->bottom < maxY ? maxY - rect->bottom : 0;
    yb = rect->top >= 0 ? maxY - rect->top : maxY;
  }
  // What is empty after clipping ends here, before the scissor is touched.
  if (xa >= xb || ya >= yb) return;
  SetScissor(xa, ya, xb - xa + 1, yb - ya + 1);
  const bool background = withBackground && background_.texture != 0;
  if (!depth) {
    glClear(GL_COLOR_BUFFER_BIT);
    if (background) DrawBackground();
  } else {
    glEnable(GL_DEPTH_TEST);
#if MAX_SDK_GENERATION < 4
    glClear(GL_COLOR_BUFFER_BIT);
#endif
    if (!background) {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      // The colour is cleared first because the image may not fill the area. With the depth test
      // off, the image is neither rejected by old depths nor writes new ones.
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_DEPTH_TEST);
      DrawBackground();
      glEnable(GL_DEPTH_TEST);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
  }
  // The scissor returns to the full viewport, so later drawing is not cut to the cleared area.
  SetScissor(0, 0, maxX + 1, maxY + 1);
}

// Window coordinates on the first unit, without a texture matrix. The model view and projection are pushed, for the
// caller to pop.
void DriverWindow::PushWindowProjection() {
  const Viewport& v = viewport_;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  SelectStage(0);
  // The caller binds its texture directly, so the remembered binding of this unit would no longer
  // be true.
  ForgetBinding(0);
  glMatrixMode(GL_TEXTURE);
  // The texture matrix is overwritten without a push, so the caller's pops do not bring it back.
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(v.minX, v.maxX, v.minY, v.maxY, -1, 1);
  glMatrixMode(GL_MODELVIEW);
}

// The image, centred in the viewport and moved by its offset, its rows from the top.
void DriverWindow::DrawBackgroundQuad() {
  const Viewport& v = viewport_;
  const int w = background_.width, h = background_.height;
  // With maxX 100 and a width of 60 the image starts at 20 plus the offset. The vertical offset is
  // subtracted because GL's y grows upwards, so a positive one moves the image down.
  const int x = background_.offsetX + (v.maxX - w) / 2;
  const int y = (v.maxY - h) / 2 - background_.offsetY;
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2f(0, 1);
  glVertex2i(x, y);
  glTexCoord2f(0, 0);
  glVertex2i(x, y + h);
  glTexCoord2f(1, 1);
  glVertex2i(x + w, y);
  glTexCoord2f(1, 0);
  glVertex2i(x + w, y + h);
  glEnd();
}

void DriverWindow::DrawBackground() {
  SetShading(false, true);
  SetWire(false);
#if MAX_SDK_GENERATION >= 4
  EnableStipple(false);
#else
  glDisable(GL_POLYGON_STIPPLE);
  cache_.stipple = false;
#endif
  // The texture is modulated by the current colour, so white leaves the image as it is.
  glColor3f(1, 1, 1);
  PushWindowProjection();
  glBindTexture(GL_TEXTURE_2D, background_.texture);
  // The unit may have held no texture when the shading switch ran, which then left texturing off on it.
  glEnable(GL_TEXTURE_2D);
  GLint minify = 0, magnify = 0;
  // Filters belong to the texture object. They are read here and put back at the end, while the
  // same texture is still bound.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minify);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnify);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinifyingFilter()));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(MagnifyingFilter()));
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  DrawBackgroundQuad();
  // Both matrices pushed by PushWindowProjection are popped, ending with the model view as the
  // current matrix.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
}

int DriverWindow::SetBackgroundImage(int width, int height, const BITMAPINFO* bitmap) {
  background_.width = width;
  background_.height = height;
  // A pointer of -1 changes only the size at which the image is drawn; the texture and the copy
  // stay.
  if (reinterpret_cast<intptr_t>(bitmap) == -1) return 1;
  const std::optional<size_t> pixels = BitmapPixelBytes(bitmap);
  // A bitmap whose size cannot be worked out is refused before the copy or the texture is touched,
  // though the new width and height are already stored.
  if (!pixels) return 0;
  MakeCurrent();
  const size_t bytes = kHeaderBytes + *pixels;
  // The copy is kept for a bitmap of the same byte size only; one of another size gets its own.
  if (background_.copy != nullptr && background_.copyBytes != bytes) background_.copy.reset();
  if (background_.copy == nullptr) {
    background_.copy.reset(new (std::nothrow) BYTE[bytes]);
    // The allocation does not throw, so a shortage of memory is reported to the caller as 0, and
    // the previous texture is still in place.
    if (background_.copy == nullptr) return 0;
    background_.copyBytes = bytes;
  }
  std::memcpy(background_.copy.get(), bitmap, bytes);
  background_.copyHeight = bitmap->bmiHeader.biHeight;

  SelectStage(0);
  ForgetBinding(0);
  // The old texture is deleted before its name is overwritten, as it could not be freed
  // afterwards.
  if (background_.texture != 0) {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &background_.texture);
  }
  glGenTextures(1, &background_.texture);
  glBindTexture(GL_TEXTURE_2D, background_.texture);
  const BYTE* data = background_.copy.get() + kHeaderBytes;
  const int w = bitmap->bmiHeader.biWidth, h = bitmap->bmiHeader.biHeight;
  if (Plugin().settings.mmLookup != 0) {
    // GLU scales the image to sizes GL accepts and builds every smaller level. The other branch
    // loads level 0 alone, at the size given.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, w, h, GL_BGRA_EXT, GL_UNSIGNED_BYTE, data);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, 4, w, h, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, data);
  }
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  return 1;
}

POINT DriverWindow::SetBackgroundOffset(int x, int y) {
  background_.offsetX = x;
  background_.offsetY = y;
  return {x, y};
}

GLuint DriverWindow::BufferRegion(int kind) {
  const EntryPoints& entries = Plugin().entries;
  // A reference to the member, so that a region made at first use is kept for later calls. The
  // result is 0 when the entry point is missing or the creation fails.
  GLuint& region = kind == kDepthRegionKind ? depthRegion_ : backRegion_;
  if (region == 0 && entries.newBufferRegion != nullptr) {
    region = entries.newBufferRegion(kind == kDepthRegionKind ? kDepthRegionType : kBackRegionType);
  }
  return region;
}

int DriverWindow::SaveBufferRegion(int kind, int, int) {
  const PluginProcess& plugin = Plugin();
  if (!plugin.extensions.bufferRegion || plugin.entries.readBufferRegion == nullptr) return 0;
  MakeCurrent();
  const GLuint region = BufferRegion(kind);
  if (region == 0) return 0;
  plugin.entries.readBufferRegion(region, 0, 0, viewport_.maxX, viewport_.maxY);
  return 1;
}

int DriverWindow::RestoreBufferRegion(int kind, int, int, const RECT* rect) {
  const PluginProcess& plugin = Plugin();
  if (!plugin.extensions.bufferRegion || plugin.entries.drawBufferRegion == nullptr || rect == nullptr) return 0;
  MakeCurrent();
  // The member is read without creating a region, since one that was never made holds nothing to
  // restore.
  const GLuint region = kind == kDepthRegionKind ? depthRegion_ : backRegion_;
  if (region == 0) return 0;
  const int maxX = viewport_.maxX, maxY = viewport_.maxY;
  const int x = std::max<int>(rect->left, 0);
  // The same flip as for clearing: with maxY 100, top 10 and bottom 40 give y 60 and height 30.
  const int y = rect->bottom < maxY ? maxY - rect->bottom : 0;
  const int width = std::min<int>(rect->right, maxX) - x;
  const int height = (rect->top < 0 ? maxY : maxY - rect->top) - y;
  plugin.entries.drawBufferRegion(region, x, y, width, height, x, y);
  return 0;
}

int DriverWindow::ReadFrame(BITMAPINFO* bitmap, int* size) {
  MakeCurrent();
  const int width = std::max(width_, 0), height = std::max(height_, 0);
  // The pixels are always read as 32 bits, so that is what the host must make room for. The size is the host's
  // window size, stored as it came: a frame whose bytes the size word cannot count is not read.
  const int64_t wide = int64_t{width} * height * 4;
  // The product is taken in 64 bits: 30000 by 30000 needs 3,600,000,000 bytes, more than an int
  // holds, so the size becomes 0 and the call fails.
  if (wide > std::numeric_limits<int>::max() - static_cast<int64_t>(kHeaderBytes)) {
    if (size != nullptr) *size = 0;
    return 0;
  }
  const int bytes = static_cast<int>(wide);
  // A null bitmap asks only for the size, so the host can learn how much room to make before it
  // reads.
  if (bitmap != nullptr) {
    const bool front = Plugin().capabilities[capability::kSwapModel] != 0;
    if (front) glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, reinterpret_cast<BYTE*>(bitmap) + kHeaderBytes);
    // The back buffer is selected again, so later reads do not come from the front.
    if (front) glReadBuffer(GL_BACK);
    BITMAPINFOHEADER& header = bitmap->bmiHeader;
    header = {};
    header.biSize = kHeaderBytes;
    header.biWidth = width;
    // A positive height marks the rows as bottom-up, which is the order in which glReadPixels
    // stores them.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(bytes);
    // At 96 pixels an inch this gives 3779.
    header.biXPelsPerMeter = PerMetre(GetDeviceCaps(dc_, LOGPIXELSX));
    header.biYPelsPerMeter = PerMetre(GetDeviceCaps(dc_, LOGPIXELSY));
  }
  // The size includes the header: 640 by 480 gives 1,228,800 bytes of pixels plus 40.
  if (size != nullptr) *size = bytes + static_cast<int>(kHeaderBytes);
  return 1;
}

}  // namespace zrv::max
