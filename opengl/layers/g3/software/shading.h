// Vertex shaders that run on the processor: each vertex's inputs into the compiled shader's registers, its engine
// instructions interpreted one by one, and the outputs back into the vertex.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct CompiledVertexShader;
struct GlContext;
struct SwVertex;

// The VsGatherVertexInputs slot: the current values of the shader's variants go with the vertex.
void G3VsGatherVertexInputs(GlContext& ctx, SwVertex& vertex);
// The VsShadeVertex slot.
void G3VsShadeVertex(GlContext& ctx, SwVertex& vertex);

// The registers of one run of a compiled shader.
struct G3VsRegisters {
  const Vec4* inputs = nullptr;
  uint32_t inputCount = 0;
  Vec4* temporaries = nullptr;
  uint32_t temporaryCount = 0;
  const Vec4* constants = nullptr;
  uint32_t constantCount = 0;
  Vec4 address{};
  Vec4* outputs = nullptr;
  uint32_t outputCount = 0;
};

// One operand as its word names it. A constant that a relative index puts outside the constants reads zeros.
Vec4 G3VsFetchOperand(const G3VsRegisters& registers, uint32_t word);
// False when an instruction has no operation: the vertex then gets no outputs.
bool G3VsRunProgram(const CompiledVertexShader& compiled, G3VsRegisters& registers);

}  // namespace zrv::gl
