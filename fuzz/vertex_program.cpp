// The text of a vertex program, parsed under the limits of the smallest and the largest chip, and serialised when it
// loads, as glProgramStringARB does with it.
#include <cstdint>
#include <memory>
#include <string_view>

#include "opengl/base/unit_counts.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const UnitCounts smallest;
  static const UnitCounts largest = LargestCounts();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Parse(text, smallest);
  Parse(text, largest);
  return 0;
}
