/*
 * Gives a context and a drawable their third-generation layer, and submits command buffers through
 * the direct ring. G3AttachContext builds the layer's records, installs its procedures and starts
 * the state as pending, so that the first draws send it; G3DestroyContext undoes this. For a
 * submission, G3MemoryBlitCallback reserves ring space, writes the runs and the stamps, then moves
 * the write pointer; the small writers above it each add one part of that sequence.
 * G3EmitPerDrawState sends again the state that an earlier buffer cannot be relied on to have left
 * in the engine.
 */
#include "opengl/layers/g3/state/attach.h"

#include <ioaccess.h>

#include <algorithm>
#include <atomic>
#include <span>

#include "opengl/base/call_if_set.h"
#include "opengl/base/draw_buffer_counts.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/program_limits.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/array_streams.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/pixel/pixel_maps.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/layers/g3/programs/vertex_upload.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/clip_planes.h"
#include "opengl/layers/g3/state/init.h"
#include "opengl/layers/g3/surface/buffers.h"
#include "opengl/layers/g3/surface/pbuffer_layout.h"
#include "opengl/layers/g3/surface/tiling.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/texture/tex_upload.h"
#include "opengl/layers/g3/texture/tex_words.h"
#include "opengl/layers/g3/texture/texture_copies.h"
#include "opengl/layers/g3/validate/install.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/validate/slots.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/layers/g3/vetch/vetch_state.h"
#include "opengl/services/drawable_services.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/current_state.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/material_record.h"
#include "opengl/state/path_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/program_state.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

using namespace g3;

// A texture's words of this layer, behind its generic record.
constexpr size_t kTextureDataBytes = 180;

constexpr uint32_t kLargestDataBuffer = 256 * 1024;
constexpr int32_t kAliasedLineWidthAtAttach = 63;
constexpr uint32_t kDrawBuffers = 4;
// What the fixed-function programs that the generator makes for this engine may use of its constants.
constexpr uint32_t kFixedFunctionLayerValue = 72;

// The ring words of one submission, counted before they are written.
constexpr uint32_t kUnclippedRingWords = 27;
// The last term is 12 words for each group of four slots, rounded up to whole groups. Five
// rectangles make (5 + 3) / 4 = 2 groups, so 17 + 35 + 24 = 76 words are reserved. Any packet
// added to the clipped path has to be counted here as well.
constexpr uint32_t ClippedRingWords(uint32_t rects) { return 17 + 7 * rects + 12 * ((rects + 3) / 4); }

// Packs one corner, given relative to the drawing origin, into a clip-rectangle word.
uint32_t PackClipCorner(int32_t x, int32_t y) {
  using namespace clip_rects;
  // Clamping comes before the cast: a corner left of or above the origin is negative, and as an
  // unsigned value it would spill over the neighbouring field. A corner at -5 becomes 0, and one
  // past kMax becomes kMax.
  const auto field = [](int32_t value) { return static_cast<uint32_t>(std::clamp<int32_t>(value, 0, X::kMax)); };
  return (X::Encode(field(x)) | Y::Encode(field(y))) + kBias;
}

// Turns the clip rectangles off and opens the scissor window fully. An unclipped submission begins
// with this, and both kinds end with it, so the rectangles of one window do not cut what the ring
// runs next.
void WriteClipReset(PacketWriter& out) {
  out.Write(clip_rects::kMask, clip_rects::kNone);
  out.Command(kClipWindow, uint32_t{0}, kWholeScissorWindow);
}

// The host cache is flushed before the run, so that the engine fetches the words the processor has
// just written. The colour-cache write follows the run and belongs to it: with several groups of
// rectangles the whole sequence is repeated for each.
void WriteBufferRun(PacketWriter& out, const DirectRingRequest& request) {
  out.Write(host_cache::kRegister, host_cache::kFlushAll);
  out.Write(indirect_buffer::kRun, request.gpuAddress, request.dwords);
  out.Write(color_cache::kRegister, color_cache::kIdle);
}

