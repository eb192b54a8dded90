// The state groups that a vertex program's state parameter follows, by where the parameter takes its value from.
#pragma once

#include <cstdint>

#include "common/flags.h"
#include "opengl/shading/vshader/parameter_word.h"

namespace zrv::gl {

enum class DirtyBitA : uint32_t;

// Empty for a parameter that no GL state feeds (a local, an environment value or a constant).
Flags<DirtyBitA> ParameterStateGroups(ParameterBindingWord word);

}  // namespace zrv::gl
