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

// A cube map has a level array of its own, and then one for each side.
inline constexpr uint32_t kTextureFaceSlots = 7;

}  // namespace zrv::gl
