// The capabilities that the fragment operations read: the tests, blending, logic operations, dithering and sampling.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// Each capability keeps the bit that it has in the context's capability words.
enum class FragmentEnable : uint32_t {
  kAlphaTest = 0x1,
  kBlend = 0x2,
  kIndexLogicOp = 0x4,
  kColorLogicOp = 0x8,
  kDither = 0x10,
  kMultisample = 0x20000,
  kSampleAlphaToCoverage = 0x40000,
  kSampleAlphaToOne = 0x80000,
  kSampleCoverage = 0x100000,
  kDepthTest = 0x200000,
  kScissorTest = 0x1000000,
  kStencilTest = 0x2000000,
};

struct FragmentEnables : CapabilityWord<FragmentEnable> {
  FragmentEnables() { flags = {FragmentEnable::kDither, FragmentEnable::kMultisample}; }
};

}  // namespace zrv::gl
