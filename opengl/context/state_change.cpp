/*
 * Records which groups of state changed, queues the layer's hook for each, and gathers the changes
 * into one validation for the next consumer. A mark goes through Record, which sets the group's
 * bit and queues its hook, and then RequestValidation, which moves BeginMode from kOutside to
 * kNeedsValidation. The prepare functions look for that value, run ValidateProc and put BeginMode
 * back. The dirty words, the hook queue and BeginMode are shared through the context, whose
 * handles must be bound before the first mark. The functions for units, planes and parts also note
 * what changed within a group.
 */
#include "opengl/context/state_change.h"

#include <atomic>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_bit_c.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/lighting_parts.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

ContextProc HookOf(const LayerStateHooks& hooks, DirtyBitA group) {
  switch (group) {
    case DirtyBitA::kLine: return hooks.UpdateLineState;
    case DirtyBitA::kPolygon: return hooks.UpdatePolygonState;
    case DirtyBitA::kPoint: return hooks.UpdatePointState;
    case DirtyBitA::kPixel: return hooks.UpdatePixelState;
    case DirtyBitA::kLighting: return hooks.UpdateTclLighting;
    case DirtyBitA::kTransform: return hooks.FlushTclState;
    case DirtyBitA::kFog: return hooks.UpdateFogStateTcl;
    case DirtyBitA::kTexture: return hooks.UpdateTextureState;
    case DirtyBitA::kDrawBuffer: return hooks.UpdateDrawBuffer;
    case DirtyBitA::kVertexBlend: return hooks.UpdateVertexBlendState;
    case DirtyBitA::kVertexShader: return hooks.UpdateVertexShaderState;
    case DirtyBitA::kCull: return hooks.UpdateCullStateTcl;
    case DirtyBitA::kMaterial: return hooks.UpdateMaterialState;
    case DirtyBitA::kClipPlanes: return hooks.UpdateClipPlanes;
    case DirtyBitA::kCurvetta: return hooks.UpdateCurvettaState;
    // Groups such as kGeneral, kArrays and kTexGen have no hook: their bit is set, but nothing is
    // queued.
    default: return nullptr;
  }
}

ContextProc HookOf(const LayerStateHooks& hooks, DirtyBitB group) {
  switch (group) {
    case DirtyBitB::kDepth: return hooks.UpdateDepthState;
    case DirtyBitB::kScissor: return hooks.UpdateScissor;
    case DirtyBitB::kBlend: return hooks.UpdateBlendState;
    case DirtyBitB::kAlphaTest: return hooks.UpdateAlphaTest;
    case DirtyBitB::kStencil: return hooks.UpdateStencilState;
    case DirtyBitB::kColorMask: return hooks.UpdateColorMask;
    case DirtyBitB::kCurrentAttributes: return hooks.EmitCurrentAttributes;
    case DirtyBitB::kRenderTarget: return hooks.UpdateRenderTarget;
    case DirtyBitB::kTextureEnv: return hooks.UpdateTextureEnvState;
    case DirtyBitB::kSwap: return hooks.UpdateSwapState;
    case DirtyBitB::kMultisample: return hooks.UpdateMultisampleState;
    default: return nullptr;
  }
}

// A hook is queued only when its bit goes from clear to set, so the queue cannot fill.
static_assert(sizeof(LayerStateHooks) / sizeof(ContextProc) < HookQueue::kCapacity);

template <typename Bit>
void Record(GlContext& ctx, Flags<Bit>& word, Bit group) {
  // Cleared before the early return on purpose. If a group is marked, a serial is taken and the
  // group is marked again, its bit is still set, yet the state is no longer the one that the
  // serial named.
  ctx.dirty->StateSerial = 0;
  if (word.Has(group)) return;
  word |= group;
  HookQueue& queue = ctx.validation->StateHookQueue;
  // The queue keeps the procedure itself, in the order in which groups first became dirty. A slot
  // that the layer leaves null is skipped.
  if (const ContextProc hook = HookOf(*ctx.hooks, group)) queue.hooks[queue.count++] = hook;
}

void RequestValidation(GlContext& ctx) {
  ctx.dirty->StateSerial = 0;
  ValidationState& validation = *ctx.validation;
  // An open primitive must keep its BeginMode, or IsInsidePrimitive would answer false before
  // glEnd. The request then lives on in StateChangePending and the dirty words.
  if (validation.BeginMode == BeginState::kOutside) validation.BeginMode = BeginState::kNeedsValidation;
  validation.StateChangePending = true;
}

