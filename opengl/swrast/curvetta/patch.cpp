// Curvetta for staged vertices: each triangle of a batch is evaluated into the output area, and the layer's own render
// procedure sends that to the chip as a list of triangles.
#include <algorithm>
#include <bit>
#include <utility>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/limits.h"
#include "opengl/base/repeated.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/curvetta_weights.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/vertex_blend_state.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/swrast/curvetta/curvetta.h"
#include "opengl/swrast/curvetta/vector3.h"

namespace zrv::gl {
namespace {

using Corners = std::array<uint32_t, 3>;  // places in the staged batch
using OutputStream = std::array<Vec4, CURVETTA_OUTPUT_CAPACITY>;

// The output area has no room for the unused stream numbers between the texture units and the weights.
constexpr uint32_t kLowStreams = STREAM_TEXCOORD0 + kTextureCoordSlots;
static_assert(kLowStreams + kVectorStreams - STREAM_WEIGHTS == CurvettaOutputArea::kStreams);

// Streams from STREAM_WEIGHTS up are packed directly after the low ones, so STREAM_WEIGHTS itself
// lands at kLowStreams. A number from the gap must not be passed: it would land on a lower
// stream's storage.
OutputStream& OutputOf(CurvettaOutputArea& area, uint32_t stream) {
  return area.vectors[stream < kLowStreams ? stream : stream - STREAM_WEIGHTS + kLowStreams];
}

// One entry of the weight table, whose layout goes by the modes.
template <bool kCubic, bool kQuadratic>
struct WeightEntry {
  // The stride must agree with the table in CurvettaState, so the render row has to be chosen to
  // suit the table that was built. A cubic row has the same length whether or not the normals are
  // quadratic.
  static constexpr size_t kFloats = kCubic ? kCubicRowFloats : kQuadratic ? kLinearNormalRowFloats : kLinearRowFloats;

  WeightEntry(const float* table, int32_t vertex) : f(table + vertex * kFloats) {}

  // A cubic entry is three groups of four floats, each with a corner's share in its last place.
  // The other layouts begin with the three shares.
  Barycentric Shares() const { return kCubic ? Barycentric{f[3], f[7], f[11]} : Barycentric{f[0], f[1], f[2]}; }
  // Only meaningful in a cubic entry, as are the outgoing offsets; elsewhere these floats are the
  // shares.
  float IncomingEdgeOffset(size_t corner) const { return f[corner]; }
  float OutgoingEdgeOffset(size_t corner) const { return f[4 + corner]; }
  float NormalCorrection(size_t edge) const { return f[(kCubic ? 8 : 4) + edge]; }

  const float* f;
};

// What is the same for every vertex of a patch. Edge i runs from corner i to the next.
template <bool kCubic, bool kQuadratic>
class Surface {
 public:
  using Entry = WeightEntry<kCubic, kQuadratic>;

  Surface(const VertexStreams& input, const Corners& corners, bool readsNormals) {
    for (size_t i = 0; i < 3; ++i) {
      positions_[i] = Vector3::Of(input.vectors[STREAM_POSITION][corners[i]]);
      // Normals that are not read stay zero, which makes the slopes and ratios below zero too.
      if (readsNormals) normals_[i] = Vector3::Of(input.vectors[STREAM_NORMAL][corners[i]]);
    }
    // A second loop, because each edge needs the position and normal of the next corner to be
    // loaded already.
    for (size_t i = 0; i < 3; ++i) {
      const size_t next = (i + 1) % 3;
      edges_[i] = positions_[next] - positions_[i];
      outgoingSlopes_[i] = Dot(edges_[i], normals_[i]);
      // Filed under the corner where the edge arrives, so that each corner holds the slopes of
      // both its edges against its own normal. Corner 0 gets edge 0 as outgoing and edge 2 as
      // incoming.
      incomingSlopes_[next] = Dot(edges_[i], normals_[next]);
      const float lengthSquared = Dot(edges_[i], edges_[i]);
      // An edge of no length gets 0 instead of a division by zero. For an edge (2, 0, 0) whose two
      // normals add up to 1 along x, the ratio is 2 / 4 = 0.5; times the edge that is (1, 0, 0),
      // the part of the normals' sum that lies along the edge.
      ratios_[i] = lengthSquared > 0.0f ? Dot(edges_[i], normals_[i] + normals_[next]) / lengthSquared : 0.0f;
    }
  }

  Vector3 PositionAt(const Entry& entry) const {
    // The flat point comes first, then a lift along each corner's normal. Where the normals are
    // perpendicular to the edges all slopes are zero, and the patch stays flat.
    Vector3 position = entry.Shares().Mix(positions_[0], positions_[1], positions_[2]);
    for (size_t i = 0; kCubic && i < 3; ++i) {
      const float lift =
          entry.OutgoingEdgeOffset(i) * outgoingSlopes_[i] + entry.IncomingEdgeOffset(i) * incomingSlopes_[i];
      position = position + lift * normals_[i];
    }
    return position;
  }

