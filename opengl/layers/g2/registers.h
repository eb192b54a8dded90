// The registers of the second generation's 3D pipeline and vertex engine, and the groups that the dirty words name.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"
#include "opengl/layers/common/register_list.h"

namespace zrv::gl {
enum class Opcode : uint32_t;  // packet_codes.h
// hardware_code_types.h
enum class CompareCode : uint32_t;
enum class StencilOpCode : uint32_t;
enum class BlendFactorCode : uint32_t;
}  // namespace zrv::gl

namespace zrv::gl::g2 {

inline constexpr uint32_t kTextureUnits = 6;
inline constexpr uint32_t kSampledUnits = 3;  // The units whose textures the card fetches.
inline constexpr uint32_t kCombinerBlocks = 16;
inline constexpr uint32_t kCubeFaceWords = 5;  // The faces after the first.

// The register words and their fields, listed once in registers.inc, which the describer reads too.
#define ZRV_REGISTER_LIST "opengl/layers/g2/registers.inc"
#include "opengl/layers/common/register_definitions.inc"

// The name and the fields of a register that the list names.
RegisterText Describe(RegisterWrite write);

inline constexpr uint32_t kEngineWaitIdle = 0x30000;

// What a blit through the ring writes around the buffer it runs.
namespace ring {
inline constexpr uint32_t kClipToThreeRectangles = 0x76000000;  // Of kWindowClipControl.
inline constexpr uint32_t kClipToFirstRectangle = 0x10000000;
inline constexpr Register kWindowClip{0x736};  // Three pairs of a corner and a size.
inline constexpr uint32_t kWindowClipPairs = 3;
inline constexpr Register kReg05C5{0x5C5};
inline constexpr uint32_t kReg05C5Value = 15;
inline constexpr Register kReg057D{0x57D};
inline constexpr uint32_t kEngineWaitValue = 0x40000;  // Of kEngineWait.
inline constexpr Register kIndirectBuffer{0x1CE};      // The address, then the size, which runs it.
inline constexpr Register kReadTimestamp{0x578};
inline constexpr Register kCompletedTimestamp{0x57A};
inline constexpr Opcode kScissor{0x1E};  // Of the 2D engine: the corner, then the size less one.
inline constexpr Opcode kWaitForIdle{0x26};
inline constexpr uint32_t kWholeScreen = 0x1FFF1FFF;
// The request's flags: the window's clip list is the second one, and a read timestamp follows the completed one.
inline constexpr uint32_t kUsesSecondClipList = 0x2000000;
inline constexpr uint32_t kStampWhenRead = 0x1000;
}  // namespace ring
inline constexpr uint32_t kCopyCacheFlush = 3;
inline constexpr uint32_t kBlitCacheFlush = 0xF;
// The coordinates of the units whose textures the card fetches, four registers each from the first unit's.
inline constexpr uint32_t kFetchedUnits = 3;
constexpr Register TexCoordRegister(uint32_t unit) { return {kTexCoord0.index + 4 * unit}; }

// A rectangle of four vertices in window coordinates, each of x, y, z and what the control word names.
inline constexpr Opcode kDrawRectangle{0x35};
// Vertices that follow in the packet, after a word of 0 and the draw control word.
inline constexpr Opcode kDrawVertices{0x29};

// The control word of a draw whose vertices follow in its packet: the primitive's code, how the vertices are walked,
// and how many there are.
namespace draw_control {
using Primitive = BitField<3, 0>;
inline constexpr uint32_t kVerticesInPacket = 0x70;
using Vertices = BitField<31, 16>;
inline constexpr uint32_t kTriangleStrip = 0x6;
}  // namespace draw_control
inline constexpr uint32_t kStripOfFour = draw_control::Vertices::Encode(4) | draw_control::kVerticesInPacket |
                                         draw_control::Primitive::Encode(draw_control::kTriangleStrip);

// The two vector-memory rows that the point expansion reads.
inline constexpr uint32_t kPointRow = 0x10068;
inline constexpr uint32_t kPointAttenuationRow = 0x100BC;
inline constexpr uint32_t kVectorPortRow = 0x10080;

// The registers of one texture unit, as registers.inc lists them. Units 0 to 2 carry the address in the first packet;
// units 3 to 5 carry the level-of-detail word there and the address in the register that units 0 to 2 use for it.
struct UnitRegisters {
  Register first;   // Filter, format, then the address or the level-of-detail word.
  Register second;  // The level-of-detail word or the address.
  Register border;
  Register environmentColor;
  Register size;  // Then the pitch.
  Register auxiliary;
  Register cubeFace0;
  Register cubeFaces;  // Five words.
  bool addressInFirst;

