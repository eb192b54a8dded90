/*
 * Writes fixed limits into the context's program state: the vertex setter overwrites five native
 * fields and leaves the rest as they were, while the fragment setter replaces the whole record.
 */
#include "opengl/layers/common/program_limits.h"

#include "opengl/context/context.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {
namespace {

// Arithmetic and texture instructions add up to the total in both sets, 63 + 31 = 94 and 64 + 32 =
// 96, so the three have to change together.
constexpr ProgramLimits kFragmentProgramLimits{
    .instructions = 94,
    .nativeInstructions = 96,
    .temporaries = 16,
    .nativeTemporaries = 32,
    .parameters = 32,
    .nativeParameters = 32,
    .attributes = 10,
    .nativeAttributes = 10,
    .addressRegisters = 0,
    .nativeAddressRegisters = 0,
    .localParameters = 32,
    .envParameters = 32,
    .aluInstructions = 63,
    .texInstructions = 31,
    .texIndirections = 4,
    .nativeAluInstructions = 64,
    .nativeTexInstructions = 32,
    .nativeTexIndirections = 4,
};

}  // namespace

void HwSetVertexProgramNativeLimits(GlContext& ctx) {
  ProgramLimits& limits = ctx.programs->vertexLimits;
  limits.nativeInstructions = 256;
  limits.nativeTemporaries = 32;
  limits.nativeParameters = 256;
  limits.nativeAttributes = 18;
  limits.nativeAddressRegisters = 1;
}

void HwSetFragmentProgramLimits(GlContext& ctx) { ctx.programs->fragmentLimits = kFragmentProgramLimits; }

}  // namespace zrv::gl
