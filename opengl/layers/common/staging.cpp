/*
 * Sets up the arrays in which a batch's vertices are collected, and tells in what stride and size
 * each attribute is sent. HwInitVertexStaging points the shared stream table at the layer's
 * arrays; HwSourceFormat later reads the descriptors that record which forms of an attribute were
 * supplied.
 */
#include "opengl/layers/common/staging.h"

#include <numeric>

#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/state/source_slots.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/vertex_blend_state.h"

namespace zrv::gl {
namespace {

using BySizeCode = std::array<SourceFormat, (kShortFormSeen | kLongFormSeen) + 1>;

// Each pair is stride and words, indexed by the size code's bits; the last entry is for both forms
// seen, and takes the longer one. A colour never supplied has code 0 and yields {0, 4}: one
// four-word element for all vertices.
constexpr BySizeCode kPositionFormats{{{2, 2}, {3, 3}, {4, 4}, {4, 4}}};
constexpr BySizeCode kColorFormats{{{0, 4}, {3, 3}, {4, 4}, {4, 4}}};
constexpr BySizeCode kCoordinateFormats{{{0, 3}, {2, 2}, {3, 3}, {3, 3}}};

constexpr SourceFormat FixedSize(uint32_t words, bool given) { return {given ? words : 0, words}; }

}  // namespace

SourceFormat HwSourceFormat(const GlContext& ctx, uint32_t slot) {
  constexpr uint32_t kVec3Words = std::tuple_size_v<Vec3>;
  const auto [sizeCode, componentWord] = ctx.staging->descriptors[slot];
  switch (slot) {
    case kPositionSource:
    case kStreamPositionSource: return kPositionFormats[sizeCode];
    case kWeightSource: return FixedSize(ctx.vertexBlend->WeightsPerVertex, sizeCode != 0);
    case kNormalSource:
    // Normals are judged by the component word, not by the size code.
    case kStreamNormalSource: return FixedSize(kVec3Words, componentWord != 0);
    case kColorSource: return kColorFormats[sizeCode];
    case kSecondaryColorSource: return FixedSize(kVec3Words, sizeCode != 0);
    default: return kCoordinateFormats[sizeCode];
  }
}

void HwInitVertexStaging(GlContext& ctx) {
  VertexStaging& staging = *Hw(ctx).staging;
  // The identity list, 0 to 191, draws staged vertices in the order they came.
  std::iota(staging.indexList.begin(), staging.indexList.end(), 0);

  VertexStreams& streams = ctx.staging->streams;
  streams.vectors[STREAM_POSITION] = ctx.staging->positions.data();
  streams.vectors[STREAM_COLOR] = staging.colors.data();
  streams.vectors[STREAM_SECONDARY_COLOR] = staging.secondaryColors.data();
  streams.vectors[STREAM_NORMAL] = staging.normals.data();
  for (uint32_t array = 0; array < kCoordinateArrays; ++array) {
    streams.vectors[STREAM_TEXCOORD0 + array] = staging.coordinates[array].data();
  }
  streams.vectors[STREAM_WEIGHTS] = staging.weights.data();
  streams.vectors[STREAM_POSITION1] = staging.streamPositions.data();
  streams.vectors[STREAM_NORMAL1] = staging.streamNormals.data();
  streams.fogCoords = staging.fog.data();
  streams.indexList = staging.indexList.data();

  // The stream pointers have just changed, so sources derived from them must be set up again.
  Hw(ctx).data->VertexSourcesChanged = true;
}

}  // namespace zrv::gl
