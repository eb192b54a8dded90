/*
 * Turns raw texture bytes into four-channel float colours, by three routes that share one table of
 * channel values built at start-up. DecodeTexel takes any format, checks the element's length and
 * picks the format for each call. ReaderOf and BlenderOf pick it once and hand back a function for
 * a single uncompressed format, which checks no lengths. Uncompressed formats go through the one
 * Uncompressed template on every route, so the routes agree on each texel; compressed blocks are
 * decoded only by DecodeTexel, through BlockColour and InterpolatedAlpha.
 */
#include "platform/adapter/engine/texture/texels.h"

#include <algorithm>
#include <cstring>

namespace sim::texture {
namespace {

// Each value of a channel of up to eight bits as the unit scale reads it, worked out once.
struct ChannelSteps {
  // Indexed by the channel's width, then its value. Row 0 and the entries past a width's largest
  // value stay 0.
  std::array<std::array<float, 256>, 9> ofBits{};
  ChannelSteps() {
    for (uint32_t bits = 1; bits <= 8; ++bits) {
      // Dividing by the largest value makes a channel of all ones read as exactly 1: 31 / 31 for
      // five bits, 63 / 63 for six.
      const uint32_t most = (1u << bits) - 1;
      for (uint32_t value = 0; value <= most; ++value) {
        ofBits[bits][value] = static_cast<float>(value) / static_cast<float>(most);
      }
    }
  }
};
const ChannelSteps kSteps;

// `bits` must be 1 to 8, the widths the table holds. The shift binds before the mask, so
// Field(0xF800, 11, 5) looks up 31 and gives 1.
float Field(uint32_t word, uint32_t lowBit, uint32_t bits) {
  const uint32_t most = (1u << bits) - 1;
  return kSteps.ofBits[bits][word >> lowBit & most];
}

float Byte(uint8_t value) { return kSteps.ofBits[8][value]; }

// Low byte first: 0x34 then 0x12 reads as 0x1234. The caller sees to it that `at + 1` lies within
// the span.
uint32_t Word16(std::span<const uint8_t> bytes, size_t at) { return bytes[at] | uint32_t{bytes[at + 1]} << 8; }

Rgba Argb(uint32_t word) { return {Field(word, 16, 8), Field(word, 8, 8), Field(word, 0, 8), Field(word, 24, 8)}; }

Rgba Rgb565(uint32_t word) { return {Field(word, 11, 5), Field(word, 5, 6), Field(word, 0, 5), 1.0f}; }

Rgba Mix(const Rgba& a, const Rgba& b, float weightOfB) {
  Rgba mixed;
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = a[i] + (b[i] - a[i]) * weightOfB;
  return mixed;
}

// The colour half of every block: two 5-6-5 end points and sixteen 2-bit indices, a row to a byte.
// `punchThrough` lets the order of the end points choose three colours and transparent black.
Rgba BlockColour(std::span<const uint8_t> half, uint32_t x, uint32_t y, bool punchThrough) {
  const uint32_t first = Word16(half, 0);
  const uint32_t second = Word16(half, 2);
  // Column 0 has the lowest two bits of its row's byte: 0xE4 gives indices 0, 1, 2 and 3 from left
  // to right. Both x and y must be below 4.
  const uint32_t index = half[4 + y] >> 2 * x & 3;
  const Rgba a = Rgb565(first);
  const Rgba b = Rgb565(second);
  // The packed words are compared, not the colours unpacked from them, and equal words count as
  // punch-through.
  if (punchThrough && first <= second) {
    switch (index) {
      case 0: return a;
      case 1: return b;
      case 2: return Mix(a, b, 0.5f);
      default: return {0, 0, 0, 0};
    }
  }
  switch (index) {
    case 0: return a;
    case 1: return b;
    case 2: return Mix(a, b, 1.0f / 3);
    default: return Mix(a, b, 2.0f / 3);
  }
}

// Two alpha end points and sixteen 3-bit indices.
float InterpolatedAlpha(std::span<const uint8_t> half, uint32_t x, uint32_t y) {
  // The end points are a byte each; the six bytes after them hold the indices.
  const float first = half[0] / 255.0f;
  const float second = half[1] / 255.0f;
  // An index can straddle two bytes, as that of texel (2, 0) does in bits 6 to 8, so all 48 bits
  // are gathered into one integer before the shift.
  uint64_t indices = 0;
  for (size_t i = 0; i < 6; ++i) indices |= uint64_t{half[2 + i]} << 8 * i;
  const auto index = static_cast<uint32_t>(indices >> 3 * (4 * y + x) & 7);
  if (index == 0) return first;
  if (index == 1) return second;
  // A larger first byte gives six steps between the end points: with 255 and 0, index 2 is (6 * 1
  // + 1 * 0) / 7, or 6/7. Otherwise, equal bytes included, there are four steps, and indices 6 and
  // 7 stand for exactly 0 and 1.
  if (half[0] > half[1]) return ((8 - index) * first + (index - 1) * second) / 7;
  if (index == 6) return 0.0f;
  if (index == 7) return 1.0f;
  return ((6 - index) * first + (index - 1) * second) / 5;
}

// -128 / 127 falls just below -1, so the clamp makes -128 and -127 read alike.
float SignedByte(uint8_t byte) { return std::max(static_cast<int8_t>(byte) / 127.0f, -1.0f); }

uint32_t Word16At(const uint8_t* bytes) { return bytes[0] | uint32_t{bytes[1]} << 8; }

// One texel of an uncompressed format, the format known where it is read.
template <TexelCode Code>
[[gnu::always_inline]] inline Rgba Uncompressed(const uint8_t* element) {
  if constexpr (Code == TexelCode::kIntensity8) {
    const float value = Byte(element[0]);
    return {value, value, value, value};
  } else if constexpr (Code == TexelCode::kLuminanceAlpha8) {
    const float luminance = Byte(element[0]);
    return {luminance, luminance, luminance, Byte(element[1])};
  } else if constexpr (Code == TexelCode::kArgb1555) {
    const uint32_t word = Word16At(element);
    return {Field(word, 10, 5), Field(word, 5, 5), Field(word, 0, 5), Field(word, 15, 1)};
  } else if constexpr (Code == TexelCode::kRgb565) {
    return Rgb565(Word16At(element));
  } else if constexpr (Code == TexelCode::kArgb4444) {
    const uint32_t word = Word16At(element);
    return {Field(word, 8, 4), Field(word, 4, 4), Field(word, 0, 4), Field(word, 12, 4)};
  } else if constexpr (Code == TexelCode::kArgb8888) {
    // The word's bytes from the lowest: blue, green, red, alpha.
    return {Byte(element[2]), Byte(element[1]), Byte(element[0]), Byte(element[3])};
  } else if constexpr (Code == TexelCode::kAbgr8888) {
    return {Byte(element[0]), Byte(element[1]), Byte(element[2]), Byte(element[3])};
  } else if constexpr (Code == TexelCode::kRgba8888) {
    return {Byte(element[3]), Byte(element[2]), Byte(element[1]), Byte(element[0])};
  } else {
    // Instantiating the template for a block format, or for a new code without a branch above,
    // stops the build here.
    static_assert(Code == TexelCode::kSignedPair);
    return {SignedByte(element[0]), SignedByte(element[1]), 0.0f, 1.0f};
  }
}

}  // namespace

std::optional<TexelCode> TexelCodeOf(uint32_t code) {
  // The enumeration has a fixed underlying type, so casting an unlisted number is well defined;
  // code 2, for one, matches no case and falls through to none.
  switch (TexelCode{code}) {
    case TexelCode::kIntensity8:
    case TexelCode::kLuminanceAlpha8:
    case TexelCode::kArgb1555:
    case TexelCode::kRgb565:
    case TexelCode::kArgb4444:
    case TexelCode::kArgb8888:
    case TexelCode::kRgba8888:
    case TexelCode::kDxt1:
    case TexelCode::kDxt3:
    case TexelCode::kDxt5:
    case TexelCode::kSignedPair:
    case TexelCode::kAbgr8888: return TexelCode{code};
  }
  return std::nullopt;
}

bool IsCompressed(TexelCode code) {
  return code == TexelCode::kDxt1 || code == TexelCode::kDxt3 || code == TexelCode::kDxt5;
}

uint32_t BytesPerElement(TexelCode code) {
  switch (code) {
    case TexelCode::kIntensity8: return 1;
    case TexelCode::kArgb8888:
    case TexelCode::kRgba8888:
    case TexelCode::kAbgr8888: return 4;
    case TexelCode::kDxt1: return 8;
    case TexelCode::kDxt3:
    case TexelCode::kDxt5: return 16;
    // The two-byte formats share this default, so a new format of another size needs a case of its
    // own.
    default: return 2;
  }
}

Rgba DecodeTexel(TexelCode code, std::span<const uint8_t> element, uint32_t x, uint32_t y) {
  // A short element reads as transparent black. The check must come first, because the calls below
  // pass on a bare pointer without its length.
  if (element.size() < BytesPerElement(code)) return {};
  switch (code) {
    case TexelCode::kIntensity8: return Uncompressed<TexelCode::kIntensity8>(element.data());
    case TexelCode::kLuminanceAlpha8: return Uncompressed<TexelCode::kLuminanceAlpha8>(element.data());
    case TexelCode::kArgb1555: return Uncompressed<TexelCode::kArgb1555>(element.data());
    case TexelCode::kRgb565: return Uncompressed<TexelCode::kRgb565>(element.data());
    case TexelCode::kArgb4444: return Uncompressed<TexelCode::kArgb4444>(element.data());
    case TexelCode::kArgb8888: return Uncompressed<TexelCode::kArgb8888>(element.data());
    case TexelCode::kAbgr8888: return Uncompressed<TexelCode::kAbgr8888>(element.data());
    case TexelCode::kRgba8888: return Uncompressed<TexelCode::kRgba8888>(element.data());
    // Only this format lets the order of its end points mean transparency; the other two carry
    // alpha in their first eight bytes and always use four colours.
    case TexelCode::kDxt1: return BlockColour(element, x, y, true);
    case TexelCode::kDxt3: {
      Rgba colour = BlockColour(element.subspan(8), x, y, false);
      // Each row of alpha is a 16-bit word with four bits a texel: texel (1, 2) takes bits 4 to 7
      // of the word at byte 4.
      colour[3] = Field(Word16(element, 2 * y), 4 * x, 4);
      return colour;
    }
    case TexelCode::kDxt5: {
      Rgba colour = BlockColour(element.subspan(8), x, y, false);
      colour[3] = InterpolatedAlpha(element, x, y);
      return colour;
    }
    case TexelCode::kSignedPair: return Uncompressed<TexelCode::kSignedPair>(element.data());
  }
  return {};
}

namespace {

template <TexelCode Code>
Rgba Read(const uint8_t* element) {
  // The inlined body leaves a plain function whose address can be handed out. `element` must have
  // BytesPerElement(Code) bytes behind it.
  return Uncompressed<Code>(element);
}

// The four channels in one register of the processor.
using Channels = float __attribute__((vector_size(16)));

// The weights are used as given, not normalised: 0.75 of a texel at 1 and 0.25 of one at 0 give
// 0.75, and four weights of 0 give transparent black.
template <TexelCode Code>
Rgba Blend(const std::array<const uint8_t*, 4>& elements, const std::array<float, 4>& weights) {
  Channels sum{};
  for (size_t n = 0; n < elements.size(); ++n) {
    // An element of weight 0 is never read, so its pointer need not lead to a texel.
    if (weights[n] == 0.0f) continue;
    const Rgba texel = Uncompressed<Code>(elements[n]);
    Channels channels;
    // Copied rather than cast, since an array of floats need not have the vector's 16-byte
    // alignment.
    std::memcpy(&channels, texel.data(), sizeof channels);
    sum += weights[n] * channels;
  }
  Rgba blended;
  std::memcpy(blended.data(), &sum, sizeof sum);
  return blended;
}

}  // namespace

// The caller must test for null before calling the result. An uncompressed format added here also
// needs its branch in Uncompressed and its cases in DecodeTexel and BlenderOf.
TexelReader ReaderOf(TexelCode code) {
  switch (code) {
    case TexelCode::kIntensity8: return Read<TexelCode::kIntensity8>;
    case TexelCode::kLuminanceAlpha8: return Read<TexelCode::kLuminanceAlpha8>;
    case TexelCode::kArgb1555: return Read<TexelCode::kArgb1555>;
    case TexelCode::kRgb565: return Read<TexelCode::kRgb565>;
    case TexelCode::kArgb4444: return Read<TexelCode::kArgb4444>;
    case TexelCode::kArgb8888: return Read<TexelCode::kArgb8888>;
    case TexelCode::kRgba8888: return Read<TexelCode::kRgba8888>;
    case TexelCode::kSignedPair: return Read<TexelCode::kSignedPair>;
    case TexelCode::kAbgr8888: return Read<TexelCode::kAbgr8888>;
    case TexelCode::kDxt1:
    case TexelCode::kDxt3:
    case TexelCode::kDxt5: break;
  }
  return nullptr;
}

TexelBlender BlenderOf(TexelCode code) {
  switch (code) {
    case TexelCode::kIntensity8: return Blend<TexelCode::kIntensity8>;
    case TexelCode::kLuminanceAlpha8: return Blend<TexelCode::kLuminanceAlpha8>;
    case TexelCode::kArgb1555: return Blend<TexelCode::kArgb1555>;
    case TexelCode::kRgb565: return Blend<TexelCode::kRgb565>;
    case TexelCode::kArgb4444: return Blend<TexelCode::kArgb4444>;
    case TexelCode::kArgb8888: return Blend<TexelCode::kArgb8888>;
    case TexelCode::kRgba8888: return Blend<TexelCode::kRgba8888>;
    case TexelCode::kSignedPair: return Blend<TexelCode::kSignedPair>;
    case TexelCode::kAbgr8888: return Blend<TexelCode::kAbgr8888>;
    case TexelCode::kDxt1:
    case TexelCode::kDxt3:
    case TexelCode::kDxt5: break;
  }
  return nullptr;
}

// For example, 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128 / 255.
Rgba UnpackArgb(uint32_t word) { return Argb(word); }

}  // namespace sim::texture
