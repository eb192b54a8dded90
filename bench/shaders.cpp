// Compiling a vertex shader of the other kind for the third generation's vertex engine.
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "bench/harness.h"

namespace zrv::bench {
namespace {

template <typename Procedure>
Procedure Get(const char* name) {
  return reinterpret_cast<Procedure>(wglGetProcAddress(name));
}

// The extension's entry points, as an application finds them.
struct VertexShaderCommands {
  PFNGLGENVERTEXSHADERSEXTPROC gen = Get<PFNGLGENVERTEXSHADERSEXTPROC>("glGenVertexShadersEXT");
  PFNGLBINDVERTEXSHADEREXTPROC bind = Get<PFNGLBINDVERTEXSHADEREXTPROC>("glBindVertexShaderEXT");
  PFNGLBEGINVERTEXSHADEREXTPROC begin = Get<PFNGLBEGINVERTEXSHADEREXTPROC>("glBeginVertexShaderEXT");
  PFNGLENDVERTEXSHADEREXTPROC end = Get<PFNGLENDVERTEXSHADEREXTPROC>("glEndVertexShaderEXT");
  PFNGLGENSYMBOLSEXTPROC symbols = Get<PFNGLGENSYMBOLSEXTPROC>("glGenSymbolsEXT");
  PFNGLBINDPARAMETEREXTPROC parameter = Get<PFNGLBINDPARAMETEREXTPROC>("glBindParameterEXT");
  PFNGLSETINVARIANTEXTPROC invariant = Get<PFNGLSETINVARIANTEXTPROC>("glSetInvariantEXT");
  PFNGLSHADEROP1EXTPROC op1 = Get<PFNGLSHADEROP1EXTPROC>("glShaderOp1EXT");
  PFNGLSHADEROP2EXTPROC op2 = Get<PFNGLSHADEROP2EXTPROC>("glShaderOp2EXT");
  PFNGLSHADEROP3EXTPROC op3 = Get<PFNGLSHADEROP3EXTPROC>("glShaderOp3EXT");

  bool Complete() const {
    return gen && bind && begin && end && symbols && parameter && invariant && op1 && op2 && op3;
  }
};

constexpr int kInstructions = 128;

// 128 recorded instructions: the position through the composite matrix, then a chain of arithmetic over four locals,
// two invariants and the normal, into the colour.
void Define(const VertexShaderCommands& vs) {
  vs.begin();
  const GLuint position = vs.parameter(GL_CURRENT_VERTEX_EXT);
  const GLuint normal = vs.parameter(GL_CURRENT_NORMAL);
  const GLuint mvp = vs.parameter(GL_MVP_MATRIX_EXT);
  const GLuint locals = vs.symbols(GL_VECTOR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 4);
  const GLuint invariants = vs.symbols(GL_VECTOR_EXT, GL_INVARIANT_EXT, GL_FULL_RANGE_EXT, 2);
  constexpr std::array<float, 4> kScale{0.5f, 0.25f, 0.125f, 1}, kBias{0.1f, 0.2f, 0.3f, 0};
  vs.invariant(invariants, GL_FLOAT, kScale.data());
  vs.invariant(invariants + 1, GL_FLOAT, kBias.data());

  vs.op2(GL_OP_MULTIPLY_MATRIX_EXT, GL_OUTPUT_VERTEX_EXT, mvp, position);
  for (GLuint i = 0; i < 4; ++i) vs.op1(GL_OP_MOV_EXT, locals + i, normal);
  constexpr std::array<GLenum, 6> kOperations{GL_OP_MADD_EXT, GL_OP_MUL_EXT,  GL_OP_ADD_EXT,
                                              GL_OP_MAX_EXT,  GL_OP_DOT4_EXT, GL_OP_SUB_EXT};
  // Besides the chain: the matrix product, the four moves and the colour.
  for (int i = 0; i < kInstructions - 6; ++i) {
    const GLuint to = locals + i % 4, a = locals + (i + 1) % 4, b = locals + (i + 2) % 4;
    const GLenum operation = kOperations[i % kOperations.size()];
    if (operation == GL_OP_MADD_EXT) {
      vs.op3(operation, to, a, invariants, invariants + 1);
    } else {
      vs.op2(operation, to, a, i % 3 == 0 ? normal : b);
    }
  }
  vs.op2(GL_OP_ADD_EXT, GL_OUTPUT_COLOR0_EXT, locals, locals + 1);
  vs.end();
}

// Each definition records the shader again and compiles it. On a board that transforms on the processor, the same
// definition is recorded for the interpreter, which takes the recorded instructions as they stand.
void TimeDefinition(benchmark::State& state, Path path) {
  const Session session(path, sim::Generation::kG3);
  const VertexShaderCommands vs;
  if (!vs.Complete()) return state.SkipWithError("the board offers no vertex shaders");
  const GLuint shader = vs.gen(1);
  vs.bind(shader);
  Define(vs);
  if (glGetError() != GL_NO_ERROR) return state.SkipWithError("the shader is refused");
  Time(state, [&] {
    for (int i = 0; i < 10; ++i) Define(vs);
  });
}

const Row g3VertexShader(
    "g3 vertex shader", 10, [](benchmark::State& state) { TimeDefinition(state, Path::kHardware); },
    [](benchmark::State& state) { TimeDefinition(state, Path::kSoftware); });

}  // namespace
}  // namespace zrv::bench
