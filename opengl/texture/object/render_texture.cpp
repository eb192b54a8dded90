// A pbuffer's image as a texture: an object of the pbuffer's own stands in for the application's on one unit.
#include "opengl/texture/object/render_texture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "opengl/base/allocation.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/surface_format.h"
#include "opengl/context/context.h"
#include "opengl/context/part_marks.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/kernel/drawable/mip_chain.h"
#include "opengl/kernel/drawable/pbuffer.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/texture_bindings.h"
#include "opengl/state/texture_object.h"
#include "opengl/texture/image/level_transfer.h"
#include "opengl/texture/image/mipmaps.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/span/image_transfer.h"
#include "opengl/texture/span/pixel_types.h"

namespace zrv::gl {
namespace {

constexpr GLenum kHalfFloatType = 5;

struct TextureFormat {
  SurfaceFormat surface;
  GLenum type;
  GLenum rgb;
  GLenum rgba;
  // The buffer's pixels as the pixel path reads them.
  GLenum pixelFormat;
  GLenum pixelType;
};

constexpr std::array<TextureFormat, 7> kTextureFormats{{
    {kSurfaceArgb1555, GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_RGB, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {kSurfaceRgb565, GL_UNSIGNED_SHORT_5_6_5_REV, GL_RGB, GL_RGBA, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {kSurfaceArgb4444, GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_RGB, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {kSurfaceArgb8888, GL_UNSIGNED_INT, GL_BGR, GL_BGRA, GL_BGRA, GL_UNSIGNED_BYTE},
    {kSurfaceArgb16, GL_UNSIGNED_SHORT, GL_RGB16, GL_RGBA16, GL_BGRA, GL_UNSIGNED_SHORT},
    {kSurfaceArgb16Float, kHalfFloatType, GL_RGB16F_ARB, GL_RGBA16F_ARB, GL_BGRA, kTypeHalf},
    {kSurfaceArgb32Float, GL_FLOAT, GL_RGB32F_ARB, GL_RGBA32F_ARB, GL_BGRA, GL_FLOAT},
}};

const TextureFormat* FormatOf(const DrawableBuffer& buffer) {
  const auto format = std::ranges::find(kTextureFormats, buffer.format, &TextureFormat::surface);
  return format != kTextureFormats.end() ? &*format : nullptr;
}

std::optional<TextureTarget> TargetOf(const PbufferRecord& record) {
  switch (record.textureTarget) {
    case WGL_TEXTURE_1D_ARB: return kTexture1D;
    case WGL_TEXTURE_2D_ARB: return kTexture2D;
    case WGL_TEXTURE_CUBE_MAP_ARB: return kTextureCubeMap;
    default: return std::nullopt;
  }
}

// Null unless the face has that buffer, and the engine can read it.
const DrawableBuffer* BufferOf(const DrawableBufferSet& set, int name) {
  const DrawableBuffer* buffer = nullptr;
  if (name == WGL_FRONT_LEFT_ARB || name == WGL_FRONT_RIGHT_ARB) buffer = &set.frontLeft;
  if (name == WGL_BACK_LEFT_ARB || name == WGL_BACK_RIGHT_ARB) buffer = &set.backLeft;
  if (name >= WGL_AUX0_ARB && name - WGL_AUX0_ARB < std::ssize(set.aux)) buffer = &set.aux[name - WGL_AUX0_ARB];
  return buffer != nullptr && buffer->inVideoMemory ? buffer : nullptr;
}

// A cube map's first level array is not a face's.
int LevelArrayOf(const Drawable& drawable, int face) { return drawable.cubeMap ? face + 1 : 0; }

bool KifDescribePbufferTextureImage(GlContext& ctx, TextureObject& texture, const PbufferRecord& record,
                                    const DrawableBuffer& buffer) {
  const TextureFormat* format = FormatOf(buffer);
  if (format == nullptr) return false;
  texture.clientType = format->type;
  const GLenum internalFormat = record.textureFormat == WGL_TEXTURE_RGB_ARB ? format->rgb : format->rgba;
  if (!texture.imageStoreProc(ctx, texture, 0, internalFormat, record.width, record.height, 1, 0, texture.dimensions))
    return false;
  if (record.drawable->mipmapped) TexGenerateMipmaps(ctx, texture, 0);
  return true;
}

// The levels of the current face follow one another in the buffer's block. Answers how many there are.
int PlaceLevels(GlContext& ctx, TextureObject& texture, const PbufferRecord& record, const DrawableBuffer& buffer) {
  const int levelCount = record.drawable->mipmapped ? texture.levelCount : 1;
  uint32_t offset = 0;
  for (int index = 0; index < levelCount; ++index) {
    TextureLevel& level = *texture.levels[index];
    level.videoOffset = buffer.gpuAddress - buffer.blockOffset + offset;
    level.videoAddress = buffer.base - buffer.blockOffset + offset;

    int minWidth = 1;
    int minHeight = 1;
    CallIfSet(ctx.layerTextures->GetTextureLayout, ctx, texture, level, minWidth, minHeight);
    offset += std::max(level.width, minWidth) * std::max(level.height, minHeight) * level.bitsPerTexel / 8;
  }
  return levelCount;
}

// The first two generations keep the last face of a cube map in the registers of an ordinary texture, and the other
// five in the cube words, which the second generation's units take in an order of their own.
bool IsInLevelRegisters(const Drawable& drawable, int face) {
  return !drawable.cubeMap || ((drawable.generation == 1 || drawable.generation == 2) && face == kCubeFaces - 1);
}

void PointAtBuffer(GlContext& ctx, TextureObject& texture, const PbufferRecord& record, const DrawableBuffer& buffer,
                   int face) {
  Drawable& drawable = *record.drawable;
  CallIfSet(ctx.layerTextures->SetTextureTiling, ctx, texture, buffer.savedTiling);
  if (drawable.layer->LayoutTextureLevels != nullptr) {
    if (face == 0) drawable.layer->LayoutTextureLevels(drawable, texture, buffer);
    return;
  }
  const int levelCount = PlaceLevels(ctx, texture, record, buffer);
  if (!IsInLevelRegisters(drawable, face)) {
    CallIfSet(ctx.layerTextures->SetCubeFaceOffset, ctx, texture, LevelArrayOf(drawable, face));
    return;
  }
  for (int level = 0; level < levelCount; ++level)
    CallIfSet(ctx.layerTextures->SetTextureLevelOffset, ctx, texture, level);
}

bool GiveImage(GlContext& ctx, TextureObject& texture, const PbufferRecord& record, int bufferName) {
  const Drawable& drawable = *record.drawable;
  for (int face = 0; face < drawable.FaceCount(); ++face) {
    texture.levels = texture.faceLevels[LevelArrayOf(drawable, face)];
    const DrawableBuffer* buffer = BufferOf(drawable.faces[face], bufferName);
    if (buffer == nullptr || !KifDescribePbufferTextureImage(ctx, texture, record, *buffer)) return false;
  }
  if (drawable.cubeMap) {
    const int sizeLog2 = std::countr_zero(static_cast<uint32_t>(record.width));
    CallIfSet(ctx.layerTextures->SetTextureSizeLog2, ctx, texture, sizeLog2, sizeLog2);
  } else {
    CallIfSet(ctx.layerTextures->SetTextureFormat, ctx, texture, 0);
  }
  for (int face = 0; face < drawable.FaceCount(); ++face) {
    texture.levels = texture.faceLevels[LevelArrayOf(drawable, face)];
    PointAtBuffer(ctx, texture, record, *BufferOf(drawable.faces[face], bufferName), face);
  }
  return true;
}

void CopySamplingState(GlContext& ctx, TextureObject& destination, const TextureObject& source) {
  static_cast<TextureParameters&>(destination) = source;
  CallIfSet(ctx.layerTextures->CopyTextureHardwareState, ctx, destination, source);
}

// The object is in no name table, so the last reference deletes it here.
void DropSubstitute(GlContext& ctx, TextureObject& texture) {
  if (--texture.refCount == 0) texture.deleteProc(ctx, texture);
}

TextureObject* KifReleasePbufferOfDeletedTexture(GlContext& ctx, TextureObject& texture, uint32_t unit);

TextureObject* CreateSubstitute(GlContext& ctx, const PbufferRecord& record, const TextureObject& original,
                                int bufferName) {
  TextureObject* texture = ctx.textureBindings->createTexture(ctx, original.name, original.targetIndex);
  if (texture == nullptr) return nullptr;
  if (TexCreateImageMemoryRecord(ctx, *texture)) {
    texture->memory->inUse = TEXMEM_PBUFFER;
    texture->unbindHook = KifReleasePbufferOfDeletedTexture;
    CopySamplingState(ctx, *texture, original);
    if (GiveImage(ctx, *texture, record, bufferName)) return texture;
  }
  DropSubstitute(ctx, *texture);
  return nullptr;
}

// The application's object has kept the unit's reference all along.
TextureObject* PutOriginalBack(PbufferBinding& slot, uint32_t unit) {
  const PbufferBinding binding = std::exchange(slot, {});
  GlContext* ctx = binding.context;
  TextureObject* texture = binding.texture;
  TextureObject* original = binding.applicationTexture;
  ctx->textureBindings->boundTextures[unit][original->targetIndex] = original;
  original->substitute = nullptr;
  CopySamplingState(*ctx, *original, *texture);
  texture->unbindHook = nullptr;
  DropSubstitute(*ctx, *texture);
  CoreMarkTextureUnitsChanged(*ctx, 1u << unit);
  return original;
}

void KifReleaseTexImageOnUnit(PbufferRecord& record, uint32_t unit) {
  if (record.units[unit].texture == nullptr) return;
  VideoMemoryRecord* memory = PutOriginalBack(record.units[unit], unit)->memory;
  if (memory != nullptr && memory->HasMemory()) KifPinVideoMemory(*memory);
}

TextureObject* KifReleasePbufferOfDeletedTexture(GlContext& ctx, TextureObject& texture, uint32_t unit) {
  const HardwareLock lock;
  for (PbufferRecord* record = lock ? KifFirstPbuffer() : nullptr; record != nullptr; record = record->next) {
    PbufferBinding& binding = record->units[unit];
    if (binding.context == &ctx && binding.texture == &texture) return PutOriginalBack(binding, unit);
  }
  return &texture;
}

void ReleaseAllImages(PbufferRecord& record) {
  for (uint32_t unit = 0; unit < record.units.size(); ++unit) KifReleaseTexImageOnUnit(record, unit);
}

// The processor samples the level images, which hold nothing of the pbuffer's until its pixels are copied in. Each
// level is read where the pbuffer's buffer lies while that level is drawn into, row 0 at the bottom, as the engine
// reads it.
bool CopyLevelFromBuffer(GlContext& ctx, TextureObject& texture, int index, const DrawableBuffer& buffer) {
  const TextureFormat* format = FormatOf(buffer);
  TextureLevel* level = texture.levels[index];
  if (format == nullptr || level == nullptr || level->image == nullptr) return false;
  TextureRegion region = TexWholeImage(texture, *level);
  region.height = std::max(region.height, 1);
  region.depth = 1;
  if (region.width > buffer.width || region.height > buffer.height) return false;

  const auto pixelBytes = static_cast<size_t>(buffer.bytesPerPixel);
  const size_t rowBytes = pixelBytes * region.width;
  OwnedArray<std::byte> pixels;
  if (!pixels.Allocate(rowBytes * region.height)) return false;
  for (int y = 0; y < region.height; ++y) {
    for (int x = 0; x < region.width; ++x) {
      const std::byte* pixel = ctx.layerSurfaces->GetPixelAddress(ctx, buffer, kWindowOrigin + x, kWindowOrigin + y);
      std::memcpy(&pixels[rowBytes * y + pixelBytes * x], pixel, pixelBytes);
    }
  }

  TexelWindow window(ctx, texture, index, region);
  if (!window) return false;
  ImageDescriptor descriptor{.destination = window.Layout(), .dimensionCount = texture.dimensions};
  PixSetupUnpackDescriptor(ctx, descriptor, region.width, region.height, 1, format->pixelFormat, format->pixelType,
                           pixels.data(), true);
  PixInitImageDescriptor(descriptor);
  PixComputeImageStart(descriptor);
  if (IsFloatType(descriptor.destination.type)) descriptor.clampColors = false;
  PixTransferImage(ctx, descriptor, false);
  window.Commit();
  return true;
}

bool CopyImageFromPbuffer(GlContext& ctx, TextureObject& texture, const PbufferRecord& record, int bufferName) {
  Drawable& drawable = *record.drawable;
  // What the engine has drawn into the pbuffer has to be there.
  IcdWaitForDrawable(drawable);
  TextureLevel** const current = texture.levels;
  const int levelCount = drawable.mipmapped ? texture.levelCount : 1;
  bool copied = true;
  for (int face = 0; copied && face < drawable.FaceCount(); ++face) {
    texture.levels = texture.faceLevels[LevelArrayOf(drawable, face)];
    const DrawableBuffer* buffer = BufferOf(drawable.faces[face], bufferName);
    for (int index = 0; copied && index < levelCount; ++index) {
      copied = buffer != nullptr &&
               CopyLevelFromBuffer(ctx, texture, index, KifDescribePbufferLevel(record, *buffer, face, index));
    }
  }
  texture.levels = current;
  return copied;
}

}  // namespace

BOOL KifBindTexImageARB(HPBUFFERARB pbuffer, int buffer) {
  const HardwareLock lock;
  PbufferRecord* record = KifFindPbufferByHandle(pbuffer);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  GlContext* ctx = CurrentContextOrNull();
  const std::optional<TextureTarget> target = TargetOf(*record);
  if (ctx == nullptr || !target || BufferOf(record->drawable->faces[0], buffer) == nullptr) return FALSE;

  const uint32_t unit = ctx->activeTexture->ActiveTextureUnit;
  TextureObject*& bound = ctx->textureBindings->boundTextures[unit][*target];
  if (bound == record->units[unit].texture) return TRUE;
  // Another context has this pbuffer's image on the unit, or this context another pbuffer's.
  KifReleaseTexImageOnUnit(*record, unit);
  TextureObject* original = bound->unbindHook != nullptr ? bound->unbindHook(*ctx, *bound, unit) : bound;

  TextureObject* texture = CreateSubstitute(*ctx, *record, *original, buffer);
  if (texture == nullptr) return FALSE;
  if (original->memory != nullptr) KifUnpinVideoMemory(*original->memory, KifCurrentFence(*ctx));
  record->units[unit] = {ctx, texture, original, buffer};
  bound = original->substitute = texture;
  CoreMarkTextureUnitsChanged(*ctx, 1u << unit);
  return TRUE;
}

BOOL KifReleaseTexImageARB(HPBUFFERARB pbuffer, int) {
  const GlContext* ctx = CurrentContextOrNull();
  if (ctx == nullptr) return FALSE;
  const HardwareLock lock;
  PbufferRecord* record = KifFindPbufferByHandle(pbuffer);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const uint32_t unit = ctx->activeTexture->ActiveTextureUnit;
  const GlContext* holder = record->units[unit].context;
  if (!TargetOf(*record) || (holder != nullptr && holder != ctx)) return FALSE;
  KifReleaseTexImageOnUnit(*record, unit);
  return TRUE;
}

void TexInstallRenderTextureEntries(DispatchTable& table) {
  table.wglBindTexImageARB = KifBindTexImageARB;
  table.wglReleaseTexImageARB = KifReleaseTexImageARB;
  table.wglSetPbufferAttribARB = KifSetPbufferAttribARB;
  KifSetPbufferImageRelease(ReleaseAllImages);
}

void TexReleaseContextPbufferImages(GlContext& ctx) {
  const HardwareLock lock;
  for (PbufferRecord* record = lock ? KifFirstPbuffer() : nullptr; record != nullptr; record = record->next) {
    for (uint32_t unit = 0; unit < record->units.size(); ++unit) {
      if (record->units[unit].context == &ctx) KifReleaseTexImageOnUnit(*record, unit);
    }
  }
}

void TexCopyPbufferImageForProcessor(GlContext& ctx, TextureObject& texture) {
  if (TexMemoryState(texture) != TEXMEM_PBUFFER) return;
  const HardwareLock lock;
  for (PbufferRecord* record = lock ? KifFirstPbuffer() : nullptr; record != nullptr; record = record->next) {
    for (PbufferBinding& binding : record->units) {
      if (binding.context != &ctx || binding.texture != &texture || binding.imageCopied) continue;
      binding.imageCopied = CopyImageFromPbuffer(ctx, texture, *record, binding.bufferName);
    }
  }
}

}  // namespace zrv::gl
