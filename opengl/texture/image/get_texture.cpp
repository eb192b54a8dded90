// The queries of texture units, objects, levels and images.
#include <utility>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/query/query_entry.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_units.h"
#include "opengl/texture/image/checks.h"
#include "opengl/texture/image/level_transfer.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/lifecycle.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/span/image_transfer.h"
#include "opengl/texture/span/pixel_types.h"
#include "opengl/texture/texel/s3tc.h"

namespace zrv::gl {
namespace {

bool IsEnvParameterOf(GLenum target, GLenum name) {
  // For GL_TEXTURE_ENV all names pass here, and the switch in FindEnvParameter refuses the unknown
  // ones. The other two targets have a single name each.
  return target == GL_TEXTURE_ENV || (target == GL_TEXTURE_FILTER_CONTROL && name == GL_TEXTURE_LOD_BIAS) ||
         (target == GL_POINT_SPRITE_ARB && name == GL_COORD_REPLACE_ARB);
}

Answer EnvColor(const GlContext& ctx, const TextureEnvRecord& env) {
  Color color;
  // The environment colour is held multiplied by the scale of the colour buffer, so each channel
  // is divided by it again: with a scale of 255, a held 51 becomes 0.2.
  for (const Channel c : {kRed, kGreen, kBlue, kAlpha}) color[c] = env.envColor[c] / ctx.scaling->bufferScale[c];
  return Unscaled(ctx, color);
}

Answer FindEnvParameter(GlContext& ctx, GLenum target, GLenum name) {
  if (!IsEnvParameterOf(target, name)) return Refusal(GL_INVALID_ENUM);
  // The refusal has already recorded its error, so there is no answer and no second error. A wrong
  // pair of target and name is reported before a wrong unit.
  if (RefusedWithoutImageUnit(ctx)) return NoAnswer();
  const TextureEnvRecord& env = ctx.textureUnits->units[ctx.activeTexture->ActiveTextureUnit].env;
  switch (name) {
    case GL_TEXTURE_ENV_MODE: return Value(env.mode);
    case GL_TEXTURE_ENV_COLOR: return EnvColor(ctx, env);
    case GL_COMBINE_RGB: return Value(env.combineRgb);
    case GL_COMBINE_ALPHA: return Value(env.combineAlpha);
    case GL_SOURCE0_RGB:
    case GL_SOURCE1_RGB:
    // The enumerants of the three arguments are consecutive, so the difference is the index:
    // GL_SOURCE2_RGB gives 2. The source and operand cases below rely on the same.
    case GL_SOURCE2_RGB: return Value(env.sourceRgb[name - GL_SOURCE0_RGB]);
    case GL_SOURCE0_ALPHA:
    case GL_SOURCE1_ALPHA:
    case GL_SOURCE2_ALPHA: return Value(env.sourceAlpha[name - GL_SOURCE0_ALPHA]);
    case GL_OPERAND0_RGB:
    case GL_OPERAND1_RGB:
    case GL_OPERAND2_RGB: return Value(env.operandRgb[name - GL_OPERAND0_RGB]);
    case GL_OPERAND0_ALPHA:
    case GL_OPERAND1_ALPHA:
    case GL_OPERAND2_ALPHA: return Value(env.operandAlpha[name - GL_OPERAND0_ALPHA]);
    case GL_BUMP_TARGET_ZRV: return Value(env.bumpTarget);
    case GL_TEXTURE_OUTPUT_RGB_ZRVX: return Value(env.outputRgbUnit);
    case GL_TEXTURE_OUTPUT_ALPHA_ZRVX: return Value(env.outputAlphaUnit);
    case GL_RGB_SCALE: return Truncated(env.rgbScale);
    case GL_ALPHA_SCALE: return Truncated(env.alphaScale);
    case GL_TEXTURE_LOD_BIAS: return Truncated(env.lodBias);
    case GL_POINT_SPRITE_ARB:
    case GL_COORD_REPLACE_ARB: return Value(env.coordReplace);
    default: return Refusal(GL_INVALID_ENUM);
  }
}

Answer FindGenParameter(GlContext& ctx, GLenum coordinate, GLenum name) {
  const uint32_t unit = ctx.activeTexture->ActiveTextureUnit;
  // The active unit may be one without texture coordinates, and such a unit has no generation
  // state to ask for. This is tested before the unit is used as an index.
  if (unit >= ctx.coordUnitCounts->MaxTextureCoordUnits) return Refusal(GL_INVALID_OPERATION);
  if (coordinate < GL_S || coordinate > GL_Q) return Refusal(GL_INVALID_ENUM);
  // GL_S, GL_T, GL_R and GL_Q are consecutive and give 0 to 3, which the range test above
  // guarantees.
  const TexGenCoord& generation = ctx.textureUnits->units[unit].texGen[coordinate - GL_S];
  switch (name) {
    case GL_TEXTURE_GEN_MODE: return Value(generation.genMode);
    case GL_OBJECT_PLANE: return Value(generation.objectPlane);
    case GL_EYE_PLANE: return Value(generation.eyePlane);
    default: return Refusal(GL_INVALID_ENUM);
  }
}

// Null with the error recorded.
TextureObject* FindTexture(GlContext& ctx, GLenum target) {
  // An active unit without images is refused before the target is looked at. Callers just return
  // on null, as a second error would be wrong.
  if (RefusedWithoutImageUnit(ctx)) return nullptr;
  TextureObject* texture = TexGetTargetObject(ctx, target);
  if (!texture) IcdSetGlError(GL_INVALID_ENUM);
  return texture;
}

Answer FindObjectParameter(GlContext& ctx, GLenum target, GLenum name) {
  const TextureObject* texture = FindTexture(ctx, target);
  if (!texture) return NoAnswer();
  switch (name) {
    case GL_TEXTURE_BORDER_COLOR: return Normalized(texture->borderColor);
    case GL_TEXTURE_MAG_FILTER: return Value(texture->magFilter);
    case GL_TEXTURE_MIN_FILTER: return Value(texture->minFilter);
    case GL_TEXTURE_WRAP_S: return Value(texture->wrapS);
    case GL_TEXTURE_WRAP_T: return Value(texture->wrapT);
    case GL_TEXTURE_WRAP_R: return Value(texture->wrapR);
    case GL_TEXTURE_COMPARE_MODE_ARB: return Value(texture->compareMode);
    case GL_TEXTURE_COMPARE_FUNC_ARB: return Value(texture->compareFunc);
    case GL_TEXTURE_COMPARE_FAIL_VALUE_ARB: return Truncated(texture->compareFailValue);
    case GL_TEXTURE_PRIORITY: return Normalized(texture->priority);
    // Worked out from where the texture's memory is at the moment of the query, not from a stored
    // flag.
    case GL_TEXTURE_RESIDENT: return Value(TexMemoryState(*texture) != TEXMEM_NONE);
    case GL_TEXTURE_MIN_LOD: return Truncated(texture->minLod);
    case GL_TEXTURE_MAX_LOD: return Truncated(texture->maxLod);
    case GL_TEXTURE_BASE_LEVEL: return Value(texture->baseLevel);
    case GL_TEXTURE_MAX_LEVEL: return Value(texture->maxLevel);
    case GL_GENERATE_MIPMAP: return Value(texture->generateMipmap);
    default: return Refusal(GL_INVALID_ENUM);
  }
}

// An application that left the kind of compression to the driver learns what was chosen.
GLenum ReportedFormat(const TextureLevel& level) {
  // Only the generic compressed formats are translated; a format that the application named
  // exactly comes back unchanged. GL_COMPRESSED_RGB stored as DXT1 with an RGB base is reported as
  // GL_COMPRESSED_RGB_S3TC_DXT1_EXT. A generic format that was not stored as blocks is reported as
  // its base format.
  if (level.internalFormat < GL_COMPRESSED_ALPHA || level.internalFormat > GL_COMPRESSED_RGBA)
    return level.internalFormat;
  switch (level.texelCode) {
    case TEXEL_DXT1:
      return level.baseFormat == GL_RGB ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case TEXEL_DXT3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case TEXEL_DXT5: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default: return level.baseFormat;
  }
}

Answer FindLevelParameter(GlContext& ctx, GLenum target, GLint index, GLenum name) {
  const TextureObject* texture = FindTexture(ctx, target);
  if (!texture) return NoAnswer();
  // Guards the array access below, which picks the side of a cube map by the target and then the
  // level.
  if (!IsLevelIndex(ctx, index)) return Refusal(GL_INVALID_VALUE);
  const TextureLevel& level = *texture->faceLevels[FaceOf(target)][index];
  // A level is stored with a border in the dimensions that its texture lacks too.
  const auto extent = [&](int32_t stored, int32_t dimension) {
    // Sizes are reported with the border, except in the dimensions that the texture lacks. A
    // one-dimensional texture of 64 texels with a border of 1 is stored as 66 by 3 by 3 and
    // reported as 66, 1 and 1.
    return Value(texture->dimensions >= dimension ? stored : stored - 2 * level.border);
  };
  switch (name) {
    case GL_TEXTURE_WIDTH: return extent(level.width, 1);
    case GL_TEXTURE_HEIGHT: return extent(level.height, 2);
    case GL_TEXTURE_DEPTH: return extent(level.depth, 3);
    case GL_TEXTURE_INTERNAL_FORMAT: return Value(ReportedFormat(level));
    case GL_TEXTURE_BORDER: return Value(level.border);
    case GL_TEXTURE_RED_SIZE: return Value(level.redBits);
    case GL_TEXTURE_GREEN_SIZE: return Value(level.greenBits);
    case GL_TEXTURE_BLUE_SIZE: return Value(level.blueBits);
    case GL_TEXTURE_ALPHA_SIZE: return Value(level.alphaBits);
    case GL_TEXTURE_LUMINANCE_SIZE: return Value(level.luminanceBits);
    case GL_TEXTURE_INTENSITY_SIZE: return Value(level.intensityBits);
    case GL_TEXTURE_DEPTH_SIZE_ARB: return Value(level.depthBits);
    // Levels that are not compressed answer 0 here instead of recording an error.
    case GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB: return Value(level.compressed ? level.imageBytes : 0);
    case GL_TEXTURE_COMPRESSED_ARB: return Value(level.compressed);
    default: return Refusal(GL_INVALID_ENUM);
  }
}

// Starts the format range at GL_RED, so depth and colour indices cannot be read back through it.
// Plain types go with every known format, while a packed type needs as many components as it has
// fields: three for RGB orders, four for RGBA orders.
GLenum CheckImageFormat(GLenum format, GLenum type) {
  const bool rgb = format == GL_RGB || format == GL_BGR;
  const bool rgba = format == GL_RGBA || format == GL_BGRA || format == GL_ABGR_EXT;
  const bool known = rgb || rgba || (format >= GL_RED && format <= GL_LUMINANCE_ALPHA) || format == GL_DUDV_ZRV;
  // The types below GL_BYTE are the driver's own.
  if (!known || type < GL_BYTE) return GL_INVALID_ENUM;
  if (type <= GL_FLOAT) return GL_NO_ERROR;
  switch (PixPackedFieldCount(type)) {
    case 3: return rgb ? GL_NO_ERROR : GL_INVALID_OPERATION;
    case 4: return rgba ? GL_NO_ERROR : GL_INVALID_OPERATION;
    // Catches the types above GL_FLOAT that are not packed into three or four fields, GL_BITMAP
    // for one.
    default: return GL_INVALID_ENUM;
  }
}

void DescribeFaceLevel(ImageDescriptor& descriptor, TextureObject& texture, int face, int index) {
  // TexDescribeLevelImage works on the current face, so the wanted one is swapped in for the call
  // and the old one put back. A query must not change which face later code finds current.
  TextureLevel** const currentFace = std::exchange(texture.levels, texture.faceLevels[face]);
  TexDescribeLevelImage(descriptor, texture, index);
  texture.levels = currentFace;
}

// The pixel path knows no blocks, so the source becomes a decoded copy of the level. False without the memory for it.
bool DecodeSource(ImageDescriptor& descriptor, const TextureLevel& level, OwnedArray<Color>& texels) {
  // The leading size_t{1} makes the whole product a size_t; without it two int32_t values would be
  // multiplied first and could overflow.
  const size_t sliceTexels = size_t{1} * level.width * level.height;
  // Each slice of a level is compressed by itself, so the source advances by the bytes of a slice
  // and the copy by its texels.
  const size_t sliceBytes = BlockImageBytes(level.texelCode, level.width, level.height);
  if (!texels.Allocate(sliceTexels * descriptor.depth)) return false;
  for (int32_t z = 0; z < descriptor.depth; ++z) {
    TexDecompressImage(level.texelCode, level.width, level.height, level.image + z * sliceBytes,
                       &texels[z * sliceTexels]);
  }
  descriptor.source.format = GL_RGBA;
  descriptor.source.type = GL_FLOAT;
  descriptor.source.alignment = 1;
  // The descriptor now points into `texels`, so the caller has to keep the array alive until the
  // transfer is done. If the allocation fails, the descriptor is left as it was.
  descriptor.source.address = texels.data();
  return true;
}

void CoreGetTexImage(GLenum target, GLint index, GLenum format, GLenum type, GLvoid* pixels) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  TextureObject* texture = FindTexture(ctx, target);
  if (!texture) return;
  if (IsProxy(texture->targetIndex)) return IcdSetGlError(GL_INVALID_ENUM);
  if (!IsLevelIndex(ctx, index)) return IcdSetGlError(GL_INVALID_VALUE);
  if (const GLenum error = CheckImageFormat(format, type)) return IcdSetGlError(error);
  const TextureLevel& level = *texture->faceLevels[FaceOf(target)][index];
  // A level that was never given an image returns without an error and leaves the application's
  // memory untouched.
  if (!level.image) return;
  if (target == GL_TEXTURE_RECTANGLE_EXT && index != 0) return IcdSetGlError(GL_INVALID_VALUE);

