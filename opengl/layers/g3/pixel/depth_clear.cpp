#include "opengl/layers/g3/pixel/depth_clear.h"

#include <algorithm>
#include <optional>

#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/submit.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/common/clear_depth.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/fragment_hooks.h"
#include "opengl/layers/g3/state/save.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/clear_point.h"
#include "opengl/layers/g3/surface/surface_copies.h"
#include "opengl/services/drawable_services.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/stencil_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kFillWords = kMaxFillStateWords + SingleRegisterWords(8) + PacketWords(9);

// Tile flags: one for each tile of 16 pixels, a row of tiles 16 rows deep, and the flag clear counts 16 tiles a unit.
constexpr uint32_t kTilePixels = 16;
constexpr int32_t kTileRows = 16;
constexpr uint32_t kTilesPerUnit = 16;
// The first of a new buffer's flags lie in columns of 32 pixels.
constexpr int32_t kTileColumns = 32;
// The flag that marks a tile as holding the clear value, and the one of a new buffer's tiles: "as in memory".
constexpr uint32_t kTilesCleared = kTileFlagsCleared;
constexpr uint32_t kTilesAsStored = kTileFlagsAsStored;
constexpr uint32_t kFastClearWords = SingleRegisterWords(2) + 2 * PacketWords(3);
constexpr uint32_t kFlagWordsPerUnit = 2;
constexpr int32_t kDecompressMargin = 4;

struct ClearTargets {
  bool depth = false;
  bool stencil = false;
};

void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }

int32_t SamplesOf(const Drawable& drawable) {
  return drawable.supersample.Interleaved() ? std::max(drawable.supersample.samples, 1) : 1;
}

// The flags know one value for all of depth and stencil, so a clear through them has to clear every stencil bit
// that is kept.
bool StencilAllowsFlags(const GlContext& ctx, ClearTargets targets) {
  if (!ctx.ancillaryFormat->hasStencil) return true;
  const auto planes = LowBits(static_cast<uint32_t>(ctx.ancillaryFormat->stencilBits));
  if (targets.stencil) return (ctx.stencil->writeMask & planes) == planes;
  return !G3(ctx).stencilValid;
}

// The processor may touch the depth buffer only once the engine is done with it.
void FlushAndWait(GlContext& ctx) {
  KifFlushCommandBuffer(ctx);
  KifWaitForLastSubmission(ctx);
}

bool CanClearThroughFlags(const GlContext& ctx, ClearTargets targets, bool scissored) {
  const Drawable& drawable = *ctx.drawable;
  const DrawableBuffer* depth = HwDepthBuffer(ctx);
  if (ctx.rasterPathSettings->forceSoftware || !ctx.rasterPathSettings->fastClear || depth == nullptr ||
      !depth->hasCompressedArea) {
    return false;
  }
  const bool depthAllowed = targets.depth || !ctx.ancillaryFormat->hasDepth;
  const bool coversBuffer = depth->isPrivate || drawable.flip.fullScreen;
  return depthAllowed && StencilAllowsFlags(ctx, targets) && coversBuffer && !scissored;
}

// The part of the drawable's depth rows that the tile flags can hold, from the buffer's first row.
struct FlagExtent {
  uint32_t tiles = 0;
  int32_t rows = 0;
};

FlagExtent FlagExtentOf(const DrawableBuffer& depth, int32_t bottom) {
  const auto pitch = static_cast<uint32_t>(std::max(depth.pitchPixels, 1));
  const auto rows = static_cast<uint32_t>(bottom + kTileRows - 1) / kTileRows * kTileRows;
  uint32_t tiles = static_cast<uint32_t>(uint64_t{rows} * pitch / kTilePixels);
  tiles = std::min(tiles, depth.compressedArea.bytes);
  tiles -= tiles % kTilesPerUnit;
  return {tiles, static_cast<int32_t>(uint64_t{tiles} * kTilePixels / pitch)};
}

