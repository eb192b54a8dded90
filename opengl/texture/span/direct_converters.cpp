// The conversions by which most texture images reach their texel layout: one pass over integers.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "opengl/base/cpu_features.h"
#include "opengl/context/context.h"
#include "opengl/texture/span/format_shapes.h"
#include "opengl/texture/span/packed_layouts.h"
#include "opengl/texture/span/stages.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kByteBits = 8;
constexpr uint8_t kOpaque = 0xFF;

// A layout reads a stored pixel as bytes, and keeps the high bits of those that it writes.
template <GLenum kPixelFormat>
struct Bytes {
  static constexpr GLenum kFormat = kPixelFormat;
  static constexpr GLenum kType = GL_UNSIGNED_BYTE;
  static constexpr FormatShape kShape = kFormatShapes[ShapeIndexOf(kFormat)];
  using Pixel = std::array<uint8_t, kShape.components>;

  static ColorBytes Read(const Pixel& pixel) { return LoadColorBytes<kFormat>(pixel.data()); }

  static Pixel Write(const ColorBytes& color) {
    Pixel pixel;
#pragma GCC unroll 4
    for (size_t channel = 0; channel <= kAlpha; ++channel) pixel[kShape.componentOf[channel]] = color[channel];
    return pixel;
  }
};

template <GLenum kPixelType>
struct Packed {
  static constexpr PackedLayout kLayout = kPackedLayout<kPixelType>;
  static constexpr size_t kFields = kLayout.FieldCount();
  static constexpr GLenum kFormat = kFields == 4 ? GL_RGBA : GL_RGB;
  static constexpr GLenum kType = kPixelType;
  using Pixel = PackedWord<kType>;

  // The low bits stay clear, but a single bit fills its byte.
  static ColorBytes Read(Pixel pixel) {
    ColorBytes color{0, 0, 0, kOpaque};
#pragma GCC unroll 4
    for (size_t channel = 0; channel < kFields; ++channel) {
      const PackedField field = kLayout.fields[channel];
      const uint32_t value = uint32_t{pixel} >> field.shift & field.Maximum();
      color[channel] = static_cast<uint8_t>(field.bits == 1 ? value * kOpaque : value << (kByteBits - field.bits));
    }
    return color;
  }

  static Pixel Write(const ColorBytes& color) {
    uint32_t word = kLayout.constantBits;
#pragma GCC unroll 4
    for (size_t channel = 0; channel < kFields; ++channel) {
      const PackedField field = kLayout.fields[channel];
      word |= uint32_t{color[channel]} >> (kByteBits - field.bits) << field.shift;
    }
    return static_cast<Pixel>(word);
  }
};

template <typename From, typename To>
void Convert(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count) {
  using Pixel = typename From::Pixel;
  TransformSpan<Pixel>(in, out, count, [](const Pixel& pixel) { return To::Write(From::Read(pixel)); });
}

constexpr uint32_t kGreenAndAlpha = 0xFF00FF00;

// Exchanges bytes 0 and 2 of a word.
uint32_t SwapRedBlue(uint32_t word) { return (word & kGreenAndAlpha) | (std::rotl(word, 16) & ~kGreenAndAlpha); }

typedef uint32_t Quad __attribute__((vector_size(16)));
typedef uint16_t QuadHalves __attribute__((vector_size(16)));
typedef uint8_t QuadBytes __attribute__((vector_size(16)));
constexpr size_t kQuadPixels = sizeof(Quad) / sizeof(uint32_t);
typedef long long QuadWords __attribute__((vector_size(16)));
typedef uint8_t OctetBytes __attribute__((vector_size(32)));
typedef long long OctetWords __attribute__((vector_size(32)));

// The same for each word of a quad. Turning the halves of each word round takes two word shuffles, which every
// processor has.
Quad SwapRedBlueByMasks(Quad quad) {
#if defined(__clang__)
  const QuadHalves halves = reinterpret_cast<QuadHalves>(quad);
  const auto turned = reinterpret_cast<Quad>(__builtin_shufflevector(halves, halves, 1, 0, 3, 2, 5, 4, 7, 6));
#else
  constexpr QuadHalves kTurned{1, 0, 3, 2, 5, 4, 7, 6};
  const auto turned = reinterpret_cast<Quad>(__builtin_shuffle(reinterpret_cast<QuadHalves>(quad), kTurned));
#endif
  return (quad & kGreenAndAlpha) | (turned & ~kGreenAndAlpha);
}

// A span larger than the host's caches goes around them: a store that first reads its line costs as much again as the
// store itself, which is all that the span's bytes cost when they go straight to memory, as the C library's copy of
// the same bytes sends them.
constexpr size_t kStreamedBytes = size_t{8} << 20;

