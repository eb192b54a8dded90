// The first generation's texture combiners, each of which computes an operation on three arguments.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/layers/g1/state/shadow.h"

namespace zrv::gl {

struct GlContext;

struct CombineArgument {
  uint32_t code = 0;  // The constant 0, for a source that the combiner does not have.
  bool invert = false;
};

CombineArgument G1MapColorArgument(GLenum source, GLenum operand, uint32_t unit);
CombineArgument G1MapAlphaArgument(GLenum source, GLenum operand, uint32_t unit);

// For the environment modes other than GL_COMBINE.
g1::CombineWords G1EnvironmentWords(GLenum mode, GLenum baseFormat, uint32_t unit);

// For GL_COMBINE. Stores the unit's words in the shadow, and those of the bump stage if it is one.
void G1BuildCombineWords(GlContext& ctx, uint32_t unit, GLenum baseFormat);

// The bump unit moves one later unit by one map: a map that moves an earlier unit, or two maps at once, are drawn by
// the processor.
bool G1BumpMapFitsTheCard(const GlContext& ctx);

}  // namespace zrv::gl
