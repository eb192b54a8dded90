// The direct translator: each IL instruction of a program becomes one or a few microcode instructions under a fixed
// register plan, without the compiler's passes. It knows a subset of the IL and steps over the rest.
#pragma once

#include <cstdint>
#include <span>

#include "opengl/lwp/library/link_record.h"

namespace zrv::gl {

struct LwpLinker;

// Stores the code of each program given (empty spans are absent) as the record's vertex or pixel code block. False,
// with neither block stored and the device's translator state as it was, when memory runs out, a program needs more
// than 16 vertex fetches or 256 ALU instructions, or it calls, jumps, branches or loops, which the translator cannot
// follow.
bool LwpTranslatePrograms(LwpLinker& linker, const uint32_t* words, LwpLinkRecord& record,
                          std::span<const uint32_t> vertex, std::span<const uint32_t> pixel);

}  // namespace zrv::gl
