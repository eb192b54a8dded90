// Describing, choosing and setting pixel formats.
#include <array>
#include <compare>

#include "platform/opengl32/system_opengl.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

// Only these flags can rule a format out, and only when the caller asks for them; a format that
// offers more than was asked still serves.
constexpr DWORD kRequiredWhenAsked = PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;

// How far a format is from the one wanted. Each field outweighs all those after it.
struct Distance {
  int wrongFlags = 0;
  int missingBuffers = 0;
  int missingBits = 0;
  int surplusBits = 0;

  // The defaulted comparison takes the fields in the order they are declared, so moving one
  // changes which format is chosen.
  auto operator<=>(const Distance&) const = default;
};

// When PFD_DEPTH_DONTCARE is wanted, the wanted depth is 0, so a format's depth bits count as
// surplus and the shallower of two otherwise equal formats wins.
std::array<int, 6> Sizes(const PIXELFORMATDESCRIPTOR& format) {
  const bool ignoreDepth = (format.dwFlags & PFD_DEPTH_DONTCARE) != 0;
  return {format.cColorBits,   format.cAlphaBits, format.cAccumBits, ignoreDepth ? 0 : format.cDepthBits,
          format.cStencilBits, format.cAuxBuffers};
}

bool CanServe(const PIXELFORMATDESCRIPTOR& format, const PIXELFORMATDESCRIPTOR& wanted) {
  return format.iPixelType == wanted.iPixelType && (wanted.dwFlags & kRequiredWhenAsked & ~format.dwFlags) == 0;
}

Distance Measure(const PIXELFORMATDESCRIPTOR& format, const PIXELFORMATDESCRIPTOR& wanted) {
  // A flag counts against a format when the two disagree either way, unless the caller set the
  // matching don't-care flag.
  const auto differs = [&](DWORD flag, DWORD dontCare) {
    return (wanted.dwFlags & dontCare) == 0 && ((format.dwFlags ^ wanted.dwFlags) & flag) != 0;
  };
  Distance distance;
  distance.wrongFlags = differs(PFD_DOUBLEBUFFER, PFD_DOUBLEBUFFER_DONTCARE) + differs(PFD_STEREO, PFD_STEREO_DONTCARE);

  const auto has = Sizes(format), needs = Sizes(wanted);
  for (size_t i = 0; i < has.size(); ++i) {
    // Wanting colour 32, depth 24 and stencil 8, a format with 32, 16 and 0 scores one missing
    // buffer and 16 missing bits. One with 16, 24 and 8 also misses 16 bits but no buffer, so it
    // is nearer.
    distance.missingBuffers += needs[i] != 0 && has[i] == 0;
    distance.missingBits += std::max(needs[i] - has[i], 0);
    distance.surplusBits += std::max(has[i] - needs[i], 0);
  }
  return distance;
}

}  // namespace

int DescribePixelFormat(HDC dc, int format, UINT size, LPPIXELFORMATDESCRIPTOR descriptor) {
  const ClientDriver* driver = SystemOpenGl::Current().DriverFor(dc);
  if (driver == nullptr) return 0;

  PIXELFORMATDESCRIPTOR whole{};
  // A null descriptor only asks for the count, so format 1 stands in for whatever index the caller
  // passed.
  const int count = driver->describePixelFormat(dc, descriptor != nullptr ? format : 1, sizeof whole, &whole);
  if (count == 0) return Fail<int>(ERROR_INVALID_PARAMETER);
  // The driver fills a whole local descriptor, so a caller with a smaller size gets just the
  // leading bytes that fit.
  if (descriptor != nullptr) std::memcpy(descriptor, &whole, std::min<size_t>(size, sizeof whole));
  return count;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* wanted) {
  if (wanted == nullptr) return Fail<int>(ERROR_INVALID_PARAMETER);
  const int count = DescribePixelFormat(dc, 1, 0, nullptr);
  if (count == 0) return 0;

  std::optional<std::pair<Distance, int>> best;
  for (int index = 1; index <= count; ++index) {
    PIXELFORMATDESCRIPTOR format;
    if (DescribePixelFormat(dc, index, sizeof format, &format) == 0 || !CanServe(format, *wanted)) continue;
    const std::pair candidate(Measure(format, *wanted), index);
    // The index is the second half of the pair, so of equally distant formats the lowest index
    // stays.
    if (!best || candidate < *best) best = candidate;
  }
  return best ? best->second : Fail<int>(ERROR_INVALID_PIXEL_FORMAT);
}

int GetPixelFormat(HDC handle) {
  const std::optional<DeviceContext> dc = Win32::Current().gdi().FindDc(handle);
  if (!dc) return 0;
  return dc->pixelFormat != 0 ? dc->pixelFormat : Fail<int>(ERROR_INVALID_PIXEL_FORMAT);
}

// A format is set once. Its range is the driver's to check, since it has formats that only its extensions list.
BOOL SetPixelFormat(HDC handle, int format, const PIXELFORMATDESCRIPTOR*) {
  GdiObjects& gdi = Win32::Current().gdi();
  const ClientDriver* driver = SystemOpenGl::Current().DriverFor(handle);
  const std::optional<DeviceContext> dc = gdi.FindDc(handle);
  if (driver == nullptr || !dc) return FALSE;
  if (format < 1) return Fail(ERROR_INVALID_PIXEL_FORMAT);
  // Setting the same format again succeeds without reaching the driver; a different one is
  // refused.
  if (dc->pixelFormat != 0) return dc->pixelFormat == format || Fail(ERROR_INVALID_PIXEL_FORMAT);

  // The driver may ask for the format while it sets it.
  gdi.SetPixelFormat(handle, format);
  // If the driver refuses, the DC goes back to 0, which counts as unset, so another format can
  // still be tried.
  if (driver->setPixelFormat(handle, format)) return TRUE;
  gdi.SetPixelFormat(handle, 0);
  return FALSE;
}
