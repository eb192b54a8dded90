/*
 * Turns array elements into the fields of software vertices. A fetch procedure converts one
 * element and has the same signature whether it reads an array or copies a current value, so a
 * range procedure can loop over vertices without knowing which it has. CoreFillActiveArrays runs
 * the range procedure of each active slot over all the vertices, one attribute after another. The
 * two fast layouts skip those indirect calls and fill vertex by vertex, which is right only for
 * arrays in exactly the formats they name.
 */
#include "opengl/core/vertex/array_fetch.h"

#include <numeric>

#include "opengl/context/context.h"
#include "opengl/core/transform/color.h"
#include "opengl/state/array_state.h"
#include "opengl/state/array_vertices.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/component_types.h"
#include "opengl/state/current_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_edge_flag.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {
namespace {

// Stores four floats whatever kSize is, so the destination needs room for all of them. Two shorts
// 3 and 4 become 3, 4, 0, 1.
template <typename T, int32_t kSize>
void FetchCoordinates(const GlContext&, const std::byte* element, float* destination) {
  StoreUnaligned(destination, PlainVector<kSize>(LoadElement<T, kSize>(element).data()));
}

// Stores just kSize floats and leaves what follows untouched; CoreFillWeightRange completes the
// weights on that footing. An unsigned byte of 255 becomes 1.0.
template <typename T, int32_t kSize>
void FetchComponents(const GlContext&, const std::byte* element, float* destination) {
  std::ranges::transform(LoadElement<T, kSize>(element), destination, ConvertComponent<Conversion::kNormalized, T>);
}

// Bytes are taken as they come.
template <typename T, int32_t kSize>
void FetchColor(const GlContext& ctx, const std::byte* element, float* destination) {
  Color color = NormalizedVector<kSize>(LoadElement<T, kSize>(element).data());
  if constexpr (sizeof(T) > 1) CoreScaleClampColor(ctx, color, color.data());
  StoreUnaligned(destination, color);
}

template <typename T, int32_t kSize>
void FetchNormalizedVariant(const GlContext&, const std::byte* element, float* destination) {
  StoreUnaligned(destination, ConvertVariant<Conversion::kNormalized, T, kSize>(element));
}

// The element pointer is ignored, so this can stand in for a fetch from an array that is disabled.
template <auto kMember>
void CopyCurrent(const GlContext& ctx, const std::byte*, float* destination) {
  StoreUnaligned(destination, (*ctx.current).*kMember);
}

template <auto kMember, size_t kIndex>
void CopyCurrentAt(const GlContext& ctx, const std::byte*, float* destination) {
  StoreUnaligned(destination, ((*ctx.current).*kMember)[kIndex]);
}

// A fetch procedure is not told its unit, so each unit has an instantiation of its own, and the
// table is indexed by unit.
constexpr auto kCurrentTexCoordProcs = []<size_t... kUnits>(std::index_sequence<kUnits...>) {
  return std::array<ArrayFetchProc, kTextureCoordSlots>{CopyCurrentAt<&CurrentAttributes::texCoords, kUnits>...};
}
(std::make_index_sequence<kTextureCoordSlots>());

// Array vertices always begin an edge; where that matters, draws go element by element.
uint32_t FreshVertexFlags(const GlContext& ctx) { return ctx.arrays->VertexSizeCode | SW_VTX_EDGE; }

// The records are read without a look at their type, size or selected procedure: three floats of
// position, two floats for each of the first kUnits units and four unsigned bytes of colour. An
// array in another format would be misread.
template <uint32_t kUnits>
void FillFastLayout(GlContext& ctx, int32_t firstVertex, int32_t firstElement, int32_t count) {
  const auto& records = ctx.arrays->ArrayRecords;
  const uint32_t flags = FreshVertexFlags(ctx);
  // Counts in ptrdiff_t, the width of pointer arithmetic, so that large element numbers are not
  // multiplied by the stride in 32 bits.
  ptrdiff_t index = firstElement;
  for (SwVertex& vertex : std::span(ctx.arrayVertices->ArrayVertexBuffer.vertices + firstVertex, count)) {
    FetchCoordinates<GLfloat, 3>(ctx, records[kVertexArray].Element(index), vertex.obj.data());
    vertex.flags = flags;
    for (uint32_t unit = 0; unit < kUnits; ++unit) {
      FetchCoordinates<GLfloat, 2>(ctx, records[kTexCoordArray + unit].Element(index), vertex.texCoord[unit].data());
    }
    FetchColor<GLubyte, 4>(ctx, records[kColorArray].Element(index), vertex.frontColor.data());
    ++index;
  }
}

}  // namespace

// Each table holds one instantiation per component type and size. They are constinit, so they are
// ready before any dynamic initialisation runs.
constinit const FetchTable kCoordinateFetchers =
    FetchTable::From([]<typename T, int32_t kSize> { return FetchCoordinates<T, kSize>; });
constinit const FetchTable kComponentFetchers =
    FetchTable::From([]<typename T, int32_t kSize> { return FetchComponents<T, kSize>; });
