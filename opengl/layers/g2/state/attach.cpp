/*
 * Gives a context the second-generation layer's state and makes it ready to draw. G2AttachContext
 * constructs the G2State, installs the procedures and fails if a block cannot be had.
 * G2InitContext then sets the limits, resets the register shadow and, with the hardware transform
 * on, loads the vertex engine's starting words. The other entry points manage the command buffer,
 * build mipmaps, name the renderer and fill a drawable's table of surface procedures. The context
 * procedures share the G2State that G2(ctx) reaches, so attaching has to come first.
 */
#include "opengl/layers/g2/state/attach.h"

#include <windows.h>

#include <cstring>
#include <type_traits>

#include "common/boards.h"
#include "common/fixed_text.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/driver.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/generic_procs.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_drawing.h"
#include "opengl/layers/common/texture_words.h"
#include "opengl/layers/common/tiling.h"
#include "opengl/layers/g2/draw/array_draw_state.h"
#include "opengl/layers/g2/draw/staged_batch.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/lists/constant_ring.h"
#include "opengl/layers/g2/lists/nodes.h"
#include "opengl/layers/g2/pixel/clear.h"
#include "opengl/layers/g2/programs/vertex_engine/install.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/layers/g2/state/tcl_emit.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/layers/g2/surface/ring_blit.h"
#include "opengl/layers/g2/surface/surface_copies.h"
#include "opengl/layers/g2/surface/tiled_copy.h"
#include "opengl/layers/g2/texture/texture_units.h"
#include "opengl/layers/g2/validate/paths.h"
#include "opengl/layers/g2/validate/raster_path.h"
#include "opengl/layers/g2/validate/slots.h"
#include "opengl/services/context_strings.h"
#include "opengl/state/array_device_formats.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/component_types.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/material_record.h"
#include "opengl/state/point_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The ceiling that G2AllocateCommandBuffer sets; its first request is only kDataBufferStep.
constexpr uint32_t kLargestDataBuffer = 256 * 1024;
// Behind the limit of every packet stream: what the flush and the open-primitive procedures write after an emitter
// has filled the stream.
constexpr uint32_t kClosingReserveBytes = 256;

// Both clocks of a mobile board must be above this for the renderer string to gain its Pro suffix;
// exactly 27000 does not.
constexpr uint32_t kFastClockLimit = 27000;
// The highest revision still named a prototype, so revision 2 is one on other boards but not on a
// mobile one.
constexpr uint32_t kLastMobilePrototype = 1;
constexpr uint32_t kLastPrototype = 2;
// The integer form of the 2047.0f that SetLimits and G2AttachContext also write, so they have to
// change together.
constexpr int32_t kPointSizeMaximum = 2047;

// Applications whose texture coordinates come in texels of a 16.16 grid.
// The types and sizes whose arrays the engine reads straight from an object buffer: bytes and floats of any size,
// shorts in pairs and fours, nothing wider or narrower.
constexpr ByTypeAndSize<uint8_t> kNativeArrayFormats = ByTypeAndSize<uint8_t>::From([]<typename T, int32_t kSize>() {
  constexpr bool anySize = std::is_same_v<T, GLbyte> || std::is_same_v<T, GLubyte> || std::is_same_v<T, GLfloat>;
  constexpr bool pairs = std::is_same_v<T, GLshort> || std::is_same_v<T, GLushort>;
  // GLshort gives 1 at sizes 2 and 4 and 0 at size 3; a type that neither test names gives 0 at
  // any size.
  return uint8_t{anySize || (pairs && kSize % 2 == 0)};
});

// ChooseTexCoordScale compares these whole and with case, so a longer class name that begins with
// one of them does not match.
constexpr const char* kTexelGridWindowClasses[] = {"Tvw4", "TerraPanel", "OrbitView"};
constexpr float kTexelGridScale = 65536.0f;

