// The third generation's registers, each named once, with their fields: those of the context's state, submission
// and caches, the render state that the layer keeps in its shadow, and what the rectangle copies, fills and pixel
// transfers write besides; the vertex inputs lie in input_regs.h. Numbers appear here only.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl::g3 {

namespace host_cache {
inline constexpr Register kRegister{0xD0B};
inline constexpr uint32_t kFlushAll = 0xF;
}  // namespace host_cache

// Runs a buffer of packets from the ring: its address, then its length in words.
namespace indirect_buffer {
inline constexpr Register kRun{0x1CE};
}

// The ring's two progress stamps, 64 bits each, low word first: the engine stores a value written here into the
// progress record once it has come that far.
namespace progress_stamp {
inline constexpr Register kFirst{0x578};
inline constexpr Register kSecond{0x57A};
}  // namespace progress_stamp

// How the board is built: its memory layout, which tells the smaller boards from the larger, and the sample grid.
namespace board_config {
inline constexpr Register kRegister{0x1006};
using Layout = BitField<3, 1>;
using FineSampleGrid = Bit<16>;
}  // namespace board_config

namespace depth_cache {
inline constexpr Register kAddress{0x13C8};
inline constexpr Register kControl{0x13C6};
inline constexpr uint32_t kWriteBack = 1;
inline constexpr uint32_t kFlush = 3;
}  // namespace depth_cache

namespace color_cache {
inline constexpr Register kRegister{0x1393};
inline constexpr uint32_t kIdle = 0;
inline constexpr uint32_t kWriteBack = 2;
inline constexpr uint32_t kFlush = 10;
}  // namespace color_cache

// Four clip rectangles, a pair of words each, and the mask of those that apply. The corners are relative to the
// window and carry the engine's bias.
namespace clip_rects {
inline constexpr Register kFirst{0x10EC};
inline constexpr uint32_t kSlots = 4;
inline constexpr Register kMask{0x10F4};
inline constexpr uint32_t kNone = 0xFFFF;
inline constexpr uint32_t kInside = 0xFFFE;
inline constexpr uint32_t kBias = 0xB405A0;
using X = BitField<12, 0>;
using Y = BitField<25, 13>;
}  // namespace clip_rects

// The vertex engine's constant memory: an index, then its data through one port.
namespace vertex_constants {
inline constexpr Register kIndex{0x880};
inline constexpr Register kData{0x882};
inline constexpr uint32_t kFirstClipPlane = 0x400;
}  // namespace vertex_constants

// The vertex engine's program memory: the same index, its instructions through their own port.
namespace vertex_program {
inline constexpr Register kReg08A1{0x8A1};
inline constexpr Register kControl{0x8B4};  // then 0x8B5 and 0x8B6
using FirstField = BitField<19, 10>;        // 0x8B4
using LastInstruction = BitField<29, 20>;
using LowField = BitField<9, 0>;     // 0x8B4 cleared, 0x8B6 set
using LowByte = BitField<7, 0>;      // 0x8B5
using ThirdByte = BitField<23, 16>;  // 0x8B5
}  // namespace vertex_program

namespace fog {
inline constexpr Register kControl{0x12F0};
inline constexpr Register kRed{0x12F2};
inline constexpr Register kGreen{0x12F3};
inline constexpr Register kBlue{0x12F4};
inline constexpr Register kRangeFar{0x10A5};
inline constexpr Register kRangeNear{0x10A6};
inline constexpr Register kRasterEnable{0x1007};
using Enable = Bit<0>;
using StippleEmulation = Bit<4>;  // Of 0x1007: stipple drawn through the emulation unit.
using Mode = BitField<2, 1>;
// Values of Mode: the function that makes the factor from the fog coordinate (0: the factor is handed on).
inline constexpr uint32_t kFunctionLinear = 1;
inline constexpr uint32_t kFunctionExp = 2;
inline constexpr uint32_t kFunctionExp2 = 3;
}  // namespace fog

