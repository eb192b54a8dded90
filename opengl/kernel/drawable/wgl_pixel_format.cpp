/*
 * Describes pixel formats to applications and picks those that suit a request. Two tables pair an
 * attribute name with a function that reads its value, one from a format and one from a layer
 * plane, and with the rule by which a choice compares it. A query looks each name up in the format
 * table, then in the plane table, then among the values that belong to the adapter. A choice
 * checks the requested names before it touches the list of formats, may extend that list, then
 * scores each format against the pairs and returns the best first.
 */
#include "opengl/kernel/drawable/wgl_pixel_format.h"

#include <algorithm>
#include <optional>

#include "common/numeric.h"
#include "opengl/base/allocation.h"
#include "opengl/services/pixel_formats.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

constexpr int kMaxPbufferSize = 2048;

// An aggregate of its two bases, which DescribeFormat fills in this order. Because the descriptor
// is a base and not a member, pointers to its fields work on a Format directly.
struct Format : PIXELFORMATDESCRIPTOR, PixelFormatExtras {
  // One byte holds both counts: 0x21 stands for one overlay and two underlays.
  int Overlays() const { return bReserved & 0xF; }
  int Underlays() const { return bReserved >> 4; }
  bool Has(DWORD flag) const { return (dwFlags & flag) != 0; }
};

std::optional<Format> DescribeFormat(HDC dc, int number) {
  PIXELFORMATDESCRIPTOR descriptor{};
  if (DescribePixelFormat(dc, number, sizeof descriptor, &descriptor) == 0) return std::nullopt;
  return Format{descriptor, IcdGetPixelFormatExtras(number)};
}

// Without a descriptor to fill, DescribePixelFormat just returns the highest format number.
// Numbers start at 1, so that is also the count, and 0 means failure.
int CountFormats(HDC dc) { return DescribePixelFormat(dc, 1, 0, nullptr); }

template <DWORD kFlag>
int Flag(const Format& format) {
  return format.Has(kFlag);
}

template <BYTE PIXELFORMATDESCRIPTOR::*kField>
int Field(const Format& format) {
  return format.*kField;
}

// Without the generic flag a format comes from the installed driver and not from GDI, so it counts
// as fully accelerated. The second flag matters only for generic formats.
int Acceleration(const Format& format) {
  if (!format.Has(PFD_GENERIC_FORMAT)) return WGL_FULL_ACCELERATION_ARB;
  return format.Has(PFD_GENERIC_ACCELERATED) ? WGL_GENERIC_ACCELERATION_ARB : WGL_NO_ACCELERATION_ARB;
}

int SwapMethod(const Format& format) {
  if (format.Has(PFD_SWAP_COPY)) return WGL_SWAP_COPY_ARB;
  return format.Has(PFD_SWAP_EXCHANGE) ? WGL_SWAP_EXCHANGE_ARB : WGL_SWAP_UNDEFINED_ARB;
}

// A descriptor type other than the two known ones gives 0, which is none of the WGL type
// constants.
int PixelType(const Format& format) {
  if (format.iPixelType == PFD_TYPE_RGBA) return format.floatColor ? WGL_TYPE_RGBA_FLOAT_ZRV : WGL_TYPE_RGBA_ARB;
  return format.iPixelType == PFD_TYPE_COLORINDEX ? WGL_TYPE_COLORINDEX_ARB : 0;
}

// Multisampled formats are left out. The same answer serves for WGL_BIND_TO_TEXTURE_RGB_ARB, so a
// change here alters both attributes, and BindsWithAlpha as well.
int DrawsToPbuffer(const Format& format) {
  return format.Has(PFD_SUPPORT_OPENGL) && !format.Has(PFD_GENERIC_FORMAT) && format.samples == 0;
}

int BindsWithAlpha(const Format& format) { return DrawsToPbuffer(format) && format.cAlphaBits > 0; }

int TextureFormat(const Format& format) { return format.cAlphaBits > 0 ? WGL_TEXTURE_RGBA_ARB : WGL_TEXTURE_RGB_ARB; }

