/*
 * Finds the functions of a hardware layer by its generation, and supplies replacements for
 * contexts that work with the processor. The lookup reads a constant table and changes nothing.
 * The replacements are plain functions stored in the context's slots; they run later, when generic
 * code calls the slot and passes the context in. Slots for work that the processor path does not
 * have get an empty procedure instead of null.
 */
#include "opengl/frontend/hardware_layers.h"

#include <GL/glext.h>

#include "common/fixed_text.h"
#include "opengl/base/empty_proc.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/g1/state/attach.h"
#include "opengl/layers/g2/state/attach.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/layers/g4/state/attach.h"
#include "opengl/services/context_strings.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

struct LayerRow {
  int generation;
  HardwareLayer layer;
};

// A drawable whose scratch word cannot be had keeps what the layer installed; its copies wait on nothing.
void G4PrepareDrawable(Drawable& drawable) { static_cast<void>(G4InitDrawable(drawable)); }

// The inner braces fill HardwareLayer by position. Its first two members have the same type, so
// exchanging them would compile and hand out the wrong sizes. The fourth row needs the wrapper
// because InitDrawable returns nothing, while G4InitDrawable has a result to discard.
constexpr std::array kLayers{
    LayerRow{1, {G1GetContextSize, G1GetTextureDataSize, G1AttachContext, G1InitDrawable}},
    LayerRow{2, {G2GetContextSize, G2GetTextureDataSize, G2AttachContext, G2InitDrawable}},
    LayerRow{3, {G3GetContextSize, G3GetTextureDataSize, G3AttachContext, G3InitDrawable}},
    LayerRow{4, {G4GetContextSize, G4GetTextureDataSize, G4AttachContext, G4PrepareDrawable}},
};

// Coordinates are counted from kWindowOrigin, which is taken off first. With a pitch of 4096 bytes
// and 4 bytes per pixel, the pixel 3 to the right and 2 rows on lies at 2 * 4096 + 3 * 4 = 8204
// bytes from the buffer's address.
std::byte* LinearPixelAddress(GlContext&, const DrawableBuffer& buffer, int x, int y) {
  return buffer.address + ptrdiff_t{y - kWindowOrigin} * buffer.pitchBytes + (x - kWindowOrigin) * buffer.bytesPerPixel;
}

void NameSoftwareRenderer(GlContext& ctx) {
  ctx.rendererString->Clear();
  ctx.rendererString->Append("Tessel Software");
  IcdAppendProcessorSuffix(ctx);
}

// The processor has no limits of a chip's words: any bias reaches the levels, and any unit may be moved by a bump map.
void SetProcessorLimits(GlContext& ctx) {
  constexpr float kLargestLodBias = 16.0f;
  ctx.limits->maxTextureLodBias = kLargestLodBias;
  TextureLayerTraits& texture = *ctx.textureTraits;
  // The smaller of the two counts keeps the loop inside bumpUnitEnums. With 4 units it writes
  // GL_TEXTURE0 to GL_TEXTURE3, whose values are consecutive.
  texture.bumpUnitCount = std::min<uint32_t>(ctx.textureUnitCounts->MaxTextureUnits, texture.bumpUnitEnums.size());
  for (uint32_t unit = 0; unit < texture.bumpUnitCount; ++unit) texture.bumpUnitEnums[unit] = GL_TEXTURE0 + unit;
}

}  // namespace

// The result points into the constant table, so it stays valid and the caller must not free it.
const HardwareLayer* IcdFindLayer(int generation) {
  const auto row = std::ranges::find(kLayers, generation, &LayerRow::generation);
  return row == kLayers.end() ? nullptr : &row->layer;
}

void IcdInstallProcessorOnlyProcs(GlContext& ctx) {
  LayerProcSlots& slots = *ctx.layer;
  // Stored here, not called: the limits change when something runs the InitContext slot.
  slots.InitContext = SetProcessorLimits;
  slots.GetRendererString = NameSoftwareRenderer;
  // Lambdas that capture nothing convert to the plain function pointers of the slots, so the
  // context has to arrive as `self`.
  ctx.layerValidation->ChooseRasterPath = [](GlContext& self) {
    self.path->SoftwareRasterPath = true;
    SwChooseRenderRows(self);
  };
  ctx.layerValidation->ValidateBoundTextures = TexValidateBoundTextures;  // Generated mipmaps are computed there.
  ctx.layerValidation->SelectPrimitivePaths = CoreEmptyProc;
  ctx.layerVertices->SyncCurrentAttributes = CoreEmptyProc;
  // The software pipeline counts what passes; the core collects it.
  ctx.layerQueries->BeginOcclusionTest = [](GlContext& self) { self.features->occlusionTestActive = true; };
  ctx.layerQueries->EndOcclusionTest = [](GlContext& self) { self.features->occlusionTestActive = false; };
  ctx.layerQueries->GetOcclusionTestResult = CoreEmptyProc;
  slots.ResetPatchList = CoreEmptyProc;
  slots.ApplyPatchList = CoreEmptyProc;
  ctx.layerValidation->UpdateDrawSurface = CoreEmptyProc;
  // One formula serves colour, reading, depth and stencil, because the pitch and the pixel size
  // come from the buffer that is passed in.
  ctx.layerSurfaces->GetPixelAddress = ctx.layerSurfaces->GetReadPixelAddress = LinearPixelAddress;
  ctx.layerSurfaces->GetDepthAddress = ctx.layerSurfaces->GetStencilAddress = LinearPixelAddress;
}

}  // namespace zrv::gl
