#include "opengl/layers/g3/pixel/draw_pixels.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "opengl/base/call_if_set.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/core/query/fog.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/pixel/pixel_maps.h"
#include "opengl/layers/g3/pixel/pixel_transfer.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/surface_copies.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/linear_block.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/surface_selection.h"
#include "opengl/texture/rect/zoom.h"
#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {
namespace {

using namespace g3;
using namespace g3::rectangle;

constexpr uint32_t kRowAlignment = 32;
constexpr uint32_t kDrawWords = G3GetPixelTransferShaderSize() + 96 + kRectangleProgramWords;
// The patch entries of the depth buffer's address and of a colour output's.
constexpr PatchKind kDepthAddressPatch = static_cast<PatchKind>(2);
constexpr PatchKind kColorAddressPatch = static_cast<PatchKind>(1);

void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }

bool DeclinedType(GLenum type) {
  switch (type) {
    case GL_UNSIGNED_BYTE_2_3_3_REV:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_BITMAP: return true;
    default: return false;
  }
}

bool HardwareRenders(const GlContext& ctx) {
  return ctx.drawable != nullptr && !ctx.rasterPathSettings->forceSoftware &&
         ctx.cursor->CommandWritePointer != nullptr;
}

// A copy is a blit, which neither fogs, nor tests alpha, nor combines with the frame by a logic op.
constexpr uint32_t kStagesNoBlitHas = RASTER_FOG | RASTER_ALPHA_TEST | RASTER_LOGIC_OP;

// An index lookup reads each map from one row of the pixel-map surface.
bool MapsFitTheirRows(const GlContext& ctx) {
  if (!G3HasPixelMapSurface(ctx)) return false;
  for (const GLenum map : {GL_PIXEL_MAP_I_TO_R, GL_PIXEL_MAP_I_TO_G, GL_PIXEL_MAP_I_TO_B, GL_PIXEL_MAP_I_TO_A}) {
    if (ctx.pixel->Map(map).size > kPixelMapRowEntries) return false;
  }
  return true;
}

// Three components are stored as four, so that every texel has a whole number of words; a packed type holds them in
// one texel as it stands.
bool ExpandsToFour(GLenum format, GLenum type) {
  return (format == GL_RGB || format == GL_BGR) && type < GL_UNSIGNED_BYTE_3_3_2;
}

void CopyRows(const ImageDescriptor& image, std::byte* block, uint32_t pitch, bool expand) {
  const SourceLayout& source = image.source;
  const auto rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(source.groupSize);
  for (int32_t row = 0; row < image.height; ++row) {
    const std::byte* in = source.start + row * source.rowStride;
    std::byte* out = block + static_cast<size_t>(row) * pitch;
    if (!expand) {
      std::memcpy(out, in, rowBytes);
      continue;
    }
    const auto texel = static_cast<size_t>(source.groupSize + source.elementSize);
    for (int32_t x = 0; x < image.width; ++x) {
      std::memcpy(out + x * texel, in + x * source.groupSize, static_cast<size_t>(source.groupSize));
    }
  }
}

void WriteImageQuad(PacketWriter& out, const ImageDraw& draw) {
  out.Put(DrawPacketHeader(1 + 6 * 4), kTrianglesOfSix);
  struct Corner {
    bool secondX;
    bool secondY;
  };
  for (const Corner c :
       {Corner{false, true}, {false, false}, {true, false}, {true, false}, {true, true}, {false, true}}) {
    const ImageEdge& x = c.secondX ? draw.right : draw.left;
    const ImageEdge& y = c.secondY ? draw.bottom : draw.top;
    out.Put(x.position, y.position, x.coordinate, y.coordinate);
  }
}

}  // namespace

bool G3PixelFragmentsTextured(const GlContext& ctx) {
  return ctx.pipeline->texturedUnits != 0 || ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading);
}

bool G3DepthFragmentsColorBuffer(const GlContext& ctx) {
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  return mask[0] || mask[1] || mask[2] || mask[3];
}

