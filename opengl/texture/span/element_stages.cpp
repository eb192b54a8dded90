// Conversions between the elements of every type and the values that travel.
#include <cmath>
#include <limits>
#include <utility>

#include "opengl/base/vector.h"
#include "opengl/texture/span/half_float.h"
#include "opengl/texture/span/packed_layouts.h"
#include "opengl/texture/span/stages.h"

namespace zrv::gl {
namespace {

template <typename T>
constexpr double kUnsignedMaximum = std::numeric_limits<std::make_unsigned_t<T>>::max();

// Signed values map (2v + 1) / (2^n - 1).
template <typename T>
float Normalize(T value) {
  // For int8_t the step is 1/255, so -128 gives -1, 127 gives 1 and 0 gives 1/255: no signed value
  // maps to exactly zero. The minimum below stops a rounded step from carrying the largest
  // unsigned value past 1.
  constexpr auto kStep = static_cast<float>(1.0 / kUnsignedMaximum<T>);
  if constexpr (std::is_signed_v<T>) return static_cast<float>(value) * (2.0f * kStep) + kStep;
  return std::min(static_cast<float>(value) * kStep, 1.0f);
}

// A float in [0, 1] times this stays inside 32 bits.
constexpr double kLargestIntScale = 4294964992.0;

template <typename T>
T Quantize(float value) {
  using Real = std::conditional_t<sizeof(T) == 1, float, double>;
  // A signed value undoes Normalize: (2v + 1)/255 times 127.5 is v + 0.5, whose floor is v. The
  // saturating cast takes care of inputs outside [-1, 1]. An unsigned value is clamped and then
  // rounded, so 0.5 as a byte gives 128.
  constexpr auto kScale = static_cast<Real>(std::min(kUnsignedMaximum<T>, kLargestIntScale));
  constexpr Real kHalf = 0.5;
  if constexpr (std::is_signed_v<T>) return SaturatingCast<T>(std::floor(value * kScale * kHalf));
  return static_cast<T>(ClampToUnit(value) * kScale + kHalf);
}

// The first stage of a pair turns elements into travelling values, the second turns them back.
template <typename T>
constexpr ElementStages kNormalized{MapSpan<T, Normalize<T>>, MapSpan<float, Quantize<T>>};

template <typename T>
float RawToFloat(T value) {
  // Integers beyond 24 bits are rounded: 16777217 becomes 16777216.
  return static_cast<float>(value);
}

template <typename T>
T FloatToRaw(float value) {
  // Going through 64 bits keeps the conversion of a large float defined; the narrowing then keeps
  // the low bits, so 300 stored as a uint8_t gives 44.
  return static_cast<T>(SaturatingCast<int64_t>(value + 0.5));
}

template <typename T>
constexpr ElementStages kRaw{MapSpan<T, RawToFloat<T>>, MapSpan<float, FloatToRaw<T>>};

template <GLenum kType>
constexpr size_t kFieldCount = kPackedLayout<kType>.FieldCount();

template <GLenum kType>
using PackedFields = std::array<float, kFieldCount<kType>>;

template <GLenum kType>
PackedFields<kType> UnpackFields(PackedWord<kType> word) {
  PackedFields<kType> values;
#pragma GCC unroll 4
  for (size_t i = 0; i < kFieldCount<kType>; ++i) {
    const PackedField field = kPackedLayout<kType>.fields[i];
    // Each field is divided by its own maximum, so 31 in five bits and 63 in six both give 1.
    values[i] = static_cast<float>((uint32_t{word} >> field.shift & field.Maximum()) * (1.0 / field.Maximum()));
  }
  return values;
}

template <GLenum kType>
PackedWord<kType> PackFields(const PackedFields<kType>& values) {
  uint32_t word = kPackedLayout<kType>.constantBits;
#pragma GCC unroll 4
  for (size_t i = 0; i < kFieldCount<kType>; ++i) {
    const PackedField field = kPackedLayout<kType>.fields[i];
    // Without the clamp, a value above 1 would spill into the neighbouring field. In five bits,
    // 0.5 becomes 16.
    word |= static_cast<uint32_t>(ClampToUnit(values[i]) * static_cast<float>(field.Maximum()) + 0.5f) << field.shift;
  }
  return static_cast<PackedWord<kType>>(word);
}

template <GLenum kType>
constexpr ElementStages kPacked{MapSpan<PackedWord<kType>, UnpackFields<kType>>,
                                MapSpan<PackedFields<kType>, PackFields<kType>>};

// Holds one pair for each row of kPackedLayouts in the same order, which lets PixComponentStages
// use a layout's position as the index here.
constexpr auto kPackedStages = []<size_t... kRows>(std::index_sequence<kRows...>) {
  return std::array{kPacked<kPackedLayouts[kRows].type>...};
}
(std::make_index_sequence<kPackedLayouts.size()>{});

template <typename T>
int32_t ToIndex(T value) {
  // The 64-bit step preserves the bits of indices from 2^31 up, which a direct cast to int32_t
  // could not represent.
  if constexpr (std::is_floating_point_v<T>) return static_cast<int32_t>(SaturatingCast<int64_t>(value));
  return static_cast<int32_t>(value);
}

// A signed type keeps only the bits below its sign.
template <typename T>
T FromIndex(int32_t index) {
  // An index of 200 becomes 72 as an int8_t but stays 200 as a uint8_t. For uint32_t the mask is
  // all ones and changes nothing.
  if constexpr (std::is_integral_v<T>) index &= static_cast<int32_t>(std::numeric_limits<T>::max());
  return static_cast<T>(index);
}

template <typename T>
constexpr ElementStages kIndex{MapSpan<T, ToIndex<T>>, MapSpan<int32_t, FromIndex<T>>};

void PixExpandBitmap(const StageEnvironment& environment, const std::byte* in, std::byte* out, size_t count) {
  const ImageLayout& layout = environment.descriptor.source;
  for (size_t i = 0; i < count; ++i) {
    // Bits are counted from the start of `in`, so a row may begin inside a byte: with bitOffset 3,
    // pixel 6 is bit 9, in the second byte.
    const size_t pixel = layout.bitOffset + i;
    StoreAt<int32_t>(out, i, (in[pixel / 8] & BitmapMask(pixel, layout.lsbFirst)) != std::byte{0});
  }
}

// The other bits of the first and the last byte stay as they are.
void PixPackBitmap(const StageEnvironment& environment, const std::byte* in, std::byte* out, size_t count) {
  const ImageLayout& layout = environment.descriptor.destination;
  for (size_t i = 0; i < count; ++i) {
    const size_t pixel = layout.bitOffset + i;
    const std::byte mask = BitmapMask(pixel, layout.lsbFirst);
    std::byte& bits = out[pixel / 8];
    // Only the lowest bit of the index counts: 3 sets the pixel and 2 clears it.
    bits = LoadAt<int32_t>(in, i) & 1 ? bits | mask : bits & ~mask;
  }
}

uint16_t Swap2(uint16_t value) { return __builtin_bswap16(value); }
uint32_t Swap4(uint32_t value) { return __builtin_bswap32(value); }

// Answers `choose(T{})` for the C++ type T of a GL integer type.
template <typename Chooser>
ElementStages ByIntegerType(GLenum type, ElementStages otherwise, Chooser choose) {
  // The argument of `choose` carries only a type; its value is not used.
  switch (type) {
    case GL_BYTE: return choose(int8_t{});
    case GL_UNSIGNED_BYTE: return choose(uint8_t{});
    case GL_SHORT: return choose(int16_t{});
    case GL_UNSIGNED_SHORT: return choose(uint16_t{});
    case GL_INT: return choose(int32_t{});
    case GL_UNSIGNED_INT: return choose(uint32_t{});
    default: return otherwise;
  }
}

}  // namespace

ElementStages PixComponentStages(GLenum type) {
  // Packed and half types are caught before the integer ones. GL_FLOAT falls through to the empty
  // pair, as components already travel as floats.
  if (const PackedLayout* layout = FindPackedLayout(type)) return kPackedStages[layout - kPackedLayouts.data()];
  if (type == kTypeHalf) return {MapSpan<uint16_t, HalfToFloat>, MapSpan<float, FloatToHalf>};
  return ByIntegerType(type, {}, []<typename T>(T) { return kNormalized<T>; });
}

ElementStages PixRawComponentStages(GLenum type) {
  // Packed and half types have no raw variant and keep their ordinary stages.
  return ByIntegerType(type, PixComponentStages(type), []<typename T>(T) { return kRaw<T>; });
}

ElementStages PixIndexStages(GLenum type) {
  if (type == GL_BITMAP) return {PixExpandBitmap, PixPackBitmap};
  // Unlike components, indices travel as int32_t, so floats need a conversion here.
  if (type == GL_FLOAT) return kIndex<float>;
  return ByIntegerType(type, {}, []<typename T>(T) { return kIndex<T>; });
}

SpanStage PixSwapStage(int32_t elementSize) {
  // Every size other than two is swapped as four bytes, so callers must pass 2 or 4.
  return elementSize == sizeof(uint16_t) ? MapSpan<uint16_t, Swap2> : MapSpan<uint32_t, Swap4>;
}

void PixClampSource(const StageEnvironment&, const std::byte* in, std::byte* out, size_t count) {
  TransformSpan<float>(in, out, count, [](float value) { return ClampToUnit(value); });
}

}  // namespace zrv::gl
