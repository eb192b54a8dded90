/*
 * Checks how pixel formats are listed, chosen and described, through GDI's calls and through the
 * WGL extension's. Choose and Attribute wrap the two extension queries, and several tests pass the
 * format numbers that one returns to the other. What a test needs of the desktop, the adapter or
 * the device values is set before Boot or Start, because the machine comes up with it. Tests that
 * make a query fail put a filter on the driver escapes after Boot and ahead of the calls that they
 * check.
 */
#include <gmock/gmock.h>

#include <vector>

#include "common/escape.h"
#include "common/gl_escape.h"
#include "common/numeric.h"
#include "platform/win32/win32.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PixelFormats : public WglTest {
 protected:
  // Callers give name and value pairs without the closing 0, which is added here; a float list has
  // to bring its own. A search that matches nothing still succeeds, with a count of 0, so an empty
  // vector means no match and not a failed call.
  std::vector<int> Choose(std::vector<int> wanted, const float* floats = nullptr) {
    wanted.push_back(0);
    std::vector<int> formats(256);
    UINT count = 0;
    EXPECT_TRUE(ext.wglChoosePixelFormatARB(dc(), wanted.data(), floats, formats.size(), formats.data(), &count));
    formats.resize(count);
    return formats;
  }

  // The call itself is expected to succeed, so tests of refused queries call the extension
  // directly. Format 0 serves for attributes of the whole list, and plane 1 is the first overlay.
  int Attribute(int format, int name, int plane = 0) {
    int value = -1;
    EXPECT_TRUE(ext.wglGetPixelFormatAttribivARB(dc(), format, plane, 1, &name, &value));
    return value;
  }
};

TEST_F(PixelFormats, FollowTheDepthOfTheDesktop) {
  // A 16-bit desktop has 5-6-5 pixels, hence six green bits. Zero stands for a desktop without
  // formats: the call has to return 0, and the descriptor, zeroed beforehand, still has to show no
  // green.
  for (const auto& [desktopBits, greenBits] : {std::pair{32, 8}, {16, 6}, {8, 0}}) {
    config.mode.bitsPerPixel = desktopBits;
    Boot();
    const TestWindow window;
    PIXELFORMATDESCRIPTOR format{};
    EXPECT_EQ(DescribePixelFormat(window.dc(), 1, sizeof format, &format) > 0, greenBits != 0) << desktopBits;
    EXPECT_EQ(format.cGreenBits, greenBits);
  }
}

TEST_F(PixelFormats, TheDesktopLayoutComesFromGdiWhenTheDisplayDriverDoesNotTell) {
  config.mode.bitsPerPixel = 16;
  Boot();
  machine().win32().engine().FilterEscapes([](const auto& call, const auto& deliver) {
    // The escape code is compared first, so the input is read as a subcode only for OPENGL_CMD.
    // Answering 0 tells the caller that the escape is not supported; other escapes pass through.
    const bool asksLayout =
        call.code == OPENGL_CMD && LoadUnaligned<uint32_t>(call.input.data()) == ZRV_ESC_GL_QUERY_PIXEL_LAYOUT;
    return asksLayout ? 0 : deliver();
  });
  // The driver starts with the filter already in place, so it cannot have learned the layout
  // earlier.
  Start();
  EXPECT_EQ(Attribute(1, WGL_GREEN_BITS_ARB), 6);
}

