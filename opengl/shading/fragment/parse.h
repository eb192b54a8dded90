// From the text of a fragment program to its parsed form.
#pragma once

#include <string_view>

#include "opengl/shading/fragment/code.h"

namespace zrv::gl {

struct GlContext;

// Replaces `parsed`, which is valid afterwards unless a GL error has been recorded. Either way the context's program
// error position and string are set.
void ProgParseFragmentProgram(GlContext& ctx, ParsedFragmentProgram& parsed, std::string_view text);

}  // namespace zrv::gl
