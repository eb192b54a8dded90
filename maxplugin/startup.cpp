// Building and tearing down a window: the child window on a thread of its own, the pixel format, the GL context that
// every window of the process shares lists with, the extensions found at the second window's start, the initial GL
// state and the start-up handshake, and the window procedure.
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <wingdi_paint.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "maxplugin/driver_window.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

namespace {

constexpr char kWindowClass[] = "OGLWindow";
constexpr DWORD kFrameStyles = WS_BORDER | WS_DLGFRAME | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Sent to the child window when its object goes: the window thread detaches, destroys the window and ends.
constexpr UINT kDetachMessage = WM_USER + 0x3D;
constexpr DWORD kPollMilliseconds = 10;

constexpr std::array<std::pair<bool Extensions::*, const char*>, 9> kExtensionNames = {{
    {&Extensions::bgra, "GL_EXT_bgra"},
    {&Extensions::swapHint, "GL_WIN_swap_hint"},
    {&Extensions::bufferRegion, "GL_KTX_buffer_region"},
    {&Extensions::backBufferHint, "GL_Autodesk_valid_back_buffer_hint"},
    {&Extensions::separateSpecular, "GL_EXT_separate_specular_color"},
    {&Extensions::multitexture, "GL_ARB_multitexture"},
    {&Extensions::envAdd, "GL_EXT_texture_env_add"},
    {&Extensions::envCombine, "GL_EXT_texture_env_combine"},
    {&Extensions::combine4, "GL_NV_texture_env_combine4"},
}};

template <typename Proc>
void Take(Proc& entry, const char* name) {
  // wglGetProcAddress needs a current context and gives null for a name the driver does not know,
  // so a pointer has to be tested before use.
  entry = reinterpret_cast<Proc>(wglGetProcAddress(name));
}

// A plain substring search, so that a name which begins a longer one also matches.
bool Mentions(const char* extensions, const char* name) {
  return extensions != nullptr && std::strstr(extensions, name) != nullptr;
}

// Runs at the second window's start with that window's context current; the flags and entry points
// it fills are shared by all windows of the process.
void DetectExtensions() {
  PluginProcess& plugin = Plugin();
  Extensions& found = plugin.extensions;
  EntryPoints& entries = plugin.entries;
  const auto* names = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  for (const auto& [flag, name] : kExtensionNames) {
#if MAX_SDK_GENERATION < 4
    // The older host knows only the first three.
    if (flag != &Extensions::bgra && flag != &Extensions::swapHint && flag != &Extensions::bufferRegion) continue;
#endif
    found.*flag = Mentions(names, name);
  }
  if (found.swapHint) Take(entries.addSwapHintRect, "glAddSwapHintRectWIN");
  if (found.bufferRegion) {
    Take(entries.bufferRegionEnabled, "glBufferRegionEnabled");
    // The driver's own answer replaces the one from the extension string: a missing entry point or
    // a zero answer clears the flag, and QueryCapability then reports no dual planes.
    found.bufferRegion = entries.bufferRegionEnabled != nullptr && entries.bufferRegionEnabled() != 0;
    if (found.bufferRegion) {
      Take(entries.newBufferRegion, "glNewBufferRegion");
      Take(entries.deleteBufferRegion, "glDeleteBufferRegion");
      Take(entries.readBufferRegion, "glReadBufferRegion");
      Take(entries.drawBufferRegion, "glDrawBufferRegion");
    }
  }
  Take(entries.drawElements, "glDrawElementsQVL");
  if (entries.drawElements != nullptr) plugin.capabilities[capability::kDriverElements] = 1;
#if MAX_SDK_GENERATION >= 4
  Take(entries.drawWireTriangles, "glDrawWireTrianglesQVL");
  if (found.backBufferHint) {
    Take(entries.windowBackBufferHint, "glWindowBackBufferHint");
    Take(entries.validBackBufferHint, "glValidBackBufferHint");
  }
  if (found.multitexture) {
    Take(entries.activeTexture, "glActiveTextureARB");
    Take(entries.clientActiveTexture, "glClientActiveTextureARB");
    Take(entries.multiTexCoord2f, "glMultiTexCoord2fARB");
    Take(entries.multiTexCoord2fv, "glMultiTexCoord2fvARB");
  }
  // Never more units than stage records, and one without the extension or its entry point.
  GLint units = 1;
  if (found.multitexture && entries.activeTexture != nullptr) glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  // A driver answer of 0 becomes 1, and one above kStageRecords is cut down to it, which bounds
  // the unit loops in SetInitialGlState and SendTexturing.
  plugin.unitCount = std::clamp<int>(units, 1, kStageRecords);
  plugin.capabilities[capability::kUnitCount] = plugin.unitCount;
  GLint lights = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &lights);
  plugin.capabilities[capability::kLightCount] = lights;
#endif
}

