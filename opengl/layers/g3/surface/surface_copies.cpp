#include "opengl/layers/g3/surface/surface_copies.h"

#include <GL/glext.h>

#include <algorithm>
#include <array>

#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/submit.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/layers/g3/state/save.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/clear_point.h"
#include "opengl/layers/g3/surface/resolve.h"
#include "opengl/services/drawable_services.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/point_state.h"
#include "opengl/state/raster_path_settings.h"

namespace zrv::gl {
namespace {

using namespace g3;
using namespace g3::rectangle;
namespace bf = blit_flags;

// A source that reaches this far right is beyond what one rectangle's coordinates can address.
constexpr int32_t kLargeSourceRight = 2656;
constexpr uint32_t kCopyStateWords = SingleRegisterWords(4);
constexpr uint32_t kFillWords = kMaxFillStateWords + SingleRegisterWords(8) + PacketWords(9);

void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }

bool StrictlyInside(int32_t value, int32_t low, int32_t high) { return low < value && value < high; }

bool IsLarge(const SurfaceDescription& source) {
  return source.rect.Width() > kBlitMaxExtent || source.rect.Height() > kBlitMaxExtent ||
         source.width > kBlitMaxExtent || source.height > kBlitMaxExtent || source.rect.right >= kLargeSourceRight;
}

// One copy, in sections when the source is too large to be one texture.
uint32_t* EmitCopy(const BlitTarget& target, uint32_t* position, const SurfaceDescription& source,
                   const SurfaceDescription& destination, uint32_t flags) {
  const BlitRequest request{source, destination, flags};
  return IsLarge(source) ? G3EmitBlitSplit(target, position, request) : G3EmitBlit(target, position, request);
}

// An upper bound of the rectangles that a copy of that source is drawn in.
uint32_t SectionsOf(const SurfaceDescription& source) {
  if (!IsLarge(source)) return 1;
  constexpr int32_t kSmallestSection = kBlitMaxExtent / 2;
  const auto across = static_cast<uint32_t>(source.rect.Width() / kSmallestSection + 1);
  const auto down = static_cast<uint32_t>(source.rect.Height() / kSmallestSection + 1);
  return across * down;
}

void WriteColorCopyState(PacketWriter& out) {
  Reg(out, kRasterXOffset, 0);
  Reg(out, depth_stencil::kControl, 0);
  Reg(out, depth_stencil::kFunctions, kCopyDepthFunction);
  Reg(out, color_mask::kRegister, kWriteAllChannels);
}

// The temporary surface of an overlapping copy: the destination rectangle's size, in the source's layout.
TemporarySurface TemporaryFor(const SurfaceCopyRequest& request, bool depth) {
  TemporarySurface surface;
  surface.width = request.destination.rect.Width();
  surface.height = request.destination.rect.Height();
  surface.format = depth ? kSurfaceArgb8888 : request.source.format;
  surface.tiling = depth ? kMacroTiled | kMicroTiled : request.source.tiling;
  surface.glFormat = request.source.format == kSurfaceIndex8 ? GLenum{GL_RED} : request.source.glFormat;
  surface.glType = GL_UNSIGNED_BYTE;
  return surface;
}

SurfaceDescription AsSource(const SurfaceDescription& temporary, int32_t width, int32_t height) {
  SurfaceDescription surface = temporary;
  surface.rect = {0, 0, width, height};
  return surface;
}

// A one-shot copy carries what its writer needs beside the request.
struct CopyJob : SurfaceCopyRequest {
  BlitTarget target;
  const SurfaceDescription* temporary = nullptr;
  bool depth = false;
};

uint32_t* WriteCopyJob(Drawable&, uint32_t* position, const SurfaceCopyRequest& request) {
  const auto& job = static_cast<const CopyJob&>(request);
  return job.depth ? G3BuildDrawableDepthCopy(job.target, position, job, job.temporary)
                   : G3BuildDrawableBlit(job.target, position, job, job.temporary);
}

bool RunCopy(Drawable& drawable, const SurfaceCopyRequest& request, bool depth) {
  CopyJob job{request};
  job.target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  job.depth = depth;
  const bool overlaps = G3CopyOverlaps(request.source, request.destination);
  TemporarySurface temporary = TemporaryFor(request, depth);
  if (overlaps) {
    if (!KifAllocTemporarySurface(*drawable.device, temporary)) return false;
    job.temporary = &temporary;
  }
  Timestamp submitted = 0;
  job.timestamp = &submitted;
  const bool done = OneShotAnswer(KifRunOneShotCommandBuffer(drawable, WriteCopyJob, job), job);
  // The engine reads the temporary surface until it has passed the submission.
  if (overlaps) KifFreeTemporarySurface(*drawable.device, temporary, submitted);
  if (request.timestamp != nullptr) *request.timestamp = submitted;
  return done;
}

uint32_t* WriteFillPoint(PacketWriter& out, const Rect& rect, float scale, const std::array<float, 4>& color,
                         uint32_t pointSize) {
  const auto half = [&](int32_t extent) { return static_cast<uint32_t>(static_cast<float>(extent) * scale * 0.5f); };
  Reg(out, point::kSize, point::Low::Encode(half(rect.Height())) | point::High::Encode(half(rect.Width())));
  out.Put(DrawPacketHeader(9), kOnePoint);
  uint32_t* vertex = out.Position();
  out.Put(static_cast<float>(rect.left + rect.right) * 0.5f, static_cast<float>(rect.top + rect.bottom) * 0.5f, 0.0f,
          1.0f, color);
  Reg(out, point::kSize, pointSize);
  return vertex;
}

// The colour write mask as the engine takes it: blue, green, red and alpha from the lowest bit.
uint32_t WriteMaskOf(const ColorBufferState& state) {
  const ColorMask& mask = state.colorMask;
  return uint32_t{mask[2] != 0} | uint32_t{mask[1] != 0} << 1 | uint32_t{mask[0] != 0} << 2 |
         uint32_t{mask[3] != 0} << 3;
}

// The point-size register as the context's points have it: half the size, across and down, on the sub-pixel grid.
uint32_t PointSizeWord(const GlContext& ctx) {
  const auto half = static_cast<uint32_t>(ctx.point->requestedSize * kSubPixelScale * 0.5f);
  return point::Low::Encode(half) | point::High::Encode(half);
}

// A clear of a whole supersampled window's samples: the engine fills them all, and the colour control resolves the
// next writes. Only an unmasked clear may take it, since the fill writes every channel. Answers whether it was taken.
bool ClearSamplesWhole(GlContext& ctx, DrawableBuffer& buffer, Drawable& drawable, const Rect& rect) {
  auto control = G3(ctx).registerShadow[surface::kColorControl];
  const bool window = rect == Rect{0, 0, drawable.width, drawable.height};
  const bool perBufferFormats = surface::WrittenBuffers::Get(control) != 0;
  if (!drawable.supersample.Interleaved() || !window || perBufferFormats || ctx.path->SoftwareRasterPath) {
    return false;
  }
  // The samples take the clear colour packed as eight bits a channel.
  const bool fast = buffer.supersampled && buffer.format == kSurfaceArgb8888 && !drawable.format->colorIndex &&
                    WriteMaskOf(*ctx.colorBuffer) == kWriteAllChannels;
  surface::ResolveOnWrite::Set(control, fast);
  surface::ResolveMode::Set(control, fast && G3DescribeBlitTarget(drawable, 0).resolveMode);
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(1) + SingleRegisterWords(2));
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  out.Skip(static_cast<size_t>(G3EmitColorControl(ctx, out.Position(), control) - out.Position()));
  if (fast) G3ClearAntialiasBuffer(ctx, buffer);
  return fast;
}

}  // namespace

