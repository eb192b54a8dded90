/*
 * Moves texels between the frame buffer, a texture's video memory and its system-memory images,
 * with the blit engine where it can take the job. Both engine paths, the frame buffer copy and
 * mipmap generation, keep one order: test everything, write back the render caches and flush,
 * write the copy state, emit the blits, then fence, mark and flush. The memory's inUse field links
 * the two directions: engine writes leave it at TEXMEM_VIDEO_NEWER, and reading the levels back
 * sets TEXMEM_RESIDENT. The helpers find a level through texture.levels, which points at one
 * face's levels, so the loops over faces point it at each face in turn.
 */
#include "opengl/layers/g3/texture/texture_copies.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "opengl/base/call_if_set.h"
#include "opengl/base/surface_description.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/read_pixels.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/surface_copies.h"
#include "opengl/layers/g3/surface/tiled_address.h"
#include "opengl/layers/g3/surface/tiling.h"
#include "opengl/layers/g3/texture/tex_layout.h"
#include "opengl/layers/g3/texture/tex_words_of.h"
#include "opengl/layers/g3/texture/texture_readback.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/texel_format.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

using namespace g3;
namespace bf = blit_flags;

constexpr uint32_t kAllChannels = color_mask::kAll;
constexpr uint32_t kMipmapCacheFlush = 2;
// Room for one blit and the packets before it: two register writes and a wait in the mipmap loop,
// the two writes of WriteCopyState in the frame buffer copy. G3EmitBlit writes into the same
// reservation, so a packet added before a blit has to be counted here too.
constexpr uint32_t kLevelCopyWords =
    SingleRegisterWords(2) + PacketWords(1) + kMaxBlitWords + SingleRegisterWords(2) + PacketWords(1);

// How a level is written as the destination of a copy: the engine's surface format, and the copy flags that a depth
// level adds.
struct LevelFormat {
  SurfaceFormat format;
  uint32_t flags = 0;
};

// Codes that differ only in what their channels mean share a surface format, as L8, A8 and I8 do.
// RGBA and BGRA orders share one as well, because the exchange of red and blue is asked for
// through BlitFormatOf instead. A code without a case answers nothing, which makes the callers
// decline the level.
std::optional<LevelFormat> CopyFormatOf(uint32_t code) {
  const auto format = [](uint32_t value) { return static_cast<SurfaceFormat>(value); };
  switch (code) {
    case TEXEL_L8:
    case TEXEL_A8:
    case TEXEL_I8: return LevelFormat{kSurfaceLuminance8};
    case TEXEL_LA8: return LevelFormat{format(19)};
    case TEXEL_RGB565: return LevelFormat{kSurfaceRgb565};
    case TEXEL_ARGB4444: return LevelFormat{kSurfaceArgb4444};
    case TEXEL_ARGB1555: return LevelFormat{kSurfaceArgb1555};
    case TEXEL_BGRA8:
    case TEXEL_BGRX8:
    case TEXEL_RGBA8:
    case TEXEL_RGBX8: return LevelFormat{kSurfaceArgb8888};
    // The kDepthSource flag is also how G3CopyFrameBufferToTexture recognises a depth level, which
    // it refuses.
    case TEXEL_DEPTH32: return LevelFormat{kSurfaceArgb8888, bf::kDepthSource | bf::kOutputBase4E00};
    case TEXEL_DEPTH16: return LevelFormat{format(16), bf::kDepthSource | bf::kOutputBase4100 | bf::kOutputBase4E00};
    case TEXEL_BGRA32F:
    case TEXEL_BGRX32F:
    case TEXEL_RGBA32F:
    case TEXEL_RGBX32F: return LevelFormat{kSurfaceArgb32Float};
    case TEXEL_L32F:
    case TEXEL_A32F:
    case TEXEL_I32F: return LevelFormat{format(25)};
    case TEXEL_LA32F: return LevelFormat{format(24)};
    case TEXEL_BGRA16:
    case TEXEL_BGRX16:
    case TEXEL_RGBA16:
    case TEXEL_RGBX16: return LevelFormat{kSurfaceArgb16};
    case TEXEL_L16:
    case TEXEL_A16:
    case TEXEL_I16: return LevelFormat{format(16)};
    case TEXEL_LA16: return LevelFormat{format(18)};
    case TEXEL_BGRA16F:
    case TEXEL_BGRX16F:
    case TEXEL_RGBA16F:
    case TEXEL_RGBX16F: return LevelFormat{kSurfaceArgb16Float};
    case TEXEL_L16F:
    case TEXEL_A16F:
    case TEXEL_I16F: return LevelFormat{format(20)};
    case TEXEL_LA16F: return LevelFormat{format(23)};
    case TEXEL_A2RGB10:
    case TEXEL_A2RGB10 - 1: return LevelFormat{format(26)};
    default: return std::nullopt;
  }
}

