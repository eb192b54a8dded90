/*
 * Copies strided array elements into packed words, with one converter for each hardware
 * generation, rule, component type and size. ChooseConverter decides at compile time whether an
 * element is copied as it is, packed as integers or turned into floats, and the tables hold its
 * choices. CoreConverterTable picks a generation's table, whose Find yields the converter to call.
 */
#include "opengl/core/vertex/strided_converters.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "opengl/core/vertex/conversion.h"
#include "opengl/state/component_types.h"

namespace zrv::gl {
namespace {

// The layers scale 32-bit integers by exactly this.
constexpr double kLayerIntegerStep = 0x1p-32;

// The walk shared by the converters: load an element, let `pack` shape it, store it. The result
// must fill whole words, which the assertion checks.
template <typename T, int32_t kSize, typename Pack>
uint32_t* ConvertElements(uint32_t* destination, const void* source, uint32_t count, uint32_t stride, Pack pack) {
  for (auto* element = static_cast<const std::byte*>(source); count > 0; --count, element += stride) {
    const auto packed = pack(LoadElement<T, kSize>(element));
    static_assert(sizeof packed % sizeof *destination == 0);
    StoreUnaligned(destination, packed);
    destination += sizeof packed / (sizeof *destination);
  }
  return destination;
}

template <int32_t kWords>
uint32_t* CopyWords(uint32_t* destination, const void* source, uint32_t count, uint32_t stride) {
  // Only tightly packed elements can go in one copy. Any other stride takes the walk, even 0,
  // which repeats the first element.
  if (stride != kWords * sizeof *destination) {
    return ConvertElements<uint32_t, kWords>(destination, source, count, stride, std::identity());
  }
  // With nothing to copy the source may be null, which memcpy does not allow even for a size of 0.
  if (count > 0) std::memcpy(destination, source, size_t{count} * stride);
  return destination + size_t{count} * kWords;
}

// Fills whole words with zeros, and `kOne` for a missing fourth component.
template <typename T, int32_t kSize, T kOne>
uint32_t* PackIntegers(uint32_t* destination, const void* source, uint32_t count, uint32_t stride) {
  // Rounds up to a whole word: three bytes become 4, one short becomes 2, three shorts become 4.
  constexpr int32_t kPacked = AlignUp<int32_t>(kSize, sizeof *destination / sizeof(T));
  return ConvertElements<T, kSize>(destination, source, count, stride, [](const std::array<T, kSize>& element) {
    std::array<T, kPacked> packed{};
    // Set before the copy, so that an element with a fourth component of its own overwrites it.
    if constexpr (kPacked == kMaxComponents) packed[kW] = kOne;
    std::ranges::copy(element, packed.begin());
    return packed;
  });
}

template <Conversion kRule, typename T>
float ToFloat(T value) {
  if constexpr (kRule == Conversion::kNormalized && std::is_integral_v<T> && sizeof(T) == sizeof(GLint)) {
    // Signed values map to (2v + 1) / 2^32, so 0 becomes 2^-32 and the extremes come out at about
    // -1 and 1; unsigned 2^31 becomes 0.5. Working in double keeps 2v + 1 from overflowing.
    return static_cast<float>((std::is_signed_v<T> ? 2.0 * value + 1 : value) * kLayerIntegerStep);
  } else {
    return ConvertComponent<kRule>(value);
  }
}

template <Conversion kRule, typename T, int32_t kSize>
uint32_t* ConvertToFloats(uint32_t* destination, const void* source, uint32_t count, uint32_t stride) {
  return ConvertElements<T, kSize>(destination, source, count, stride, [](const std::array<T, kSize>& element) {
    std::array<float, kSize> floats;
    std::ranges::transform(element, floats.begin(), ToFloat<kRule, T>);
    return floats;
  });
}

// Every generation reads bytes, and from the second on shorts. Only the third can normalise signed ones itself, and it
// is handed the same words either way.
template <int kGeneration, Conversion kRule, typename T, int32_t kSize>
constexpr StridedConverter ChooseConverter() {
  // On the second generation, for example, normalised unsigned shorts are packed but signed ones
  // become floats. Wider integers and doubles become floats on all of them.
  constexpr bool kReadable = sizeof(T) == 1 || (sizeof(T) == 2 && kGeneration >= 2);
  if constexpr (std::is_same_v<T, GLfloat>) {
    return CopyWords<kSize>;
  } else if constexpr (kReadable && (kRule == Conversion::kPlain || kGeneration >= 3)) {
    return PackIntegers<T, kSize, 1>;
  } else if constexpr (kReadable && std::is_unsigned_v<T>) {
    // The hardware scales these values, so a missing fourth component has to be the type's
    // largest, 255 for a byte, to be read as 1.
    return PackIntegers<T, kSize, std::numeric_limits<T>::max()>;
  } else {
    return ConvertToFloats<kRule, T, kSize>;
  }
}

template <int kGeneration, Conversion kRule>
constexpr auto kConverters = ByTypeAndSize<StridedConverter>::From([]<typename T, int32_t kSize> {
  return ChooseConverter<kGeneration, kRule, T, kSize>();
});

template <int kGeneration>
constexpr ConverterTable kTable{kConverters<kGeneration, Conversion::kPlain>,
                                kConverters<kGeneration, Conversion::kNormalized>};

}  // namespace

const ConverterTable& CoreConverterTable(int generation) {
  // Numbers outside 1 to 3 take the nearest table.
  return generation <= 1 ? kTable<1> : generation == 2 ? kTable<2> : kTable<3>;
}

}  // namespace zrv::gl
