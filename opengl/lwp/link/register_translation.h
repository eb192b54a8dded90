// The register blocks of a link record made from a state set's words: the direct copies into their fields, the render
// target, depth and surface formats, the values the chip holds in its own forms, and the literal constants that take
// their value from a state word.
#pragma once

#include <cstdint>
#include <span>

#include "opengl/lwp/library/link_record.h"

namespace zrv::gl::link {

// Within the literal-constant block, after the header: per component of vector v, the state word it may take its
// value from and its tag; a tag whose low byte is exactly 1 takes it.
inline constexpr uint32_t kLiteralSourceWords = 129;
inline constexpr uint32_t kLiteralSourceTags = 257;
inline constexpr uint32_t kLiteralFromState = 1;
inline constexpr uint32_t kLiteralTagByte = 0xFF;

void TranslateRegisters(const uint32_t* words, LwpLinkRecord& record);
// A component whose state word number is past the state set is left as it is.
void RefreshStateConstants(const uint32_t* words, LwpLinkRecord& record);

}  // namespace zrv::gl::link