// Mipmaps are filtered only in the formats whose texels the engine blends.
std::optional<SurfaceFormat> MipmapFormatOf(uint32_t code) {
  // The range test rests on the numeric order of the codes. Each code up to TEXEL_RGBX8, and each
  // one listed below, must have a case in CopyFormatOf, since its answer is dereferenced without a
  // test.
  if (code <= TEXEL_RGBX8 || code == TEXEL_DEPTH32) return CopyFormatOf(code)->format;
  switch (code) {
    case TEXEL_DEPTH16:
    case TEXEL_L16:
    case TEXEL_A16:
    case TEXEL_I16:
    case TEXEL_BGRA16:
    case TEXEL_BGRX16:
    case TEXEL_RGBA16:
    case TEXEL_RGBX16:
    case TEXEL_LA16:
    case TEXEL_A2RGB10 - 1:
    case TEXEL_A2RGB10: return CopyFormatOf(code)->format;
    default: return std::nullopt;
  }
}

// An index below 0 reads the first level's offset word, and one past the end reads the last
// level's.
int32_t ClampedLevel(int32_t index) { return std::clamp(index, 0, kTextureLevels - 1); }

uint32_t LevelOffsetWord(const TextureObject& texture, int index) {
  return G3Texture(texture).levelOffsetWords[ClampedLevel(index)];
}

// The tiling flags of a level's offset word, as a surface's.
uint32_t TilingOfLevel(uint32_t offsetWord) {
  // The macro bit is independent of the micro mode, so a word with the macro bit and mode kMicro
  // gives kMacroTiled | kMicroTiled. At most one of the two micro flags is set. A result of 0
  // means plain rows, which CopyLevelFromVideo copies without computing tiled addresses.
  const LevelTiling mode = level_offset::Tiling::Get(offsetWord);
  return (level_offset::Macro::Get(offsetWord) ? kMacroTiled : 0) | (mode == LevelTiling::kMicro ? kMicroTiled : 0) |
         (mode == LevelTiling::kSquare ? kSquareMicro : 0);
}

// In bytes, counted by texels. CopyLevelFromVideo computes its own pitch because it counts
// compressed levels in blocks.
uint32_t PitchOf(const TextureObject& texture, const TextureLevel& level, int index) {
  return G3ComputeTexturePitch(static_cast<uint32_t>(level.width), static_cast<uint32_t>(level.bytesPerTexel),
                               level.texelCode, LevelOffsetWord(texture, index));
}

// How the engine is told a level's texels are laid out. It keeps four-byte colours as BGRA; a level in RGBA order
// written from a BGRA buffer is named as the three-channel order, which has the copy exchange red and blue.
enum class LevelRole { kSource, kSameOrderDestination, kBufferDestination };

GLenum BlitFormatOf(const TextureLevel& level, LevelRole role) {
  switch (level.texelCode) {
    case TEXEL_BGRA8:
    case TEXEL_BGRX8: return GL_BGRA;
    case TEXEL_RGBA8:
    // Between two levels of one texture both ends are named GL_BGRA, so the bytes of an RGBA level
    // keep their order. Naming only one end differently is what makes the exchange happen.
    case TEXEL_RGBX8: return role == LevelRole::kBufferDestination ? GL_RGB : GL_BGRA;
    default: return level.texelFormat != nullptr ? level.texelFormat->nativeFormat : GLenum{GL_RGBA};
  }
}

