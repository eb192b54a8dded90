/*
 * Maps the layer's texture and surface format codes to the chip's data formats, and for textures
 * also to size, swizzle and component signs. Two lists of rows are expanded at compile time into
 * tables indexed by the code's distance from the first code of its kind, so a lookup costs one
 * subtraction and one comparison. The kinds differ on an unknown code: a texture lookup still
 * returns a descriptor, whose size is 0, while a surface lookup returns false and leaves its
 * output alone.
 */
#include "opengl/lwp/link/texture_formats.h"

#include "opengl/lwp/format_codes.h"
#include "opengl/lwp/microcode/format.h"

namespace zrv::gl::link {
namespace {

using microcode::DataFormat;

// One texture code as written in the list below. The defaults describe a plain format: components
// in their own order, none signed, no flag.
struct Row {
  uint32_t code;
  DataFormat format;
  // Bits per texel, or per 4 by 4 block for the DXT formats: 64 for DXT1 and 128 for the others.
  uint32_t bits;
  // For each of red, green, blue and alpha, what it reads: 0 to 3 select a component, 4 gives zero
  // and 5 gives one.
  std::array<uint8_t, 4> swizzle = {0, 1, 2, 3};
  // One entry per component, 1 where it is signed.
  std::array<uint8_t, 4> modes = {};
  uint8_t flag = 0;
};

// Red reads component 2 and blue reads component 0, which turns BGRA storage into RGBA.
constexpr std::array<uint8_t, 4> kSwapRedBlue{2, 1, 0, 3};
constexpr std::array<uint8_t, 4> kSwapRedBlueOpaque{2, 1, 0, 5};
constexpr std::array<uint8_t, 4> kOpaque{0, 1, 2, 5};
constexpr std::array<uint8_t, 4> kTwoOpaque{0, 1, 5, 5};
// Blue reads one instead of its stored component, while alpha is kept.
constexpr std::array<uint8_t, 4> kFirstTwoOpaqueAlpha{0, 1, 5, 3};
constexpr std::array<uint8_t, 4> kAlphaOnly{4, 4, 4, 3};
// Intensity goes to all four channels, alpha included; luminance below goes to the colours only
// and reads alpha as one.
constexpr std::array<uint8_t, 4> kBroadcast{0, 0, 0, 0};
constexpr std::array<uint8_t, 4> kLuminance{0, 0, 0, 5};
constexpr std::array<uint8_t, 4> kLuminanceAlpha{0, 0, 0, 3};
// Equal to the default swizzle. It is spelled out where a row must reach the modes or the flag,
// because the initializers are positional.
constexpr std::array<uint8_t, 4> kAll{0, 1, 2, 3};
constexpr std::array<uint8_t, 4> kSigned2{1, 1, 0, 0};
// For formats whose first three components are signed and whose fourth, if present, is not, such
// as 2101010.
constexpr std::array<uint8_t, 4> kSigned3{1, 1, 1, 0};
constexpr std::array<uint8_t, 4> kSigned4{1, 1, 1, 1};

// The order of rows is free, but each code should appear once, since a later row would replace an
// earlier one. DXT2 shares its format with DXT3, and DXT4 with DXT5: the pairs differ only in
// whether the colours are premultiplied by alpha, not in their encoding.
constexpr Row kRows[] = {
    {kLwpTex8, DataFormat::k8, 8},
    {kLwpTex88, DataFormat::k88, 16},
    {kLwpTex88Swapped, DataFormat::k88, 16, {1, 0, 2, 3}},
    {kLwpTex8Flagged, DataFormat::k8, 8, kAll, {}, 1},
    {kLwpTex88Flagged, DataFormat::k88, 16, kAll, {}, 1},
    {kLwpTex88SwappedFlagged, DataFormat::k88, 16, {1, 0, 2, 3}, {}, 1},
    {kLwpTex565Bgrx, DataFormat::k565, 16, kSwapRedBlueOpaque},
    {kLwpTex1555Bgra, DataFormat::k1555, 16, kSwapRedBlue},
    {kLwpTex1555Bgrx, DataFormat::k1555, 16, kSwapRedBlueOpaque},
    {kLwpTex4444Bgra, DataFormat::k4444, 16, kSwapRedBlue},
    {kLwpTex4444Bgrx, DataFormat::k4444, 16, kSwapRedBlueOpaque},
    {kLwpTex8888, DataFormat::k8888, 32},
    {kLwpTex8888Rgbx, DataFormat::k8888, 32, kOpaque},
    {kLwpTex8888Bgra, DataFormat::k8888, 32, kSwapRedBlue},
    {kLwpTex8888Bgrx, DataFormat::k8888, 32, kSwapRedBlueOpaque},
    {kLwpTex1616Rgxx, DataFormat::k1616, 32, kTwoOpaque},
    {kLwpTex16161616, DataFormat::k16161616, 64},
    {kLwpTex16161616Rgxa, DataFormat::k16161616, 64, kFirstTwoOpaqueAlpha},
    {kLwpTex16161616Bgra, DataFormat::k16161616, 64, kSwapRedBlue},
    {kLwpTex16161616Bgrx, DataFormat::k16161616, 64, kSwapRedBlueOpaque},
    {kLwpTex32323232, DataFormat::k32323232, 128},
    {kLwpTex32323232Rgxa, DataFormat::k32323232, 128, kFirstTwoOpaqueAlpha},
    {kLwpTex32323232Bgra, DataFormat::k32323232, 128, kSwapRedBlue},
    {kLwpTex32323232Bgrx, DataFormat::k32323232, 128, kSwapRedBlueOpaque},
    {kLwpTex2101010, DataFormat::k2101010, 32},
    {kLwpTex2101010Bgra, DataFormat::k2101010, 32, kSwapRedBlue},
    {kLwpTexAlpha8, DataFormat::k8, 8, kAlphaOnly},
    {kLwpTexAlpha16, DataFormat::k16, 16, kAlphaOnly},
    {kLwpTexAlpha32, DataFormat::k32, 32, kAlphaOnly},
    {kLwpTexIntensity8, DataFormat::k8, 8, kBroadcast},
    {kLwpTexIntensity16, DataFormat::k16, 16, kBroadcast},
    {kLwpTexIntensity32, DataFormat::k32, 32, kBroadcast},
    {kLwpTexLuminance8, DataFormat::k8, 8, kLuminance},
    {kLwpTexLuminance16, DataFormat::k16, 16, kLuminance},
    {kLwpTexLuminance32, DataFormat::k32, 32, kLuminance},
    {kLwpTexLuminanceAlpha88, DataFormat::k88, 16, kLuminanceAlpha},
    {kLwpTexLuminanceAlpha1616, DataFormat::k1616, 32, kLuminanceAlpha},
    {kLwpTexLuminanceAlpha3232, DataFormat::k3232, 64, kLuminanceAlpha},
    {kLwpTexSigned88Rgxx, DataFormat::k88, 16, kTwoOpaque, kSigned2},
    {kLwpTexSigned1616Rgxx, DataFormat::k1616, 32, kTwoOpaque, kSigned2},
    {kLwpTexSigned8888, DataFormat::k8888, 32, kAll, kSigned4},
    {kLwpTexSigned16161616, DataFormat::k16161616, 64, kAll, kSigned4},
    {kLwpTexSigned2101010, DataFormat::k2101010, 32, kAll, kSigned3},
    {kLwpTexSigned101111Rgbx, DataFormat::k101111, 32, kOpaque, kSigned3},
    {kLwpTexSigned111110Rgbx, DataFormat::k111110, 32, kOpaque, kSigned3},
    {kLwpTexSigned655Rgbx, DataFormat::k655, 16, kOpaque, kSigned2},
    {kLwpTexSigned8888Rgbx, DataFormat::k8888, 32, kOpaque, kSigned2},
    {kLwpTex16Float, DataFormat::k16Float, 16},
    {kLwpTex1616Float, DataFormat::k1616Float, 32},
    {kLwpTex16161616Float, DataFormat::k16161616Float, 64},
    {kLwpTex32Float, DataFormat::k32Float, 32},
    {kLwpTex3232Float, DataFormat::k3232Float, 64},
    {kLwpTex32323232Float, DataFormat::k32323232Float, 128},
    {kLwpTexDxt1, DataFormat::kDxt1, 64},
    {kLwpTexDxt2, DataFormat::kDxt23, 128},
    {kLwpTexDxt3, DataFormat::kDxt23, 128},
    {kLwpTexDxt4, DataFormat::k45, 128},
    {kLwpTexDxt5, DataFormat::k45, 128},
    {kLwpTexCr, DataFormat::kCr, 32, kAll, {}, 1},
    {kLwpTexY1, DataFormat::kY1, 32, kAll, {}, 1},
    {kLwpTex16Mpeg, DataFormat::k16Mpeg, 16, kAll, kSigned4},
    {kLwpTex1616Mpeg, DataFormat::k1616Mpeg, 32, kAll, kSigned4},
    {kLwpTex16MpegInterlaced, DataFormat::k16MpegInterlaced, 16, kAll, kSigned4},
    {kLwpTex1616Interlaced, DataFormat::k1616Interlaced, 32, kAll, kSigned4},
};

// A code inside the range that has no row keeps an empty entry, and so looks the same to callers
// as a code outside it.
constexpr auto kDescriptors = [] {
  std::array<TextureDescriptor, kTextureFormatCodes + 1> table{};  // The last row stands for every other code.
  for (const Row& row : kRows) {
    // The descriptor takes modes and flag before the swizzle, unlike Row, so the values must not
    // be passed in Row's order.
    table[row.code - kFirstTextureFormat] = {static_cast<uint32_t>(row.format), row.bits, row.modes, row.flag,
                                             row.swizzle};
  }
  return table;
}();

// A run of consecutive codes, both ends included, that share one data format. The run relies on
// the codes between the two ends belonging to it as well.
struct SurfaceRow {
  uint32_t first;
  uint32_t last;
  DataFormat format;
};

// Together the rows must cover each surface code; a gap stops the build at the assertion below.
constexpr SurfaceRow kSurfaceRows[] = {
    {kLwpSurface565, kLwpSurface565, DataFormat::k565},
    {kLwpSurface1555, kLwpSurface1555B, DataFormat::k1555},
    {kLwpSurface4444, kLwpSurface4444B, DataFormat::k4444},
    {kLwpSurface8888A, kLwpSurface8888NoAlpha, DataFormat::k8888},
    {kLwpSurface1616, kLwpSurface1616, DataFormat::k1616},
    {kLwpSurface16161616, kLwpSurface16161616D, DataFormat::k16161616},
    {kLwpSurface2101010A, kLwpSurface2101010B, DataFormat::k2101010},
    {kLwpSurfaceLuminance8, kLwpSurfaceLuminance8, DataFormat::k8},
    {kLwpSurface16A, kLwpSurface16A, DataFormat::k16},
    {kLwpSurface8B, kLwpSurface8B, DataFormat::k8},
    {kLwpSurface16B, kLwpSurface16B, DataFormat::k16},
    {kLwpSurface8C, kLwpSurface8C, DataFormat::k8},
    {kLwpSurfaceLuminance16, kLwpSurfaceLuminance16, DataFormat::k16},
    {kLwpSurfaceLuminanceAlpha88, kLwpSurfaceLuminanceAlpha88, DataFormat::k88},
    {kLwpSurface1616B, kLwpSurface1616B, DataFormat::k1616},
    {kLwpSurface88B, kLwpSurface88B, DataFormat::k88},
    {kLwpSurface1616C, kLwpSurface1616C, DataFormat::k1616},
    {kLwpSurface8888E, kLwpSurface8888E, DataFormat::k8888},
    {kLwpSurface16161616E, kLwpSurface16161616E, DataFormat::k16161616},
    {kLwpSurface2101010C, kLwpSurface2101010C, DataFormat::k2101010},
    {kLwpSurface101111, kLwpSurface101111, DataFormat::k101111},
    {kLwpSurface111110, kLwpSurface111110, DataFormat::k111110},
    {kLwpSurface655, kLwpSurface655, DataFormat::k655},
    {kLwpSurface8888F, kLwpSurface8888F, DataFormat::k8888},
    {kLwpSurface16Float, kLwpSurface16Float, DataFormat::k16Float},
    {kLwpSurface1616Float, kLwpSurface1616Float, DataFormat::k1616Float},
    {kLwpSurface16161616Float, kLwpSurface16161616Float, DataFormat::k16161616Float},
    {kLwpSurface32Float, kLwpSurface32Float, DataFormat::k32Float},
    {kLwpSurface3232Float, kLwpSurface3232Float, DataFormat::k3232Float},
    {kLwpSurface32323232Float, kLwpSurface32323232Float, DataFormat::k32323232Float},
};

// Entries start at 0, which marks a code that no row has filled.
constexpr auto kSurfaceFormats = [] {
  std::array<uint8_t, kSurfaceFormatCodes> table{};
  for (const SurfaceRow& row : kSurfaceRows) {
    for (uint32_t code = row.first; code <= row.last; ++code)
      table[code - kFirstSurfaceFormat] = static_cast<uint8_t>(row.format);
  }
  return table;
}();
// SurfaceDataFormat reports success for any code in range, so a gap would be handed out as format
// 0. The check also means that no row may use a data format whose value is 0.
static_assert([] {
  for (uint8_t format : kSurfaceFormats)
    if (format == 0) return false;
  return true;
}());

}  // namespace

// Never fails: the reference points into a constant table and stays valid for the whole run.
// Callers recognize an unknown code by `bits` being 0.
const TextureDescriptor& DescribeTexture(uint32_t code) {
  // The subtraction is unsigned, so a code below the first wraps to a huge index, 0xFFFFFFFF for
  // the one just before it, and the single comparison rejects both ends.
  uint32_t index = code - kFirstTextureFormat;
  return kDescriptors[index < kTextureFormatCodes ? index : kTextureFormatCodes];
}

// Gives the last row's format for an unknown code, with no sign that the lookup missed; a caller
// that must know reads the descriptor's `bits`.
uint32_t TextureDataFormat(uint32_t code) { return DescribeTexture(code).format; }

// On false `format` is not written. Callers rely on this: the render targets skip their update,
// and the clear colour keeps the value it started with.
bool SurfaceDataFormat(uint32_t code, uint32_t& format) {
  // Wraps for codes below the first, as in DescribeTexture, so one test covers both ends.
  uint32_t index = code - kFirstSurfaceFormat;
  if (index >= kSurfaceFormatCodes) return false;
  format = kSurfaceFormats[index];
  return true;
}

}  // namespace zrv::gl::link
