// The hints that glHint sets.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace zrv::gl {

// Starts every hint at GL_DONT_CARE, the initial value OpenGL specifies, so a default-constructed
// record states no preference between speed and quality.
struct HintState {
  GLenum perspectiveCorrection = GL_DONT_CARE;
  GLenum pointSmooth = GL_DONT_CARE;
  GLenum lineSmooth = GL_DONT_CARE;
  GLenum polygonSmooth = GL_DONT_CARE;
  GLenum fog = GL_DONT_CARE;
  GLenum clipVolumeClipping = GL_DONT_CARE;
  GLenum generateMipmap = GL_DONT_CARE;
  GLenum textureCompression = GL_DONT_CARE;
};

}  // namespace zrv::gl