// Every group of four clip rectangles fills all four slots; a short last group repeats its last rectangle.
void WriteClippedRuns(PacketWriter& out, const DirectRingRequest& request, std::span<const ClipRectangle> rects) {
  static constexpr ClipRectangle kEmpty{};
  // A fully covered window has no rectangles, yet its buffer must still run, because later buffers
  // may count on the state it loads. One empty rectangle takes the loop through a single group.
  if (rects.empty()) rects = {&kEmpty, 1};
  out.Write(clip_rects::kMask, clip_rects::kInside);
  for (size_t first = 0; first < rects.size(); first += clip_rects::kSlots) {
    for (uint32_t slot = 0; slot < clip_rects::kSlots; ++slot) {
      // With five rectangles the second group starts at index 4, and the minimum gives index 4 for
      // all four slots. No slot keeps a rectangle of the previous group, which would draw that
      // area twice.
      const ClipRectangle& rect = rects[std::min(first + slot, rects.size() - 1)];
      // The comparison is by address, so only the rectangle supplied above counts as empty, not
      // one of the window's own that happens to hold zeros.
      const bool empty = &rect == &kEmpty;
      const uint32_t topLeft = PackClipCorner(rect.left - request.originX, rect.top - request.originY);
      // The engine's lower right corner is inclusive while a rectangle's right and bottom are
      // exclusive, hence the -1: a right edge of 100 with the origin at 20 gives 79.
      const uint32_t bottomRight =
          empty ? PackClipCorner(0, 0)
                : PackClipCorner(rect.right - request.originX - 1, rect.bottom - request.originY - 1);
      out.Write(Register{clip_rects::kFirst.index + 2 * slot}, topLeft, bottomRight);
    }
    WriteBufferRun(out, request);
  }
}

// Low half first: stamp 0x100000002 gives the words 2 and 1.
std::array<uint32_t, 2> StampWords(Timestamp stamp) {
  return {static_cast<uint32_t>(stamp), static_cast<uint32_t>(stamp >> 32)};
}

}  // namespace

size_t G3GetContextSize() { return sizeof(G3ContextState); }

size_t G3GetTextureDataSize() { return kTextureDataBytes; }

// Drops what can be made again while the context lives on. The patch list is only reset, and its
// storage from attach stays for the next buffer.
void G3DiscardCaches(GlContext& ctx) {
  G3ReleaseValidationRecords(ctx);
  Hw(ctx).patches->Reset();
  CallIfSet(ctx.layerLists->VetchDiscardRecordings, ctx);
}

// The recordings, the shader cache and the pixel-map surface are released while the layer's record
// still exists, since DestroyLayerState ends the record they are reached through.
void G3DestroyContext(GlContext& ctx) {
  CallIfSet(ctx.layerLists->VetchDiscardRecordings, ctx);
  G3FreePixelShaderCache(ctx);
  G3FreePixelMapSurface(ctx);
  DestroyLayerState<G3ContextState>(ctx);
}

// The sizes are set before the shared allocation runs. The request starts at one step and may not
// pass the ceiling of 256 KiB.
void G3AllocateCommandBuffer(GlContext& ctx) {
  DataStreamState& data = *Hw(ctx).data;
  data.ceilingBytes = kLargestDataBuffer;
  data.requestedBytes = kDataBufferStep;
  HwAllocateCommandBuffer(ctx);
}

// After every submission: a buffer that is not what is wanted, or that the kernel driver did not give, is replaced.
void G3RefreshCommandBuffer(GlContext& ctx) {
  const DataStreamState& data = *Hw(ctx).data;
  if (ctx.commands->LayerBufferInKernel && data.buffer.size == data.requestedBytes) return;
  // The shared pair is called directly: G3AllocateCommandBuffer would put requestedBytes back to
  // one step and lose a larger size asked for since.
  HwReleaseCommandBuffer(ctx);
  HwAllocateCommandBuffer(ctx);
}

