// The third generation's translation of recorded fragment shaders into pixel shaders: texture instructions for the
// sampling routes, ALU slots for the coordinate moves and the arithmetic, a node per pass that samples what the pass
// before computed, the colour sum, the constants and the output marks.
//
// Registers of the result: 0 and 1 the primary and secondary colour, 2 + t coordinate set t, 10 + k register k of the
// shader (10 the colour result), 16 + k register k saved for the second pass's routes (27 for register 5), 16-23 the
// slot encoder's scratch, 21 + u the scaled coordinates of a rectangle texture on unit u. Constant 0 holds 2.0,
// constants 1 to R the sizes of the R rectangle textures, and the shader's constants follow from `paramBase` on.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/fragment_compiler.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/state/fragment_shader_state.h"

namespace zrv::gl {

inline constexpr uint32_t kFsSavedRegister = 16;    // plus the register
inline constexpr uint32_t kFsRectangleScaled = 21;  // plus the unit
inline constexpr uint32_t kFsHighestScratch = 23;
inline constexpr uint32_t kFsSavedLastRegister = 27;  // register 5 saved: above the rectangle units' 21-26
inline constexpr uint32_t kFsMaxAluSlots = 63;        // before the colour sum

// The route of a coordinate set that a shader reads: s, t and the third component that its routes take (q where the
// set is projective, else r), which arrives in w as well, so that a projective sample divides by it.
inline constexpr uint8_t kG3RouteThirdInW = 1;

// The texture bound to a unit, as the translation sees it.
struct G3FragmentShaderUnit {
  bool rectangle = false;  // sampled with unnormalised coordinates, scaled by the size of level 0
  uint32_t width = 1, height = 1;
};

// What the translation needs of the context it compiles for.
struct G3FragmentShaderTarget {
  std::array<G3FragmentShaderUnit, kFragmentShaderRegisters> units{};
  bool addsSecondaryColor = false;  // lighting off with colour sum on, or lighting on with separate specular
  PixelOutputBuffers outputs;
};

// Rebuilds `record` from `shader`. False when the shader needs more than kFsMaxAluSlots ALU slots; the record is then
// partly written and stays marked for rebuilding.
bool G3TranslateFragmentShader(const G3FragmentShaderTarget& target, const FragmentShaderRecord& shader,
                               PixelShaderRecord& record, G3FragmentRouting& routing);

// Loads the table's constants into a compiled record, for those that the shader reads and does not set itself. Only
// words that differ are stored; answers whether any was, so that the caller sends the shader again.
bool G3RefreshFragmentShaderConstants(const FragmentShaderRecord& shader, const FragmentShaderConstants& globals,
                                      PixelShaderRecord& record);

struct G3FragmentShaderCompile {
  PixelShaderRecord* record = nullptr;  // the compiled record, kept among the shader's compiled forms
  bool rebuilt = false;                 // translated in this call; `routing` then holds its rasteriser routing
  bool constantsChanged = false;
  G3FragmentRouting routing;
};

// Compiles the shader in force for this context: finds or makes its record, translates it when it is new or marked
// for rebuilding, and refreshes the table's constants. False when the shader does not fit or no record could be
// made; the record, if any, stays marked for rebuilding and `result.record` is null.
bool G3CompileFragmentShader(FragmentShaderState& state, const G3FragmentShaderTarget& target,
                             G3FragmentShaderCompile& result);

}  // namespace zrv::gl