constinit const FetchTable kColorFetchers =
    FetchTable::From([]<typename T, int32_t kSize> { return FetchColor<T, kSize>; });
constinit const FetchTable kNormalizedVariantFetchers =
    FetchTable::From([]<typename T, int32_t kSize> { return FetchNormalizedVariant<T, kSize>; });

// Picks a procedure and not a value: the procedure reads the current values at each fetch, so a
// later glColor or glNormal needs no new choice.
ArrayFetchProc CoreCurrentValueProc(const GlContext& ctx, uint32_t slot) {
  using Current = CurrentAttributes;
  // One unsigned comparison covers both ends. A slot below kTexCoordArray wraps round, so one less
  // gives 4294967295 and fails the test.
  if (const uint32_t unit = slot - kTexCoordArray; unit < kTextureCoordSlots) return kCurrentTexCoordProcs[unit];
  switch (slot) {
    case kVertexArray + 1:
      return [](const GlContext&, const std::byte*, float* position) { StoreUnaligned(position, Vec4{0, 0, 0, 1}); };
    case kNormalArray: return CopyCurrentAt<&Current::normals, 0>;
    case kNormalArray + 1: return CopyCurrentAt<&Current::normals, 1>;
    case kWeightArray: return CopyCurrent<&Current::weights>;
    case kColorArray:
      // The choice depends on the colour mode at the time of the call, so it holds only as long as
      // the mode does.
      return ctx.colorModeFormat->colorIndex ? CopyCurrent<&Current::colorIndex> : CopyCurrent<&Current::vertexColor>;
    case kSecondaryColorArray: return CopyCurrent<&Current::vertexSecondaryColor>;
    case kFogCoordArray: return CopyCurrent<&Current::fogCoord>;
    default: return nullptr;
  }
}

// Vertex 0 of `vertices` receives element `first`, and the source then moves on by effectiveStride
// bytes. The caller must have room for `count` vertices.
void CoreFillAttributeRange(GlContext& ctx, const ArrayRecord& array, SwVertex* vertices, int32_t first,
                            int32_t count) {
  const ArrayFetchProc fetch = array.selectedProc;
  const std::byte* element = array.Element(first);
  for (SwVertex& vertex : std::span(vertices, count)) {
    // vertexOffset counts bytes from the start of the vertex, hence the detour through std::byte.
    fetch(ctx, element, reinterpret_cast<float*>(reinterpret_cast<std::byte*>(&vertex) + array.vertexOffset));
    element += array.effectiveStride;
  }
}

void CoreFillPositionRange(GlContext& ctx, const ArrayRecord& array, SwVertex* vertices, int32_t first, int32_t count) {
  CoreFillAttributeRange(ctx, array, vertices, first, count);
  // The flags are assigned and not merged, so nothing stays behind from an earlier use of the
  // vertex.
  for (SwVertex& vertex : std::span(vertices, count)) vertex.flags = FreshVertexFlags(ctx);
}

void CoreFillWeightRange(GlContext& ctx, const ArrayRecord& array, SwVertex* vertices, int32_t first, int32_t count) {
  CoreFillAttributeRange(ctx, array, vertices, first, count);
  // The current weights have been completed already.
  const bool incomplete = array.selectedProc == array.fetchProc && array.size < int32_t{kVertexUnitSlots};
  // `incomplete` also guards the index below: only a size under kVertexUnitSlots leaves a weight
  // to write.
  if (!incomplete || !ctx.vertexEnables->Has(VertexEnable::kWeightSumUnity)) return;
  for (SwVertex& vertex : std::span(vertices, count)) {
    // The first weight that the array does not give makes the sum 1. With two weights of 0.5 and
    // 0.25, weights[2] becomes 0.25.
    vertex.weights[array.size] = 1.0f - std::accumulate(vertex.weights.begin(), &vertex.weights[array.size], 0.0f);
  }
}

// `firstVertex` counts in the buffer and `firstElement` in the arrays; the two need not agree. The
// slots come from the active list, which may also name disabled arrays that supply current values.
void CoreFillActiveArrays(GlContext& ctx, int32_t firstVertex, int32_t firstElement, int32_t count) {
  const VertexArrayState& arrays = *ctx.arrays;
  const SwVertexBuffer& buffer = ctx.arrayVertices->ArrayVertexBuffer;
  for (const uint8_t slot : std::span(arrays.ActiveArrays).first(arrays.ActiveArrayCount)) {
    const ArrayRecord& array = arrays.ArrayRecords[slot];
    array.rangeProc(ctx, array, buffer.vertices + firstVertex, firstElement, count);
  }
}

void CoreFillOneUnitLayout(GlContext& ctx, int32_t firstVertex, int32_t firstElement, int32_t count) {
  FillFastLayout<1>(ctx, firstVertex, firstElement, count);
}

// Expects texture coordinates of units 0 and 1 in the fast format, besides the position and
// colour.
void CoreFillTwoUnitLayout(GlContext& ctx, int32_t firstVertex, int32_t firstElement, int32_t count) {
  FillFastLayout<2>(ctx, firstVertex, firstElement, count);
}

}  // namespace zrv::gl