// Looks the level up in the current face, so texture.levels must already point at the wanted face
// and the level must exist. The rectangle covers the whole level; a caller that writes only part
// of it narrows the rectangle afterwards.
SurfaceDescription DescribeLevel(GlContext& ctx, const TextureObject& texture, int index, int slice,
                                 SurfaceFormat format, LevelRole role) {
  const TextureLevel& level = *texture.levels[index];
  const auto pitch = static_cast<int32_t>(PitchOf(texture, level, index));
  // The slice counts only for a volume; for other textures it is ignored.
  const uint32_t address =
      texture.dimensions == 3 ? G3ComputeSliceOffset(ctx, texture, index, slice) : level.videoOffset;
  // The pitch is given in bytes and in pixels: 1024 bytes at four bytes a texel are 256 pixels.
  // The divisor is at least 1, so a level with bytesPerTexel 0 does not divide by zero.
  return {.address = address,
          .width = level.width,
          .height = level.height,
          .pitchBytes = pitch,
          .pitchPixels = pitch / std::max(level.bytesPerTexel, 1),
          .format = format,
          .tiling = TilingOfLevel(LevelOffsetWord(texture, index)),
          .rect = {0, 0, level.width, level.height},
          .glFormat = BlitFormatOf(level, role),
          .glType = level.texelFormat != nullptr ? level.texelFormat->nativeType : GLenum{GL_UNSIGNED_BYTE}};
}

// The test for a drawable is also what lets the callers dereference ctx.drawable afterwards.
bool ByHardware(const GlContext& ctx) { return !ctx.rasterPathSettings->forceSoftware && ctx.drawable != nullptr; }

// Every channel as it is: the copy moves pixels unchanged.
bool TransferIsIdentity(const GlContext& ctx, bool depth) {
  // Pixel transfer operations such as scale, bias or maps are not part of the blit request, so a
  // transfer that changes values cannot go this way. Only the kind of data being copied is asked
  // about: changed colours do not stop a depth copy.
  const PixelTransferSummary summary = PixSummarizeTransfer(ctx);
  return depth ? !summary.depthModified : !summary.rgbaModified;
}

// In a cube map the faces from 1 up must each have an image at the base level; face 0 is not
// looked at. A face without a level table, or a base level at or past levelSlots, counts as
// missing.
bool FacesAllocated(const TextureObject& texture) {
  if (!texture.IsCubeMap()) return true;
  const int32_t base = std::max(texture.baseLevel, 0);
  for (int32_t face = 1; face < texture.faceCount; ++face) {
    const TextureLevel* level =
        texture.faceLevels[face] != nullptr && base < texture.levelSlots ? texture.faceLevels[face][base] : nullptr;
    if (level == nullptr || level->image == nullptr) return false;
  }
  return true;
}

// TEXMEM_DIRTY does not count even though memory is there, so MakeWritable has the texture
// prepared before the engine writes part of a level.
bool HoldsVideoCopy(const TextureObject& texture) {
  const uint32_t state = TexMemoryState(texture);
  return texture.memory != nullptr && texture.memory->HasMemory() && state != TEXMEM_NONE && state != TEXMEM_DIRTY;
}

// The texture in video memory with its levels as the images hold them, for the engine to write into.
bool MakeWritable(GlContext& ctx, TextureObject& texture) {
  if (!HoldsVideoCopy(texture)) {
    if (texture.prepareProc == nullptr) return false;
    texture.prepareProc(ctx, texture);
  }
  // The outcome of prepareProc is read from the memory's state, so a preparation that left no
  // usable video copy answers false here.
  return HoldsVideoCopy(texture);
}

// A colour mask or depth test left over from drawing could otherwise hold back texels of the copy.
// The depth word starts from the shadow's value with only the test and write bits cleared, so the
// register's other fields keep their setting.
void WriteCopyState(GlContext& ctx, PacketWriter& out) {
  out.Write(color_mask::kRegister, kAllChannels);
  const depth_stencil::ControlWord depthControl = G3(ctx).registerShadow[depth_stencil::kControl];
  out.Write(depth_stencil::kControl,
            depth_stencil::DepthEnable::With(depth_stencil::DepthWrite::With(depthControl, false), false));
}