bool IsStreamed(const std::byte* out, size_t count) {
  return count * sizeof(uint32_t) >= kStreamedBytes && reinterpret_cast<uintptr_t>(out) % sizeof(uint32_t) == 0;
}

// `out` is aligned to the quad.
inline void StreamAt(std::byte* out, size_t index, Quad quad) {
  auto* const to = reinterpret_cast<QuadWords*>(out) + index;
#if defined(__clang__)
  __builtin_nontemporal_store(reinterpret_cast<QuadWords>(quad), to);
#else
  __builtin_ia32_movntdq(to, reinterpret_cast<QuadWords>(quad));
#endif
}

// Four quads a step, each loaded once; what is left goes a quad and then a pixel at a time.
template <typename SwapQuad>
[[gnu::always_inline]] inline void SwapSpan(const std::byte* in, std::byte* out, size_t count, SwapQuad swap) {
  constexpr size_t kQuadsPerStep = 4;
  constexpr size_t kStepPixels = kQuadsPerStep * kQuadPixels;
  size_t pixel = 0;
  if (IsStreamed(out, count)) {
    for (; reinterpret_cast<uintptr_t>(out + pixel * sizeof(uint32_t)) % sizeof(Quad) != 0; ++pixel) {
      StoreAt(out, pixel, SwapRedBlue(LoadAt<uint32_t>(in, pixel)));
    }
    for (; pixel + kStepPixels <= count; pixel += kStepPixels) {
#pragma GCC unroll 4
      for (size_t i = 0; i < kQuadsPerStep; ++i) {
        StreamAt(out + pixel * sizeof(uint32_t), i, swap(LoadAt<Quad>(in + pixel * sizeof(uint32_t), i)));
      }
    }
    // Streamed stores are ordered with no others: they must all be done before anything reads the image.
    __builtin_ia32_sfence();
  }
  for (; pixel + kStepPixels <= count; pixel += kStepPixels) {
#pragma GCC unroll 4
    for (size_t i = 0; i < kQuadsPerStep; ++i) {
      StoreAt(out + pixel * sizeof(uint32_t), i, swap(LoadAt<Quad>(in + pixel * sizeof(uint32_t), i)));
    }
  }
  for (; pixel + kQuadPixels <= count; pixel += kQuadPixels) {
    StoreAt(out + pixel * sizeof(uint32_t), 0, swap(LoadAt<Quad>(in + pixel * sizeof(uint32_t), 0)));
  }
  for (; pixel < count; ++pixel) StoreAt(out, pixel, SwapRedBlue(LoadAt<uint32_t>(in, pixel)));
}

void SwapByMasks(const std::byte* in, std::byte* out, size_t count) { SwapSpan(in, out, count, SwapRedBlueByMasks); }

// With a byte shuffle a quad takes one instruction.
[[gnu::target("ssse3")]] void SwapByShuffle(const std::byte* in, std::byte* out, size_t count) {
  SwapSpan(in, out, count, [](Quad quad) {
#if defined(__clang__)
    const QuadBytes bytes = reinterpret_cast<QuadBytes>(quad);
    return reinterpret_cast<Quad>(
        __builtin_shufflevector(bytes, bytes, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15));
#else
    constexpr QuadBytes kOrder{2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15};
    return reinterpret_cast<Quad>(__builtin_shuffle(reinterpret_cast<QuadBytes>(quad), kOrder));
#endif
  });
}

// Eight pixels from `in`, each with its red and blue in each other's place.
[[gnu::target("avx2"), gnu::always_inline]] inline OctetWords LoadSwappedOctet(const std::byte* in) {
  OctetBytes bytes;
  __builtin_memcpy(&bytes, in, sizeof bytes);
#if defined(__clang__)
  return reinterpret_cast<OctetWords>(__builtin_shufflevector(bytes, bytes, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14,
                                                              13, 12, 15, 18, 17, 16, 19, 22, 21, 20, 23, 26, 25, 24,
                                                              27, 30, 29, 28, 31));
#else
  constexpr OctetBytes kOrder{2,  1,  0,  3,  6,  5,  4,  7,  10, 9,  8,  11, 14, 13, 12, 15,
                              18, 17, 16, 19, 22, 21, 20, 23, 26, 25, 24, 27, 30, 29, 28, 31};
  return reinterpret_cast<OctetWords>(__builtin_shuffle(bytes, kOrder));
#endif
}

