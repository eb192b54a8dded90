// Curvetta on the vertex engine: the engine's tessellation words and constants, or the processor's tables when the
// patches are tessellated on the processor.
#include <algorithm>
#include <bit>
#include <cmath>

#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g2/programs/vertex_engine/compiled.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/tcl_constants.h"
#include "opengl/layers/g2/state/tcl_lighting.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/curvetta/curvetta.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The routing words of a compiled vertex shader that describe its inputs.
constexpr size_t kFirstInputWord = 6;

// How many coordinates of a unit the vertices carry to the engine: none for a unit without a target.
uint32_t CoordinateCount(const GlContext& ctx, uint32_t unit) {
  using enum UnitEnable;
  // The target comes from the image enables, the generation of q from the coordinate enables. A
  // unit with only a two-dimensional target gives 2 and one with a cube map gives 3; either gives
  // 4 once q is generated.
  const Flags<UnitEnable> targets = ctx.textureEnables->TexImageUnitEnables[unit];
  if (!targets.Any(kAnyTarget)) return 0;
  if (ctx.textureEnables->TexCoordUnitEnables[unit].Has(kGenQ)) return 4;
  return targets.Any({kTexture3D, kTextureCubeMap}) ? 3 : 2;
}

// The two input-format words of the fixed-function vertices.
std::array<uint32_t, 2> FixedFunctionInputs(const GlContext& ctx) {
  // These serve as 0 or 1, so that they can be or-ed and multiplied straight into the nibbles
  // below.
  const uint32_t lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  const uint32_t twoSided = ctx.lighting->TwoSidedLighting;
  const uint32_t blended = ctx.vertexEnables->Has(VertexEnable::kVertexBlend);
  // Blending counts as several units only with more than one bit in the mask: 0b0001 gives 0,
  // 0b0011 gives 1.
  const uint32_t units = blended && std::popcount(ctx.vertexEnables->VertexUnitMask) > 1;
  const uint32_t plainSecondary = !lit && G2SecondaryColorReachesFragments(ctx);
  std::array<uint32_t, kTextureUnits> f{};
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) f[unit] = CoordinateCount(ctx, unit);
  using tessellation::Nibble;
  // Lit, with one two-dimensional texture on unit 0, nibbles 2 to 5 hold 1, nibble 6 holds 2 and
  // nibble 7 holds 0. Unlit and without a secondary colour, nibble 2 still holds 1 and nibbles 3
  // to 5 hold 0.
  const uint32_t third = Nibble(2, 1 | lit) | Nibble(3, lit | plainSecondary) | Nibble(4, lit) | Nibble(5, lit) |
                         Nibble(6, f[0]) | Nibble(7, f[1]);
  const uint32_t twoLit = twoSided * lit;
  const uint32_t fourth = Nibble(0, f[2]) | Nibble(1, f[3]) | Nibble(2, f[4]) | Nibble(3, f[5] | twoLit) |
                          Nibble(4, blended | twoLit) | Nibble(5, units | twoLit) | Nibble(6, units * lit | twoLit) |
                          Nibble(7, lit);
  return {third, fourth};
}

// With a vertex program, the program's own input words, read under the lock that guards the shader table.
void TakeProgramInputs(GlContext& ctx, std::array<uint32_t, 4>& words) {
  TclShadow& tcl = G2(ctx).shadow.tcl;
  {
    const HardwareLock lock(ctx.SharesObjects);
    // Without the lock the two input words keep their earlier values, and the normalize bit and
    // its register write are skipped as well.
    if (!lock) return;
    if (const G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, BoundVertexShader(ctx))) {
      words[2] = compiled->routing[kFirstInputWord];
      words[3] = compiled->routing[kFirstInputWord + 1];
    }
  }
  tcl.lightControl[0] |= light_control::Normalize::kMask;  // A vertex program's patches need it.
  WriteRegisters(ctx, light_control::kRegister, tcl.lightControl[0]);
}

void ProgramTessellation(GlContext& ctx) {
  using namespace tessellation;
  G2State& state = G2(ctx);
  TclShadow& tcl = state.shadow.tcl;
  // Only the shadow changes here; G2UpdateCurvettaState sends the control word once the
  // tessellation words and constants are out.
  tcl.control = (tcl.control & tcl_control::kTessellateKeep) | tcl_control::kTessellate;

  std::array<uint32_t, 4>& words = tcl.tessellation;
  // The level is capped by the implementation's limit and then cut to a whole number: 3.7 under a
  // limit of 7 is encoded as 3.
  const float level = std::min(static_cast<float>(ctx.limits->maxCurvettaLevel), ctx.pnTriangles->level);
  words[0] = Level::Encode(static_cast<uint32_t>(static_cast<int32_t>(std::trunc(level)))) | kLevelValid;
  words[1] = kSecondWord;
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgram)) {
    TakeProgramInputs(ctx, words);
  } else {
    const auto [third, fourth] = FixedFunctionInputs(ctx);
    words[2] = third, words[3] = fourth;
  }
  // The point and normal modes share words[2] with the input nibbles, so they are set after either
  // branch above has filled that word. An unlisted mode leaves its field as the inputs left it.
  switch (ctx.pnTriangles->pointMode) {
    case GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV: PointMode::Set(words[2], kLinearPoints); break;
    case GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV: PointMode::Set(words[2], kCubicPoints); break;
    default: break;
  }
  switch (ctx.pnTriangles->normalMode) {
    case GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV: NormalMode::Set(words[2], kLinearNormals); break;
    case GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV: NormalMode::Set(words[2], kQuadraticNormals); break;
    default: break;
  }
  WriteRegisters(ctx, tessellation::kRegister, words);
  G2EmitCurvettaConstants(ctx);
}

}  // namespace

// Curvetta on the engine needs both the enable and softwareCurvetta off. Otherwise the engine
// passes primitives through, and the processor's tables are set up only if the feature is enabled.
void G2UpdateCurvettaState(GlContext& ctx) {
  G2State& state = G2(ctx);
  TclShadow& tcl = state.shadow.tcl;
  const bool enabled = ctx.patchEnables->Has(PatchEnable::kPnTriangles);
  if (enabled && !state.softwareCurvetta) {
    ProgramTessellation(ctx);
  } else {
    tcl.control = (tcl.control & tcl_control::kPassKeep) | tcl_control::kPass;
    if (enabled) {
      SwSetupCurvetta(ctx);
      ctx.dirty->DirtyCurvettaParts = {};
    }
  }
  // Both branches have changed only the shadow of the control word, so this one write serves them
  // both.
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(2));
  out.Write(kTclSelect, 0u);
  out.Write(tcl_control::kRegister, tcl.control);
}

// The coefficients come from the kept state, so G2EmitPerDrawState can send them again without
// working them out. The cast compiles only while they are exactly as large as four floats.
void G2EmitCurvettaConstants(GlContext& ctx) {
  WriteVectorConstant(ctx, tcl_slot::kCurvetta, std::bit_cast<std::array<float, 4>>(G2(ctx).curvettaCoefficients));
}

}  // namespace zrv::gl
