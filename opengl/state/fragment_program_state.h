// What a context keeps of fragment programs. The programs themselves are in a table that contexts can share.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "opengl/base/vector.h"
#include "opengl/state/fragment_program_slots.h"

namespace zrv::gl {

enum class UnitEnable : uint32_t;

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

  friend bool operator==(const DerivedFragmentProgramState&, const DerivedFragmentProgramState&) = default;
};

struct FragmentProgramContextState {
  std::array<Vec4, kFpParameterSlots> envParameters{};
  bool programChanged = false;  // the binding or the bound program's text; cleared by the layer

  DerivedFragmentProgramState derived;
};

}  // namespace zrv::gl
