/*
 * Takes the application's settings for the alpha, depth and stencil tests, blending, write masks
 * and clear values into the context's state records. An entry first refuses to run inside a
 * primitive, then checks its enumerants, and only then stores, so a refused call leaves the state
 * as it was. Later validation learns of a change through dirty bits, and for the alpha test and
 * stencil through DirtyGroups as well. Several entries compare before they mark, so that setting
 * the same value again costs no validation. The alpha test's lookup table is built separately,
 * from the function and reference stored here.
 */
#include "opengl/core/state/fragment_ops.h"

#include <algorithm>

#include "common/numeric.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/entries.h"
#include "opengl/core/transform/color.h"
#include "opengl/state/accum_state.h"
#include "opengl/state/alpha_test_table.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/frame_state.h"
#include "opengl/state/multisample_state.h"
#include "opengl/state/stencil_state.h"

namespace zrv::gl {
namespace {

// Relies on the eight comparisons being consecutive, from GL_NEVER at 0x0200 to GL_ALWAYS at
// 0x0207.
bool IsComparison(GLenum function) { return function >= GL_NEVER && function <= GL_ALWAYS; }

bool Compare(GLenum function, int32_t value, int32_t reference) {
  switch (function) {
    case GL_LESS: return value < reference;
    case GL_EQUAL: return value == reference;
    case GL_LEQUAL: return value <= reference;
    case GL_GREATER: return value > reference;
    case GL_NOTEQUAL: return value != reference;
    case GL_GEQUAL: return value >= reference;
    // GL_NEVER ends here too and gives false.
    default: return function == GL_ALWAYS;
  }
}

// A list and not a range, because the values are scattered: GL_ZERO is 0, GL_INVERT 0x150A,
// GL_KEEP 0x1E00 and GL_INCR_WRAP 0x8507.
bool IsStencilOp(GLenum op) {
  constexpr GLenum kOps[] = {GL_ZERO, GL_INVERT, GL_KEEP, GL_REPLACE, GL_INCR, GL_DECR, GL_INCR_WRAP, GL_DECR_WRAP};
  return std::ranges::count(kOps, op) != 0;
}

// The first generation has no blend colour, no separate alpha factors and no equation but the sum.
bool HasExtendedBlending(const GlContext& ctx) { return ctx.generation > 1; }

// The last range ends at 0x0307, just short of GL_SRC_ALPHA_SATURATE at 0x0308, which
// AreBlendFactors admits for the source alone. GL_ZERO and GL_ONE are 0 and 1 and need their own
// tests.
bool IsDestinationFactor(const GlContext& ctx, GLenum factor) {
  if (factor >= GL_CONSTANT_COLOR && factor <= GL_ONE_MINUS_CONSTANT_ALPHA) return HasExtendedBlending(ctx);
  return factor == GL_ZERO || factor == GL_ONE || (factor >= GL_SRC_COLOR && factor <= GL_ONE_MINUS_DST_COLOR);
}

bool AreBlendFactors(const GlContext& ctx, GLenum source, GLenum destination) {
  return (source == GL_SRC_ALPHA_SATURATE || IsDestinationFactor(ctx, source)) && IsDestinationFactor(ctx, destination);
}

// Drops the bits that the stencil buffer does not have: with 8 stencil bits, 0x1FF becomes 0xFF.
int16_t MaskStencil(const GlContext& ctx, uint32_t value) {
  return static_cast<int16_t>(value & LowBits(ctx.ancillaryFormat->stencilBits));
}

// The group tells which tables are stale: kStencilTest after a change of function, reference or
// mask, kStencilOps after a change of operations.
void MarkStencil(GlContext& ctx, DirtyGroup tables) {
  CoreMarkDirty(ctx, DirtyBitB::kStencil);
  ctx.dirty->DirtyGroups |= tables;
}

void CoreAlphaFunc(GLenum function, GLclampf reference) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!IsComparison(function)) return IcdSetGlError(GL_INVALID_ENUM);

