// How a stored texel turns into a colour, and the fetch procedures that every layout gets from that.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "common/numeric.h"
#include "opengl/state/texture_object.h"
#include "opengl/texture/span/half_float.h"
#include "opengl/texture/texel/s3tc.h"

namespace zrv::gl::texel {

using Class = TextureFormatClass;

enum class Half : uint16_t {};

inline float ToFloat(uint8_t value) { return value * (1.0f / UINT8_MAX); }
inline float ToFloat(uint16_t value) { return value * (1.0f / UINT16_MAX); }
inline float ToFloat(float value) { return value; }
inline float ToFloat(Half half) { return HalfToFloat(static_cast<uint16_t>(half)); }

// A base format's texel as RGBA: luminance and intensity, which are in red, spread to the colour; a class without
// colour reads as black and one without alpha as opaque, in every sampling.
template <Class kClass>
Color Spread(const Color& c) {
  switch (kClass) {
    case Class::kAlpha: return {0.0f, 0.0f, 0.0f, c[kAlpha]};
    case Class::kRgb: return {c[kRed], c[kGreen], c[kBlue], 1.0f};
    case Class::kLuminance: return {c[kRed], c[kRed], c[kRed], 1.0f};
    case Class::kLuminanceAlpha: return {c[kRed], c[kRed], c[kRed], c[kAlpha]};
    case Class::kIntensity: return {c[kRed], c[kRed], c[kRed], c[kRed]};
    default: return c;
  }
}

template <typename Texel>
Texel LoadTexel(const TextureLevel& level, int r, int t, int s) {
  const size_t index = size_t{1} * r * level.texelCount2D + t * level.width + s;
  return LoadUnaligned<Texel>(level.image + index * sizeof(Texel));
}

enum class Order { kRedFirst, kBlueFirst };

// A layout has a class, and a Load that takes indices from the first stored texel.

// One element for each component. RGB texels are padded to four.
template <typename Element, Class kFormatClass, Order kOrder = Order::kRedFirst>
struct Elements {
  static constexpr Class kClass = kFormatClass;
  static constexpr size_t kCount = kClass == Class::kRgb || kClass == Class::kRgba ? 4
                                   : kClass == Class::kLuminanceAlpha              ? 2
                                                                                   : 1;

  static Color Load(const TextureLevel& level, int r, int t, int s) {
    const auto stored = LoadTexel<std::array<Element, kCount>>(level, r, t, s);
    if constexpr (kCount == 4) {
      constexpr size_t kRedAt = kOrder == Order::kRedFirst ? 0 : 2;
      return Spread<kClass>(
          {ToFloat(stored[kRedAt]), ToFloat(stored[1]), ToFloat(stored[2 - kRedAt]), ToFloat(stored[3])});
    } else {
      return Spread<kClass>({ToFloat(stored.front()), 0.0f, 0.0f, ToFloat(stored.back())});
    }
  }
};

// The fields of one word, blue in its lowest bits.
template <typename Word, unsigned kAlphaBits, unsigned kRedBits, unsigned kGreenBits, unsigned kBlueBits>
struct Packed {
  static constexpr Class kClass = kAlphaBits ? Class::kRgba : Class::kRgb;
  static constexpr std::array<uint32_t, 4> kMax{LowBits(kRedBits), LowBits(kGreenBits), LowBits(kBlueBits),
                                                LowBits(kAlphaBits)};

  static std::array<uint32_t, 4> Fields(uint32_t word) {
    return {word >> (kGreenBits + kBlueBits) & kMax[kRed], word >> kBlueBits & kMax[kGreen], word & kMax[kBlue],
            word >> (kRedBits + kGreenBits + kBlueBits) & kMax[kAlpha]};
  }

  static Color Load(const TextureLevel& level, int r, int t, int s) {
    const auto fields = Fields(LoadTexel<Word>(level, r, t, s));
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < (kAlphaBits ? 4 : 3); ++i) color[i] = fields[i] * (1.0f / kMax[i]);
    return color;
  }
};