int ScorePixelFormat(const PIXELFORMATDESCRIPTOR& format) {
  constexpr DWORD kNeeded = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  if ((format.dwFlags & kNeeded) != kNeeded || format.iPixelType != PFD_TYPE_RGBA || format.cDepthBits <= 15 ||
      format.cColorBits < 15) {
    // Far below the starting score of -32 in ChoosePixelFormat, so an unsuitable format cannot
    // win.
    return -1000;
  }
  // The weights up to 64 are powers of two, so a higher one outweighs all lower ones together: 64
  // against 1 + 2 + 4 + 8 + 16 + 32 = 63.
  int score = 0;
  if (format.cStencilBits == 0) score += 1;
  if (format.cAlphaBits != 0) score += 2;
  if (format.bReserved == 0) score += 4;
  if (format.iLayerType == PFD_MAIN_PLANE) score += 8;
  if (format.cDepthBits > 24) score += 16;
  if (format.cDepthBits > 16) score += 32;
  if ((format.dwFlags & PFD_SWAP_EXCHANGE) != 0) score += 64;
  if ((format.dwFlags & PFD_GENERIC_FORMAT) != 0) score -= 128;
  // Gives back the 128 taken for a generic format when it is accelerated. Main plane, 24-bit
  // depth, no stencil, no alpha and bReserved 0 give 45; the same format, generic and not
  // accelerated, ends at -83.
  if ((format.dwFlags & PFD_GENERIC_ACCELERATED) != 0) score += 128;
  return score;
}

int ChoosePixelFormat(HDC dc) {
  PIXELFORMATDESCRIPTOR format{};
  const int count = DescribePixelFormat(dc, 1, sizeof format, &format);
  int best = 1;
  int bestScore = -32;
  for (int number = 1; number <= count; ++number) {
    if (DescribePixelFormat(dc, number, sizeof format, &format) == 0) {
      MessageBoxA(nullptr, "OGLGFX: SetDCPixelFormat: DescribePixelFormat Failed", "Error", MB_OK);
      continue;
    }
    const int score = ScorePixelFormat(format);
    if (score > bestScore) {
      bestScore = score;
      best = number;
    }
  }
  return best;
}

// A context can be made only after the device context has its pixel format, so this precedes
// wglCreateContext.
void SetDcPixelFormat(HDC dc) {
  PluginProcess& plugin = Plugin();
  // Format numbers start at 1, so 0 means not chosen yet. The first choice is then used for every
  // later window, which suits contexts that share lists.
  if (plugin.pixelFormat == 0) plugin.pixelFormat = ChoosePixelFormat(dc);
  PIXELFORMATDESCRIPTOR format{};
  if (DescribePixelFormat(dc, plugin.pixelFormat, sizeof format, &format) == 0) {
    MessageBoxA(nullptr, "OGLGFX: SetDCPixelFormat: DescribePixelFormat Failed", "Error", MB_OK);
  }
  if (!SetPixelFormat(dc, plugin.pixelFormat, &format)) {
    MessageBoxA(nullptr, "OGLGFX: SetDCPixelFormat: SetPixelFormat Failed", "Error", MB_OK);
  }
}

// A context of a window that is still alive to share lists with, once the first window has made one.
HGLRC WaitForSharedContext() {
  PluginProcess& plugin = Plugin();
  // The first window marks its start done even when it got no context, so that no later one waits for ever.
  while (plugin.sharedContext.load() == nullptr && !plugin.started[0].load()) Sleep(kPollMilliseconds);
  return plugin.sharedContext.load();
}

struct ThreadStartRecord {
  DriverWindow* window;
  const HostWindowSetup* setup;
  size_t setupSize;
  DWORD style;
  const char* name;
  int childId;
};

}  // namespace

struct ThreadStart : ThreadStartRecord {};

