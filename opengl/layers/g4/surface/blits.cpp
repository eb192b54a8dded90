#include "opengl/layers/g4/surface/blits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>

#include "opengl/base/current_context.h"
#include "opengl/base/errors.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/surface_description.h"
#include "opengl/context/context.h"
#include "opengl/frontend/services/drawable_services.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/state/surface_hooks.h"
#include "opengl/layers/g4/surface/address.h"
#include "opengl/layers/g4/surface/blit_sets.h"
#include "opengl/layers/g4/validate/validate.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/stencil_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/rect/zoom.h"
#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {
namespace {

using namespace g4;

constexpr uint32_t kFanPrimitive = kPrimitiveCodes[GL_TRIANGLE_FAN];
constexpr uint32_t kFillVertexWords = 8;
constexpr uint32_t kFillVertices = 4;
constexpr uint32_t kCopyVertexWords = 6;
constexpr uint32_t kCopyVertices = 3;
constexpr uint32_t kDrawPacketWords = 2;
// Room in the stream for the set's binding and register loads, so that the commit needs no flush of its own.
constexpr uint32_t kCommitRoom = 1024;
constexpr uint32_t kStreamAddressStep = 16;  // From a vertex's position to its second attribute.

void SetWord(LwpStateSet& set, uint32_t word, uint32_t value) { G4SetStateWord(set, word, value); }

// A blit samples its source through unit 0.
void SetSourceUnit(LwpStateSet& set, const SurfaceDescription& source, uint32_t sourceFormat) {
  const uint32_t unit = lwp_word::TextureUnit(0);
  SetWord(set, unit + lwp_unit_word::kTiled, source.tiling != 0 ? 1 : 0);
  SetWord(set, unit + lwp_unit_word::kAddress, source.address);
  SetWord(set, unit + lwp_unit_word::kPitch, static_cast<uint32_t>(source.pitchBytes));
  SetWord(set, unit + lwp_unit_word::kWidth, static_cast<uint32_t>(source.width));
  SetWord(set, unit + lwp_unit_word::kHeight, static_cast<uint32_t>(source.height));
  SetWord(set, unit + lwp_unit_word::kFormat, sourceFormat);
}

// A copy samples the source through unit 0 and writes the destination as the colour surface.
void SetCopySurfaces(LwpStateSet& set, const SurfaceDescription& source, uint32_t sourceFormat,
                     const SurfaceDescription& destination, uint32_t destinationFormat) {
  SetSourceUnit(set, source, sourceFormat);
  SetWord(set, lwp_word::kColorAddress, destination.address);
  SetWord(set, lwp_word::kColorTargetsTiled, 0);
  SetWord(set, lwp_word::kColorFormat, destinationFormat);
  SetWord(set, lwp_word::kColorPitch, static_cast<uint32_t>(destination.pitchPixels));
  SetWord(set, lwp_word::kColorHeight, static_cast<uint32_t>(destination.height));
}

// Reserves the vertex data and the stream room together, writes the vertices, points the set's streams at them and
// commits. A commit that had to flush left the vertices in a buffer that is gone: it all happens once more, in the
// fresh buffer, where the room is there. The library's caches are the device's, which other contexts commit into
// too, so the commit holds the hardware lock; a thread that cannot attach to the lock commits without it, as
// validation reads the shared programs then. A set that the library refuses draws nothing.
template <typename Write>
bool CommitWithVertices(GlContext& ctx, G4BlitSet& blit, uint32_t dataWords, uint32_t secondStreamOffset, Write write) {
  G4ContextState& state = G4(ctx);
  DataStreamState& data = *state.data;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint32_t address = ctx.layer->ReserveCommandSpace(ctx, kCommitRoom + kDrawPacketWords, dataWords);
    if (address == 0) return false;
    const uint32_t generation = data.generation;
    uint32_t* vertices = data.current->write;
    write(std::span(vertices, dataWords));
    data.current->write += dataWords;
    SetWord(*blit.set, lwp_word::Stream(0) + lwp_stream_word::kAddress, address);
    SetWord(*blit.set, lwp_word::Stream(1) + lwp_stream_word::kAddress, address + secondStreamOffset);
    state.currentStateSet = blit.set;
    const HardwareLock lock;
    if (state.lwpClient.library->LwpEmitStateSet(state.lwpClient.handle, blit.set) != LWP_OK) return false;
    if (data.generation == generation && ctx.cursor->FreeDwords() >= kDrawPacketWords) return true;
  }
  return false;
}

