// What a fragment program given as IL tokens reads, samples and writes, for the derived state that a parsed program's
// usage feeds.
#pragma once

#include <string_view>

#include "opengl/shading/fragment/code.h"

namespace zrv::gl {

// `tokens` follow the header. False for a stream that no pixel program may be.
bool ProgDescribeIlFragmentProgram(std::string_view tokens, FragmentProgramUsage& usage);

}  // namespace zrv::gl
