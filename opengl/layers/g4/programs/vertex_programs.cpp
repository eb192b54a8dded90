/*
 * Carries a generated fixed-function vertex program from its builder to the card. The builder
 * hooks open and close its IL stream, the binding registers that stream with the library and puts
 * the block in the state set, and the constant upload fills the vertex bank from register 0. The
 * cache entry holds the program and its constants between these steps, while the context's state
 * holds the library client, the state set and the block now bound. Without a state set, neither
 * the binding nor the upload does anything. The flush hook serves vertex shaders instead and
 * refreshes their constants under the hardware lock.
 */
#include "opengl/layers/g4/programs/vertex_programs.h"

#include <algorithm>
#include <array>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/fixed_function.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/programs/shader_binding.h"
#include "opengl/layers/g4/state/state_hooks.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/shading/fixed/builder.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/constants.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"

namespace zrv::gl {
namespace {

// Rectangle textures take their coordinates in texels, and the card's samplers read every texture across 0 to 1:
// while the constants are computed, the unit's matrix divides s by the texture's width and t by its height.
class RectangleScales {
 public:
  // The matrices are changed in place, so the constants must be computed while this object lives.
  // Under fragment shading no unit is touched, and the destructor then finds nothing to restore.
  explicit RectangleScales(GlContext& ctx) : ctx_(ctx) {
    if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)) return;
    // The slot count among the limits keeps the unit within saved_.
    const uint32_t units =
        std::min<uint32_t>({ctx.features->EnabledUnitLimit, ctx.coordUnitCounts->MaxTextureCoordUnits,
                            static_cast<uint32_t>(kTextureCoordSlots)});
    for (uint32_t unit = 0; unit < units; ++unit) {
      const Flags<UnitEnable> enables = ctx.textureEnables->TexImageUnitEnables[unit];
      const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
      // In OpenGL an enabled cube map or 3D texture outranks a rectangle texture, so such a unit
      // keeps its matrix as it is.
      if (!enables.Has(UnitEnable::kTextureRectangle) ||
          enables.Any({UnitEnable::kTexture3D, UnitEnable::kTextureCubeMap}) || texture == nullptr) {
        continue;
      }
      const TextureLevel* const* levels = texture->faceLevels[texture->FirstFace()];
      // A negative base level would index before the array, so it counts as level 0.
      const TextureLevel* base = levels != nullptr ? levels[std::max(texture->baseLevel, 0)] : nullptr;
      if (base == nullptr) continue;
      MatrixElements& m = ctx.transform->TextureMatrix(unit).matrix.m;
      // The matrix is stored by columns: elements 0, 4, 8 and 12 produce s, and 1, 5, 9 and 13
      // produce t. With a texture 256 wide, a translation of 64 in element 12 becomes 0.25.
      for (uint32_t row = 0; row < 4; ++row) {
        saved_[unit][2 * row] = m[4 * row];
        saved_[unit][2 * row + 1] = m[4 * row + 1];
        m[4 * row] /= static_cast<float>(base->width);
        m[4 * row + 1] /= static_cast<float>(base->height);
      }
      scaled_ |= 1u << unit;
    }
  }
  // A copy would write the saved elements back a second time, over whatever the matrices held by
  // then.
  RectangleScales(const RectangleScales&) = delete;
  // The saved elements are put back rather than multiplied up again, since a float divided and
  // then multiplied need not return to its exact value.
  ~RectangleScales() {
    for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) {
      if (!HasBit(scaled_, unit)) continue;
      MatrixElements& m = ctx_.transform->TextureMatrix(unit).matrix.m;
      for (uint32_t row = 0; row < 4; ++row) {
        m[4 * row] = saved_[unit][2 * row];
        m[4 * row + 1] = saved_[unit][2 * row + 1];
      }
    }
  }

 private:
  GlContext& ctx_;
  uint32_t scaled_ = 0;
  // For each unit, the s elements are at the even places and the t elements at the odd ones.
  std::array<std::array<float, 8>, kTextureCoordSlots> saved_{};
};

}  // namespace

void G4VpBuilderCreated(GlContext&, VertexProgramBuilder& builder) { G4BeginIlVertexProgram(builder); }

void G4VpBuilderFinished(GlContext& ctx, VertexProgramBuilder& builder) {
  // The stream is closed before it is registered, so that the block includes its END.
  G4EndIlVertexProgram(builder);
  const LwpClient& client = G4(ctx).lwpClient;
  if (builder.outOfMemory || client.handle == nullptr) return;
  builder.ilProgramHandle = KifLwpInternBlock(client, builder.ilTokens.data(), 4 * builder.ilTokenCount);
}

bool G4BindVertexProgramCode(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  G4ContextState& state = G4(ctx);
  const VertexProgramBuilder* program = entry.program.get();
  if (program == nullptr || program->ilTokenCount == 0 || state.stateSet == nullptr) return false;
  // The new block is taken before the old one is released. Should both be the same block, its
  // count does not fall to zero in between, and a failure here leaves the earlier program bound.
  const uint32_t block = KifLwpInternBlock(state.lwpClient, program->ilTokens.data(), 4 * program->ilTokenCount);
  if (block == 0) return false;
  // The library counts the users of a block: the one bound before gives its reference back.
  uint32_t& bound = state.draw.vertexProgramBlock;
  if (bound != 0) KifLwpReleaseBlock(state.lwpClient, bound);
  bound = block;
  G4SetStateWord(*state.stateSet, lwp_word::kVertexProgram, block);
  return true;
}

// The slot returns nothing, so a failed binding is not reported and the state set keeps its
// earlier block.
void G4VpUploadCode(GlContext& ctx, FixedFunctionCacheEntry& entry) { (void)G4BindVertexProgramCode(ctx, entry); }

uint32_t G4UploadVertexProgramConstants(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  G4ContextState& state = G4(ctx);
  if (state.stateSet == nullptr) return 0;
  if (entry.fixedMatrixOnly) {
    const MatrixElements& m = ctx.transform->Modelview(0).combined.m;
    std::array<Vec4, 4> rows;
    // Each register receives one row of the matrix: register 1 gets elements 1, 5, 9 and 13.
    for (uint32_t k = 0; k < 4; ++k) rows[k] = {m[k], m[4 + k], m[8 + k], m[12 + k]};
    return KifLwpSetConstants(state.lwpClient, state.stateSet, 0, kLwpVertexBank, rows.data(), rows.size());
  }
  if (entry.constantCount == 0 || entry.constantValues.empty()) return 0;
  {
    // The inner scope ends the scaling as soon as the constants are computed. The object needs its
    // name: an unnamed temporary would restore the matrices before the load ran.
    const RectangleScales scales(ctx);
    ProgLoadFixedFunctionConstants(ctx, entry);
  }
  return KifLwpSetConstants(state.lwpClient, state.stateSet, 0, kLwpVertexBank, entry.constantValues.data(),
                            entry.constantCount);
}

void G4UpdateProgramLighting(GlContext& ctx) {
  ProgClassifyLights(ctx);
  G4SelectPixelProgram(ctx);
}

void G4UpdateProgramFog(GlContext& ctx) { G4UpdateFog(ctx); }

void G4FlushTclState(GlContext& ctx) {
  if (G4(ctx).vertexShaderFlag == 0 || ctx.vertexShader->vsTable == nullptr) return;
  // The lock is held until the function returns, so it covers the whole refresh; if it cannot be
  // taken, the constants are left as they are.
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  G4RefreshVertexShaderConstants(ctx, CurrentVertexShader(ctx));
}

}  // namespace zrv::gl