  // Two separate statements, so that both values are stored. Joined by || in one condition, a new
  // function would keep the new reference from being stored.
  const bool newFunction = StoreIfChanged(ctx.colorBuffer->alphaFunction, function);
  // Clamped before the comparison, so 1.5 after 1.0 counts as no change.
  const bool newReference = StoreIfChanged(ctx.colorBuffer->alphaReference, ClampToUnit(reference));
  if (!newFunction && !newReference) return;
  CoreMarkDirty(ctx, DirtyBitB::kAlphaTest);
  ctx.dirty->DirtyGroups |= DirtyGroup::kAlphaTest;
}

void CoreDepthFunc(GLenum function) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!IsComparison(function)) return IcdSetGlError(GL_INVALID_ENUM);
  if (StoreIfChanged(ctx.depth->function, function)) CoreMarkDirty(ctx, DirtyBitB::kDepth);
}

void CoreDepthMask(GLboolean flag) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (StoreIfChanged(ctx.depth->writeMask, flag)) CoreMarkDirty(ctx, DirtyBitB::kDepth);
}

// Only the function differs between the faces; the reference and the value mask are shared by
// both.
void CoreStencilFuncSeparateZRV(GLenum front, GLenum back, GLint reference, GLuint mask) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!IsComparison(front) || !IsComparison(back)) return IcdSetGlError(GL_INVALID_ENUM);

  StencilState& stencil = *ctx.stencil;
  stencil.faces[kFrontFace].function = front;
  stencil.faces[kBackFace].function = back;
  // The reference is clamped where masks are cut: with 8 stencil bits, 300 becomes 255 and -1
  // becomes 0.
  stencil.reference = static_cast<int16_t>(std::clamp<GLint>(reference, 0, LowBits(ctx.ancillaryFormat->stencilBits)));
  stencil.valueMask = MaskStencil(ctx, mask);
  MarkStencil(ctx, DirtyGroup::kStencilTest);
}

void CoreStencilFunc(GLenum function, GLint reference, GLuint mask) {
  CoreStencilFuncSeparateZRV(function, function, reference, mask);
}

void CoreStencilMask(GLuint mask) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  ctx.stencil->writeMask = MaskStencil(ctx, mask);
  MarkStencil(ctx, DirtyGroup::kStencilTest);
}

void CoreStencilOpSeparateZRV(GLenum faces, GLenum fail, GLenum depthFail, GLenum depthPass) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // Everything is checked before the loop, so no face is updated when one of the operations is
  // bad. An empty face list stands for an unknown face enumerant.
  if (FacesOf(faces).empty() || !IsStencilOp(fail) || !IsStencilOp(depthFail) || !IsStencilOp(depthPass)) {
    return IcdSetGlError(GL_INVALID_ENUM);
  }
  for (Face face : FacesOf(faces)) {
    StencilFaceState& state = ctx.stencil->faces[face];
    // Replaces the whole face state, so the function, which belongs to the stencil function
    // entries, has to be handed back in.
    state = {state.function, fail, depthFail, depthPass};
  }
  MarkStencil(ctx, DirtyGroup::kStencilOps);
}

void CoreStencilOp(GLenum fail, GLenum depthFail, GLenum depthPass) {
  CoreStencilOpSeparateZRV(GL_FRONT_AND_BACK, fail, depthFail, depthPass);
}

void CoreBlendFunc(GLenum source, GLenum destination) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!AreBlendFactors(ctx, source, destination)) return IcdSetGlError(GL_INVALID_ENUM);
  // Fills the alpha pair with the same factors, so this state always has four valid members, in
  // the order CoreBlendFuncSeparate uses.
  if (StoreIfChanged(ctx.colorBuffer->blendFactors, {source, destination, source, destination})) {
    CoreMarkDirty(ctx, DirtyBitB::kBlend);
  }
}

