// Fragment shaders as IL pixel streams.
#pragma once

#include "opengl/layers/g4/programs/il_writer.h"
#include "opengl/state/fragment_shader_state.h"

namespace zrv::gl {

// Appends the whole stream, from its version word to END: each pass's routing, then its colour and alpha
// instructions in the order in which they were specified, and register 0 as the colour. A unit outside
// `texturedUnits` (a mask of units) has no texture to sample. False for want of memory.
[[nodiscard]] bool G4BuildFragmentShaderStream(const FragmentShaderRecord& shader, uint32_t texturedUnits,
                                               IlTokenStream words);

// Calls send(register, value) for each constant that the shader reads from constant bank 3: its own where it has set
// one, else the table's where that is set.
template <typename Send>
void G4ForEachFragmentShaderConstant(const FragmentShaderRecord& shader, const FragmentShaderConstants& global,
                                     Send send) {
  for (uint32_t i = 0; i < kFragmentShaderConstants; ++i) {
    if (shader.localConstants[i].isSet) {
      send(i, shader.localConstants[i].value);
    } else if (global[i].isSet) {
      send(i, global[i].value);
    }
  }
}

}  // namespace zrv::gl
