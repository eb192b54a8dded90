// The text of a vertex program, after a first byte that names a board's generation and a road. The text is parsed
// under the limits of the smallest and the largest chip and serialised when it loads, as glProgramStringARB does with
// it; then, where the board offers vertex programs, it is loaded, bound and drawn with through the front end, by the
// board's layer, which translates it for the card, or by the processor, which the second bit of the byte chooses.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fuzz/board.h"
#include "opengl/base/unit_counts.h"
#include "opengl/frontend/entry_stubs.h"
#include "opengl/shading/vprogram/parser.h"

using namespace zrv::gl;

namespace {

UnitCounts LargestCounts() {
  UnitCounts units;
  units.MaxTextureCoordUnits = units.MaxTextureImageUnits = units.MaxActiveTextureUnits = 8;
  units.MaxTextureUnits = 8;
  return units;
}

void Parse(std::string_view text, const UnitCounts& units) {
  const auto program = std::make_unique<ParsedVertexProgram>();
  VpParseFailure failure;
  if (ProgParseVertexProgram(text, units, *program, failure)) ProgSerializeVertexProgram(*program);
}

// Values of every sign and size, for the parameters and the generic attributes that a program may read.
void GiveValues() {
  static const float kValues[][4] = {{0.5f, -2, 1e30f, 0}, {1, 1, 1, 1}, {-0.25f, 3, 0, -1e-30f}};
  for (GLuint index = 0; index < 8; ++index) {
    const float* values = kValues[index % std::size(kValues)];
    glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, index, values);
    glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, index, values);
  }
  for (GLuint attribute = 1; attribute < 16; ++attribute) {
    const float* values = kValues[attribute % std::size(kValues)];
    glVertexAttrib4fARB(attribute, values[0], values[1], values[2], values[3]);
  }
}

// A strip whose every generic attribute comes from an array of exactly the strip's length, so that a fetch past one is
// caught: the attributes that the program reads reach it from memory rather than from the current values.
void DrawFromArrays() {
  constexpr GLuint kAttributes = 16;
  constexpr GLsizei kVertices = 4;
  std::vector<std::vector<float>> arrays(kAttributes);
  for (GLuint attribute = 0; attribute < kAttributes; ++attribute) {
    const GLint components = 1 + attribute % 4;
    std::vector<float>& values = arrays[attribute];
    for (GLint i = 0; i < components * kVertices; ++i) values.push_back(static_cast<float>(i % 5) * 0.25f - 0.5f);
    glVertexAttribPointerARB(attribute, components, GL_FLOAT, GL_FALSE, 0, values.data());
    glEnableVertexAttribArrayARB(attribute);
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, kVertices);
  for (GLuint attribute = 0; attribute < kAttributes; ++attribute) glDisableVertexAttribArrayARB(attribute);
  glFinish();
}

void LoadAndDraw(std::string_view text) {
  // Exactly the length given, without a terminator, so that a read past the text is caught.
  const std::vector<char> copy(text.begin(), text.end());
  GLuint name = 0;
  glGenProgramsARB(1, &name);
  glBindProgramARB(GL_VERTEX_PROGRAM_ARB, name);
  glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(copy.size()),
                     copy.data());
  if (glGetError() == GL_NO_ERROR) {
    GiveValues();
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE_ARB);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    zrv::fuzz::DrawSomething();
    DrawFromArrays();
  }
  glDeleteProgramsARB(1, &name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const UnitCounts smallest;
  static const UnitCounts largest = LargestCounts();
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  Parse(text, smallest);
  Parse(text, largest);
  // The first generation has no vertex programs on either road.
  const sim::Generation generation = zrv::fuzz::GenerationOf(data[0]);
  if (generation == sim::Generation::kG1) return 0;
  const auto road = (data[0] >> 2 & 1) != 0 ? zrv::fuzz::Road::kProcessor : zrv::fuzz::Road::kCard;
  if (!zrv::fuzz::UseBoard(generation, road)) return 0;
  LoadAndDraw(text);
  return 0;
}