namespace blend {
inline constexpr Register kColor{0x1381};
inline constexpr Register kAlpha{0x1382};
inline constexpr Register kConstant{0x1384};
inline constexpr Register kDither{0x1394};
inline constexpr Register kLogicOp{0x1386};
using Enable = BitField<1, 0>;
using ReadsDestination = Bit<2>;
using Hint = BitField<5, 3>;
using Equation = BitField<14, 12>;
using Source = BitField<21, 16>;
using Destination = BitField<29, 24>;
using DitherPattern = BitField<3, 0>;
inline constexpr uint32_t kDitherOn = 0xA;
using LogicOpEnable = Bit<2>;
using LogicOpCode = BitField<11, 8>;
// A draw whose alpha is forced to one: the blend written when none is asked for.
inline constexpr uint32_t kForcedColorMask = 0x3C;
inline constexpr uint32_t kForcedColor = 2;
inline constexpr uint32_t kForcedAlphaKeep = 0xE0E19FFF;
inline constexpr uint32_t kForcedAlpha = 0x20211000;
inline constexpr uint32_t kColorDefault = 0x20220000;
inline constexpr uint32_t kColorInternal = 0x20200000;
}  // namespace blend

namespace alpha_test {
inline constexpr Register kRegister{0x12F5};
using Reference = BitField<7, 0>;
using Function = BitField<10, 8>;
using Enable = Bit<11>;
inline constexpr uint32_t kAlways = 7;
inline constexpr uint32_t kGreater = 4;
inline constexpr uint32_t kKillReference = 8;
using AlphaToCoverage = Bit<16>;
using SixSamples = Bit<17>;
}  // namespace alpha_test

// Depth written by the pixel shader.
namespace depth_extra {
inline constexpr Register kRegister{0x12F6};
using ShaderDepth = Bit<0>;
}  // namespace depth_extra

namespace early_depth {
inline constexpr Register kRegister{0x13C5};
using Enable = Bit<0>;
}  // namespace early_depth

// Three words whose fields overlap in place, each of a type of its own: the enables, the functions and operations, and
// the stencil values.
namespace depth_stencil {
struct ControlTag;
struct FunctionsTag;
struct ValuesTag;
using ControlWord = RegisterWord<ControlTag>;
using FunctionsWord = RegisterWord<FunctionsTag>;
using ValuesWord = RegisterWord<ValuesTag>;
inline constexpr TypedRegister<ControlTag> kControl{0x13C0};
inline constexpr TypedRegister<FunctionsTag> kFunctions{0x13C1};
inline constexpr TypedRegister<ValuesTag> kValues{0x13C2};
using StencilEnable = WordBit<ControlTag, 0>;
using DepthEnable = WordBit<ControlTag, 1>;
using DepthWrite = WordBit<ControlTag, 2>;
using DepthFunction = WordField<FunctionsTag, 2, 0>;
using FrontFunction = WordField<FunctionsTag, 5, 3>;
using FrontFail = WordField<FunctionsTag, 8, 6>;
using FrontDepthPass = WordField<FunctionsTag, 11, 9>;
using FrontDepthFail = WordField<FunctionsTag, 14, 12>;
using BackFunction = WordField<FunctionsTag, 17, 15>;
using BackFail = WordField<FunctionsTag, 20, 18>;
using BackDepthPass = WordField<FunctionsTag, 23, 21>;
using BackDepthFail = WordField<FunctionsTag, 26, 24>;
using Reference = WordField<ValuesTag, 7, 0>;
using ValueMask = WordField<ValuesTag, 15, 8>;
using WriteMask = WordField<ValuesTag, 23, 16>;
inline constexpr ControlWord kControlDefault{16};
inline constexpr ValuesWord kValuesDefault{0xFFFF00};
}  // namespace depth_stencil

