#include "opengl/texture/texel/depth_texels.h"

#include <GL/glext.h>

#include "opengl/base/vector.h"
#include "opengl/state/texture_object.h"

namespace zrv::gl {
namespace {

template <GLenum kFunction>
bool Passes(float r, float depth) {
  return kFunction == GL_LEQUAL ? r <= depth : r >= depth;
}

// A comparison that fails gives the shadow's ambient value rather than zero.
template <GLenum kFunction>
void TexCompareDepths(const TextureSampler& sampler, std::span<Color> texels, const SamplePoint* points) {
  const float failed = sampler.texture->compareFailValue;
  for (Color& texel : texels) {
    const float value = Passes<kFunction>(ClampToUnit(points++->r), texel[kRed]) ? 1.0f : failed;
    texel = {value, value, value, value};
  }
}

}  // namespace

TextureSampler::DepthProc TexChooseDepthProc(const TextureObject& texture, GLenum baseFormat) {
  // Without a comparison the depth itself is the texel, which the layout has put in every channel.
  if (baseFormat != GL_DEPTH_COMPONENT || texture.compareMode != GL_COMPARE_R_TO_TEXTURE) return nullptr;
  return texture.compareFunc == GL_GEQUAL ? TexCompareDepths<GL_GEQUAL> : TexCompareDepths<GL_LEQUAL>;
}

GLenum TexEnvironmentFormat(const TextureObject& texture, GLenum baseFormat) {
  return baseFormat == GL_DEPTH_COMPONENT ? texture.depthTextureMode : baseFormat;
}

}  // namespace zrv::gl