void G3ClampImageAxis(ImageEdge& first, ImageEdge& last, float limit) {
  const float span = last.position - first.position;
  if (span == 0.0f) return;
  const float slope = (last.coordinate - first.coordinate) / span;
  const ImageEdge start = first;
  for (ImageEdge* edge : {&first, &last}) {
    const float clamped = std::clamp(edge->position, 0.0f, limit);
    edge->coordinate = start.coordinate + (clamped - start.position) * slope;
    edge->position = clamped;
  }
}

uint32_t* G3WriteImageDraw(GlContext& ctx, uint32_t* position, const ImageDraw& draw) {
  const SurfaceDescription& surface = draw.destination;
  PacketWriter out(position);
  G3ForgetDrawState(ctx);
  position = G3EmitPixelDrawState(ctx, position, draw.depth);
  position = G3EmitRectangleProgram(position);
  position = G3EmitPixelTransferShader(ctx, position, draw.format, draw.type, draw.depth ? kTransferWritesDepth : 0);
  if (draw.fogged) {
    Reg(out, fog::kControl, kFogFromFactor);
    Reg(out, kFogFactor,
        FogFactorValue::Encode(static_cast<uint32_t>(static_cast<int32_t>((1.0f - draw.fogFactor) * 1023.0f))));
  }
  if (draw.depth) {
    Reg(out, depth_cache::kAddress, surface.address);
    Hw(ctx).patches->Add(kDepthAddressPatch, position - 1);
    Reg(out, surface::kDepthWord, G3DepthPitchWord(surface.pitchPixels, surface.tiling));
  } else if (draw.stencil || draw.multisampled) {
    Reg(out, color_cache::kRegister, color_cache::kFlush);
    out.Write(surface::kColorAddress, surface.address, 0u, 0u, 0u);
    Hw(ctx).patches->Add(kColorAddressPatch, position - 4);
    const uint32_t pitch = pitch_word::Format::With(G3DepthPitchWord(surface.pitchPixels, surface.tiling),
                                                    G3ColorBufferFormat(surface.format));
    out.Write(surface::kColorWord, pitch, 0u, 0u, 0u);
  }
  Reg(out, texture_slot::kUnitControl, 0);
  Reg(out, texture_slot::kWord5, draw.blockAddress & ~(kRowAlignment - 1));
  if (draw.stencil) Reg(out, depth_stencil::kControl, kStencilWrites);
  position = G3EmitBlitSourceTexture(position, draw.width, draw.height, draw.texturePitch,
                                     draw.depth ? blit_flags::kDepthDestination : 0, draw.format, draw.type, 0);
  WriteImageQuad(out, draw);
  Reg(out, color_cache::kRegister, color_cache::kFlush);
  return position;
}

