// The text of a fragment program, loaded on a board of the generation that its first byte names, bound, and drawn
// with, so that the board's compiler or the processor's interpreter takes what the parser accepts.
#include <cstdint>
#include <vector>

#include "fuzz/board.h"
#include "opengl/frontend/entry_stubs.h"

using namespace zrv::gl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!zrv::fuzz::UseBoard(zrv::fuzz::GenerationOf(data[0]))) return 0;
  // Exactly the length given, without a terminator, so that a read past the text is caught.
  const std::vector<char> text(data + 1, data + size);
  glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                     text.data());
  if (glGetError() != GL_NO_ERROR) return 0;
  const float values[4] = {0.5f, -2, 1e30f, 0};
  glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 0, values);
  glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 1, values);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  glEnable(GL_FOG);
  zrv::fuzz::DrawSomething();
  return 0;
}
