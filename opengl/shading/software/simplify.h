// Shortening a recorded vertex shader before any back end sees it, without changing what it computes.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct VertexShaderRecord;
struct VsRecordedInstruction;
struct VsSymbolList;

// Removes dead instructions, fuses multiplies into adds, and joins a modelview and a projection transform.
void ProgSimplifyVertexShader(GlContext& ctx, VertexShaderRecord& record);

// A component mask, 0 when the instruction does not read the symbol. The components of a matrix are its rows.
uint32_t ProgGetComponentsRead(const VsSymbolList& symbols, const VsRecordedInstruction& instruction, uint32_t symbol);

}  // namespace zrv::gl