// One point over `rect` (window coordinates) that writes what `targets` names, with the internal operations' state;
// `compression` is the depth compression word in force while it is drawn.
void DrawInternalPoint(GlContext& ctx, const Rect& rect, ClearTargets targets,
                       std::optional<hier_depth::CompressionWord> compression) {
  Drawable& drawable = *ctx.drawable;
  const DrawableBuffer* depthBuffer = HwDepthBuffer(ctx);
  DrawableBuffer* color = drawable.backLeft != nullptr ? drawable.backLeft : drawable.frontLeft;
  if (depthBuffer == nullptr || color == nullptr || rect.Empty()) return;

  KifFlushCommandBuffer(ctx);
  // The point writes depth and stencil through the save's state; the colour buffer it is drawn into keeps its pixels.
  RenderStateSave save;
  G3SaveRenderState(ctx, {.depth = targets.depth, .stencil = targets.stencil}, save);
  ReservePackets(ctx, kFillWords + kG3ShaderSwitchWords);
  G3UseBuiltinPixelShader(ctx, kG3FillShader, {0, 0, 0, 0});
  G3ForgetDrawState(ctx);
  const BlitTarget target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  PacketWriter out = ReservePackets(ctx, kFillWords);
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  position = G3EmitFillPointState(target, position, IcdDescribeBuffer(drawable, *color));
  G3VertexEngineOverwritten(ctx);
  const RegisterShadow& shadow = G3(ctx).registerShadow;
  Reg(out, rectangle::kRasterXOffset, 0);
  Reg(out, g3::depth_cache::kAddress, depthBuffer->gpuAddress);
  Reg(out, surface::kDepthWord, G3DepthPitchWord(depthBuffer->pitchPixels, depthBuffer->tiling));
  out.Write(depth_stencil::kControl, shadow[depth_stencil::kControl]);
  out.Write(depth_stencil::kFunctions, shadow[depth_stencil::kFunctions]);
  out.Write(depth_stencil::kValues, shadow[depth_stencil::kValues]);
  Reg(out, color_mask::kRegister, 0);
  if (compression) out.Write(hier_depth::kCompression, *compression);
  const auto at = [](int32_t v) { return static_cast<float>(v); };
  position = G3EmitClearPoint(ctx, position, at(rect.top), at(rect.left), at(rect.bottom), at(rect.right),
                              static_cast<float>(ctx.depth->clearValue), {});
  PacketWriter after = ReservePackets(ctx, SingleRegisterWords(3));
  if (compression) after.Write(hier_depth::kCompression, shadow[hier_depth::kCompression]);
  Reg(after, color_mask::kRegister, rectangle::kWriteAllChannels);
  Reg(after, g3::depth_cache::kControl, g3::depth_cache::kFlush);
  G3EndBuiltinPixelShader(ctx);
  ProgReemitCurrentVertexProgram(ctx);
  G3RestoreRenderState(ctx, save);
}

void ClearWithPoint(GlContext& ctx, const Rect& rect, ClearTargets targets) {
  const DrawableBuffer* depth = HwDepthBuffer(ctx);
  // Stencil alone must not disturb the depth that the tile flags keep.
  const bool stencilOnly = depth != nullptr && !targets.depth && targets.stencil && depth->hasCompressedArea;
  std::optional<hier_depth::CompressionWord> compression;
  if (stencilOnly) {
    compression = hier_depth::compression::StencilOnly::With(G3(ctx).registerShadow[hier_depth::kCompression], true);
  }
  DrawInternalPoint(ctx, rect, targets, compression);
}