using Rgb565 = Packed<uint16_t, 0, 5, 6, 5>;
using Argb4444 = Packed<uint16_t, 4, 4, 4, 4>;
using Argb1555 = Packed<uint16_t, 1, 5, 5, 5>;
using A2Rgb10 = Packed<uint32_t, 2, 10, 10, 10>;

template <TexelFormatCode kCode, auto kFetch>
struct Blocks {
  static constexpr Class kClass = Class::kRgba;

  static Color Load(const TextureLevel& level, int r, int t, int s) {
    Color color;
    kFetch(s, t, level.width, level.image + r * BlockImageBytes(kCode, level.width, level.height), color);
    return color;
  }
};

// The pixel path packs a depth of 1.0 into 32 bits as this, below the largest word, so that is what reads as 1.0.
inline constexpr double kFullDepth32 = 4294964992.0;

// A depth, in every channel. The sampler compares it or spreads it as the texture's depth mode says.
template <typename Word>
struct Depths {
  static constexpr Class kClass = Class::kIntensity;
  static constexpr double kFull = sizeof(Word) == sizeof(uint32_t) ? kFullDepth32 : std::numeric_limits<Word>::max();

  static Color Load(const TextureLevel& level, int r, int t, int s) {
    const Word word = LoadTexel<Word>(level, r, t, s);
    const auto depth = static_cast<float>(std::min(word * (1.0 / kFull), 1.0));
    return {depth, depth, depth, depth};
  }
};

// Two signed offsets, du in red and dv in green, each of them -1 at its most negative.
struct SignedPairs {
  static constexpr Class kClass = Class::kRgba;

  static float Offset(int8_t value) { return std::max(value * (1.0f / INT8_MAX), -1.0f); }

  static Color Load(const TextureLevel& level, int r, int t, int s) {
    const auto [du, dv] = LoadTexel<std::array<int8_t, 2>>(level, r, t, s);
    return {Offset(du), Offset(dv), 0.0f, 1.0f};
  }
};

inline bool IsInside(int index, int size) { return static_cast<unsigned>(index) < static_cast<unsigned>(size); }

template <typename Layout>
Color LoadOrBorder(const TextureLevel& level, const TextureObject& texture, int r, int t, int s) {
  const bool inside = IsInside(s, level.innerWidth) && IsInside(t, level.innerHeight) && IsInside(r, level.innerDepth);
  return inside ? Layout::Load(level, r, t, s) : Spread<Layout::kClass>(texture.borderColor);
}

template <typename Layout, bool kVolume, bool kBordered>
void FetchTexel(const TextureLevel& level, const TextureObject& texture, int r, int t, int s, Color& texel) {
  texel = kBordered ? Layout::Load(level, kVolume ? r + 1 : 0, t + 1, s + 1)
                    : LoadOrBorder<Layout>(level, texture, kVolume ? r : 0, t, s);
}

template <typename Layout>
void BlendFootprints(const TextureLevel& level, const TextureObject& texture,
                     std::span<const BilinearFootprint> footprints, Color* texels) {
  for (const auto& [s, t] : footprints) {
    const Color lowerLeft = LoadOrBorder<Layout>(level, texture, 0, t.first, s.first);
    const Color lowerRight = LoadOrBorder<Layout>(level, texture, 0, t.first, s.second);
    const Color upperLeft = LoadOrBorder<Layout>(level, texture, 0, t.second, s.first);
    const Color upperRight = LoadOrBorder<Layout>(level, texture, 0, t.second, s.second);
    const float left = 1.0f - s.weight;
    const float lower = 1.0f - t.weight;
    Color blend;
    for (size_t i = 0; i < blend.size(); ++i) {
      blend[i] = left * lower * lowerLeft[i] + s.weight * lower * lowerRight[i] + left * t.weight * upperLeft[i] +
                 s.weight * t.weight * upperRight[i];
    }
    *texels++ = blend;
  }
}

}  // namespace zrv::gl::texel
