// glEnableClientState and glDisableClientState.
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/enable.h"
#include "opengl/core/state/entries.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {
namespace {

// Gives the bit position of an array in EnabledArrays. Vertex and normal arrays follow the active
// vertex stream, and texture coordinates the active client texture: with unit 2 active the slot is
// kTexCoordArray + 2. GL_INDEX_ARRAY has no slot, so callers deal with it first.
std::optional<uint32_t> SlotOf(const VertexArrayState& arrays, GLenum array) {
  switch (array) {
    case GL_VERTEX_ARRAY: return kVertexArray + arrays.ClientActiveVertexStream;
    case GL_NORMAL_ARRAY: return kNormalArray + arrays.ClientActiveVertexStream;
    case GL_TEXTURE_COORD_ARRAY: return kTexCoordArray + arrays.ClientActiveTexture;
    case GL_WEIGHT_ARRAY_ARB: return kWeightArray;
    case GL_COLOR_ARRAY: return kColorArray;
    case GL_SECONDARY_COLOR_ARRAY_EXT: return kSecondaryColorArray;
    case GL_FOG_COORDINATE_ARRAY_EXT: return kFogCoordArray;
    case GL_EDGE_FLAG_ARRAY: return kEdgeFlagArray;
    case GL_ELEMENT_ARRAY_ZRV: return kElementArray;
    default: return std::nullopt;
  }
}

template <bool kOn>
void CoreSwitchClientState(GLenum array) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  VertexArrayState& arrays = *ctx.arrays;
  // The colour-index array keeps its own flag outside EnabledArrays, and no dirty mark follows a
  // change.
  if (array == GL_INDEX_ARRAY) {
    arrays.IndexArray.enabled = kOn;
    return;
  }

  const auto slot = SlotOf(arrays, array);
  if (!slot) return IcdSetGlError(GL_INVALID_ENUM);
  if (array == GL_TEXTURE_COORD_ARRAY && arrays.ClientActiveTexture >= ctx.coordUnitCounts->MaxTextureCoordUnits) {
    return IcdSetGlError(GL_INVALID_OPERATION);
  }

  uint32_t bits = ArrayBit(*slot);
  if (array == GL_WEIGHT_ARRAY_ARB) {
    // Weights take one slot for each vertex unit: with a VertexUnitCount of 2, enabling sets two
    // bits. Disabling clears every weight slot, so none stays set from a time when the count was
    // larger.
    bits = LowBits(kOn ? ctx.vertexBlend->VertexUnitCount : kVertexUnitSlots) << kWeightArray;
    ctx.vertexEnables->flags.Set(VertexEnable::kWeightArray, kOn);
  }
  // A call that changes nothing stops here and marks nothing dirty.
  if (((arrays.EnabledArrays & bits) != 0) == kOn) return;

  SetBits(arrays.EnabledArrays, bits, kOn);
  arrays.VertexFormatChanged = true;
  CoreMarkDirty(ctx, DirtyBitA::kArrays);
}

}  // namespace

// No value means that the name is no array. No error is recorded, since CoreReadCapability goes on
// to look for the name among the other capabilities.
std::optional<bool> CoreIsArrayEnabled(const GlContext& ctx, GLenum array) {
  if (array == GL_INDEX_ARRAY) return ctx.arrays->IndexArray.enabled;
  if (array == GL_WEIGHT_ARRAY_ARB) return ctx.vertexEnables->Has(VertexEnable::kWeightArray);
  const auto slot = SlotOf(*ctx.arrays, array);
  if (!slot) return std::nullopt;
  return HasBit(ctx.arrays->EnabledArrays, *slot);
}

void InstallClientStateEntries(DispatchTable& table) {
  table.glEnableClientState = CoreSwitchClientState<true>;
  table.glDisableClientState = CoreSwitchClientState<false>;
}

}  // namespace zrv::gl
