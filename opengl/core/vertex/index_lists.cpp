#include "opengl/core/vertex/index_lists.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/numeric.h"
#include "opengl/context/context.h"

// The loops here are kept plain, so that the compiler can turn them into vector code.

namespace zrv::gl {
namespace {

// Every indexed draw scans and copies its list. Loops over a fixed number of lanes become vector instructions.
constexpr size_t kLanes = 16;

template <typename Index>
IndexRange RangeOf(std::span<const Index> indices) {
  std::array<Index, kLanes> lowest;
  lowest.fill(indices.front());
  std::array<Index, kLanes> highest = lowest;
  const auto take = [&](size_t lane, Index index) {
    lowest[lane] = index < lowest[lane] ? index : lowest[lane];
    highest[lane] = index > highest[lane] ? index : highest[lane];
  };
  for (; indices.size() >= kLanes; indices = indices.subspan(kLanes)) {
    for (size_t lane = 0; lane < kLanes; ++lane) take(lane, indices[lane]);
  }
  for (const Index index : indices) take(0, index);
  const Index minimum = std::ranges::min(lowest);
  return {minimum, uint64_t{std::ranges::max(highest)} - minimum + 1};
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