void WriteDrawPacket(GlContext& ctx, uint32_t drawWord) {
  uint32_t*& out = ctx.cursor->CommandWritePointer;
  *out++ = kDrawPacket;
  *out++ = drawWord;
}

void Put(std::span<uint32_t> words, size_t& at, float value) { words[at++] = std::bit_cast<uint32_t>(value); }

// The targets of the context's draw surface, in the fill set.
void SetTargetWords(GlContext& ctx, LwpStateSet& set) {
  const G4ContextState& state = G4(ctx);
  SetWord(set, lwp_word::kDepthAddress, state.depthBaseAddress);
  SetWord(set, lwp_word::kDepthFormat, state.depthFormat);
  SetWord(set, lwp_word::kColorAddress, state.colorBaseAddress);
  SetWord(set, lwp_word::kColorTargetsTiled, state.colorSurfaceFlag);
  SetWord(set, lwp_word::kColorFormat, state.colorFormat);
  SetWord(set, lwp_word::kColorPitch, state.colorPitch);
  SetWord(set, lwp_word::kColorHeight, state.colorHeight);
  SetWord(set, lwp_word::kMultisampleOn, state.multisampleWords[0]);
  SetWord(set, lwp_word::kMultisampleCount, state.multisampleWords[1]);
  SetWord(set, lwp_word::kMultisampleWord1323, state.multisampleWords[2]);
  SetWord(set, lwp_word::kColorTargets, state.renderTargetCount);
  if (state.renderTargetCount == 2) {
    SetWord(set, lwp_word::kSecondColorAddress, state.colorBaseAddress2);
    SetWord(set, lwp_word::kSecondColorFormat, state.colorFormat2);
  }
}

void SetColorMaskWords(GlContext& ctx, LwpStateSet& set, bool write) {
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  for (uint32_t i = 0; i < mask.size(); ++i) SetWord(set, lwp_word::kColorMask + i, write && mask[i] ? 1 : 0);
}

// The clear's box within the drawable, its far edges kept to what the card addresses.
G4FillRect ClearRect(GlContext& ctx) {
  const Rect box = HwScissorRect(ctx);
  const float limit = kCoordinateLimit;
  return {static_cast<float>(box.left), static_cast<float>(box.top), std::min(static_cast<float>(box.right), limit),
          std::min(static_cast<float>(box.bottom), limit)};
}

// A mode change or a resize may have given the drawable new buffers, and a clear can come before the validation that
// would write their addresses: it takes them from the drawable itself, or it would write where the old ones were.
void TakeDrawSurface(GlContext& ctx) {
  if (ctx.drawable != nullptr && G4(ctx).stateSet != nullptr && G4DrawSurfaceMoved(ctx)) G4UpdateDrawSurface(ctx);
}

