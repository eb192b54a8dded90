// Draws on a third-generation board that find their compiled fragment programs in the cache, through the GL calls
// that a program makes.
#include <GL/glext.h>

#include <string>
#include <vector>

#include "bench/harness.h"

namespace zrv::bench {
namespace {

constexpr sim::Generation kThird = sim::Generation::kG3;

template <typename Proc>
Proc Entry(const char* name) {
  return reinterpret_cast<Proc>(wglGetProcAddress(name));
}

struct ProgramEntries {
  PFNGLGENPROGRAMSARBPROC gen = Entry<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
  PFNGLBINDPROGRAMARBPROC bind = Entry<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
  PFNGLPROGRAMSTRINGARBPROC string = Entry<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
};

// 64 instructions: four samples of unit 0 by four coordinate sets, then a chain of 59 arithmetic instructions over the
// four results and eight local parameters, and the colour. Within the card's limits: 60 arithmetic instructions, 4
// samples, one indirection.
std::string FragmentProgram(int variant) {
  std::string text = "!!ARBfp1.0\nTEMP r0, r1, r2, r3;\n";
  text += "TEX r0, fragment.texcoord[0], texture[0], 2D;\n";
  text += "TEX r1, fragment.texcoord[1], texture[0], 2D;\n";
  text += "TEX r2, fragment.texcoord[2], texture[0], 2D;\n";
  text += "TEX r3, fragment.texcoord[3], texture[0], 2D;\n";
  static constexpr const char* kOperations[] = {"MAD", "MUL", "ADD", "SUB", "MAD", "MIN", "MAX", "MUL"};
  for (int i = 0; i < 59; ++i) {
    const std::string op = kOperations[(i + variant) % 8];
    const std::string d = "r" + std::to_string(i % 4), a = "r" + std::to_string((i + 1) % 4),
                      b = "program.local[" + std::to_string(i % 8) + "]", c = "r" + std::to_string((i + 2) % 4);
    const bool three = op == "MAD";
    text += op + " " + d + ", " + a + ", " + b + (three ? ", " + c : "") + ";\n";
  }
  text += "MOV result.color, r0;\nEND\n";
  return text;
}

// A texel for the samples, and one pixel for the draws to land in.
void PrepareFragmentPrograms() {
  static const std::vector<uint32_t> kTexels(64, 0xFF8040C0);
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, kTexels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
}

void DrawTriangle() {
  glBegin(GL_TRIANGLES);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(0, 1);
  glEnd();
}

// Two compiled programs, drawn with in turn, so that each draw finds its own in the cache and loads it; against the
// same draws with one program, which none of them need load.
void TimeCachedDraws(benchmark::State& state, bool alternate) {
  const Session session(Path::kHardware, kThird);
  PrepareFragmentPrograms();
  const ProgramEntries gl;
  GLuint names[2] = {};
  gl.gen(2, names);
  for (int k = 0; k < 2; ++k) {
    const std::string text = FragmentProgram(k + 1);
    gl.bind(GL_FRAGMENT_PROGRAM_ARB, names[k]);
    gl.string(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data());
    DrawTriangle();
  }
  if (glGetError() != GL_NO_ERROR) state.SkipWithError("a program does not compile");
  Time(state, [&] {
    for (int i = 0; i < 1000; ++i) {
      if (alternate) gl.bind(GL_FRAGMENT_PROGRAM_ARB, names[i % 2]);
      DrawTriangle();
    }
    glFlush();
  });
}

const Row cachedDraw(
    "g3 cached program draw", 10, [](benchmark::State& state) { TimeCachedDraws(state, true); },
    [](benchmark::State& state) { TimeCachedDraws(state, false); });

}  // namespace
}  // namespace zrv::bench
