// The text of a vertex program, parsed under the limits of the smallest and the largest chip, and serialised when it
// loads, as glProgramStringARB does with it.
#include <cstdint>
#include <memory>
#include <string_view>

#include "opengl/shading/vprogram/parser.h"

using namespace zrv::gl;

namespace {

ImplementationLimits LargestLimits() {
  ImplementationLimits limits;
  limits.MaxTextureCoordUnits = limits.MaxTextureImageUnits = limits.MaxActiveTextureUnits = 8;
  limits.MaxTextureUnits = 8;
  return limits;
}

void Parse(std::string_view text, const ImplementationLimits& limits) {
  const auto program = std::make_unique<ParsedVertexProgram>();
  VpParseFailure failure;
  if (ProgParseVertexProgram(text, limits, *program, failure)) ProgSerializeVertexProgram(*program);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ImplementationLimits smallest;
  static const ImplementationLimits largest = LargestLimits();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Parse(text, smallest);
  Parse(text, largest);
  return 0;
}