void ClearByQuad(GlContext& ctx, GLbitfield mask, bool colour) {
  G4ContextState& state = G4(ctx);
  TakeDrawSurface(ctx);
  if (!state.fill.Complete() || HwScissorRect(ctx).Empty()) return;
  LwpStateSet& set = *state.fill.set;
  SetTargetWords(ctx, set);
  const bool depth = (mask & GL_DEPTH_BUFFER_BIT) && ctx.ancillaryFormat->hasDepth && ctx.depth->writeMask;
  SetWord(set, lwp_word::kDepthTestEnable, depth ? 1 : 0);
  SetWord(set, lwp_word::kDepthWriteEnable, depth ? 1 : 0);
  if ((mask & GL_STENCIL_BUFFER_BIT) && ctx.ancillaryFormat->hasStencil) {
    const StencilState& stencil = *ctx.stencil;
    SetWord(set, lwp_word::kStencilEnable, 1);
    SetWord(set, lwp_word::kStencilReference, static_cast<uint16_t>(stencil.clearValue));
    SetWord(set, lwp_word::kSecondStencilReference, static_cast<uint16_t>(stencil.clearValue));
    SetWord(set, lwp_word::kStencilWriteMask, static_cast<uint16_t>(stencil.writeMask));
    SetWord(set, lwp_word::kSecondStencilWriteMask, static_cast<uint16_t>(stencil.writeMask));
  } else {
    SetWord(set, lwp_word::kStencilEnable, 0);
  }
  SetColorMaskWords(ctx, set, colour && (mask & GL_COLOR_BUFFER_BIT));
  G4DrawFillQuad(ctx, state.fill, ClearRect(ctx));
}

// Where the processor reaches a card address that lies in one of the drawable's buffers, or null.
std::byte* CpuAddressOf(Drawable& drawable, uint32_t address) {
  std::byte* found = nullptr;
  ForEachBuffer(drawable, [&](DrawableBuffer& buffer) {
    const uint64_t end = uint64_t{buffer.gpuAddress} + buffer.blockBytes - buffer.blockOffset;
    if (found == nullptr && buffer.base != nullptr && address >= buffer.gpuAddress && address < end) {
      found = buffer.base + (address - buffer.gpuAddress);
    }
  });
  // The block that keeps the back buffer's picture across a display change is copied to and from as well.
  const BlockReply& saved = drawable.savedBack;
  const uint64_t savedEnd = uint64_t{saved.gpuAddress} + saved.bytes;
  if (found == nullptr && saved.handle != 0 && address >= saved.gpuAddress && address < savedEnd) {
    found = saved.cpuAddress.Get() + (address - saved.gpuAddress);
  }
  return found;
}

}  // namespace

bool G4DrawFillQuad(GlContext& ctx, G4BlitSet& blit, const G4FillRect& rect) {
  const auto depth = static_cast<float>(ctx.depth->clearValue);
  const Color& color = ctx.colorBuffer->clearColor;
  const std::array<std::array<float, 2>, kFillVertices> corners{
      {{rect.left, rect.bottom}, {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}}};
  const bool committed =
      CommitWithVertices(ctx, blit, kFillVertexWords * kFillVertices, kStreamAddressStep, [&](std::span<uint32_t> out) {
        size_t at = 0;
        for (const auto& [x, y] : corners) {
          for (float value : {x, y, depth, 1.0f, color[0], color[1], color[2], color[3]}) Put(out, at, value);
        }
      });
  if (committed) WriteDrawPacket(ctx, DrawWord(kFillVertices, kFanPrimitive));
  return committed;
}

void G4FillBufferRect(GlContext& ctx, DrawableBuffer&, Drawable&, const Rect& rect, uint32_t) {
  G4ContextState& state = G4(ctx);
  TakeDrawSurface(ctx);
  if (!state.fill.Complete() || rect.Empty()) return;
  LwpStateSet& set = *state.fill.set;
  SetTargetWords(ctx, set);
  SetWord(set, lwp_word::kDepthTestEnable, 0);
  SetWord(set, lwp_word::kDepthWriteEnable, 0);
  SetWord(set, lwp_word::kStencilEnable, 0);
  SetColorMaskWords(ctx, set, true);
  G4DrawFillQuad(ctx, state.fill,
                 {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
                  static_cast<float>(rect.bottom)});
}

void G4Clear(GlContext& ctx, GLbitfield mask) { ClearByQuad(ctx, mask, false); }

void G4ClearWithQuad(GlContext& ctx, GLbitfield mask) { ClearByQuad(ctx, mask, true); }

