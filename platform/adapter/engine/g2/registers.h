// The second generation's 3D registers as the card reads them, by dword index, with their fields.
#pragma once

#include <cstdint>

#include "platform/adapter/engine/pixel_registers.h"
#include "platform/adapter/word_fields.h"

namespace sim::g2 {

namespace reg {
using namespace pixel_regs::reg;
// 0x706 (kFog) also holds the source of the fog factor in 27-24.
inline constexpr uint32_t kPixelControl = 0x70E;
inline constexpr uint32_t kRenderControl = 0x70F;
inline constexpr uint32_t kRasterA = 0x713;
inline constexpr uint32_t kRasterB = 0x714;
// A write starts the line stipple's pattern again from its first bit.
inline constexpr uint32_t kLineStipplePosition = 0x735;
inline constexpr uint32_t kPointRaster = 0x992;  // Sixteenths of a point's size in 15-0.
inline constexpr uint32_t kAlphaBlend = 0xC87;   // The alpha's equation and factors.

// The vertex engine.
inline constexpr uint32_t kEngineControl = 0x820;
inline constexpr uint32_t kInputFormat = 0x822;
inline constexpr uint32_t kOutputRouting = 0x894;     // Which of a vertex program's outputs reach the rasteriser.
inline constexpr uint32_t kInputCoordinates = 0x823;  // Three bits for each unit: where its coordinates come from.
inline constexpr uint32_t kUnitRouting = 0x82C;
inline constexpr uint32_t kColourSources = 0x860;
inline constexpr uint32_t kLightControl = 0x89A;
inline constexpr uint32_t kLightFlags = 0x89C;  // Sixteen bits for each light, light 0 lowest.
inline constexpr uint32_t kOutputControl = 0x8B0;
inline constexpr uint32_t kPointOutputs = 0x8B1;  // Bit 16 clear: a program gives each point its size.
// The material of the front face and, sixteen registers on, of the back face: emission, ambient, diffuse and
// specular, four words each.
inline constexpr uint32_t kFrontMaterial = 0x8C8;
inline constexpr uint32_t kBackMaterial = 0x8D8;
inline constexpr uint32_t kFrontShininess = 0x902;
inline constexpr uint32_t kBackShininess = 0x903;
}  // namespace reg

namespace material {
inline constexpr uint32_t kEmission = 0, kAmbient = 4, kDiffuse = 8, kSpecular = 12;
}

// Which source gives a fragment its fog factor.
namespace fog_source {
inline constexpr uint32_t kFromDepth = 0x6;   // The engine's eye distance, by the fog function of its output control.
inline constexpr uint32_t kFromVertex = 0x8;  // The fog factor that each vertex brings.
// While a program runs that writes no fog output: its fog value is 0, which goes through the fog function.
inline constexpr uint32_t kUnwrittenByProgram = 0x2;
}  // namespace fog_source

namespace pixel_control {
using namespace pixel_regs::pixel_enables;
inline constexpr int kFirstUnit = 4;  // Units 0 to 5.
inline constexpr int kUnits = 6;
}  // namespace pixel_control

namespace render_control {
using namespace pixel_regs::colour_control;
inline constexpr int kSeparateAlpha = 16;  // The alpha takes the equation and factors of its own register.
}  // namespace render_control

namespace depth_control {
using namespace pixel_regs::depth_control;
inline constexpr int kStencilDepthPassLow = 20;
inline constexpr int kStencilDepthFailLow = 24;
}  // namespace depth_control
namespace raster_a = pixel_regs::set_up;

namespace raster_b = pixel_regs::stipple_enables;  // The first generation has these in its enable word.

// The vertex engine's control: with bit 0x14 set it runs a program of its own.
namespace engine_control {
inline constexpr uint32_t kProgram = 0x14;
inline constexpr uint32_t kTessellates = 0x2;
}  // namespace engine_control

// Under the bitmap's routing a window rectangle's pixels are those of the stipple pattern, whatever 0x714 says.
namespace unit_routing {
inline constexpr int kSamplesAnySize = 12;  // A unit samples a texture of any size, which is addressed in texels.
inline constexpr uint32_t kBitmap = 0x33A;
// Under the routings of pixel images, a window rectangle's colour is unit 0's texel as it is: the stages do not run.
inline constexpr uint32_t kImage = 0x30A;
inline constexpr uint32_t kScaledImage = 0x32A;
}  // namespace unit_routing
constexpr bool IsImageRouting(uint32_t routing) {
  return routing == unit_routing::kImage || routing == unit_routing::kScaledImage;
}
namespace point_outputs {
inline constexpr int kStateSize = 16;
}
namespace point_raster {
inline constexpr int kMaximumLow = 16, kMaximumHigh = 31;  // In sixteenths, as the size.
}
namespace output_control {
inline constexpr int kFirstClipPlane = 0;  // Bits 5-0: the user's planes that the engine clips by.
inline constexpr int kFogLow = 8, kFogHigh = 9;
inline constexpr int kClippingOff = 11;
}  // namespace output_control

namespace light_control {
inline constexpr int kLighting = 0;
inline constexpr int kObjectSpace = 1;  // Lights at infinity, and the viewer, are given in object space.
inline constexpr int kLocalViewer = 2;
inline constexpr int kNormalize = 3;
inline constexpr int kRescale = 4;
inline constexpr int kSingleColour = 6;  // Specular light goes into the primary colour.
inline constexpr int kTwoSided = 10;
}  // namespace light_control

namespace light_flags {
inline constexpr int kOn = 0;
inline constexpr int kLocal = 3;
inline constexpr int kSpot = 4;
inline constexpr int kRangeAttenuation = 6;
inline constexpr int kConstantAttenuation = 7;
}  // namespace light_flags

// The coordinates that the vertex engine hands unit u come from the unit's own set when its field says so.
namespace input_coordinates {
inline constexpr uint32_t kFromOwnSet = 4;
}

// The vertex engine's vector and scalar memory in fixed-function mode.
namespace tcl_memory {
// Matrices of four vectors, sent row by row: the combined modelview and projection, the modelview, the normal
// matrix (three rows) and the texture matrix of unit 0.
inline constexpr uint32_t kCombined = 0x00;
inline constexpr uint32_t kModelview = 0x04;
inline constexpr uint32_t kNormal = 0x08;
inline constexpr uint32_t kTexture0 = 0x0C;
inline constexpr uint32_t kLightAmbient = 40;  // + light
inline constexpr uint32_t kLightDiffuse = 48;
inline constexpr uint32_t kLightSpecular = 56;
inline constexpr uint32_t kLightPlace = 64;  // Position of a local light, direction of one at infinity.
inline constexpr uint32_t kLightAxis = 72;   // Negated spot direction of a local light, half-angle vector otherwise.
inline constexpr uint32_t kLightAttenuation = 80;  // Quadratic, linear, constant.
inline constexpr uint32_t kSceneAmbient = 0x5C;
inline constexpr uint32_t kFogVector = 0x5D;   // {0, first, second, 0}.
inline constexpr uint32_t kEyeVector = 0x5E;   // Its fourth word rescales normals.
inline constexpr uint32_t kClipPlanes = 0x60;  // Six user planes in eye space, + plane.
inline constexpr uint32_t kSpotCosine = 16;    // Scalars, + light.
inline constexpr uint32_t kSpotExponent = 24;
}  // namespace tcl_memory

}  // namespace sim::g2
