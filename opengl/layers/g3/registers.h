// The third generation's registers, each named once, with their fields: those of the context's state, submission
// and caches, the render state that the layer keeps in its shadow, and what the rectangle copies, fills and pixel
// transfers write besides; the vertex inputs lie in input_regs.h. The words and their fields are listed in
// registers.inc, which the describer reads too; here are the values that the layer writes into them. Numbers appear
// here only.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "opengl/layers/common/register_list.h"

namespace zrv::gl::g3 {

// The register words and their fields.
#define ZRV_REGISTER_LIST "opengl/layers/g3/registers.inc"
#include "opengl/layers/common/register_definitions.inc"

// The name and the fields of a register of this generation, its vertex inputs' included.
RegisterText Describe(RegisterWrite write);

namespace host_cache {
inline constexpr uint32_t kFlushAll = 0xF;
}  // namespace host_cache

namespace depth_cache {
inline constexpr uint32_t kWriteBack = 1;
inline constexpr uint32_t kFlush = 3;
}  // namespace depth_cache

namespace color_cache {
inline constexpr uint32_t kIdle = 0;
inline constexpr uint32_t kWriteBack = 2;
inline constexpr uint32_t kFlush = 10;
}  // namespace color_cache

// Four clip rectangles, a pair of words each, and the mask of those that apply. The corners are relative to the
// window and carry the engine's bias.
namespace clip_rects {
inline constexpr uint32_t kSlots = 4;
inline constexpr uint32_t kNone = 0xFFFF;
inline constexpr uint32_t kInside = 0xFFFE;
inline constexpr uint32_t kBias = 0xB405A0;
}  // namespace clip_rects

// The vertex engine's constant memory: an index, then its data through one port.
namespace vertex_constants {
inline constexpr uint32_t kFirstProgramConstant = 0x200;
inline constexpr uint32_t kFirstClipPlane = 0x400;
}  // namespace vertex_constants

namespace fog {
// Values of Mode: the function that makes the factor from the fog coordinate (0: the factor is handed on).
inline constexpr uint32_t kFunctionLinear = 1;
inline constexpr uint32_t kFunctionExp = 2;
inline constexpr uint32_t kFunctionExp2 = 3;
}  // namespace fog

namespace blend {
inline constexpr uint32_t kDitherOn = 0xA;
// A draw whose alpha is forced to one: the blend written when none is asked for.
inline constexpr uint32_t kForcedColorMask = 0x3C;
inline constexpr uint32_t kForcedColor = 2;
inline constexpr uint32_t kForcedAlphaKeep = 0xE0E19FFF;
inline constexpr uint32_t kForcedAlpha = 0x20211000;
inline constexpr uint32_t kColorDefault = 0x20220000;
inline constexpr uint32_t kColorInternal = 0x20200000;
}  // namespace blend

namespace alpha_test {
inline constexpr uint32_t kAlways = 7;
inline constexpr uint32_t kGreater = 4;
inline constexpr uint32_t kKillReference = 8;
}  // namespace alpha_test

namespace depth_stencil {
using ControlWord = RegisterWord<ControlTag>;
using FunctionsWord = RegisterWord<FunctionsTag>;
using ValuesWord = RegisterWord<ValuesTag>;
inline constexpr ControlWord kControlDefault{16};
inline constexpr ValuesWord kValuesDefault{0xFFFF00};
}  // namespace depth_stencil

namespace hier_depth {
using RasterWord = RegisterWord<RasterTag>;
using CompressionWord = RegisterWord<CompressionTag>;
namespace compression {
using Mode = WordField<CompressionTag, 4, 2>;  // Tiled and Compressed together.
}  // namespace compression
inline constexpr RasterWord kRasterDefault{28};
// In this mode a draw over the depth buffer writes the tiles it covers out whole, for the processor to read.
inline constexpr uint32_t kDecompressing = 0b011;
}  // namespace hier_depth

namespace polygon_offset {
using Faces = BitField<2, 0>;
}  // namespace polygon_offset

namespace vertex_route {
inline constexpr uint32_t kDefault = 7;
inline constexpr uint32_t kCoordinateGeneration = 0xFFFF0000;
constexpr uint32_t CoordinateShift(int32_t unit) { return 16 + 2 * static_cast<uint32_t>(unit); }
}  // namespace vertex_route

namespace line {
inline constexpr uint32_t kMultisampled = 0b11;
inline constexpr uint32_t kAliased = 0b10;
inline constexpr uint32_t kStepKept = 0x3;
inline constexpr uint32_t kControlDefault = 0x20000;
}  // namespace line

namespace color_mask {
inline constexpr uint32_t kAll = 0xF;
inline constexpr uint32_t kSmooth = 0xAAAA;
inline constexpr uint32_t kFlatColors = 0x15;
inline constexpr uint32_t kFlatFogged = 0x80;
inline constexpr uint32_t kFlatUnfogged = 0x40;
inline constexpr uint32_t kFlatCoordinates = 0x5500;
inline constexpr uint32_t kInterpolationDefault = 0x30000;
}  // namespace color_mask

namespace surface {
using ColorControlWord = RegisterWord<ColorControlTag>;
inline constexpr uint32_t kColorBuffers = 4;
inline constexpr uint32_t kDepth24 = 2;
inline constexpr uint32_t kDepthScale24 = 0x4B7FFFFF;
inline constexpr uint32_t kDepthScaleDefault = 0x477FFF00;
inline constexpr uint32_t kSampleFlushRest = 0x300;  // The flush word's other bits, whose roles are not known.
// The clear value of a 16-bit depth buffer: its depth in both halves.
constexpr uint32_t DepthClear16(uint32_t depth) {
  return BitField<15, 0>::Encode(depth) | BitField<31, 16>::Encode(depth);
}
}  // namespace surface

namespace multisample {
inline constexpr uint32_t kFineA = 0x78888888;
inline constexpr uint32_t kFineB = 0x08888888;
inline constexpr uint32_t kCoarseA = 0x66666666;
inline constexpr uint32_t kCoarseB = 0x06666666;
inline constexpr uint32_t kAllSamples = 0xFFFFFF;
// The sample positions of two, four and six samples.
inline constexpr uint32_t kTwoSamplesA = 0x33393993;
inline constexpr uint32_t kTwoSamplesB = 0x03393939;
inline constexpr uint32_t kFourSamplesA = 0x11A4417A;
inline constexpr uint32_t kFourSamplesB = 0x01171717;
inline constexpr uint32_t kSixSamplesA = 0x11951153;
inline constexpr uint32_t kSixSamplesB = 0x017B37B9;
}  // namespace multisample

namespace scissor {
using Corner = BitField<25, 0>;  // X and Y together.
inline constexpr uint32_t kFineGridBias = 1088;
inline constexpr uint32_t kCoarseGridBias = 1440;
inline constexpr int32_t kWidestUnshifted = 2656;
}  // namespace scissor

namespace vertex_format {
inline constexpr uint32_t kInterpolatorRouteCount = 8;
using Floats = BitField<6, 0>;  // Of kStreamLayout, the two counts read as one: the floats that a vertex brings.
inline constexpr uint32_t kRoutingDefault = 1087;
inline constexpr uint32_t kRoutingResolve = 0x300;  // What a resolve's points take: no viewport transform.
inline constexpr uint32_t kViewportTransform =
    ScaleX::kMask | OffsetX::kMask | ScaleY::kMask | OffsetY::kMask | ScaleZ::kMask | OffsetZ::kMask;
// Of kOutputB: the coordinate components of each unit, three bits a unit.
constexpr uint32_t CoordinatesOf(uint32_t word, uint32_t unit) { return word >> 3 * unit & 0x7; }
}  // namespace vertex_format

// The bits of kReg0861, the input word: the engine numbers a vertex's attributes by its set bits, lowest first.
namespace input_bits {
inline constexpr uint32_t kPosition = 0;
inline constexpr uint32_t kNormal = 1;
inline constexpr uint32_t kColor = 2;
inline constexpr uint32_t kSecondaryColor = 3;
inline constexpr uint32_t kBackColor = 4;  // The back faces' colours, of vertices lit before they come.
inline constexpr uint32_t kBackSecondaryColor = 5;
inline constexpr uint32_t kFogCoord = 9;
inline constexpr uint32_t kFirstUnit = 10;  // one bit for each unit's coordinates
inline constexpr uint32_t kWeights = 19;
inline constexpr uint32_t kSecondPosition = 20;
inline constexpr uint32_t kSecondNormal = 21;
inline constexpr uint32_t kPointSize = 18;
// A lit vertex's front material, in the registers of its material block: ambient, diffuse and specular.
inline constexpr uint32_t kFrontAmbient = 3;
inline constexpr uint32_t kFrontDiffuse = 4;
inline constexpr uint32_t kFrontSpecular = 5;
// What lighting asks for beside the attributes that the engine's programs read by name: bits 4-5, and with two-sided
// lighting bits 6-9 more.
inline constexpr uint32_t kLit = 0x30;
inline constexpr uint32_t kTwoSided = 0x3C0;
}  // namespace input_bits

// The bits of kOutputA, the output word: what the vertex stage hands on to the rasteriser. kOutputB gives each unit
// kComponentBits bits: how many coordinate components it hands on.
namespace output_bits {
inline constexpr uint32_t kPosition = 0;
inline constexpr uint32_t kColor = 1;
inline constexpr uint32_t kSecondaryColor = 2;  // also the fog factor
inline constexpr uint32_t kBackColor = 3;
inline constexpr uint32_t kBackSecondaryColor = 4;
inline constexpr uint32_t kPointSize = 16;
inline constexpr uint32_t kComponentBits = 3;
inline constexpr uint32_t kFourComponents = 4;
}  // namespace output_bits

// Where each material colour comes from while lighting: two bits each, front then back.
namespace color_material_select {
inline constexpr uint32_t kLowHalf = 0xFFFF;
inline constexpr uint32_t kAllFromVertex = 0x5555;
inline constexpr uint32_t kFrontAmbient = 0xC;
}  // namespace color_material_select

namespace clip_control {
inline constexpr uint32_t kSprites = 0b10;
inline constexpr uint32_t kInternal = 0x1C000;
}  // namespace clip_control

namespace tex_env_color {
inline constexpr uint32_t kWordsPerUnit = 4;
}  // namespace tex_env_color

namespace texture_slot {
using FilterTaps = BitField<12, 11>;
using ExtraTaps = BitField<23, 21>;
using Anisotropy = BitField<14, 13>;
}  // namespace texture_slot

// Blocks that the start of a context clears.
namespace cleared_blocks {
inline constexpr uint32_t kTextureWordCount = 16;
inline constexpr uint32_t kBlockACount = 32;
inline constexpr uint32_t kPixelShaderCodeCount = 256;
inline constexpr uint32_t kPixelShaderConstantCount = 128;
}  // namespace cleared_blocks

namespace misc {
inline constexpr uint32_t kValue08A2 = 0x750000;
inline constexpr uint32_t kValue084D = 0xFFFFFF;
inline constexpr uint32_t kValue05C8 = 0x8000;
inline constexpr uint32_t kValue1085 = 0x50005;
inline constexpr uint32_t k10EAKeep = 0xEDA49525;
inline constexpr uint32_t k10EASet = 0x2DA49525;
inline constexpr uint32_t kVertexControlClear = 0xC0BA5;
inline constexpr uint32_t kVertexControlSet = 0x30045A;
inline constexpr uint32_t kWideLimitBase = 0x7C80;
inline constexpr uint32_t kWideLimitFactor = 12;
inline constexpr uint32_t kAccumBits10A3 = 0x30;  // Bits that the accumulation point sets in kReg10A3.
}  // namespace misc

namespace pixel_counters {
inline constexpr uint32_t kFirst = 0x1;
inline constexpr uint32_t kSecond = 0x2;
inline constexpr uint32_t kAll = 0xF;
}  // namespace pixel_counters

// The vertex engine's input streams: a control half-word and a swizzle half-word for each, two to a register.
namespace streams {
// Of a stream's control half-word.
using Format = BitField<3, 0>;
using Source = BitField<7, 4>;
using Destination = BitField<12, 8>;
using Last = Bit<13>;
using FlagA = Bit<14>;
using FlagB = Bit<15>;
// Of an array stream's control half-word.
using ArrayFormat = BitField<7, 0>;
using ArrayDestination = BitField<13, 8>;
using ArraySigned = Bit<14>;
using ArrayNormalized = Bit<15>;
inline constexpr uint32_t kHighHalf = 16;
// Puts a stream's half-word into the word that it shares with its pair: the even stream's is the low half.
constexpr void SetStreamHalf(uint32_t& word, uint32_t stream, uint32_t half) {
  if (stream % 2 == 0) {
    BitField<15, 0>::Set(word, half);
  } else {
    BitField<31, 16>::Set(word, half);
  }
}
inline constexpr uint32_t kSwizzleXyzw = 0xF688;
inline constexpr uint32_t kSwizzleXyz1 = 0xFA88;
inline constexpr uint32_t kSwizzleXy01 = 0xFB08;
inline constexpr uint16_t kYSelect = 0x38;  // of a swizzle half: 0 takes the fetched x
inline constexpr uint32_t kFourFloats = 3;
inline constexpr uint32_t kInternalControl = 0x21030003;
inline constexpr uint32_t kInternalSwizzle = 0xF688F688;
}  // namespace streams

// The setup engine's control word; the wire-frame draw changes some of its bits for its own triangles.
namespace setup_control {
inline constexpr uint32_t kWireClear = 0x362;
inline constexpr uint32_t kWireSet = 0x91;
}  // namespace setup_control

// What the rectangle copies, fills and pixel transfers alone write: the engine state of a screen-aligned textured
// rectangle, the fixed pixel shaders and the 2D engine's transfers.
namespace rectangle {

// Engine state that every rectangle sets; their roles beyond the value each copy writes are not known.

// Values of kEngineSync.
inline constexpr uint32_t kSyncBeforeRectangle = 0x8000;
inline constexpr uint32_t kSyncAfterCopy = 0x30000;
inline constexpr uint32_t kSyncAfterRead = 0x200;

// The colour cache after a copy that the next draw reads: written back and flushed.
inline constexpr uint32_t kCacheAfterCopy = 3;
inline constexpr uint32_t kCacheWriteBackOnly = 2;
inline constexpr uint32_t kCacheForAccumClear = 5;

// Whether vertex positions get the window's origin added (the buffer lies in the screen surface): the viewport's x and
// y offsets, which hold it, apply.
inline constexpr uint32_t kAddWindowOffset = vertex_format::OffsetX::kMask | vertex_format::OffsetY::kMask;

inline constexpr uint32_t kFogFromFactor = 7;  // Of fog::kControl, for a draw whose fog share kFogFactor gives.

// Clip rectangles and the scissor.
inline constexpr uint32_t kClipNone = 0xFFFFFFFF;
inline constexpr uint32_t kClipNoneLow = 0xFFFF;

inline constexpr uint32_t kWriteAllChannels = 0xF;
inline constexpr uint32_t kDepthCopyWrites = 6;
inline constexpr uint32_t kStencilWrites = 4;
inline constexpr uint32_t kCopyDepthFunction = 7;

// Destinations: four colour outputs, or the depth buffer.
inline constexpr uint32_t kColorOutputs = 4;
// Of an output that is not written.
using OutputAbsentFormat = BitField<3, 0>;
using OutputAbsentBit4 = Bit<4>;
inline constexpr uint32_t kAbsentFormat = 15;
// Of OutputSelectors: the four channels, two bits each, in their own order.
inline constexpr uint32_t kSelectorsInOrder = 3 | 2 << 2 | 1 << 4 | 0 << 6;
namespace pitch_word {
using Pitch = BitField<13, 1>;
using MacroTiled = Bit<16>;
using MicroTiled = Bit<17>;
using SquareMicroTiled = Bit<18>;
using Format = BitField<24, 21>;
}  // namespace pitch_word

// Texture units: each word of unit N lies N registers after unit 0's.
constexpr Register ForUnit(Register first, uint32_t unit) { return Register{first.index + unit}; }

// The one packet that draws: kind 3, opcode 0x35, with a control word before the vertices.
inline constexpr uint32_t kDrawPacket = 0xC0003500;
inline constexpr uint32_t kDrawCountShift = 16;
inline constexpr uint32_t kTrianglesOfSix = 0x00060034;
inline constexpr uint32_t kStripOfFour = 0x00040036;
inline constexpr uint32_t kOnePoint = 0x00010031;
constexpr uint32_t DrawPacketHeader(uint32_t dataWords) { return kDrawPacket | (dataWords - 1) << kDrawCountShift; }

}  // namespace rectangle

}  // namespace zrv::gl::g3