// How wglChoosePixelFormatARB compares an attribute with the request.
enum class Criterion { kNone, kExact, kAtLeast };

struct FormatAttribute {
  int name;
  int (*value)(const Format&);
  Criterion criterion;
};

using enum Criterion;
using Descriptor = PIXELFORMATDESCRIPTOR;

// A name belongs in one table only: lookups try this one first, so a plane row of the same name
// would not be reached. Rows with kNone can be queried, but a request that names one fails.
// kAtLeast is for values of which more will do, such as bits and samples; flags and enumerations
// have no such order and need kExact.
constexpr FormatAttribute kFormatAttributes[] = {
    {WGL_DRAW_TO_WINDOW_ARB, Flag<PFD_DRAW_TO_WINDOW>, kExact},
    {WGL_DRAW_TO_BITMAP_ARB, Flag<PFD_DRAW_TO_BITMAP>, kExact},
    {WGL_ACCELERATION_ARB, Acceleration, kExact},
    {WGL_NEED_PALETTE_ARB, Flag<PFD_NEED_PALETTE>, kExact},
    {WGL_NEED_SYSTEM_PALETTE_ARB, Flag<PFD_NEED_SYSTEM_PALETTE>, kExact},
    {WGL_SWAP_LAYER_BUFFERS_ARB, Flag<PFD_SWAP_LAYER_BUFFERS>, kExact},
    {WGL_SWAP_METHOD_ARB, SwapMethod, kExact},
    {WGL_NUMBER_OVERLAYS_ARB, [](const Format& format) { return format.Overlays(); }, kAtLeast},
    {WGL_NUMBER_UNDERLAYS_ARB, [](const Format& format) { return format.Underlays(); }, kAtLeast},
    {WGL_SUPPORT_GDI_ARB, Flag<PFD_SUPPORT_GDI>, kExact},
    {WGL_SUPPORT_OPENGL_ARB, Flag<PFD_SUPPORT_OPENGL>, kExact},
    {WGL_DOUBLE_BUFFER_ARB, Flag<PFD_DOUBLEBUFFER>, kExact},
    {WGL_STEREO_ARB, Flag<PFD_STEREO>, kExact},
    {WGL_PIXEL_TYPE_ARB, PixelType, kExact},
    {WGL_COLOR_BITS_ARB, Field<&Descriptor::cColorBits>, kAtLeast},
    {WGL_RED_BITS_ARB, Field<&Descriptor::cRedBits>, kAtLeast},
    {WGL_RED_SHIFT_ARB, Field<&Descriptor::cRedShift>, kNone},
    {WGL_GREEN_BITS_ARB, Field<&Descriptor::cGreenBits>, kAtLeast},
    {WGL_GREEN_SHIFT_ARB, Field<&Descriptor::cGreenShift>, kNone},
    {WGL_BLUE_BITS_ARB, Field<&Descriptor::cBlueBits>, kAtLeast},
    {WGL_BLUE_SHIFT_ARB, Field<&Descriptor::cBlueShift>, kNone},
    {WGL_ALPHA_BITS_ARB, Field<&Descriptor::cAlphaBits>, kAtLeast},
    {WGL_ALPHA_SHIFT_ARB, Field<&Descriptor::cAlphaShift>, kNone},
    {WGL_ACCUM_BITS_ARB, Field<&Descriptor::cAccumBits>, kAtLeast},
    {WGL_ACCUM_RED_BITS_ARB, Field<&Descriptor::cAccumRedBits>, kAtLeast},
    {WGL_ACCUM_GREEN_BITS_ARB, Field<&Descriptor::cAccumGreenBits>, kAtLeast},
    {WGL_ACCUM_BLUE_BITS_ARB, Field<&Descriptor::cAccumBlueBits>, kAtLeast},
    {WGL_ACCUM_ALPHA_BITS_ARB, Field<&Descriptor::cAccumAlphaBits>, kAtLeast},
    {WGL_DEPTH_BITS_ARB, Field<&Descriptor::cDepthBits>, kAtLeast},
    {WGL_STENCIL_BITS_ARB, Field<&Descriptor::cStencilBits>, kAtLeast},
    {WGL_AUX_BUFFERS_ARB, Field<&Descriptor::cAuxBuffers>, kAtLeast},
    {WGL_DRAW_TO_PBUFFER_ARB, DrawsToPbuffer, kExact},
    {WGL_SAMPLE_BUFFERS_ARB, [](const Format& format) -> int { return format.samples > 0; }, kAtLeast},
    {WGL_SAMPLES_ARB, [](const Format& format) { return format.samples; }, kAtLeast},
    {WGL_BIND_TO_TEXTURE_RGB_ARB, DrawsToPbuffer, kExact},
    {WGL_BIND_TO_TEXTURE_RGBA_ARB, BindsWithAlpha, kExact},
    {WGL_TEXTURE_FORMAT_ARB, TextureFormat, kExact},
};

