#include "opengl/core/vertex/index_lists.h"

#include <algorithm>

#include "common/numeric.h"
#include "opengl/frontend/context.h"

// The loops here are kept plain, so that the compiler can turn them into vector code.

namespace zrv::gl {

IndexRange CoreIndexRangeOf(const IndexList& list) {
  if (list.count == 0) return {};
  return list.Visit([](auto indices) {
    auto lowest = indices.front();
    auto highest = lowest;
    for (const auto index : indices) {
      lowest = std::min(lowest, index);
      highest = std::max(highest, index);
    }
    return IndexRange{lowest, uint64_t{highest} - lowest + 1};
  });
}

std::optional<IndexRange> CoreScanIndexRange(const GlContext& ctx, const IndexList& list) {
  const IndexRange range = CoreIndexRangeOf(list);
  if (range.span > static_cast<uint64_t>(ctx.limits.maxRangeDrawSpan)) return std::nullopt;
  return range;
}

uint32_t* CorePackIndices(uint32_t* destination, const IndexList& list, uint32_t base) {
  auto* halves = reinterpret_cast<std::byte*>(destination);
  const auto store = [=](size_t half, uint32_t value) {
    StoreUnaligned(halves + half * sizeof(uint16_t), static_cast<uint16_t>(value));
  };
  list.Visit([=](auto indices) {
    for (size_t i = 0; i < indices.size(); ++i) store(i, indices[i] - base);
  });
  if (list.count % 2 != 0) store(list.count, 0);
  return destination + DivideRoundingUp<size_t>(list.count, 2);
}

uint32_t* CoreCopyIndices32(uint32_t* destination, const IndexList& list, uint32_t base) {
  return list.Visit([=](auto indices) {
    return std::ranges::transform(indices, destination, [=](uint32_t index) { return index - base; }).out;
  });
}

}  // namespace zrv::gl