  Vector3 NormalAt(const Entry& entry) const {
    Vector3 normal = entry.Shares().Mix(normals_[0], normals_[1], normals_[2]);
    for (size_t i = 0; kQuadratic && i < 3; ++i) normal = normal + ratios_[i] * entry.NormalCorrection(i) * edges_[i];
    return Normalized(normal);
  }

 private:
  std::array<Vector3, 3> positions_{}, normals_{}, edges_{};
  std::array<float, 3> outgoingSlopes_{}, incomingSlopes_{}, ratios_{};
};

// The attributes that are simply mixed, beside the position and the normal.
struct Layout {
  uint32_t streams = 0;  // a bit for each
  // Fog coordinates are not among the vector streams, so they have no bit.
  bool fogCoords = false;
};

constexpr uint32_t StreamBit(uint32_t stream) { return 1u << stream; }
constexpr Layout kBasicLayout{StreamBit(STREAM_COLOR) | StreamBit(STREAM_TEXCOORD0) | StreamBit(STREAM_TEXCOORD0 + 1)};

// Whatever is left out here is not mixed. Apart from texture units, such a stream still points at
// the output area and shows what was last written there, so everything that the downstream
// procedure reads has to be covered.
Layout FullLayout(const GlContext& ctx) {
  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  const ColorEnables& colorEnables = *ctx.colorEnables;
  const TextureEnables& textureEnables = *ctx.textureEnables;
  const VertexEnables& vertexEnables = *ctx.vertexEnables;
  const FogEnables& fogEnables = *ctx.fogEnables;
  const bool lit = lightingEnables.Has(LightingEnable::kLighting);
  const bool secondary = colorEnables.Has(ColorEnable::kColorSum) ||
                         ctx.fragmentInputEnables->Has(FragmentInputEnable::kCombinerSecondaryColor) ||
                         ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading);
  Layout layout;
  // Lighting replaces the vertex colour, unless the material tracks it.
  if (!lit || colorEnables.Has(ColorEnable::kColorMaterial)) layout.streams |= StreamBit(STREAM_COLOR);
  if (!lit && secondary) layout.streams |= StreamBit(STREAM_SECONDARY_COLOR);
  for (uint32_t unit = 0; unit < std::min(ctx.features->EnabledUnitLimit, ctx.coordUnitCounts->MaxTextureCoordUnits);
       ++unit) {
    if (textureEnables.TexImageUnitEnables[unit].Has(UnitEnable::kAnyTarget))
      layout.streams |= StreamBit(STREAM_TEXCOORD0 + unit);
  }
  if (vertexEnables.Has(VertexEnable::kVertexBlend)) {
    layout.streams |= StreamBit(STREAM_WEIGHTS);
    if (std::ranges::max(ctx.vertexBlend->VertexSources) > 0) {
      layout.streams |= StreamBit(STREAM_POSITION1) | StreamBit(STREAM_NORMAL1);
    }
  }
  layout.fogCoords = fogEnables.Has(FogEnable::kFixedFog) && ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT;
  return layout;
}

template <typename Visitor>
void ForEachStream(uint32_t streams, Visitor visit) {
  // Clears the lowest bit on each turn, so streams are visited in rising order: bits 1010 give 1,
  // then 3.
  for (; streams != 0; streams &= streams - 1) visit(static_cast<uint32_t>(std::countr_zero(streams)));
}

// Every stream is redirected to the output area, except the texture units that take no part.
VertexStreams PatchStreams(CurvettaState& state, VertexStreams streams, const Layout& layout) {
  const uint32_t otherThanUnits = LowBits(STREAM_TEXCOORD0) | (LowBits(kVectorStreams) & ~LowBits(STREAM_WEIGHTS));
  ForEachStream(otherThanUnits | layout.streams,
                [&](uint32_t stream) { streams.vectors[stream] = OutputOf(state.output, stream).data(); });
  streams.fogCoords = state.output.fogCoords.data();
  // All patches share one index list; from triangle to triangle only the vertices change.
  streams.indexList = state.indexList;
  return streams;
}

template <typename Entry, typename T>
void MixStream(const CurvettaState& state, const T* input, const Corners& corners, T* output) {
  // The input and output must not overlap, since the corners are read again for each vertex.
  for (int32_t vertex = 0; vertex < state.vertexCount; ++vertex) {
    output[vertex] =
        Entry(state.weightTable, vertex).Shares().Mix(input[corners[0]], input[corners[1]], input[corners[2]]);
  }
}

template <bool kFull, bool kCubic, bool kQuadratic>
void BuildPatch(CurvettaState& state, const VertexStreams& input, const Layout& layout, const Corners& corners) {
  using Entry = WeightEntry<kCubic, kQuadratic>;
  const Surface<kCubic, kQuadratic> surface(input, corners, kFull || kCubic);
  OutputStream& positions = OutputOf(state.output, STREAM_POSITION);
  OutputStream& normals = OutputOf(state.output, STREAM_NORMAL);
  for (int32_t vertex = 0; vertex < state.vertexCount; ++vertex) {
    const Entry entry(state.weightTable, vertex);
    positions[vertex] = surface.PositionAt(entry).With(1.0f);
    if constexpr (kFull) normals[vertex] = surface.NormalAt(entry).With(0.0f);
  }
  // This relies on the table starting at corner 0 and ending at corner 2. Those two vertices are
  // copied exactly, with the w they were staged with, while the others have w = 1.
  if constexpr (!kFull) {
    positions[0] = input.vectors[STREAM_POSITION][corners[0]];
    positions[state.vertexCount - 1] = input.vectors[STREAM_POSITION][corners[2]];
  }

  // These get the plain mix even on a curved patch, the second position and normal included.
  ForEachStream(layout.streams, [&](uint32_t stream) {
    OutputStream& output = OutputOf(state.output, stream);
    MixStream<Entry>(state, input.vectors[stream], corners, output.data());
    if (stream != STREAM_SECONDARY_COLOR && stream != STREAM_POSITION1) return;
    for (Vec4& value : std::span(output).first(state.vertexCount)) value[kW] = stream == STREAM_POSITION1 ? 1.0f : 0.0f;
  });
  if (layout.fogCoords) MixStream<Entry>(state, input.fogCoords, corners, state.output.fogCoords.data());
}

// The triangle that a staged vertex completes.
template <GLenum kMode>
Corners TriangleEndingAt(uint32_t last) {
  if constexpr (kMode == GL_TRIANGLE_FAN) return {0, last - 1, last};
  // Every other triangle of a strip has its first two corners swapped, to keep the winding the
  // same: last = 2 gives 0 1 2, and last = 3 gives 2 1 3. The completing vertex stays third.
  const uint32_t swapped = kMode == GL_TRIANGLE_STRIP ? last & 1 : 0;
  return {last - 2 + swapped, last - 1 - swapped, last};
}

template <GLenum kMode, bool kFull, bool kCubic, bool kQuadratic>
void SwCurvettaTessellate(GlContext& ctx) {
  CurvettaState& state = *ctx.curvetta;
  if (!state.indexList || !state.weightTable) return;

  G2VertexBuffer& staging = *ctx.staging;
  const Layout layout = kFull ? FullLayout(ctx) : kBasicLayout;
  // From here until the state is put back, the staging buffer describes a patch. PatchStreams
  // works on a copy, so `input` still points at the staged vertices.
  const VertexStreams input = std::exchange(staging.streams, PatchStreams(state, staging.streams, layout));
  // The count now stands for the patch's indices, while the loop runs on the batch's own count.
  const uint32_t count = std::exchange(staging.vertexCount, state.indexCount);
  const GLenum mode = std::exchange(staging.primitiveMode, GL_TRIANGLES);

  // Incomplete triangles are left out: seven vertices of GL_TRIANGLES stop at 2 and 5, which makes
  // two patches, and fewer than three make none.
  for (uint32_t last = 2; last < count; last += kMode == GL_TRIANGLES ? 3 : 1) {
    // Each patch overwrites the one before it in the output area, so it has to be sent on before
    // the next is built.
    BuildPatch<kFull, kCubic, kQuadratic>(state, input, layout, TriangleEndingAt<kMode>(last));
    (*staging.downstreamRowProcs)[GL_TRIANGLES](ctx);
  }

  // The batch is put back as it was staged, so the caller finds its own streams, count and mode.
  staging.streams = input;
  staging.vertexCount = count;
  staging.primitiveMode = mode;
}

void SwCurvettaPassThrough(GlContext& ctx) { (*ctx.staging->downstreamRowProcs)[ctx.staging->primitiveMode](ctx); }

template <size_t kRow>
constexpr ModeProcs MakeRow() {
  // The two linear bits switch a curve off, so row 0 is the basic layout with both curves. Row 5 =
  // 4 + 1 is the full layout with flat points and quadratic normals.
  constexpr bool kFull = (kRow & kCurvettaFullLayoutRow) != 0;
  constexpr bool kCubic = (kRow & kCurvettaLinearPointsRow) == 0;
  constexpr bool kQuadratic = (kRow & kCurvettaLinearNormalsRow) == 0;
  // Modes other than the three below keep this entry and reach the downstream procedure untouched.
  ModeProcs row = Repeated<kPrimitiveModes, ContextProc>(SwCurvettaPassThrough);
  row[GL_TRIANGLES] = SwCurvettaTessellate<GL_TRIANGLES, kFull, kCubic, kQuadratic>;
  row[GL_TRIANGLE_STRIP] = SwCurvettaTessellate<GL_TRIANGLE_STRIP, kFull, kCubic, kQuadratic>;
  row[GL_TRIANGLE_FAN] = SwCurvettaTessellate<GL_TRIANGLE_FAN, kFull, kCubic, kQuadratic>;
  return row;
}

}  // namespace

// A row's place must equal its template argument, since callers build the index from the row bits.
constinit const std::array<ModeProcs, 8> CurvettaRenderRows{MakeRow<0>(), MakeRow<1>(), MakeRow<2>(), MakeRow<3>(),
                                                            MakeRow<4>(), MakeRow<5>(), MakeRow<6>(), MakeRow<7>()};

}  // namespace zrv::gl
