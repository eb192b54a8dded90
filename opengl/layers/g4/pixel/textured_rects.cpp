#include "opengl/layers/g4/pixel/textured_rects.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <functional>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/surface_description.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/state/surface_hooks.h"
#include "opengl/layers/g4/surface/blit_sets.h"
#include "opengl/layers/g4/surface/blits.h"
#include "opengl/layers/g4/validate/validate.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/current_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/rect/zoom.h"
#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {
namespace {

using namespace g4;

// At most this many colour buffers are drawn at once: both halves of both eyes.
constexpr size_t kColorTargetSlots = 4;

// GL takes any zoom; a copy's rectangle takes one that reaches no further than this from the window's corner, and a
// copy that reaches further is the processor's.
constexpr double kZoomReach = 1 << 16;

bool WithinReach(const ImageDescriptor& request) {
  return ZoomAxis::Columns(request).EndsWithin(kWindowOrigin, kZoomReach) &&
         ZoomAxis::Rows(request).EndsWithin(kWindowOrigin, kZoomReach);
}

G4BlitTarget ContextTarget(const G4ContextState& state) {
  return {state.colorBaseAddress, state.colorSurfaceFlag, state.colorFormat, state.colorPitch, state.colorHeight};
}

G4BlitTarget BufferTarget(const DrawableBuffer& buffer) {
  return {G4DrawableAddress(buffer), buffer.tiling != 0 ? 1u : 0u, G4ColorFormatCode(buffer.format),
          static_cast<uint32_t>(buffer.pitchPixels), static_cast<uint32_t>(buffer.height)};
}

bool DrawRectInto(GlContext& ctx, ImageDescriptor& request, const SurfaceDescription& source, int width, int height,
                  const G4BlitTarget& into) {
  G4ContextState& state = G4(ctx);
  if (!state.rect.Complete() && !G4BuildRectStateSet(state.lwpClient, state.rect)) return false;
  const uint32_t sourceFormat = G4SurfaceTextureFormatCode(source.format);
  if (sourceFormat == kG4NoColorFormat || into.format == kG4NoColorFormat || source.width <= 0 || source.height <= 0)
    return false;
  LwpStateSet& set = *state.rect.set;
  G4SetBlitSource(set, source, sourceFormat);
  G4SetBlitTarget(set, into);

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
  // Three corners of the rectangle, each its place and its place in the source.
  const std::array<float, 15> vertices{xa, yb, z, s0, tb, xb, yb, z, s1, tb, xb, ya, z, s1, tt};
  constexpr uint32_t kRectSecondStream = 12;
  const bool committed = G4CommitBlitVertices(ctx, state.rect, vertices, kRectSecondStream);
  if (committed) G4WriteDrawPacket(ctx, DrawWord(kBlitRectangleCorners, kRectanglePrimitive));
  return committed;
}

}  // namespace

bool G4DrawTexturedRect(GlContext& ctx, ImageDescriptor& request, const SurfaceDescription& source, int width,
                        int height, int, int) {
  return DrawRectInto(ctx, request, source, width, height, ContextTarget(G4(ctx)));
}

namespace {

// The rectangle set draws with none of the fragment operations, and its pixel program samples the copy's source in
// place of the units' textures.
bool PlainCopy(const GlContext& ctx) {
  const FragmentEnables& fragmentEnables = *ctx.fragmentEnables;
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  const bool textured = std::ranges::any_of(ctx.unitTextures->unitTexture, std::identity{});
  return !textured && !fragmentEnables.Has(FragmentEnable::kBlend) &&
         !fragmentEnables.Has(FragmentEnable::kAlphaTest) && !fragmentEnables.Has(FragmentEnable::kDepthTest) &&
         !fragmentEnables.Has(FragmentEnable::kStencilTest) && !ctx.fogEnables->Has(FogEnable::kFog) &&
         !fragmentEnables.Has(FragmentEnable::kScissorTest) &&
         !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading) &&
         (!fragmentEnables.Has(FragmentEnable::kColorLogicOp) || ctx.colorBuffer->logicOp == GL_COPY) && mask[0] &&
         mask[1] && mask[2] && mask[3];
}

// The card counts none of its pixels, so a copy that a query or the occlusion test counts is the processor's, as is
// one from a read buffer that is not in video memory.
bool CardCopies(GlContext& ctx, const ImageDescriptor& request) {
  const SwColorBufferRecord* read = ctx.surfaces->ReadSurface;
  return PlainCopy(ctx) && !G4CountsPixels(ctx) && request.destination.format == GL_RGBA &&
         !ctx.rasterPathSettings->forceSoftware && read != nullptr && read->buffer != nullptr &&
         read->buffer->inVideoMemory && (ctx.surfaces->ReadSurfaceBit & ~ctx.drawable->validBuffers) == 0 &&
         request.width > 0 && request.height > 0 && WithinReach(request);
}

}  // namespace

// False, leaving the copy to the processor, for everything that the card's copy would not do as GL asks.
bool G4CopyPixels(GlContext& ctx, ImageDescriptor& request) {
  if (!CardCopies(ctx, request)) return false;
  Drawable& drawable = *ctx.drawable;
  std::array<const DrawableBuffer*, kColorTargetSlots> targets{};
  const size_t targetCount = HwDrawnColorBuffers(ctx, targets);
  if (targetCount == 0) return false;
  SurfaceDescription source = IcdDescribeBuffer(drawable, *ctx.surfaces->ReadSurface->buffer);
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

}  // namespace zrv::gl
