// The targets that a texture unit binds, as the index of its bindings.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum TextureTarget : uint32_t {
  kTexture1D,
  kTexture2D,
  kProxyTexture1D,
  kProxyTexture2D,
  kTexture3D,
  kProxyTexture3D,
  kTextureCubeMap,
  kProxyTextureCubeMap,
  kTextureRectangle,
  kProxyTextureRectangle,
};
inline constexpr uint32_t kTextureTargetCount = 10;
// A texture object starts on the target zero.
static_assert(kTexture1D == 0);

constexpr bool IsProxy(TextureTarget target) {
  return target == kProxyTexture1D || target == kProxyTexture2D || target == kProxyTexture3D ||
         target == kProxyTextureCubeMap || target == kProxyTextureRectangle;
}

}  // namespace zrv::gl