void CoreBlendFuncSeparate(GLenum sourceRgb, GLenum destinationRgb, GLenum sourceAlpha, GLenum destinationAlpha) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // Comes before the factor checks, so the first generation reports GL_INVALID_OPERATION even for
  // bad factors.
  if (!HasExtendedBlending(ctx)) return IcdSetGlError(GL_INVALID_OPERATION);
  if (!AreBlendFactors(ctx, sourceRgb, destinationRgb) || !AreBlendFactors(ctx, sourceAlpha, destinationAlpha)) {
    return IcdSetGlError(GL_INVALID_ENUM);
  }
  ctx.colorBuffer->blendFactors = {sourceRgb, destinationRgb, sourceAlpha, destinationAlpha};
  CoreMarkDirty(ctx, DirtyBitB::kBlend);
}

void CoreBlendEquationEXT(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (!HasExtendedBlending(ctx)) return IcdSetGlError(GL_INVALID_OPERATION);
  // A range would let a wrong name in: GL_BLEND_EQUATION, 0x8009, lies between GL_MAX and
  // GL_FUNC_SUBTRACT.
  constexpr GLenum kEquations[] = {GL_FUNC_ADD, GL_MIN, GL_MAX, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};
  if (std::ranges::count(kEquations, mode) == 0) return IcdSetGlError(GL_INVALID_ENUM);

  ctx.colorBuffer->blendEquation = mode;
  CoreMarkDirty(ctx, DirtyBitB::kBlend);
}

void CoreBlendColorEXT(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  CoreClampColor(ctx.colorBuffer->blendColor, Color{red, green, blue, alpha}.data());
  // Packed from the clamped colour, so it must follow the clamp and be renewed whenever blendColor
  // changes.
  ctx.colorBuffer->blendColorPacked = CorePackColor(ctx.colorBuffer->blendColor);
  CoreMarkDirty(ctx, DirtyBitB::kBlend);
}

void CoreLogicOp(GLenum op) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // The sixteen operations are consecutive, 0x1500 to 0x150F.
  if (op < GL_CLEAR || op > GL_SET) return IcdSetGlError(GL_INVALID_ENUM);
  if (StoreIfChanged(ctx.colorBuffer->logicOp, op)) CoreMarkDirty(ctx, DirtyBitB::kBlend);
}

void CoreSampleCoverage(GLclampf value, GLboolean invert) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  *ctx.multisample = {ClampToUnit(value), invert != GL_FALSE};
  CoreMarkDirty(ctx, DirtyBitB::kMultisample);
}

void CoreColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  const ColorMask mask{red, green, blue, alpha};
  // Compares with the saved mask, not the active one. Without a draw buffer the active mask is
  // empty and says nothing about what the application last asked for.
  if (mask == ctx.colorBuffer->savedColorMask) return;

  CoreStoreColorMask(ctx, mask);
  // Without a draw buffer the active mask stays empty whatever was stored, so there is nothing to
  // validate again.
  if (ctx.drawBuffers->DrawBufferMask) CoreMarkDirty(ctx, DirtyBitA::kGeneral, DirtyBitB::kColorMask);
}

void CoreIndexMask(GLuint mask) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  ctx.colorBuffer->indexMask = mask & LowBits(ctx.colorModeFormat->indexBits);
  CoreMarkDirty(ctx, DirtyBitB::kColorMask);
}

void CoreClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  ColorBufferState& state = *ctx.colorBuffer;
  // The values are kept as given beside the clamped ones, so the unclamped colour is not lost.
  state.unclampedClearColor = {red, green, blue, alpha};
  CoreClampColor(state.clearColor, state.unclampedClearColor.data());
}

void CoreClearIndex(GLfloat index) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (ctx.IndexAsColor >= 1) {
    // Turns the index into a fraction of the highest one: with 8 index bits, 51 becomes 0.2. The
    // lower bound of 1 prevents a division by zero when there are no index bits.
    ctx.colorBuffer->clearIndex = index / static_cast<float>(std::max(LowBits(ctx.colorModeFormat->indexBits), 1u));
    return;
  }
  constexpr uint32_t kFractionBits = 4;
  constexpr float kOne = 1 << kFractionBits;
  // Goes through fixed point with 4 fraction bits, so that the mask can wrap the whole part and
  // keep the fraction. With 8 index bits, 257.5 becomes 4120, the mask leaves 24, and the result
  // is 1.5.
  const uint32_t fixed = SaturatingCast<int32_t>(index * kOne);
  ctx.colorBuffer->clearIndex =
      static_cast<float>(fixed & LowBits(ctx.colorModeFormat->indexBits + kFractionBits)) / kOne;
}