namespace {

// Whether the card can draw the image with the pixel transfer as it is.
bool CardDraws(GlContext& ctx, int width, int height, GLenum format, GLenum type) {
  if (!HardwareRenders(ctx) || DeclinedType(type) || (format == GL_STENCIL_INDEX && type == GL_FLOAT)) return false;
  if (format != GL_DEPTH_COMPONENT && format != GL_STENCIL_INDEX && G3PixelFragmentsTextured(ctx)) return false;
  if (format == GL_DEPTH_COMPONENT && G3DepthFragmentsColorBuffer(ctx)) return false;
  // A texture side wraps past this; the software path draws larger images.
  if (width <= 0 || height <= 0 || width > kBlitMaxExtent || height > kBlitMaxExtent) return false;
  const PixelTransferState& transfer = ctx.pixel->transfer;
  const bool lookup = format == GL_COLOR_INDEX || (transfer.mapColor && format == GL_STENCIL_INDEX);
  // With the colour maps on, only indices get a shader; nothing would apply the maps to colours.
  if (transfer.mapColor && !lookup) return false;
  return !lookup || MapsFitTheirRows(ctx);
}

// The buffer that the image goes to, where the card can write it.
const DrawableBuffer* ImageTarget(const GlContext& ctx, bool depth, bool stencil) {
  const Drawable& drawable = *ctx.drawable;
  // Compressed depth would have to be expanded first, which this layer does not do for pixel rectangles yet.
  if ((stencil || depth) && drawable.tileStatus.valid) return nullptr;
  const DrawableBuffer* target = nullptr;
  if (depth || stencil) {
    target = drawable.depth->Exists() ? drawable.depth : nullptr;
  } else if (const SwColorBufferRecord* record = ctx.surfaces->DrawSurfaces[0]) {
    target = record->buffer;
  }
  return target != nullptr && target->inVideoMemory ? target : nullptr;
}

// The first image row lies at the raster position; s and t run from 0 there to 1 at the far corner. The fog comes
// from the raster position too.
void PlaceImage(GlContext& ctx, const ImageDescriptor& image, ImageDraw& draw) {
  const Drawable& drawable = *ctx.drawable;
  draw.left = {image.rasterX - kWindowOrigin, 0.0f};
  draw.top = {image.rasterY - kWindowOrigin, 0.0f};
  draw.right = {static_cast<float>(draw.width) * image.zoomX + draw.left.position, 1.0f};
  draw.bottom = {static_cast<float>(draw.height) * image.zoomY + draw.top.position, 1.0f};
  const SurfaceDescription& surface = draw.destination;
  G3ClampImageAxis(draw.left, draw.right, static_cast<float>(draw.multisampled ? drawable.width : surface.width));
  G3ClampImageAxis(draw.top, draw.bottom, static_cast<float>(draw.multisampled ? drawable.height : surface.height));
  if (ctx.fogEnables->flags.Any({FogEnable::kFog})) {
    draw.fogged = true;
    draw.fogFactor = CoreComputeFogFactor(ctx, ctx.raster->RasterVertex);
  }
}

}  // namespace

bool G3DrawPixels(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels, bool packed) {
  if (!CardDraws(ctx, width, height, format, type)) return false;
  Drawable& drawable = *ctx.drawable;
  const bool depth = format == GL_DEPTH_COMPONENT;
  const bool stencil = format == GL_STENCIL_INDEX;
  const DrawableBuffer* target = ImageTarget(ctx, depth, stencil);
  if (target == nullptr) return false;

  ImageDescriptor image;
  PixSetupDrawSpans(ctx, image, width, height, format, type, pixels);
  PixLoadUnpackState(ctx, image, packed);
  PixInitImageDescriptor(image);
  const SourceLayout& source = image.source;
  const bool expand = ExpandsToFour(format, type);
  const auto texelBytes = static_cast<uint32_t>(source.groupSize + (expand ? source.elementSize : 0));
  const uint32_t pitch = (static_cast<uint32_t>(width) * texelBytes + kRowAlignment - 1) & ~(kRowAlignment - 1);
  LinearBlock block{.size = pitch * static_cast<uint32_t>(height)};
  if (texelBytes == 0 || !KifAllocLinearVideoMemory(*ctx.device, block)) return false;
  CopyRows(image, block.cpuAddress, pitch, expand);

  const SurfaceDescription surface = IcdDescribeBuffer(drawable, *target);
  ImageDraw draw{.format = format,
                 .type = type,
                 .width = width,
                 .height = height,
                 .texturePitch = static_cast<int32_t>(pitch / texelBytes),
                 .blockAddress = block.gpuAddress,
                 .destination = surface,
                 .depth = depth,
                 .stencil = stencil,
                 .multisampled = drawable.supersample.Interleaved() && surface.multisampled};
  PlaceImage(ctx, image, draw);

  KifFlushCommandBuffer(ctx);
  ReservePackets(ctx, kDrawWords);
  ctx.cursor->CommandWritePointer = G3WriteImageDraw(ctx, ctx.cursor->CommandWritePointer, draw);
  G3VertexEngineOverwritten(ctx);
  KifFlushCommandBuffer(ctx);
  KifFreeSurfaceMemory(*ctx.device, block.handle, ctx.commands->LastSubmitTimestamp);
  return true;
}

