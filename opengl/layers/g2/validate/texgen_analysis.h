// Who makes the texture coordinates that the engine's units sample with.
#pragma once

namespace zrv::gl {

struct GlContext;

// Sets G2State::softwareTexGen when the processor has to generate or transform the coordinates of some unit. The
// engine generates no coordinates and transforms those of the first unit only; a vertex program or shader makes them
// all itself, and neither generation nor the texture matrices apply to what it makes.
void G2AnalyzeTexGen(GlContext& ctx);

}  // namespace zrv::gl
