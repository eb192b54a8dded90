// The fetches that load a declared vertex input at the start of a vertex program: one for each part of the stream's
// element, each placing its fetched components so that the register receives a whole x, y, z, w vector.
#pragma once

#include <cstdint>

#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {

struct LwpStateSet;

// The element of vertex stream s: its format code and its count, in the stream's record of state words.
inline constexpr uint32_t kLwpStreamFormatWord = 1061;
inline constexpr uint32_t kLwpStreamCountWord = 1062;
inline constexpr uint32_t kLwpStreamRecordWords = 10;
// Format codes that split an element over fetches: two, three and four parts, and as many as the element count.
inline constexpr uint32_t kLwpFormatSplit2 = 1;
inline constexpr uint32_t kLwpFormatSplit3 = 2;
inline constexpr uint32_t kLwpFormatSplit4 = 3;
inline constexpr uint32_t kLwpFormatSplitByCount = 17;
inline constexpr uint32_t kLwpFormatCount = 23;

// Appends the fetches of register (file of `ilType`, number) from `stream` to the entry block. False for a stream
// past the state set's records, an element split into more than four parts, a type that names no register file,
// and when memory runs out.
[[nodiscard]] bool DeclareVertexInput(IrProgram& program, const LwpStateSet& state, uint32_t stream, int32_t number,
                                      uint32_t ilType);

}  // namespace zrv::gl
