/*
 * Turns a pixel's column and row into a byte offset from the start of its surface, for plain rows,
 * micro tiles and macro tiles. Each calculation goes through Offset, which picks Macro or Unmacro
 * by the macro bit; both assemble the result from bit fields and keep no state. TiledOffset takes
 * its pitch in pixels, while the functions given a Surface convert its byte pitch first.
 * PlaceFunctionOf chooses a template instance whose flags and pixel size are constants, so that
 * repeated lookups need not test them again.
 */
#include "platform/adapter/engine/g3/tiling.h"

#include <bit>

namespace sim::g3 {
namespace {

uint32_t Bit(uint32_t value, int n) { return value >> n & 1; }
uint32_t Pair(uint32_t high, uint32_t low) { return high << 1 | low; }

// Within 32-byte units, a row of them after another; the unit's index goes above bit 5.
[[gnu::always_inline]] inline uint32_t Unmacro(uint32_t b, uint32_t p, uint32_t flags, uint32_t x, uint32_t y) {
  uint32_t low = 0, unit = 0;
  // The shifts count whole micro tiles along the pitch, so a pitch that is no multiple of the
  // tile's width loses its remainder and rows of tiles overlap. The masks keep 12 bits of x and y
  // and 14 of the pitch: column 4096 lands where column 0 does.
  if (flags & Surface::kMicroTiled) {
    switch (b) {
      case 1: low = (y & 3) << 3 | (x & 7), unit = (y >> 2 & 0x3FF) * (p >> 3 & 0x7FF) + (x >> 3 & 0x1FF); break;
      case 2: low = (y & 1) << 4 | (x & 7) << 1, unit = (y >> 1 & 0x7FF) * (p >> 3 & 0x7FF) + (x >> 3 & 0x1FF); break;
      // With a pitch of 64, pixel (5, 3) has low = 16 + 4 = 20 and unit = 1 * 16 + 1 = 17, which
      // gives byte 17 * 32 + 20 = 564.
      case 4: low = (y & 1) << 4 | (x & 3) << 2, unit = (y >> 1 & 0x7FF) * (p >> 2 & 0xFFF) + (x >> 2 & 0x3FF); break;
      default:
        low = ((y & 1) << 1 | (x & 1)) << 3, unit = (y >> 1 & 0x7FF) * (p >> 1 & 0x1FFF) + (x >> 1 & 0x7FF);
        break;
    }
  } else if (flags & Surface::kSquareMicroTiled) {
    // The pixel size plays no part here: 4 x 4 pixels of two bytes fill the unit.
    low = (y & 3) << 3 | (x & 3) << 1, unit = (y >> 2 & 0x3FF) * (p >> 2 & 0xFFF) + (x >> 2 & 0x3FF);
  } else {
    return (y * p + x) * b;
  }
  return low | unit << 5;
}

[[gnu::always_inline]] inline uint32_t Macro(uint32_t b, uint32_t p, uint32_t flags, uint32_t x, uint32_t y) {
  // Bit n of each mix joins bit n of one coordinate with the same or the next higher bits of the
  // other: bit 2 of f is bit 2 of y against bit 4 of x.
  const uint32_t f = y ^ (x >> 2), g = x ^ y, i = y ^ (x >> 1), m = x ^ (y >> 1);
  uint32_t l = 0, o = 0, bank = 0, channel = 0, tile = 0;
  if (flags & Surface::kMicroTiled) {
    switch (b) {
      case 1:
        l = (y & 3) << 3 | (x & 7), o = Pair(Bit(y, 2), Bit(x, 3));
        bank = Pair(Bit(f, 3), Bit(g, 4)), channel = Pair(Bit(f, 4), Bit(g, 5));
        tile = (y >> 5 & 0x7F) * (p >> 6 & 0xFF) + (x >> 6 & 0x3F);
        break;
      case 2:
        l = (y & 1) << 4 | (x & 7) << 1, o = Pair(Bit(y, 1), Bit(x, 3));
        bank = Pair(Bit(y, 2) ^ Bit(x, 5), Bit(i, 3)), channel = Pair(Bit(y, 3) ^ Bit(x, 6), Bit(i, 4));
        tile = (y >> 4 & 0xFF) * (p >> 6 & 0xFF) + (x >> 6 & 0x3F);
        break;
      case 4:
        l = (y & 1) << 4 | (x & 3) << 2, o = Pair(Bit(y, 1), Bit(x, 2));
        bank = Pair(Bit(f, 2), Bit(g, 3)), channel = Pair(Bit(f, 3), Bit(g, 4));
        tile = (y >> 4 & 0xFF) * (p >> 5 & 0x1FF) + (x >> 5 & 0x7F);
        break;
      default:
        l = ((y & 1) << 1 | (x & 1)) << 3, o = Pair(Bit(y, 1), Bit(x, 1));
        bank = Pair(Bit(i, 2), Bit(m, 2)), channel = Pair(Bit(i, 3), Bit(m, 3));
        tile = (y >> 4 & 0xFF) * (p >> 4 & 0x3FF) + (x >> 4 & 0xFF);
        break;
    }
  } else if (flags & Surface::kSquareMicroTiled) {
    l = (y & 3) << 3 | (x & 3) << 1, o = Pair(Bit(y, 2), Bit(x, 2));
    bank = Pair(Bit(i, 3), Bit(m, 3)), channel = Pair(Bit(i, 4), Bit(m, 4));
    tile = (y >> 5 & 0x7F) * (p >> 5 & 0x1FF) + (x >> 5 & 0x7F);
  } else {
    const uint32_t r = y >> 3 & 0x1FF;
    switch (b) {
      case 1:
        l = x & 0x1F, o = Pair(Bit(y, 0), Bit(x, 5));
        bank = Pair(Bit(y, 1) ^ Bit(x, 7), Bit(y, 2) ^ Bit(x, 6));
        channel = Pair(Bit(y, 2) ^ Bit(x, 8), Bit(y, 3) ^ Bit(x, 7));
        tile = r * (p >> 8 & 0x3F) + (x >> 8 & 0xF);
        break;
      case 2:
        l = (x & 0xF) << 1, o = Pair(Bit(y, 0), Bit(x, 4));
        bank = Pair(Bit(y, 1) ^ Bit(x, 6), Bit(y, 2) ^ Bit(x, 5));
        channel = Pair(Bit(y, 2) ^ Bit(x, 7), Bit(y, 3) ^ Bit(x, 6));
        tile = r * (p >> 7 & 0x7F) + (x >> 7 & 0x1F);
        break;
      case 4:
        l = (x & 7) << 2, o = Pair(Bit(y, 0), Bit(x, 3));
        // Bit 6 of x and bit 3 of y lie outside the 64 x 8 tile, so they only permute the places
        // within it, and no two of its pixels collide. Pixel (64, 0) starts tile 1 but has channel
        // 2, hence byte 2048 + 1024 = 3072.
        bank = Pair(Bit(y, 1) ^ Bit(x, 5), Bit(f, 2)), channel = Pair(Bit(y, 2) ^ Bit(x, 6), Bit(f, 3));
        tile = r * (p >> 6 & 0xFF) + (x >> 6 & 0x3F);
        break;
      case 8:
        l = (x & 3) << 3, o = Pair(Bit(y, 0), Bit(x, 2));
        bank = Pair(Bit(y, 1) ^ Bit(x, 4), Bit(i, 2)), channel = Pair(Bit(y, 2) ^ Bit(x, 5), Bit(i, 3));
        tile = r * (p >> 5 & 0x1FF) + (x >> 5 & 0x7F);
        break;
      default:
        l = (x & 1) << 4, o = Pair(Bit(y, 0), Bit(x, 1));
        bank = Pair(Bit(f, 1), Bit(g, 2)), channel = Pair(Bit(f, 2), Bit(g, 3));
        tile = r * (p >> 4 & 0x3FF) + (x >> 4 & 0xFF);
        break;
    }
  }
  // The fields must not overlap: five bits of l, two each of o, bank and channel, then the tile's
  // index in steps of 2048 bytes.
  return l | o << 5 | bank << 7 | channel << 9 | tile << 11;
}

// Inlined where a place is taken: each bilinear sample of a tiled texture takes four.
[[gnu::always_inline]] inline uint32_t Offset(uint32_t bytesPerPixel, uint32_t pitchPixels, uint32_t flags, uint32_t x,
                                              uint32_t y) {
  if (flags & Surface::kMacroTiled) return Macro(bytesPerPixel, pitchPixels, flags, x, y);
  return Unmacro(bytesPerPixel, pitchPixels, flags, x, y);
}

}  // namespace

uint32_t TiledOffset(uint32_t bytesPerPixel, uint32_t pitchPixels, uint32_t flags, uint32_t x, uint32_t y) {
  return Offset(bytesPerPixel, pitchPixels, flags, x, y);
}

uint32_t PlaceOf(const Surface& surface, uint32_t x, uint32_t y) {
  // A pixel size of zero counts as one byte.
  const uint32_t bytes = surface.bytesPerPixel == 0 ? 1 : surface.bytesPerPixel;
  return Offset(bytes, PitchInPixels(surface.pitch, bytes), surface.tiling, x, y);
}

namespace {

// PlaceOf with the tiling and the size known, so that only the steps of that tiling remain.
template <uint32_t kFlags, uint32_t kBytes>
uint32_t PlaceAs(const Surface& surface, uint32_t x, uint32_t y) {
  // The shift divides only because kBytes is a power of two: 256 bytes at four a pixel are 64
  // pixels. The surface's own tiling and size are not read, so they must match the instance.
  return Offset(kBytes, surface.pitch >> std::countr_zero(kBytes), kFlags, x, y);
}

template <uint32_t kBytes>
Surface::PixelPlace PlaceOfSize(uint32_t flags) {
  constexpr uint32_t kMacro = Surface::kMacroTiled, kMicro = Surface::kMicroTiled, kSquare = Surface::kSquareMicroTiled;
  // Offset reads the micro bit before the square one, and no other.
  switch (flags & (kMacro | kMicro | kSquare)) {
    case 0: return PlaceAs<0, kBytes>;
    case kMacro: return PlaceAs<kMacro, kBytes>;
    case kMicro:
    case kMicro | kSquare: return PlaceAs<kMicro, kBytes>;
    case kMacro | kMicro:
    case kMacro | kMicro | kSquare: return PlaceAs<kMacro | kMicro, kBytes>;
    case kSquare: return PlaceAs<kSquare, kBytes>;
    // Only macro with square is left once the mask has dropped other bits.
    default: return PlaceAs<kMacro | kSquare, kBytes>;
  }
}

}  // namespace

Surface::PixelPlace PlaceFunctionOf(uint32_t flags, uint32_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: return PlaceOfSize<1>(flags);
    case 2: return PlaceOfSize<2>(flags);
    case 4: return PlaceOfSize<4>(flags);
    case 8: return PlaceOfSize<8>(flags);
    case 16: return PlaceOfSize<16>(flags);
    // PlaceOf reads the tiling from the surface it is given, not from `flags`, so the two must
    // agree.
    default: return PlaceOf;
  }
}

}  // namespace sim::g3
