// The format codes that a client writes into the library's state words: one list, which the library's tables and the
// client's own format choices both read, so that the two cannot drift apart.
#pragma once

#include <cstdint>

namespace zrv::gl {

// Texture format codes. A name's suffix says how the fetched components reach r, g, b, a: Bgra swaps red and blue,
// a trailing x reads 1 for that component; Signed codes read some of their components as signed values.
enum LwpTextureFormat : uint32_t {
  kLwpTex8 = 0x1000,
  kLwpTex88 = 0x1001,
  kLwpTex88Swapped = 0x1002,  // g, r
  kLwpTex8Flagged = 0x1003,
  kLwpTex88Flagged = 0x1004,
  kLwpTex88SwappedFlagged = 0x1005,
  kLwpTex565Bgrx = 0x1006,
  kLwpTex1555Bgra = 0x1007,
  kLwpTex1555Bgrx = 0x1008,
  kLwpTex4444Bgra = 0x1009,
  kLwpTex4444Bgrx = 0x100A,
  kLwpTex8888 = 0x100B,
  kLwpTex8888Rgbx = 0x100C,
  kLwpTex8888Bgra = 0x100D,
  kLwpTex8888Bgrx = 0x100E,
  kLwpTex1616Rgxx = 0x100F,
  kLwpTex16161616 = 0x1010,
  kLwpTex16161616Rgxa = 0x1011,
  kLwpTex16161616Bgra = 0x1012,
  kLwpTex16161616Bgrx = 0x1013,
  kLwpTex32323232 = 0x1014,
  kLwpTex32323232Rgxa = 0x1015,
  kLwpTex32323232Bgra = 0x1016,
  kLwpTex32323232Bgrx = 0x1017,
  kLwpTex2101010 = 0x1018,
  kLwpTex2101010Bgra = 0x1019,
  kLwpTexAlpha8 = 0x101A,
  kLwpTexAlpha16 = 0x101B,
  kLwpTexAlpha32 = 0x101C,
  kLwpTexIntensity8 = 0x101D,
  kLwpTexIntensity16 = 0x101E,
  kLwpTexIntensity32 = 0x101F,
  kLwpTexLuminance8 = 0x1020,
  kLwpTexLuminance16 = 0x1021,
  kLwpTexLuminance32 = 0x1022,
  kLwpTexLuminanceAlpha88 = 0x1023,
  kLwpTexLuminanceAlpha1616 = 0x1024,
  kLwpTexLuminanceAlpha3232 = 0x1025,
  kLwpTexSigned88Rgxx = 0x1026,
  kLwpTexSigned1616Rgxx = 0x1027,
  kLwpTexSigned8888 = 0x1028,
  kLwpTexSigned16161616 = 0x1029,
  kLwpTexSigned2101010 = 0x102A,  // alpha unsigned
  kLwpTexSigned101111Rgbx = 0x102B,
  kLwpTexSigned111110Rgbx = 0x102C,
  kLwpTexSigned655Rgbx = 0x102D,   // blue unsigned
  kLwpTexSigned8888Rgbx = 0x102E,  // blue unsigned
  kLwpTex16Float = 0x102F,
  kLwpTex1616Float = 0x1030,
  kLwpTex16161616Float = 0x1031,
  kLwpTex32Float = 0x1032,
  kLwpTex3232Float = 0x1033,
  kLwpTex32323232Float = 0x1034,
  kLwpTexDxt1 = 0x1035,
  kLwpTexDxt2 = 0x1036,
  kLwpTexDxt3 = 0x1037,
  kLwpTexDxt4 = 0x1038,
  kLwpTexDxt5 = 0x1039,
  kLwpTexCr = 0x103A,
  kLwpTexY1 = 0x103B,
  kLwpTex16Mpeg = 0x1046,
  kLwpTex1616Mpeg = 0x1047,
  kLwpTex16MpegInterlaced = 0x1048,
  kLwpTex1616Interlaced = 0x1049,
};

inline constexpr uint32_t kLwpFirstTextureFormat = kLwpTex8;
inline constexpr uint32_t kLwpTextureFormatCodes = kLwpTex1616Interlaced - kLwpFirstTextureFormat + 1;

// Surface format codes, of colour buffers and render targets, named by the layout of their data. Where a layout has
// several codes whose components no client relies on, a letter counts that layout's codes in code order, from A; a
// code with a name of its own keeps its place in the count.
enum LwpSurfaceFormat : uint32_t {
  kLwpSurface565 = 0x2000,
  kLwpSurface1555 = 0x2001,
  kLwpSurface1555B = 0x2002,
  kLwpSurface4444 = 0x2003,
  kLwpSurface4444B = 0x2004,
  kLwpSurface8888A = 0x2005,
  kLwpSurface8888B = 0x2006,
  kLwpSurface8888 = 0x2007,
  kLwpSurface8888NoAlpha = 0x2008,
  kLwpSurface1616 = 0x2009,
  kLwpSurface16161616 = 0x200A,
  kLwpSurface16161616B = 0x200B,
  kLwpSurface16161616C = 0x200C,
  kLwpSurface16161616D = 0x200D,
  kLwpSurface2101010A = 0x200E,
  kLwpSurface2101010B = 0x200F,
  kLwpSurfaceLuminance8 = 0x2010,
  kLwpSurface16A = 0x2011,
  kLwpSurface8B = 0x2012,
  kLwpSurface16B = 0x2013,
  kLwpSurface8C = 0x2014,
  kLwpSurfaceLuminance16 = 0x2015,
  kLwpSurfaceLuminanceAlpha88 = 0x2016,
  kLwpSurface1616B = 0x2017,
  kLwpSurface88B = 0x2018,
  kLwpSurface1616C = 0x2019,
  kLwpSurface8888E = 0x201A,
  kLwpSurface16161616E = 0x201B,
  kLwpSurface2101010C = 0x201C,
  kLwpSurface101111 = 0x201D,
  kLwpSurface111110 = 0x201E,
  kLwpSurface655 = 0x201F,
  kLwpSurface8888F = 0x2020,
  kLwpSurface16Float = 0x2021,
  kLwpSurface1616Float = 0x2022,
  kLwpSurface16161616Float = 0x2023,
  kLwpSurface32Float = 0x2024,
  kLwpSurface3232Float = 0x2025,
  kLwpSurface32323232Float = 0x2026,
};

inline constexpr uint32_t kLwpFirstSurfaceFormat = kLwpSurface565;
inline constexpr uint32_t kLwpSurfaceFormatCodes = kLwpSurface32323232Float - kLwpFirstSurfaceFormat + 1;

// Depth-buffer format codes.
enum LwpDepthFormat : uint32_t {
  kLwpDepth16 = 0x3000,
  kLwpDepth24Stencil8 = 0x3002,
  kLwpDepth24 = 0x3003,
  kLwpDepth24Float = 0x3004,
};

}  // namespace zrv::gl