bool G4EmitSurfaceCopy(GlContext& ctx, Drawable&, const SurfaceCopyRequest& request) {
  G4ContextState& state = G4(ctx);
  if (!state.surfaceCopy.Complete() && !G4BuildSurfaceCopyStateSet(state.lwpClient, state.surfaceCopy)) return false;
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  const uint32_t sourceFormat = G4SurfaceTextureFormatCode(source.format);
  const uint32_t destinationFormat = G4ColorFormatCode(destination.format);
  if (sourceFormat == kG4NoColorFormat || destinationFormat == kG4NoColorFormat || source.width <= 0 ||
      source.height <= 0) {
    return false;
  }
  LwpStateSet& set = *state.surfaceCopy.set;
  SetCopySurfaces(set, source, sourceFormat, destination, destinationFormat);

  const Rect& from = source.rect;
  const Rect& to = destination.rect;
  const auto w = static_cast<float>(source.width);
  const auto h = static_cast<float>(source.height);
  const float s0 = static_cast<float>(from.left) / w;
  const float s1 = static_cast<float>(from.right) / w;
  const float t0 = (h - static_cast<float>(from.top)) / h;
  const float t1 = (h - static_cast<float>(from.bottom)) / h;
  const auto x0 = static_cast<float>(to.left);
  const auto x1 = static_cast<float>(to.right);
  const auto y0 = static_cast<float>(to.top);
  const auto y1 = static_cast<float>(to.bottom);
  const std::array<std::array<float, kCopyVertexWords>, kCopyVertices> vertices{
      {{x1, y1, 1.0f, 1.0f, s1, t0}, {x0, y1, 1.0f, 1.0f, s0, t0}, {x0, y0, 1.0f, 1.0f, s0, t1}}};
  const bool committed = CommitWithVertices(ctx, state.surfaceCopy, kCopyVertexWords * kCopyVertices,
                                            kStreamAddressStep, [&](std::span<uint32_t> out) {
                                              size_t at = 0;
                                              for (const auto& vertex : vertices) {
                                                for (float value : vertex) Put(out, at, value);
                                              }
                                            });
  if (committed) WriteDrawPacket(ctx, DrawWord(kCopyVertices, kRectanglePrimitive));
  return committed;
}

bool G4EmitDrawableCopy(GlContext& ctx, const SurfaceCopyRequest& request) {
  G4ContextState& state = G4(ctx);
  if (!state.drawableCopy.Complete()) return false;
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  const uint32_t sourceFormat = G4SurfaceTextureFormatCode(source.format);
  const uint32_t destinationFormat = G4ColorFormatCode(destination.format);
  if (sourceFormat == kG4NoColorFormat || destinationFormat == kG4NoColorFormat || source.width <= 0 ||
      source.height <= 0) {
    return false;
  }
  CommandCursor& cursor = *ctx.cursor;
  constexpr uint32_t kVertexWords = kCopyVertexWords * kCopyVertices;
  // The skip packet with its vertices, then the set's loads, then the draw: all in one buffer.
  if (cursor.FreeDwords() < 1 + kVertexWords + kCommitRoom + kDrawPacketWords) KifFlushCommandBuffer(ctx);
  if (cursor.FreeDwords() < 1 + kVertexWords + kCommitRoom + kDrawPacketWords) return false;
  state.lastDrawableCopyWord = static_cast<uint32_t>(cursor.CommandWritePointer - cursor.CommandBufferStart);

  LwpStateSet& set = *state.drawableCopy.set;
  SetCopySurfaces(set, source, sourceFormat, destination, destinationFormat);
  SetWord(set, lwp_word::kSurfaceFormat, sourceFormat);
  SetWord(set, lwp_word::kSurfaceSamples, std::max(ctx.drawable != nullptr ? ctx.drawable->supersample.samples : 1, 1));

  const Rect& from = source.rect;
  const Rect& to = destination.rect;
  const auto w = static_cast<float>(source.width);
  const auto h = static_cast<float>(source.height);
  const std::array<std::array<float, kCopyVertexWords>, kCopyVertices> vertices{{
      {static_cast<float>(to.right), static_cast<float>(to.bottom), 1.0f, 1.0f, static_cast<float>(from.right) / w,
       static_cast<float>(from.bottom) / h},
      {static_cast<float>(to.left), static_cast<float>(to.bottom), 1.0f, 1.0f, static_cast<float>(from.left) / w,
       static_cast<float>(from.bottom) / h},
      {static_cast<float>(to.left), static_cast<float>(to.top), 1.0f, 1.0f, static_cast<float>(from.left) / w,
       static_cast<float>(from.top) / h},
  }};
  uint32_t*& out = cursor.CommandWritePointer;
  *out++ = kSkipEighteenWords;
  const uint32_t address = ctx.commands->CommandBufferGpuAddress +
                           static_cast<uint32_t>((out - cursor.CommandBufferStart) * sizeof(uint32_t));
  for (const auto& vertex : vertices) {
    for (float value : vertex) *out++ = std::bit_cast<uint32_t>(value);
  }
  SetWord(set, lwp_word::Stream(0) + lwp_stream_word::kAddress, address);
  SetWord(set, lwp_word::Stream(1) + lwp_stream_word::kAddress, address + kStreamAddressStep);
  state.currentStateSet = &set;
  {
    // The library's caches are the device's, as for the other blits: the commit holds the hardware lock, and a set
    // that the library refuses draws nothing.
    const HardwareLock lock;
    if (state.lwpClient.library->LwpEmitStateSet(state.lwpClient.handle, &set) != LWP_OK) return false;
  }
  if (cursor.FreeDwords() < kDrawPacketWords) return false;
  WriteDrawPacket(ctx, DrawWord(kCopyVertices, kRectanglePrimitive));
  return true;
}

