// The program compilers of the second to fourth generations, through glProgramStringARB: the parse and the compile,
// against the parse alone of the same text, which a missing END refuses at its last token.
#include <string>

#include <GL/glext.h>

#include "bench/harness.h"

namespace zrv::bench {
namespace {

// 64 instructions, END included: a sample, then a chain of single-slot arithmetic over four temporaries that fills
// 62 of the chip's 63 usable slots.
std::string SixtyFourInstructions(bool ended) {
  std::string text = "!!ARBfp1.0\nTEMP a, b, c, d;\nTEX a, fragment.texcoord[0], texture[0], 2D;\n";
  const char* const forms[] = {"MAD b, a, fragment.color, c;\n", "ADD c, b, {0.25, 0.5, 0.75, 1};\n",
                               "MUL d, c, fragment.texcoord[1];\n", "MAX a, d, b;\n"};
  for (int i = 0; i < 61; ++i) text += forms[i % 4];
  return text + "MOV result.color, a;\n" + (ended ? "END\n" : "");
}

// 64 instructions, END included: the position through the composite matrix, then a chain of arithmetic over four
// temporaries, the normal, the colour and the local parameters, and the colour out.
std::string SixtyFourVertexInstructions(bool ended) {
  std::string text = "!!ARBvp1.0\nTEMP a, b, c, d;\n";
  for (int row = 0; row < 4; ++row) {
    text += "DP4 result.position." + std::string(1, "xyzw"[row]) + ", state.matrix.mvp.row[" + std::to_string(row) +
            "], vertex.position;\n";
  }
  text += "MOV a, vertex.normal;\n";
  const char* const forms[] = {"MAD b, a, vertex.color, c;\n", "ADD c, b, program.local[1];\n",
                               "MUL d, c, vertex.normal;\n", "MAX a, d, b;\n"};
  for (int i = 0; i < 57; ++i) text += forms[i % 4];
  return text + "MOV result.color, a;\n" + (ended ? "END\n" : "");
}

template <sim::Generation kBoard, GLenum kTarget, bool kEnded>
void TimeProgramString(benchmark::State& state) {
  const Session session(Path::kHardware, kBoard);
  const auto load =
      reinterpret_cast<void(APIENTRY*)(GLenum, GLenum, GLsizei, const void*)>(wglGetProcAddress("glProgramStringARB"));
  if (load == nullptr) return state.SkipWithError("the board offers no programs");
  const std::string text =
      kTarget == GL_FRAGMENT_PROGRAM_ARB ? SixtyFourInstructions(kEnded) : SixtyFourVertexInstructions(kEnded);
  GLenum refused = GL_NO_ERROR;
  Time(state, [&] {
    for (int i = 0; i < 100; ++i) {
      load(kTarget, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data());
      refused = glGetError();
    }
  });
  if ((refused == GL_NO_ERROR) != kEnded) state.SkipWithError("the text was not taken as it should be");
}

template <sim::Generation kBoard, GLenum kTarget>
Row CompileRow(const char* name) {
  return Row(name, 5, TimeProgramString<kBoard, kTarget, true>, TimeProgramString<kBoard, kTarget, false>);
}

// The second generation has vertex programs only; the first has neither kind.
const Row g2VertexCompile = CompileRow<sim::Generation::kG2, GL_VERTEX_PROGRAM_ARB>("g2 vertex program compile");
const Row compile = CompileRow<sim::Generation::kG3, GL_FRAGMENT_PROGRAM_ARB>("g3 program compile");
const Row g3VertexCompile = CompileRow<sim::Generation::kG3, GL_VERTEX_PROGRAM_ARB>("g3 vertex program compile");
const Row g4Compile = CompileRow<sim::Generation::kG4, GL_FRAGMENT_PROGRAM_ARB>("g4 program compile");
const Row g4VertexCompile = CompileRow<sim::Generation::kG4, GL_VERTEX_PROGRAM_ARB>("g4 vertex program compile");

}  // namespace
}  // namespace zrv::bench
