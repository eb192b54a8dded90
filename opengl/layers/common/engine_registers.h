// The registers outside the 3D pipeline, which the generations have in common: waits, caches, counters, the 2D engine
// and the display controllers' start addresses.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl {

// The command processor stalls until everything that the value names has happened.
namespace wait_until {
inline constexpr Register kRegister{0x5C8};
inline constexpr uint32_t kFlipTaken = 0x1;
inline constexpr uint32_t kScanLineReached = 0x4;
inline constexpr uint32_t k3dIdle = 0x8000;
inline constexpr uint32_t k2dClean = 0x10000;  // Idle, and its cache written back.
inline constexpr uint32_t k3dClean = 0x20000;
inline constexpr uint32_t kBothClean = k2dClean | k3dClean;
inline constexpr uint32_t kBothFlipsTaken = 0x40000000;
inline constexpr uint32_t kRowsInMemory = 0x200;  // What the 2D engine wrote to memory outside its surfaces.
inline constexpr uint32_t kOnSecondController = 0x80000000;
}  // namespace wait_until

namespace depth_cache {
inline constexpr Register kRegister{0xC95};
inline constexpr uint32_t kFlushAndFree = 0x5;
}  // namespace depth_cache

namespace destination_cache {
inline constexpr Register kRegister{0xC97};
inline constexpr Register kHostRegister{0xD0B};  // The same for what copies and uploads write.
inline constexpr uint32_t kFlush = 0x3;
inline constexpr uint32_t kFlushAndFree = 0xF;
}  // namespace destination_cache

// Counts the pixels that pass the depth test.
namespace pixel_counter {
inline constexpr Register kValue{0xCA4};
inline constexpr Register kWriteBack{0xCA5};  // Stores the value at this address once earlier drawing is done.
}  // namespace pixel_counter

namespace blit {
inline constexpr Register kDestination{0x501};  // The address, then the pitch.
inline constexpr Register kPackedSource{0x50A};
inline constexpr Register kPackedDestination{0x50B};
inline constexpr Register kHostRect{0x50E};  // A LowXPoint, then the size in the same form.
inline constexpr Register kFillColor{0x51F};
inline constexpr Register kSource{0x56B};  // The address, then the pitch.
inline constexpr Register kClip{0x590};    // Left, right, top, bottom.
inline constexpr Register kWriteMask{0x5B3};
inline constexpr Register kDestinationTiling{0x5C0};
inline constexpr Register kSourceTiling{0x5C1};
inline constexpr Register kHostData{0x5F0};

using Pitch = BitField<13, 0>;  // In bytes.
using Tiling = BitField<1, 0>;
}  // namespace blit

// A copy of the 2D engine given by its registers: the source point and the destination point, then the size, whose
// writing starts it.
namespace register_copy {
inline constexpr Register kPoints{0x564};  // Two words.
inline constexpr Register kSize{0x566};
}  // namespace register_copy

// A whole surface in one word.
namespace packed_surface {
inline constexpr uint32_t kAddressUnit = 1024;
inline constexpr uint32_t kPitchUnit = 64;
using Address = BitField<21, 0>;
using Pitch = BitField<29, 22>;
using MacroTiled = Bit<30>;
}  // namespace packed_surface

enum class BlitDataType : uint32_t { kNone = 0, k8Bit = 2, kArgb1555 = 3, kRgb565 = 4, k32Bit = 6, kRgb332 = 7 };

namespace blit_control {
inline constexpr Register kRegister{0x51B};
using ClipDestination = Bit<3>;
using DataType = BitField<11, 8, BlitDataType>;
using Unmasked = Bit<30>;  // The write mask does not apply.
// The rest of the word, by job.
inline constexpr uint32_t kCopy = 0x12CC30F3;
inline constexpr uint32_t kOverlayCopy = 0x1ACC10FB;
inline constexpr uint32_t kPixelCopy = 0x52CC30FB;
inline constexpr uint32_t kFill = 0x12F030DA;
inline constexpr uint32_t kUpload = 0x53CC30FF;
inline constexpr uint32_t kPixelUpload = 0x54CC30FF;
inline constexpr uint32_t kStreamRows = 0x72CC32FB;    // Rows drawn one by one from stream memory.
inline constexpr uint32_t kRowsToMemory = 0x72CC32F3;  // Rows read one by one into memory, unclipped.
// What the display driver is told of the surface that it reads for a client: a copy without the clip, of the
// surface's data type.
inline constexpr uint32_t kDriverRead = 0x52CC30F3;
}  // namespace blit_control

// A colour in one register.
namespace argb {
using Alpha = BitField<31, 24>;
using Red = BitField<23, 16>;
using Green = BitField<15, 8>;
using Blue = BitField<7, 0>;

constexpr uint32_t Pack(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
  return Alpha::Encode(alpha) | Red::Encode(red) | Green::Encode(green) | Blue::Encode(blue);
}
}  // namespace argb

// Two coordinates, or a width and a height, in one word.
template <typename XField, typename YField>
struct PointWord {
  using X = XField;
  using Y = YField;
  static constexpr uint32_t Encode(int32_t x, int32_t y) { return X::Encode(x) | Y::Encode(y); }
  static constexpr void Set(uint32_t& word, int32_t x, int32_t y) { word = Y::With(X::With(word, x), y); }
  static constexpr void Move(uint32_t& word, int32_t dx, int32_t dy) {
    Set(word, X::Get(word) + dx, Y::Get(word) + dy);
  }
};

template <unsigned kBits>
using LowXPointOf = PointWord<BitField<kBits - 1, 0, int32_t>, BitField<15 + kBits, 16, int32_t>>;

using CopyPoint = PointWord<BitField<31, 16, int32_t>, BitField<15, 0, int32_t>>;
using LowXPoint = LowXPointOf<16>;
using FillPoint = LowXPointOf<14>;
using WindowOffset = LowXPointOf<12>;
using ScissorPoint = LowXPointOf<11>;
using StippleAlignment = PointWord<BitField<4, 0, int32_t>, BitField<12, 8, int32_t>>;

// The colour and the depth buffer of the 3D pipeline, up to the second generation.
namespace render_surface {
using Address = BitField<31, 4>;  // Both are kept in place, not shifted: see Replace.
using Pitch = BitField<12, 3>;    // In pixels.
using Tiling = BitField<17, 16>;
using Swap = BitField<19, 18>;

template <typename Field>
constexpr void Replace(uint32_t& word, uint32_t value) {
  word = (word & ~Field::kMask) | (value & Field::kMask);
}

constexpr void SetAddress(uint32_t& word, uint32_t address) { Replace<Address>(word, address); }
constexpr void SetLayout(uint32_t& word, int32_t pitchPixels, uint32_t tiling) {
  Replace<Pitch>(word, pitchPixels);
  Tiling::Set(word, tiling);
}
constexpr uint32_t Layout(int32_t pitchPixels, uint32_t tiling) {
  uint32_t word = 0;
  SetLayout(word, pitchPixels, tiling);
  return word;
}
}  // namespace render_surface

namespace display_controller {
inline constexpr Register kScanLineTrigger{0x86};
using TriggerLine = BitField<31, 16>;

struct Registers {
  Register start;
  Register startControl;
};
inline constexpr Registers kFirst{{0x89}, {0x8A}};
inline constexpr Registers kSecond{{0xC9}, {0xCA}};
inline constexpr uint32_t kLatchAtRetrace = 0x80000000;
}  // namespace display_controller

}  // namespace zrv::gl