// The starting values of the vertex engine.
constexpr TclShadow kInitialTcl{
    .control = tcl_control::kInitial,
    .inputFormat = {3, 0},
    .outputFormat = {output_format::kInitial, 0},
    .clipMask = {clip_mask::kInitial, 0},
    .colorSourceSelect = color_select::kInitial,
    .inputRouting = kInitialInputRouting,
    .outputRouting = kInitialOutputRouting,
    .lightControl = {light_control::kUnlit, light_slots::kInOrder},
    .controlB = tcl_control_b::kInitial,
    .outputControl = tcl_output::ShaderSize::kMask,
};

// A board id that the table does not list counts as not mobile.
bool IsMobile(const KifAdapterInfo& adapter) {
  const Board* board = FindBoard(adapter.boardId);
  return board != nullptr && (board->traits & kBoardMobile) != 0;
}

void SetLimits(GlContext& ctx) {
  constexpr uint32_t kUnits = kTextureUnits;
  ImplementationLimits& limits = *ctx.limits;
  limits.maxTextureSize = 2048;
  limits.maxRectangleTextureSize = 2048;
  limits.max3DTextureSize = 512;
  // A full chain from 2048 down to 1 has 12 levels, as 2048 is 2 to the 11th, so this moves with
  // maxTextureSize.
  limits.maxTextureLevels = 12;
  limits.smoothPointSize.minimum = 1.0f;
  limits.smoothPointSize.maximum = 2047.0f;
  limits.aliasedPointSize.maximum = kPointSizeMaximum;
  limits.smoothLineWidth.minimum = 0.5f;
  limits.smoothLineWidth.maximum = 10.0f;
  limits.maxTextureLodBias = 16.0f;
  limits.maxTextureAnisotropy = 16;
  ctx.vertexUnitCounts->MaxVertexUnits = 4;
  ctx.vertexUnitCounts->MaxVertexStreams = 2;
  // This count also sizes the units array of the shadow, so raising it here alone would let a unit
  // index run past that array.
  ctx.textureUnitCounts->MaxTextureUnits = ctx.coordUnitCounts->MaxTextureCoordUnits =
      ctx.textureUnitCounts->MaxTextureImageUnits = kUnits;
  ctx.textureUnitCounts->MaxActiveTextureUnits = kUnits;
  ctx.textureTraits->bumpUnitCount = kUnits;
  // Unit 2 gets GL_TEXTURE0 + 2, which is GL_TEXTURE2, as the texture enums are consecutive.
  for (uint32_t unit = 0; unit < kUnits; ++unit) ctx.textureTraits->bumpUnitEnums[unit] = GL_TEXTURE0 + unit;
}

// Picks the scale by the class name of the calling thread's active window. With no active window,
// or a name that cannot be read, the scale is 1. It runs once, from G2InitContext, so a window
// that becomes active later does not alter the choice.
void ChooseTexCoordScale(GlContext& ctx) {
  char name[1024] = {};
  const HWND window = GetActiveWindow();
  const bool named = window != nullptr && GetClassNameA(window, name, sizeof name) > 0;
  const auto listed = [&](const char* each) { return std::strcmp(each, name) == 0; };
  G2(ctx).TexCoordScale = named && std::ranges::any_of(kTexelGridWindowClasses, listed) ? kTexelGridScale : 1.0f;
}

void StartVertexEngine(GlContext& ctx) {
  G2State& state = G2(ctx);
  TclShadow& tcl = state.shadow.tcl;
  tcl = kInitialTcl;
  // Only the first light-control word differs under this setting; the light-slot map beside it
  // keeps its starting order.
  if (ctx.engineSettings->fixedLightingControl) tcl.lightControl[0] = light_control::kUnlitFixed;
  // The bit is the reverse of immediatePath as it stands at this moment. WriteVertexEngine later
  // sends this same shadow word.
  tcl_control::ArrayPath::Set(tcl.control, !state.immediatePath);
  WriteRegisters(ctx, color_select::kRegister, tcl.colorSourceSelect);
  HwInitVertexStaging(ctx);
  ctx.arrayFormats->deviceFormats = kNativeArrayFormats;
}

}  // namespace