// What the copies wrote is now the only copy of those texels; the next stream sets the 3D state up again.
void FinishEngineWrites(GlContext& ctx, TextureObject& texture) {
  KifAttachFence(*texture.memory, KifCurrentFence(ctx));
  // This state must be set whenever the engine has written: the system images are now out of date.
  // HoldsVideoCopy does not reject it, so a further copy can go into the same memory without
  // another preparation.
  texture.memory->inUse = TEXMEM_VIDEO_NEWER;
  KifFlushCommandBuffer(ctx);
}

// Cuts the copy to the read buffer: texels whose pixels lie outside it keep what they hold.
struct ClippedCopy {
  // The offsets are in the level, x and y in the read buffer. Callers fill the fields by position,
  // so their order matters.
  int xOffset, yOffset, x, y, width, height;
};
// What is cut off on the low side moves the destination too: x -3, xOffset 5 and width 10 become x
// 0, xOffset 8 and width 7. The offsets are not checked against the level's size.
std::optional<ClippedCopy> Clip(const Drawable& drawable, ClippedCopy copy) {
  if (copy.x < 0) {
    copy.xOffset -= copy.x;
    copy.width += copy.x;
    copy.x = 0;
  }
  if (copy.y < 0) {
    copy.yOffset -= copy.y;
    copy.height += copy.y;
    copy.y = 0;
  }
  // A copy that starts past the far edge gets a negative size here: x 120 in a buffer 100 wide
  // leaves -20, which counts as empty.
  copy.width = std::min(copy.width, drawable.width - copy.x);
  copy.height = std::min(copy.height, drawable.height - copy.y);
  if (copy.width <= 0 || copy.height <= 0) return std::nullopt;
  return copy;
}

// The texels of one level of the current face, from video memory, as the level's image lays them out.
void CopyLevelFromVideo(GlContext& ctx, const TextureObject& texture, TextureLevel& level, int index) {
  // A compressed level is copied in blocks of 4 by 4 texels, each one element. A 64 by 64 DXT1
  // level has 16 columns and 16 rows of 8-byte elements, so a row takes 128 bytes.
  const bool blocks = IsS3tc(level.texelCode);
  const uint32_t elementBytes =
      blocks ? (level.texelCode == TEXEL_DXT1 ? 8 : 16) : static_cast<uint32_t>(level.bytesPerTexel);
  // A level narrower than four texels still holds one block: width 2 divides to 0 and is raised to
  // 1.
  const uint32_t columns =
      blocks ? std::max(1u, static_cast<uint32_t>(level.width) / 4) : static_cast<uint32_t>(level.width);
  const uint32_t rows =
      blocks ? std::max(1u, static_cast<uint32_t>(level.height) / 4) : static_cast<uint32_t>(level.height);
  const uint32_t rowBytes = columns * elementBytes;
  const uint32_t offsetWord = LevelOffsetWord(texture, index);
  const uint32_t pitch = G3ComputeTexturePitch(columns, elementBytes, level.texelCode, offsetWord);
  const uint32_t tiling = TilingOfLevel(offsetWord);
  const auto slices = static_cast<uint32_t>(texture.dimensions == 3 ? std::max(level.depth, 1) : 1);
  for (uint32_t z = 0; z < slices; ++z) {
    // G3ComputeSliceOffset counts from the same origin as videoOffset, while videoAddress already
    // points at the level, so the level's own offset is taken off again.
    const uint32_t sliceOffset =
        texture.dimensions == 3 ? G3ComputeSliceOffset(ctx, texture, index, static_cast<int>(z)) - level.videoOffset
                                : 0;
    const std::byte* from = level.videoAddress + sliceOffset;
    // The image has no padding between rows or slices: with 16 columns of 4 bytes and 8 rows a
    // slice takes 512 bytes, and slice 2 starts at 1024.
    std::byte* to = level.image + size_t{rowBytes} * rows * z;
    if (tiling == 0) {
      // Only when video rows have no padding can a slice go as one block. Otherwise rows are pitch
      // bytes apart in video memory but rowBytes apart in the image, and each is copied alone.
      if (rowBytes == pitch) {
        ctx.procs->CopyMemoryBlock(to, from, size_t{rowBytes} * rows);
        continue;
      }
      for (uint32_t row = 0; row < rows; ++row) {
        std::memcpy(to + size_t{row} * rowBytes, from + size_t{row} * pitch, rowBytes);
      }
      continue;
    }
    // The address computation has its own flag values, so the surface's flags are translated
    // rather than passed on.
    const uint32_t cpuTiling = (tiling & kMacroTiled ? kG3MacroTiled : 0) | (tiling & kSquareMicro  ? kG3SquareTiled
                                                                             : tiling & kMicroTiled ? kG3MicroTiled
                                                                                                    : 0);
    for (uint32_t row = 0; row < rows; ++row) {
      for (uint32_t column = 0; column < columns; ++column) {
        // With a base of 0 the result is an offset from the slice's start. The pitch is passed in
        // elements, so for a compressed level it counts blocks. Neighbouring elements need not be
        // adjacent in a tiled level, hence one copy per element.
        const uint32_t at = G3ComputeTiledAddress(0, elementBytes, pitch / elementBytes, cpuTiling, column, row);
        std::memcpy(to + size_t{row} * rowBytes + size_t{column} * elementBytes, from + at, elementBytes);
      }
    }
  }
}

}  // namespace