namespace {

// At most this many colour buffers are drawn at once: both halves of both eyes.
constexpr size_t kColorTargetSlots = 4;

// The colour target of a rectangle: the context's own, or one buffer of the drawable's.
struct RectTarget {
  uint32_t address, tiled, format, pitch, height;
};

// GL takes any zoom; a copy's rectangle takes one that reaches no further than this from the window's corner, and a
// copy that reaches further is the processor's.
constexpr double kZoomReach = 1 << 16;

bool WithinReach(const ImageDescriptor& request) {
  return ZoomAxis::Columns(request).EndsWithin(kWindowOrigin, kZoomReach) &&
         ZoomAxis::Rows(request).EndsWithin(kWindowOrigin, kZoomReach);
}

RectTarget ContextTarget(const G4ContextState& state) {
  return {state.colorBaseAddress, state.colorSurfaceFlag, state.colorFormat, state.colorPitch, state.colorHeight};
}

RectTarget BufferTarget(const DrawableBuffer& buffer) {
  return {G4DrawableAddress(buffer), buffer.tiling != 0 ? 1u : 0u, G4ColorFormatCode(buffer.format),
          static_cast<uint32_t>(buffer.pitchPixels), static_cast<uint32_t>(buffer.height)};
}

bool DrawRectInto(GlContext& ctx, ImageDescriptor& request, const SurfaceDescription& source, int width, int height,
                  const RectTarget& into) {
  G4ContextState& state = G4(ctx);
  if (!state.rect.Complete() && !G4BuildRectStateSet(state.lwpClient, state.rect)) return false;
  const uint32_t sourceFormat = G4SurfaceTextureFormatCode(source.format);
  if (sourceFormat == kG4NoColorFormat || into.format == kG4NoColorFormat || source.width <= 0 || source.height <= 0)
    return false;
  LwpStateSet& set = *state.rect.set;
  SetSourceUnit(set, source, sourceFormat);
  SetWord(set, lwp_word::kColorAddress, into.address);
  SetWord(set, lwp_word::kColorTargetsTiled, into.tiled);
  SetWord(set, lwp_word::kColorFormat, into.format);
  SetWord(set, lwp_word::kColorPitch, into.pitch);
  SetWord(set, lwp_word::kColorHeight, into.height);

  const Rect& from = source.rect;
  const auto sourceWidth = static_cast<float>(source.width);
  const auto sourceHeight = static_cast<float>(source.height);
  const float s0 = static_cast<float>(from.left) / sourceWidth;
  const float s1 = static_cast<float>(from.right) / sourceWidth;
  const float tb = (sourceHeight - static_cast<float>(from.bottom)) / sourceHeight;
  const float tt = (sourceHeight - static_cast<float>(from.top)) / sourceHeight;
  // The rectangle covers the device pixels whose centres the zoomed image covers, whichever way the zoom turns it,
  // with the edges at which the software pipeline's copies begin and end.
  const ZoomAxis columns{request.rasterX, request.zoomX, width};
  const ZoomAxis rows{request.rasterY, request.zoomY, height};
  const auto edge = [](const ZoomAxis& axis, int32_t pixel) {
    return static_cast<float>(axis.Edge(pixel) - kWindowOrigin);
  };
  const float xa = edge(columns, 0);
  const float ya = edge(rows, 0);
  const float xb = edge(columns, width);
  const float yb = edge(rows, height);
  const float z = std::clamp(ctx.raster->RasterVertex.win[2] / ctx.limits->depthMaximum, 0.0f, 1.0f);
  constexpr uint32_t kRectVertexWords = 5;
  const std::array<std::array<float, kRectVertexWords>, kCopyVertices> vertices{
      {{xa, yb, z, s0, tb}, {xb, yb, z, s1, tb}, {xb, ya, z, s1, tt}}};
  constexpr uint32_t kRectSecondStream = 12;
  const bool committed = CommitWithVertices(ctx, state.rect, kRectVertexWords * kCopyVertices, kRectSecondStream,
                                            [&](std::span<uint32_t> out) {
                                              size_t at = 0;
                                              for (const auto& vertex : vertices) {
                                                for (float value : vertex) Put(out, at, value);
                                              }
                                            });
  if (committed) WriteDrawPacket(ctx, DrawWord(kCopyVertices, kRectanglePrimitive));
  return committed;
}

}  // namespace