namespace {

constexpr int32_t kTiledTemporaryRows = 4;

// Two rectangles of one surface meet on both axes, or two surfaces share bytes.
bool CopyOverlaps(const SurfaceDescription& source, const SurfaceDescription& destination) {
  if (source.address == destination.address) {
    const Rect& s = source.rect;
    Rect d = destination.rect;
    if (d.left > d.right) std::swap(d.left, d.right);
    if (d.top > d.bottom) std::swap(d.top, d.bottom);
    const int32_t sTop = std::min(s.top, s.bottom), sBottom = std::max(s.top, s.bottom);
    return s.left < d.right && d.left < s.right && sTop < d.bottom && d.top < sBottom;
  }
  const auto end = [](const SurfaceDescription& surface) {
    return static_cast<uint64_t>(surface.address) + static_cast<uint64_t>(surface.pitchBytes) * surface.height;
  };
  return source.address < end(destination) && destination.address < end(source);
}

// The boundary between device pixels at which image pixel `pixel` begins along one axis, in window coordinates: the
// copy covers the pixels whose centres the zoomed image covers, whichever way the zoom turns it, as the software
// pipeline's copies do.
int32_t DeviceEdge(const ZoomAxis& axis, int32_t pixel) { return axis.Edge(pixel) - kWindowOrigin; }

// GL takes any zoom; the blit's rectangles take a copy that reaches no further than this from the window's corner.
constexpr double kZoomReach = 1 << 16;

// Whether the card can copy this kind of pixels with the context's state as it is.
bool CardCopies(GlContext& ctx, bool depth, bool stencil) {
  const Drawable& drawable = *ctx.drawable;
  if (!depth && !stencil && (G3PixelFragmentsTextured(ctx) || ctx.pipeline->Has(kStagesNoBlitHas))) return false;
  // Besides the fragments' colour, a 16-bit depth buffer is written as colour, which the colour mask would let
  // through.
  if (depth && G3DepthFragmentsColorBuffer(ctx)) return false;
  return !((depth || stencil) && (drawable.supersample.Interleaved() || drawable.tileStatus.valid));
}

// The buffer that a copy reads and those that it writes, all in video memory.
struct CopyBuffers {
  const DrawableBuffer* source = nullptr;
  std::array<const DrawableBuffer*, kMaxCopyTargets> targets{};
  size_t targetCount = 0;

  std::span<const DrawableBuffer* const> Targets() const { return {targets.data(), targetCount}; }
};

std::optional<CopyBuffers> BuffersOfCopy(GlContext& ctx, bool depth, bool stencil) {
  const Drawable& drawable = *ctx.drawable;
  CopyBuffers buffers;
  if (depth || stencil) {
    buffers.source = drawable.depth->Exists() ? drawable.depth : nullptr;
    buffers.targets[buffers.targetCount++] = buffers.source;
  } else {
    const SwColorBufferRecord* read = ctx.surfaces->ReadSurface;
    buffers.source = read != nullptr ? read->buffer : nullptr;
    buffers.targetCount = HwDrawnColorBuffers(ctx, buffers.targets);
  }
  const auto usable = [](const DrawableBuffer* buffer) { return buffer != nullptr && buffer->inVideoMemory; };
  const auto targets = buffers.Targets();
  if (!usable(buffers.source) || targets.empty() || !std::ranges::all_of(targets, usable) ||
      (!depth && !stencil && drawable.supersample.Interleaved())) {
    return std::nullopt;
  }
  return buffers;
}

uint32_t CopyFlags(bool depth, bool stencil, bool shortDepth) {
  uint32_t flags = blit_flags::kSameRowOrder;
  if (depth) {
    flags |= blit_flags::kDepthDestination | blit_flags::kDepthSource | (shortDepth ? blit_flags::kShortDepth : 0);
  } else if (stencil) {
    flags |= blit_flags::kStencil;
  } else {
    flags |= blit_flags::kAllDrawBuffers;
  }
  return flags;
}

// Each target's surface with the copy's rectangle on the window, and whether any overlaps the source.
void PlaceDestinations(const Drawable& drawable, std::span<const DrawableBuffer* const> targets, const Rect& onWindow,
                       CopyPixelsPlan& plan) {
  const SurfaceDescription& source = plan.request.source;
  plan.destinationCount = targets.size();
  for (size_t i = 0; i < targets.size(); ++i) {
    SurfaceDescription& destination = plan.destinations[i];
    destination = IcdDescribeBuffer(drawable, *targets[i]);
    destination.rect = destination.screenAddressed ? onWindow.Moved(drawable.originX, drawable.originY) : onWindow;
    plan.overlaps = plan.overlaps || CopyOverlaps(source, destination);
  }
  plan.request.destination = plan.destinations[0];
  // Each buffer is a blit of its own, which writes one output.
  if (targets.size() > 1) plan.request.drawBufferMask = 1;
}

}  // namespace

