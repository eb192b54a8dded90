/*
 * Clears and fills are drawn as one quad through the context's fill state set. Both paths first
 * refresh the draw surface if it has moved, then return without drawing when the fill set is
 * incomplete or the box is empty. Otherwise they write the targets, the depth and stencil words
 * and the colour mask, and draw last, since the quad takes its state from those words. The set
 * outlives a single draw, so enables are written when off as well as when on.
 */
#include "opengl/layers/g4/pixel/clears.h"

#include <algorithm>

#include "opengl/base/limits.h"
#include "opengl/base/rect.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/state/surface_hooks.h"
#include "opengl/layers/g4/surface/blits.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/stencil_state.h"

namespace zrv::gl {
namespace {

using namespace g4;

void SetWord(LwpStateSet& set, uint32_t word, uint32_t value) { G4SetStateWord(set, word, value); }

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
  // The second target's words are written only for a count of two; with another count they keep
  // what an earlier draw left in them.
  if (state.renderTargetCount == 2) {
    SetWord(set, lwp_word::kSecondColorAddress, state.colorBaseAddress2);
    SetWord(set, lwp_word::kSecondColorFormat, state.colorFormat2);
  }
}

void SetColorMaskWords(GlContext& ctx, LwpStateSet& set, bool write) {
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  // With a context mask of 1, 0, 1, 1 the words become 1, 0, 1, 1 when write is true and 0, 0, 0,
  // 0 when it is false.
  for (uint32_t i = 0; i < mask.size(); ++i) SetWord(set, lwp_word::kColorMask + i, write && mask[i] ? 1 : 0);
}

// The clear's box within the drawable, its far edges kept to what the card addresses.
G4FillRect ClearRect(GlContext& ctx) {
  const Rect box = HwScissorRect(ctx);
  const float limit = kCoordinateLimit;
  // Only the right and bottom edges are capped: were the limit 4096, a box from 10 to 5000 would
  // become 10 to 4096.
  return {static_cast<float>(box.left), static_cast<float>(box.top), std::min(static_cast<float>(box.right), limit),
          std::min(static_cast<float>(box.bottom), limit)};
}

// A mode change or a resize may have given the drawable new buffers, and a clear can come before the validation that
// would write their addresses: it takes them from the drawable itself, or it would write where the old ones were.
void TakeDrawSurface(GlContext& ctx) {
  if (ctx.drawable != nullptr && G4(ctx).stateSet != nullptr && G4DrawSurfaceMoved(ctx)) G4UpdateDrawSurface(ctx);
}

// Depth and stencil follow the mask alone, while colour needs both its mask bit and the colour
// argument.
void ClearByQuad(GlContext& ctx, GLbitfield mask, bool colour) {
  G4ContextState& state = G4(ctx);
  TakeDrawSurface(ctx);
  if (!state.fill.Complete() || HwScissorRect(ctx).Empty()) return;
  LwpStateSet& set = *state.fill.set;
  // Must follow TakeDrawSurface, because it copies the addresses that the call may just have
  // replaced.
  SetTargetWords(ctx, set);
  const bool depth = (mask & GL_DEPTH_BUFFER_BIT) && ctx.ancillaryFormat->hasDepth && ctx.depth->writeMask;
  // The test goes on together with the write, as GL too writes depth only while the depth test is
  // enabled.
  SetWord(set, lwp_word::kDepthTestEnable, depth ? 1 : 0);
  SetWord(set, lwp_word::kDepthWriteEnable, depth ? 1 : 0);
  if ((mask & GL_STENCIL_BUFFER_BIT) && ctx.ancillaryFormat->hasStencil) {
    const StencilState& stencil = *ctx.stencil;
    SetWord(set, lwp_word::kStencilEnable, 1);
    // The casts keep the low 16 bits, so a clear value of 0x12345 is written as 0x2345.
    SetWord(set, lwp_word::kStencilReference, static_cast<uint16_t>(stencil.clearValue));
    SetWord(set, lwp_word::kSecondStencilReference, static_cast<uint16_t>(stencil.clearValue));
    SetWord(set, lwp_word::kStencilWriteMask, static_cast<uint16_t>(stencil.writeMask));
    SetWord(set, lwp_word::kSecondStencilWriteMask, static_cast<uint16_t>(stencil.writeMask));
  } else {
    // Without this, a clear of colour or depth alone would inherit the enable from an earlier
    // stencil clear.
    SetWord(set, lwp_word::kStencilEnable, 0);
  }
  SetColorMaskWords(ctx, set, colour && (mask & GL_COLOR_BUFFER_BIT));
  G4DrawFillQuad(ctx, state.fill, ClearRect(ctx));
}

}  // namespace

// The rectangle is drawn as given, without the scissor box, but the context's colour mask still
// applies.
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

// Writes no colour, even when the mask holds GL_COLOR_BUFFER_BIT.
void G4Clear(GlContext& ctx, GLbitfield mask) { ClearByQuad(ctx, mask, false); }

void G4ClearWithQuad(GlContext& ctx, GLbitfield mask) { ClearByQuad(ctx, mask, true); }

}  // namespace zrv::gl