void ClearThroughFlags(GlContext& ctx, ClearTargets targets) {
  G3ContextState& state = G3(ctx);
  const Drawable& drawable = *ctx.drawable;
  const DrawableBuffer& depth = *HwDepthBuffer(ctx);
  const bool wholeCover = depth.isPrivate;
  const bool hierarchical = targets.depth && ctx.engineSettings->hierarchicalDepth && depth.hasHierarchicalArea &&
                            ctx.ancillaryFormat->hasDepth && (drawable.flip.fullScreen || wholeCover);
  // After this clear the coarse data follows the buffer only if it was cleared with it.
  state.ordinaryDepthClearNeeded = !hierarchical;
  state.depthClearedAnyDirection = hierarchical;
  G3FastClearDepth(ctx, hierarchical);
}

}  // namespace

void G3InvalidateFastDepthClear(GlContext& ctx) {
  G3(ctx).ordinaryDepthClearNeeded = true;
  G3UpdateHierarchicalDepth(ctx);
}

void G3DecompressDepthRegion(GlContext& ctx, int x, int y, int width, int height) {
  if (!ctx.engineSettings->depthDecompression || !ctx.commands->DrawSurfaceValid || !HwCanReachDrawBuffers(ctx) ||
      HwDepthBuffer(ctx) == nullptr) {
    return;
  }
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(1));
  Reg(out, g3::depth_cache::kControl, g3::depth_cache::kFlush);
  const hier_depth::CompressionWord compression = G3(ctx).registerShadow[hier_depth::kCompression];
  if (hier_depth::compression::Mode::Get(compression) != 0) {
    // The region grows by a margin and is cut to the drawable; its rows count from the top.
    const Drawable& drawable = *ctx.drawable;
    const Rect region{std::max(x, 0), std::max(drawable.height - y - height - kDecompressMargin, 0),
                      std::min(x + width + kDecompressMargin - 1, drawable.width),
                      std::min(drawable.height - y, drawable.height)};
    FlushAndWait(ctx);
    DrawInternalPoint(ctx, region, {}, hier_depth::compression::Mode::With(compression, hier_depth::kDecompressing));
  }
  FlushAndWait(ctx);
}

uint32_t G3DepthClearWord(const GlContext& ctx) {
  const uint32_t depth = ConvertClearDepth(ctx);
  uint32_t value =
      ctx.ancillaryFormat->depthBits == 16 ? surface::DepthClear16(depth) : surface::ClearDepth::Encode(depth);
  if (ctx.ancillaryFormat->hasStencil)
    value |= surface::ClearStencil::Encode(static_cast<uint32_t>(ctx.stencil->clearValue));
  return value;
}

void G3FastClearDepth(GlContext& ctx, bool hierarchical) {
  Drawable& drawable = *ctx.drawable;
  DrawableBuffer& depth = *HwDepthBuffer(ctx);
  const uint32_t value = G3DepthClearWord(ctx);
  depth.fastClearState = value;

  const bool wholeCover = depth.isPrivate;
  const int32_t top = wholeCover ? 0 : WindowOffsetIn(drawable, depth).y;
  const FlagExtent flags = FlagExtentOf(depth, top + drawable.height);
  const auto samples = static_cast<uint32_t>(SamplesOf(drawable));
  if (top < flags.rows) {
    PacketWriter out = ReservePackets(ctx, kFastClearWords);
    Reg(out, g3::depth_cache::kControl, g3::depth_cache::kFlush);
    out.Command(kClearTileFlags, depth.compressedArea.offset, flags.tiles / kTilesPerUnit / samples, kTilesCleared);
    if (hierarchical) {
      const uint32_t top8 = value >> 24;
      out.Command(kClearHierarchicalDepth, depth.hierarchicalArea.offset * 2,
                  depth.hierarchicalArea.bytes / 4 / samples, CoarseDepthFill(top8));
    }
    Reg(out, surface::kDepthClearValue, value);
    G3(ctx).registerShadow[surface::kDepthClearValue] = value;
  }
  // The rows below what the flags reach are drawn, from the first row that they left.
  const int32_t bottom = top + drawable.height;
  if (bottom > flags.rows / kTileRows * kTileRows) {
    const int32_t covered = top < flags.rows ? flags.rows - top : 0;
    // The flags took stencil with depth, so the point writes both.
    ClearWithPoint(ctx, Rect{0, covered, drawable.width, drawable.height},
                   {.depth = ctx.ancillaryFormat->hasDepth,
                    .stencil = ctx.ancillaryFormat->hasStencil && ctx.stencil->writeMask != 0});
  }
}