// The coarse depth data: enable and direction, in both of the registers that keep them, whose words have types of
// their own. Only the compression register knows the depth buffer's tiling and compression.
namespace hier_depth {
struct RasterTag;
struct CompressionTag;
using RasterWord = RegisterWord<RasterTag>;
using CompressionWord = RegisterWord<CompressionTag>;
inline constexpr TypedRegister<RasterTag> kRaster{0x10E9};
inline constexpr TypedRegister<CompressionTag> kCompression{0x13C7};
namespace raster {
using Enable = WordBit<RasterTag, 0>;
using Greater = WordBit<RasterTag, 1>;
using Compression = WordField<RasterTag, 4, 2>;
}  // namespace raster
namespace compression {
using Enable = WordBit<CompressionTag, 0>;
using Greater = WordBit<CompressionTag, 1>;
using Tiled = WordBit<CompressionTag, 2>;
using Compressed = WordField<CompressionTag, 4, 3>;
using StencilOnly = WordBit<CompressionTag, 6>;  // The tile flags are left as they are while only stencil is written.
using Mode = WordField<CompressionTag, 4, 2>;    // Tiled and Compressed together.
}  // namespace compression
inline constexpr RasterWord kRasterDefault{28};
// In this mode a draw over the depth buffer writes the tiles it covers out whole, for the processor to read.
inline constexpr uint32_t kDecompressing = 0b011;
}  // namespace hier_depth

namespace polygon_offset {
inline constexpr Register kFrontScale{0x10A9};
inline constexpr Register kFrontBias{0x10AA};
inline constexpr Register kBackScale{0x10AB};
inline constexpr Register kBackBias{0x10AC};
inline constexpr Register kEnables{0x10AD};
using Front = Bit<0>;
using Back = Bit<1>;
using Faces = BitField<2, 0>;
}  // namespace polygon_offset

namespace polygon_mode {
inline constexpr Register kRegister{0x10A2};
using NonFill = BitField<1, 0>;
using Front = BitField<6, 4>;
using Back = BitField<9, 7>;
}  // namespace polygon_mode

// Which rasteriser outputs the vertex engine feeds; the high half holds texture-coordinate generation for primitive
// emulation, two bits a unit from bit 16.
namespace vertex_route {
inline constexpr Register kRegister{0x1002};
using High = BitField<31, 16>;
inline constexpr uint32_t kDefault = 7;
inline constexpr uint32_t kCoordinateGeneration = 0xFFFF0000;
constexpr uint32_t CoordinateShift(int32_t unit) { return 16 + 2 * static_cast<uint32_t>(unit); }
}  // namespace vertex_route

namespace point {
inline constexpr Register kSize{0x1087};
inline constexpr Register kSmoothA{0x1082};
inline constexpr Register kSmoothB{0x1083};
inline constexpr Register kClamp{0x108C};
inline constexpr Register kReg1080{0x1080};
inline constexpr Register kReg1081{0x1081};
using Low = BitField<15, 0>;
using High = BitField<31, 16>;
}  // namespace point

namespace line {
inline constexpr Register kControl{0x108D};
inline constexpr Register kStippleStep{0x108E};
using PatternRestart = BitField<1, 0>;  // Of 0x108E.
inline constexpr Register kSmooth{0x109A};
using Width = BitField<15, 0>;
using Mode = BitField<17, 16>;
inline constexpr uint32_t kMultisampled = 0b11;
inline constexpr uint32_t kAliased = 0b10;
inline constexpr uint32_t kStepKept = 0x3;
inline constexpr uint32_t kControlDefault = 0x20000;
}  // namespace line

namespace color_mask {
inline constexpr Register kRegister{0x1383};
inline constexpr Register kInterpolation{0x109E};
using Blue = Bit<0>;
using Green = Bit<1>;
using Red = Bit<2>;
using Alpha = Bit<3>;
inline constexpr uint32_t kAll = 0xF;
using InterpolationModes = BitField<15, 0>;
using InterpolationHigh = BitField<17, 16>;
inline constexpr uint32_t kSmooth = 0xAAAA;
inline constexpr uint32_t kFlatColors = 0x15;
inline constexpr uint32_t kFlatFogged = 0x80;
inline constexpr uint32_t kFlatUnfogged = 0x40;
inline constexpr uint32_t kFlatCoordinates = 0x5500;
inline constexpr uint32_t kInterpolationDefault = 0x30000;
}  // namespace color_mask

