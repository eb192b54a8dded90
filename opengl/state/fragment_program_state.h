// What a context keeps of fragment programs. The programs themselves are in a table that contexts can share.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "opengl/base/vector.h"
#include "opengl/state/unit_enable.h"

namespace zrv::gl {

// No layer's limits may exceed these.
inline constexpr uint32_t kFpInstructionSlots = 96;  // ALU and texture instructions together
inline constexpr uint32_t kFpParameterSlots = 32;    // also of environment and of local parameters
inline constexpr uint32_t kFpAttributeSlots = 10;
inline constexpr uint32_t kFpTemporarySlots = 32;
inline constexpr uint32_t kFpTextureUnitSlots = 16;

// Kept by ProgUpdateFragmentProgramState.
struct DerivedFragmentProgramState {
  // Of the bound program, enabled or not.
  uint32_t texCoordMask = 0;
  uint32_t textureUnitMask = 0;
  int32_t highestUnit = -1;
  std::array<Flags<UnitEnable>, kFpTextureUnitSlots> unitTargetBits{};

  // The coordinate sets that carry these to the program; the number of sets when none is free.
  uint32_t fogInterpolator = 0;
  uint32_t positionInterpolator = 0;
};

struct FragmentProgramContextState {
  std::array<Vec4, kFpParameterSlots> envParameters{};
  bool programChanged = false;  // the binding or the bound program's text; cleared by the layer

  DerivedFragmentProgramState derived;
};

}  // namespace zrv::gl
