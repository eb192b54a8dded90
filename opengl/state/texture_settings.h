// The settings of how a context stores, compresses and samples its textures, read once when it is created.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct TextureSettings {
  bool textureCompression = false;
  bool textures32Bit = false;
  int32_t autoCompressRgb = 0;
  int32_t autoCompressRgba = 0;
  int32_t averageColors = 0;   // The fast-trilinear value, 0 to 31.
  bool localTextures = false;  // Memory kinds 1 and 3.
  bool agpTextures = false;    // Memory kind 2.
  bool textureMicroTiling = false;
  bool textureMacroTiling = false;
  bool textureUploadByCpu = false;
  bool textureClampMode = false;
  bool textureCachePartition = false;
  bool forceAnisotropy = false;
  int32_t anisotropyMode = 0;
  float forcedAnisotropy = 0.0f;
  float lodBiasSetting = 0.0f;
};

}  // namespace zrv::gl