std::optional<CopyPixelsPlan> G3PlanCopyPixels(GlContext& ctx, const ImageDescriptor& copy) {
  if (!HardwareRenders(ctx) || copy.width <= 0 || copy.height <= 0) return std::nullopt;
  Drawable& drawable = *ctx.drawable;
  const GLenum kind = copy.destination.format;
  const bool depth = kind == GL_DEPTH_COMPONENT;
  const bool stencil = kind == GL_STENCIL_INDEX;
  if (!CardCopies(ctx, depth, stencil)) return std::nullopt;
  const std::optional<CopyBuffers> buffers = BuffersOfCopy(ctx, depth, stencil);
  if (!buffers) return std::nullopt;
  const uint32_t flags = CopyFlags(depth, stencil, drawable.format->depthBits == 16);

  SurfaceDescription source = IcdDescribeBuffer(drawable, *buffers->source);
  // Both rectangles name the image's first row first, so that the copy is upright unless a zoom turns it.
  const auto lastRow = static_cast<int32_t>(copy.readY - kWindowOrigin);
  const auto left = static_cast<int32_t>(copy.readX - kWindowOrigin);
  source.rect = {left, lastRow + 1, left + copy.width, lastRow + 1 - copy.height};
  const ZoomAxis columns = ZoomAxis::Columns(copy);
  const ZoomAxis rows = ZoomAxis::Rows(copy);
  if (!columns.EndsWithin(kWindowOrigin, kZoomReach) || !rows.EndsWithin(kWindowOrigin, kZoomReach)) {
    return std::nullopt;
  }
  const Rect onWindow{DeviceEdge(columns, 0), DeviceEdge(rows, 0), DeviceEdge(columns, copy.width),
                      DeviceEdge(rows, copy.height)};
  if (source.screenAddressed) source.rect = source.rect.Moved(drawable.originX, drawable.originY);

  // Sections of a large source are drawn 1:1 as colour.
  const bool large = source.width > kBlitMaxExtent || source.height > kBlitMaxExtent;
  const bool plainZoom = std::abs(copy.zoomX) == 1.0f && std::abs(copy.zoomY) == 1.0f;
  if (large && (!plainZoom || depth || stencil || copy.zoomX < 0 || copy.zoomY > 0)) return std::nullopt;

  CopyPixelsPlan plan{{source, {}, flags, ctx.drawBuffers->DrawBufferMask}, large, false};
  PlaceDestinations(drawable, buffers->Targets(), onWindow, plan);
  return plan;
}