  // The texels are read from system memory below, so a newer copy in video memory has to be
  // fetched first.
  TexReadBackIfNewer(ctx, *texture);
  ImageDescriptor descriptor;
  DescribeFaceLevel(descriptor, *texture, FaceOf(target), index);
  // Declared out here, not inside the test, because the transfer at the end reads from it. It
  // stays empty for a level that is not compressed.
  OwnedArray<Color> decoded;
  if (level.compressed && !DecodeSource(descriptor, level, decoded)) return IcdSetGlError(GL_OUT_OF_MEMORY);
  // The destination takes its size from the descriptor, which the level has to have filled in by
  // now. The starting addresses are computed last, once both source and destination are known.
  PixSetupPackDescriptor(ctx, descriptor, descriptor.width, descriptor.height, descriptor.depth, format, type, pixels);
  PixInitImageDescriptor(descriptor);
  PixComputeImageStart(descriptor);
  PixTransferImageFromTexels(ctx, descriptor, true);
}

}  // namespace

void InstallTextureQueries(DispatchTable& table) {
  // One lookup function answers all the numeric variants of a query, so a new parameter has to be
  // added in one switch only.
  InstallQuery<FindEnvParameter>(table.glGetTexEnvfv, table.glGetTexEnviv);
  InstallQuery<FindGenParameter>(table.glGetTexGenfv, table.glGetTexGendv, table.glGetTexGeniv);
  InstallQuery<FindObjectParameter>(table.glGetTexParameterfv, table.glGetTexParameteriv);
  InstallQuery<FindLevelParameter>(table.glGetTexLevelParameterfv, table.glGetTexLevelParameteriv);
  table.glGetTexImage = CoreGetTexImage;
}

}  // namespace zrv::gl
