/*
 * Creates and destroys texture objects and defines their levels. TexCreateTextureObject lays out
 * an object with its level records in one block and installs its procedures; TexDefineLevel then
 * goes through imageStoreProc, which is TexStoreLevel for a real texture and TexSetProxyLevel for
 * a proxy. Level images are allocated apart from the block and belong to their level, so they have
 * to be freed before the block is. TexDropReference leads to the deletion through the object's
 * deleteProc.
 */
#include "opengl/texture/object/levels.h"

#include <algorithm>

#include "common/numeric.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/transform/vector_math.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/image/level_transfer.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/texel/s3tc.h"

namespace zrv::gl {
namespace {

// By TextureTarget.
constexpr std::array<int32_t, kTextureTargetCount> kDimensions{1, 2, 1, 2, 3, 3, 2, 2, 2, 2};

// A rectangle has to respect two limits, its own and the general one, so the smaller counts.
int32_t SizeLimitOf(const ImplementationLimits& limits, const TextureObject& texture) {
  if (texture.IsCubeMap()) return limits.maxCubeMapTextureSize;
  const bool rectangle = texture.targetIndex == kTextureRectangle || texture.targetIndex == kProxyTextureRectangle;
  return rectangle ? std::min(limits.maxRectangleTextureSize, limits.maxTextureSize) : limits.maxTextureSize;
}

TextureFormatClass FormatClassOf(GLenum baseFormat, GLenum depthTextureMode) {
  switch (baseFormat) {
    case GL_ALPHA: return TextureFormatClass::kAlpha;
    case GL_RGB: return TextureFormatClass::kRgb;
    case GL_RGBA: return TextureFormatClass::kRgba;
    case GL_LUMINANCE_ALPHA: return TextureFormatClass::kLuminanceAlpha;
    case GL_INTENSITY: return TextureFormatClass::kIntensity;
    // The chip gives a depth in all three colour channels.
    case GL_DEPTH_COMPONENT:
      // The mode takes the place of the base format: GL_INTENSITY gives kIntensity, while
      // GL_LUMINANCE gives kRgb.
      return FormatClassOf(depthTextureMode == GL_LUMINANCE ? GL_RGB : depthTextureMode, GL_NONE);
    default: return TextureFormatClass::kLuminance;
  }
}

// Answers nothing when the size overflows. A 64x64x1 image with 32 bits per texel takes 16384
// bytes and the spare one, 16385. A bordered 2D level whose shape has a depth of 3 is counted with
// all three slices, unless it is compressed.
std::optional<uint32_t> ImageBytes(const TexelFormat& format, const LevelShape& shape, int dimensions) {
  if (IsS3tc(format.code)) {
    return CheckedProduct<uint32_t>(BlockImageBytes(format.code, shape.width, shape.height),
                                    dimensions == 3 ? shape.depth : 1);
  }
  // Offsets into the image are signed. The spare byte lets a loader read the last texel as a wider word.
  const auto bytes = CheckedProduct<int32_t>(shape.width, shape.height, shape.depth, format.bitsPerTexel / 8);
  // Adding an unsigned 1 keeps the sum defined even when the product is the largest signed value.
  return bytes ? std::optional(*bytes + 1u) : std::nullopt;
}

// The inner sizes leave out the border, and the logarithms are taken from them: a width of 66 with
// a border of 1 has an inner width of 64 and a logarithm of 6. TexLevelFits has to come first, as
// it makes sure that each inner size is at least 1.
void DescribeSize(TextureLevel& level, const LevelShape& shape) {
  level.width = shape.width;
  level.height = shape.height;
  level.depth = shape.depth;
  level.border = shape.border;
  level.texelCount2D = shape.width * shape.height;
  level.innerWidth = shape.width - 2 * shape.border;
  level.innerHeight = shape.height - 2 * shape.border;
  level.innerDepth = shape.depth - 2 * shape.border;
  level.innerWidthF = static_cast<float>(level.innerWidth);
  level.innerHeightF = static_cast<float>(level.innerHeight);
  level.innerDepthF = static_cast<float>(level.innerDepth);
  level.widthLog2 = CoreFloorLog2(level.innerWidth);
  level.heightLog2 = CoreFloorLog2(level.innerHeight);
  level.depthLog2 = CoreFloorLog2(level.innerDepth);
}

void DescribeFormat(TextureLevel& level, GLenum internalFormat, GLenum baseFormat, const TexelFormat& format) {
  level.internalFormat = internalFormat;
  level.baseFormat = baseFormat;
  level.texelCode = format.code;
  // Keeps a pointer, so the format has to outlive the level.
  level.texelFormat = &format;
  level.redBits = format.redBits;
  level.greenBits = format.greenBits;
  level.blueBits = format.blueBits;
  level.alphaBits = format.alphaBits;
  level.luminanceBits = format.luminanceBits;
  level.intensityBits = format.intensityBits;
  level.depthBits = format.depthBits;
  level.bitsPerTexel = format.bitsPerTexel;
  level.bytesPerTexel = format.bitsPerTexel / 8;
  level.compressed = IsS3tc(format.code);
}

// One-dimensional levels use the 2D procedures.
FetchTexelProc FetchProcOf(const TexelFormat& format, int dimensions, int border) {
  if (dimensions == 3) return border ? format.FetchTexel3DBordered : format.FetchTexel3D;
  return border ? format.FetchTexel2DBordered : format.FetchTexel2D;
}

void NoteLevelInObject(TextureObject& texture, int index) {
  const TextureLevel& level = *texture.levels[index];
  const int32_t sizeLog2 = std::max({level.widthLog2, level.heightLog2, level.depthLog2});
  // The length of a full mipmap chain, worked out from this one level. Level 2 with 16x8 texels
  // has a sizeLog2 of 4, so the count is 2 + 4 + 1 = 7, as for a base of 64.
  texture.levelCount = index + sizeLog2 + 1;
  texture.texelFormat = level.texelFormat;
  texture.formatClass = FormatClassOf(level.baseFormat, texture.depthTextureMode);
  // What was found out about completeness no longer holds once a level has changed.
  texture.ForgetCompleteness();
  if (index != 0) return;

  texture.sizeLog2 = sizeLog2;
  texture.hasBorder = level.border > 0;
  if (texture.targetIndex == kTextureRectangle) {
    // Rectangle textures are addressed in texels, and these factors bring a coordinate into the
    // range from 0 to 1: at a width of 640, 320 becomes 0.5.
    texture.rectScaleS = 1.0f / level.width;
    texture.rectScaleT = 1.0f / level.height;
  }
}

void TexFreeLevelImage(GlContext&, TextureObject& texture, int index) {
  TextureLevel& level = *texture.levels[index];
  IcdFreeImage(level.image);
  // Resets the whole record, so that the freed pointer and the old description go together.
  // TexStoreLevel must therefore free the old image before it fills in the new one.
  level = {};
}

// Nothing changes until the new image has been allocated.
bool TexStoreLevel(GlContext& ctx, TextureObject& texture, int index, GLenum internalFormat, int width, int height,
                   int depth, int border, int dimensions) {
  const LevelShape shape{width, height, depth, border};
  GLenum baseFormat = 0;
  const TexelFormat* format = TexChooseTexelFormat(ctx, internalFormat, texture.clientType, baseFormat);
  // A format or size that cannot be had is GL_INVALID_VALUE. A size that passes but overflows in
  // ImageBytes counts as lack of memory, just like a failed allocation.
  if (!format || !TexLevelFits(ctx, texture, index, shape)) {
    IcdSetGlError(GL_INVALID_VALUE);
    return false;
  }
  const std::optional<uint32_t> bytes = ImageBytes(*format, shape, dimensions);
  // Cleared, or an image given without pixels would show what the heap held before.
  auto* image = static_cast<std::byte*>(bytes ? IcdAllocImage(*bytes) : nullptr);
  if (!image) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return false;
  }

