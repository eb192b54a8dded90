// The third generation's fragment-program compiler, through glProgramStringARB: the parse and the trial compile into
// a pixel shader, against the parse alone of the same text, which a missing END refuses at its last token.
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

template <bool kEnded>
void TimeProgramString(benchmark::State& state) {
  const Session session(Path::kHardware, sim::Generation::kG3);
  const auto load =
      reinterpret_cast<void(APIENTRY*)(GLenum, GLenum, GLsizei, const void*)>(wglGetProcAddress("glProgramStringARB"));
  const std::string text = SixtyFourInstructions(kEnded);
  GLenum refused = GL_NO_ERROR;
  Time(state, [&] {
    for (int i = 0; i < 100; ++i) {
      load(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data());
      refused = glGetError();
    }
  });
  if ((refused == GL_NO_ERROR) != kEnded) state.SkipWithError("the text was not taken as it should be");
}

const Row compile("g3 program compile", 5, TimeProgramString<true>, TimeProgramString<false>);

}  // namespace
}  // namespace zrv::bench
