// The settings that a context reads once, when it is created.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct ContextSettings {
  // Paths.
  bool forceSoftware = false;   // Rasterise in software, and keep textures in system memory.
  bool FastTclEnabled = false;  // The card may transform and light.
  bool noBatchEmitters = false;
  bool noHardwareArrays = false;
  bool directImmediateWrites = false;  // The fast immediate path builds its batches in the packet stream.
  bool noTexturedWidePoints = false;
  bool softwareBitmaps = false;
  bool smoothLines = false;
  bool hardwareSmoothLines = false;  // The fourth generation draws smooth lines at their exact width.
  bool rasterWord991Off = false;     // The fourth generation's state word 991 starts at 0.
  bool fastClear = false;
  bool pinnedReadPixels = false;  // The engine may write glReadPixels' result into the application's memory.
  bool bufferRegions = false;
  bool curvettaMode = false;

  // Submission.
  bool softwareSubmit = false;  // Implies forceSoftware.
  bool pooledBuffers = false;
  int32_t waitAfterFlush = 0;

  // Object buffers.
  bool agpObjectBuffers = false;
  bool localBuffers = false;  // Object buffers, and the depth buffer's tile cache, may use local video memory.

  // Textures.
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

  // Register values.
  bool readRegisterDefaults = false;
  bool startUpControl = false;
  bool fineSubPixels = false;
  bool fixedLightingControl = false;
  bool alwaysCompressDepth = false;
  bool depthDecompression = false;
  bool depthDecompressionOff = false;
  bool earlyDepthTest = false;
  bool hierarchicalDepth = false;
  bool roundWhenBlending = false;
  bool noDitherWhenBlending = false;
  bool vertexEngineMode = false;       // The second generation's raster control starts without bit 31.
  bool softwareScissor = false;        // The second generation's engine scissors nothing away itself.
  bool textureFilterOverride = false;  // The second generation's units filter and size textures as in reset.
  bool sampleOptimization = false;     // The second generation's shader compiler drops samples that go unread.

  // Shaders.
  bool vertexShaderFrontOptimize = false;
  bool vertexShaderPreOptimize = false;
  bool vertexShaderPostOptimize = false;
  bool lwpLog = false;
  bool lwpLogUnbuffered = false;

  // For measuring: each takes one stage of the pipeline out.
  bool NoClearSetting = false;
  bool noBlending = false;
  bool emptyScissor = false;
  bool cullEverything = false;
};

}  // namespace zrv::gl