bool G4DrawTexturedRect(GlContext& ctx, ImageDescriptor& request, const SurfaceDescription& source, int width,
                        int height, int, int) {
  return DrawRectInto(ctx, request, source, width, height, ContextTarget(G4(ctx)));
}

// The rectangle set draws with none of the fragment operations, its pixel program samples the copy's source in place
// of the units' textures, and the card counts none of its pixels: a copy that would need one of them, or that a query
// or the occlusion test counts, is the processor's.
bool G4CopyPixels(GlContext& ctx, ImageDescriptor& request) {
  const FragmentEnables& fragmentEnables = *ctx.fragmentEnables;
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  const bool textured = std::ranges::any_of(ctx.unitTextures->unitTexture, std::identity{});
  const bool plainCopy =
      !textured && !fragmentEnables.Has(FragmentEnable::kBlend) && !fragmentEnables.Has(FragmentEnable::kAlphaTest) &&
      !fragmentEnables.Has(FragmentEnable::kDepthTest) && !fragmentEnables.Has(FragmentEnable::kStencilTest) &&
      !ctx.fogEnables->Has(FogEnable::kFog) && !fragmentEnables.Has(FragmentEnable::kScissorTest) &&
      !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading) &&
      (!fragmentEnables.Has(FragmentEnable::kColorLogicOp) || ctx.colorBuffer->logicOp == GL_COPY) && mask[0] &&
      mask[1] && mask[2] && mask[3];
  Drawable& drawable = *ctx.drawable;
  const SwColorBufferRecord* read = ctx.surfaces->ReadSurface;
  if (!plainCopy || G4CountsPixels(ctx) || request.destination.format != GL_RGBA ||
      ctx.rasterPathSettings->forceSoftware || read == nullptr || read->buffer == nullptr ||
      !read->buffer->inVideoMemory || (ctx.surfaces->ReadSurfaceBit & ~drawable.validBuffers) != 0 ||
      request.width <= 0 || request.height <= 0 || !WithinReach(request)) {
    return false;
  }
  std::array<const DrawableBuffer*, kColorTargetSlots> targets{};
  const size_t targetCount = HwDrawnColorBuffers(ctx, targets);
  if (targetCount == 0) return false;
  SurfaceDescription source = IcdDescribeBuffer(drawable, *read->buffer);
  // The rectangle below is the window's: a read buffer that is a region of the screen's surface is copied by the
  // processor, which reaches the window's pixels in it.
  if (source.screenAddressed) return false;
  // The request's rows count down from the top of the drawable, the last row read first; the surface copy counts its
  // source's rows up from the bottom, so the rectangle is turned into those rows to land the right way up.
  const auto left = static_cast<int32_t>(request.readX - kWindowOrigin);
  const auto below = static_cast<int32_t>(request.readY - kWindowOrigin) + 1;
  source.rect = {left, source.height - below, left + request.width, source.height - below + request.height};

  // The copy goes through a surface of its own, so that what it draws cannot be read again.
  TemporarySurface temporary;
  temporary.width = request.width;
  temporary.height = request.height;
  temporary.format = kSurfaceArgb8888;
  temporary.glFormat = source.glFormat;
  temporary.glType = source.glType;
  if (!KifAllocTemporarySurface(*ctx.device, temporary)) return false;
  SurfaceDescription staged = temporary;
  staged.rect = {0, 0, request.width, request.height};
  const SurfaceCopyRequest copy{source, staged};
  bool drawn = G4EmitSurfaceCopy(ctx, drawable, copy);
  KifFlushCommandBuffer(ctx);
  // Each buffer drawn is a rectangle of its own.
  for (size_t i = 0; drawn && i < targetCount; ++i) {
    drawn = DrawRectInto(ctx, request, staged, request.width, request.height, BufferTarget(*targets[i]));
  }
  KifFlushCommandBuffer(ctx);
  KifFreeTemporarySurface(*ctx.device, temporary, ctx.commands->LastSubmitTimestamp);
  return drawn;
}