DWORD WINAPI WindowThread(LPVOID parameter) {
  // The record lies on the constructor's stack and is copied, but setup and name still point at
  // the caller's data. They must not be read after the ready message below, since the constructor
  // may return from then on.
  const ThreadStart start = *static_cast<ThreadStart*>(parameter);
  DriverWindow& window = *start.window;
  PluginProcess& plugin = Plugin();
  // Every child window hangs from the first window's parent, as long as that window lives.
  HWND expected = nullptr;
  // The exchange stores the parent only when none is recorded yet; the line after replaces a
  // recorded one whose window has been destroyed.
  plugin.firstParent.compare_exchange_strong(expected, window.parent_);
  if (!IsWindow(plugin.firstParent.load())) plugin.firstParent = window.parent_;
  HWND parent = plugin.firstParent.load();

  // OpenGL needs both clip styles on a window whose device context gets a pixel format.
  const DWORD style = (start.style & ~kFrameStyles) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window.parent_, GWLP_HINSTANCE));
  // A window's messages go to the thread that created it, which is why the window is made here and
  // the message loop runs below.
  HWND child = CreateWindowExA(0, kWindowClass, start.name, style, start.setup->x, start.setup->y, start.setup->width,
                               start.setup->height, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(start.childId)), instance, nullptr);
  window.width_ = start.setup->width;
  window.height_ = start.setup->height;
  if (child != nullptr) {
    window.dc_ = GetDC(child);
    window.core_ = GetCOREInterface();
    // Messages sent during CreateWindowExA find 0 in this slot and get the default handling,
    // because the pointer is stored after creation.
    SetWindowLongPtrA(child, 0, reinterpret_cast<LONG_PTR>(&window));
  }
  window.child_ = child;
  // The host thread waits for this even when the window could not be made.
  PostMessageA(parent, kWindowReadyMessage, 0, 0);
  if (child == nullptr) return 0;

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

// In order: the defaults, the window class for the first window, the child window's thread, the
// index, GL, then the texture units. InitialiseGl needs dc_ from the thread and index_ to know its
// role, so neither may move behind it.
DriverWindow::DriverWindow(HWND parent, const HostWindowSetup& setup) : parent_(parent) {
  PluginProcess& plugin = Plugin();
  SetTransform(Matrix3{});
  SetCamera(Camera{});
  SetRenderFlags(render_flag::kWireframe);

  if (plugin.windowCount.load() <= 0) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.cbWndExtra = sizeof(LONG_PTR);
    windowClass.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);
    // Flags left by earlier windows that are all gone would end the waits too soon.
    for (auto& flag : plugin.started) flag = false;
    plugin.sharedContext = nullptr;
  }

  CreateTextBitmap();

  ThreadStart start{{this, &setup, sizeof setup, setup.style, setup.name, setup.childId}};
  thread_ = CreateThread(nullptr, 0, WindowThread, &start, 0, &threadId_);
  if (thread_ != nullptr) {
    // The thread posts to the host's window when the child window is there; nothing else is served meanwhile but
    // what the windows that already run need.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) != 0) {
      if (message.message == kWindowReadyMessage) break;
      if (plugin.windowCount.load() > 0 && message.message != WM_KEYDOWN) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
  }

  // Counted after the wait for the child window. Index 0 makes the context that others share;
  // index 1 also detects the extensions and loads the settings.
  index_ = plugin.windowCount.fetch_add(1);
  {
    std::lock_guard lock(plugin.windowsMutex);
    plugin.windows.push_back(this);
  }
  InitialiseGl();

  // Read after InitialiseGl, because DetectExtensions may have just set the count.
  unitSlots_ = plugin.unitCount;
  // The parentheses fill the array with null pointers, so no unit has a texture at first.
  unitTextures_.reset(new (std::nothrow) TextureRecord*[static_cast<size_t>(unitSlots_)]());
  if (unitTextures_ == nullptr) unitSlots_ = 0;
  activeUnit_ = 0;
  constructed_ = true;
}

// Text is rendered by GDI into a one-bit bitmap of 512 x 32 pixels, whose rows glBitmap then draws.
void DriverWindow::CreateTextBitmap() {
  constexpr int kWidth = 512, kHeight = 32;
  constexpr size_t kTextBytes = kWidth / 8 * kHeight;
  text_.bits.reset(new (std::nothrow) BYTE[kTextBytes]());
  text_.glyph.reset(new (std::nothrow) BYTE[kTextBytes]());
  if (text_.bits == nullptr) return;
  // BITMAPINFO has room for one colour, and a one-bit bitmap needs two, hence this layout with
  // both after the header.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } const format = {{sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 1, BI_RGB, 0, 0, 0, 2, 2},
                    {{0, 0, 0, 0}, {255, 255, 255, 0}}};
  text_.dc = CreateCompatibleDC(nullptr);
  if (text_.dc == nullptr) return;
  text_.bitmap = CreateDIBitmap(text_.dc, &format.header, CBM_INIT, text_.bits.get(),
                                reinterpret_cast<const BITMAPINFO*>(&format), DIB_RGB_COLORS);
  if (text_.bitmap != nullptr) text_.previous = SelectObject(text_.dc, text_.bitmap);
}

