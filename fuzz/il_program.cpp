// The tokens of an IL pixel program, after the header that marks them, loaded as a fragment program on a board of the
// generation that the first byte names and drawn with: the reader checks the stream for every layer that assembles
// it and for the processor's interpreter.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/board.h"
#include "opengl/frontend/entry_stubs.h"

using namespace zrv::gl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!zrv::fuzz::UseBoard(zrv::fuzz::GenerationOf(data[0]))) return 0;
  constexpr std::string_view kHeader = "!!ILfs1.0\n";
  std::vector<char> text(kHeader.begin(), kHeader.end());
  text.insert(text.end(), data + 1, data + size);
  glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                     text.data());
  if (glGetError() != GL_NO_ERROR) return 0;
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  zrv::fuzz::DrawSomething();
  return 0;
}
