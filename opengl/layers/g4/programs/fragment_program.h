// Fragment programs as IL pixel streams.
#pragma once

#include <array>

#include "opengl/base/vector.h"
#include "opengl/il/pixel_program.h"
#include "opengl/layers/g4/programs/il_writer.h"
#include "opengl/shading/fragment/code.h"

namespace zrv::gl {

struct GlContext;

// Appends the whole stream, from its version word to END. `textureUnits` is the number of texture image units. The
// fragment position is read from the coordinate set that the vertex side copies it into. False for want of memory.
[[nodiscard]] bool G4BuildFragmentProgramStream(const GlContext& ctx, const ParsedFragmentProgram& program,
                                                uint32_t textureUnits, IlTokenStream words);

// A program's fog option reads two registers after its parameters, which the front end keeps free for it: the
// factor's ramp for the option's mode, then the fog colour. They follow the fog state, so they are sent with the
// parameters.
inline uint32_t G4FragmentFogRegister(const ParsedFragmentProgram& program) {
  return static_cast<uint32_t>(program.parameters.size());
}
std::array<Vec4, 2> G4FragmentFogConstants(const GlContext& ctx, const ParsedFragmentProgram& program);

// A program that reads the fragment position takes two registers more, after the fog's: the viewport's scale and
// offset, which take the position from clip coordinates to the window's. A program whose parameters leave no room for
// them is drawn by the software pipeline.
inline uint32_t G4FragmentViewportRegister(const ParsedFragmentProgram& program) {
  return G4FragmentFogRegister(program) + (program.fogMode != 0 ? 2 : 0);
}
inline bool G4FragmentViewportFits(const ParsedFragmentProgram& program) {
  return !program.usage.readsPosition || G4FragmentViewportRegister(program) + 2 <= kIlPixelConstants;
}
std::array<Vec4, 2> G4FragmentViewportConstants(const GlContext& ctx);

// Calls send(register, value) for each literal of the program, which the stream reads from constant bank 3.
template <typename Send>
void G4ForEachFragmentProgramLiteral(const ParsedFragmentProgram& program, Send send) {
  for (uint32_t slot = 0; slot < program.parameters.size(); ++slot) {
    const FragmentProgramBinding& binding = program.parameters[slot];
    if (binding.item == FP_ITEM_CONSTANT) send(slot, program.constants[binding.index]);
  }
}

}  // namespace zrv::gl