uint32_t G3BoardWord(Drawable& drawable) {
  uint32_t value = 0;
  if (!IcdReadRegisterByEscape(drawable, board_config::kRegister.index, value)) return 0;
  return value;
}

bool G3CopyOverlaps(const SurfaceDescription& source, const SurfaceDescription& destination) {
  if (source.address != destination.address) return false;
  const Rect& s = source.rect;
  const Rect& d = destination.rect;
  return StrictlyInside(s.left, d.left, d.right) || StrictlyInside(s.top, d.top, d.bottom) ||
         StrictlyInside(s.right, d.left, d.right) || StrictlyInside(s.bottom, d.top, d.bottom);
}

uint32_t* G3BuildDrawableBlit(const BlitTarget& target, uint32_t* position, const SurfaceCopyRequest& request,
                              const SurfaceDescription* temporary) {
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  if (source.width == 0 || source.height == 0) return position;
  const bool overlaps = G3CopyOverlaps(source, destination);
  if (overlaps && temporary == nullptr) return position;

  PacketWriter out(position);
  WriteColorCopyState(out);
  if (overlaps) {
    const int32_t width = destination.rect.Width();
    const int32_t height = destination.rect.Height();
    position =
        EmitCopy(target, position, source, AsSource(*temporary, width, height), bf::kNoClipRects | bf::kSameRowOrder);
    return EmitCopy(target, position, AsSource(*temporary, width, height), destination, bf::kSameRowOrder);
  }
  if (!IsLarge(source)) {
    const bool expand = source.format == kSurfaceIndex8 && destination.format == kSurfaceRgb565;
    const uint32_t flags =
        expand ? bf::kPaletteLookup | bf::kOwnPixelShader | bf::kOutputBase4100 | bf::kSameRowOrder : bf::kSameRowOrder;
    return G3EmitBlit(target, position, {source, destination, flags});
  }

  if (source.pitchPixels == 0 || source.rect.Empty()) return position;
  const TileShape tile = G3SourceTile(static_cast<uint32_t>(source.pitchBytes / source.pitchPixels), source.tiling);
  BlitRequest sections{source, destination, bf::kUnclipped | bf::kSameRowOrder};
  if (source.rect.Width() <= kBlitMaxExtent + 1 - tile.width &&
      source.rect.Height() <= kBlitMaxExtent + 1 - tile.height) {
    const uint32_t offset =
        destination.width <= kLargeSourceRight
            ? 0
            : XOffset::Encode(static_cast<uint32_t>(static_cast<int32_t>(
                  static_cast<float>(kLargeSourceRight - destination.width) * target.subPixelScale)));
    Reg(out, kRasterXOffset, offset);
    return G3EmitBlitSplit(target, position, sections);
  }
  Rect& to = sections.destination.rect;
  Rect& from = sections.source.rect;
  if (to.left < 0) {
    from.left -= to.left;
    to.left = 0;
  }
  to.right = std::max(std::min(to.right, target.screenWidth), to.left);
  from.right = std::min(from.right, from.left + to.Width());
  return G3EmitBlitSplit(target, position, sections);
}

