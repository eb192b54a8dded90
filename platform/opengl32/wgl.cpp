// The WGL calls on contexts, swaps and layer planes.
#include "platform/opengl32/system_opengl.h"
#include "platform/win32/handles.h"

using namespace sim;

namespace {

SystemOpenGl& Library() { return SystemOpenGl::Current(); }

// Calls the driver entry that the member pointer names, with the DC first and the other arguments
// unchanged. Without a driver the result is 0, which the BOOL callers pass on as FALSE, and
// DriverFor has set the error.
template <typename Entry, typename... Arguments>
int CallDriver(Entry ClientDriver::*entry, HDC dc, Arguments... arguments) {
  const ClientDriver* driver = Library().DriverFor(dc);
  return driver != nullptr ? (driver->*entry)(dc, arguments...) : 0;
}

bool HasPixelFormat(HDC dc) { return GetPixelFormat(dc) != 0; }

}  // namespace

HGLRC wglCreateContext(HDC dc) { return Library().Create(dc, 0); }

HGLRC wglCreateLayerContext(HDC dc, int plane) { return Library().Create(dc, plane); }

BOOL wglDeleteContext(HGLRC context) { return Library().Delete(context); }

BOOL wglCopyContext(HGLRC source, HGLRC destination, UINT mask) {
  const auto from = Library().Find(source);
  const auto to = Library().Find(destination);
  if (!from || !to) return FALSE;
  // Only the destination must be current on no thread; the source may be in use.
  return to->thread ? Fail(ERROR_BUSY) : from->driver->copyContext(from->name, to->name, mask);
}

BOOL wglShareLists(HGLRC first, HGLRC second) {
  const auto owner = Library().Find(first);
  const auto joiner = Library().Find(second);
  // Both handles must belong to the calling process, and the first context's driver does the
  // sharing.
  return owner && joiner && owner->driver->shareLists(owner->name, joiner->name);
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
  // A null context means letting go of the current one, and the DC is then ignored.
  return context != nullptr ? Library().MakeCurrent(dc, context) : Library().Release();
}

HGLRC wglGetCurrentContext() { return SystemOpenGl::CurrentBinding().context; }

HDC wglGetCurrentDC() { return SystemOpenGl::CurrentBinding().dc; }

PROC wglGetProcAddress(LPCSTR name) {
  // The address comes from the current context's driver, so a thread without a context gets null.
  const auto context = Library().Find(wglGetCurrentContext());
  return context && name != nullptr ? context->driver->getProcAddress(name) : nullptr;
}

BOOL SwapBuffers(HDC dc) { return wglSwapBuffers(dc); }

BOOL wglSwapBuffers(HDC dc) {
  // The format is checked before the driver is called, and observers hear only of swaps that
  // succeeded. SwapBuffers comes through here too, so each swap is notified once.
  if (!HasPixelFormat(dc) || !CallDriver(&ClientDriver::swapBuffers, dc)) return FALSE;
  Library().NotifySwap(dc);
  return TRUE;
}

BOOL wglSwapLayerBuffers(HDC dc, UINT planes) {
  if (!HasPixelFormat(dc) || !CallDriver(&ClientDriver::swapLayerBuffers, dc, planes)) return FALSE;
  // The planes are a bit mask: WGL_SWAP_MAIN_PLANE is 1 and WGL_SWAP_OVERLAY1 is 2, so 3 notifies
  // and 2 alone does not.
  if ((planes & WGL_SWAP_MAIN_PLANE) != 0) Library().NotifySwap(dc);
  return TRUE;
}

BOOL wglDescribeLayerPlane(HDC dc, int format, int plane, UINT size, LPLAYERPLANEDESCRIPTOR descriptor) {
  return CallDriver(&ClientDriver::describeLayerPlane, dc, format, plane, size, descriptor);
}

int wglSetLayerPaletteEntries(HDC dc, int plane, int first, int count, const COLORREF* entries) {
  return CallDriver(&ClientDriver::setLayerPaletteEntries, dc, plane, first, count, entries);
}

int wglGetLayerPaletteEntries(HDC dc, int plane, int first, int count, COLORREF* entries) {
  return CallDriver(&ClientDriver::getLayerPaletteEntries, dc, plane, first, count, entries);
}

BOOL wglRealizeLayerPalette(HDC dc, int plane, BOOL realize) {
  return CallDriver(&ClientDriver::realizeLayerPalette, dc, plane, realize);
}