// The caller must hold the hardware lock, have made the texture's video copy current and have cut
// the rectangle to the read buffer, as G3WriteTextureSlice does. The level must exist. Every
// refusal comes before the first packet, so an answer of false leaves the level as it was.
bool G3CopyFrameBufferToTexture(GlContext& ctx, TextureObject& texture, int index, int xOffset, int yOffset, int slice,
                                int x, int y, int width, int height) {
  const TextureLevel& level = *texture.levels[index];
  const std::optional<LevelFormat> format = CopyFormatOf(level.texelCode);
  if (!format || (format->flags & bf::kDepthSource)) return false;
  const std::optional<SurfaceDescription> source = HwDescribeReadRows(ctx, {x, y, width, height});
  if (!source) return false;

  // The level's first row is the copy's lowest. Where the buffer's first row is the window's top, the source rectangle
  // runs from its bottom row up, which the engine takes as a mirror of the rows; a pbuffer drawn as a texture already
  // lies with its lowest row first.
  SurfaceDescription from = *source;
  if (ctx.drawable->yInverted)
    from.rect = {source->rect.left, source->rect.bottom, source->rect.right, source->rect.top};
  BlitRequest request{from, DescribeLevel(ctx, texture, index, slice, format->format, LevelRole::kBufferDestination),
                      format->flags | bf::kSameRowOrder | bf::kNoClipRects};
  if (!G3WritesAtPitch(request.destination)) return false;
  // The pitch test above saw the whole level; from here the destination is only the rectangle to
  // write. Offset 8 and width 7 give columns 8 up to, but not including, 15.
  request.destination.rect = {xOffset, yOffset, xOffset + width, yOffset + height};
  Drawable& drawable = *ctx.drawable;
  // The blit reads the buffer from video memory, so pixels still held in the render caches have to
  // be written out before it.
  CallIfSet(ctx.layer->WriteBackRenderCaches, ctx);
  KifFlushCommandBuffer(ctx);
  PacketWriter out = ReservePackets(ctx, kLevelCopyWords);
  WriteCopyState(ctx, out);
  const BlitTarget target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  // G3EmitBlit writes at the position it is given and answers the one after its words. Storing
  // that back makes the blit part of the stream; otherwise the next packets would overwrite it.
  position = G3EmitBlit(target, position, request);
  FinishEngineWrites(ctx, texture);
  return true;
}

bool G3WriteTextureLevel(GlContext& ctx, TextureObject& texture, ImageDescriptor& descriptor, int level, int xOffset,
                         int yOffset, int x, int y, int width, int height) {
  return G3WriteTextureSlice(ctx, texture, descriptor, level, xOffset, yOffset, 0, x, y, width, height);
}

