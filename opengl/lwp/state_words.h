// The state words of a state set, by number: one list, which the library's translation and its clients' writers both
// read, so that a word cannot mean one thing to the writer and another to the reader.
#pragma once

#include <cstdint>

namespace zrv::gl {

namespace lwp_word {
inline constexpr uint32_t kVertexProgram = 0;
inline constexpr uint32_t kPixelProgram = 1;
inline constexpr uint32_t kBlendEnable = 2;
inline constexpr uint32_t kBlendSourceColor = 3;  // Then source alpha, destination colour and destination alpha.
inline constexpr uint32_t kBlendEquationColor = 7;
inline constexpr uint32_t kBlendEquationAlpha = 8;
inline constexpr uint32_t kBlendColor = 9;  // Four floats.
inline constexpr uint32_t kAlphaTestEnable = 13;
inline constexpr uint32_t kAlphaReference = 14;
inline constexpr uint32_t kAlphaFunction = 15;
inline constexpr uint32_t kRasterOperation = 17;
inline constexpr uint32_t kDepthTestEnable = 18;
inline constexpr uint32_t kDepthWriteEnable = 19;
inline constexpr uint32_t kDepthFunction = 20;
inline constexpr uint32_t kFrontOffsetEnable = 21;
inline constexpr uint32_t kFrontOffsetUnits = 22;
inline constexpr uint32_t kFrontOffsetFactor = 23;
inline constexpr uint32_t kBackOffsetEnable = 24;
inline constexpr uint32_t kBackOffsetUnits = 25;
inline constexpr uint32_t kBackOffsetFactor = 26;
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kDepthAddress = 29;
inline constexpr uint32_t kDepthFormat = 30;
inline constexpr uint32_t kWord31 = 31;
inline constexpr uint32_t kAuxDepthA = 32;
inline constexpr uint32_t kClearDepth = 33;
inline constexpr uint32_t kAuxDepthB = 34;
inline constexpr uint32_t kAuxClearDepthOn = 35;
inline constexpr uint32_t kStencilEnable = 37;
inline constexpr uint32_t kStencilFailOp = 38;
inline constexpr uint32_t kStencilDepthFailOp = 39;
inline constexpr uint32_t kStencilDepthPassOp = 40;
inline constexpr uint32_t kStencilFunction = 41;
inline constexpr uint32_t kStencilReference = 42;
inline constexpr uint32_t kStencilValueMask = 43;
inline constexpr uint32_t kStencilWriteMask = 44;
inline constexpr uint32_t kWord49 = 49;
inline constexpr uint32_t kSecondStencilReference = 50;
inline constexpr uint32_t kSecondStencilWriteMask = 52;
inline constexpr uint32_t kAuxDepthC = 53;
inline constexpr uint32_t kClearStencil = 54;
inline constexpr uint32_t kAuxClearStencilOn = 57;
inline constexpr uint32_t kScissorEnable = 59;
inline constexpr uint32_t kScissorLeft = 60;  // Then top, right + 1 and bottom + 1.
inline constexpr uint32_t kCullFront = 64;
inline constexpr uint32_t kCullBack = 65;
inline constexpr uint32_t kFrontCounterClockwise = 66;
inline constexpr uint32_t kBlitMode = 67;
inline constexpr uint32_t kPointSize = 100;
inline constexpr uint32_t kViewport = 108;    // x scale, x offset, y scale, y offset, z scale, z offset.
inline constexpr uint32_t kPipelineOn = 114;  // Six words, 1 in every set that the layer uses.
inline constexpr uint32_t kWindowCoordinatesX = 120;
inline constexpr uint32_t kWindowCoordinatesY = 121;
inline constexpr uint32_t kViewportTransform = 122;
inline constexpr uint32_t kWord124 = 124;  // Four floats.
inline constexpr uint32_t kFogEnable = 128;
inline constexpr uint32_t kFogColor = 130;    // Three floats.
inline constexpr uint32_t kFogCleared = 133;  // 0 whenever the layer enables fog.
inline constexpr uint32_t kFogMode = 137;
inline constexpr uint32_t kTextureUnits = 154;
inline constexpr uint32_t kTextureUnitWords = 33;
inline constexpr uint32_t kTextureUnitCount = 24;
inline constexpr uint32_t TextureUnit(uint32_t unit) { return kTextureUnits + kTextureUnitWords * unit; }
inline constexpr uint32_t kPolygonModeNotFill = 946;
inline constexpr uint32_t kFrontPolygonMode = 947;
inline constexpr uint32_t kBackPolygonMode = 948;
inline constexpr uint32_t kShadeModel = 949;
inline constexpr uint32_t kLineWidth = 950;
inline constexpr uint32_t kLineStippleEnable = 951;
inline constexpr uint32_t kLineStipplePattern = 952;
inline constexpr uint32_t kLineStippleFactor = 953;
inline constexpr uint32_t kWord954 = 954;
inline constexpr uint32_t kWord955 = 955;
inline constexpr uint32_t kWord957 = 957;
inline constexpr uint32_t kPolygonStippleEnable = 958;
inline constexpr uint32_t kPolygonStipple = 959;  // One word a row.
// Bit 0 goes into the fetch constant of every sampler but those that read a render surface; the layer writes 1 unless
// a setting turns it off.
inline constexpr uint32_t kWord991 = 991;
inline constexpr uint32_t kColorMask = 992;        // Red, green, blue, alpha of the first target.
inline constexpr uint32_t kSecondColorMask = 996;  // Of the second.
inline constexpr uint32_t kAuxClearColorOn = 1008;
inline constexpr uint32_t kColorTargetsTiled = 1010;
inline constexpr uint32_t kWord1011 = 1011;
inline constexpr uint32_t kWord1012 = 1012;
inline constexpr uint32_t kColorAddress = 1013;
inline constexpr uint32_t kColorFormat = 1014;
inline constexpr uint32_t kColorWord1015 = 1015;
inline constexpr uint32_t kAuxClearColor = 1016;  // Four floats.
// Each of the four colour targets has seven words, from its address and format on; a target is drawn into while its
// address is not 0.
inline constexpr uint32_t kColorTargetWords = 7;
inline constexpr uint32_t kColorTargetCount = 4;
inline constexpr uint32_t ColorTargetAddress(uint32_t t) { return kColorAddress + kColorTargetWords * t; }
inline constexpr uint32_t ColorTargetFormat(uint32_t t) { return kColorFormat + kColorTargetWords * t; }
inline constexpr uint32_t kSecondColorAddress = 1020;
inline constexpr uint32_t kSecondColorFormat = 1021;
inline constexpr uint32_t kSecondColorWord = 1022;
inline constexpr uint32_t kColorPitch = 1041;
inline constexpr uint32_t kColorHeight = 1042;
inline constexpr uint32_t kWord1043 = 1043;
inline constexpr uint32_t kAuxDepthAddress = 1044;
inline constexpr uint32_t kWord1054 = 1054;
inline constexpr uint32_t kWord1055 = 1055;
inline constexpr uint32_t kColorTargets = 1056;
inline constexpr uint32_t kStreams = 1057;
inline constexpr uint32_t kStreamWords = 10;
inline constexpr uint32_t kStreamCount = 24;
inline constexpr uint32_t Stream(uint32_t k) { return kStreams + kStreamWords * k; }
inline constexpr uint32_t kPointSmooth = 1297;
inline constexpr uint32_t kLineSmooth = 1298;
inline constexpr uint32_t kMultisampleOn = 1319;
inline constexpr uint32_t kMultisampleCount = 1320;
// A sampler whose kind word says that it reads a render surface (the drawable copy's source) takes these in place of
// its own words: the surface's samples and texture format code, which the drawable copy writes; the third of the
// multisample words, which the multisample state sets to 1 with the other two; and the word that fills the address
// field where another sampler has its next level's.
inline constexpr uint32_t kSurfaceSamples = 1321;
inline constexpr uint32_t kSurfaceFormat = 1322;
inline constexpr uint32_t kMultisampleWord1323 = 1323;
inline constexpr uint32_t kSurfaceWord1324 = 1324;
}  // namespace lwp_word

// The words of one texture unit, from its first.
namespace lwp_unit_word {
inline constexpr uint32_t kEnable = 0;
inline constexpr uint32_t kFilters = 1;  // Four words.
inline constexpr uint32_t kLevelSpan = 7;
inline constexpr uint32_t kBorderColor = 11;  // Red, green, blue, alpha.
inline constexpr uint32_t kBaseLevel = 8;
inline constexpr uint32_t kFormat = 16;
inline constexpr uint32_t kAddress = 17;
inline constexpr uint32_t kNextAddress = 18;
inline constexpr uint32_t kPitch = 19;
inline constexpr uint32_t kWidth = 20;
inline constexpr uint32_t kHeight = 21;
inline constexpr uint32_t kDimension = 22;
inline constexpr uint32_t kTiled = 23;
inline constexpr uint32_t kNonPowerOfTwo = 25;
inline constexpr uint32_t kWrap = 26;  // s, t, r.
}  // namespace lwp_unit_word

// The fields of a vertex stream, from its first word.
namespace lwp_stream_word {
inline constexpr uint32_t kEnable = 0;
inline constexpr uint32_t kAddress = 1;
inline constexpr uint32_t kOffset = 2;
inline constexpr uint32_t kStride = 3;
inline constexpr uint32_t kType = 4;
inline constexpr uint32_t kComponents = 5;
inline constexpr uint32_t kSigned = 6;
inline constexpr uint32_t kFetch = 7;
inline constexpr uint32_t kSize = 8;
// The data types of kType: floats, and integers of one, two and four bytes.
inline constexpr uint32_t kFloatType = 0x11;
inline constexpr uint32_t kByteType = 0x13;
inline constexpr uint32_t kShortType = 0x14;
inline constexpr uint32_t kIntType = 0x15;
}  // namespace lwp_stream_word

}  // namespace zrv::gl
