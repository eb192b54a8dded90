// What glTexParameter sets on a texture.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cfloat>
#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

// What the texture environment needs to know of a base format.
enum class TextureFormatClass : uint32_t { kAlpha, kRgb, kRgba, kLuminance, kLuminanceAlpha, kIntensity };

// What glTexParameter sets, and whose they are. The attribute stack saves this much of a bound texture.
struct TextureParameters {
  GLenum wrapS = GL_REPEAT;
  GLenum wrapT = GL_REPEAT;
  GLenum wrapR = GL_REPEAT;
  GLenum minFilter = GL_NEAREST_MIPMAP_LINEAR;
  GLenum magFilter = GL_LINEAR;
  uint32_t borderColorPacked = 0;  // A8 R8 G8 B8
  int32_t anisotropyLog2 = 0;
  Color borderColor{};
  int32_t baseLevel = 0;
  int32_t maxLevel = 1000;
  float minLod = -1000.0f;
  float maxLod = 1000.0f;
  float minLodScale = -FLT_MAX;  // the two limits as squared scale factors
  float maxLodScale = FLT_MAX;
  GLboolean generateMipmap = GL_FALSE;
  GLenum compareMode = GL_NONE;
  GLenum compareFunc = GL_LEQUAL;
  float compareFailValue = 0.0f;
  GLenum depthTextureMode = GL_LUMINANCE;
  GLuint name = 0;  // 0 for a default object
  float priority = 1.0f;

  bool UsesMipmaps() const { return minFilter != GL_NEAREST && minFilter != GL_LINEAR; }
};

}  // namespace zrv::gl