// Pixels go one for one: a request that stretches is left to the caller's other road.
namespace {

// Where each channel of a colour layout lies in its pixel; a channel of no bits reads as full.
struct ChannelField {
  uint32_t bits, shift;
};
struct ColourLayout {
  uint32_t format;
  std::array<ChannelField, 4> channels;  // alpha, red, green, blue
};
constexpr std::array<ColourLayout, 5> kColourLayouts{{
    {kSurfaceArgb8888, {{{8, 24}, {8, 16}, {8, 8}, {8, 0}}}},
    {kSurfaceRgb565, {{{0, 0}, {5, 11}, {6, 5}, {5, 0}}}},
    {kSurfaceArgb1555, {{{1, 15}, {5, 10}, {5, 5}, {5, 0}}}},
    {kSurfaceArgb4444, {{{4, 12}, {4, 8}, {4, 4}, {4, 0}}}},
    {kSurfaceRgb332, {{{0, 0}, {3, 5}, {3, 2}, {2, 0}}}},
}};

const ColourLayout* ColourLayoutOf(uint32_t format) {
  const auto* row = std::ranges::find(kColourLayouts, format, &ColourLayout::format);
  return row == kColourLayouts.end() ? nullptr : row;
}

uint32_t LoadPixel(const std::byte* at, uint32_t bytes) {
  uint32_t value = 0;
  std::memcpy(&value, at, std::min<uint32_t>(bytes, sizeof value));
  return value;
}

// A pixel of one colour layout in another: each channel scaled to the other's width.
void ConvertColour(const std::byte* source, const ColourLayout& from, uint32_t sourceBytes, std::byte* destination,
                   const ColourLayout& to, uint32_t destinationBytes) {
  const uint32_t in = LoadPixel(source, sourceBytes);
  uint32_t out = 0;
  for (size_t c = 0; c < from.channels.size(); ++c) {
    const auto [inBits, inShift] = from.channels[c];
    const auto [outBits, outShift] = to.channels[c];
    const uint32_t inMask = LowBits(inBits), outMask = LowBits(outBits);
    const uint32_t value = inBits == 0 ? 255 : (in >> inShift & inMask) * 255 / inMask;
    out |= (value * outMask + 127) / 255 << outShift;
  }
  std::memcpy(destination, &out, std::min<uint32_t>(destinationBytes, sizeof out));
}

}  // namespace

