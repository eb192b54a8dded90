// The 32 vertex layouts that the array fast paths copy straight from the application's arrays, and the walk that
// hands one element's register packets to a sink. Each use of the packets (the command buffer, a recording, a
// comparison) is its own sink; the layout and the order of the packets are written once, here.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "opengl/context/context.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/state/array_state.h"

namespace zrv::gl::g3 {

// The arrays that a layout index names: bit 0 double positions, bits 1-2 the colour array (none, four bytes, three
// floats, four floats), bit 3 float normals, bit 4 two float coordinates of unit 0. Positions always have three.
inline constexpr uint32_t kFastPathFormats = 32;

enum class FastColor : uint32_t { kNone, kBytes, kThreeFloats, kFourFloats };

namespace fast_path_index {
using DoublePositions = Bit<0>;
using Color = BitField<2, 1, FastColor>;
using Normal = Bit<3>;
using TexCoord = Bit<4>;
}  // namespace fast_path_index

template <uint32_t kIndex>
struct FastPathFormat {
  static_assert(kIndex < kFastPathFormats);
  static constexpr bool kDoublePositions = fast_path_index::DoublePositions::Get(kIndex);
  static constexpr FastColor kColor = fast_path_index::Color::Get(kIndex);
  static constexpr bool kNormal = fast_path_index::Normal::Get(kIndex);
  static constexpr bool kTexCoord = fast_path_index::TexCoord::Get(kIndex);

  static constexpr uint32_t kColorWords = std::array<uint32_t, 4>{0, 1, 3, 4}[static_cast<uint32_t>(kColor)];
  // The size of one colour in the array: four bytes are one word.
  static constexpr ptrdiff_t kColorBytes = ptrdiff_t{kColorWords} * 4;
  static constexpr uint32_t kPositionWords = 3;
  static constexpr uint32_t kNormalWords = 3;
  static constexpr uint32_t kTexCoordWords = 2;

  // The register packets of one vertex, their headers included.
  static constexpr uint32_t kVertexWords = (1 + kPositionWords) + (kColorWords != 0 ? 1 + kColorWords : 0) +
                                           (kNormal ? 1 + kNormalWords : 0) + (kTexCoord ? 1 + kTexCoordWords : 0);

  static constexpr uint32_t kPositionHeader = RegistersHeader(vertex_input::kPosition3, kPositionWords);
  static constexpr uint32_t kNormalHeader = RegistersHeader(vertex_input::kNormal, kNormalWords);
  static constexpr uint32_t kTexCoordHeader = RegistersHeader(vertex_input::TexCoord(0), kTexCoordWords);
  static constexpr uint32_t kColorHeader =
      kColor == FastColor::kBytes ? RegistersHeader(vertex_input::kPackedColor, 1)
                                  : RegistersHeader(vertex_input::kColor, kColorWords == 0 ? 1 : kColorWords);
};

// The packets come in two orders: glArrayElement's, and that of the draws.
enum class FastPathOrder { kArrayElement, kDraw };

// What one packet of a vertex carries.
enum class FastAttribute { kTexCoord, kColor, kNormal, kPosition };

// Where each array's element 0 lies and how far apart its elements are.
struct FastPathSources {
  const std::byte* position = nullptr;
  const std::byte* color = nullptr;
  const std::byte* normal = nullptr;
  const std::byte* texCoord = nullptr;
  ptrdiff_t positionStride = 0;
  ptrdiff_t colorStride = 0;
  ptrdiff_t normalStride = 0;
  ptrdiff_t texCoordStride = 0;
};

inline FastPathSources FastPathSourcesOf(const GlContext& ctx) {
  const auto& records = ctx.arrays->ArrayRecords;
  const ArraySource& position = records[kVertexArray];
  const ArraySource& color = records[kColorArray];
  const ArraySource& normal = records[kNormalArray];
  const ArraySource& texCoord = records[kTexCoordArray];
  return {position.pointer,         color.pointer,         normal.pointer,         texCoord.pointer,
          position.effectiveStride, color.effectiveStride, normal.effectiveStride, texCoord.effectiveStride};
}

// Hands the sink each packet of element `e` of the layout, in the order asked for, as
// sink.template Packet<attribute, header, words>(data): `data` is the element's words as they lie in the array, which
// the sink copies bit for bit, except positions of doubles, which are handed over as three floats already.
// `kPositionsAtNormalStride` says that the caller found the two strides equal, so that one product serves both;
// `kPackedColors`, that the colours lie one after another, so that their place is a scaled index and takes no product.
template <uint32_t kIndex, FastPathOrder kOrder, typename Sink, bool kPositionsAtNormalStride = false,
          bool kPackedColors = false>
[[gnu::always_inline]] inline void WalkFastVertex(Sink& sink, const FastPathSources& s, int64_t e) {
  using F = FastPathFormat<kIndex>;
  const auto texCoord = [&] {
    if constexpr (F::kTexCoord) {
      sink.template Packet<FastAttribute::kTexCoord, F::kTexCoordHeader, F::kTexCoordWords>(s.texCoord +
                                                                                            e * s.texCoordStride);
    }
  };
  const auto color = [&] {
    if constexpr (F::kColor != FastColor::kNone) {
      const ptrdiff_t stride = kPackedColors ? F::kColorBytes : s.colorStride;
      sink.template Packet<FastAttribute::kColor, F::kColorHeader, F::kColorWords>(s.color + e * stride);
    }
  };
  const auto normal = [&] {
    if constexpr (F::kNormal) {
      sink.template Packet<FastAttribute::kNormal, F::kNormalHeader, F::kNormalWords>(s.normal + e * s.normalStride);
    }
  };
  if constexpr (kOrder == FastPathOrder::kArrayElement) {
    texCoord();
    color();
    normal();
  } else {
    normal();
    color();
    texCoord();
  }
  const std::byte* position = s.position + e * (kPositionsAtNormalStride ? s.normalStride : s.positionStride);
  if constexpr (F::kDoublePositions) {
    double xyz[3];
    std::memcpy(xyz, position, sizeof xyz);
    const float narrowed[3] = {static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])};
    sink.template Packet<FastAttribute::kPosition, F::kPositionHeader, F::kPositionWords>(
        reinterpret_cast<const std::byte*>(narrowed));
  } else {
    sink.template Packet<FastAttribute::kPosition, F::kPositionHeader, F::kPositionWords>(position);
  }
}

}  // namespace zrv::gl::g3