// An adapter that does not answer the query is not one of ours, and its formats are invalid; a query that the system
// had no resources to pass on says nothing of the adapter, and the shortage is what the caller is told. Either way the
// list is read again at the next call.
TEST_F(PixelFormats, AnAdapterQueryThatFailsForWantOfResourcesIsNoInvalidFormat) {
  const struct {
    const char* adapter;
    int answer;
    DWORD error;
  } kCases[] = {{"not ours", 0, ERROR_INVALID_PIXEL_FORMAT}, {"short of resources", -1, ERROR_NO_SYSTEM_RESOURCES}};
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.adapter);
    Boot();
    machine().win32().engine().FilterEscapes([&each](const auto& call, const auto& deliver) {
      const bool asksAdapter =
          call.code == ZRV_ESCAPE_PACKET &&
          LoadUnaligned<EscapePacketHeader>(call.input.data()).function == ZRV_PKT_QUERY_ADAPTER_INFO;
      if (!asksAdapter) return deliver();
      // A negative answer is a failed escape, whose reason the caller finds in the last error; an
      // answer of 0 says just that nobody knew the function.
      if (each.answer < 0) SetLastError(ERROR_NO_SYSTEM_RESOURCES);
      return each.answer;
    });
    const TestWindow window;
    EXPECT_FALSE(SetPixelFormat(window.dc(), 1, nullptr));
    // Comparing the low 16 bits leaves room for a code that comes back with other bits above it.
    EXPECT_EQ(GetLastError() & 0xFFFF, each.error);

    machine().win32().engine().FilterEscapes(nullptr);
    // The same window and format now succeed, so the failed read was not remembered.
    EXPECT_TRUE(SetPixelFormat(window.dc(), 1, nullptr));
  }
}

TEST_F(PixelFormats, AnExactSizeRanksAboveALargerOne) {
  Start();
  const std::vector<int> formats = Choose({WGL_DEPTH_BITS_ARB, 16, WGL_DOUBLE_BUFFER_ARB, FALSE});
  std::vector<int> depths;
  for (const int format : formats) {
    EXPECT_EQ(Attribute(format, WGL_DOUBLE_BUFFER_ARB), FALSE);
    depths.push_back(Attribute(format, WGL_DEPTH_BITS_ARB));
  }
  // The wanted depth is a minimum: formats of 24 bits match a request for 16 too, but come after
  // the exact ones. A request for 25 exceeds them all and finds nothing.
  EXPECT_THAT(depths, ElementsAre(16, 16, 24, 24));
  EXPECT_THAT(Choose({WGL_DEPTH_BITS_ARB, 25}), IsEmpty());
}

TEST_F(PixelFormats, AskingForPbuffersExtendsTheListOnce) {
  Start();
  const int before = Attribute(0, WGL_NUMBER_PIXEL_FORMATS_ARB);
  EXPECT_THAT(Choose({WGL_AUX_BUFFERS_ARB, 3}), IsEmpty());

  const float pbuffer[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, 0};
  const std::vector<int> formats = Choose({WGL_AUX_BUFFERS_ARB, 3}, pbuffer);
  ASSERT_FALSE(formats.empty());
  // The added formats are numbered behind the old list, so numbers handed out earlier keep their
  // meaning. Equal answers to the second request show that the list did not grow again.
  EXPECT_GT(formats[0], before);
  EXPECT_EQ(Choose({WGL_AUX_BUFFERS_ARB, 3}, pbuffer), formats);
  EXPECT_THAT(Choose({WGL_SAMPLE_BUFFERS_ARB, 1}), IsEmpty()) << "not on the first generation";
}

TEST_F(PixelFormats, TheThirdGenerationHasMultisampledAndFloatingPointFormats) {
  config.adapter.generation = sim::Generation::kG3;
  Start();
  // Taking the first match with at() makes an empty result fail the test by an exception instead
  // of reading past the end.
  const int multisampled = Choose({WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, 4}).at(0);
  EXPECT_EQ(Attribute(multisampled, WGL_SAMPLES_ARB), 4);
  EXPECT_EQ(Attribute(multisampled, WGL_DRAW_TO_PBUFFER_ARB), FALSE);

  const int wide =
      Choose({WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_FLOAT_ZRV, WGL_RED_BITS_ARB, 32}).at(0);
  // Four components of 32 bits make 128.
  EXPECT_EQ(Attribute(wide, WGL_COLOR_BITS_ARB), 128);
  EXPECT_EQ(Attribute(wide, WGL_DRAW_TO_WINDOW_ARB), FALSE);
}