  // No step from here on can fail, so the old video copy and the old image may go.
  TexReleaseVideoMemory(ctx, texture);
  TexFreeLevelImage(ctx, texture, index);
  TextureLevel& level = *texture.levels[index];
  level.image = image;
  level.imageBytes = *bytes;
  DescribeSize(level, shape);
  DescribeFormat(level, internalFormat, baseFormat, *format);
  level.fetchProc = FetchProcOf(*format, dimensions, border);
  level.loadProc = ctx.layerTextures->LoadTextureImage;
  level.ResetDirtyRegion();

  // Reads the format and the logarithms that the two Describe calls have just written, so it has
  // to follow them. The layer is told last, when both the object and the level are finished.
  NoteLevelInObject(texture, index);
  CallIfSet(ctx.layerTextures->SetTextureFormat, ctx, texture, index);
  return true;
}

// A proxy's level says what a real one would be, or is all zeros when that could not be had.
bool TexSetProxyLevel(GlContext& ctx, TextureObject& texture, int index, GLenum internalFormat, int width, int height,
                      int depth, int border, int dimensions) {
  const LevelShape shape{width, height, depth, border};
  GLenum baseFormat = 0;
  const TexelFormat* format = TexChooseTexelFormat(ctx, internalFormat, texture.clientType, baseFormat);
  TextureLevel& level = *texture.levels[index];
  // Names one member and thereby zeroes the others too. A proxy that does not fit stays like this,
  // and no GL error is recorded.
  level = {.internalFormat = 0};
  if (format && TexLevelFits(ctx, texture, index, shape) && ImageBytes(*format, shape, dimensions)) {
    DescribeSize(level, shape);
    DescribeFormat(level, internalFormat, baseFormat, *format);
    texture.formatClass = FormatClassOf(baseFormat, texture.depthTextureMode);
  }
  // False on success too, since a proxy has no image that pixels could be put into.
  return false;
}

void TexDeleteTextureObject(GlContext& ctx, TextureObject& texture) {
  if (texture.refCount > 0) return;
  TexDestroyMemoryRecord(ctx, texture);
  for (TextureLevel** levels : std::span(texture.faceLevels).first(texture.faceCount)) {
    for (const TextureLevel* level : std::span(levels, texture.levelSlots)) IcdFreeImage(level->image);
  }
  // Searches all slots, not just the units in use, for pointers to the object, and clears them
  // while it still exists.
  for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) {
    if (ctx.swTexture->samplers[unit].texture == &texture) ctx.swTexture->samplers[unit] = {};
    if (ctx.unitTextures->unitTexture[unit] == &texture) TexForgetUnitTexture(ctx, unit);
  }
  // Frees the level records along with the object, which is why their images had to go first.
  IcdDelete(&texture);
}

