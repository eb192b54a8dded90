// The registers of the first generation's 3D pipeline and their fields.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl {
// hardware_code_types.h
enum class CompareCode : uint32_t;
enum class StencilOpCode : uint32_t;
enum class BlendFactorCode : uint32_t;
enum SurfaceFormat : uint32_t;  // Named in surface_format.h.
}  // namespace zrv::gl

namespace zrv::gl::g1 {

inline constexpr uint32_t kTextureUnits = 3;
inline constexpr uint32_t kVolumeDepthUnit = 2;  // A 3D texture on unit 0 takes this unit for its third dimension.

inline constexpr Register kFogColor{0x706};    // R8 G8 B8
inline constexpr Register kSolidColor{0x707};  // A8 R8 G8 B8, of a primitive without shading.
inline constexpr Register kDepthAddress{0x709};
inline constexpr Register kDepthLayout{0x70A};
inline constexpr Register kDepthClearValue{0x70C};
inline constexpr Register kDepthTileStatus{0x70D};
inline constexpr Register kColorAddress{0x710};
inline constexpr Register kScissorLast{0x711};  // A ScissorPoint; the last pixel inside.
inline constexpr Register kColorLayout{0x712};
inline constexpr Register kStippleControl{0x731};  // Two words.
inline constexpr Register kStipplePattern{0x733};  // A port.
inline constexpr Register kLineStipplePosition{0x735};
inline constexpr Register kBumpMatrix{0x756};         // Two words.
inline constexpr Register kDepthWindowOffset{0x758};  // From a screen-sized colour buffer to a private depth buffer.
inline constexpr Register kPlaneMask{0x761};
inline constexpr Register kViewport{0x766};
inline constexpr Register kPolygonOffset{0x76C};  // The factor, then the units.
inline constexpr Register kScissorFirst{0x9B0};
inline constexpr Register kWindowClipControl{0x9BC};
inline constexpr Register kFastTrilinear{0xB59};
inline constexpr Register kCompressedDepthClearValue{0xC8C};  // And the tile status word behind it.

inline constexpr Register kReg09A5{0x9A5};
inline constexpr Register kReg0C94{0xC94};
inline constexpr Register kReg0C98{0xC98};

namespace alpha_test {
inline constexpr Register kRegister{0x705};
using Reference = BitField<7, 0>;
using Function = BitField<10, 8, CompareCode>;
}  // namespace alpha_test

namespace blend_control {
inline constexpr Register kRegister{0x708};
using Equation = BitField<13, 12>;  // 0 adds.
using SourceFactor = BitField<21, 16, BlendFactorCode>;
using DestinationFactor = BitField<29, 24, BlendFactorCode>;
}  // namespace blend_control

enum class DepthFormat : uint32_t { k16Bit = 0, k24Bit = 2, k32Bit = 4 };

constexpr DepthFormat DepthFormatOf(int32_t bits) {
  return bits == 24 ? DepthFormat::k24Bit : bits == 32 ? DepthFormat::k32Bit : DepthFormat::k16Bit;
}

namespace depth_control {
inline constexpr Register kRegister{0x70B};
using Format = BitField<3, 0, DepthFormat>;
using DepthFunction = BitField<6, 4, CompareCode>;
using StencilFunction = BitField<14, 12, CompareCode>;
using StencilFailOp = BitField<18, 16, StencilOpCode>;
using DepthFailOp = BitField<22, 20, StencilOpCode>;
using DepthPassOp = BitField<26, 24, StencilOpCode>;
using Compress = Bit<28>;
using ForceWriteBack = Bit<29>;
using DepthWrite = Bit<30>;
using Decompress = Bit<31>;
}  // namespace depth_control

namespace enables {
inline constexpr Register kRegister{0x70E};
using PolygonStipple = Bit<0>;
using Scissor = Bit<1>;
using LineStipple = Bit<2>;
using Samplers = BitField<6, 4>;  // These two have a bit for each unit.
using Combiners = BitField<14, 12>;
using ColorSum = Bit<21>;
using Fog = Bit<22>;
using AlphaTest = Bit<23>;
using SmoothLines = Bit<24>;
using SmoothPolygons = Bit<25>;
using Bump = Bit<26>;
using BumpTarget = BitField<28, 27>;
using VolumeTexture = Bit<29>;

constexpr uint32_t Sampler(uint32_t unit) { return Samplers::Encode(1u << unit); }
constexpr uint32_t Combiner(uint32_t unit) { return Combiners::Encode(1u << unit); }
}  // namespace enables

namespace color_control {
inline constexpr Register kRegister{0x70F};
using Blend = Bit<0>;
using PlaneMask = Bit<1>;
using Round = Bit<2>;
using Dither = Bit<4>;
using DitherRestart = Bit<5>;
using LogicOp = Bit<6>;
using StencilTest = Bit<7>;
using DepthTest = Bit<8>;
using OffsetDepth = Bit<9>;  // kDepthWindowOffset applies.
using Format = BitField<13, 10, SurfaceFormat>;
using NarrowColor = Bit<15>;  // 16 bits or fewer.
}  // namespace color_control

enum class Shading : uint32_t { kSolid = 0, kFlat = 0x15, kSmooth = 0x2A };

namespace setup_control {
inline constexpr Register kRegister{0x713};
using FrontWinding = Bit<0>;
using BackFaces = BitField<2, 1>;  // kDrawn, or 0 to cull.
using FrontFaces = BitField<4, 3>;
using ProvokingVertex = BitField<7, 6>;
using Shade = BitField<13, 8, Shading>;
using ColorShade = BitField<11, 8>;  // The part of Shade that is for the primary colour; 0 takes kSolidColor.
using OffsetPoints = Bit<16>;
using OffsetLines = Bit<17>;
using OffsetFill = Bit<18>;
using WideLines = Bit<20>;
using ViewportTransform = BitField<25, 24>;

inline constexpr uint32_t kDrawn = 3;
inline constexpr uint32_t kFirstVertex = 0;  // Of ProvokingVertex.
inline constexpr uint32_t kLastVertex = 3;
inline constexpr uint32_t kBothFaces = BackFaces::kMask | FrontFaces::kMask;
inline constexpr uint32_t kAnyOffset = OffsetPoints::kMask | OffsetLines::kMask | OffsetFill::kMask;
inline constexpr uint32_t kInitialFineSubPixels = 0x1B0080C0;
inline constexpr uint32_t kInitialCoarseSubPixels = 0x9B0080C0;
inline constexpr uint32_t kScreenSpace = 0x1800001E;  // Both faces, unshaded, without the viewport transform.
}  // namespace setup_control

namespace coordinate_mode {
inline constexpr Register kRegister{0x714};
using Projected = BitField<1, 0>;    // x and y, and z, are not to be divided by w.
using Rectangles = BitField<10, 8>;  // A bit for each unit whose coordinates count texels.
using ReciprocalOfW = Bit<16>;       // The engine takes it; otherwise the vertex brings it.
using Affine = Bit<21>;              // For texture coordinates that the driver has made up in window space.

inline constexpr uint32_t kInitial = 0x04010000;
inline constexpr uint32_t kScreenSpace = 0x20001;
}  // namespace coordinate_mode

namespace line_stipple {
inline constexpr Register kRegister{0x734};
using Pattern = BitField<15, 0>;
using Factor = BitField<23, 16>;
using Start = BitField<28, 24>;
using AutoReset = Bit<29>;
// Of kLineStipplePosition.
using Bit = BitField<3, 0>;
using Repeat = BitField<15, 8>;
}  // namespace line_stipple

namespace stencil_values {
inline constexpr Register kRegister{0x75F};
using Reference = BitField<7, 0>;
using ValueMask = BitField<23, 16>;
using WriteMask = BitField<31, 24>;
}  // namespace stencil_values

namespace logic_op {
inline constexpr Register kRegister{0x760};
using Code = BitField<11, 8>;
}  // namespace logic_op

namespace line_width {
inline constexpr Register kRegister{0x76E};
using Sixteenths = BitField<9, 0>;
}  // namespace line_width

struct TextureUnitRegisters {
  Register filter;  // Then format and address.
  Register address;
  Register combine;  // Colour, then alpha.
  Register factor;
  Register rectangle;  // Size, then pitch.
  Register cubeSize;
  Register cubeFaces;  // Five addresses.
  Register border;
};

inline constexpr std::array<TextureUnitRegisters, kTextureUnits> kUnitRegisters{{
    {{0x715}, {0x717}, {0x718}, {0x71A}, {0x741}, {0x749}, {0x774}, {0x750}},
    {{0x71B}, {0x71D}, {0x71E}, {0x720}, {0x743}, {0x74A}, {0x780}, {0x751}},
    {{0x721}, {0x723}, {0x724}, {0x726}, {0x745}, {0x74B}, {0x785}, {0x752}},
}};

// The words of a draw packet.

inline constexpr uint32_t kDrawHeadWords = 2;  // The vertex format and the primitive control.

namespace vertex_format {  // Also the transform engine's output format. x and y are always there.
inline constexpr uint32_t kW = 0x1;
inline constexpr uint32_t kFloatColor = 0x2;
inline constexpr uint32_t kFloatAlpha = 0x4;
inline constexpr uint32_t kPackedColor = 0x8;
inline constexpr uint32_t kFloatSecondary = 0x10;
inline constexpr uint32_t kFog = 0x20;
inline constexpr uint32_t kPackedSecondary = 0x40;
inline constexpr std::array<uint32_t, kTextureUnits> kSt{0x80, 0x100, 0x400};
inline constexpr std::array<uint32_t, kTextureUnits> kQ{0x4000, 0x200, 0x800};
using Weights = BitField<17, 15>;
inline constexpr uint32_t kNormal = 0x40000;
inline constexpr uint32_t kSecondXy = 0x08000000;  // These four are of vertex stream 1.
inline constexpr uint32_t kSecondZ = 0x10000000;
inline constexpr uint32_t kSecondW = 0x20000000;
inline constexpr uint32_t kSecondNormal = 0x40000000;
inline constexpr uint32_t kZ = 0x80000000;
}  // namespace vertex_format

enum class PrimitiveCode : uint32_t {
  kPoints = 1,
  kLines = 2,
  kLineStrip = 3,
  kTriangles = 4,
  kTriangleFan = 5,
  kTriangleStrip = 6,
  kRectangles = 8,
  kTrianglePoints = 9,
  kTriangleLines = 10,
};

enum class VertexWalk : uint32_t { kIndices = 1, kArrays = 2, kInline = 3 };

namespace primitive_control {
using Primitive = BitField<3, 0, PrimitiveCode>;
using Walk = BitField<5, 4, VertexWalk>;
using RgbaOrder = Bit<6>;
using FormatFollows = Bit<8>;
using Transform = Bit<9>;
using Count = BitField<31, 16>;

inline constexpr uint32_t kTransformed = 0x3C0;  // The bits of every draw that goes through the transform engine.

// For vertices in the packet that bypass the transform engine.
constexpr uint32_t Inline(PrimitiveCode primitive, uint32_t vertices) {
  return Primitive::Encode(primitive) | Walk::Encode(VertexWalk::kInline) | FormatFollows::kMask |
         Count::Encode(vertices);
}
}  // namespace primitive_control

// The transform and lighting engine.

namespace tcl_memory {
inline constexpr Register kVectorIndex{0x880};
inline constexpr Register kVectorData{0x881};  // A port.
inline constexpr Register kScalarIndex{0x882};
inline constexpr Register kScalarData{0x883};  // A port.
using Address = BitField<15, 0>;
using Step = BitField<23, 16>;

inline constexpr uint32_t kLightVectors = 64;  // + light; those of one light are kLightStep apart.
inline constexpr uint32_t kClipPlaneVectors = 0x74;
inline constexpr uint32_t kSceneColorVector = 0x7A;
inline constexpr uint32_t kFogVector = 0x7B;
inline constexpr uint32_t kViewerVector = 0x7C;
inline constexpr uint32_t kLightScalars = 8;  // + light
inline constexpr uint32_t kGuardBandScalars = 0x30;
inline constexpr uint32_t kLightStep = 8;

// A matrix slot is four vectors. The first three hold the texture matrices.
constexpr uint32_t CombinedSlot(uint32_t blendIndex) { return 4 + 3 * blendIndex; }
constexpr uint32_t InverseSlot(uint32_t blendIndex) { return CombinedSlot(blendIndex) + 1; }
constexpr uint32_t ModelviewSlot(uint32_t blendIndex) { return CombinedSlot(blendIndex) + 2; }
inline constexpr uint32_t kProjectionSlot = 28;
}  // namespace tcl_memory

namespace material {
inline constexpr Register kEmission{0x884};  // Four floats each.
inline constexpr Register kAmbient{0x888};
inline constexpr Register kDiffuse{0x88C};
inline constexpr Register kSpecular{0x890};
inline constexpr Register kShininess{0x894};
}  // namespace material

inline constexpr Register kTclOutputFormat{0x895};

namespace output_select {
inline constexpr Register kRegister{0x896};
using ComputeDiffuse = Bit<1>;
using ComputeSpecular = Bit<2>;
inline constexpr uint32_t kComputed = 8;  // + unit; a bare unit number passes that unit's input through.
}  // namespace output_select

// The output select and the texture control word have four bits for each unit.
constexpr void SetUnitField(uint32_t& word, uint32_t unit, uint32_t value) {
  const uint32_t shift = 16 + 4 * unit;
  word = (word & ~(0xFu << shift)) | value << shift;
}

enum class FogMode : uint32_t { kOff, kExp, kExp2, kLinear };

namespace tcl_control {
inline constexpr Register kRegister{0x899};
using ClipPlanes = BitField<7, 2>;
using Fog = BitField<9, 8, FogMode>;
using LocalViewer = Bit<11>;
using BlendPositions = Bit<16>;
using BlendNormals = Bit<17>;
using SecondStreamUnits = BitField<21, 18>;
using WeightSumUnity = Bit<22>;
using Blending = Bit<23>;
using TwoVertexUnits = Bit<24>;
using FrontIsCounterClockwise = Bit<28>;
using CullFront = Bit<29>;
using CullBack = Bit<30>;
}  // namespace tcl_control

enum class TexGenInput : uint32_t { kObject = 4, kEye = 5, kNormal = 6, kReflection = 7 };  // Below: a coordinate set.

namespace texture_control {
inline constexpr Register kRegister{0x89A};
constexpr uint32_t ApplyMatrix(uint32_t unit) { return 0x11u << unit; }
}  // namespace texture_control

// Where the lighting engine takes a material colour from.
enum class MaterialSource : uint32_t { kPremultiplied, kRegister, kVertexColor, kVertexSecondary };

namespace light_control {
inline constexpr Register kRegister{0x89B};
using Lighting = Bit<0>;
using AllDirectional = Bit<1>;
using LocalViewer = Bit<2>;
using Normalize = Bit<3>;
using RescaleNormals = Bit<4>;
using Specular = Bit<5>;
using SingleSided = Bit<6>;  // Back faces take the front faces' colours; the output format says where specular goes.
using LightAlpha = Bit<8>;
using EmissionSource = BitField<17, 16, MaterialSource>;
using AmbientSource = BitField<19, 18, MaterialSource>;
using DiffuseSource = BitField<21, 20, MaterialSource>;
using SpecularSource = BitField<23, 22, MaterialSource>;

inline constexpr uint32_t kUnlit = 0x140;
inline constexpr uint32_t kUnlitWithNormals = 0xC00140;
}  // namespace light_control

namespace light_flags {  // Sixteen bits for each light, in the four registers behind light_control.
inline constexpr uint16_t kOn = 0x1;
inline constexpr uint16_t kAmbient = 0x2;
inline constexpr uint16_t kSpecular = 0x4;
inline constexpr uint16_t kPositional = 0x8;
inline constexpr uint16_t kSpot = 0x10;
inline constexpr uint16_t kRangeAttenuation = 0x40;
inline constexpr uint16_t kConstantAttenuation = 0x80;
}  // namespace light_flags

}  // namespace zrv::gl::g1
