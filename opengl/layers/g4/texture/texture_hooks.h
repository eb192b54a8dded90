// The fourth generation's texture hooks: each unit's words from its texture's record, and the environment colours
// as constants of the pixel program.
#pragma once

namespace zrv::gl {

struct GlContext;

void G4UpdateTextureState(GlContext& ctx);
void G4UpdateTextureEnvState(GlContext& ctx);

}  // namespace zrv::gl