// One block holds the object, the layer's part, the level arrays and the levels.
TextureObject* AllocateTexture(size_t layerBytes, int32_t faceCount, int32_t levelsPerFace) {
  const size_t levelCount = faceCount * levelsPerFace;
  // The offsets are rounded up so that the layer's part and the level arrays begin at aligned
  // addresses.
  const size_t layerOffset = AlignUp(sizeof(TextureObject), kAllocationAlignment);
  const size_t arraysOffset = layerOffset + AlignUp(layerBytes, kAllocationAlignment);
  const size_t levelsOffset = arraysOffset + levelCount * sizeof(TextureLevel*);
  auto* block = static_cast<std::byte*>(IcdAlloc(levelsOffset + levelCount * sizeof(TextureLevel)));
  if (!block) return nullptr;

  TextureObject* texture = std::construct_at(reinterpret_cast<TextureObject*>(block));
  auto* arrays = reinterpret_cast<TextureLevel**>(block + arraysOffset);
  auto* levels = reinterpret_cast<TextureLevel*>(block + levelsOffset);
  for (size_t i = 0; i < levelCount; ++i) arrays[i] = std::construct_at(levels + i);
  // The pointers of all faces lie in one array, face after face. With 12 levels per face, those of
  // face 2 begin at entry 24.
  for (int32_t face = 0; face < faceCount; ++face) texture->faceLevels[face] = arrays + face * levelsPerFace;
  texture->levels = arrays;
  texture->faceCount = faceCount;
  texture->levelSlots = levelsPerFace;
  texture->layerData = block + layerOffset;
  return texture;
}

}  // namespace