void Validate(GlContext& ctx) {
  ctx.validation->ValidateProc(ctx);
  // Set after the procedure has run, so marks that it makes itself do not leave BeginMode asking
  // for another validation.
  ctx.validation->BeginMode = BeginState::kOutside;
}

}  // namespace

bool IsInsidePrimitive(const GlContext& ctx) { return ctx.validation->BeginMode == BeginState::kInsidePrimitive; }

bool RefusedInsidePrimitive(GlContext& ctx) {
  if (!IsInsidePrimitive(ctx)) return false;
  IcdSetGlError(GL_INVALID_OPERATION);
  return true;
}

// The spans point into a static array, so they stay valid after the return. An empty span is how a
// caller can tell that the enum was not a face.
std::span<const Face> FacesOf(GLenum faces) {
  static constexpr PerFace<Face> kFaces{kFrontFace, kBackFace};
  switch (faces) {
    case GL_FRONT: return std::span(kFaces).first(1);
    case GL_BACK: return std::span(kFaces).last(1);
    case GL_FRONT_AND_BACK: return kFaces;
    default: return {};
  }
}

void CoreMarkDirty(GlContext& ctx, DirtyBitA group) {
  Record(ctx, ctx.dirty->DirtyA, group);
  RequestValidation(ctx);
}

void CoreMarkDirty(GlContext& ctx, DirtyBitB group) {
  Record(ctx, ctx.dirty->DirtyB, group);
  RequestValidation(ctx);
}

// Matrix marks have no hooks, so they bypass Record; RequestValidation clears the serial for them.
void CoreMarkDirty(GlContext& ctx, Flags<DirtyBitC> matrices) {
  ctx.dirty->DirtyC |= matrices;
  RequestValidation(ctx);
}

uint64_t CoreTakeStateSerial(GlContext& ctx) {
  // Shared by every context of the process, so that no two states are named alike.
  static std::atomic<uint64_t> last{0};
  // The first serial is 1, which leaves 0 free to mean that the state has no serial. Relaxed order
  // is enough, because only the uniqueness of the atomic increment matters.
  return ctx.dirty->StateSerial = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CoreDeferDirty(GlContext& ctx, DirtyBitB group) { Record(ctx, ctx.dirty->DirtyB, group); }

void CoreMarkAllDirty(GlContext& ctx) {
  ValidationState& validation = *ctx.validation;
  DirtyState& dirty = *ctx.dirty;
  // The words and the queue must be cleared together. With the bits left set, Record would skip
  // those groups and their hooks would be lost; with the queue left full, hooks could be queued
  // twice.
  dirty.DirtyA = {};
  dirty.DirtyB = {};
  validation.StateHookQueue.count = 0;

  {
    using enum DirtyBitA;
    CoreMarkDirty(ctx, kGeneral, kTransform, kLine, kPolygon, kPoint, kFog, kDrawBuffer, kCull, kVertexBlend,
                  kVertexShader, kFragmentProgram, kMaterial, kClipPlanes, kCurvetta, kTexture, kPixel, kLighting,
                  kArrays, kTexGen);
  }
  {
    using enum DirtyBitB;
    // These follow the first word's groups, so their hooks run after all of the hooks queued
    // above.
    CoreMarkDirty(ctx, kDepth, kScissor, kBlend, kAlphaTest, kStencil, kColorMask, kCurrentAttributes,
                  kTextureResidency, kBufferSelection, kRenderTarget, kTextureEnv, kMultisample, kFull);
  }
  dirty.DirtyC = DirtyBitC::kAll;

  CoreMarkAllLightingParts(ctx);
  // One bit for each unit that the context really has: with 3 active units LowBits gives 0x7. The
  // clip planes below are a fixed 6, which gives 0x3f.
  dirty.DirtyTextureUnits = dirty.DirtyD = LowBits(ctx.textureUnitCounts->MaxActiveTextureUnits);
  dirty.DirtyUnitsRetakenAlike = 0;
  dirty.DirtyTexGenUnits = LowBits(ctx.coordUnitCounts->MaxTextureCoordUnits);
  dirty.DirtyClipPlanes = LowBits(kMaxClipPlanes);
  dirty.DirtyVertexShaderParts |= VertexShaderPart::kAll;
  dirty.DirtyFragmentProgramParts = FragmentProgramPart::kAll;
  dirty.DirtyCurvettaParts = CurvettaPart::kAll;
}

// Edits collect in DirtyTextureUnits, while new bindings and images collect in DirtyD. Either kind
// withdraws the unit from DirtyUnitsRetakenAlike: units 0x5 clear bits 0 and 2 there and leave the
// other bits alone.
void CoreMarkTextureUnitsEdited(GlContext& ctx, uint32_t units) {
  CoreMarkDirty(ctx, DirtyBitA::kTexture);
  ctx.dirty->DirtyTextureUnits |= units;
  ctx.dirty->DirtyUnitsRetakenAlike &= ~units;
}

void CoreMarkTextureUnitsChanged(GlContext& ctx, uint32_t units) {
  CoreMarkDirty(ctx, DirtyBitA::kTexture);
  ctx.dirty->DirtyD |= units;
  ctx.dirty->DirtyUnitsRetakenAlike &= ~units;
}

void CoreMarkTexGenUnits(GlContext& ctx, uint32_t units) {
  CoreMarkDirty(ctx, DirtyBitA::kTexGen);
  ctx.dirty->DirtyTexGenUnits |= units;
}

void CoreMarkClipPlanes(GlContext& ctx, uint32_t planes) {
  CoreMarkDirty(ctx, DirtyBitA::kClipPlanes);
  ctx.dirty->DirtyClipPlanes |= planes;
}

void CoreMarkVertexShader(GlContext& ctx, Flags<VertexShaderPart> parts) {
  CoreMarkDirty(ctx, DirtyBitA::kVertexShader);
  ctx.dirty->DirtyVertexShaderParts |= parts;
}

void CoreMarkFragmentProgram(GlContext& ctx, Flags<FragmentProgramPart> parts) {
  CoreMarkDirty(ctx, DirtyBitA::kFragmentProgram);
  // What the fragment stage runs takes the place of the texture environment's program, which the texture group builds.
  CoreMarkDirty(ctx, DirtyBitA::kTexture);
  ctx.dirty->DirtyFragmentProgramParts |= parts;
}

void CoreMarkFragmentProgramParameters(GlContext& ctx) {
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram))
    CoreMarkFragmentProgram(ctx, FragmentProgramPart::kBoundState);
}