// Reserve, write, pad, publish: the order is the contract with the engine. Until the write pointer
// moves the engine does not read the new words, so everything it will fetch must be in the ring by
// then.
QbxStatus G3MemoryBlitCallback(KifDevice& device, DirectRingRequest& request) {
  DirectRing& ring = device.ring;
  // A negative count means that no clipping is wanted, while zero means a window with nothing
  // visible. The two take different paths, and zero still reserves room for one rectangle.
  const bool clipped = ring.clipCount >= 0;
  const std::span<const ClipRectangle> rects =
      clipped ? std::span(ring.clipRects, static_cast<size_t>(ring.clipCount)) : std::span<const ClipRectangle>{};
  const uint32_t count = clipped ? ClippedRingWords(std::max<uint32_t>(rects.size(), 1)) : kUnclippedRingWords;
  uint32_t* start = KifReserveDirectRingSpace(device, count);
  if (start == nullptr) return KIF_STATUS_FAILED;

  std::atomic_ref lastStamp(ring.lockPage->lastTimestamp);
  const Timestamp stamp = lastStamp.load() + 1;
  uint32_t* position = start;
  PacketWriter out(position);
  if (clipped) {
    WriteClippedRuns(out, request, rects);
  } else {
    WriteClipReset(out);
    WriteBufferRun(out, request);
  }
  // This stamp is written for every submission. The other one is added on request only, behind a
  // wait for idle, so it appears after the engine has finished the work before it.
  out.Write(progress_stamp::kSecond, StampWords(stamp));
  if (request.flags & SubmissionRecord::kStampWhenRead) {
    out.Command(kWaitForIdle, uint32_t{0});
    out.Write(progress_stamp::kFirst, StampWords(stamp));
  }
  WriteClipReset(out);
  while ((position - ring.base) & ring.alignmentMask) out.Put(kFillerWord);

  // The offset is taken after the filler words, so the write pointer is always handed over on the
  // ring's alignment.
  const auto writeOffset = static_cast<uint32_t>(position - ring.base);
  ring.lastDword = position[-1];
  // The charge is for the words really written, filler included, and not for the count reserved
  // above.
  ring.freeDwords -= static_cast<uint32_t>(position - start);
  std::atomic_ref(ring.lockPage->writeOffset).store(writeOffset);
  // This hands the words to the engine. The lock page gets the same offset first, and the new
  // stamp is recorded as the last one only afterwards.
  WRITE_REGISTER_ULONG(&ring.control->writePointer, writeOffset);
  lastStamp.store(stamp);
  request.timestamp = stamp;
  return KIF_STATUS_OK;
}

// Sends the state that has to be in the buffer with the draws that use it. Clip planes are skipped
// when none is enabled, and vertex shader state when the processor transforms, as the engine then
// does not run the shader.
void G3EmitPerDrawState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  G3EmitCurrentAttributes(ctx);
  if (ctx.transformEnables->ClipPlaneEnables != 0) G3EmitClipPlanes(ctx);
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    G3UpdateMaterialState(ctx);
  } else {
    // Unlit, the engine takes the secondary colour from here; the primary colour comes with the vertices.
    PacketWriter out = ReservePackets(ctx, PacketWords(4));
    out.Write(vertex_input::kSecondaryColor, ctx.current->secondaryColor);
  }
  state.vertexEngineControlPending = true;
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) && !ctx.path->SoftwareTransformActive) {
    G3ReemitVertexShaderState(ctx);
  }
  // The engine may have run another client's program since this one was loaded.
  ProgReemitCurrentVertexProgram(ctx);
}

// The address goes before the control word, because the write to the control register is what
// starts the flush.
bool G3SubmitDepthCacheFlush(Drawable& drawable, const DrawableBuffer& depth) {
  const std::array<uint32_t, 4> packets{RegistersHeader(g3::depth_cache::kAddress, 1), depth.gpuAddress,
                                        RegistersHeader(g3::depth_cache::kControl, 1), g3::depth_cache::kFlush};
  return HwRunShortOneShot(drawable, packets);
}

// Balances the ProgRetainFixedFunctionCache of G3InitDrawable. The cache belongs to the process,
// so each drawable must give back its use exactly once.
void G3ReleaseDrawableCaches(Drawable&) { ProgReleaseFixedFunctionCache(); }

