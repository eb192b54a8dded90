/*
 * Turns a pixel's column and row into its byte address under six layouts. The entry point picks
 * the layout from the tiling flags and the pixel size and hands the coordinates to one decoder.
 * The linear and micro decoders give the index of a 32-byte unit and the byte in it; the macro
 * decoders give the bit fields of an address inside a 2048-byte tile and the tile's index. Place
 * then adds the base and joins the pieces. No state is kept between calls.
 */
#include "opengl/layers/g3/surface/tiled_address.h"

#include <bit>

namespace zrv::gl::g3 {
namespace {

constexpr uint32_t kUnitShift = 5;    // 32-byte units.
constexpr uint32_t kMacroShift = 11;  // 2048-byte tiles.

constexpr uint32_t Bit(uint32_t value, uint32_t k) { return (value >> k) & 1; }
constexpr uint32_t Pair(uint32_t high, uint32_t low) { return high << 1 | low; }

// One 32-byte unit: the byte in it, and the unit's index.
struct Unit {
  uint32_t low;
  uint32_t index;
};

// The swizzles below are the address decoder's bit arithmetic as it stands: each mask cuts a row, a pitch in units or
// a column to the width of its field in the address.
uint32_t Shift(uint32_t bytesPerPixel) { return static_cast<uint32_t>(std::countr_zero(bytesPerPixel)); }

// Linear rows hold 32 / b pixels a unit.
Unit LinearUnit(uint32_t b, uint32_t p, uint32_t x, uint32_t y) {
  const uint32_t perUnit = 32 / b;
  const uint32_t s = Shift(perUnit);
  // The pitch counts in whole units, so a remainder below perUnit is dropped. With 4-byte pixels,
  // pitch 64, x 10 and y 3, s is 3 and a row has 8 units; the index is 3 × 8 + 1 = 25 and the byte
  // is 8, which is address 808 from base 0.
  const uint32_t rowUnits = (p >> s) & ((1u << (14 - s)) - 1);
  const uint32_t column = (x >> s) & ((1u << (12 - s)) - 1);
  return {(x & (perUnit - 1)) << Shift(b), (y & 0xFFF) * rowUnits + column};
}

// A unit covers 8 × 4, 8 × 2, 4 × 2 or 2 × 2 pixels of 1, 2, 4 or 8 bytes. The last case takes any
// other size for 8 bytes, so the entry point must keep 16-byte pixels out.
Unit MicroUnit(uint32_t b, uint32_t p, uint32_t x, uint32_t y) {
  switch (b) {
    case 1: return {((y & 3) << 3) | (x & 7), ((y >> 2) & 0x3FF) * ((p >> 3) & 0x7FF) + ((x >> 3) & 0x1FF)};
    case 2: return {((y & 1) << 4) | ((x & 7) << 1), ((y >> 1) & 0x7FF) * ((p >> 3) & 0x7FF) + ((x >> 3) & 0x1FF)};
    case 4: return {((y & 1) << 4) | ((x & 3) << 2), ((y >> 1) & 0x7FF) * ((p >> 2) & 0xFFF) + ((x >> 2) & 0x3FF)};
    default: return {(((y & 1) << 1) | (x & 1)) << 3, ((y >> 1) & 0x7FF) * ((p >> 1) & 0x1FFF) + ((x >> 1) & 0x7FF)};
  }
}

Unit SquareMicroUnit(uint32_t p, uint32_t x, uint32_t y) {
  return {((y & 3) << 3) | ((x & 3) << 1), ((y >> 2) & 0x3FF) * ((p >> 2) & 0xFFF) + ((x >> 2) & 0x3FF)};
}

// A macro tile: the byte in its unit, the unit in its 128-byte group, the bank and channel selectors and the tile.
struct Macro {
  uint32_t l, o, P, N, tile;
};

Macro MacroOfMicro(uint32_t b, uint32_t p, uint32_t x, uint32_t y) {
  const uint32_t F = y ^ (x >> 2), G = x ^ y, I = y ^ (x >> 1), M = x ^ (y >> 1);
  switch (b) {
    case 1:
      return {((y & 3) << 3) | (x & 7), Pair(Bit(y, 2), Bit(x, 3)), Pair(Bit(F, 3), Bit(G, 4)),
              Pair(Bit(F, 4), Bit(G, 5)), ((y >> 5) & 0x7F) * ((p >> 6) & 0xFF) + ((x >> 6) & 0x3F)};
    case 2:
      return {((y & 1) << 4) | ((x & 7) << 1), Pair(Bit(y, 1), Bit(x, 3)), Pair(Bit(y, 2) ^ Bit(x, 5), Bit(I, 3)),
              Pair(Bit(y, 3) ^ Bit(x, 6), Bit(I, 4)), ((y >> 4) & 0xFF) * ((p >> 6) & 0xFF) + ((x >> 6) & 0x3F)};
    case 4:
      return {((y & 1) << 4) | ((x & 3) << 2), Pair(Bit(y, 1), Bit(x, 2)), Pair(Bit(F, 2), Bit(G, 3)),
              Pair(Bit(F, 3), Bit(G, 4)), ((y >> 4) & 0xFF) * ((p >> 5) & 0x1FF) + ((x >> 5) & 0x7F)};
    default:
      return {(((y & 1) << 1) | (x & 1)) << 3, Pair(Bit(y, 1), Bit(x, 1)), Pair(Bit(I, 2), Bit(M, 2)),
              Pair(Bit(I, 3), Bit(M, 3)), ((y >> 4) & 0xFF) * ((p >> 4) & 0x3FF) + ((x >> 4) & 0xFF)};
  }
}

Macro MacroOfSquare(uint32_t p, uint32_t x, uint32_t y) {
  const uint32_t I = y ^ (x >> 1), M = x ^ (y >> 1);
  return {((y & 3) << 3) | ((x & 3) << 1), Pair(Bit(y, 2), Bit(x, 2)), Pair(Bit(I, 3), Bit(M, 3)),
          Pair(Bit(I, 4), Bit(M, 4)), ((y >> 5) & 0x7F) * ((p >> 5) & 0x1FF) + ((x >> 5) & 0x7F)};
}

// A tile here is 256 bytes wide and 8 rows high. For a 4-byte pixel at x 9, y 5 with pitch 128, l
// is 4, o is 3, P is 1, N is 2 and the tile is 0, so the address is 4 + 96 + 128 + 1024 = 1252
// from base 0.
Macro MacroOfLinear(uint32_t b, uint32_t p, uint32_t x, uint32_t y) {
  const uint32_t F = y ^ (x >> 2), G = x ^ y, I = y ^ (x >> 1);
  const uint32_t R = (y >> 3) & 0x1FF;
  switch (b) {
    case 1:
      return {x & 0x1F, Pair(Bit(y, 0), Bit(x, 5)), Pair(Bit(y, 1) ^ Bit(x, 7), Bit(y, 2) ^ Bit(x, 6)),
              Pair(Bit(y, 2) ^ Bit(x, 8), Bit(y, 3) ^ Bit(x, 7)), R * ((p >> 8) & 0x3F) + ((x >> 8) & 0xF)};
    case 2:
      return {(x & 0xF) << 1, Pair(Bit(y, 0), Bit(x, 4)), Pair(Bit(y, 1) ^ Bit(x, 6), Bit(y, 2) ^ Bit(x, 5)),
              Pair(Bit(y, 2) ^ Bit(x, 7), Bit(y, 3) ^ Bit(x, 6)), R * ((p >> 7) & 0x7F) + ((x >> 7) & 0x1F)};
    case 4:
      return {(x & 7) << 2, Pair(Bit(y, 0), Bit(x, 3)), Pair(Bit(y, 1) ^ Bit(x, 5), Bit(F, 2)),
              Pair(Bit(y, 2) ^ Bit(x, 6), Bit(F, 3)), R * ((p >> 6) & 0xFF) + ((x >> 6) & 0x3F)};
    case 8:
      return {(x & 3) << 3, Pair(Bit(y, 0), Bit(x, 2)), Pair(Bit(y, 1) ^ Bit(x, 4), Bit(I, 2)),
              Pair(Bit(y, 2) ^ Bit(x, 5), Bit(I, 3)), R * ((p >> 5) & 0x1FF) + ((x >> 5) & 0x7F)};
    default:
      return {(x & 1) << 4, Pair(Bit(y, 0), Bit(x, 1)), Pair(Bit(F, 1), Bit(G, 2)), Pair(Bit(F, 2), Bit(G, 3)),
              R * ((p >> 4) & 0x3FF) + ((x >> 4) & 0xFF)};
  }
}

uint32_t Place(uint32_t base, const Unit& unit) {
  return unit.low | ((unit.index + (base >> kUnitShift)) << kUnitShift);
}

// The fields take bits 0-4, 5-6, 7-8 and 9-10 and never overlap, so they can be joined with OR. A
// base that is not a multiple of 2048 is rounded down.
uint32_t Place(uint32_t base, const Macro& m) {
  return m.l | m.o << 5 | m.P << 7 | m.N << 9 | ((m.tile + (base >> kMacroShift)) << kMacroShift);
}

}  // namespace

uint32_t G3ComputeTiledAddress(uint32_t base, uint32_t bytesPerPixel, uint32_t pitch, uint32_t tiling, uint32_t x,
                               uint32_t y) {
  const uint32_t b = bytesPerPixel;
  const bool micro = (tiling & kG3MicroTiled) != 0 && b <= 8;
  const bool square = !micro && (tiling & kG3SquareTiled) != 0 && b == 2;
  if (tiling & kG3MacroTiled) {
    if (micro) return Place(base, MacroOfMicro(b, pitch, x, y));
    if (square) return Place(base, MacroOfSquare(pitch, x, y));
    return Place(base, MacroOfLinear(b, pitch, x, y));
  }
  if (micro) return Place(base, MicroUnit(b, pitch, x, y));
  if (square) return Place(base, SquareMicroUnit(pitch, x, y));
  return Place(base, LinearUnit(b, pitch, x, y));
}

}  // namespace zrv::gl::g3