namespace {

// A surface of the source's size, for a copy whose source and destination overlap.
bool AllocateOverlapTemporary(GlContext& ctx, const SurfaceDescription& source, TemporarySurface& temporary) {
  const Rect& r = source.rect;
  temporary.width = r.Width();
  temporary.height = std::abs(r.Height());
  temporary.format = source.format;
  temporary.tiling = temporary.height > kTiledTemporaryRows ? source.tiling : 0;
  temporary.glFormat = source.glFormat;
  temporary.glType = source.glType;
  return KifAllocTemporarySurface(*ctx.device, temporary);
}

// The source copied into the temporary first; returns the temporary as the copy's source.
SurfaceDescription CopyToTemporary(GlContext& ctx, const BlitTarget& target, const SurfaceDescription& source,
                                   uint32_t flags, const TemporarySurface& temporary) {
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  const bool depth = flags & blit_flags::kDepthDestination;
  const bool shortDepth = flags & blit_flags::kShortDepth;
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(4) + kMaxBlitWords);
  const bool deepDepth = depth && !shortDepth;
  Reg(out, kRasterXOffset, 0);
  Reg(out, depth_stencil::kControl, deepDepth ? kDepthCopyWrites : 0);
  Reg(out, depth_stencil::kFunctions, deepDepth ? kCopyDepthFunction : 0);
  if (depth) Reg(out, color_mask::kRegister, shortDepth ? kWriteAllChannels : 0);
  SurfaceDescription copyTarget = temporary;
  copyTarget.rect = {0, 0, temporary.width, temporary.height};
  // The temporary holds the rows top-down, whatever order the source rectangle names them in.
  SurfaceDescription upright = source;
  upright.rect = {source.rect.left, std::min(source.rect.top, source.rect.bottom), source.rect.right,
                  std::max(source.rect.top, source.rect.bottom)};
  position = G3EmitBlit(target, position,
                        {upright, copyTarget, (flags & ~blit_flags::kAllDrawBuffers) | blit_flags::kNoClipRects});
  KifFlushCommandBuffer(ctx);
  SurfaceDescription fromTemporary = temporary;
  fromTemporary.rect = {0, temporary.height, temporary.width, 0};
  return fromTemporary;
}

// A blit from the source to each destination; sections go by the source's own rows, top-down, from the
// destination's top left corner.
void BlitToDestinations(GlContext& ctx, const BlitTarget& target, const CopyPixelsPlan& plan,
                        const SurfaceDescription& source) {
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  ReservePackets(ctx, kMaxBlitWords * 16);
  BlitRequest request = plan.request;
  request.source = source;
  const auto topDown = [&](Rect& rect) {
    if (plan.large && rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  };
  topDown(request.source.rect);
  for (size_t i = 0; i < plan.destinationCount; ++i) {
    if (i != 0) ReservePackets(ctx, kMaxBlitWords * 16);
    request.destination = plan.destinations[i];
    topDown(request.destination.rect);
    position = plan.large ? G3EmitBlitSplit(target, position, request) : G3EmitBlit(target, position, request);
  }
}

}  // namespace

bool G3CopyPixels(GlContext& ctx, ImageDescriptor& copy) {
  const std::optional<CopyPixelsPlan> plan = G3PlanCopyPixels(ctx, copy);
  if (!plan) return false;
  Drawable& drawable = *ctx.drawable;
  SurfaceDescription source = plan->request.source;
  TemporarySurface temporary;
  if (plan->overlaps && !AllocateOverlapTemporary(ctx, source, temporary)) return false;
  CallIfSet(ctx.layer->WriteBackRenderCaches, ctx);
  KifFlushCommandBuffer(ctx);
  const BlitTarget target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  G3ForgetDrawState(ctx);
  if (plan->overlaps) source = CopyToTemporary(ctx, target, source, plan->request.flags, temporary);
  BlitToDestinations(ctx, target, *plan, source);
  G3VertexEngineOverwritten(ctx);
  KifFlushCommandBuffer(ctx);
  if (plan->overlaps) KifFreeTemporarySurface(*ctx.device, temporary, ctx.commands->LastSubmitTimestamp);
  return true;
}

}  // namespace zrv::gl
