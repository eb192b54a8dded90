// The texture environment in software.
#pragma once

#include "opengl/texture/texel/sampler.h"

namespace zrv::gl {

// Null where the fragment stays as it is: a decal without colours, or a base format that software cannot sample.
TextureSampler::EnvProc TexChooseEnvProc(GLenum mode, GLenum baseFormat);

}  // namespace zrv::gl