template <DWORD kFlag>
int PlaneFlag(const LAYERPLANEDESCRIPTOR& plane) {
  return (plane.dwFlags & kFlag) != 0;
}

// Byte 0 is the lowest: 0x00332211 gives 0x11 for red, 0x22 for green and 0x33 for blue. The cast
// drops the bits above the channel.
template <int kByte>
int TransparentChannel(const LAYERPLANEDESCRIPTOR& plane) {
  return static_cast<uint8_t>(plane.crTransparent >> (8 * kByte));
}

struct PlaneAttribute {
  int name;
  int (*value)(const LAYERPLANEDESCRIPTOR&);
  Criterion criterion = kNone;
};

// Rows without a criterion get kNone, so the transparency attributes can be read but not chosen
// by.
constexpr PlaneAttribute kPlaneAttributes[] = {
    {WGL_TRANSPARENT_ARB, PlaneFlag<LPD_TRANSPARENT>},
    {WGL_SHARE_DEPTH_ARB, PlaneFlag<LPD_SHARE_DEPTH>, kExact},
    {WGL_SHARE_STENCIL_ARB, PlaneFlag<LPD_SHARE_STENCIL>, kExact},
    {WGL_SHARE_ACCUM_ARB, PlaneFlag<LPD_SHARE_ACCUM>, kExact},
    {WGL_TRANSPARENT_RED_VALUE_ARB, TransparentChannel<0>},
    {WGL_TRANSPARENT_GREEN_VALUE_ARB, TransparentChannel<1>},
    {WGL_TRANSPARENT_BLUE_VALUE_ARB, TransparentChannel<2>},
    {WGL_TRANSPARENT_ALPHA_VALUE_ARB, TransparentChannel<3>},
    {WGL_TRANSPARENT_INDEX_VALUE_ARB,
     [](const LAYERPLANEDESCRIPTOR& plane) { return static_cast<int>(plane.crTransparent); }},
};

template <typename Attribute, size_t kCount>
const Attribute* FindAttribute(const Attribute (&table)[kCount], int name) {
  const Attribute* row = std::ranges::find(table, name, &Attribute::name);
  return row == std::end(table) ? nullptr : row;
}

// These values are the same for every format, so they can be read without a valid format number.
// Nothing is returned for a name that is unknown here too.
std::optional<int> AdapterAttribute(HDC dc, int name) {
  switch (name) {
    case WGL_NUMBER_PIXEL_FORMATS_ARB: return CountFormats(dc);
    case WGL_MAX_PBUFFER_PIXELS_ARB: return kMaxPbufferSize * kMaxPbufferSize;
    case WGL_MAX_PBUFFER_WIDTH_ARB:
    case WGL_MAX_PBUFFER_HEIGHT_ARB: return kMaxPbufferSize;
    default: return std::nullopt;
  }
}

