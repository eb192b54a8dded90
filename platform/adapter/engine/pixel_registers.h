// The 3D registers that the first two generations share, by dword index, with their fields: the colour and depth
// targets, the per-fragment tests, the rasteriser's set-up, stipples, scissors and the window clip. Each generation's
// own header adds what it alone has.
#pragma once

#include <cstdint>

namespace sim::pixel_regs {

namespace reg {
inline constexpr uint32_t kAlphaTest = 0x705;    // Reference 7-0 in 256ths, comparison 10-8.
inline constexpr uint32_t kFog = 0x706;          // The fog colour in 23-0, red highest.
inline constexpr uint32_t kSolidColour = 0x707;  // Alpha, red, green, blue from the top byte down.
inline constexpr uint32_t kBlend = 0x708;        // Source factor 21-16, target factor 29-24.
inline constexpr uint32_t kDepthAddress = 0x709;
inline constexpr uint32_t kDepthPitch = 0x70A;  // Pixels in 12-3, tiling 17-16.
inline constexpr uint32_t kDepthControl = 0x70B;
inline constexpr uint32_t kColourAddress = 0x710;
inline constexpr uint32_t kScissorEnd = 0x711;  // Inclusive; x 10-0, y 26-16.
inline constexpr uint32_t kColourPitch = 0x712;
inline constexpr uint32_t kStippleAlignment = 0x731;  // x 4-0, y 12-8.
inline constexpr uint32_t kStipplePattern = 0x733;    // 32 rows through one port, the top one first.
inline constexpr uint32_t kLineStipple = 0x734;       // Pattern 15-0, repeat 23-16, restart at each line 29.
// The ring runs a window's buffer once for each of its visible rectangles, clipped to it: corner, then size less one,
// x in bits 13-0 and y in bits 29-16; bit 28 of the control turns the clip on.
inline constexpr uint32_t kWindowClip = 0x736;
inline constexpr uint32_t kDepthOffset = 0x758;  // x 11-0, y 27-16, both negative.
inline constexpr uint32_t kStencil = 0x75F;      // Reference 7-0, value mask 23-16, write mask 31-24.
inline constexpr uint32_t kLogicOp = 0x760;      // Code 11-8.
inline constexpr uint32_t kPlaneMask = 0x761;
inline constexpr uint32_t kViewport = 0x766;  // x scale, x offset, y scale, y offset, z scale, z offset.
inline constexpr uint32_t kOffsetFactor = 0x76C;
inline constexpr uint32_t kOffsetUnits = 0x76D;
inline constexpr uint32_t kLineWidth = 0x76E;  // Sixteenths in 9-0.
inline constexpr uint32_t kScissorStart = 0x9B0;
inline constexpr uint32_t kWindowClipControl = 0x9BC;
inline constexpr int kClipToWindowRectangle = 28;
inline constexpr uint32_t kPassedPixels = 0xCA4;
}  // namespace reg

// The words that the generations name after what else they hold share these fields: the enables at 0x70E, the colour
// control at 0x70F and the set-up at 0x713.
namespace pixel_enables {
inline constexpr int kColourSum = 21;
inline constexpr int kFog = 22;
inline constexpr int kAlphaTest = 23;
inline constexpr int kSmoothLines = 24;
inline constexpr int kSmoothPolygons = 25;
}  // namespace pixel_enables

// The stipples' and the scissor's enables, in 0x70E on the first generation and 0x714 on the second.
namespace stipple_enables {
inline constexpr int kPolygonStipple = 0;
inline constexpr int kScissor = 1;
inline constexpr int kLineStipple = 2;
}  // namespace stipple_enables

namespace colour_control {
inline constexpr int kBlend = 0;
inline constexpr int kPlaneMask = 1;
inline constexpr int kLogicOp = 6;
inline constexpr int kStencil = 7;
inline constexpr int kDepth = 8;
inline constexpr int kPrivateDepth = 9;  // The depth buffer starts at the window's corner (kDepthOffset).
}  // namespace colour_control

// The stencil's operations where the depth test fails and where it passes are three bits each at 22-20 and 26-24, in
// an order that each generation gives.
namespace depth_control {
inline constexpr int kFormatLow = 0;  // Four bits: 0 16-bit depth, 2 24-bit depth and 8-bit stencil, 4 32-bit depth.
inline constexpr int kFunctionLow = 4;
inline constexpr int kStencilFunctionLow = 12;
inline constexpr int kStencilFailLow = 16;
inline constexpr int kWrite = 30;
}  // namespace depth_control

namespace set_up {
inline constexpr int kFrontIsClockwise = 0;
inline constexpr uint32_t kSmoothShading = 0x2A00;
inline constexpr int kFirstOffset = 16;  // Points, lines, filled triangles.
inline constexpr int kWideLines = 20;
}  // namespace set_up

}  // namespace sim::pixel_regs
