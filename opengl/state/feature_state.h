// What follows from the enables and the programs in force, and is not saved with the enables.
#pragma once

#include <cstdint>

#include "common/flags.h"

namespace zrv::gl {

enum class RasterFeature : uint32_t {
  kFog = 0x1,
  kTwoSidedColor = 0x2,
  kColorSum = 0x4,
  kDrawBuffers = 0x3FFFC0,  // a copy of DrawBufferMask
};
inline constexpr uint32_t kRasterFeatureDrawBufferShift = 6;

struct FeatureState {
  Flags<RasterFeature> RasterFeatureWord;
  uint32_t EnabledUnitLimit = 0;       // one past the highest texture unit ever selected or enabled
  uint32_t fragmentTexCoordUnits = 0;  // whose coordinates the fragment program or shader in force reads
  bool OnlySimpleFeaturesUsed = true;  // no smoothing, stipple, lighting, sprites or N-patches so far
  bool occlusionTestActive = false;    // GL_OCCLUSION_TEST_HP; kept by the layer
  uint32_t occlusionTestResult = 0;
  uint32_t occlusionTestStart = 0;  // the software pipeline's count when the result was last taken
};

}  // namespace zrv::gl