namespace surface {
// The colour control, a word of its own type: the buffers written, and how a write resolves, with each write also
// resolved into the single-sample buffer.
struct ColorControlTag;
using ColorControlWord = RegisterWord<ColorControlTag>;
inline constexpr TypedRegister<ColorControlTag> kColorControl{0x1380};
using WrittenBuffers = WordField<ColorControlTag, 6, 5>;
using ResolveMode = WordBit<ColorControlTag, 9>;
using ResolveOnWrite = WordBit<ColorControlTag, 10>;
inline constexpr Register kColorAddress{0x138A};
inline constexpr Register kColorWord{0x138E};
inline constexpr uint32_t kColorBuffers = 4;
inline constexpr Register kDepthWord{0x13C9};
inline constexpr Register kDepthClearValue{0x13CA};
inline constexpr Register kDepthAuxB{0x13CC};
inline constexpr Register kDepthAuxC{0x13CD};
inline constexpr Register kDepthAuxD{0x13D1};
inline constexpr Register kDepthAuxE{0x13D5};
inline constexpr Register kDepthFormat{0x13C4};
inline constexpr Register kDepthScale{0x10B0};
inline constexpr Register kDepthBias{0x10B1};
inline constexpr Register kSampleAddress{0x1395};
inline constexpr Register kSampleWord{0x1399};
inline constexpr Register kSampleClearColor{0x1385};
inline constexpr Register kSampleFlush{0x1392};
// Where a resolve writes the mean of each pixel's samples.
inline constexpr Register kResolveAddress{0x13A0};
inline constexpr Register kResolvePitch{0x13A1};
inline constexpr Register kDepthWindowOffset{0x13D8};
using DepthWindowX = BitField<11, 1>;  // Of kDepthWindowOffset: where the window lies in the depth buffer.
using DepthWindowY = BitField<27, 17>;
using ColorPitch = BitField<13, 1>;
using ColorTiling = BitField<17, 16>;
using ColorFormat = BitField<24, 21>;
using DepthPitch = BitField<13, 2>;
using DepthTiled = Bit<16>;
using DepthTiling2 = Bit<17>;
using DepthTiling4 = Bit<18>;
using DepthBits = BitField<3, 0>;
inline constexpr uint32_t kDepth24 = 2;
inline constexpr uint32_t kDepthScale24 = 0x4B7FFFFF;
inline constexpr uint32_t kDepthScaleDefault = 0x477FFF00;
using AuxDClear = BitField<16, 2>;
using AuxEClear = BitField<13, 4>;
}  // namespace surface

namespace cull {
inline constexpr Register kRegister{0x10AE};
using Faces = BitField<1, 0>;
using FrontCounterClockwise = Bit<2>;
}  // namespace cull

namespace multisample {
inline constexpr Register kControl{0x1008};
inline constexpr Register kPositionsA{0x1004};
inline constexpr Register kPositionsB{0x1005};
inline constexpr Register kMask{0x10FA};
inline constexpr uint32_t kFineA = 0x78888888;
inline constexpr uint32_t kFineB = 0x08888888;
inline constexpr uint32_t kCoarseA = 0x66666666;
inline constexpr uint32_t kCoarseB = 0x06666666;
inline constexpr uint32_t kAllSamples = 0xFFFFFF;
}  // namespace multisample

namespace scissor {
inline constexpr Register kFirst{0x10F8};
inline constexpr Register kLast{0x10F9};
using X = BitField<12, 0>;
using Y = BitField<25, 13>;
using Corner = BitField<25, 0>;
inline constexpr uint32_t kFineGridBias = 1088;
inline constexpr uint32_t kCoarseGridBias = 1440;
inline constexpr int32_t kWidestUnshifted = 2656;
}  // namespace scissor

namespace viewport {
inline constexpr Register kTransform{0x766};  // x scale, x offset, y scale, y offset, z scale, z offset
inline constexpr Register kXOffset{0x767};
inline constexpr Register kYOffset{0x769};
inline constexpr Register kGuardBand{0x888};
}  // namespace viewport

