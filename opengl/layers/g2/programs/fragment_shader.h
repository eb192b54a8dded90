// Recorded fragment shaders compiled into the combiner's instruction words, the texture routing of their two passes,
// and the copy of a compiled shader into the register shadow.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/context/context.h"
#include "opengl/layers/common/packets.h"
#include "opengl/state/compiled_fragment_form.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/fragment_shader_state.h"

namespace zrv::gl {

// A fragment shader is enabled, and no fragment program overrides it.
inline bool G2FragmentShaderActive(const GlContext& ctx) {
  return ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShader) &&
         !ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram);
}

// The form that one context compiles a shader into; kept among the shader's compiled forms and zeroed when made.
struct G2CompiledFragmentShader : CompiledFragmentForm {
  using Block = std::array<uint32_t, 4>;  // Colour word A and B, alpha word A and B.

  bool reapply;                              // The lookup kinds follow texture targets that have changed since.
  uint32_t routedUnits;                      // Units that the first pass routes, as bits 0-5 of 0xB31.
  uint32_t sampledUnits;                     // Units that the last pass samples, as 0x70E's unit enables.
  uint32_t ownConstants;                     // A bit for each constant that the shader sets itself.
  std::array<uint32_t, 2> instructionCount;  // Of the first and the second pass.
  uint32_t pixelControl;                     // The shader's bits of 0x70E.
  uint32_t stageEnables;                     // 0xB31: the first pass's blocks and the registers that it writes.
  uint32_t inputCoordinates;                 // 0x823.
  uint32_t rasterB;                          // Bits 27-16 of 0x714.
  std::array<uint32_t, kFragmentShaderRegisters> routing;  // The units' auxiliary words in two passes.
  std::array<uint32_t, kFragmentShaderConstants> ownConstantValues;
  std::array<uint32_t, kFragmentShaderConstants> constants;  // The shader's own, else the context's.
  std::array<Block, kFragmentShaderInstructionsPerPass> finalPass;
  std::array<Block, kFragmentShaderInstructionsPerPass> firstPass;
  std::array<uint32_t, kFragmentShaderRegisters> formatBits;  // Bits 27-24 of each unit's format word.
  std::array<uint32_t, kFragmentShaderRegisters> lookupKind;  // Bits 18-16 of each unit's level-of-detail word.
  // The passes' lookups and coordinate passes as the compiler kept them: those that nothing reads are dropped.
  std::array<std::array<FragmentShaderRoute, kFragmentShaderRegisters>, kFragmentShaderPasses> routes;
  bool compiled;
};

// Flags of a unit's texture target that decide how the unit looks its texture up.
inline constexpr uint32_t kG2VolumeTarget = 0x40;
inline constexpr uint32_t kG2CubeTarget = 0x80;

// 0 two-dimensional, 1 cube map, 2 volume or a pass of s, t and r, 3 projective.
uint32_t G2ShaderLookupKind(uint32_t targetFlags, GLenum swizzle);

// The CompileFragmentShader slot: compiles the shader in force when it has no compiled form, or refreshes the lookup
// kinds and constants of the one it has. False, with GL_OUT_OF_MEMORY, when no form can be made.
bool G2CompileFragmentShader(GlContext& ctx);
// Compiles as needed and copies the compiled words into the register shadow; does nothing when that fails.
void G2ApplyFragmentShader(GlContext& ctx);
// Recomputes the lookup kinds of a compiled shader from the units' current texture targets.
void G2UpdateShaderRouting(GlContext& ctx, G2CompiledFragmentShader& compiled);
// The routing step of the compiler: the units that each pass samples or routes, and their words.
void G2OptimizeShaderSamples(GlContext& ctx, const FragmentShaderRecord& shader, G2CompiledFragmentShader& compiled);
void G2RefreshShaderConstants(GlContext& ctx, G2CompiledFragmentShader& compiled);
// Sets up the two-pass form of the environment-bump units.
void G2SetupBumpEnvironment(GlContext& ctx);
// After a new stream: the constants of the compiled shader in force that it or the context defines.
void G2WriteShaderConstants(GlContext& ctx, PacketWriter& out);
// Marks every compiled form of this context's shaders for new lookup kinds.
void G2MarkShaderRoutingStale(GlContext& ctx);

// The encoders of the combiner's words.
struct G2ShaderConstants {
  std::array<uint32_t, 2> index{};
  uint32_t count = 0;
};
struct G2ShaderDescriptor {
  uint32_t wordA = 0;
  uint32_t wordB = 0;
};
void G2EncodeShaderArgument(const FragmentShaderArgument& argument, uint32_t slot, G2ShaderDescriptor& descriptor,
                            G2ShaderConstants& constants, bool color);
G2ShaderDescriptor G2PackColorInstruction(const FragmentShaderInstruction& instruction);
G2ShaderDescriptor G2PackAlphaInstruction(const FragmentShaderInstruction& instruction);

}  // namespace zrv::gl
