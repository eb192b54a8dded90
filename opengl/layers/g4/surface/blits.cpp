#include "opengl/layers/g4/surface/blits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>

#include "opengl/base/surface_description.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/state/surface_hooks.h"
#include "opengl/layers/g4/surface/blit_sets.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/layer_procs.h"

namespace zrv::gl {
namespace {

using namespace g4;

constexpr uint32_t kFanPrimitive = kPrimitiveCodes[GL_TRIANGLE_FAN];
constexpr uint32_t kFillVertexWords = 8;
constexpr uint32_t kFillVertices = 4;
constexpr uint32_t kCopyVertexWords = 6;
constexpr uint32_t kStreamAddressStep = 16;  // From a vertex's position to its second attribute.

void SetWord(LwpStateSet& set, uint32_t word, uint32_t value) { G4SetStateWord(set, word, value); }

// A copy samples the source through unit 0 and writes the destination as the colour surface.
void SetCopySurfaces(LwpStateSet& set, const SurfaceDescription& source, uint32_t sourceFormat,
                     const SurfaceDescription& destination, uint32_t destinationFormat) {
  G4SetBlitSource(set, source, sourceFormat);
  G4SetBlitTarget(set, {destination.address, 0, destinationFormat, static_cast<uint32_t>(destination.pitchPixels),
                        static_cast<uint32_t>(destination.height)});
}

struct CopyFormats {
  uint32_t source;       // A texture format code.
  uint32_t destination;  // A colour format code.
};

// The codes of a copy's two surfaces; none where either surface has none or the source is empty.
std::optional<CopyFormats> CopyFormatsOf(const SurfaceCopyRequest& request) {
  const uint32_t source = G4SurfaceTextureFormatCode(request.source.format);
  const uint32_t destination = G4ColorFormatCode(request.destination.format);
  if (source == kG4NoColorFormat || destination == kG4NoColorFormat || request.source.width <= 0 ||
      request.source.height <= 0) {
    return std::nullopt;
  }
  return CopyFormats{source, destination};
}

// Writes the vertices into the command stream behind the packet that the card skips, and gives their device address.
uint32_t WriteSkippedVertices(GlContext& ctx,
                              std::span<const float, kCopyVertexWords * kBlitRectangleCorners> vertices) {
  CommandCursor& cursor = *ctx.cursor;
  uint32_t*& out = cursor.CommandWritePointer;
  *out++ = kSkipEighteenWords;
  const uint32_t address = ctx.commands->CommandBufferGpuAddress +
                           static_cast<uint32_t>((out - cursor.CommandBufferStart) * sizeof(uint32_t));
  out = std::ranges::transform(vertices, out, [](float value) { return std::bit_cast<uint32_t>(value); }).out;
  return address;
}

}  // namespace

void G4SetBlitTarget(LwpStateSet& set, const G4BlitTarget& target) {
  SetWord(set, lwp_word::kColorAddress, target.address);
  SetWord(set, lwp_word::kColorTargetsTiled, target.tiled);
  SetWord(set, lwp_word::kColorFormat, target.format);
  SetWord(set, lwp_word::kColorPitch, target.pitch);
  SetWord(set, lwp_word::kColorHeight, target.height);
}

// A blit samples its source through unit 0.
void G4SetBlitSource(LwpStateSet& set, const SurfaceDescription& source, uint32_t sourceFormat) {
  const uint32_t unit = lwp_word::TextureUnit(0);
  SetWord(set, unit + lwp_unit_word::kTiled, source.tiling != 0 ? 1 : 0);
  SetWord(set, unit + lwp_unit_word::kAddress, source.address);
  SetWord(set, unit + lwp_unit_word::kPitch, static_cast<uint32_t>(source.pitchBytes));
  SetWord(set, unit + lwp_unit_word::kWidth, static_cast<uint32_t>(source.width));
  SetWord(set, unit + lwp_unit_word::kHeight, static_cast<uint32_t>(source.height));
  SetWord(set, unit + lwp_unit_word::kFormat, sourceFormat);
}

// A commit that had to flush left the vertices in a buffer that is gone: it all happens once more, in the fresh
// buffer, where the room is there. The library's caches are the device's, which other contexts commit into too, so the
// commit holds the hardware lock; a thread that cannot attach to the lock commits without it, as validation reads the
// shared programs then. A set that the library refuses draws nothing.
bool G4CommitBlitVertices(GlContext& ctx, G4BlitSet& blit, std::span<const float> vertices,
                          uint32_t secondStreamOffset) {
  G4ContextState& state = G4(ctx);
  DataStreamState& data = *state.data;
  const auto dataWords = static_cast<uint32_t>(vertices.size());
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint32_t address = ctx.layer->ReserveCommandSpace(ctx, kStateSetCommitRoom + kDrawPacketWords, dataWords);
    if (address == 0) return false;
    const uint32_t generation = data.generation;
    data.current->write = std::ranges::transform(vertices, data.current->write, [](float value) {
                            return std::bit_cast<uint32_t>(value);
                          }).out;
    SetWord(*blit.set, lwp_word::Stream(0) + lwp_stream_word::kAddress, address);
    SetWord(*blit.set, lwp_word::Stream(1) + lwp_stream_word::kAddress, address + secondStreamOffset);
    state.currentStateSet = blit.set;
    const HardwareLock lock;
    if (state.lwpClient.library->LwpEmitStateSet(state.lwpClient.handle, blit.set) != LWP_OK) return false;
    if (data.generation == generation && ctx.cursor->FreeDwords() >= kDrawPacketWords) return true;
  }
  return false;
}

