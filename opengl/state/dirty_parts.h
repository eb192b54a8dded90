// The part words of the vertex shader's, the fragment program's and the curved patches' groups, which tell a hook which
// pieces of its group to emit. The lighting group's part words are in lighting_parts.h.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum class VertexShaderPart : uint32_t { kConstants = 0x1, kBoundState = 0x2, kBinding = 0x4, kAll = 0xF };
enum class FragmentProgramPart : uint32_t { kBinding = 0x1, kBoundState = 0x2, kAll = 0x3 };
enum class CurvettaPart : uint32_t { kLevel = 0x1, kPointMode = 0x2, kNormalMode = 0x4, kAll = 0x7 };

}  // namespace zrv::gl