  constexpr Register Address() const { return addressInFirst ? Register{first.index + 2} : second; }
  constexpr Register LevelOfDetail() const { return addressInFirst ? second : Register{first.index + 2}; }
};

inline constexpr std::array<UnitRegisters, kTextureUnits> kUnitRegisters{{
    {kUnit0Filter, kUnit0LevelOfDetail, kUnit0Border, kUnit0EnvironmentColor, kUnit0Size, kUnit0Auxiliary,
     kUnit0CubeFace0, kUnit0CubeFaces, true},
    {kUnit1Filter, kUnit1LevelOfDetail, kUnit1Border, kUnit1EnvironmentColor, kUnit1Size, kUnit1Auxiliary,
     kUnit1CubeFace0, kUnit1CubeFaces, true},
    {kUnit2Filter, kUnit2LevelOfDetail, kUnit2Border, kUnit2EnvironmentColor, kUnit2Size, kUnit2Auxiliary,
     kUnit2CubeFace0, kUnit2CubeFaces, true},
    {kUnit3Filter, kUnit3Address, kUnit3Border, kUnit3EnvironmentColor, kUnit3Size, kUnit3Auxiliary, kUnit3CubeFace0,
     kUnit3CubeFaces, false},
    {kUnit4Filter, kUnit4Address, kUnit4Border, kUnit4EnvironmentColor, kUnit4Size, kUnit4Auxiliary, kUnit4CubeFace0,
     kUnit4CubeFaces, false},
    {kUnit5Filter, kUnit5Address, kUnit5Border, kUnit5EnvironmentColor, kUnit5Size, kUnit5Auxiliary, kUnit5CubeFace0,
     kUnit5CubeFaces, false},
}};

constexpr Register CombinerBlock(uint32_t block) { return kCombinerBlockWords + 4 * block; }

namespace fog_control {
inline constexpr uint32_t kFromCoordinate = 0x8;  // In Source: the vertex engine's fog factor.
inline constexpr uint32_t kFromDepth = 0x6;
}  // namespace fog_control

namespace pixel_control {
constexpr uint32_t UnitEnable(uint32_t unit) { return UnitEnables::Encode(1u << unit); }
using Stages = BitField<18, 11>;
using Stage7 = Bit<11>;
using FirstStage = Bit<12>;  // Stages 0 to 6 follow.
using StageAuxiliaries = Bit<19>;
using SecondaryColor = Bit<21>;
using Fog = Bit<22>;
using AlphaTest = Bit<23>;
using SmoothLines = Bit<24>;
using SmoothPolygons = Bit<25>;
// The enable bit of combiner block 0 to 7.
constexpr uint32_t StageMask(uint32_t block) { return block == 7 ? Stage7::kMask : FirstStage::kMask << block; }
}  // namespace pixel_control

namespace render_control {
// The word without blending, the logic operation and the stencil and depth tests, which would change what a fill
// writes.
constexpr Word WithoutTests(Word word) {
  Blend::Set(word, false);
  LogicOp::Set(word, false);
  StencilTest::Set(word, false);
  DepthTest::Set(word, false);
  return word;
}
}  // namespace render_control

namespace color_layout {
inline constexpr uint32_t kPitch = 0x1FF8;
using Tiling = BitField<17, 16>;
using Unused = BitField<19, 18>;
}  // namespace color_layout

namespace depth_pitch {
inline constexpr uint32_t kPitch = 0x1FE0;
}

namespace raster_a {
inline constexpr uint32_t kInitial = 0x98000000;
inline constexpr uint32_t kInitialVertexEngineMode = 0x18000000;
using Bit27 = Bit<27>;  // Set in the word of every internal draw; what it does is not known.
using FrontIsClockwise = Bit<0>;
using Culling = BitField<4, 1>;
inline constexpr uint32_t kCullFront = 0x6 >> 1;
inline constexpr uint32_t kCullBack = 0x18 >> 1;
inline constexpr uint32_t kCullNone = 0x1E >> 1;
using OffsetPointsAndLines = BitField<17, 16>;
using OffsetFill = Bit<18>;
using OffsetEnables = BitField<18, 16>;
using WideLines = Bit<20>;
inline constexpr uint32_t kSmoothShadeKeep = 0xFEFFAAFF;
inline constexpr uint32_t kSmoothShade = 0x200AA00;
inline constexpr uint32_t kFlatShadeKeep = 0xFEFF95FF;
inline constexpr uint32_t kFlatShade = 0x2009500;
inline constexpr uint32_t kShadeAlways = 0xC0;
}  // namespace raster_a

namespace raster_b {
inline constexpr uint32_t kInitial = 0x8;
using PolygonStipple = Bit<0>;
using Scissor = Bit<1>;
using LineStipple = Bit<2>;
using PointQuads = Bit<3>;  // Cleared while points go to the engine as sprites.
using ClipControl = Bit<4>;
// From bit 16, two bits for each unit: 1 when its coordinates have three components (a cube map or a volume).
constexpr uint32_t UnitTargetShift(uint32_t unit) { return 16 + 2 * unit; }
constexpr uint32_t UnitTarget(uint32_t unit) { return 0x3u << UnitTargetShift(unit); }
using UnitTargets = BitField<27, 16>;  // Those of all six units.
}  // namespace raster_b

namespace input_coordinates {
inline constexpr uint32_t kUnitBits = 3;
inline constexpr uint32_t kField = 0x7;
inline constexpr uint32_t kFromUnit = 4;
constexpr uint32_t Shift(uint32_t unit) { return kUnitBits * unit; }
}  // namespace input_coordinates

// The words of a texture unit, as the texture object describes them.
namespace texture_filter {
using Bits4To1 = BitField<4, 1>;               // Above 2 on a lone unit 0, unit 1 takes the companion format.
using Bit2 = Bit<2>;                           // Clear, the unit needs its half of the texture cache.
inline constexpr uint32_t kOverridden = 0x1F;  // What the filter override clears.
}  // namespace texture_filter

namespace texture_format {
using Always = Bit<6>;
using AnySize = Bit<7>;  // Sizes that are not powers of two.
using WidthLog2 = BitField<11, 8>;
using HeightLog2 = BitField<15, 12>;
using Bits19To16 = BitField<19, 16>;
using Unit = BitField<26, 24>;                     // The unit that samples; the texture's own word has it clear.
using Companion = Bit<27>;                         // Unit 1's whole format word while it serves unit 0.
using ShaderLookup = BitField<27, 24>;             // Under a fragment shader: the unit's lookup kind.
inline constexpr uint32_t kOverridden = 0xFFFF00;  // What the filter override clears.
}  // namespace texture_format

// The third word of a unit's first packet, while it holds the address.
namespace texture_address {
using Address = BitField<31, 5>;  // Kept in place.
using Tiling = BitField<3, 2>;
}  // namespace texture_address

// A unit's size register: its last column and row; then its pitch, in bytes less one row unit.
namespace texture_size {
using LastColumn = BitField<10, 0>;
using LastRow = BitField<26, 16>;
inline constexpr uint32_t kPitch = 0x3FE0;
inline constexpr uint32_t kPitchUnit = 32;
}  // namespace texture_size

namespace texture_lod {
using LookupKind = BitField<18, 16>;
using DepthLog2 = BitField<11, 9>;  // Of a volume, with the levels below its base and whether it has any.
using LastLevel = BitField<3, 0>;
using Mipmapped = Bit<4>;
inline constexpr uint32_t kPlane = 0, kCube = 1, kVolume = 2, kProjective = 3;
using Bias = BitField<31, 19>;
}  // namespace texture_lod

namespace unit_routing {
inline constexpr uint32_t kInitial = 0x43F;
// A surface copy's. The copy leaves AnySize clear even for a source whose sizes are not powers of two, as the
// source's format word says so itself; the resolve sets it.
inline constexpr uint32_t kSurfaceCopy = 0x100;
using AnySize = Bit<12>;  // Some unit samples a texture whose sizes are not powers of two.
// An image drawn whole, or scaled, and a bitmap: the texel is the fragment's colour, and the combiner's stages stand
// aside.
inline constexpr uint32_t kImage = 0x30A;
inline constexpr uint32_t kScaledImage = 0x32A;
inline constexpr uint32_t kBitmap = 0x33A;
}  // namespace unit_routing

namespace stage_enables {
constexpr uint32_t FirstPassBlock(uint32_t k) { return 0x1000u << k; }
}  // namespace stage_enables

// A combiner block: colour word A and B, alpha word A and B.
namespace combiner_a {
using SourceA = BitField<4, 0>;
using SourceB = BitField<9, 5>;
using SourceC = BitField<14, 10>;
using Operation = BitField<30, 28>;
// Source codes come in pairs; the odd code of a pair reads the other channel.
inline constexpr uint32_t kPrimaryColor = 4;
inline constexpr uint32_t kFirstTexture = 10;  // Unit u's texture, or register u of a shader, is 10 + 2u.
inline constexpr uint32_t kPrevious = 0x1E;    // The previous stage's result, in the environment tables.
inline constexpr uint32_t kZero = 0;           // With its complement, one.
inline constexpr uint32_t kSecondaryColor = 6;
inline constexpr uint32_t kFirstConstant = 8;    // The constant that word B names first.
inline constexpr uint32_t kSecondConstant = 26;  // And second.
// Four modifiers for each argument, from bit 16 for A, 20 for B and 24 for C.
inline constexpr uint32_t kComplement = 0x1, kBias = 0x2, kScaleByTwo = 0x4, kNegate = 0x8;
constexpr uint32_t Modifiers(uint32_t slot, uint32_t modifiers) { return modifiers << (16 + 4 * slot); }
constexpr uint32_t SourceShift(uint32_t slot) { return 5 * slot; }
inline constexpr uint32_t kSourceField = 0x1F;
enum OperationCode : uint32_t {
  kMultiplyAdd = 0,
  kConditionZero = 2,
  kLerp = 3,
  kDot3 = 4,
  kDot4 = 5,
  kCondition = 6,
  kDot2Add = 7,
};
constexpr uint32_t InEverySource(uint32_t code) {
  return SourceA::Encode(code) | SourceB::Encode(code) | SourceC::Encode(code);
}
}  // namespace combiner_a

namespace combiner_b {
using FirstConstant = BitField<3, 0>;
using SecondConstant = BitField<7, 4>;
using Scale = BitField<10, 8>;
using Saturate = Bit<12>;
using Clamp = BitField<13, 12>;
using Destination = BitField<18, 16>;  // Register r of the shader is r + 1.
using WriteDisable = BitField<22, 20>;
using DotResult = Bit<20>;  // In alpha word B: the alpha takes the paired colour dot product.
// The channel that argument A, B or C replicates: 0 none, 1 red, 2 green, 3 blue.
constexpr uint32_t Replicate(uint32_t slot, uint32_t channel) { return channel << (26 + 2 * slot); }
}  // namespace combiner_b

// A unit's auxiliary word, which routes it in the first of two passes.
namespace unit_auxiliary {
using PassThrough = Bit<0>;  // The unit passes its coordinates on instead of sampling.
using LookupKind = BitField<3, 1>;
using CoordinateSource = BitField<7, 4>;
using PassRegister = BitField<26, 24>;
inline constexpr uint32_t kProjective = 3;
}  // namespace unit_auxiliary

// A combiner block that passes the primary colour, saturated, to the output.
inline constexpr std::array<uint32_t, 4> kPassPrimaryColor{
    combiner_a::SourceC::Encode(combiner_a::kPrimaryColor),
    combiner_b::Saturate::kMask | combiner_b::Destination::Encode(1),
    combiner_a::SourceC::Encode(combiner_a::kPrimaryColor),
    combiner_b::Saturate::kMask | combiner_b::Destination::Encode(1),
};

// What a fill writes for its one draw, in place of the context's words.
namespace flat_fill {
inline constexpr uint32_t kRectangleControl = kStripOfFour;  // Of an x and a y each.
inline constexpr uint32_t kTclControl = 0x240000;
inline constexpr uint32_t kKeptTclControl = 0xFFE7FFF8;
inline constexpr uint32_t kUnitRouting = 0x300;
inline constexpr uint32_t kRasterA = 0x1E;
inline constexpr uint32_t kRasterAShading = 0xF00;
inline constexpr uint32_t kPixelControl = pixel_control::FirstStage::kMask;
// The render control of the fill: without the tests, and with the depth offset reset.
constexpr render_control::Word RenderControl(render_control::Word current) {
  return render_control::DepthOffsetReset::With(render_control::WithoutTests(current), true);
}
}  // namespace flat_fill

namespace line_stipple {
// Of kLineStipplePosition: the pattern's bit to start from, and the count of pixels already given to it.
using StartBit = BitField<3, 0>;
using StartRepeat = BitField<15, 8>;
}  // namespace line_stipple

namespace input_format {
inline constexpr uint32_t kPlain = 0x1803;
inline constexpr uint32_t kSecondary = 0x5803;
inline constexpr uint32_t kFog = 0x6000;
inline constexpr uint32_t kWindowCorner = 0x1801;  // A corner of a window rectangle: its position and colour.
}  // namespace input_format

namespace tcl_output {
// A point sprite's corners replace the unit's coordinates.
constexpr uint32_t ReplacedCoordinates(uint32_t unit) { return 1u << (8 + unit); }
}  // namespace tcl_output

namespace tcl_control {
inline constexpr uint32_t kInitial = 0x240000;
using ArrayPath = Bit<0>;
using Tessellates = Bit<1>;
// Curvetta on: the bits that stay, and those that are set.
inline constexpr uint32_t kTessellateKeep = 0xFFD7FFFF;
inline constexpr uint32_t kTessellate = 0x140002;
// And off again.
inline constexpr uint32_t kPassKeep = 0xFFE7FFFD;
inline constexpr uint32_t kPass = 0x240000;
// A resolve's, in place of the context's.
inline constexpr uint32_t kResolve = 0x270000;
}  // namespace tcl_control

namespace tcl_flush {
inline constexpr uint32_t kAll = 0x4000;
}  // namespace tcl_flush

namespace tessellation {
inline constexpr uint32_t kLevelValid = 0x100 << 2;
inline constexpr uint32_t kSecondWord = 0x550000;
using PointMode = BitField<2, 0>;
using NormalMode = BitField<6, 4>;
inline constexpr uint32_t kLinearPoints = 1, kCubicPoints = 3;
inline constexpr uint32_t kLinearNormals = 1, kQuadraticNormals = 2;
constexpr uint32_t Nibble(uint32_t n, uint32_t value) { return value << 4 * n; }
}  // namespace tessellation

namespace tcl_control_b {
inline constexpr uint32_t kNoFog = 0, kExp = 1, kExp2 = 2, kLinear = 3;
using ClippingOff = Bit<11>;  // The engine does not clip: the processor has, or the vertices lie inside.
using VertexBlend = Bit<16>;
using WeightSumUnity = Bit<17>;
using FrontIsCounterClockwise = Bit<28>;
using Culling = BitField<30, 29>;
inline constexpr uint32_t kCullFront = 1, kCullBack = 2, kCullBoth = 3;
inline constexpr uint32_t kInitial = FrontIsCounterClockwise::kMask;
}  // namespace tcl_control_b

namespace output_format {
inline constexpr uint32_t kInitial = 0x1803;
}

namespace clip_mask {
inline constexpr uint32_t kInitial = 0xFFFFFF;
}

// color_select::kRegister: two bits for each material colour of each face, 1 to take the vertex colour: the front face
// in the low byte, and within a byte emission, ambient, diffuse and specular from the lowest bits up.
namespace color_select {
inline constexpr uint32_t kAllFromVertex = 0x5555;
inline constexpr uint32_t kAmbientFromMaterial = 0xC;
enum class Face : uint32_t { kFront = 0, kBack = 1 };
enum class MaterialColor : uint32_t { kEmission = 0, kAmbient = 1, kDiffuse = 2, kSpecular = 3 };
constexpr uint32_t FromVertex(Face face, MaterialColor color) {
  return 1u << (8 * static_cast<uint32_t>(face) + 2 * static_cast<uint32_t>(color));
}
inline constexpr uint32_t kInitial = Bit16::kMask | kAllFromVertex;
}  // namespace color_select

// The routing words hold four byte-wide entries, the first in the low byte.
constexpr uint32_t RoutingWord(uint8_t first, uint8_t second, uint8_t third, uint8_t fourth) {
  return first | uint32_t{second} << 8 | uint32_t{third} << 16 | uint32_t{fourth} << 24;
}
inline constexpr std::array<uint32_t, 6> kInitialInputRouting{
    RoutingWord(10, 13, 16, 19), RoutingWord(9, 12, 15, 18), RoutingWord(8, 11, 14, 17),
    RoutingWord(0, 1, 2, 3),     RoutingWord(4, 5, 0, 0),    0,
};
inline constexpr std::array<uint32_t, 5> kInitialOutputRouting{1, 0, RoutingWord(2, 3, 0, 0), RoutingWord(6, 7, 8, 9),
                                                               RoutingWord(10, 11, 0, 0)};

namespace light_control {
inline constexpr uint32_t kPlainBoth = 3;
inline constexpr uint32_t kUnlit = 0x1F140;
inline constexpr uint32_t kUnlitFixed = 0x7140;
}  // namespace light_control

// kTclLightFlags: a 16-bit word for each light, two to a register.
namespace light_flags {
inline constexpr uint16_t kOn = 0x1;
inline constexpr uint16_t kAmbient = 0x2;
inline constexpr uint16_t kSpecular = 0x4;
inline constexpr uint16_t kLocal = 0x8;
inline constexpr uint16_t kSpot = 0x10;
inline constexpr uint16_t kRangeAttenuation = 0x40;
inline constexpr uint16_t kConstantAttenuation = 0x80;
}  // namespace light_flags

// The word after light_control::kRegister: the engine's light slots 2 to 9, a nibble each, in order; unlit with a
// fogged secondary colour, slot 4 serves the fog instead.
namespace light_slots {
inline constexpr uint32_t kInOrder = 0x98765432;
inline constexpr uint32_t kFoggedSecondary = 0x98763432;
}  // namespace light_slots

namespace scissor_point {
using X = BitField<10, 0>;
using Y = BitField<26, 16>;
// The bits above each corner's, which a box that the processor clips for keeps, and the corner one past the start.
inline constexpr uint32_t kHighBits = BitField<15, 11>::kMask | BitField<31, 27>::kMask;
inline constexpr uint32_t kPastEnd = X::Encode(1) | Y::Encode(1);
}  // namespace scissor_point

// kColorAddress: the low bits stay as the context set them.
inline constexpr uint32_t kColorAddressKeptBits = 0xF;
// kColorMask of a colour buffer of 16-bit pixels: the mask of one pixel, repeated for both of a word.
inline constexpr uint32_t kColorMaskBothHalves = 0x00010001;
// The tile status pattern of a cleared depth buffer: a nibble for each tile.
inline constexpr uint32_t kAllTilesCleared = 0x11111111;
// The most words that a kRecordedPackets write runs.
inline constexpr uint32_t kLongestRecordedRun = 0x7FFFFF;

// Fields of the packed vertex-array format words: two to a word.
namespace array_field {
using Format = BitField<3, 0>;
using Attribute = BitField<12, 8>;
using Last = Bit<13>;
using Signed = Bit<14>;
using Normalise = Bit<15>;
inline constexpr uint32_t kFieldBits = 16;
}  // namespace array_field

// The bits of the three dirty words.
namespace dirty0 {
inline constexpr uint32_t kScissor = 0x2;
inline constexpr uint32_t kLogicOp = 0x4;
inline constexpr uint32_t kStencil = 0x8;
inline constexpr uint32_t kColorMask = 0x10;
inline constexpr uint32_t kPolygonOffset = 0x20;
inline constexpr uint32_t kSurfaces = 0x40;
inline constexpr uint32_t kViewport = 0x80;
inline constexpr uint32_t kPolygonStipple = 0x100;
inline constexpr uint32_t kLineStipple = 0x200;
inline constexpr uint32_t kLineWidth = 0x400;
inline constexpr uint32_t kStageWord = 0x800;
inline constexpr uint32_t kBumpEnvironment = 0x1000;
inline constexpr uint32_t kTextureState = 0x2000;
inline constexpr uint32_t kOutputFormat = 0x4000;
inline constexpr uint32_t kPointRaster = 0x8000;
inline constexpr uint32_t kTclControlB = 0x10000;
inline constexpr uint32_t kRasterB = 0x20000;
inline constexpr uint32_t kRasterA = 0x40000;
inline constexpr uint32_t kStageEnables = 0x80000;
inline constexpr uint32_t kInputFormat = 0x100000;
inline constexpr uint32_t kInputCoordinates = 0x200000;
inline constexpr uint32_t kBlend = 0x800000;
inline constexpr uint32_t kUnitRouting = 0x1000000;
inline constexpr uint32_t kTclOutputControl = 0x2000000;

inline constexpr uint32_t kFirstCommon = kScissor | kStencil | kColorMask | kPolygonOffset | kViewport;
inline constexpr uint32_t kSecondCommon =
    kLogicOp | kPolygonStipple | kLineStipple | kLineWidth | kBumpEnvironment | kPointRaster;
}  // namespace dirty0

namespace dirty1 {
constexpr uint32_t Unit(uint32_t unit) { return 1u << unit; }
constexpr uint32_t Combiner(uint32_t block) { return 1u << (8 + block); }
constexpr uint32_t CubeFaces(uint32_t unit) { return 1u << (24 + unit); }
inline constexpr uint32_t kLaterGroups = 0x3FFCFC3C;  // Units 2-5, blocks 2-7 and 10-15, every unit's cube faces.
}  // namespace dirty1

namespace dirty2 {
constexpr uint32_t Auxiliary(uint32_t unit) { return 1u << unit; }
constexpr uint32_t EnvironmentColor(uint32_t unit) { return 1u << (8 + unit); }
inline constexpr uint32_t kFirstConstant = 1u << 14;  // 0xBBE; the next bit is 0xBBF.
constexpr uint32_t Size(uint32_t unit) { return 1u << (16 + unit); }
inline constexpr uint32_t kLaterGroups = 0x3CFC3F;  // Units 2-5's colours, sizes, the constants, every auxiliary.
}  // namespace dirty2

}  // namespace zrv::gl::g2