void G4WriteDrawPacket(GlContext& ctx, uint32_t drawWord) {
  uint32_t*& out = ctx.cursor->CommandWritePointer;
  *out++ = kDrawPacket;
  *out++ = drawWord;
}

bool G4DrawFillQuad(GlContext& ctx, G4BlitSet& blit, const G4FillRect& rect) {
  const auto depth = static_cast<float>(ctx.depth->clearValue);
  const Color& color = ctx.colorBuffer->clearColor;
  const std::array<std::array<float, 2>, kFillVertices> corners{
      {{rect.left, rect.bottom}, {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}}};
  std::array<float, kFillVertexWords * kFillVertices> vertices{};
  auto at = vertices.begin();
  for (const auto& [x, y] : corners) {
    const std::array<float, kFillVertexWords> vertex{x, y, depth, 1.0f, color[0], color[1], color[2], color[3]};
    at = std::ranges::copy(vertex, at).out;
  }
  const bool committed = G4CommitBlitVertices(ctx, blit, vertices, kStreamAddressStep);
  if (committed) G4WriteDrawPacket(ctx, DrawWord(kFillVertices, kFanPrimitive));
  return committed;
}

bool G4EmitSurfaceCopy(GlContext& ctx, Drawable&, const SurfaceCopyRequest& request) {
  G4ContextState& state = G4(ctx);
  if (!state.surfaceCopy.Complete() && !G4BuildSurfaceCopyStateSet(state.lwpClient, state.surfaceCopy)) return false;
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  const std::optional<CopyFormats> formats = CopyFormatsOf(request);
  if (!formats) return false;
  LwpStateSet& set = *state.surfaceCopy.set;
  SetCopySurfaces(set, source, formats->source, destination, formats->destination);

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
  const std::array<float, kCopyVertexWords * kBlitRectangleCorners> vertices{
      x1, y1, 1.0f, 1.0f, s1, t0, x0, y1, 1.0f, 1.0f, s0, t0, x0, y0, 1.0f, 1.0f, s0, t1};
  const bool committed = G4CommitBlitVertices(ctx, state.surfaceCopy, vertices, kStreamAddressStep);
  if (committed) G4WriteDrawPacket(ctx, DrawWord(kBlitRectangleCorners, kRectanglePrimitive));
  return committed;
}

bool G4EmitDrawableCopy(GlContext& ctx, const SurfaceCopyRequest& request) {
  G4ContextState& state = G4(ctx);
  if (!state.drawableCopy.Complete()) return false;
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  const std::optional<CopyFormats> formats = CopyFormatsOf(request);
  if (!formats) return false;
  CommandCursor& cursor = *ctx.cursor;
  constexpr uint32_t kVertexWords = kCopyVertexWords * kBlitRectangleCorners;
  // The skip packet with its vertices, then the set's loads, then the draw: all in one buffer.
  if (cursor.FreeDwords() < 1 + kVertexWords + kStateSetCommitRoom + kDrawPacketWords) KifFlushCommandBuffer(ctx);
  if (cursor.FreeDwords() < 1 + kVertexWords + kStateSetCommitRoom + kDrawPacketWords) return false;
  state.lastDrawableCopyWord = static_cast<uint32_t>(cursor.CommandWritePointer - cursor.CommandBufferStart);

  LwpStateSet& set = *state.drawableCopy.set;
  SetCopySurfaces(set, source, formats->source, destination, formats->destination);
  SetWord(set, lwp_word::kSurfaceFormat, formats->source);
  SetWord(set, lwp_word::kSurfaceSamples, std::max(ctx.drawable != nullptr ? ctx.drawable->supersample.samples : 1, 1));

  const Rect& from = source.rect;
  const Rect& to = destination.rect;
  const auto w = static_cast<float>(source.width);
  const auto h = static_cast<float>(source.height);
  const auto x0 = static_cast<float>(to.left);
  const auto x1 = static_cast<float>(to.right);
  const auto y0 = static_cast<float>(to.top);
  const auto y1 = static_cast<float>(to.bottom);
  const float s0 = static_cast<float>(from.left) / w;
  const float s1 = static_cast<float>(from.right) / w;
  const float t0 = static_cast<float>(from.top) / h;
  const float t1 = static_cast<float>(from.bottom) / h;
  const std::array<float, kCopyVertexWords * kBlitRectangleCorners> vertices{
      x1, y1, 1.0f, 1.0f, s1, t1, x0, y1, 1.0f, 1.0f, s0, t1, x0, y0, 1.0f, 1.0f, s0, t0};
  const uint32_t address = WriteSkippedVertices(ctx, vertices);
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
  G4WriteDrawPacket(ctx, DrawWord(kBlitRectangleCorners, kRectanglePrimitive));
  return true;
}

}  // namespace zrv::gl
