// How a unit turns the depths that it samples into texels: compared with each fragment's r, or as they are.
#pragma once

#include <GL/gl.h>

#include "opengl/state/sampler.h"

namespace zrv::gl {

// The procedure for the texture's comparison, or null for a texture of colours.
TextureSampler::DepthProc TexChooseDepthProc(const TextureObject& texture, GLenum baseFormat);

// The base format that the environment treats the texels as.
GLenum TexEnvironmentFormat(const TextureObject& texture, GLenum baseFormat);

}  // namespace zrv::gl
