// The recording table's entries of the colour, normal, texture-coordinate, vertex and material commands, and the
// compare entries of the material commands.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// Inside a primitive after its first vertex: true when the block's layout keeps an attribute given with the size of
// layout bit `bit` (of the bits `kind`), or has no stream for it at all.
bool G3VetchLayoutTakes(GlContext& ctx, uint32_t bit, uint32_t kind);

void G3VetchInstallAttributeRecords(DispatchTable& emit);
void G3VetchInstallMaterialEntries(DispatchTable& compare, DispatchTable& emit);

}  // namespace zrv::gl
