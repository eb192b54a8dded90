// The settings of the values that a context's layer starts the engine's registers with, and the stages of the pipeline
// that can be taken out for measuring, read once when the context is created.
#pragma once

namespace zrv::gl {

struct EngineSettings {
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

  // For measuring: each takes one stage of the pipeline out.
  bool NoClearSetting = false;
  bool noBlending = false;
  bool emptyScissor = false;
  bool cullEverything = false;
};

}  // namespace zrv::gl