uint32_t* G3BuildDrawableDepthCopy(const BlitTarget& target, uint32_t* position, const SurfaceCopyRequest& request,
                                   const SurfaceDescription* temporary) {
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  const bool overlaps = G3CopyOverlaps(source, destination);
  if (overlaps && temporary == nullptr) return position;
  PacketWriter out(position);
  constexpr uint32_t kDepthCopy = bf::kDepthDestination | bf::kDepthSource | bf::kSameRowOrder;
  if (overlaps) Reg(out, kRasterXOffset, 0);
  Reg(out, depth_stencil::kControl, kDepthCopyWrites);
  Reg(out, depth_stencil::kFunctions, kCopyDepthFunction);
  Reg(out, color_mask::kRegister, 0);
  if (overlaps) {
    const int32_t width = destination.rect.Width();
    const int32_t height = destination.rect.Height();
    position = EmitCopy(target, position, source, AsSource(*temporary, width, height), kDepthCopy | bf::kNoClipRects);
    position = EmitCopy(target, position, AsSource(*temporary, width, height), destination, kDepthCopy);
  } else {
    position = EmitCopy(target, position, source, destination, kDepthCopy);
  }
  Reg(out, color_mask::kRegister, kWriteAllChannels);
  return position;
}

bool G3RunDrawableBlit(Drawable& drawable, const SurfaceCopyRequest& request) {
  if (request.flags & kCopyResolve) return G3RunResolvePass(drawable, request);
  return RunCopy(drawable, request, false);
}

namespace {

struct ResolveJob : SurfaceCopyRequest {
  BlitTarget target;
  ResolveRequest resolve;
};

uint32_t* WriteResolveJob(Drawable&, uint32_t* position, const SurfaceCopyRequest& request) {
  const auto& job = static_cast<const ResolveJob&>(request);
  return G3WriteResolvePass(job.target, position, job.resolve);
}

// The colour buffer whose samples a description names, for their state and clear value.
const DrawableBuffer* SampledBufferAt(const Drawable& drawable, uint32_t address) {
  for (const DrawableBuffer* buffer :
       {drawable.backLeft, drawable.frontLeft, drawable.backRight, drawable.frontRight}) {
    if (buffer != nullptr && buffer->supersampled && buffer->gpuAddress == address) return buffer;
  }
  return nullptr;
}

}  // namespace

