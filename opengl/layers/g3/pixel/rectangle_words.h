// The fixed words of the rectangles that the copies, fills and pixel transfers draw: the vertex program and streams
// that carry a corner's position and coordinates, the pixel shaders that pass a texel or a colour on, the rasteriser's
// routing of one coordinate set, the output formats and the words of a source texture.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/engine_words.h"
#include "opengl/layers/g3/programs/instruction_words.h"
#include "opengl/layers/g3/programs/raster_words.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/texture/tex_env_words.h"
#include "opengl/layers/g3/texture/tex_words.h"

namespace zrv::gl::g3::rectangle {

// What every rectangle writes to a register whose purpose is not known.
inline constexpr uint32_t kValue0850 = 0x100;

// The pixels of a colour buffer's pitch word, and the colour-buffer format of 32-bit ARGB.
using PitchPixels = BitField<13, 0>;
inline constexpr uint32_t kArgb8888ColorBuffer = 6;

// The texture units that a rectangle enables.
inline constexpr uint32_t kUnit0 = 0x1;
inline constexpr uint32_t kUnits01 = 0x3;

// The vertex program: each output is an input times one, written whole.
inline constexpr uint32_t kPositionInput = 0;
inline constexpr uint32_t kFirstSetInput = 6;  // The first coordinate set, or a fill's colour.
inline constexpr uint32_t kSecondSetInput = 7;
constexpr uint32_t PassThroughOperation(uint32_t output) {
  return ve_word::Operation(VE_MULTIPLY, kVeDstOutput, output, ve_word::kWriteAll);
}
constexpr uint32_t WholeInput(uint32_t input) { return ve_word::Operand(kVeSrcInput, input, ve_word::kXyzw); }
constexpr uint32_t OnesOfInput(uint32_t input) { return ve_word::Operand(kVeSrcInput, input, ve_word::kOnes); }

// The streams: one control half-word each, two to a register, the last marked.
inline constexpr uint32_t kTwoFloats = 1, kThreeFloats = 2;
constexpr uint32_t Stream(uint32_t format, uint32_t destination, bool last = false) {
  return streams::Format::Encode(format) | streams::Destination::Encode(destination) | streams::Last::Encode(last);
}
constexpr uint32_t Halves(uint32_t low, uint32_t high) { return low | high << streams::kHighHalf; }
// The stream of most rectangles: the position's two floats, then one set of two coordinates.
inline constexpr uint32_t kOneSetStreams =
    Halves(Stream(kTwoFloats, kPositionInput), Stream(kTwoFloats, kFirstSetInput, true));
// A stream's swizzle half-word: the four lane selects and the lanes written.
constexpr uint32_t StreamSwizzle(uint32_t x, uint32_t y, uint32_t z, uint32_t w, uint32_t written) {
  return ve_word::Lanes(x, y, z, w) | written << 4 * kVeSelectBits;
}
inline constexpr uint32_t kTwoLanesEach = Halves(streams::kSwizzleXy01, streams::kSwizzleXy01);

// What the vertex engine hands the rasteriser: the position and the colour (vertex_format::kOutputA), and the
// components of each unit's coordinates, three bits a unit (vertex_format::kOutputB).
namespace vertex_outputs {
using Position = Bit<0>;
using Color = Bit<1>;
inline constexpr uint32_t kUnitBits = 3;
constexpr uint32_t Coordinates(uint32_t unit, uint32_t components) { return components << kUnitBits * unit; }
}  // namespace vertex_outputs

// The pixel shader's words: move the operand as it stands, or give alpha one.
inline constexpr uint32_t kRgbPass = tex_env_words::kRgbMove;
inline constexpr uint32_t kAlphaPass = tex_env_words::kAlphaMove;
inline constexpr uint32_t kAlphaOne =
    tex_env_words::AlphaMad(pixel_alpha_sel::kOne, pixel_alpha_sel::kOne, pixel_alpha_sel::kZero);
// The address words of a slot whose result is an output: all three colour channels, or alpha, or alpha and the depth.
inline constexpr uint32_t kRgbToOutput = pixel_rgb_addr::OutputMask::Encode(tex_env_words::kAllChannels);
inline constexpr uint32_t kAlphaToOutput = pixel_alpha_addr::Output::Encode(true);
inline constexpr uint32_t kAlphaToOutputAndDepth = kAlphaToOutput | pixel_alpha_addr::DepthOutput::Encode(true);
// A texture instruction: sample `unit` at the coordinates in temporary 0, into the temporary of the unit's number.
constexpr uint32_t SampleUnit(uint32_t unit) {
  return pixel_tex_inst::Opcode::Encode(pixel_tex_inst::Op::kSample) | pixel_tex_inst::Unit::Encode(unit) |
         pixel_tex_inst::DestAddr::Encode(unit);
}
// The configuration of a shader of one node, or two, that samples in its first.
inline constexpr uint32_t kOneSamplingNode = pixel_config::FirstNodeSamples::Encode(true);
inline constexpr uint32_t kTwoNodesFirstSampling = kOneSamplingNode | pixel_config::NodesMinus1::Encode(1);
// The last node writes the colour, or the depth.
inline constexpr uint32_t kColorNode = pixel_node_address::ColorOut::Encode(true);
inline constexpr uint32_t kDepthNode = pixel_node_address::DepthOut::Encode(true);
// What the shader's output control takes on the depth path.
inline constexpr uint32_t kDepthOutputControl = 2;

// The rasteriser: one set of four coordinate components and one colour, the coordinates delivered into temporary 0.
inline constexpr uint32_t kOneSetRasterCount =
    raster_count::Components::Encode(4) | raster_count::Colors::Encode(1) | raster_count::Bit18::Encode(true);
inline constexpr uint32_t kOneSetRasterInstruction = rs_inst::TexWrite::Encode(true) | rs_inst::ColorDest::Encode(1);
inline constexpr uint32_t kOneSetInterpolator =
    interpolator::ColorGroup::Encode(1) | interpolator::Selects::Encode(interpolator::kStrq);

// An output format word: the colour format and the order in which the channels are written.
namespace output_format {
using Format = BitField<4, 0>;
using AbsentFormat = BitField<3, 0>;
using Bit4 = Bit<4>;
using Selectors = BitField<15, 8>;
using HighBits = BitField<19, 16>;
constexpr uint32_t Order(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) {
  return Selectors::Encode(first | second << 2 | third << 4 | fourth << 6);
}
inline constexpr uint32_t kAsItStands = Order(3, 2, 1, 0);
inline constexpr uint32_t kWide = Order(1, 2, 3, 0);          // 16-bit and float channels.
inline constexpr uint32_t kDepthAsColor = Order(1, 0, 0, 1);  // A 16-bit depth, written as a colour.
inline constexpr uint32_t kPairsExchanged = Order(2, 3, 0, 1);
// The colour format of four 16-bit channels, which an accumulation buffer holds.
inline constexpr uint32_t kFourShortChannels = 5;
// A colour output that is not written, in the order of the channels as they stand.
inline constexpr uint32_t kUnwrittenAsItStands = kAsItStands | AbsentFormat::kMax;
// A colour output that is not written still needs a format word, with no channels.
constexpr uint32_t Unwritten(uint32_t format) {
  return Bit4::With(AbsentFormat::With(format, AbsentFormat::kMax), false);
}
}  // namespace output_format

// A source texture's words.
namespace source_texture {
using texture_filter::kClampToEdge;
constexpr uint32_t Sampler(FilterCode filter, MipCode mip, uint32_t wrapS) {
  using namespace texture_filter;
  return WrapS::Encode(wrapS) | WrapT::Encode(kClampToEdge) | WrapR::Encode(kClampToEdge) | Magnify::Encode(filter) |
         Minify::Encode(filter) | Mip::Encode(mip);
}
inline constexpr uint32_t kNearest = Sampler(FilterCode::kNearest, MipCode::kNearestLevel, kClampToEdge);
inline constexpr uint32_t kBilinear = Sampler(FilterCode::kLinear, MipCode::kNearestLevel, kClampToEdge);
// A lookup table: repeated across, nearest texels of its only level.
inline constexpr uint32_t kLookup = Sampler(FilterCode::kNearest, MipCode::kNone, 0);

using Bit31 = Bit<31>;  // Of the size word.
using Pitch = BitField<13, 0>;

using namespace level_format;
}  // namespace source_texture

}  // namespace zrv::gl::g3::rectangle
