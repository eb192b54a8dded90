// The registers and fields of the texture units, the combiners and the bump unit, as the card reads them.
#pragma once

#include <cstdint>

namespace sim::texture {

inline constexpr uint32_t kUnits = 3;

inline constexpr uint32_t Bits(uint32_t word, uint32_t high, uint32_t low) {
  return word >> low & ((2u << (high - low)) - 1);
}
inline constexpr bool Bit(uint32_t word, uint32_t bit) { return (word >> bit & 1) != 0; }

namespace enables {
inline constexpr uint32_t kRegister = 0x70E;
inline constexpr uint32_t kUnitOn = 4;         // And the next two bits, for units 1 and 2.
inline constexpr uint32_t kUnitCombines = 12;  // And the next two.
inline constexpr uint32_t kBump = 26;
inline constexpr uint32_t kBumpTargetHigh = 28, kBumpTargetLow = 27;
inline constexpr uint32_t kVolumeOnUnit0 = 29;  // Unit 2's block holds its depth.
}  // namespace enables

namespace unit_modes {
inline constexpr uint32_t kRegister = 0x714;
inline constexpr uint32_t kRectangle = 8;  // And the next two bits, for units 1 and 2.
}  // namespace unit_modes

// Six words for each unit.
namespace unit_block {
inline constexpr uint32_t kFirst = 0x715;
inline constexpr uint32_t kWords = 6;
inline constexpr uint32_t kFilter = 0, kFormat = 1, kAddress = 2, kColourCombine = 3, kAlphaCombine = 4, kFactor = 5;
}  // namespace unit_block

namespace filter {
inline constexpr uint32_t kMagnifyLinear = 0;
inline constexpr uint32_t kMinifyHigh = 4, kMinifyLow = 1;
inline constexpr uint32_t kAnisotropyHigh = 7, kAnisotropyLow = 5;
inline constexpr uint32_t kLodBiasHigh = 15, kLodBiasLow = 8;  // Signed, 127 for a whole level.
inline constexpr uint32_t kTopLevelHigh = 19, kTopLevelLow = 16;
inline constexpr uint32_t kWrapSHigh = 25, kWrapSLow = 23;
inline constexpr uint32_t kWrapTHigh = 29, kWrapTLow = 27;
inline constexpr uint32_t kBorderColour = 31;  // Otherwise the border is transparent black.
}  // namespace filter

namespace format {
inline constexpr uint32_t kCodeHigh = 4, kCodeLow = 0;
inline constexpr uint32_t kRectangle = 7;
inline constexpr uint32_t kWidthLog2High = 11, kWidthLog2Low = 8;  // The depth's, in the block of a volume's depth.
inline constexpr uint32_t kHeightLog2High = 15, kHeightLog2Low = 12;
inline constexpr uint32_t kCoordinateSetHigh = 25, kCoordinateSetLow = 24;
inline constexpr uint32_t kCubeMap = 30;
}  // namespace format

namespace address {
inline constexpr uint32_t kAddressMask = ~0x1Fu;
inline constexpr uint32_t kTileModeHigh = 4, kTileModeLow = 3;  // 1 micro-tiled.
inline constexpr uint32_t kMacroTiled = 2;
}  // namespace address

// The colour word; the alpha word has 4-bit argument fields at 0, 4 and 8 and bit 12.
namespace combine {
inline constexpr uint32_t kColourArgumentBits = 5, kAlphaArgumentBits = 4;
inline constexpr uint32_t kComplementA = 15;  // B and C follow.
inline constexpr uint32_t kOperationHigh = 20, kOperationLow = 18;
inline constexpr uint32_t kScaleHigh = 22, kScaleLow = 21;
inline constexpr uint32_t kTargetHigh = 26, kTargetLow = 24;
inline constexpr uint32_t kDotIntoAlpha = 12;  // Alpha word only.
}  // namespace combine

inline constexpr uint32_t kRectangleSize = 0x741;                      // Two words a unit: size, then pitch.
inline constexpr uint32_t kCubeFaceSize = 0x749;                       // One word a unit.
inline constexpr uint32_t kBorderColours = 0x750;                      // One word a unit.
inline constexpr uint32_t kCubeFaces[kUnits] = {0x774, 0x780, 0x785};  // The first five faces; the sixth is the unit's.
inline constexpr uint32_t kCubeFacesInBlock = 5;
inline constexpr uint32_t kBumpMatrix = 0x756;  // Two words: the rows of the matrix.
inline constexpr uint32_t kFastTrilinear = 0xB59;
inline constexpr uint32_t kFastTrilinearMask = 0x1F;

namespace cube_face_size {
inline constexpr uint32_t kWidthLog2High = 3, kWidthLog2Low = 0;
inline constexpr uint32_t kHeightLog2High = 7, kHeightLog2Low = 4;
}  // namespace cube_face_size

// A pair of the bump matrix: two numbers that share an exponent.
namespace bump_pair {
inline constexpr uint32_t kExponentHigh = 31, kExponentLow = 27;  // Two's complement.
inline constexpr uint32_t kFirstNegative = 26;
inline constexpr uint32_t kFirstHigh = 25, kFirstLow = 16;
inline constexpr uint32_t kSecondNegative = 10;
inline constexpr uint32_t kSecondHigh = 9, kSecondLow = 0;
}  // namespace bump_pair

namespace rectangle {
inline constexpr uint32_t kWidthHigh = 10, kHeightHigh = 26, kHeightLow = 16;  // Less one.
inline constexpr uint32_t kPitchHigh = 13, kPitchLow = 5;                      // Fetches of a row after the first.
}  // namespace rectangle

}  // namespace sim::texture