// The same shuffle on twice the bytes: the host's own copy moves 32 bytes a store at least, and a swap of 16 falls far
// behind it while both work from the caches. Written out rather than through SwapSpan, since the compiler gives the
// wider instructions only to the function that asks for them and to nothing that it calls.
[[gnu::target("avx2")]] void SwapByWideShuffle(const std::byte* in, std::byte* out, size_t count) {
  constexpr size_t kOctetPixels = sizeof(OctetWords) / sizeof(uint32_t);
  size_t pixel = 0;
  if (IsStreamed(out, count)) {
    for (; reinterpret_cast<uintptr_t>(out + pixel * sizeof(uint32_t)) % sizeof(OctetWords) != 0; ++pixel) {
      StoreAt(out, pixel, SwapRedBlue(LoadAt<uint32_t>(in, pixel)));
    }
#pragma GCC unroll 4
    for (; pixel + kOctetPixels <= count; pixel += kOctetPixels) {
      const OctetWords swapped = LoadSwappedOctet(in + pixel * sizeof(uint32_t));
      auto* const to = reinterpret_cast<OctetWords*>(out + pixel * sizeof(uint32_t));
#if defined(__clang__)
      __builtin_nontemporal_store(swapped, to);
#else
      __builtin_ia32_movntdq256(to, swapped);
#endif
    }
    __builtin_ia32_sfence();
  }
#pragma GCC unroll 4
  for (; pixel + kOctetPixels <= count; pixel += kOctetPixels) {
    const OctetWords swapped = LoadSwappedOctet(in + pixel * sizeof(uint32_t));
    __builtin_memcpy(out + pixel * sizeof(uint32_t), &swapped, sizeof swapped);
  }
  for (; pixel < count; ++pixel) StoreAt(out, pixel, SwapRedBlue(LoadAt<uint32_t>(in, pixel)));
}

// The commonest upload of all.
void PixSwapRedBlue8(const StageEnvironment& environment, const std::byte* in, std::byte* out, size_t count) {
  const uint32_t features = environment.ctx.CpuFeatures;
  if (features & kCpuAvx2) return SwapByWideShuffle(in, out, count);
  if (features & kCpuSsse3) return SwapByShuffle(in, out, count);
  SwapByMasks(in, out, count);
}

struct DirectConverter {
  GLenum sourceFormat;
  GLenum sourceType;
  GLenum destinationFormat;
  GLenum destinationType;
  SpanStage stage;
};

template <typename From, typename To>
constexpr DirectConverter Row(SpanStage stage = Convert<From, To>) {
  return {From::kFormat, From::kType, To::kFormat, To::kType, stage};
}

constexpr std::array kDirectConverters{
    Row<Bytes<GL_RGBA>, Bytes<GL_BGRA>>(PixSwapRedBlue8),
    Row<Bytes<GL_BGRA>, Bytes<GL_RGBA>>(PixSwapRedBlue8),
    Row<Bytes<GL_RGB>, Bytes<GL_BGRA>>(),
    Row<Bytes<GL_RGB>, Bytes<GL_RGBA>>(),
    Row<Bytes<GL_BGR>, Bytes<GL_BGRA>>(),
    Row<Bytes<GL_BGR>, Bytes<GL_RGBA>>(),
    Row<Bytes<GL_LUMINANCE>, Packed<kTypeRgb565>>(),
    Row<Bytes<GL_RGB>, Packed<kTypeRgb565>>(),
    Row<Bytes<GL_BGR>, Packed<kTypeRgb565>>(),
    Row<Bytes<GL_RGBA>, Packed<kTypeRgb565>>(),
    Row<Bytes<GL_BGRA>, Packed<kTypeRgb565>>(),
    Row<Bytes<GL_LUMINANCE>, Packed<kTypeXrgb1555>>(),
    Row<Bytes<GL_RGB>, Packed<kTypeXrgb1555>>(),
    Row<Bytes<GL_RGBA>, Packed<kTypeXrgb1555>>(),
    Row<Bytes<GL_LUMINANCE_ALPHA>, Packed<kTypeArgb1555>>(),
    Row<Bytes<GL_RGBA>, Packed<kTypeArgb1555>>(),
    Row<Bytes<GL_LUMINANCE_ALPHA>, Packed<kTypeArgb4444>>(),
    Row<Bytes<GL_RGBA>, Packed<kTypeArgb4444>>(),
    Row<Bytes<GL_BGRA>, Packed<kTypeArgb4444>>(),
    Row<Packed<GL_UNSIGNED_SHORT_5_5_5_1>, Packed<kTypeArgb1555>>(),
    Row<Packed<GL_UNSIGNED_SHORT_5_5_5_1>, Packed<kTypeArgb4444>>(),
    Row<Packed<GL_UNSIGNED_SHORT_5_5_5_1>, Bytes<GL_BGRA>>(),
};

}  // namespace

SpanStage PixFindDirectConverter(const ImageLayout& source, const ImageLayout& destination) {
  const auto found = std::ranges::find_if(kDirectConverters, [&](const DirectConverter& row) {
    return row.sourceFormat == source.format && row.sourceType == source.type &&
           row.destinationFormat == destination.format && row.destinationType == destination.type;
  });
  return found != kDirectConverters.end() ? found->stage : nullptr;
}

}  // namespace zrv::gl
