/*
 * Answers questions about the current draw state for the hardware layers and does small jobs that
 * go with them. The queries on buffers, scissor and depth only read the context, while the
 * clip-plane test first brings the projection's inverse up to date. The smooth-point texture is
 * built once into HwLayerState and kept there until it is freed. Texture residency and the marking
 * of state meet in the dirty bits: a texture that cannot be placed asks for full validation, and a
 * finished pass clears its own bit.
 */
#include "opengl/layers/common/helpers.h"

#include <algorithm>
#include <span>
#include <utility>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/stream.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/begin_state.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/device.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/linear_block.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/state/viewport_state.h"
#include "opengl/state/window_mapping.h"

namespace zrv::gl {
namespace {

// Coordinates count samples, from the centre of the disc.
uint8_t DiscCoverage(int row, int column) {
  constexpr int kSamples = 8;  // Along each edge of a texel.
  // Half the texture's edge in samples: 8 * 64 / 2 = 256, so x and y run from -256 to 255.
  constexpr int kRadius = kSamples * kSmoothPointTextureSize / 2;
  int inside = 0;
  for (int k = 0; k < kSamples; ++k) {
    for (int m = 0; m < kSamples; ++m) {
      const int y = row * kSamples + k - kRadius;
      const int x = column * kSamples + m - kRadius;
      inside += x * x + y * y < kRadius * kRadius;
    }
  }
  // Each of the 64 samples is worth 4, so 32 inside give 128. All 64 would give 256, which does
  // not fit in a byte, hence the limit of 255.
  return static_cast<uint8_t>(std::min(inside * (UINT8_MAX + 1) / (kSamples * kSamples), UINT8_MAX));
}

}  // namespace

DrawableBuffer& HwColorBuffer(const GlContext& ctx) {
  // The slot may be empty, or hold a record without a buffer; both fall back to the front left
  // buffer.
  const SwColorBufferRecord* record = ctx.surfaces->DrawSurfaces[0];
  return record && record->buffer ? *record->buffer : *ctx.drawable->frontLeft;
}

size_t HwDrawnColorBuffers(const GlContext& ctx, std::span<const DrawableBuffer*> buffers) {
  size_t count = 0;
  // Takes the set bits one by one from the lowest: mask & -mask isolates a bit and mask & (mask -
  // 1) drops it, so 0b101 visits 0b001, then 0b100.
  for (uint32_t mask = ctx.surfaces->DrawSurfaceMask; mask != 0; mask &= mask - 1) {
    const DrawableBuffer* buffer = CoreColorRecordOf(ctx, mask & -mask).buffer;
    // The test for a full span comes before the write, so nothing lands past its end. Entries
    // already written stay there when the answer is 0, and an empty mask gives 0 too.
    if (count == buffers.size() || buffer == nullptr || !buffer->inVideoMemory) return 0;
    buffers[count++] = buffer;
  }
  return count;
}

DrawableBuffer* HwDepthBuffer(const GlContext& ctx) {
  if (ctx.ancillaryFormat->hasDepth) return ctx.drawable->depth;
  return ctx.ancillaryFormat->hasStencil ? ctx.drawable->stencil : nullptr;
}

Rect HwScissorRect(const GlContext& ctx) {
  const auto& [left, top, right, bottom] = ctx.mapping->WindowScissorBounds;
  // The stored bounds carry the kWindowOrigin offset on both axes; moving the rectangle back by it
  // gives window coordinates.
  return Rect{left, top, right, bottom}.Moved(-kWindowOrigin, -kWindowOrigin);
}

bool HwCanReachDrawBuffers(const GlContext& ctx) {
  // This has to come first, as the lines below read through the drawable.
  if (ctx.drawable == nullptr) return false;
  const bool usesDepth = ctx.fragmentEnables->flags.Any({FragmentEnable::kDepthTest, FragmentEnable::kStencilTest});
  // With both tests off, a depth buffer outside video memory does not matter. With one on but no
  // such buffer, the null does not stand in the way either.
  const DrawableBuffer* depth = usesDepth ? HwDepthBuffer(ctx) : nullptr;
  return HasAllBits(ctx.drawable->validBuffers, ctx.surfaces->DrawSurfaceMask) && (!depth || depth->inVideoMemory);
}

bool HwPrepareResidentTextures(GlContext& ctx, uint32_t units) {
  for (uint32_t unit = 0; unit < units; ++unit) {
    TextureObject* texture = ctx.unitTextures->unitTexture[unit];
    if (texture == nullptr) continue;
    // A unit without a prepare procedure counts as a failure too. The early return leaves
    // kTextureResidency set and the later units untouched, so the next pass goes through all of
    // them again.
    if (texture->prepareProc == nullptr || texture->prepareProc(ctx, *texture) == TEXMEM_NONE) {
      ctx.dirty->DirtyB |= DIRTY_FULL;
      return true;
    }
    if (ctx.layerValidation->EmitTextureUnitControl)
      ctx.layerValidation->EmitTextureUnitControl(ctx, static_cast<int>(unit));
  }
  ctx.dirty->DirtyB.Clear(DirtyBitB::kTextureResidency);
  return false;
}

void HwEmitSavedFirstVertex(GlContext& ctx) {
  const std::span<const uint32_t> packets = Hw(ctx).savedFirstVertex;
  // The saved packets go out again word for word, so the memory that the span points to must still
  // hold them at this point.
  if (!packets.empty()) ReservePackets(ctx, packets.size()).PutWords(packets);
}

bool HwCreateSmoothPointTexture(GlContext& ctx) {
  HwLayerState& state = Hw(ctx);
  if (state.SmoothPointTexture) return true;
  Owned<LinearBlock> texture =
      MakeOwned<LinearBlock>(LinearBlock{.size = kSmoothPointTextureSize * kSmoothPointTextureSize});
  // A failure here drops the local record and leaves the state unset, so a later call tries again.
  if (!texture || !KifAllocLinearVideoMemory(*ctx.device, *texture)) return false;

  std::byte* texel = texture->cpuAddress;
  for (int row = 0; row < kSmoothPointTextureSize; ++row) {
    // One byte for each texel, row after row with no padding, fills exactly the 64 * 64 = 4096
    // bytes asked for.
    for (int column = 0; column < kSmoothPointTextureSize; ++column) *texel++ = std::byte{DiscCoverage(row, column)};
  }
  // The address is read before the move, which leaves `texture` empty.
  state.smoothPointAddress = texture->gpuAddress;
  state.SmoothPointTexture = std::move(texture);
  return true;
}

void HwFreeSmoothPointTexture(GlContext& ctx) {
  HwLayerState& state = Hw(ctx);
  // The video memory goes back first, while the record that describes it still exists. Without a
  // texture the call just clears the fields again.
  if (state.SmoothPointTexture) KifFreeSurfaceByHandle(*ctx.device, *state.SmoothPointTexture);
  state.SmoothPointTexture = nullptr;
  state.smoothPointAddress = 0;
}

bool HwDepthTestCanChangeDepth(const GlContext& ctx) {
  const GLenum function = ctx.depth->function;
  // With both ends of the range at 1.0 every fragment has depth 1.0, and GL_LEQUAL then passes
  // only where 1.0 is stored. The comparison is exact, so a range of 0.999 to 1.0 still counts as
  // able to change depth.
  const bool atFarPlane = ctx.viewport->DepthRangeNear == 1.0 && ctx.viewport->DepthRangeFar == 1.0;
  return !(function == GL_EQUAL || (function == GL_LEQUAL && atFarPlane));
}

bool HwProjectionHidesClipPlanes(GlContext& ctx) {
  if (ctx.transformEnables->ClipPlaneEnables == 0 || ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading))
    return false;
  MatrixStackEntry& projection = ctx.transform->Projection();
  // The valid flag describes the matrix only after this update. The cheaper checks above spare the
  // inversion when no user plane is on or a vertex program runs.
  CoreUpdateMatrixInverse(ctx, projection);
  return !projection.inverse.valid;
}