// Applications ask the main plane for attributes that only other planes have; those values are left as they were.
template <typename Value>
BOOL KifGetPixelFormatAttribs(HDC dc, int number, int planeNumber, UINT count, const int* names, Value* values) {
  if (count != 0 && (!names || !values)) return FALSE;
  // A failure is not reported yet: it matters only when a name needs the format, and adapter
  // attributes still get their answer with a bad format number.
  const std::optional<Format> format = DescribeFormat(dc, number);
  const std::optional<LAYERPLANEDESCRIPTOR> plane = IcdDescribeLayerPlane(dc, number, planeNumber);

  for (UINT i = 0; i < count; ++i) {
    if (const FormatAttribute* ofFormat = FindAttribute(kFormatAttributes, names[i])) {
      if (!format) return FALSE;
      values[i] = static_cast<Value>(ofFormat->value(*format));
    } else if (const PlaneAttribute* ofPlane = FindAttribute(kPlaneAttributes, names[i])) {
      if (!format) return FALSE;
      if (plane) values[i] = static_cast<Value>(ofPlane->value(*plane));
    } else {
      const std::optional<int> value = AdapterAttribute(dc, names[i]);
      // An unknown name stores 0 and ends the query. Values written for earlier names stay, and
      // those for later names are untouched.
      values[i] = static_cast<Value>(value.value_or(0));
      if (!value) return FALSE;
    }
  }
  return TRUE;
}

// The application's two lists of (attribute, value) pairs, either of which may be missing.
struct Request {
  const int* integers;
  const float* floats;

  // A list ends at a zero name, and a missing list counts as empty, so a request without pairs
  // holds for everything. The walk stops at the first pair that fails; a predicate that gathers
  // something has then seen only part of the request.
  template <typename Predicate>
  bool AllOf(Predicate holds) const {
    for (const int* pair = integers; pair && pair[0] != 0; pair += 2) {
      if (!holds(pair[0], pair[1])) return false;
    }
    for (const float* pair = floats; pair && pair[0] != 0.0f; pair += 2) {
      // Attribute names are small enough for a float to hold them exactly, so both lists can go
      // through the same integer comparison.
      if (!holds(SaturatingCast<int>(pair[0]), SaturatingCast<int>(pair[1]))) return false;
    }
    return true;
  }

  // True if some pair names the attribute with a value other than 0. The predicate fails on just
  // such a pair, hence the negation; a pair that asks for the value 0 does not count.
  bool AsksFor(int attribute) const {
    return !AllOf([&](int name, int value) { return name != attribute || value == 0; });
  }
};

// KifMatchPixelFormatAttribute relies on this test: after it, a name that is missing from the
// format table is certain to be in the plane table.
bool CanChooseBy(int name) {
  const FormatAttribute* ofFormat = FindAttribute(kFormatAttributes, name);
  const PlaneAttribute* ofPlane = FindAttribute(kPlaneAttributes, name);
  return (ofFormat && ofFormat->criterion != kNone) || (ofPlane && ofPlane->criterion != kNone);
}

// A format without layer planes matches whatever was wanted and earns a point. Otherwise each
// plane has to have the wanted value, and the format earns none, so it ranks below a format
// without planes that is equal in the rest.
std::optional<int> MatchPlanes(HDC dc, int number, const Format& format, const PlaneAttribute& attribute, int wanted) {
  if (format.bReserved == 0) return 1;
  // Underlays have negative numbers, overlays positive ones, and 0 is the main plane. Two
  // underlays and one overlay give -2, -1 and 1.
  for (int planeNumber = -format.Underlays(); planeNumber <= format.Overlays(); ++planeNumber) {
    if (planeNumber == 0) continue;
    const std::optional<LAYERPLANEDESCRIPTOR> plane = IcdDescribeLayerPlane(dc, number, planeNumber);
    if (!plane || attribute.value(*plane) != wanted) return std::nullopt;
  }
  return 0;
}

