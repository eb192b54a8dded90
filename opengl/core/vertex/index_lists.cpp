#include "opengl/core/vertex/index_lists.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>

#include "common/numeric.h"

namespace zrv::gl {
namespace {

// Every indexed draw scans and copies its list. The copy's loop over a fixed number of lanes becomes vector
// instructions by itself.
constexpr size_t kLanes = 16;

// The lanes in which a range scan compares indices of a type. The processor compares bytes without a sign, but words
// and double words only with one, so those are moved by half their range first and back at the end.
template <typename Index>
struct ScanLanes {
  using Lane = std::conditional_t<sizeof(Index) == 1, Index, std::make_signed_t<Index>>;
  typedef Lane Vector __attribute__((vector_size(16)));
  static constexpr size_t kCount = sizeof(Vector) / sizeof(Index);
  static constexpr Lane kBias = sizeof(Index) == 1 ? 0 : std::numeric_limits<Lane>::min();

  static Vector Load(const Index* indices) { return LoadUnaligned<Vector>(indices) ^ kBias; }
  static Index Unbiased(Lane lane) { return static_cast<Index>(lane ^ kBias); }
};

template <typename Index>
IndexRange RangeOfFew(std::span<const Index> indices) {
  Index lowest = indices.front();
  Index highest = lowest;
  for (const Index index : indices) {
    lowest = std::min(lowest, index);
    highest = std::max(highest, index);
  }
  return {lowest, uint64_t{highest} - lowest + 1};
}

// Two registers' worth at a time. The list's last register's worth is taken first, and overlaps what else is taken
// when the count is not a multiple of it; that changes neither end of the range.
template <typename Index>
IndexRange RangeOf(std::span<const Index> indices) {
  using Lanes = ScanLanes<Index>;
  using Vector = typename Lanes::Vector;
  constexpr size_t kStep = 2 * Lanes::kCount;
  if (indices.size() < kStep) return RangeOfFew(indices);

  const Index* const last = &indices[indices.size() - Lanes::kCount];
  Vector lowest[2] = {Lanes::Load(indices.data()), Lanes::Load(last)};
  Vector highest[2] = {lowest[0], lowest[1]};
  const auto take = [&](int accumulator, const Index* at) {
    const Vector lanes = Lanes::Load(at);
    lowest[accumulator] = lanes < lowest[accumulator] ? lanes : lowest[accumulator];
    highest[accumulator] = lanes > highest[accumulator] ? lanes : highest[accumulator];
  };
  const Index* at = indices.data();
  for (const Index* const end = at + (indices.size() - kStep); at <= end; at += kStep) {
    take(0, at);
    take(1, at + Lanes::kCount);
  }
  if (at < last) take(0, at);

  const Vector low = lowest[0] < lowest[1] ? lowest[0] : lowest[1];
  const Vector high = highest[0] > highest[1] ? highest[0] : highest[1];
  typename Lanes::Lane minimum = low[0], maximum = high[0];
  for (size_t lane = 1; lane < Lanes::kCount; ++lane) {
    minimum = std::min(minimum, low[lane]);
    maximum = std::max(maximum, high[lane]);
  }
  return {Lanes::Unbiased(minimum), uint64_t{Lanes::Unbiased(maximum)} - Lanes::Unbiased(minimum) + 1};
}

template <typename Index>
std::byte* PackHalves(std::byte* out, std::span<const Index> indices, uint32_t base) {
  const auto put = [&out](const auto& halves) { StoreUnaligned(std::exchange(out, out + sizeof halves), halves); };
  for (; indices.size() >= kLanes; indices = indices.subspan(kLanes)) {
    std::array<uint16_t, kLanes> halves;
    for (size_t lane = 0; lane < kLanes; ++lane) halves[lane] = static_cast<uint16_t>(indices[lane] - base);
    put(halves);
  }
  for (const Index index : indices) put(static_cast<uint16_t>(index - base));
  return out;
}

}  // namespace

IndexRange CoreIndexRangeOf(const IndexList& list) {
  return list.count != 0 ? list.Visit([](auto indices) { return RangeOf(indices); }) : IndexRange{};
}

uint32_t* CorePackIndices(uint32_t* destination, const IndexList& list, uint32_t base) {
  auto* const start = reinterpret_cast<std::byte*>(destination);
  std::byte* const end = list.Visit([=](auto indices) { return PackHalves(start, indices, base); });
  if (list.count % 2 != 0) StoreUnaligned(end, uint16_t{0});
  return destination + DivideRoundingUp<size_t>(list.count, 2);
}

uint32_t* CoreCopyIndices32(uint32_t* destination, const IndexList& list, uint32_t base) {
  return list.Visit([=](auto indices) {
    return std::ranges::transform(indices, destination, [=](uint32_t index) { return index - base; }).out;
  });
}

}  // namespace zrv::gl