namespace vertex_format {
inline constexpr Register kReg0861{0x861};
inline constexpr Register kStreamLayout{0x82D};
inline constexpr Register kOutputA{0x824};
inline constexpr Register kOutputB{0x825};
inline constexpr Register kRasterInputs{0x10C0};
inline constexpr Register kInterpolatorRoutes{0x10C4};
inline constexpr uint32_t kInterpolatorRouteCount = 8;
inline constexpr Register kRouting{0x82C};
inline constexpr Register kReg0850{0x850};
using StreamCount = BitField<6, 2>;
using StreamCountLow = BitField<1, 0>;
using Floats = BitField<6, 0>;  // The two counts read as one: the floats that a vertex brings.
inline constexpr uint32_t kRoutingDefault = 1087;
// Of kRouting, the viewport transform: which of the viewport's scales and offsets a vertex's x, y and z take.
using ScaleX = Bit<0>;
using OffsetX = Bit<1>;
using ScaleY = Bit<2>;
using OffsetY = Bit<3>;
using ScaleZ = Bit<4>;
using OffsetZ = Bit<5>;
inline constexpr uint32_t kViewportTransform =
    ScaleX::kMask | OffsetX::kMask | ScaleY::kMask | OffsetY::kMask | ScaleZ::kMask | OffsetZ::kMask;
using InputsLow = BitField<6, 0>;
using InputsMid = BitField<10, 8>;
using InputsPassThrough = Bit<7>;
using Colors = BitField<4, 1>;  // Of kOutputA: the colours that the vertex stage writes.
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
inline constexpr Register kRegister{0x860};
inline constexpr uint32_t kLowHalf = 0xFFFF;
inline constexpr uint32_t kAllFromVertex = 0x5555;
inline constexpr uint32_t kFrontAmbient = 0xC;
}  // namespace color_material_select

// The clip and point-sprite control of the vertex engine: the user planes that it clips against in bits 0-5.
namespace clip_control {
inline constexpr Register kRegister{0x887};
using SpriteMode = BitField<15, 14>;
using Bypass = Bit<16>;  // What is drawn lies in the view: the engine need not clip it.
inline constexpr uint32_t kSprites = 0b10;
inline constexpr uint32_t kInternal = 0x1C000;
}  // namespace clip_control

namespace tex_env_color {
inline constexpr Register kFirst{0x1300};
inline constexpr uint32_t kWordsPerUnit = 4;
}  // namespace tex_env_color