void CoreMarkAllLightingParts(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  dirty.DirtyLightingParts = LightingPart::kAll;
  dirty.DirtyMaterialParts = MaterialPart::kAll;
  dirty.DirtyLightParts.fill(LightPart::kAll);
  dirty.DirtySpotParts.fill(SpotPart::kAll);
}

void CoreMarkColorMaterialParts(GlContext& ctx) {
  DirtyState& dirty = *ctx.dirty;
  dirty.DirtyLightingParts = LightingPart::kAll;
  dirty.DirtyMaterialParts = MaterialPart::kAll;
  // Added with |= so that other parts of a light that already wait are kept. The spot parts are
  // not touched.
  for (Flags<LightPart>& light : dirty.DirtyLightParts) light |= LightPart::kColors;
}

// Inside a primitive this answers false even when marks are waiting, because BeginMode is then
// kInsidePrimitive.
bool CoreValidateIfPending(GlContext& ctx) {
  if (ctx.validation->BeginMode != BeginState::kNeedsValidation) return false;
  Validate(ctx);
  return true;
}

bool CoreValidateSoftwareIfPending(GlContext& ctx) {
  const bool validated = CoreValidateIfPending(ctx);
  // Read after the first validation, so that whatever it left in these words is seen. If either
  // holds a bit, the mark below moves BeginMode from kOutside to kNeedsValidation again, and the
  // second call really validates.
  if (ctx.dirty->SoftwarePendingA.Empty() && ctx.dirty->SoftwarePendingB.Empty()) return validated;
  CoreMarkDirty(ctx, DIRTY_FULL);
  return CoreValidateIfPending(ctx);
}

bool CorePrepareState(GlContext& ctx) {
  if (RefusedInsidePrimitive(ctx)) return false;
  CoreValidateIfPending(ctx);
  return true;
}

bool CorePrepareSoftwareState(GlContext& ctx) {
  // The refusal has to come first. Inside a primitive the next call could mark state but not
  // validate it, and as its result is ignored, the caller would go on with stale state.
  if (RefusedInsidePrimitive(ctx)) return false;
  CoreValidateSoftwareIfPending(ctx);
  return true;
}

}  // namespace zrv::gl
