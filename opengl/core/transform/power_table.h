// Tables of specular and spot powers, shared by exponent, so that no power is computed for a vertex.
#pragma once

namespace zrv::gl {

struct GlContext;
struct PowerTable;

[[nodiscard]] bool CoreCreatePowerTableCache(GlContext& ctx);
void CoreFreePowerTableCache(GlContext& ctx);

// A table with one more reference; null, with GL_OUT_OF_MEMORY recorded, when there is no memory for it.
PowerTable* CoreAcquirePowerTable(GlContext& ctx, float exponent);
void CoreReleasePowerTable(GlContext& ctx, PowerTable* table);

// Makes `held` a table of this exponent, unless it is one already. Without memory it keeps the old one and answers
// false.
bool CoreHoldPowerTable(GlContext& ctx, PowerTable*& held, float exponent);

}  // namespace zrv::gl
