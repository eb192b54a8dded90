#include "opengl/layers/common/texture_drawing.h"

#include <optional>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/read_pixels.h"
#include "opengl/layers/common/texture_memory.h"
#include "opengl/layers/common/texture_words_of.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/device.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shared_section.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

using namespace texture_unit;

// Unknown for a format that the engine cannot draw.
SurfaceFormat SurfaceFormatOf(uint32_t formatWord) {
  switch (texture_format::Code::Get(formatWord)) {
    case TextureCode::kRgb332: return kSurfaceRgb332;
    case TextureCode::kArgb1555: return kSurfaceArgb1555;
    case TextureCode::kRgb565: return kSurfaceRgb565;
    case TextureCode::kArgb4444: return kSurfaceArgb4444;
    case TextureCode::kArgb8888:
    case TextureCode::kAbgr8888: return kSurfaceArgb8888;
    default: return kSurfaceUnknown;
  }
}

bool IsRedFirst(const TextureObject& texture, int index) {
  return texture_format::Code::Get(WordsOf(texture).levelFormats[index]) == TextureCode::kAbgr8888;
}

SurfaceDescription DescribeLevel(const TextureObject& texture, int index, int slice = 0) {
  const TextureLevel& level = *texture.levels[index];
  const LevelRows shape = RowsOf(texture, level, TilingOf(texture, index));
  const auto pitch = static_cast<int32_t>(shape.video.pitch);
  return {.address = level.videoOffset + slice * shape.VideoBytes(),
          .width = level.width,
          .height = level.height,
          .pitchBytes = pitch,
          .pitchPixels = pitch / std::max(level.bytesPerTexel, 1),
          .format = SurfaceFormatOf(WordsOf(texture).levelFormats[index]),
          .tiling = shape.video.tiling,
          .rect = {0, 0, level.width, level.height}};
}

// Draws into levels. The 3D pipeline cannot write micro tiles, so those go by way of a plain surface.
class LevelWriter {
 public:
  LevelWriter(GlContext& ctx, TextureObject& texture) : ctx_(ctx), texture_(texture) {}
  LevelWriter(const LevelWriter&) = delete;
  LevelWriter& operator=(const LevelWriter&) = delete;

  ~LevelWriter() {
    if (!written_) return;
    KifAttachFence(*texture_.memory, KifCurrentFence(ctx_));
    texture_.memory->inUse = TEXMEM_VIDEO_NEWER;
    // The next stream puts the 3D state back, and makes the units forget the old texels.
    KifFlushCommandBuffer(ctx_);
    KifFreeTemporarySurface(*ctx_.device, scratch_, ctx_.commands->LastSubmitTimestamp);
  }

  void Copy(const SurfaceCopyRequest& request) {
    ctx_.layerSurfaces->EmitBlitSetup(ctx_, request);
    written_ = true;
  }

  // No destination may be larger than the first.
  bool Draw(const SurfaceCopyRequest& request) {
    const SurfaceDescription& destination = request.destination;
    if ((destination.tiling & kMicroTiled) == 0)
      return written_ = ctx_.layerSurfaces->EmitSurfaceCopy(ctx_, *ctx_.drawable, request);

    scratch_.rect = destination.rect.Moved(-destination.rect.left, -destination.rect.top);
    if (scratch_.handle == 0) {
      scratch_.width = scratch_.rect.Width();
      scratch_.height = scratch_.rect.Height();
      scratch_.format = destination.format;
      if (!KifAllocTemporarySurface(*ctx_.device, scratch_)) return false;
    }
    ctx_.layerSurfaces->EmitSurfaceCopy(ctx_, *ctx_.drawable, {request.source, scratch_, request.flags});
    Copy({scratch_, destination});
    return true;
  }

 private:
  GlContext& ctx_;
  TextureObject& texture_;
  TemporarySurface scratch_;
  bool written_ = false;
};

// A stream that is clipped to a window does not run at all while the window is hidden.
bool StreamReachesTextures(GlContext& ctx) {
  if (ctx.rasterPathSettings->forceSoftware || ctx.drawable == nullptr) return false;
  HwFlushUnusableStream(ctx);
  return ctx.commands->WillExecute() && !HwIsWindowRelative(ctx);
}

