/*
 * Starts a context of this layer: it reads the board's layout, sets the limits, then installs
 * procedures and hooks before the layer's parts are joined. The board kind found at the start
 * stays in G3ContextState, where the renderer string and the capability query read it, so
 * G3InitContext has to run before them. Two further procedures write back or flush the colour and
 * depth caches through the command stream.
 */
#include "opengl/layers/g3/state/init.h"

#include <GL/glext.h>

#include <cmath>

#include "common/fixed_text.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/fragment_hooks.h"
#include "opengl/layers/g3/state/hook_sets.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/layers/g3/state/raster_hooks.h"
#include "opengl/layers/g3/state/register_groups.h"
#include "opengl/layers/g3/state/surface.h"
#include "opengl/layers/g3/surface/depth_access.h"
#include "opengl/layers/g3/texture/texture_hooks.h"
#include "opengl/layers/g3/validate/install.h"
#include "opengl/layers/g3/validate/slots.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/services/context_strings.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kFixedFunctionUnits = 8;
constexpr uint32_t kImageUnits = 16;
constexpr uint32_t kLastPrototypeRevision = 2;
constexpr uint32_t kBoardSmall = 2;
constexpr uint32_t kBoardLarge = 1;
constexpr float kLargestLodBias = 16.0f;

void SetLimits(GlContext& ctx) {
  ImplementationLimits& limits = *ctx.limits;
  limits.maxTextureSize = 2048;
  // A 2048 texel edge halves down to 1 in 12 levels, as 2048 is 2 to the power 11, so the two
  // limits change together.
  limits.maxTextureLevels = 12;
  ctx.textureUnitCounts->MaxTextureUnits = ctx.coordUnitCounts->MaxTextureCoordUnits =
      ctx.textureUnitCounts->MaxActiveTextureUnits = kFixedFunctionUnits;
  ctx.textureUnitCounts->MaxTextureImageUnits = kImageUnits;
  limits.smoothPointSize.minimum = 1.0f;
  limits.smoothPointSize.maximum = 64.0f;
  limits.maxTextureAnisotropy = 16;
  limits.aliasedPointSize.maximum = 1024;
  limits.aliasedLineWidth.maximum = 128;
  ctx.vertexUnitCounts->MaxVertexUnits = 4;
  ctx.vertexUnitCounts->MaxVertexStreams = 2;
  // The texture filter words hold a level-of-detail bias in 32nds over ten bits with a sign.
  limits.maxTextureLodBias = kLargestLodBias;
  // The texture units read 16-bit, 10-bit and float components as they are stored.
  ctx.textureTraits->wideTexelFormats = true;
  ctx.textureTraits->bumpUnitCount = kFixedFunctionUnits;
  // Fills exactly as many entries as bumpUnitCount announces, GL_TEXTURE0 to GL_TEXTURE7.
  for (uint32_t unit = 0; unit < kFixedFunctionUnits; ++unit)
    ctx.textureTraits->bumpUnitEnums[unit] = GL_TEXTURE0 + unit;
}

// The board's layout word comes from the card through the display driver. A drawable that cannot read it is taken
// for the larger board.
void ReadBoardConfig(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  uint32_t value = 0;
  if (ctx.drawable == nullptr || !IcdReadRegisterByEscape(*ctx.drawable, board_config::kRegister.index, value)) {
    value = 0;
  }
  const uint32_t layout = board_config::Layout::Get(value);
  // Layouts 0 to 2 mean the large board and also turn hierarchical depth off; 3 to 5 mean the
  // small one and keep that setting. A higher layout changes neither field.
  if (layout <= 2) {
    state.boardConfig = kBoardLarge;
    ctx.engineSettings->hierarchicalDepth = false;
  } else if (layout <= 5) {
    state.boardConfig = kBoardSmall;
  }
}

void WriteRenderCaches(GlContext& ctx, uint32_t color, uint32_t depth) {
  if (ctx.rasterPathSettings->forceSoftware) return;
  // Room for two single-register packets, matching the two writes below; a third write needs a
  // larger count.
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(2));
  out.Write(color_cache::kRegister, color);
  out.Write(depth_cache::kControl, depth);
}

}  // namespace

void G3GetRendererString(GlContext& ctx) {
  const G3ContextState& state = G3(ctx);
  ctx.rendererString->Clear();
  ctx.rendererString->Append(state.boardConfig == kBoardSmall ? "Tessel Q7" : "Tessel Q9");
  // The adapter is reached through the drawable, so without one the suffix is left out. Revision 2
  // still gets it, revision 3 does not.
  if (ctx.drawable != nullptr && ctx.drawable->adapter->revision <= kLastPrototypeRevision) {
    ctx.rendererString->Append(" Prototype");
  }
  IcdAppendProcessorSuffix(ctx);
}

void G3QueryCapabilities(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  const SupersampleState& samples = ctx.drawable->supersample;
  // Samples that are not interleaved count as 0. An interleaved scale.x of 4 on the large board
  // turns fourSampleAntialias on; a scale of 2, or the small board, leaves it off.
  const int sampleCount = samples.Interleaved() ? static_cast<int>(samples.scale.x) : 0;
  const bool shortcuts = state.boardConfig == kBoardLarge;
  state.fourSampleAntialias = shortcuts && sampleCount >= 4;
  state.combineShortcutEnabled = shortcuts;
  // The generic depth and stencil records are made after InitContext.
  G3InstallDepthStencilAccess(ctx);
}

void G3WriteBackRenderCaches(GlContext& ctx) {
  WriteRenderCaches(ctx, color_cache::kWriteBack, depth_cache::kWriteBack);
}

void G3FlushRenderCaches(GlContext& ctx) { WriteRenderCaches(ctx, color_cache::kFlush, depth_cache::kFlush); }

void G3InitContext(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  ReadBoardConfig(ctx);
  SetLimits(ctx);
  G3InstallInitProcs(ctx);
  G3InstallStateHooks(ctx);
  G3ResetRegisterState(ctx);
  // Comes after the register reset, so that the reset cannot overwrite this value in the shadow.
  if (ctx.vertexPathSettings->FastTclEnabled)
    state.registerShadow[color_material_select::kRegister] = color_material_select::kAllFromVertex;
  state.blendHint = false;
  state.stencilWritesEnabled = false;
  // Joining depends on slots filled earlier: the vertex shader part is skipped unless
  // CompileVertexShader already holds G3CompileVertexShader, and UpdateDrawSurface is replaced
  // only while it is empty or does nothing. Moving a step that fills either slot across this call
  // changes what is joined.
  G3JoinLayerParts(ctx);
  G3InstallValidationProcs(ctx);
}

}  // namespace zrv::gl