void DriverWindow::InitialiseGl() {
  PluginProcess& plugin = Plugin();
  // Runs on each way out, also after a failure, so that windows waiting in WaitForSharedContext or
  // StartRendering go on.
  const auto markStarted = [&] {
    if (index_ < kStartupWindows) plugin.started[static_cast<size_t>(index_)] = true;
  };
  if (dc_ == nullptr) return markStarted();
  // The first window gets no initial state yet: the extensions are unknown at this point, and
  // StartRendering sends the state once the other windows are done.
  if (index_ == 0) {
    SetDcPixelFormat(dc_);
    context_ = wglCreateContext(dc_);
    if (context_ != nullptr) wglMakeCurrent(dc_, context_);
    // Stored before the started flag is set, because a waiter that sees the flag reads this value
    // next and does not wait again.
    plugin.sharedContext = context_;
    return markStarted();
  }
  HGLRC shared = WaitForSharedContext();
  std::lock_guard lock(plugin.startMutex);
  SetDcPixelFormat(dc_);
  context_ = wglCreateContext(dc_);
  if (context_ != nullptr) {
    // Sharing has to be set up while the new context has no display lists yet, so it comes
    // straight after creation.
    if (shared != nullptr) wglShareLists(shared, context_);
    wglMakeCurrent(dc_, context_);
    GLint lights = kLightRecords;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    lightCount_ = std::clamp<int>(lights, 0, kLightRecords);
    glGetFloatv(GL_POINT_SIZE_RANGE, plugin.pointSizeRange);
    // The second window finds the extensions before its own initial state, which sets what they offer as every
    // other window's does (separate specular colour, each texture unit).
    if (index_ == 1) DetectExtensions();
    SetInitialGlState();
  }
  markStarted();
  if (index_ == 1 && context_ != nullptr) {
    std::snprintf(plugin.banner, sizeof plugin.banner, "ZRV Tessel Summitry v.%s",
                  reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    LoadSettings();
  }
}

void DriverWindow::SetInitialGlState() {
  const PluginProcess& plugin = Plugin();
  const Extensions& found = plugin.extensions;
  const EntryPoints& entries = plugin.entries;
#if MAX_SDK_GENERATION >= 4
  if (entries.windowBackBufferHint != nullptr) entries.windowBackBufferHint();
  // Set once; SetTransparency and SetLineMode merely switch GL_BLEND on and off and rely on these
  // factors.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (found.separateSpecular) glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
#endif
  glLineStipple(1, 0x1818);
  glPolygonOffset(1, 1);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_SCISSOR_TEST);
  // Rows of pixel data are read without padding; the default of 4 would skip bytes after rows
  // whose length is not a multiple of four.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const bool units = found.multitexture && entries.activeTexture != nullptr;
  const int unitCount = MAX_SDK_GENERATION >= 4 ? plugin.unitCount : 1;
  for (int unit = 0; unit < unitCount; ++unit) {
    if (units) entries.activeTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(MinifyingFilter()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(MagnifyingFilter()));
  }
  if (units) entries.activeTexture(GL_TEXTURE0_ARB);
  activeUnit_ = 0;
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  constexpr float kPointSize = MAX_SDK_GENERATION >= 4 ? 6 : 4;
  glPointSize(kPointSize);
  cache_.pointSize = kPointSize;
  if (plugin.pointSizeRange[1] >= kPointSize) glEnable(GL_POINT_SMOOTH);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glEnableClientState(GL_VERTEX_ARRAY);
#if MAX_SDK_GENERATION >= 4
  glEnableClientState(GL_NORMAL_ARRAY);
#endif
}

void DriverWindow::StartRendering(int, int) {
  if (index_ != 0) return;
  PluginProcess& plugin = Plugin();
  // Waits only for the windows that exist: a host that opens fewer than four would otherwise wait for ever.
  const auto waiting = [&] {
    // With two windows open, count is 2 and just started[1] is awaited. The first window does not
    // wait for itself.
    const int count = std::min(plugin.windowCount.load(), kStartupWindows);
    for (int index = 1; index < count; ++index) {
      if (!plugin.started[static_cast<size_t>(index)]) return true;
    }
    return false;
  };
  while (waiting()) Sleep(kPollMilliseconds);
  if (context_ == nullptr) return;
  wglMakeCurrent(dc_, context_);
  SetInitialGlState();
}

const char* DriverWindow::GetDriverString() { return Plugin().banner; }

// Posted and not called, so the object is deleted on its own window thread by WindowProcedure.
BOOL DriverWindow::CloseWindow() { return PostMessageA(child_, WM_DESTROY, 0, 0); }