// Assigns openPrimitive, fastPathFormat and others the values that a new G2State already holds, so
// that nothing left there between attaching and this call survives it.
void G2InitContext(GlContext& ctx) {
  G2State& state = G2(ctx);
  G2EmitStartupControl(ctx);
  state.tclReemit = true;
  state.openPrimitive = nullptr;
  state.fastPathFormat = G2_FAST_PATH_NONE;
  G2InstallStateHooks(ctx);
  SetLimits(ctx);
  G2InstallInitProcs(ctx);
  // Clears the whole shadow, the vertex engine's part included, so it has to run before
  // StartVertexEngine fills that part.
  G2ResetRegisterShadow(ctx);
  if (ctx.vertexPathSettings->FastTclEnabled) StartVertexEngine(ctx);
  state.blendControlSource = false;
  ChooseTexCoordScale(ctx);
  state.drawSurfaceSet = false;
  G2InitDrawPaths(ctx);
  // Only the engine's transform replays recorded frames.
  if (ctx.vertexPathSettings->FastTclEnabled) G2JoinVetch(ctx);
}

size_t G2GetContextSize() { return sizeof(G2State); }

// The units' words are the first generation's, and so are the procedures that keep them in the texture.
size_t G2GetTextureDataSize() { return sizeof(texture_unit::TextureWords); }

void G2EmitStartupControl(GlContext& ctx) {
  // With forceSoftware set the engine is sent no start-up word, and the caller carries on without
  // one.
  if (ctx.rasterPathSettings->forceSoftware) return;
  WriteRegisters(ctx, kStartupControl, uint32_t{ctx.engineSettings->startUpControl});
}

// Builds the string in a fixed order: the name, Pro, Prototype, the memory type, then the
// processor suffix. A mobile board with both clocks at 30000, revision 1 and no wide memory gets
// its name followed by Pro, Prototype and SDR.
void G2GetRendererString(GlContext& ctx) {
  const KifAdapterInfo& adapter = *ctx.drawable->adapter;
  const bool mobile = IsMobile(adapter);
  ctx.rendererString->Clear();
  ctx.rendererString->Append(mobile ? "ROAMER TESSEL 4100" : "Tessel 6600");
  if (mobile && adapter.clocks[0] > kFastClockLimit && adapter.clocks[1] > kFastClockLimit)
    ctx.rendererString->Append(" Pro");
  if (adapter.revision <= (mobile ? kLastMobilePrototype : kLastPrototype)) ctx.rendererString->Append(" Prototype");
  ctx.rendererString->Append(adapter.wideMemory ? " DDR" : " SDR");
  IcdAppendProcessorSuffix(ctx);
}

namespace {

// The context's video memory goes back with its block list; the ring is returned before it.
void DestroyG2State(GlContext& ctx) {
  // The ring's record lies in place inside the G2State, so it cannot be read any more once the
  // next call has ended that state.
  G2ReleaseConstantRing(ctx);
  DestroyLayerState<G2State>(ctx);
}

}  // namespace

void G2DiscardCaches(GlContext& ctx) {
  *Hw(ctx).patches = {};
  CallIfSet(ctx.layerLists->VetchDiscardRecordings, ctx);
}

// The faces are made current in turn, as the processor's filtering does; the last one processed stays current.
bool G2GenerateMipmaps(GlContext& ctx, TextureObject& texture, int baseLevel) {
  if (!texture.IsCubeMap()) return G1GenerateMipmaps(ctx, texture, baseLevel);
  // Here there is nothing for the engine to filter, and true keeps the processor from being asked
  // to do it.
  if (TexMemoryState(texture) == TEXMEM_PBUFFER || texture.LastLevel() <= baseLevel) return true;
  const HardwareLock lock;
  // One lock covers all the faces. Without it no face has been touched yet, and false hands the
  // whole texture to the processor.
  if (!lock) return false;
  bool filtered = false;
  for (int face = texture.FirstFace(); face < texture.faceCount; ++face) {
    texture.levels = texture.faceLevels[face];
    filtered = G1BlitMipmapChain(ctx, texture, baseLevel);
    // One face that fails ends the loop and leaves the whole texture to the processor, the faces
    // already filtered included.
    if (!filtered) break;
  }
  return filtered;
}