bool G3WriteTextureSlice(GlContext& ctx, TextureObject& texture, ImageDescriptor&, int level, int xOffset, int yOffset,
                         int slice, int x, int y, int width, int height) {
  if (!ByHardware(ctx)) return false;
  // A saved back buffer is what the copy must read.
  if (ctx.drawable->memoryState == DrawableMemoryState::kSaved) IcdRestoreDrawableMemory(*ctx.drawable);
  // The level has to lie within both the texture's own table and the number of levels the engine
  // knows.
  if (level < 0 || level >= std::min(texture.levelSlots, kTextureLevels)) return false;
  const TextureLevel* image = texture.levels[level];
  if (image == nullptr || image->compressed || IsS3tc(image->texelCode) || image->border != 0) return false;
  const bool depth = image->baseFormat == GL_DEPTH_COMPONENT;
  if (!TransferIsIdentity(ctx, depth) || !FacesAllocated(texture)) return false;
  // Held until return, so that preparing the memory, emitting the blit and attaching the fence
  // happen under one lock.
  const HardwareLock lock;
  if (!lock || !MakeWritable(ctx, texture)) return false;
  const std::optional<ClippedCopy> copy = Clip(*ctx.drawable, {xOffset, yOffset, x, y, width, height});
  // No pixel of the rectangle lies in the buffer, so there is nothing to write and the work counts
  // as done. False would send it to the processor.
  if (!copy) return true;
  return G3CopyFrameBufferToTexture(ctx, texture, level, copy->xOffset, copy->yOffset, slice, copy->x, copy->y,
                                    copy->width, copy->height);
}

namespace {

// Whether the engine can make every level of every face from the one before: each face's base level in a format it
// filters, and each level one it samples or writes at its pitch. The texture's levels are left as they were.
bool EngineMakesLevels(GlContext& ctx, TextureObject& texture, int baseLevel, int32_t last) {
  // DescribeLevel works on the current face, so each face is made current while it is tested, and
  // each way out puts the caller's pointer back.
  TextureLevel** const current = texture.levels;
  for (int32_t face = texture.FirstFace(); face < texture.faceCount; ++face) {
    TextureLevel** levels = texture.faceLevels[face];
    if (levels == nullptr || levels[baseLevel] == nullptr || !MipmapFormatOf(levels[baseLevel]->texelCode) ||
        levels[baseLevel]->videoAddress == nullptr) {
      texture.levels = current;
      return false;
    }
    const SurfaceFormat format = *MipmapFormatOf(levels[baseLevel]->texelCode);
    texture.levels = levels;
    // Each pair is tested as it will be blitted: for levels 0 to 3 these are 0 to 1, 1 to 2 and 2
    // to 3. The null test must come first because DescribeLevel dereferences the level. As all
    // faces are tested before any command is written, a refusal cannot leave some levels made and
    // others not.
    for (int32_t index = baseLevel + 1; index <= last; ++index) {
      if (levels[index] == nullptr ||
          !G3SamplesAtPitch(DescribeLevel(ctx, texture, index - 1, 0, format, LevelRole::kSource)) ||
          !G3WritesAtPitch(DescribeLevel(ctx, texture, index, 0, format, LevelRole::kSameOrderDestination))) {
        texture.levels = current;
        return false;
      }
    }
    texture.levels = current;
  }
  return true;
}

// A filtered blit of each level of a face into the next, each after the engine is idle.
void BlitFaceLevels(GlContext& ctx, const BlitTarget& target, TextureObject& texture, int baseLevel, int32_t last) {
  // The caller has made the face current, and EngineMakesLevels has already accepted its base
  // format, so the answer is dereferenced without a test.
  const SurfaceFormat format = *MipmapFormatOf(texture.levels[baseLevel]->texelCode);
  for (int32_t index = baseLevel + 1; index <= last; ++index) {
    BlitRequest request{DescribeLevel(ctx, texture, index - 1, 0, format, LevelRole::kSource),
                        DescribeLevel(ctx, texture, index, 0, format, LevelRole::kSameOrderDestination),
                        bf::kBilinear | bf::kSameRowOrder | bf::kNoClipRects};
    // Space is reserved for each level separately, so the number of levels does not have to fit
    // one reservation.
    PacketWriter out = ReservePackets(ctx, kLevelCopyWords);
    // Each blit samples the level that the one before it wrote. The cache flush and the wait put
    // those texels in memory first; without them the engine could filter old contents.
    out.Write(color_cache::kRegister, kMipmapCacheFlush);
    out.Write(texture_slot::kUnitControl, uint32_t{0});
    out.Command(kWaitForIdle, kWaitBeforeLevelCopy);
    uint32_t*& position = ctx.cursor->CommandWritePointer;
    position = G3EmitBlit(target, position, request);
  }
}

}  // namespace

