// The third generation's translation of ARB fragment programs into pixel shaders: texture instructions, ALU slots,
// the split into nodes at each texture indirection, the driver's code for the fragment position, fog and depth, the
// check against the native limits and the finishing of a program that fits.
//
// Registers of the result: 0 and 1 the primary and secondary colour, 2-9 the interpolated coordinate sets (the fog
// coordinate and the position take free sets), 10 the colour result, 11 the depth result (in w), 12-27 the program's
// temporaries, 27 downward the compiler's scratch, 28 and 29 the expansions' scratch, 32 + n constant n: the driver's
// constants below `paramBase`, then the program's parameters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/fragment_limits.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/shading/fragment/code.h"
#include "opengl/shading/fragment/record.h"

namespace zrv::gl {

struct GlContext;

inline constexpr std::string_view kG3NativeResourcesExceeded = "program exceeded native resources";

inline constexpr uint32_t kG3CoordinateSets = 8;
inline constexpr uint32_t kG3NoCoordinateSet = kG3CoordinateSets;
inline constexpr uint8_t kG3RouteInterpolated = 2;

inline constexpr uint32_t kG3ColorRegister = 10;
inline constexpr uint32_t kG3DepthRegister = 11;
inline constexpr uint32_t kG3FirstProgramTemporary = 12;
inline constexpr uint32_t kG3FirstCoordinateRegister = 2;

// Bits of `driverConstFlags`: driver constants 0-5 in use, and bit 6 + unit for each rectangle texture unit.
inline constexpr uint32_t kG3DriverConstants = 6;
inline constexpr uint32_t kG3FirstRectangleFlag = kG3DriverConstants;
// The sine's series in constants 0 and 1 and its period in constant 2; constant 0 also holds what LIT clamps to and,
// with linear fog, the fog's scale.
inline constexpr uint32_t kG3SeriesConstant = 0;
inline constexpr uint32_t kG3SeriesTailConstant = 1;
inline constexpr uint32_t kG3PeriodConstant = 2;
inline constexpr uint32_t kG3FogConstant = 3;
inline constexpr uint32_t kG3ViewportScaleConstant = 4;
inline constexpr uint32_t kG3ViewportOffsetConstant = 5;
inline constexpr uint32_t kG3FirstRectangleConstant = 6;

// What the compiler needs of the context it compiles for.
struct G3FragmentTarget {
  uint32_t texCoordSetCount = kG3CoordinateSets;
  PixelOutputBuffers outputs;
};

// What the rasteriser routing needs of a compiled program.
struct G3FragmentRouting {
  std::array<uint8_t, kG3CoordinateSets> route{};  // kG3RouteInterpolated where the set is delivered
  std::array<uint8_t, kG3CoordinateSets> projective{};
  uint32_t fogSlot = kG3NoCoordinateSet;
  uint32_t positionSlot = kG3NoCoordinateSet;
  bool readsSecondaryColor = false;
};

// Rebuilds `record` from `code` and sets `native`. False when the program exceeds the native resources; the record is
// then partly written and `native` says what the program needed.
bool G3TranslateFragmentProgram(const G3FragmentProgramLimits& limits, const G3FragmentTarget& target,
                                const ParsedFragmentProgram& code, PixelShaderRecord& record,
                                G3FragmentRouting& routing, FragmentProgramNativeCounts& native);

// The finishing of a program that fits, with `nodeCount` nodes of the given counts in execution order: node counts,
// constants known at compile time, output marks, code addresses and native counts.
struct G3FragmentNodes {
  uint32_t count = 0;
  std::array<uint32_t, kPixelNodes> aluCount{};  // first node executed first
  std::array<uint32_t, kPixelNodes> texCount{};
};
void G3FinishFragmentProgram(const G3FragmentTarget& target, const ParsedFragmentProgram& code,
                             const G3FragmentNodes& nodes, PixelShaderRecord& record,
                             FragmentProgramNativeCounts& native);

// The native counts of a finished record, from its node words, rasteriser words and constant reads.
void G3CountFragmentProgramNative(const PixelShaderRecord& record, FragmentProgramNativeCounts& native);

// Loads the constants that follow GL state: the fog, the viewport and depth range for the fragment position, and the
// program parameters bound to state. Only words that differ are stored; answers whether any was, so that the caller
// sends the constants again.
bool G3RefreshFragmentProgramConstants(const GlContext& ctx, const ParsedFragmentProgram& code,
                                       PixelShaderRecord& record);
// The same for a shader compiled from IL text: the viewport constants of one that reads the position, the scale of
// each rectangle sampler, and the program's local parameters that its constants without a literal value read.
bool G3RefreshIlShaderConstants(const GlContext& ctx, const FragmentProgramRecord& program, PixelShaderRecord& record);

}  // namespace zrv::gl