void G3Clear(GlContext& ctx, GLbitfield mask) {
  const ClearTargets targets{
      .depth = (mask & GL_DEPTH_BUFFER_BIT) && ctx.ancillaryFormat->hasDepth && ctx.depth->writeMask,
      .stencil = (mask & GL_STENCIL_BUFFER_BIT) && ctx.ancillaryFormat->hasStencil && ctx.stencil->writeMask != 0};
  Drawable& drawable = *ctx.drawable;
  const Rect rect = HwScissorRect(ctx);
  if ((!targets.depth && !targets.stencil) || HwDepthBuffer(ctx) == nullptr || rect.Empty()) return;

  const bool scissored = rect != Rect{0, 0, drawable.width, drawable.height};
  if (CanClearThroughFlags(ctx, targets, scissored)) {
    KifFlushCommandBuffer(ctx);
    ClearThroughFlags(ctx, targets);
  } else {
    ClearWithPoint(ctx, rect, targets);
    // The coarse data no longer describes the buffer until a clear that it can follow.
    if (targets.depth) G3(ctx).ordinaryDepthClearNeeded = true;
  }
  if (targets.depth) G3UpdateHierarchicalDepth(ctx);
  if (targets.stencil) G3(ctx).stencilValid = true;
}

namespace {

// The one-shot writer's request carries the buffer whose flags are set.
struct ZMaskJob : SurfaceCopyRequest {
  const DrawableBuffer* depth = nullptr;
};

uint32_t* WriteZMaskClear(Drawable& drawable, uint32_t* position, const SurfaceCopyRequest& request) {
  const DrawableBuffer& depth = *static_cast<const ZMaskJob&>(request).depth;
  const bool wholeCover = depth.isPrivate;
  const POINT offset = wholeCover ? POINT{0, 0} : WindowOffsetIn(drawable, depth);
  const auto pitchUnits = static_cast<uint32_t>(std::max(depth.pitchPixels, 0)) / kTilePixels;
  const auto x = static_cast<uint32_t>(std::max<int32_t>(offset.x, 0));
  const auto y = static_cast<uint32_t>(std::max<int32_t>(offset.y, 0));
  const uint32_t start =
      y / kTileRows * kTileRows * 2 * pitchUnits + x / kTileColumns * kTileColumns + depth.compressedArea.offset;
  // Both depth formats of this generation take two words of flags for each unit.
  const uint32_t tileRows = (static_cast<uint32_t>(drawable.height) + kTileRows - 1) / kTileRows;
  const uint32_t count = kFlagWordsPerUnit * pitchUnits * tileRows;
  PacketWriter out(position);
  out.Command(kClearTileFlags, start, count, kTilesAsStored);
  return position;
}

}  // namespace

uint32_t G3ClearDrawableZMask(Drawable& drawable, const DrawableBuffer& depth) {
  if (!depth.hasCompressedArea) return KIF_STATUS_OK;
  const HardwareLock lock;
  if (!lock) return KIF_STATUS_FAILED;
  KifDevice& device = *drawable.device;
  SubmissionRecord buffer{.bytes = kCommandBufferGranularity};
  if (const QbxStatus status = KifAcquireCommandBufferWaiting(device, buffer)) return status;
  ZMaskJob job;
  job.depth = &depth;
  SubmissionRecord record = SubmissionOf(buffer, WriteZMaskClear(drawable, buffer.cpuAddress.Get(), job));
  return KifSubmitWithRecovery(device, drawable, record);
}

}  // namespace zrv::gl