bool G3RunResolvePass(Drawable& drawable, const SurfaceCopyRequest& request) {
  const SurfaceDescription& samples = request.source;
  const SurfaceDescription& pixels = request.destination;
  // Only samples side by side have the pass; this generation resolves no scaled buffers.
  if (!drawable.supersample.Interleaved() || !samples.multisampled) return false;
  if (samples.rect.Empty() || pixels.rect.Empty()) return true;
  const DrawableBuffer* buffer = SampledBufferAt(drawable, samples.address);
  ResolveJob job{request};
  job.target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  job.resolve.source = {.address = samples.address,
                        .pitchPixels = samples.pitchPixels,
                        .pitchBytes = samples.pitchBytes,
                        .rect = samples.rect,
                        .sampleAddress = samples.address,
                        .state = buffer != nullptr ? buffer->sampleState : kSamplesRendered,
                        .clearValue = buffer != nullptr ? buffer->sampleClearValue : 0};
  job.resolve.destination = {.address = pixels.address,
                             .pitchPixels = pixels.pitchPixels,
                             .pitchBytes = pixels.pitchBytes,
                             .tiling = pixels.tiling,
                             .rect = pixels.rect};
  Timestamp submitted = 0;
  job.timestamp = &submitted;
  const bool done = OneShotAnswer(KifRunOneShotCommandBuffer(drawable, WriteResolveJob, job), job);
  if (request.timestamp != nullptr) *request.timestamp = submitted;
  return done;
}

bool G3RunDrawableCopy(Drawable& drawable, const SurfaceCopyRequest& request) {
  return RunCopy(drawable, request, true);
}

bool G3DrawableBlit(GlContext& ctx, const SurfaceCopyRequest& request) {
  Drawable& drawable = *ctx.drawable;
  const bool overlaps = G3CopyOverlaps(request.source, request.destination);
  TemporarySurface temporary = TemporaryFor(request, false);
  if (overlaps && !KifAllocTemporarySurface(*ctx.device, temporary)) return false;

  // Room for every rectangle of the copy, through the temporary surface both ways.
  const uint32_t words = kCopyStateWords + SingleRegisterWords(1) + 2 * SectionsOf(request.source) * kMaxBlitWords;
  ReservePackets(ctx, words);
  G3ForgetDrawState(ctx);
  const BlitTarget target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  ctx.cursor->CommandWritePointer =
      G3BuildDrawableBlit(target, ctx.cursor->CommandWritePointer, request, overlaps ? &temporary : nullptr);
  G3VertexEngineOverwritten(ctx);
  if (overlaps) {
    KifFlushCommandBuffer(ctx);
    KifFreeTemporarySurface(*ctx.device, temporary, ctx.commands->LastSubmitTimestamp);
  }
  return true;
}

bool G3EmitSurfaceCopy(GlContext& ctx, Drawable& drawable, const SurfaceCopyRequest& request) {
  KifFlushCommandBuffer(ctx);
  const uint32_t flags = (request.flags & kCopyFlipRows) ? 0 : bf::kSameRowOrder;
  const BlitRequest blit{request.source, request.destination, flags};
  const BlitTarget target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  const uint32_t words = kCopyStateWords + SectionsOf(request.source) * kMaxBlitWords + SingleRegisterWords(2);
  PacketWriter out = ReservePackets(ctx, words);
  G3ForgetDrawState(ctx);
  WriteColorCopyState(out);
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  position = IsLarge(request.source) ? G3EmitBlitSplit(target, position, blit) : G3EmitBlit(target, position, blit);
  G3VertexEngineOverwritten(ctx);
  Reg(out, color_cache::kRegister, kCacheAfterCopy);
  Reg(out, kEngineSync, kSyncAfterCopy);
  KifFlushCommandBuffer(ctx);
  return true;
}