bool HoldsLevels(const TextureObject& texture, int first, int last) {
  const uint32_t state = TexMemoryState(texture);
  return (state == TEXMEM_RESIDENT || state == TEXMEM_VIDEO_NEWER) && first >= texture.baseLevel &&
         last < texture.baseLevel + LevelsInVideoMemory(texture);
}

// The buffer's pixels must be what GL wants stored: its alpha only means something if the pixel format has one.
bool CanTakeReadPixels(const GlContext& ctx, const TextureObject& texture, int index) {
  const TextureLevel& level = *texture.levels[index];
  const bool channelsFit =
      level.baseFormat == GL_RGB || (level.baseFormat == GL_RGBA && ctx.channelFormat->alphaBits != 0);
  return channelsFit && !level.compressed && level.border == 0 && !PixSummarizeTransfer(ctx).rgbaModified;
}

// A texture is given video memory when it is complete, which was last checked for the levels that it had then.
bool MakeLevelResident(GlContext& ctx, TextureObject& texture, int index) {
  if (TexMemoryState(texture) == TEXMEM_NONE) {
    const TextureLevel& base = *texture.levels[BaseLevelOf(texture)];
    if (texture.IsCubeMap() || texture.baseLevel != index || base.loadProc == nullptr) return false;
  }
  texture.prepareProc(ctx, texture);
  return HoldsLevels(texture, index, index);
}

}  // namespace

bool G1BlitMipmapChain(GlContext& ctx, TextureObject& texture, int baseLevel) {
  if (texture.dimensions == 3 || !HoldsLevels(texture, baseLevel, texture.LastLevel())) return false;
  if (DescribeLevel(texture, baseLevel).format == kSurfaceUnknown || !StreamReachesTextures(ctx)) return false;

  LevelWriter writer(ctx, texture);
  for (int index = baseLevel + 1; index <= texture.LastLevel(); ++index) {
    if (!writer.Draw({DescribeLevel(texture, index - 1), DescribeLevel(texture, index)})) return false;
  }
  return true;
}

bool G1WriteTextureLevel(GlContext& ctx, TextureObject& texture, ImageDescriptor& descriptor, int level, int xOffset,
                         int yOffset, int x, int y, int width, int height) {
  return G1WriteTextureSlice(ctx, texture, descriptor, level, xOffset, yOffset, 0, x, y, width, height);
}

bool G1WriteTextureSlice(GlContext& ctx, TextureObject& texture, ImageDescriptor&, int level, int xOffset, int yOffset,
                         int zOffset, int x, int y, int width, int height) {
  const HardwareLock lock;
  if (!lock || !CanTakeReadPixels(ctx, texture, level) || !StreamReachesTextures(ctx)) return false;

  // Texels whose pixels lie outside the window stay as they are.
  const auto end = [](int start, int size) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{start} + size, INT32_MAX));
  };
  const Rect read = Rect{x, y, end(x, width), end(y, height)}.Intersection(ctx.drawable->Bounds());
  if (read.Empty()) return true;
  const auto source = HwDescribeReadSource(ctx, {read.left, read.top, read.Width(), read.Height()});
  if (!source || !MakeLevelResident(ctx, texture, level)) return false;

  SurfaceCopyRequest request{*source, DescribeLevel(texture, level, zOffset), kCopyFlipRows};
  request.destination.rect = read.Moved(xOffset - x, yOffset - y);
  if (request.destination.format == kSurfaceUnknown) return false;
  CallIfSet(ctx.layer->FlushRenderCaches, ctx);
  LevelWriter writer(ctx, texture);
  // A level that keeps red first is drawn by the 3D engine, which can read the buffer's pixels that way round; a
  // plain copy would leave red and blue exchanged.
  if (IsRedFirst(texture, level)) request.flags |= kCopySourceHasAlpha;
  if (request.destination.format != source->format || IsRedFirst(texture, level)) return writer.Draw(request);
  writer.Copy(request);
  return true;
}

bool G1GenerateMipmaps(GlContext& ctx, TextureObject& texture, int baseLevel) {
  // A pbuffer brings its own levels.
  if (TexMemoryState(texture) == TEXMEM_PBUFFER || texture.LastLevel() <= baseLevel) return true;
  const HardwareLock lock;
  return lock && !texture.IsCubeMap() && G1BlitMipmapChain(ctx, texture, baseLevel);
}

}  // namespace zrv::gl
