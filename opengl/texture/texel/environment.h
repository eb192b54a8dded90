// The texture environment in software.
#pragma once

#include <GL/glext.h>

#include "opengl/state/texture_env_record.h"
#include "opengl/texture/texel/sampler.h"

namespace zrv::gl {

// Null where the fragment stays as it is: a decal without colours, or a base format that software cannot sample.
TextureSampler::EnvProc TexChooseEnvProc(GLenum mode, GLenum baseFormat);

// A unit in the bump environment moves the coordinates of its target by its texels (du, dv), turned by its matrix, and
// passes the fragment on as it was.
inline bool TexIsBumpEnvironment(const TextureEnvRecord& env) {
  return env.mode == GL_COMBINE && env.combineRgb == GL_BUMP_ENVMAP_ZRV;
}

void TexEnvPassFragments(const TextureSampler&, std::span<Color> fragments, const Color* texels,
                         const Color* primaries);

// Gives texels of the base format the channels that it lacks, as a combiner reads them.
void TexCompleteTexels(GLenum baseFormat, std::span<Color> texels);

}  // namespace zrv::gl
