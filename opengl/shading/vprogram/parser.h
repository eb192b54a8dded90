// Parsing the text of a vertex program. Whatever the text holds, the parse ends.
#pragma once

#include <string_view>

#include "common/fixed_text.h"
#include "opengl/shading/vprogram/parsed.h"

namespace zrv::gl {

struct UnitCounts;

struct VpParseFailure {
  bool outOfMemory = false;
  uint32_t position = 0;  // in the text, of the token at fault or of the macro use that it came from
  uint32_t line = 0;      // counted from 0: where the blanks in front of that token begin
  FixedText<512> message;
};

// Fills an empty program. The text ends at its first NUL, if it has one.
[[nodiscard]] bool ProgParseVertexProgram(std::string_view text, const UnitCounts& unitCounts,
                                          ParsedVertexProgram& program, VpParseFailure& failure);

}  // namespace zrv::gl