void CoreClearDepth(GLclampd depth) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (StoreIfChanged(ctx.depth->clearValue, ClampToUnit(depth))) CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

void CoreClearStencil(GLint value) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (StoreIfChanged(ctx.stencil->clearValue, MaskStencil(ctx, value))) CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

void CoreClearAccum(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  Color value{red, green, blue, alpha};
  // Accumulation values are signed, so the range is -1 to 1 and not the 0 to 1 of the other clear
  // values.
  for (float& channel : value) channel = std::clamp(channel, -1.0f, 1.0f);
  if (StoreIfChanged(ctx.accum->clearValue, value)) CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

}  // namespace

// Keeping the saved mask apart from the active one lets the application's choice outlast a time
// without draw buffers. Callers do their own marking.
void CoreStoreColorMask(GlContext& ctx, ColorMask mask) {
  ctx.colorBuffer->savedColorMask = mask;
  ctx.colorBuffer->colorMask = ctx.drawBuffers->DrawBufferMask ? mask : ColorMask{};
  // Only ever cleared here; CoreFinishOrEarlySwap sets it afresh. The test uses the requested
  // mask, even when the active one is empty.
  if (mask[kAlpha]) ctx.frame->alphaUntouched = false;
}

// Works out the comparison once for each alpha level, so that a fragment needs only a lookup. It
// reads the stored function, reference and alpha scale, and is out of date once one of them
// changes.
void CoreBuildAlphaTestTable(GlContext& ctx) {
  constexpr float kHighestLevel = AlphaTestTable::kLevels - 1;
  AlphaTestTable& table = *ctx.alphaTest;
  // Takes the buffer's alpha scale out and spreads the result over the table's indices.
  table.levelScale = kHighestLevel * ctx.scaling->inverseBufferScale[kAlpha];
  // The cast cuts the fraction off. If there were 256 levels, a reference of 0.5 would become 127,
  // and GL_GREATER would pass from level 128 up.
  const auto reference = static_cast<int32_t>(ctx.colorBuffer->alphaReference * kHighestLevel);
  for (int32_t level = 0; level < AlphaTestTable::kLevels; ++level) {
    table.passes[level] = Compare(ctx.colorBuffer->alphaFunction, level, reference);
  }
}

void InstallFragmentEntries(DispatchTable& table) {
  table.glAlphaFunc = CoreAlphaFunc;
  table.glDepthFunc = CoreDepthFunc;
  table.glDepthMask = CoreDepthMask;
  table.glStencilFunc = CoreStencilFunc;
  table.glStencilFuncSeparateZRV = CoreStencilFuncSeparateZRV;
  table.glStencilMask = CoreStencilMask;
  table.glStencilOp = CoreStencilOp;
  table.glStencilOpSeparateZRV = CoreStencilOpSeparateZRV;
  table.glBlendFunc = CoreBlendFunc;
  table.glBlendFuncSeparateEXT = CoreBlendFuncSeparate;
  table.glBlendEquationEXT = CoreBlendEquationEXT;
  table.glBlendColorEXT = CoreBlendColorEXT;
  table.glLogicOp = CoreLogicOp;
  table.glSampleCoverage = CoreSampleCoverage;
  table.glColorMask = CoreColorMask;
  table.glIndexMask = CoreIndexMask;
  table.glClearColor = CoreClearColor;
  table.glClearIndex = CoreClearIndex;
  table.glClearDepth = CoreClearDepth;
  table.glClearStencil = CoreClearStencil;
  table.glClearAccum = CoreClearAccum;
}

}  // namespace zrv::gl