// The points that the format earns, or nothing when it does not match.
std::optional<int> KifMatchPixelFormatAttribute(HDC dc, int number, const Format& format, int name, int wanted) {
  const FormatAttribute* attribute = FindAttribute(kFormatAttributes, name);
  // The dereference needs a name that CanChooseBy has accepted.
  if (!attribute) return MatchPlanes(dc, number, format, *FindAttribute(kPlaneAttributes, name), wanted);

  const int value = attribute->value(format);
  // An exact hit on a minimum earns more than a surplus. For 16 depth bits wanted, a format with
  // 16 earns 2, one with 24 earns 1, and one with 0 does not match. A wanted 0 is a minimum too,
  // so it does not rule out formats that have more.
  if (value == wanted) return attribute->criterion == kAtLeast ? 2 : 1;
  if (value > wanted && attribute->criterion == kAtLeast) return 1;
  return std::nullopt;
}

struct Match {
  int number;
  int score;
};

std::span<Match> FindMatches(HDC dc, const Request& request, std::span<Match> room) {
  size_t found = 0;
  // The room has one place for each format that was counted. That bounds the numbers tried, and so
  // also the matches stored.
  for (int number = 1; number <= std::ssize(room); ++number) {
    const std::optional<Format> format = DescribeFormat(dc, number);
    if (!format) break;
    int score = 0;
    // The score of a format that fails is incomplete, since AllOf stops early, but it is dropped
    // with the format.
    const bool matches = request.AllOf([&](int name, int wanted) {
      const std::optional<int> points = KifMatchPixelFormatAttribute(dc, number, *format, name, wanted);
      score += points.value_or(0);
      return points.has_value();
    });
    if (matches) room[found++] = {number, score};
  }
  return room.first(found);
}

// Not a stable sort: the order that these exchanges give to equal scores is the one that applications get.
void SortBestFirst(std::span<Match> matches) {
  // With formats 1, 2 and 3 scoring 1, 1 and 2, the first pass swaps 1 with 3 and leaves the order
  // 3, 2, 1: the two equal ones have changed places. A library sort could give another order.
  for (size_t i = 0; i < matches.size(); ++i) {
    for (size_t j = i + 1; j < matches.size(); ++j) {
      if (matches[i].score < matches[j].score) std::swap(matches[i], matches[j]);
    }
  }
}

BOOL KifChoosePixelFormatARB(HDC dc, const int* integers, const float* floats, UINT capacity, int* numbers,
                             UINT* count) {
  const Request request{integers, floats};
  if (!count || (capacity != 0 && !numbers)) return FALSE;
  // Has to come before FindMatches, which would otherwise look up names that neither table has.
  if (!request.AllOf([](int name, int) { return CanChooseBy(name); })) return FALSE;
  if (request.AsksFor(WGL_DRAW_TO_PBUFFER_ARB)) IcdAddExtendedPixelFormats(dc);
  if (request.AsksFor(WGL_SAMPLE_BUFFERS_ARB)) IcdAddMultisamplePixelFormats(dc);

  // Counted after the two calls above, so that formats they add are tried as well.
  const int formatCount = CountFormats(dc);
  OwnedArray<Match> room;
  if (formatCount < 1 || !room.Allocate(formatCount)) return FALSE;
  const std::span<Match> matches = FindMatches(dc, request, room.Span());
  SortBestFirst(matches);

  *count = std::min(capacity, static_cast<UINT>(matches.size()));
  // With a capacity of 0 nothing is written, which is why the numbers may then be null. Finding no
  // match is still a success, with a count of 0.
  std::ranges::transform(matches.first(*count), numbers, &Match::number);
  return TRUE;
}

}  // namespace

void KifInstallPixelFormatEntries(DispatchTable& table) {
  table.wglGetPixelFormatAttribivARB = KifGetPixelFormatAttribs<int>;
  table.wglGetPixelFormatAttribfvARB = KifGetPixelFormatAttribs<float>;
  table.wglChoosePixelFormatARB = KifChoosePixelFormatARB;
}

}  // namespace zrv::gl