TextureObject* TexCreateTextureObject(GlContext& ctx, GLuint name, TextureTarget target) {
  // A cube map needs a level array for each value that FaceOf can give; the other targets use only
  // the array at index 0.
  const bool isCube = target == kTextureCubeMap || target == kProxyTextureCubeMap;
  TextureObject* texture =
      AllocateTexture(ctx.layerTextureDataSize, isCube ? kTextureFaceSlots : 1, ctx.limits->maxTextureLevels);
  if (!texture) return nullptr;

  // This reference belongs to the caller.
  texture->refCount = 1;
  texture->name = texture->creationName = name;
  texture->targetIndex = target;
  texture->dimensions = kDimensions[target];
  // Rectangle textures have no mipmaps and cannot repeat, so the usual defaults would not do for
  // them.
  if (target == kTextureRectangle) {
    texture->minFilter = GL_LINEAR;
    texture->wrapS = texture->wrapT = texture->wrapR = GL_CLAMP_TO_EDGE;
  }

  texture->imageStoreProc = IsProxy(texture->targetIndex) ? TexSetProxyLevel : TexStoreLevel;
  texture->levelReleaseProc = TexFreeLevelImage;
  texture->uploadProc = TexTransferToLevel;
  texture->copyProc = TexCopyFramebufferToLevel;
  texture->deleteProc = TexDeleteTextureObject;
  TexInstallMemoryProcs(ctx, *texture);
  // Comes after the defaults and the procedures, so that the layer finds the object filled in.
  CallIfSet(ctx.layerTextures->ApplyTextureParameters, ctx, *texture);
  return texture;
}

// The object may be gone when this returns, so a caller must not use it afterwards.
void TexDropReference(GlContext& ctx, TextureObject& texture) {
  if (texture.Drop()) texture.deleteProc(ctx, texture);
}

bool TexLevelFits(const GlContext& ctx, const TextureObject& texture, int level, const LevelShape& shape) {
  // The limit halves with each level: with a largest size of 2048, level 3 may have 256 inner
  // texels. At a border of 1 a width of 258 fits and 259 does not. Dimensions that the texture
  // lacks are tested too, which is why LevelShape gives them 3 when there is a border.
  const int32_t largest = SizeLimitOf(*ctx.limits, texture) >> level;
  return std::ranges::all_of(std::array{shape.width, shape.height, shape.depth}, [&](int32_t size) {
    return size > 2 * shape.border && size - 2 * shape.border <= largest;
  });
}

// Whether storage results depends on the procedure installed when the object was created, so
// callers need not tell proxies apart.
bool TexDefineLevel(GlContext& ctx, TextureObject& texture, int level, GLenum internalFormat, const LevelShape& shape) {
  return texture.imageStoreProc(ctx, texture, level, internalFormat, shape.width, shape.height, shape.depth,
                                shape.border, texture.dimensions);
}

// Only depth formats take their class from depthTextureMode, so others keep theirs. An object
// without a stored level has no texel format yet, and is left alone.
void TexDeriveFormatClass(TextureObject& texture) {
  if (texture.texelFormat && texture.texelFormat->depthBits > 0) {
    texture.formatClass = FormatClassOf(GL_DEPTH_COMPONENT, texture.depthTextureMode);
  }
}

}  // namespace zrv::gl