bool G3SubmitColorCacheFlush(Drawable& drawable) {
  return HwRunShortOneShot(drawable, std::array{RegistersHeader(color_cache::kRegister, 1), color_cache::kWriteBack});
}

bool G3AttachContext(GlContext& ctx) {
  G3ContextState& state = ConstructLayerState<G3ContextState>(ctx);
  LayerProcSlots& slots = *ctx.layer;
  // Filled before the first return that can fail, so that a context whose attach stops half way
  // already has its way of being destroyed.
  slots.DestroyContext = G3DestroyContext;
  if (!state.BlocksMade()) return false;
  state.texEnv = MakeOwned<G3TexEnvContext>();
  state.pixelShaders = MakeOwned<G3PixelShaderState>();
  state.arrayStreams = MakeOwned<g3::ArrayStreams>();
  state.vetchState = MakeOwned<G3VetchState>();
  state.immediate = MakeOwned<G3ImmediateState>();
  state.paths = MakeOwned<g3::PathRecords>();
  if (!state.texEnv || !state.pixelShaders || !state.arrayStreams || !state.vetchState || !state.immediate ||
      !state.paths)
    return false;
  G3InstallAttachProcs(ctx);
  // Every packet buffer keeps the reserve, not only the data buffer that AllocateCommandBuffer sizes.
  ctx.commands->layerReserveBytes = kPacketReserveBytes;

  ctx.limits->aliasedLineWidth.maximum = kAliasedLineWidthAtAttach;
  ctx.drawBufferCounts->maxDrawBuffers = kDrawBuffers;
  ProgInitFixedFunctionState(ctx, kFixedFunctionLayerValue);
  if (ctx.vertexPathSettings->FastTclEnabled) G3InstallVertexShaderProcs(ctx);
  state.emulationUnit = kNoEmulationUnit;
  // These flags start as set because nothing has been sent yet. ordinaryDepthClearNeeded keeps
  // coarse depth off in G3UpdateHierarchicalDepth, as its contents mean nothing before a clear.
  state.streamLayoutChanged = {true, true};
  state.vertexEngineControlPending = true;
  state.ordinaryDepthClearNeeded = true;
  // Needs state.immediate from the first group of allocations, so it cannot move above that check.
  state.immediate->opening = MakeOwned<CurrentAttributes>();
  state.constantsMaterials = MakeOwned<PerFace<MaterialRecord>>();
  if (!state.immediate->opening || !state.constantsMaterials || !state.workPixelShader.Allocate(1) ||
      !G3ResetTexEnvCache(*state.texEnv))
    return false;
  G3InitBuiltinPixelShaders(ctx);
  return state.patches->Allocate(kCommandBufferBytes);
}

void G3InitDrawable(Drawable& drawable) {
  *drawable.layer = {
      .FlushDestCacheOneShot = G3SubmitColorCacheFlush,
      .FlushDepthCacheOneShot = G3SubmitDepthCacheFlush,
      .Release = G3ReleaseDrawableCaches,
      .WriteFlipPackets = G1WriteFlipPackets,
      .cacheControlRegister = color_cache::kRegister.index,
      .coordinateLimit = 4095.625f,
      .supersampleScales = {{{1, 1}, {1, 1}, {2, 1}, {2, 1}, {4, 1}, {4, 1}, {6, 1}}},
  };
  // These come after the assignment to the layer above, which resets every member it does not name
  // and would wipe out procedures installed earlier.
  G3InstallDrawablePixelProcs(drawable);
  G3InstallPbufferLayout(*drawable.layer);
  ProgRetainFixedFunctionCache();
  if (!drawable.device->ring.available) KifDrainDirectRing(*drawable.device);
  // The layer keeps the coarse sample grid: the fine-grid bit is dropped from its copy.
  uint32_t board = 0;
  // A failed read counts as zero, whatever the call may have left in the variable.
  if (!IcdReadRegisterByEscape(drawable, board_config::kRegister.index, board)) board = 0;
  board_config::FineSampleGrid::Set(board, false);
  drawable.layer->boardRegister = board;
}

}  // namespace zrv::gl
