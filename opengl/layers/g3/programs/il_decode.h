// The IL fragment shaders that the third generation compiles: decoding their token streams, checking them, and the
// two-pass compile that turns them into pixel shaders.
//
// Registers of the result: 0 and 1 the primary and secondary colour, 2-9 the interpolated inputs, 10 the colour, 11 the
// depth (in w), 12 on the shader's temporaries in order of first appearance and then the compiler's, 32 on the shader's
// constants in order of first appearance and then the compiler's.
#pragma once

#include <cstdint>
#include <string_view>

#include "opengl/layers/g3/programs/fragment_compiler.h"
#include "opengl/layers/g3/programs/il_alu_encoder.h"

namespace zrv::gl {

inline constexpr std::string_view kIlFragmentHeader = "!!ILfs1.0\n";
inline constexpr uint32_t kIlFirstTemporary = 12;
inline constexpr uint32_t kIlFirstInterpolated = 2;
inline constexpr uint32_t kIlInterpolatedSlots = 8;

// Clears the fields of the instruction in hand.
void G3ResetIlInstructionState(IlDecodeState& decode);

// Decodes and checks the next item at the token pointer; the first pass also records the resources it needs. The
// outcome goes to `decode.result`.
void G3DecodeIlInstruction(IlDecodeState& decode, bool firstPass);

// Assigns the compiler's constants and temporaries and the interpolated slots. Answers kIlResourcesExceeded when they
// do not fit.
uint32_t G3AllocateIlRegisters(IlDecodeState& decode, IlEmitState& emit);

// Turns the interpolated position into window coordinates at the current ALU slot.
uint32_t G3EmitIlPositionPrologue(IlDecodeState& decode, IlEmitState& emit);

// What the compile needs of the context it compiles for.
struct G3IlFragmentTarget {
  std::array<int32_t, kIlSamplers> boundDimension{-1, -1, -1, -1, -1, -1, -1, -1,
                                                  -1, -1, -1, -1, -1, -1, -1, -1};  // of the texture on each unit
  PixelOutputBuffers outputs;
};

// Translates the tokens from `tokens` to `end` into `record`; answers the result code.
uint32_t G3TranslateIlFragmentShader(const G3IlFragmentTarget& target, IlDecodeState& decode, IlEmitState& emit,
                                     const uint32_t* tokens, const uint32_t* end, PixelShaderRecord& record,
                                     G3FragmentRouting& routing);

// Compiles an IL text (its header included) into `record`, and reports what the program uses and its native counts.
// False when the text is refused or does not fit; `native.underNativeLimits` says which.
bool G3CompileIlFragmentShader(const G3IlFragmentTarget& target, std::string_view text, PixelShaderRecord& record,
                               G3FragmentRouting& routing, FragmentProgramUsage& usage,
                               FragmentProgramNativeCounts& native);

}  // namespace zrv::gl
