// The texture environment in software.
#pragma once

#include "opengl/texture/texel/sampler.h"

namespace zrv::gl {

// Null where the fragment stays as it is: a decal without colours, or a base format that software cannot sample.
TextureSampler::EnvProc TexChooseEnvProc(GLenum mode, GLenum baseFormat);

// Gives texels of the base format the channels that it lacks, as a combiner reads them.
void TexCompleteTexels(GLenum baseFormat, std::span<Color> texels);

}  // namespace zrv::gl