TEST_F(PixelFormats, AnUnsupportedAttributeEndsTheCall) {
  Start();
  const int names[] = {WGL_COLOR_BITS_ARB, WGL_TRANSPARENT_ARB, 0x1234, WGL_DEPTH_BITS_ARB};
  float values[] = {-1, -1, -1, -1};
  EXPECT_FALSE(ext.wglGetPixelFormatAttribfvARB(dc(), 1, 0, 4, names, values));
  // Names are answered in order: the first has its 32, the unknown 0x1234 is set to 0 and ends the
  // call, and the depth behind it keeps its initial -1.
  EXPECT_THAT(values, ElementsAre(32, -1, 0, -1));

  const int shift[] = {WGL_RED_SHIFT_ARB, 16, 0};
  int format = 0;
  UINT count = 0;
  // Here the call itself fails, unlike a search that merely finds no match.
  EXPECT_FALSE(ext.wglChoosePixelFormatARB(dc(), shift, nullptr, 1, &format, &count));
}

TEST_F(PixelFormats, AFormatThatDoesNotExistHasNoAttributesButTheAdaptersOwn) {
  Start();
  const int names[] = {WGL_NUMBER_PIXEL_FORMATS_ARB, WGL_COLOR_BITS_ARB, WGL_TRANSPARENT_ARB};
  for (int format : {0, 1000}) {
    int value = -1;
    EXPECT_TRUE(ext.wglGetPixelFormatAttribivARB(dc(), format, 0, 1, &names[0], &value));
    // With a null descriptor DescribePixelFormat returns the highest format number, which is the
    // count that the extension has to give even for format 0 or 1000.
    EXPECT_EQ(value, DescribePixelFormat(dc(), 1, 0, nullptr));
    EXPECT_FALSE(ext.wglGetPixelFormatAttribivARB(dc(), format, 0, 1, &names[1], &value));
    EXPECT_FALSE(ext.wglGetPixelFormatAttribivARB(dc(), format, 1, 1, &names[2], &value));
  }
}

TEST_F(PixelFormats, AnOverlayPlaneHasItsOwnDescriptionAndPalette) {
  SetDeviceValue("VisualEnhancements_Capabilities", 1);
  Start();
  const int format = Choose({WGL_NUMBER_OVERLAYS_ARB, 1}).at(0);
  EXPECT_EQ(Attribute(format, WGL_TRANSPARENT_ARB, 1), TRUE);
  EXPECT_THAT(Choose({WGL_NUMBER_OVERLAYS_ARB, 1, WGL_SHARE_DEPTH_ARB, TRUE}), IsEmpty());
  EXPECT_EQ(wglCreateLayerContext(dc(), 1), nullptr) << "this window has no overlay";

  // A window's pixel format can be set just once, so the overlay needs a window of its own.
  const TestWindow overlaid({200, 30, 64, 64});
  ASSERT_TRUE(SetPixelFormat(overlaid.dc(), format, nullptr));
  const COLORREF colors[] = {1, 2, 3};
  COLORREF read[3] = {};
  // Entries 254 and 255 are the last of 256, so two of the three colours are stored. Reading from
  // 253 then gives one untouched entry, 0, followed by 1 and 2.
  EXPECT_EQ(wglSetLayerPaletteEntries(overlaid.dc(), 1, 254, 3, colors), 2);
  EXPECT_EQ(wglGetLayerPaletteEntries(overlaid.dc(), 1, 253, 3, read), 3);
  EXPECT_THAT(read, ElementsAre(0, 1, 2));

  const HGLRC overlay = wglCreateLayerContext(overlaid.dc(), 1);
  EXPECT_TRUE(wglMakeCurrent(overlaid.dc(), overlay));
  // The context is still current here; wglDeleteContext releases it from the calling thread first.
  EXPECT_TRUE(wglDeleteContext(overlay));
}

}  // namespace
}  // namespace zrv::test
