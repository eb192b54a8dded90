// The registers of the first generation's 3D pipeline and their fields.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"
#include "opengl/layers/common/register_list.h"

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

enum class DepthFormat : uint32_t { k16Bit = 0, k24Bit = 2, k32Bit = 4 };

constexpr DepthFormat DepthFormatOf(int32_t bits) {
  return bits == 24 ? DepthFormat::k24Bit : bits == 32 ? DepthFormat::k32Bit : DepthFormat::k16Bit;
}

enum class Shading : uint32_t { kSolid = 0, kFlat = 0x15, kSmooth = 0x2A };

enum class FogMode : uint32_t { kOff, kExp, kExp2, kLinear };

// Where the lighting engine takes a material colour from.
enum class MaterialSource : uint32_t { kPremultiplied, kRegister, kVertexColor, kVertexSecondary };

// The register words and their fields, listed once in registers.inc, which the describer reads too.
#define ZRV_REGISTER_LIST "opengl/layers/g1/registers.inc"
#include "opengl/layers/common/register_definitions.inc"

// The name and the fields of a register that the list names.
RegisterText Describe(RegisterWrite write);

namespace enables {
constexpr uint32_t Sampler(uint32_t unit) { return Samplers::Encode(1u << unit); }
constexpr uint32_t Combiner(uint32_t unit) { return Combiners::Encode(1u << unit); }
}  // namespace enables

namespace setup_control {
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
inline constexpr uint32_t kInitial = 0x04010000;
inline constexpr uint32_t kScreenSpace = 0x20001;
}  // namespace coordinate_mode

namespace line_stipple {
// Of kLineStipplePosition.
using Bit = BitField<3, 0>;
using Repeat = BitField<15, 8>;
}  // namespace line_stipple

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

namespace output_select {
inline constexpr uint32_t kComputed = 8;  // + unit; a bare unit number passes that unit's input through.
}  // namespace output_select

// The output select and the texture control word have four bits for each unit.
constexpr void SetUnitField(uint32_t& word, uint32_t unit, uint32_t value) {
  const uint32_t shift = 16 + 4 * unit;
  word = (word & ~(0xFu << shift)) | value << shift;
}

enum class TexGenInput : uint32_t { kObject = 4, kEye = 5, kNormal = 6, kReflection = 7 };  // Below: a coordinate set.

namespace texture_control {
constexpr uint32_t ApplyMatrix(uint32_t unit) { return 0x11u << unit; }
}  // namespace texture_control

namespace light_control {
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
