/*
 * Runs the OpenGL and pixel format calls of the simulated system against a small driver registered
 * as plain_client_driver.dll. Tests take a window's device context, bind contexts to it and read
 * from glGetError which driver entry answered: the context's number normally, GL_COMPILE once
 * glNewList has switched tables. What the driver writes as debug output shows the order of its
 * release, delete, swap and thread calls.
 */
#include "platform/opengl32/system_opengl.h"

#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

std::string PlainDriverKey() {
  std::string key(sim::kOpenGlDriversKey);
  key += "\\PLAIN";
  return key;
}

// The driver's glGetError answers the number of the current context, counted from 1 in each copy of the driver.
class SystemOpenGl : public PlainDisplayTest {
 protected:
  // kDriverKey is declared last but has its own initializer, so it is ready before this body uses
  // it.
  SystemOpenGl() { machine.registry().Set(kDriverKey, "Dll", sim::RegistryValue::Text("plain_client_driver.dll")); }

  // Format 0 leaves the window without a pixel format, for tests that choose or set one
  // themselves.
  static HDC NewDc(int format = 1) {
    const HDC dc = GetDC(ShowNewWindow({0, 0, 8, 8}));
    EXPECT_TRUE(format == 0 || SetPixelFormat(dc, format, nullptr));
    return dc;
  }

  std::string DriverLog() { return machine.win32().files().TakeDebugOutput(); }

  const std::string kDriverKey = PlainDriverKey();
};

TEST_F(SystemOpenGl, EachProcessHasItsOwnCopyOfTheDriverAndItsOwnContexts) {
  const HDC dc = NewDc();
  // Made only so that the next context is number 2.
  wglCreateContext(dc);
  const HGLRC second = wglCreateContext(dc);
  ASSERT_TRUE(wglMakeCurrent(dc, second));
  EXPECT_EQ(glGetError(), 2);

  other.Run([&] {
    const HDC otherDc = NewDc();
    // A context handle of the first process means nothing here, and this copy of the driver counts
    // from 1 again.
    EXPECT_FALSE(wglMakeCurrent(otherDc, second));
    ASSERT_TRUE(wglMakeCurrent(otherDc, wglCreateContext(otherDc)));
    EXPECT_EQ(glGetError(), 1);
  });
}

TEST_F(SystemOpenGl, CommandsFollowTheTableThatTheDriverSetsAndDoNothingWithoutOne) {
  glNewList(1, GL_COMPILE);
  EXPECT_EQ(glGetString(GL_VENDOR), nullptr);

  const HDC dc = NewDc();
  const HGLRC context = wglCreateContext(dc);
  wglMakeCurrent(dc, context);
  // The driver's entry calls its stored setter with the compile table, so the next glGetError
  // answers GL_COMPILE instead of 1.
  glNewList(1, GL_COMPILE);
  EXPECT_EQ(glGetError(), GL_COMPILE);
  EXPECT_TRUE(SwapBuffers(dc));
  EXPECT_FALSE(wglSwapLayerBuffers(dc, WGL_SWAP_OVERLAY1));

  // Deleting the current context releases it first, which the log shows as release 1 before delete
  // 1.
  EXPECT_TRUE(wglDeleteContext(context));
  EXPECT_EQ(DriverLog(), "swap 1;release 1;delete 1;");
  EXPECT_EQ(glGetError(), 0);
  EXPECT_EQ(wglGetCurrentDC(), nullptr);
  EXPECT_FALSE(wglDeleteContext(context));
}

TEST_F(SystemOpenGl, AContextIsCurrentOnOneThreadAndReleasedBeforeThatEnds) {
  const HDC dc = NewDc();
  const HGLRC context = wglCreateContext(dc);
  // The thread ends with the context still current. The release must reach the driver first, or
  // the log would say "thread ends 1".
  process.Run([&] { EXPECT_TRUE(wglMakeCurrent(dc, context)); });
  EXPECT_EQ(DriverLog(), "release 1;thread ends 0;");

  ASSERT_TRUE(wglMakeCurrent(dc, context));
  process.Run([&] {
    // The deletion is tried only after the binding has failed, so the error read next is the
    // deletion's.
    EXPECT_FALSE(wglMakeCurrent(dc, context) || wglDeleteContext(context));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
  });

  // The context was made for format 1. The refused call also ends the binding made above.
  EXPECT_FALSE(wglMakeCurrent(NewDc(2), context));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_TRUE(wglMakeCurrent(NewDc(1), context));
}

TEST_F(SystemOpenGl, ChoosesTheClosestFormat) {
  // Depth 1 takes format 3, whose 16 bits are nearer than 24; depth 32 settles for 24 bits; a wish
  // for stencil rules out format 3, which has none.
  const struct {
    PIXELFORMATDESCRIPTOR wanted;
    int format;
  } kCases[] = {
      {{.dwFlags = 0}, 1},
      {{.dwFlags = PFD_DOUBLEBUFFER}, 4},
      {{.dwFlags = PFD_DOUBLEBUFFER_DONTCARE | PFD_DEPTH_DONTCARE, .cDepthBits = 24}, 4},
      {{.dwFlags = PFD_DOUBLEBUFFER, .cDepthBits = 1}, 3},
      {{.dwFlags = PFD_DOUBLEBUFFER, .cDepthBits = 32}, 2},
      {{.dwFlags = PFD_DOUBLEBUFFER, .cDepthBits = 16, .cStencilBits = 1}, 2},
      {{.dwFlags = PFD_DRAW_TO_BITMAP}, 0},
      {{.iPixelType = PFD_TYPE_COLORINDEX}, 0},
  };
  const HDC dc = NewDc(0);
  for (const auto& each : kCases) EXPECT_EQ(ChoosePixelFormat(dc, &each.wanted), each.format) << &each - kCases;
}

TEST_F(SystemOpenGl, AWindowTakesOneFormatThatTheDriverAccepts) {
  const HDC dc = NewDc(0);
  EXPECT_EQ(wglCreateContext(dc), nullptr);
  EXPECT_FALSE(SetPixelFormat(dc, 5, nullptr));
  EXPECT_TRUE(SetPixelFormat(dc, 2, nullptr));
  EXPECT_FALSE(SetPixelFormat(dc, 3, nullptr));
  // A new device context of the same window reports 2, so the format belongs to the window.
  EXPECT_EQ(GetPixelFormat(GetDC(WindowFromDC(dc))), 2);
}

TEST_F(SystemOpenGl, WithoutARegisteredDriverThereAreNoFormats) {
  machine.registry().Remove(kDriverKey, "Dll");
  EXPECT_EQ(DescribePixelFormat(NewDc(0), 1, 0, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
}  // namespace zrv::test