bool G4CopyDrawableRect(Drawable& drawable, const SurfaceCopyRequest& request) {
  // Samples are resolved by the card's drawable copy, through the set of the context that draws into the drawable.
  if ((request.flags & kCopyResolve) != 0) {
    GlContext* ctx = CurrentContextOrNull();
    if (ctx == nullptr || ctx->drawable != &drawable) return false;
    KifFlushCommandBuffer(*ctx);
    if (!G4EmitDrawableCopy(*ctx, request)) return false;
    KifFlushCommandBuffer(*ctx);
    return true;
  }
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  // A wider pixel of another colour layout is no set of samples of a narrower one (a 32-bit back buffer shown in a
  // 16-bit mode): its channels are converted.
  const ColourLayout* sourceLayout = ColourLayoutOf(source.format);
  const ColourLayout* destinationLayout = ColourLayoutOf(destination.format);
  const bool convertsColours =
      sourceLayout != nullptr && destinationLayout != nullptr && source.format != destination.format;
  const Rect& from = source.rect;
  const Rect& to = destination.rect;
  const uint32_t sourceBytes = G4SurfaceBytesPerPixel(source.format);
  const uint32_t destinationBytes = G4SurfaceBytesPerPixel(destination.format);
  std::byte* const sourceBase = CpuAddressOf(drawable, source.address);
  std::byte* const destinationBase = CpuAddressOf(drawable, destination.address);
  if (sourceBytes == 0 || destinationBytes == 0 || sourceBase == nullptr || destinationBase == nullptr ||
      from.Width() != to.Width() || from.Height() != to.Height() || from.left < 0 || from.top < 0 || to.left < 0 ||
      to.top < 0) {
    return false;
  }
  const G4AddressState in = G4InitAddressState(kG4MemoryPipes, static_cast<int32_t>(sourceBytes * kG4PixelsPerTile),
                                               static_cast<uint32_t>(source.pitchPixels),
                                               static_cast<uint32_t>(source.height), source.tiling != 0 ? 1 : 0, 0);
  const G4AddressState out = G4InitAddressState(
      kG4MemoryPipes, static_cast<int32_t>(destinationBytes * kG4PixelsPerTile),
      static_cast<uint32_t>(destination.pitchPixels), static_cast<uint32_t>(destination.height), 0, 0);
  // A surface that the card could not address is worth a line in the log; the processor copies it all the same.
  for (const G4AddressState* state : {&in, &out}) {
    if (const char* fault = G4CheckAddressState(state)) IcdLogError(fault);
  }
  for (int32_t y = 0; y < from.Height(); ++y) {
    for (int32_t x = 0; x < from.Width(); ++x) {
      const uint64_t read =
          G4GetSurfaceAddress(static_cast<uint32_t>(from.left + x), static_cast<uint32_t>(from.top + y), in);
      const uint64_t write =
          G4GetSurfaceAddress(static_cast<uint32_t>(to.left + x), static_cast<uint32_t>(to.top + y), out);
      if (convertsColours) {
        ConvertColour(sourceBase + read, *sourceLayout, sourceBytes, destinationBase + write, *destinationLayout,
                      destinationBytes);
      } else {
        G4ConvertPixel(sourceBase + read, sourceBytes, destinationBase + write, destinationBytes);
      }
    }
  }
  return true;
}

}  // namespace zrv::gl
