// A program's pointers to extension commands, typed as the system's headers type them.
#include <GL/glext.h>
#include <GL/wglext.h>
#include <gmock/gmock.h>

#include <type_traits>

#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

// Every command that the driver may return by name has a type, which is that of the driver's own entry.
#define GL_EXT_COMMAND(result, name, type, parameters, arguments) \
  static_assert(std::is_same_v<type, decltype(gl::DispatchTable::name)>);
#define WGL_EXT_COMMAND GL_EXT_COMMAND
#define GL_EXT_UNNAMED(result, name, parameters, arguments)
#include <GL/glext_commands.inc>

using ExtensionTypes = WglTest;

TEST_F(ExtensionTypes, AProgramCallsThroughThePointersThatItGetsByName) {
  Start();
  const auto extensions =
      reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(wglGetProcAddress("wglGetExtensionsStringARB"));
  ASSERT_NE(extensions, nullptr);
  EXPECT_THAT(extensions(dc()), testing::HasSubstr("WGL_ARB_pixel_format"));

  const auto choose = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(wglGetProcAddress("wglChoosePixelFormatARB"));
  ASSERT_NE(choose, nullptr);
  const int wanted[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1, 0};
  int format = 0;
  UINT count = 0;
  EXPECT_TRUE(choose(dc(), wanted, nullptr, 1, &format, &count));
  EXPECT_EQ(count, 1u);
  EXPECT_GT(format, 0);

  const auto activeTexture = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(wglGetProcAddress("glActiveTextureARB"));
  ASSERT_NE(activeTexture, nullptr);
  activeTexture(GL_TEXTURE1_ARB);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
  EXPECT_EQ(active, GL_TEXTURE1_ARB);
}

}  // namespace
}  // namespace zrv::test
