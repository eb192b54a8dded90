// The third generation's 3D registers as the card reads them, by dword index, with their fields.
#pragma once

#include <cstdint>

#include "platform/adapter/word_fields.h"

namespace sim::g3 {

namespace reg {
// The vertex engine.
inline constexpr uint32_t kEngineControl = 0x820;      // Vertex slots 3-0, controllers 7-4.
inline constexpr uint32_t kPrimitiveStart = 0x821;     // The primitive code in 3-0; register vertices follow.
inline constexpr uint32_t kOutputFormat = 0x824;       // Position 0, colours 1-4, point size 16.
inline constexpr uint32_t kOutputCoordinates = 0x825;  // Three bits for each unit: how many components it makes.
inline constexpr uint32_t kViewportControl = 0x82C;    // Scale and offset of x 1-0, y 3-2, z 5-4.
inline constexpr uint32_t kStreamFormat = 0x830;       // The stream list of the stream draw, by a register packet.
inline constexpr uint32_t kStreamControl = 0x854;      // Two halves a word: format, input, the last mark.
inline constexpr uint32_t kPointSprite = 0x887;        // The sprite mode in 15-14; clip plane i enabled by bit i.
inline constexpr uint32_t kStreamSwizzle = 0x878;      // Two halves a word: x, y, z, w selects and a write mask.
inline constexpr uint32_t kVectorAddress = 0x880;      // Instruction k at k, constant j at 512 + j.
inline constexpr uint32_t kVectorData = 0x882;         // Four words a vector, the address moving on.
inline constexpr uint32_t kCodeControl = 0x8B4;        // First 9-0, position final 19-10, last 29-20.
inline constexpr uint32_t kConstantControl = 0x8B5;    // The first constant in byte 0, their count in byte 2.
inline constexpr uint32_t kPrimitiveEnd = 0x92B;

// The attributes that a register vertex latches, and the positions that complete one.
inline constexpr uint32_t kNormal = 0x8C4;
inline constexpr uint32_t kSecondaryColour = 0x8CC;
inline constexpr uint32_t kTexCoord0 = 0x8E8;
inline constexpr uint32_t kEdgeFlag = 0x917;  // Bit 0: the edge that the next vertex starts is a boundary.
inline constexpr uint32_t kColour = 0x918;
inline constexpr uint32_t kPackedSecondaryColour = 0x91D;
inline constexpr uint32_t kPackedColour = 0x927;
inline constexpr uint32_t kPosition2 = 0x924;
inline constexpr uint32_t kPosition3 = 0x928;
inline constexpr uint32_t kPosition4 = 0x8C0;

// The viewport: x scale, x offset, y scale, y offset, z scale, z offset.
inline constexpr uint32_t kViewport = 0x766;

// The rasteriser and the per-fragment stage.
inline constexpr uint32_t kInterpolation = 0x109E;  // Two bits an attribute: 1 flat, 2 smooth.
inline constexpr uint32_t kPointHalfSize = 0x1087;  // Half the height 15-0, half the width 31-16, in sub-pixels.
inline constexpr uint32_t kLine = 0x108D;           // Half the width in sub-pixels 15-0, the kind 17-16.
// The coordinates that the rasteriser makes for a pattern: two bits a unit from bit 16, 1 for s and t, 2 for s, t
// and a layer; the pattern's scales across points (s, t) and lines, and its rate along lines (per sub-pixel, with
// the restart of the line's pattern in 1-0: at each segment 1, at each draw 2).
inline constexpr uint32_t kPatternUnits = 0x1002;
inline constexpr uint32_t kPointPatternScaleS = 0x1082;
inline constexpr uint32_t kPointPatternScaleT = 0x1083;
inline constexpr uint32_t kLinePattern = 0x108E;
inline constexpr uint32_t kLinePatternScale = 0x109A;
inline constexpr uint32_t kRasterEnables = 0x1007;  // Bit 4: a fragment the pattern leaves uncovered is dropped.
inline constexpr uint32_t kPolygonMode = 0x10A2;
inline constexpr uint32_t kOffsetScaleFront = 0x10A9;
inline constexpr uint32_t kOffsetBiasFront = 0x10AA;
inline constexpr uint32_t kOffsetEnables = 0x10AD;
inline constexpr uint32_t kCull = 0x10AE;  // Cull front 0, cull back 1, front is counter-clockwise 2.
inline constexpr uint32_t kDepthScale = 0x10B0;
inline constexpr uint32_t kCounterSelect = 0x10B2;  // A bit for each pixel counter.
inline constexpr uint32_t kRasterCount = 0x10C0;    // Coordinate components 6-0, colours 10-7.
inline constexpr uint32_t kRasterInstructions = 0x10C1;
inline constexpr uint32_t kInterpolators = 0x10C4;      // Eight: first component 5-0, selects 24-13.
inline constexpr uint32_t kRasterInstruction = 0x10CC;  // Sixteen.
inline constexpr uint32_t kClipRectangles = 0x10EC;     // Four slots of two corner words.
inline constexpr uint32_t kClipRule = 0x10F4;           // Bit n: draw where the slots in n hold the pixel.
inline constexpr uint32_t kScissorStart = 0x10F8;       // x 12-0, y 25-13, biased.
inline constexpr uint32_t kScissorEnd = 0x10F9;
inline constexpr uint32_t kTextureSlots = 0x1041;    // A bit for each slot that a unit samples through.
inline constexpr uint32_t kTextureFilter = 0x1100;   // Each of these sixteen, a slot; the unit in 31-28.
inline constexpr uint32_t kTextureFilter2 = 0x1110;  // The level-of-detail bias in 12-3, in 32nds.
inline constexpr uint32_t kTextureSize = 0x1120;
inline constexpr uint32_t kTextureFormat = 0x1130;
inline constexpr uint32_t kTexturePitch = 0x1140;
inline constexpr uint32_t kTextureOffset = 0x1150;  // The address, macro tiles 2, micro 3, square micro 4.
inline constexpr uint32_t kTextureBorder = 0x1170;
inline constexpr uint32_t kShaderConfig = 0x1180;  // Nodes less one 2-0.
inline constexpr uint32_t kShaderCodeOffset = 0x1182;
inline constexpr uint32_t kShaderNodes = 0x1184;  // Four; the last node run is the fourth.
inline constexpr uint32_t kTextureInstructions = 0x1188;
inline constexpr uint32_t kShaderOutputFormats = 0x11A9;
inline constexpr uint32_t kRgbAddresses = 0x11B0;
inline constexpr uint32_t kAlphaAddresses = 0x11F0;
inline constexpr uint32_t kRgbInstructions = 0x1230;
inline constexpr uint32_t kAlphaInstructions = 0x1270;
inline constexpr uint32_t kFog = 0x12F0;              // Enable 0, function 2-1.
inline constexpr uint32_t kFogFactor = 0x12F1;        // 1 - f in ten bits, for vertices that carry no fog value.
inline constexpr uint32_t kFogColour = 0x12F2;        // Red, green, blue: ten bits each in three registers.
inline constexpr uint32_t kFogFirst = 0x10A6;         // A float: the fog function's constant term.
inline constexpr uint32_t kFogSecond = 0x10A5;        // A float: its factor of the fog coordinate.
inline constexpr uint32_t kAlphaTest = 0x12F5;        // Reference 7-0, function 10-8, enable 11.
inline constexpr uint32_t kShaderConstants = 0x1300;  // Four 24-bit floats each.
inline constexpr uint32_t kColourControl = 0x1380;    // Buffers written less one 6-5.
inline constexpr uint32_t kBlend = 0x1381;            // Enable 0, equation 14-12, factors 21-16 and 29-24.
inline constexpr uint32_t kAlphaBlend = 0x1382;
inline constexpr uint32_t kColourMask = 0x1383;           // Blue 0, green 1, red 2, alpha 3.
inline constexpr uint32_t kSampleClearColour = 0x1385;    // ARGB8888: what a sample clear fills with.
inline constexpr uint32_t kLogicOp = 0x1386;              // Enable 2, code 11-8.
inline constexpr uint32_t kColourAddress = 0x138A;        // Four buffers.
inline constexpr uint32_t kColourPitch = 0x138E;          // Pitch 13-1, tiling 17-16 and 18, format 24-21.
inline constexpr uint32_t kDepthStencilControl = 0x13C0;  // Stencil 0, depth 1, depth writes 2.
inline constexpr uint32_t kDepthStencilFunctions = 0x13C1;
inline constexpr uint32_t kStencil = 0x13C2;      // Reference 7-0, value mask 15-8, write mask 23-16.
inline constexpr uint32_t kDepthFormat = 0x13C4;  // 0 for 16 bits, 2 for 24 bits with stencil.
inline constexpr uint32_t kDepthAddress = 0x13C8;
inline constexpr uint32_t kDepthPitch = 0x13C9;       // Pitch 13-2, tiled 16, tiling kind 17 or 18.
inline constexpr uint32_t kDepthClearValue = 0x13CA;  // What the tiles that a flag clear marked read as.
inline constexpr uint32_t kCountersRestart = 0x13D6;
inline constexpr uint32_t kCounterStore = 0x13D7;   // Stores the counters that 0x10B2 selects at the address written.
inline constexpr uint32_t kConfiguration = 0x1006;  // The number of pixel pipes less one, 3-1.
}  // namespace reg

// Where the guard band puts the screen's origin in the scissor's and the clip rectangles' fields.
inline constexpr int32_t kGuardBias = 1440;
// Sub-pixels to a pixel in the point sizes, with the drawable grid of 12.
inline constexpr float kSubPixels = 12;

}  // namespace sim::g3
