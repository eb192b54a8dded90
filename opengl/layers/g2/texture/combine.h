// GL_COMBINE environments as combiner stages: the four words of a unit's stage, and the bump environment that one of
// them may ask for.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

struct GlContext;

// Every stage leaves its result in the register of the first unit's texel, so a later stage that names that texel
// would read the result instead: such environments are drawn by the processor.
bool G2CombinersReachTheirTexels(const GlContext& ctx);
// The first pass moves one unit's coordinates by one bump map: more than one bump unit is drawn by the processor.
bool G2BumpMapsFitTheFirstPass(const GlContext& ctx);
// Records whether the unit's environment perturbs another unit's coordinates, and which.
void G2SetupCombineEnvironment(GlContext& ctx, uint32_t unit);
// The unit's stage when it is stage `stage` of the program: the first reads the primary colour as GL_PREVIOUS.
std::array<uint32_t, 4> G2CombineStageWords(const GlContext& ctx, uint32_t unit, uint32_t stage);

}  // namespace zrv::gl
