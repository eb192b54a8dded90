// What recorded fragment-shader operations mean, written from their definitions, for comparison with compiled code.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "opengl/state/fragment_shader_state.h"

namespace zrv::gl::fs_meaning {

using Vector = std::array<float, 4>;
using Registers = std::array<Vector, 64>;
using Instruction = FragmentShaderInstruction;
using Argument = FragmentShaderArgument;

// Shifts the constants by one register: GL_CON_0_ZRV is kept in 33 and GL_CON_7_ZRV in 40.
inline constexpr uint32_t kParamBase = 1;

// Where the compiled code keeps a source: registers 10 + k, the colours in 0 and 1, constants from 32 + kParamBase.
inline uint32_t Home(GLenum source) {
  // The offsets rely on consecutive enum values, so GL_REG_2_ZRV gives 12.
  if (source >= GL_REG_0_ZRV && source <= GL_REG_5_ZRV) return 10 + (source - GL_REG_0_ZRV);
  if (source >= GL_CON_0_ZRV && source <= GL_CON_7_ZRV) return 32 + kParamBase + (source - GL_CON_0_ZRV);
  if (source == GL_PRIMARY_COLOR_ARB) return 0;
  if (source == GL_SECONDARY_INTERPOLATOR_ZRV) return 1;
  // The test is marked failed but goes on, with register 0 standing in, so that the caller's index
  // stays in range.
  ADD_FAILURE() << "no home for source " << source;
  return 0;
}

// The bits combine, and their order matters. With all four set, 0.75 becomes 0.25, then -0.25,
// then -0.5, then 0.5.
inline float Modified(float x, GLbitfield modifier) {
  if (modifier & GL_COMP_BIT_ZRV) x = 1 - x;
  if (modifier & GL_BIAS_BIT_ZRV) x -= 0.5f;
  if (modifier & GL_2X_BIT_ZRV) x *= 2;
  if (modifier & GL_NEGATE_BIT_ZRV) x = -x;
  return x;
}

inline Vector ValueOf(const Registers& regs, const Argument& argument) {
  Vector v;
  // These two have no register, so they must be caught before `Home`, which would report a failure
  // for them. Modifiers still apply: a complemented GL_ZERO reads as 1.
  if (argument.source == GL_ZERO || argument.source == GL_ONE) {
    v.fill(argument.source == GL_ONE ? 1.0f : 0.0f);
  } else {
    v = regs[Home(argument.source)];
  }
  // -1 stands for no replication, where each component reads its own value.
  const int replicated = argument.replication == GL_RED     ? 0
                         : argument.replication == GL_GREEN ? 1
                         : argument.replication == GL_BLUE  ? 2
                         : argument.replication == GL_ALPHA ? 3
                                                            : -1;
  Vector r;
  for (int c = 0; c < 4; ++c) r[c] = Modified(replicated < 0 ? v[c] : v[replicated], argument.modifier);
  return r;
}

// Each scale bit that is set applies in turn, and saturation comes last: 0.3 with the 4X and
// saturate bits gives 1, not 1.2.
inline float Scaled(float v, GLbitfield modifier) {
  if (modifier & GL_2X_BIT_ZRV) v *= 2;
  if (modifier & GL_4X_BIT_ZRV) v *= 4;
  if (modifier & GL_8X_BIT_ZRV) v *= 8;
  if (modifier & GL_HALF_BIT_ZRV) v /= 2;
  if (modifier & GL_QUARTER_BIT_ZRV) v /= 4;
  if (modifier & GL_EIGHTH_BIT_ZRV) v /= 8;
  if (modifier & GL_SATURATE_BIT_ZRV) v = std::clamp(v, 0.0f, 1.0f);
  return v;
}

// Component c of the operation's result.
inline float Operate(GLenum op, const Vector& a, const Vector& b, const Vector& d, int c) {
  // The DOT3 and DOT4 cases ignore `c`, so every component written gets the same sum; DOT2_ADD
  // differs by component only through d[c].
  switch (op) {
    case GL_MOV_ZRV: return a[c];
    case GL_ADD_ZRV: return a[c] + b[c];
    case GL_MUL_ZRV: return a[c] * b[c];
    case GL_SUB_ZRV: return a[c] - b[c];
    case GL_DOT3_ZRV: return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    case GL_DOT4_ZRV: return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    case GL_MAD_ZRV: return a[c] * b[c] + d[c];
    case GL_LERP_ZRV: return a[c] * b[c] + (1 - a[c]) * d[c];
    // The limits differ: exactly 0.5 takes b here, while exactly 0 takes a in the CND0 case below.
    case GL_CND_ZRV: return d[c] > 0.5f ? a[c] : b[c];
    case GL_CND0_ZRV: return d[c] >= 0 ? a[c] : b[c];
    case GL_DOT2_ADD_ZRV: return a[0] * b[0] + a[1] * b[1] + d[c];
    default: ADD_FAILURE() << "no meaning for operation " << op; return NAN;
  }
}

// A colour operation and the alpha operation issued directly after it (either may be null) read the registers
// before either writes.
inline void Apply(Registers& regs, const Instruction* color, const Instruction* alpha) {
  // Both operations read this copy. If the colour operation writes GL_REG_0_ZRV and the alpha
  // operation reads it, the latter still gets the old value.
  const Registers before = regs;
  if (color) {
    const auto& args = color->arguments;
    // All three arguments are evaluated even for an operation that uses one, so unused ones must
    // also hold a source that `ValueOf` accepts.
    const Vector a = ValueOf(before, args[0]), b = ValueOf(before, args[1]), d = ValueOf(before, args[2]);
    // A mask of zero means red, green and blue together. A mask of 5 writes components 0 and 2 and
    // leaves the others as they were.
    const GLbitfield mask = color->destinationMask == 0 ? 7 : color->destinationMask;
    for (int c = 0; c < 3; ++c) {
      if (mask >> c & 1)
        regs[Home(color->destination)][c] = Scaled(Operate(color->op, a, b, d, c), color->destinationModifier);
    }
  }
  if (alpha) {
    const auto& args = alpha->arguments;
    const Vector a = ValueOf(before, args[0]), b = ValueOf(before, args[1]), d = ValueOf(before, args[2]);
    // Writes the fourth component whatever the mask says.
    regs[Home(alpha->destination)][3] = Scaled(Operate(alpha->op, a, b, d, 3), alpha->destinationModifier);
  }
}

inline Argument Arg(GLenum source, GLenum replication = GL_NONE, GLbitfield modifier = 0) {
  return {source, replication, modifier};
}

// The list fills the arguments from the front and must not hold more than the instruction has room
// for. The default mask of 0 makes `Apply` write all three colour components.
inline Instruction Op(GLenum op, GLenum destination, std::initializer_list<Argument> arguments, GLbitfield mask = 0,
                      GLbitfield modifier = 0) {
  Instruction ins{op, destination, mask, modifier};
  std::copy(arguments.begin(), arguments.end(), ins.arguments.begin());
  return ins;
}

}  // namespace zrv::gl::fs_meaning