int DriverWindow::MoveWindow(int x, int y, int width, int height) {
  width_ = width;
  height_ = height;
  if (child_ == nullptr) return width;
  return ::MoveWindow(child_, x, y, width, height, TRUE);
}

// The current context belongs to the calling thread, so the comparison and the switch hold for
// that thread alone.
void DriverWindow::MakeCurrent() {
  if (context_ != nullptr && wglGetCurrentContext() != context_) wglMakeCurrent(dc_, context_);
}

void DriverWindow::OnSize(int width, int height) {
  // The maximum is inclusive: at a width of 640 it is at most 639. Growing the window leaves it
  // unchanged.
  if (viewport_.maxX >= width) viewport_.maxX = width - 1;
  if (viewport_.maxY >= height) viewport_.maxY = height - 1;
}

LRESULT CALLBACK DriverWindow::WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* window = reinterpret_cast<DriverWindow*>(GetWindowLongPtrA(handle, 0));
  // Handled before the null test below, since the destructor clears the pointer before it posts
  // this message.
  if (message == kDetachMessage) {
    // The object is gone or going: the window forgets it, goes, and its thread ends.
    SetWindowLongPtrA(handle, 0, 0);
    // DestroyWindow sends WM_DESTROY at once; with the pointer cleared it gets the default
    // handling and does not delete the object a second time.
    DestroyWindow(handle);
    PostQuitMessage(0);
    return 0;
  }
  if (window == nullptr) return DefWindowProcA(handle, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      SetWindowLongPtrA(handle, 0, 0);
      window->core_ = nullptr;
      // The destructor posts kDetachMessage, which later destroys the window and ends this thread;
      // the object must not be used after this line.
      delete window;
      return 1;
    case WM_SIZE: window->OnSize(LOWORD(lParam), HIWORD(lParam)); return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Nothing is drawn, but without this pair the window would stay invalid and WM_PAINT would
      // keep coming.
      BeginPaint(handle, &paint);
      EndPaint(handle, &paint);
      return 1;
    }
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED: return 1;
    default: return DefWindowProcA(handle, message, wParam, lParam);
  }
}

void DriverWindow::ReleaseResources() {
  PluginProcess& plugin = Plugin();
  if (plugin.extensions.bufferRegion && plugin.entries.deleteBufferRegion != nullptr &&
      (backRegion_ != 0 || depthRegion_ != 0)) {
    MakeCurrent();
    if (backRegion_ != 0) plugin.entries.deleteBufferRegion(backRegion_);
    if (depthRegion_ != 0) plugin.entries.deleteBufferRegion(depthRegion_);
  }
  if (context_ != nullptr) {
    if (wglGetCurrentContext() == context_) wglMakeCurrent(nullptr, nullptr);
    // Later windows share lists with a context that still lives.
    HGLRC expected = context_;
    HGLRC successor = nullptr;
    {
      std::lock_guard lock(plugin.windowsMutex);
      for (DriverWindow* other : plugin.windows) {
        if (other != this && other->context_ != nullptr) {
          successor = other->context_;
          break;
        }
      }
    }
    // Replaces the shared context only if it is still this one; successor stays null when no other
    // window has a context.
    plugin.sharedContext.compare_exchange_strong(expected, successor);
    wglDeleteContext(context_);
    context_ = nullptr;
  }
  if (text_.dc != nullptr) {
    // A bitmap cannot be deleted while a device context holds it, so the old one is put back
    // first.
    if (text_.previous != nullptr) SelectObject(text_.dc, text_.previous);
    DeleteDC(text_.dc);
  }
  if (text_.bitmap != nullptr) DeleteObject(text_.bitmap);
  text_ = {};
  background_.copy.reset();
  if (dc_ != nullptr) ReleaseDC(child_, dc_);
  dc_ = nullptr;
}

DriverWindow::~DriverWindow() {
  PluginProcess& plugin = Plugin();
  ReleaseResources();
  {
    std::lock_guard lock(plugin.windowsMutex);
    std::erase(plugin.windows, this);
  }
  // When the count falls to 0, the next window registers the class and resets the start flags
  // again.
  plugin.windowCount.fetch_sub(1);
  if (thread_ != nullptr) {
    // The child window must not keep pointing at this object, nor its thread outlive it.
    if (child_ != nullptr) {
      SetWindowLongPtrA(child_, 0, 0);
      PostMessageA(child_, kDetachMessage, 0, 0);
    }
    // WM_DESTROY deletes the object on the window's own thread, and a thread that waits for itself
    // would not end; its loop ends later through kDetachMessage.
    if (GetCurrentThreadId() != threadId_) WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
}

}  // namespace zrv::max