// Each of the sixteen texture slots has a register in every one of these blocks.
namespace texture_slot {
inline constexpr Register kWord0{0x1100};
inline constexpr Register kWord1{0x1110};
inline constexpr Register kWord2{0x1120};
inline constexpr Register kWord3{0x1130};
inline constexpr Register kWord4{0x1170};
inline constexpr Register kWord5{0x1150};
inline constexpr Register kWord6{0x1160};
inline constexpr Register kEnables{0x1041};
inline constexpr Register kUnitControl{0x1040};
using Unit = BitField<31, 28>;
using LodBias = BitField<12, 3>;
using CacheBlocks = BitField<31, 27>;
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

// Registers whose purpose is not known; the layer writes the values it is given for them.
namespace misc {
inline constexpr Register kReg10A3{0x10A3};
inline constexpr Register kReg1085{0x1085};
inline constexpr Register kReg1098{0x1098};
inline constexpr Register kReg1099{0x1099};
inline constexpr Register kReg13A2{0x13A2};
inline constexpr Register kReg109D{0x109D};
inline constexpr Register kReg10A8{0x10A8};
inline constexpr Register kReg109F{0x109F};
inline constexpr Register kReg10A0{0x10A0};
inline constexpr Register kReg10EA{0x10EA};
inline constexpr Register kReg08A2{0x8A2};
inline constexpr Register kReg084E{0x84E};
inline constexpr Register kReg084D{0x84D};
inline constexpr Register kOcclusionReset{0x13D6};  // Any value starts both pixel counters from zero.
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
}  // namespace misc

// The two pixel counters, one for each pixel pipe, which count what passes the depth test.
namespace pixel_counters {
// Which counters the next store writes, summed: a bit for each pipe.
inline constexpr Register kSelect{0x10B2};
inline constexpr uint32_t kFirst = 0x1;
inline constexpr uint32_t kSecond = 0x2;
inline constexpr uint32_t kAll = 0xF;
// The engine stores the selected counters at the video-memory address written here.
inline constexpr Register kStore{0x13D7};
}  // namespace pixel_counters

// The vertex engine's input streams: a control half-word and a swizzle half-word for each, two to a register.
namespace streams {
inline constexpr Register kControl{0x854};
inline constexpr Register kSwizzle{0x878};
using Format = BitField<3, 0>;
using Source = BitField<7, 4>;
using Destination = BitField<12, 8>;
using Last = Bit<13>;
using FlagA = Bit<14>;
using FlagB = Bit<15>;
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

namespace engine_control {
inline constexpr Register kRegister{0x820};
using Slots = BitField<3, 0>;
using Controllers = BitField<7, 4>;
}  // namespace engine_control

// The setup engine's control word; the wire-frame draw changes some of its bits for its own triangles.
namespace setup_control {
inline constexpr uint32_t kWireClear = 0x362;
inline constexpr uint32_t kWireSet = 0x91;
}  // namespace setup_control

// What the rectangle copies, fills and pixel transfers alone write: the engine state of a screen-aligned textured
// rectangle, the fixed pixel shaders and the 2D engine's transfers.
namespace rectangle {

// Engine state that every rectangle sets; their roles beyond the value each copy writes are not known.

// Waits of the engine between the 2D and the 3D engines.
inline constexpr Register kEngineSync{0x05C8};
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

// The vertex layout of a rectangle: counts, formats and swizzles.
inline constexpr Register kVertexFormat1{0x0855};
inline constexpr Register kVertexSwizzle1{0x0879};

inline constexpr Register kFogFactor{0x12F1};
using FogFactorValue = BitField<9, 0>;  // Of kFogFactor: the share of the fog colour, in 1023ths.
inline constexpr uint32_t kFogFromFactor = 7;

// Clip rectangles and the scissor.
inline constexpr uint32_t kClipNone = 0xFFFFFFFF;
inline constexpr uint32_t kClipNoneLow = 0xFFFF;

inline constexpr Register kRasterXOffset{0x10A4};
inline constexpr uint32_t kWriteAllChannels = 0xF;
inline constexpr uint32_t kDepthCopyWrites = 6;
inline constexpr uint32_t kStencilWrites = 4;
inline constexpr uint32_t kCopyDepthFunction = 7;

// Multisampling.

// Destinations: four colour outputs, or the depth buffer.
inline constexpr uint32_t kColorOutputs = 4;
namespace pitch_word {
using Pitch = BitField<13, 1>;
using MacroTiled = Bit<16>;
using MicroTiled = Bit<17>;
using SquareMicroTiled = Bit<18>;
using Format = BitField<24, 21>;
}  // namespace pitch_word

// Texture units: each word of unit N lies N registers after unit 0's.
inline constexpr Register kTexturePitch{0x1140};
constexpr Register ForUnit(Register first, uint32_t unit) { return Register{first.index + unit}; }

// The pixel shader: instruction words, constants, configuration and outputs.
inline constexpr Register kRgbAddress{0x11B0};
inline constexpr Register kAlphaAddress{0x11F0};
inline constexpr Register kRgbInstruction{0x1230};
inline constexpr Register kAlphaInstruction{0x1270};
inline constexpr Register kShaderConfig{0x1180};
inline constexpr Register kShaderStart{0x1181};
inline constexpr Register kShaderCodeRange{0x1182};
inline constexpr Register kShaderNode0{0x1184};  // The four node words, the last node's in kShaderNode3.
inline constexpr Register kShaderNode2{0x1186};
inline constexpr Register kShaderNode3{0x1187};
inline constexpr Register kTextureInstruction{0x1188};
inline constexpr Register kOutputFormat{0x11A9};
inline constexpr Register kOutputControl{0x11AD};
inline constexpr Register kRasterInterpolation1{0x10C1};
inline constexpr Register kRasterInstruction{0x10CC};
using OutputIndex = BitField<30, 29>;       // Of an RGB address word.
using AlphaOutputIndex = BitField<26, 25>;  // Of an alpha address word.

// The one packet that draws: kind 3, opcode 0x35, with a control word before the vertices.
inline constexpr uint32_t kDrawPacket = 0xC0003500;
inline constexpr uint32_t kDrawCountShift = 16;
inline constexpr uint32_t kTrianglesOfSix = 0x00060034;
inline constexpr uint32_t kStripOfFour = 0x00040036;
inline constexpr uint32_t kOnePoint = 0x00010031;
constexpr uint32_t DrawPacketHeader(uint32_t dataWords) { return kDrawPacket | (dataWords - 1) << kDrawCountShift; }

}  // namespace rectangle

}  // namespace zrv::gl::g3