void HwPickColorProcs(GlContext& ctx) {
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  if (lit) {
    CoreValidateLighting(ctx);
  } else {
    // Empty procedures keep both slots callable when there is no light to compute.
    ctx.vertexProcs->LightingProc = ctx.vertexProcs->RasterLightingProc = HwEmptyProc;
  }
  // Colour material needs its own procedure even when lighting is off.
  if (lit || ctx.colorEnables->Has(ColorEnable::kColorMaterial)) {
    CorePickColorMaterialProc(ctx);
  } else {
    ctx.vertexProcs->ColorProc = CoreCopyColor;
  }
  ctx.vertexProcs->SecondaryColorProc = CoreCopySecondaryColor;
}

void HwMarkEveryGroupDirty(GlContext& ctx) {
  using enum DirtyBitA;
  // A shift by 32 is undefined for a 32-bit value, so full width is answered apart: 4 units give
  // 0xF, 32 give all ones.
  const auto unitBits = [](uint32_t count) { return count >= 32 ? ~0u : (1u << count) - 1; };
  ValidationState& validation = *ctx.validation;
  DirtyState& dirty = *ctx.dirty;
  // A plain assignment, so it has to precede the marks below, which would be lost if it came after
  // them.
  dirty.DirtyA = kGeneral;
  CoreMarkDirty(ctx, kTransform);
  dirty.DirtyC = DirtyBitC::kAll;
  CoreMarkDirty(ctx, kLine, kPolygon, kPoint, kFog, kDrawBuffer, kCull, kVertexBlend, kVertexShader);
  CoreMarkDirty(ctx, kFragmentProgram, kMaterial, kClipPlanes, kCurvetta, kTexture, kPixel, kLighting, kArrays);
  CoreMarkDirty(ctx, kTexGen, DirtyBitB::kDepth, DirtyBitB::kScissor, DirtyBitB::kBlend, DirtyBitB::kAlphaTest);
  CoreMarkDirty(ctx, DirtyBitB::kStencil, DirtyBitB::kColorMask, DirtyBitB::kCurrentAttributes);
  CoreMarkDirty(ctx, DirtyBitB::kTextureResidency, DirtyBitB::kBufferSelection, DirtyBitB::kRenderTarget);
  CoreMarkDirty(ctx, DirtyBitB::kTextureEnv, DirtyBitB::kMultisample);
  dirty.DirtyLightingParts = LightingPart::kAll;
  dirty.DirtyMaterialParts = MaterialPart::kAll;
  dirty.DirtyLightParts.fill(LightPart::kAll);
  dirty.DirtySpotParts.fill(SpotPart::kAll);
  // Image units and coordinate units are counted apart: 16 of the first and 8 of the second would
  // give 0xFFFF here and 0xFF for texture generation.
  dirty.DirtyD = dirty.DirtyTextureUnits = unitBits(ctx.textureUnitCounts->MaxTextureImageUnits);
  dirty.DirtyTexGenUnits = unitBits(ctx.coordUnitCounts->MaxTextureCoordUnits);
  dirty.DirtyB |= DIRTY_FULL;
  validation.BeginMode = BeginState::kNeedsValidation;
}

}  // namespace zrv::gl