bool G3GenerateMipmaps(GlContext& ctx, TextureObject& texture, int baseLevel) {
  // Volumes are refused because the blits work on a single slice, and BlitFaceLevels always passes
  // slice 0.
  if (!ByHardware(ctx) || texture.dimensions == 3 || texture.memory == nullptr) return false;
  const uint32_t state = TexMemoryState(texture);
  // Unlike MakeWritable, this does not prepare the texture: without a current video copy the
  // levels are left to the processor.
  if (state != TEXMEM_RESIDENT && state != TEXMEM_PBUFFER && state != TEXMEM_VIDEO_NEWER) return false;
  if (state == TEXMEM_PBUFFER) return true;
  // The GL default maxLevel of 1000 with a levelCount of 9 gives at most 8, so a base of 0 needs
  // up to eight blits for each face.
  const int32_t last = std::min({texture.maxLevel, texture.levelCount - 1, kTextureLevels - 1});
  // With the base at or past the last level there is nothing to make, and the answer is true. A
  // base of -1 with last 8 answers false.
  if (baseLevel < 0 || baseLevel >= last) return last <= baseLevel;
  const HardwareLock lock;
  if (!lock) return false;
  if (!EngineMakesLevels(ctx, texture, baseLevel, last)) return false;

  CallIfSet(ctx.layer->WriteBackRenderCaches, ctx);
  KifFlushCommandBuffer(ctx);
  Drawable& drawable = *ctx.drawable;
  const BlitTarget target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  {
    // The copy state is written once for all faces, in a reservation of its own whose writer ends
    // with this block, before BlitFaceLevels reserves again.
    PacketWriter out = ReservePackets(ctx, SingleRegisterWords(2));
    WriteCopyState(ctx, out);
  }
  for (int32_t face = texture.FirstFace(); face < texture.faceCount; ++face) {
    texture.levels = texture.faceLevels[face];
    BlitFaceLevels(ctx, target, texture, baseLevel, last);
  }
  FinishEngineWrites(ctx, texture);
  return true;
}

// Works on the current face. A level without a system image or a video address is skipped
// silently, as there is nowhere to copy to or from.
void G3ReadBackTextureLevel(GlContext& ctx, TextureObject& texture, int level) {
  if (level < 0 || level >= std::min(texture.levelSlots, kTextureLevels)) return;
  TextureLevel* image = texture.levels[level];
  if (image == nullptr || image->image == nullptr || image->videoAddress == nullptr) return;
  // What the engine cannot copy, or an image that cannot be pinned for it, the processor copies.
  if (G3ReadBackLevelThroughEngine(ctx, texture, level)) return;
  CopyLevelFromVideo(ctx, texture, *image, level);
}

void G3MakeTextureResident(GlContext& ctx, TextureObject& texture) {
  // The engine's pending writes must have reached video memory before the processor reads it, so
  // both flushes come ahead of the loop.
  CallIfSet(ctx.layer->FlushRenderCaches, ctx);
  ctx.procs->FlushForCpuAccess(ctx);
  const int32_t base = std::clamp(texture.baseLevel, 0, kTextureLevels - 1);
  // Only levels counted as loaded are read back, and at least the base level: base 2 with
  // loadedLevelCount 3 ends at level 4, or earlier if another limit is lower.
  const int32_t last = std::min(
      {texture.maxLevel, texture.levelCount - 1, kTextureLevels - 1, base + std::max(texture.loadedLevelCount, 1) - 1});
  for (int32_t face = texture.FirstFace(); face < texture.faceCount; ++face) {
    texture.levels = texture.faceLevels[face];
    for (int32_t index = base; index <= last; ++index) G3ReadBackTextureLevel(ctx, texture, index);
  }
  // Set after the last face, because one state covers the memory of all faces and levels. It
  // replaces the TEXMEM_VIDEO_NEWER that an engine write left.
  if (texture.memory != nullptr) texture.memory->inUse = TEXMEM_RESIDENT;
}

}  // namespace zrv::gl