void G2AllocateCommandBuffer(GlContext& ctx) {
  DataStreamState& data = *Hw(ctx).data;
  // The ceiling and the first request are set before the shared allocator runs;
  // G2ReallocateCommandBuffer keeps the values that it finds.
  data.ceilingBytes = kLargestDataBuffer;
  data.requestedBytes = kDataBufferStep;
  HwAllocateCommandBuffer(ctx);
}

void G2ReallocateCommandBuffer(GlContext& ctx) {
  DataStreamState& data = *Hw(ctx).data;
  const bool untouched = data.buffer.write == data.buffer.base;
  // All three conditions must hold for the buffer to be kept: an empty one of 64 KiB is still
  // replaced when 128 KiB is requested.
  if (untouched && ctx.commands->LayerBufferInKernel && data.buffer.size == data.requestedBytes) return;
  // Marked because addresses into the old buffer mean nothing once it has been released.
  data.VertexSourcesChanged = true;
  HwReleaseCommandBuffer(ctx);
  HwAllocateCommandBuffer(ctx);
}

// A patch list or a block for the opening materials that cannot be had fails the context: its first stream could not
// be moved with the window without the one, nor a wrapped lit fan drawn without the other.
bool G2AttachContext(GlContext& ctx) {
  G2State& state = ConstructLayerState<G2State>(ctx);
  // Set before the first return that reports failure, so that a context that fails to attach
  // already has its destroy procedure.
  ctx.layer->DestroyContext = DestroyG2State;
  if (!state.BlocksMade()) return false;
  G2InstallAttachProcs(ctx);
  ctx.commands->layerReserveBytes = kClosingReserveBytes;
  G2InstallVertexShaderProcs(ctx);

  ctx.limits->aliasedLineWidth.maximum = 63;
  ctx.point->minimum = {.value = 1.0f, .rounded = 1.0f, .integer = 1};
  ctx.point->maximum = {.value = 2047.0f, .rounded = 2047.0f, .integer = kPointSizeMaximum};
  // The bit patterns of 1/3, 1/6 and 1/4; the fourth word becomes 0, as only three are given.
  state.curvettaCoefficients = {std::bit_cast<uint32_t>(1.0f / 3.0f), std::bit_cast<uint32_t>(1.0f / 6.0f),
                                std::bit_cast<uint32_t>(0.25f)};
  state.tclLighting = ColorMaterialSourceTable[0].map;
  state.depthFastMode = {};
  // Nothing has yet brought the tile status into a known state, so the first depth clear must not
  // rely on it.
  state.ordinaryDepthClear = true;
  state.primitiveWord = 1;
  state.primitiveScale = 1.0f;
  state.immediate.materials = MakeOwned<PerFace<MaterialRecord>>();
  // The materials are tested first, so no patch list is allocated when they could not be had.
  return state.immediate.materials && state.patches->Allocate(kCommandBufferBytes);
}

// Assigns the whole table, so a member that is not named here falls back to its default instead of
// keeping an earlier value.
void G2InitDrawable(Drawable& drawable) {
  *drawable.layer = {
      .BlitRectOneShot = G1BlitRectOneShot,
      .CopySurfaceOneShot = G2CopySurfaceOneShot,
      .BlitSurfaceOneShot = G2BlitSurfaceOneShot,
      .BlitSurfaceInStream = G2BlitSurfaceInStream,
      .CopyTiledSurface = G2CopyTiledSurface,
      .SetColorOffsetOneShot = G2SetColorOffsetOneShot,
      .FlushDestCacheOneShot = G1FlushDestCacheOneShot,
      .WriteFlipPackets = G1WriteFlipPackets,
      .cacheControlRegister = destination_cache::kRegister.index,
      .coordinateLimit = 2047.625f,
      .sizeLimit = 2048.0f,
      .supersampleScales = {{{1, 1}, {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {2, 3}}},
  };
}

}  // namespace zrv::gl