void G3FillBufferRect(GlContext& ctx, DrawableBuffer& buffer, Drawable& drawable, const Rect& rect, uint32_t) {
  KifFlushCommandBuffer(ctx);
  const Color& clear = ctx.colorBuffer->clearColor;
  const std::array<float, 4> color = drawable.format->colorIndex
                                         ? std::array<float, 4>{ctx.colorBuffer->clearIndex, 0, 0, 0}
                                         : std::array<float, 4>{clear[0], clear[1], clear[2], clear[3]};
  // Only a context of this layer has the shaders and the shadows; another one that borrows the fill keeps them.
  const bool ownShaders = ctx.layerSurfaces->FillBufferRect == G3FillBufferRect;
  if (ownShaders && ClearSamplesWhole(ctx, buffer, drawable, rect)) return;
  // The point's own corner is moved with the window, so the save leaves the viewport alone.
  RenderStateSave save;
  if (ownShaders) G3SaveRenderState(ctx, {.keepColorMask = true}, save);
  ReservePackets(ctx, kFillWords + kG3ShaderSwitchWords);
  if (ownShaders) G3UseBuiltinPixelShader(ctx, kG3FillShader, color);
  G3ForgetDrawState(ctx);
  const BlitTarget target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  PacketWriter out = ReservePackets(ctx, kFillWords);
  // The point is drawn into the buffer that it is given, with the streams and program of the rectangles.
  const SurfaceDescription surface = IcdDescribeBuffer(drawable, buffer);
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  position = G3EmitFillPointState(target, position, surface);
  G3VertexEngineOverwritten(ctx);
  Reg(out, kRasterXOffset, 0);
  Reg(out, depth_stencil::kControl, 0);
  Reg(out, depth_stencil::kFunctions, kCopyDepthFunction);
  Reg(out, color_mask::kRegister, WriteMaskOf(*ctx.colorBuffer));
  uint32_t* vertex = WriteFillPoint(out, rect, target.subPixelScale, color, PointSizeWord(ctx));
  if (HwIsWindowRelative(drawable, buffer)) Hw(ctx).patches->Add(PatchKind::kWindowVertex, vertex);
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  if (!ownShaders) {
    Reg(out, color_mask::kRegister, kWriteAllChannels);
    return;
  }
  G3EndBuiltinPixelShader(ctx);
  // The rectangles' program took the engine's; the application's comes back with its state.
  ProgReemitCurrentVertexProgram(ctx);
  G3RestoreRenderState(ctx, save);
}

void G3ReloadEngineStateAfterCopies(GlContext& ctx) {
  if (ctx.rasterPathSettings->forceSoftware || ctx.cursor->CommandWritePointer == nullptr) return;
  // Taking an internal shader and going back loads the context's own shader again, whatever the engine ran since.
  ReservePackets(ctx, kG3ShaderSwitchWords);
  G3UseBuiltinPixelShader(ctx, kG3FillShader, {});
  G3EndBuiltinPixelShader(ctx);
  G3ForgetDrawState(ctx);
  G3VertexEngineOverwritten(ctx);
  ProgReemitCurrentVertexProgram(ctx);
}

PreferredPixelFormat G3GetPreferredPixelFormat(GlContext&, GLenum format, GLenum type) {
  const bool channel = format == GL_RED || format == GL_GREEN || format == GL_BLUE || format == GL_ALPHA;
  const bool colour = format == GL_RGB || format == GL_RGBA || format == GL_BGR || format == GL_BGRA;
  const bool wideInteger = type == GL_SHORT || type == GL_UNSIGNED_SHORT || type == GL_INT || type == GL_UNSIGNED_INT;
  if (channel) {
    if (type == GL_BYTE || type == GL_UNSIGNED_BYTE) return {format, GL_UNSIGNED_BYTE, 1, kSurfaceLuminance8};
    if (wideInteger) return {format, GL_UNSIGNED_SHORT, 2, 16};
    if (type == GL_FLOAT) return {format, GL_FLOAT, 4, 25};
  }
  if (colour) {
    if (wideInteger || type == GL_UNSIGNED_INT_10_10_10_2 || type == GL_UNSIGNED_INT_2_10_10_10_REV) {
      return {GL_BGRA, GL_UNSIGNED_SHORT, 8, kSurfaceArgb16};
    }
    if (type == GL_FLOAT) return {GL_BGRA, GL_FLOAT, 16, kSurfaceArgb32Float};
  }
  if (format == GL_BGR && type == GL_UNSIGNED_SHORT_5_6_5) return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, kSurfaceRgb565};
  return {GL_BGRA, GL_UNSIGNED_BYTE, 4, kSurfaceArgb8888};
}

bool G3SetDrawBufferFrontAndBack(GlContext& ctx, GLenum mode) {
  if (mode != GL_FRONT_AND_BACK) return false;
  static constexpr std::array<GLenum, 2> kBoth{GL_FRONT_LEFT, GL_BACK_LEFT};
  ctx.dispatch->glDrawBuffersZRV(static_cast<GLsizei>(kBoth.size()), kBoth.data());
  ctx.drawBuffers->requested[0] = GL_FRONT_AND_BACK;
  ctx.drawBuffers->requested[1] = GL_NONE;
  return true;
}

}  // namespace zrv::gl
