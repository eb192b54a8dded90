/*
 * Builds, at compile time, one constant table with a row for each texel format, and hands out rows
 * by code. A row joins plain facts, such as channel widths, bits per texel and the matching GL
 * format and type, with pointers to procedures instantiated for the way the texel is stored. Each
 * builder fills in the facts first and then passes the row through one function that adds the
 * pointers. A lookup is therefore just an array access, which works because rows stand in the
 * order of their codes.
 */
#include "opengl/texture/texel/texel_format.h"

#include "opengl/state/texel_format.h"
#include "opengl/texture/span/pixel_types.h"
#include "opengl/texture/texel/average_color.h"
#include "opengl/texture/texel/texel_layouts.h"

namespace zrv::gl {
namespace {

using namespace texel;

// Takes the row by value and returns it completed, so builders can chain it in a constant
// expression. The code must already be set, because the choice of averaging procedure reads it.
template <typename Layout>
constexpr TexelFormat WithProcedures(TexelFormat format) {
  // Relies on the numeric order of the codes: the rows from TEXEL_L8 to TEXEL_DXT5, at indices 0
  // to 13, get the averaging procedure. The later ones, such as depth and float formats, hold null
  // here, so test the pointer before calling it.
  format.ComputeAverageColor = format.code <= TEXEL_DXT5 ? TexAverageStoredImage : nullptr;
  // The unbordered variants answer an index outside the level with the texture's border colour.
  // The bordered ones add 1 to each index instead, so that -1 reaches the border texel stored in
  // the image. The 2D variants ignore r.
  format.FetchTexel2D = FetchTexel<Layout, false, false>;
  format.FetchTexel2DBordered = FetchTexel<Layout, false, true>;
  format.FetchTexel3D = FetchTexel<Layout, true, false>;
  format.FetchTexel3DBordered = FetchTexel<Layout, true, true>;
  format.blendFootprints = BlendFootprints<Layout>;
  return format;
}

// Half is an enum of its own, not an alias of uint16_t, which is why half floats miss the
// GL_UNSIGNED_SHORT case and reach the last one.
template <typename Element>
constexpr GLenum kTypeOf = std::is_same_v<Element, uint8_t>    ? GL_UNSIGNED_BYTE
                           : std::is_same_v<Element, uint16_t> ? GL_UNSIGNED_SHORT
                           : std::is_same_v<Element, float>    ? GL_FLOAT
                                                               : kTypeHalf;

// The padding of an RGB texel counts as alpha bits, in every format but one.
template <typename Element, Class kClass, Order kOrder = Order::kRedFirst>
constexpr TexelFormat ElementFormat(TexelFormatCode code) {
  using Layout = Elements<Element, kClass, kOrder>;
  constexpr uint32_t kBits = 8 * sizeof(Element);
  // GL_RED stands for luminance and intensity, whose single value is stored first. The other
  // classes replace it below. Padding is part of the size: an RGB texel of bytes has a count of 4,
  // so 32 bits.
  TexelFormat format{.code = code,
                     .bitsPerTexel = kBits * Layout::kCount,
                     .nativeFormat = GL_RED,
                     .nativeType = kTypeOf<Element>,
                     .rowAlignment = 1};
  switch (kClass) {
    case Class::kLuminance: format.luminanceBits = kBits; break;
    case Class::kIntensity: format.intensityBits = kBits; break;
    case Class::kAlpha:
      format.alphaBits = kBits;
      format.nativeFormat = GL_ALPHA;
      break;
    case Class::kLuminanceAlpha:
      format.luminanceBits = format.alphaBits = kBits;
      format.nativeFormat = kFormatRedAlpha;
      break;
    case Class::kRgb:
    case Class::kRgba:
      format.redBits = format.greenBits = format.blueBits = kBits;
      format.alphaBits = code == TEXEL_BGRX8 ? 0 : kBits;
      // RGB shares the four-component formats with RGBA because its padding element is really
      // stored; a three-component format would step through the image at the wrong stride.
      format.nativeFormat = kOrder == Order::kRedFirst ? GL_RGBA : GL_BGRA;
      break;
  }
  return WithProcedures<Layout>(format);
}

template <typename Layout>
constexpr TexelFormat PackedFormat(TexelFormatCode code, GLenum nativeFormat, GLenum nativeType, int32_t alignment) {
  // A field's largest value is a run of ones, so counting them gives its width. Rgb565 has maxima
  // 31, 63, 31 and 0, hence 5, 6, 5 and 0 bits, which add up to 16 per texel.
  const auto bits = [](Channel channel) -> uint32_t { return std::popcount(Layout::kMax[channel]); };
  return WithProcedures<Layout>({.code = code,
                                 .redBits = bits(kRed),
                                 .greenBits = bits(kGreen),
                                 .blueBits = bits(kBlue),
                                 .alphaBits = bits(kAlpha),
                                 .bitsPerTexel = int32_t(bits(kRed) + bits(kGreen) + bits(kBlue) + bits(kAlpha)),
                                 .nativeFormat = nativeFormat,
                                 .nativeType = nativeType,
                                 .rowAlignment = alignment});
}

template <TexelFormatCode kCode, auto kFetch>
constexpr TexelFormat BlockFormat(GLenum nativeFormat, uint32_t alphaBits) {
  // Colour widths are those of the 5:6:5 endpoints that an S3TC block stores. The multiplication
  // comes before the integer division, as a DXT1 block has 8 bytes for 16 texels: 8 * 8 / 16 is 4
  // bits, while 8 / 16 alone would be 0.
  return WithProcedures<Blocks<kCode, kFetch>>({.code = kCode,
                                                .blockEdge = kBlockEdge,
                                                .redBits = 5,
                                                .greenBits = 6,
                                                .blueBits = 5,
                                                .alphaBits = alphaBits,
                                                .bitsPerTexel = 8 * BlockBytes(kCode) / kBlockTexels,
                                                .nativeFormat = nativeFormat,
                                                .nativeType = GL_UNSIGNED_BYTE,
                                                .rowAlignment = 1});
}

// A format without colour channels.
constexpr TexelFormat ChannelFreeFormat(TexelFormatCode code, int32_t bits, GLenum nativeFormat, GLenum nativeType) {
  // Colour and alpha widths stay at zero. The offset format passes through here as well, so depth
  // bits depend on the native format. The procedures are still unset, and each user wraps the
  // result in WithProcedures.
  return {.code = code,
          .depthBits = nativeFormat == GL_DEPTH_COMPONENT ? static_cast<uint32_t>(bits) : 0,
          .bitsPerTexel = bits,
          .nativeFormat = nativeFormat,
          .nativeType = nativeType,
          .rowAlignment = 2};
}

template <typename Word>
constexpr TexelFormat DepthFormat(TexelFormatCode code, GLenum nativeType) {
  return WithProcedures<Depths<Word>>(ChannelFreeFormat(code, 8 * sizeof(Word), GL_DEPTH_COMPONENT, nativeType));
}

constexpr Order kBgr = Order::kBlueFirst;

// Position is meaning here: a new format must take the place that its enumerator's value gives it,
// and its rank against TEXEL_DXT5 also decides whether it can be averaged.
constexpr std::array TexelFormatTable{
    ElementFormat<uint8_t, Class::kLuminance>(TEXEL_L8),
    ElementFormat<uint8_t, Class::kAlpha>(TEXEL_A8),
    ElementFormat<uint8_t, Class::kIntensity>(TEXEL_I8),
    ElementFormat<uint8_t, Class::kLuminanceAlpha>(TEXEL_LA8),
    PackedFormat<Rgb565>(TEXEL_RGB565, GL_RGB, kTypeRgb565, 2),
    PackedFormat<Argb4444>(TEXEL_ARGB4444, GL_RGBA, kTypeArgb4444, 2),
    PackedFormat<Argb1555>(TEXEL_ARGB1555, GL_RGBA, kTypeArgb1555, 2),
    ElementFormat<uint8_t, Class::kRgba, kBgr>(TEXEL_BGRA8),
    ElementFormat<uint8_t, Class::kRgb, kBgr>(TEXEL_BGRX8),
    ElementFormat<uint8_t, Class::kRgba>(TEXEL_RGBA8),
    ElementFormat<uint8_t, Class::kRgb>(TEXEL_RGBX8),
    BlockFormat<TEXEL_DXT1, TexFetchDxt1Texel>(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0),
    BlockFormat<TEXEL_DXT3, TexFetchDxt3Texel>(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4),
    BlockFormat<TEXEL_DXT5, TexFetchDxt5Texel>(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 8),
    WithProcedures<SignedPairs>(ChannelFreeFormat(TEXEL_DUDV8, 16, GL_DUDV_ZRV, GL_BYTE)),
    DepthFormat<uint32_t>(TEXEL_DEPTH32, GL_UNSIGNED_INT),
    DepthFormat<uint16_t>(TEXEL_DEPTH16, GL_UNSIGNED_SHORT),
    ElementFormat<float, Class::kRgba, kBgr>(TEXEL_BGRA32F),
    ElementFormat<float, Class::kRgb, kBgr>(TEXEL_BGRX32F),
    ElementFormat<float, Class::kRgba>(TEXEL_RGBA32F),
    ElementFormat<float, Class::kRgb>(TEXEL_RGBX32F),
    ElementFormat<float, Class::kLuminance>(TEXEL_L32F),
    ElementFormat<float, Class::kAlpha>(TEXEL_A32F),
    ElementFormat<float, Class::kIntensity>(TEXEL_I32F),
    ElementFormat<float, Class::kLuminanceAlpha>(TEXEL_LA32F),
    ElementFormat<uint16_t, Class::kRgba, kBgr>(TEXEL_BGRA16),
    ElementFormat<uint16_t, Class::kRgb, kBgr>(TEXEL_BGRX16),
    ElementFormat<uint16_t, Class::kRgba>(TEXEL_RGBA16),
    ElementFormat<uint16_t, Class::kRgb>(TEXEL_RGBX16),
    ElementFormat<uint16_t, Class::kLuminance>(TEXEL_L16),
    ElementFormat<uint16_t, Class::kAlpha>(TEXEL_A16),
    ElementFormat<uint16_t, Class::kIntensity>(TEXEL_I16),
    ElementFormat<uint16_t, Class::kLuminanceAlpha>(TEXEL_LA16),
    ElementFormat<Half, Class::kRgba, kBgr>(TEXEL_BGRA16F),
    ElementFormat<Half, Class::kRgb, kBgr>(TEXEL_BGRX16F),
    ElementFormat<Half, Class::kRgba>(TEXEL_RGBA16F),
    ElementFormat<Half, Class::kRgb>(TEXEL_RGBX16F),
    ElementFormat<Half, Class::kLuminance>(TEXEL_L16F),
    ElementFormat<Half, Class::kAlpha>(TEXEL_A16F),
    ElementFormat<Half, Class::kIntensity>(TEXEL_I16F),
    ElementFormat<Half, Class::kLuminanceAlpha>(TEXEL_LA16F),
    PackedFormat<A2Rgb10>(TEXEL_A2RGB10, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, 1),
};

// Each row stands at its code's index, but the last, whose code lies past a gap.
static_assert([] {
  // Stops one short of the end, since the last row's code is larger than its index and is compared
  // by name afterwards.
  for (size_t index = 0; index + 1 < TexelFormatTable.size(); ++index)
    if (TexelFormatTable[index].code != index) return false;
  return TexelFormatTable.back().code == TEXEL_A2RGB10;
}());

}  // namespace

// The codes are consecutive but for a gap before the last.
const TexelFormat& TexFormatOf(TexelFormatCode code) {
  // The table has 42 rows, so codes 0 to 40 index it directly and anything larger is cut to 41,
  // the row of TEXEL_A2RGB10. The reference points into static storage and stays valid.
  return TexelFormatTable[std::min<size_t>(code, TexelFormatTable.size() - 1)];
}

}  // namespace zrv::gl
