// From an internal format to the texel format that holds it.
#include <GL/glext.h>

#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/texel_format.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/texture_settings.h"
#include "opengl/texture/texel/texel_format.h"

namespace zrv::gl {
namespace {

// One row serves several internal formats that share a base format and storage. Where the wide
// formats bring nothing, both codes are the same.
struct SizedChoice {
  GLenum baseFormat;
  TexelFormatCode usual;  // in red-first order, where the chip has a say in that
  TexelFormatCode wide;   // on a chip that has the wide formats
  // Shorter lists are filled up with zeros, which is why zero must never be looked up.
  std::array<GLenum, 6> internalFormats;
};

// The first row that lists a name wins, so a name belongs in one row only. The unsized 3, 4,
// GL_RGB and GL_RGBA are absent and must go through WithSize first, whose every answer for them
// has a row. The counts 1 and 2 are listed directly.
constexpr SizedChoice kSizedChoices[] = {
    {GL_LUMINANCE, TEXEL_L8, TEXEL_L8, {1, GL_LUMINANCE, GL_LUMINANCE4, GL_LUMINANCE8, GL_COMPRESSED_LUMINANCE}},
    {GL_LUMINANCE, TEXEL_L8, TEXEL_L16, {GL_LUMINANCE12, GL_LUMINANCE16}},
    {GL_LUMINANCE, TEXEL_L8, TEXEL_L16F, {GL_LUMINANCE_FLOAT16_ZRV}},
    {GL_LUMINANCE, TEXEL_L8, TEXEL_L32F, {GL_LUMINANCE_FLOAT32_ZRV}},
    {GL_ALPHA, TEXEL_A8, TEXEL_A8, {GL_ALPHA, GL_ALPHA4, GL_ALPHA8, GL_COMPRESSED_ALPHA}},
    {GL_ALPHA, TEXEL_A8, TEXEL_A16, {GL_ALPHA12, GL_ALPHA16}},
    {GL_ALPHA, TEXEL_A8, TEXEL_A16F, {GL_ALPHA_FLOAT16_ZRV}},
    {GL_ALPHA, TEXEL_A8, TEXEL_A32F, {GL_ALPHA_FLOAT32_ZRV}},
    {GL_LUMINANCE_ALPHA,
     TEXEL_LA8,
     TEXEL_LA8,
     {2, GL_LUMINANCE_ALPHA, GL_LUMINANCE4_ALPHA4, GL_LUMINANCE6_ALPHA2, GL_LUMINANCE8_ALPHA8,
      GL_COMPRESSED_LUMINANCE_ALPHA}},
    {GL_LUMINANCE_ALPHA,
     TEXEL_LA8,
     TEXEL_LA16,
     {GL_LUMINANCE12_ALPHA4, GL_LUMINANCE12_ALPHA12, GL_LUMINANCE16_ALPHA16}},
    {GL_LUMINANCE_ALPHA, TEXEL_LA8, TEXEL_LA16F, {GL_LUMINANCE_ALPHA_FLOAT16_ZRV}},
    {GL_LUMINANCE_ALPHA, TEXEL_LA8, TEXEL_LA32F, {GL_LUMINANCE_ALPHA_FLOAT32_ZRV}},
    {GL_INTENSITY, TEXEL_I8, TEXEL_I8, {GL_INTENSITY, GL_INTENSITY4, GL_INTENSITY8, GL_COMPRESSED_INTENSITY}},
    {GL_INTENSITY, TEXEL_I8, TEXEL_I16, {GL_INTENSITY12, GL_INTENSITY16}},
    {GL_INTENSITY, TEXEL_I8, TEXEL_I16F, {GL_INTENSITY_FLOAT16_ZRV}},
    {GL_INTENSITY, TEXEL_I8, TEXEL_I32F, {GL_INTENSITY_FLOAT32_ZRV}},
    {GL_RGB, TEXEL_RGB565, TEXEL_RGB565, {GL_R3_G3_B2, GL_RGB4, GL_RGB5}},
    {GL_RGB, TEXEL_RGBX8, TEXEL_RGBX8, {GL_RGB8}},
    {GL_RGB, TEXEL_RGBX8, TEXEL_A2RGB10, {GL_RGB10}},
    {GL_RGB, TEXEL_RGBX8, TEXEL_BGRX16, {GL_RGB12, GL_RGB16}},
    {GL_RGB, TEXEL_RGBX8, TEXEL_BGRX16F, {GL_RGB_FLOAT16_ZRV}},
    {GL_RGB, TEXEL_RGBX8, TEXEL_BGRX32F, {GL_RGB_FLOAT32_ZRV}},
    {GL_RGB, TEXEL_BGRX8, TEXEL_BGRX8, {GL_BGR}},
    {GL_RGB, TEXEL_DXT1, TEXEL_DXT1, {GL_RGB_S3TC, GL_RGB4_S3TC, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB}},
    {GL_RGBA, TEXEL_ARGB4444, TEXEL_ARGB4444, {GL_RGBA2, GL_RGBA4}},
    {GL_RGBA, TEXEL_ARGB1555, TEXEL_ARGB1555, {GL_RGB5_A1}},
    {GL_RGBA, TEXEL_RGBA8, TEXEL_RGBA8, {GL_RGBA8}},
    {GL_RGBA, TEXEL_RGBA8, TEXEL_A2RGB10, {GL_RGB10_A2}},
    {GL_RGBA, TEXEL_RGBA8, TEXEL_BGRA16, {GL_RGBA12, GL_RGBA16}},
    {GL_RGBA, TEXEL_RGBA8, TEXEL_BGRA16F, {GL_RGBA_FLOAT16_ZRV}},
    {GL_RGBA, TEXEL_RGBA8, TEXEL_BGRA32F, {GL_RGBA_FLOAT32_ZRV}},
    {GL_RGBA, TEXEL_BGRA8, TEXEL_BGRA8, {GL_BGRA}},
    {GL_RGBA, TEXEL_DXT1, TEXEL_DXT1, {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT}},
    {GL_RGBA, TEXEL_DXT3, TEXEL_DXT3, {GL_RGBA4_S3TC, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT}},
    {GL_RGBA, TEXEL_DXT5, TEXEL_DXT5, {GL_RGBA_S3TC, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA}},
    {GL_DEPTH_COMPONENT, TEXEL_DEPTH16, TEXEL_DEPTH16, {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT16}},
    {GL_DEPTH_COMPONENT, TEXEL_DEPTH32, TEXEL_DEPTH32, {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32}},
    {GL_DUDV_ZRV, TEXEL_DUDV8, TEXEL_DUDV8, {GL_DUDV_ZRV, GL_DU8DV8_ZRV}},
};

const SizedChoice* FindSizedChoice(GLenum internalFormat) {
  // Without this test, zero would match the padding of the first row that has any and pass for a
  // luminance format.
  if (internalFormat == 0) return nullptr;
  for (const SizedChoice& choice : kSizedChoices) {
    if (std::ranges::find(choice.internalFormats, internalFormat) != choice.internalFormats.end()) return &choice;
  }
  return nullptr;
}

// The older S3TC names are stored compressed whatever the setting says.
GLenum WithoutCompression(GLenum internalFormat) {
  // The generic and EXT names fall back to unsized formats, which WithSize then sizes from the
  // client's type. The compressed luminance, alpha and intensity names need no case, because their
  // rows hold plain 8-bit formats anyway.
  switch (internalFormat) {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGB: return GL_RGB;
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
    case GL_COMPRESSED_RGBA: return GL_RGBA;
    default: return internalFormat;
  }
}

// A format without a size gets no more bits than the client's pixels or the colour buffer have.
GLenum WithSize(const GlContext& ctx, GLenum internalFormat, GLenum clientType) {
  // The numbers 3 and 4 are the old component counts, equal to GL_RGB and GL_RGBA here.
  const bool isRgb = internalFormat == 3 || internalFormat == GL_RGB;
  if (!isRgb && internalFormat != 4 && internalFormat != GL_RGBA) return internalFormat;

  // Packed types with five bits a colour keep one bit of alpha for RGBA, whatever the settings.
  // The 3:3:2 and 4:4:4:4 types leave the switch for the 16-bit formats at the end.
  switch (clientType) {
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV: return isRgb ? GL_RGB5 : GL_RGB5_A1;
    case GL_UNSIGNED_BYTE_3_3_2:
    case GL_UNSIGNED_BYTE_2_3_3_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV: break;
    default:
      // Eight bits a channel need both the setting and a colour buffer that is not 15 or 16 bits
      // deep. GL_RGBA from unsigned bytes then becomes GL_RGBA8, and otherwise GL_RGBA4.
      const bool sixteenBitBuffer = ctx.channelFormat->colorBits == 15 || ctx.channelFormat->colorBits == 16;
      if (ctx.textureSettings->textures32Bit && !sixteenBitBuffer) return isRgb ? GL_RGB8 : GL_RGBA8;
  }
  return isRgb ? GL_RGB5 : GL_RGBA4;
}

// Only the two red-first 8-bit formats have a blue-first twin here; every other code passes
// through unchanged.
TexelFormatCode BlueFirst(TexelFormatCode code) {
  return code == TEXEL_RGBA8 ? TEXEL_BGRA8 : code == TEXEL_RGBX8 ? TEXEL_BGRX8 : code;
}

}  // namespace

// Answers null for an internal format without a row, and then leaves baseFormat as it was, so the
// caller must test the result before using either.
const TexelFormat* TexChooseTexelFormat(const GlContext& ctx, GLenum internalFormat, GLenum clientType,
                                        GLenum& baseFormat) {
  // This must come before the size is chosen, since it can turn a compressed name into an unsized
  // one. With compression off, GL_COMPRESSED_RGB becomes GL_RGB, which may become GL_RGB8 and so
  // TEXEL_RGBX8.
  if (!ctx.textureSettings->textureCompression) internalFormat = WithoutCompression(internalFormat);
  const SizedChoice* choice = FindSizedChoice(WithSize(ctx, internalFormat, clientType));
  if (!choice) return nullptr;

  baseFormat = choice->baseFormat;
  // GL_RGBA16 gives TEXEL_BGRA16 on a chip with the wide formats and TEXEL_RGBA8 on others. The
  // channel order is settled afterwards, so it applies to either column.
  const TexelFormatCode code = ctx.textureTraits->wideTexelFormats ? choice->wide : choice->usual;
  return &TexFormatOf(ctx.textureTraits->texelOrderBgra ? BlueFirst(code) : code);
}

}  // namespace zrv::gl
