// Replaying large nodes under two-sided lighting: the engine lights one side only, and each run of triangles that
// turns its back to the viewer is drawn with the normals reversed. Which way a triangle faces comes from its face
// normal, worked out once for each node and kind of projection.
#include <bit>
#include <cmath>

#include "opengl/context/context.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/lists/nodes.h"
#include "opengl/layers/g2/lists/packets.h"
#include "opengl/layers/g2/lists/streams.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/tcl_constants.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/list_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The facing record of a node, from the list heap: the triangle count T, the number of each primitive's first
// triangle, T face normals, and for a perspective view T plane distances.
enum FacingKind : uint32_t { kNoFacing = 0, kPerspective = 1, kAffine = 2 };

struct TriangleFacingData {
  uint32_t triangles = 0;
  const uint32_t* firstTriangles = nullptr;
  const float* normals = nullptr;
  const float* distances = nullptr;  // Null for an affine view.
};

TriangleFacingData Read(const uint32_t* words, uint32_t primitives, FacingKind kind) {
  TriangleFacingData record{words[0], words + 1};
  if (record.triangles == 0) return record;
  record.normals = reinterpret_cast<const float*>(words + 1 + primitives);
  if (kind == kPerspective) record.distances = record.normals + 3 * record.triangles;
  return record;
}

bool IsTriangleMode(GLenum mode) { return mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP; }

uint32_t TrianglesOf(const NodePrimitive& primitive) {
  if (primitive.mode == GL_TRIANGLES) return primitive.vertexCount / 3;
  return primitive.vertexCount >= 3 ? primitive.vertexCount - 2 : 0;
}

// Triangle j of a primitive, as GL winds it: a strip's odd triangles take their first two vertices swapped.
std::array<uint32_t, 3> TriangleVertices(GLenum mode, uint32_t j) {
  if (mode == GL_TRIANGLES) return {3 * j, 3 * j + 1, 3 * j + 2};
  return j % 2 == 0 ? std::array{j, j + 1, j + 2} : std::array{j + 1, j, j + 2};
}

Vec3 Minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool ProjectionIsAffine(const GlContext& ctx) { return ctx.transform->Projection().matrix.HasAffineLastRow(); }

void FreeFacing(GlContext& ctx, ListVideoBuffer& buffer) {
  if (buffer.primitiveArray && buffer.primitiveArray != &emptyPrimitiveArray) {
    DlHeapFree(ctx.lists->listNamespace->heap, buffer.primitiveArray);
  }
  buffer.primitiveArray = nullptr;
  buffer.layerMode = kNoFacing;
}

// A node that is not all triangles and strips shares the empty record. Without memory the node has none, and its
// triangles are drawn whole.
void BuildFacing(GlContext& ctx, ListVideoBuffer& buffer, FacingKind kind) {
  const GeometryNode& node = *buffer.node;
  FreeFacing(ctx, buffer);
  buffer.layerMode = kind;
  uint64_t triangles = 0;
  for (uint32_t i = 0; i < node.primitiveCount; ++i) {
    const NodePrimitive primitive = node.Primitive(i);
    if (!IsTriangleMode(primitive.mode)) {
      buffer.primitiveArray = &emptyPrimitiveArray;
      return;
    }
    triangles += TrianglesOf(primitive);
  }
  const uint64_t floatsPerTriangle = kind == kPerspective ? 4 : 3;
  const uint64_t words = 1 + node.primitiveCount + floatsPerTriangle * triangles;
  if (words > UINT32_MAX / sizeof(uint32_t)) return;
  auto* record = static_cast<uint32_t*>(DlHeapAlloc(ctx.lists->listNamespace->heap, words * sizeof(uint32_t)));
  if (!record) return;

  record[0] = static_cast<uint32_t>(triangles);
  auto* normals = reinterpret_cast<float*>(record + 1 + node.primitiveCount);
  float* distances = normals + 3 * triangles;
  uint32_t t = 0;
  for (uint32_t i = 0; i < node.primitiveCount; ++i) {
    const NodePrimitive primitive = node.Primitive(i);
    record[1 + i] = t;
    for (uint32_t j = 0; j < TrianglesOf(primitive); ++j, ++t) {
      const auto [ia, ib, ic] = TriangleVertices(primitive.mode, j);
      const Vec3& a = node.Position(primitive.firstVertex + ia);
      const Vec3& b = node.Position(primitive.firstVertex + ib);
      const Vec3& c = node.Position(primitive.firstVertex + ic);
      const Vec3 u = Minus(b, a);
      const Vec3 v = Minus(c, a);
      const Vec3 n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      std::copy(n.begin(), n.end(), normals + 3 * t);
      if (kind == kPerspective) {
        const Vec3 sum = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
        distances[t] = Dot(n, sum) * 0.33333334f;
      }
    }
  }
  buffer.primitiveArray = record;
}

// Built on the first replay after the list was made, and again when the projection turns between affine and not.
void G2BuildFacingData(GlContext& ctx, ListVideoBuffer& buffer) {
  const FacingKind kind = ProjectionIsAffine(ctx) ? kAffine : kPerspective;
  if (buffer.layerMode != kind || buffer.primitiveArray == nullptr) BuildFacing(ctx, buffer, kind);
}

// Where the viewer lies for the facing test: a direction in an affine view, a point in a perspective one.
struct Viewer {
  Vec3 e{};
  bool affine = false;
  bool clockwise = false;  // The front of a triangle is its clockwise side.
};

Viewer ViewerOf(GlContext& ctx) {
  MatrixStackEntry& modelview = ctx.transform->Modelview();
  Viewer viewer{.affine = ProjectionIsAffine(ctx), .clockwise = ctx.polygon->frontFace == GL_CW};
  const MatrixElements& m = modelview.matrix.m;
  if (viewer.affine) {
    viewer.e = {m[2], m[6], m[10]};
  } else {
    // Row w of the transposed inverse is the eye's position in object space.
    CoreUpdateMatrixInverse(ctx, modelview);
    viewer.e = {modelview.inverse.At(3, 0), modelview.inverse.At(3, 1), modelview.inverse.At(3, 2)};
  }
  return viewer;
}

// The lighting-control word's bits that a replay changes for a while.
namespace facing_bits {
inline constexpr uint32_t kBack = 1u << 4;  // The normals are reversed by the rescale factor of -1.
inline constexpr uint32_t kTwoSided = 1u << 10;
inline constexpr uint32_t kFastLighting = 1u << 15 | 1u << 16;
inline constexpr uint32_t kFastLightingHigh = 1u << 16;
}  // namespace facing_bits

// What one replay call keeps of the lighting-control word as it changes it.
struct FacingFrame {
  uint32_t framing = 0;  // The word that the draws began with.
  uint32_t word = 0;     // The word last written.
  bool fastLighting = false;
};

// The fast-lighting bit changes only after a write of kTclSelect.
void BeforeFastLightingChange(PacketWriter& out, uint32_t from, uint32_t to) {
  if ((from ^ to) & facing_bits::kFastLightingHigh) out.Write(kTclSelect, 0u);
}

void WriteLightWord(GlContext& ctx, FacingFrame& frame, uint32_t word) {
  PacketWriter out = ReservePackets(ctx, 2 * PacketWords(1));
  BeforeFastLightingChange(out, frame.word, word);
  out.Write(light_control::kRegister, word);
  frame.word = word;
}

bool FastLightingAllowed(const GlContext& ctx) {
  const VertexEnables& vertexEnables = *ctx.vertexEnables;
  return ctx.transformEnables->ClipPlaneEnables == 0 && !vertexEnables.Has(VertexEnable::kVertexBlend) &&
         !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading);
}

// The word of the triangles' runs: the fast lighting where it is allowed, the normals as given, the engine's two
// sides off.
uint32_t TrianglesWord(const GlContext& ctx, uint32_t word) {
  word &= ~(facing_bits::kFastLighting | facing_bits::kBack | facing_bits::kTwoSided);
  return FastLightingAllowed(ctx) ? word | facing_bits::kFastLighting : word;
}

void EnterTriangles(GlContext& ctx, FacingFrame& frame) {
  if (frame.fastLighting) return;
  WriteLightWord(ctx, frame, TrianglesWord(ctx, frame.word));
  frame.fastLighting = true;
}

void LeaveTriangles(GlContext& ctx, FacingFrame& frame) {
  if (!frame.fastLighting) return;
  WriteLightWord(ctx, frame, frame.framing);
  frame.fastLighting = false;
}

bool FacesAway(const Viewer& viewer, const TriangleFacingData& record, uint32_t t) {
  const float* n = record.normals + 3 * t;
  float s = n[0] * viewer.e[0] + n[1] * viewer.e[1] + n[2] * viewer.e[2];
  if (!viewer.affine) s -= record.distances[t];
  return std::signbit(s) != viewer.clockwise;
}

// A strip run goes as a strip from its first triangle on. One that begins on an odd triangle is then wound the other
// way round, which nothing here reads: the engine's two sides are off, and neither culling nor a mode of each face
// lets a replay take this form.
void DrawRun(GlContext& ctx, const ArrayStreams& base, const NodePrimitive& primitive, uint32_t start,
             uint32_t length) {
  if (primitive.mode == GL_TRIANGLES) {
    G2AimListStreams(ctx, base, primitive.firstVertex + 3 * start);
    return G2DrawListPrimitive(ctx, GL_TRIANGLES, 3 * length);
  }
  G2AimListStreams(ctx, base, primitive.firstVertex + start);
  G2DrawListPrimitive(ctx, GL_TRIANGLE_STRIP, length + 2);
}

struct FacingPrimitive {
  const ArrayStreams* base;
  NodePrimitive primitive;
  const TriangleFacingData* record;  // Null without facing data.
  uint32_t firstTriangle;
  const Viewer* viewer;
  FacingFrame* frame;
};

using FacingDraw = void (*)(GlContext& ctx, const FacingPrimitive& draw);

void DrawWhole(GlContext& ctx, const FacingPrimitive& draw) {
  LeaveTriangles(ctx, *draw.frame);
  G2AimListStreams(ctx, *draw.base, draw.primitive.firstVertex);
  G2DrawListPrimitive(ctx, draw.primitive.mode, draw.primitive.vertexCount);
}

// The maximal runs of triangles that face the same way, each after the word that reverses its normals or not.
void DrawFacingRuns(GlContext& ctx, const FacingPrimitive& draw) {
  FacingFrame& frame = *draw.frame;
  EnterTriangles(ctx, frame);
  const uint32_t triangles = TrianglesOf(draw.primitive);
  if (draw.record == nullptr || draw.record->triangles == 0 || triangles == 0) {
    // Without facing data the primitive goes whole, with its normals as given.
    if (frame.word & facing_bits::kBack) WriteLightWord(ctx, frame, frame.word & ~facing_bits::kBack);
    G2AimListStreams(ctx, *draw.base, draw.primitive.firstVertex);
    return G2DrawListPrimitive(ctx, draw.primitive.mode, draw.primitive.vertexCount);
  }
  for (uint32_t start = 0; start < triangles;) {
    const bool away = FacesAway(*draw.viewer, *draw.record, draw.firstTriangle + start);
    uint32_t end = start + 1;
    while (end < triangles && FacesAway(*draw.viewer, *draw.record, draw.firstTriangle + end) == away) ++end;
    if (((frame.word & facing_bits::kBack) != 0) != away) WriteLightWord(ctx, frame, frame.word ^ facing_bits::kBack);
    DrawRun(ctx, *draw.base, draw.primitive, start, end - start);
    start = end;
  }
}

void G2FacingDrawPoints(GlContext& ctx, const FacingPrimitive& draw) { DrawWhole(ctx, draw); }
void G2FacingDrawLines(GlContext& ctx, const FacingPrimitive& draw) { DrawWhole(ctx, draw); }
void G2FacingDrawLineLoop(GlContext& ctx, const FacingPrimitive& draw) { DrawWhole(ctx, draw); }
void G2FacingDrawLineStrip(GlContext& ctx, const FacingPrimitive& draw) { DrawWhole(ctx, draw); }
void G2FacingDrawTriangles(GlContext& ctx, const FacingPrimitive& draw) { DrawFacingRuns(ctx, draw); }
void G2FacingDrawTriangleStrip(GlContext& ctx, const FacingPrimitive& draw) { DrawFacingRuns(ctx, draw); }
void G2FacingDrawTriangleFan(GlContext& ctx, const FacingPrimitive& draw) { DrawWhole(ctx, draw); }
void G2FacingDrawQuads(GlContext& ctx, const FacingPrimitive& draw) { DrawWhole(ctx, draw); }
void G2FacingDrawQuadStrip(GlContext& ctx, const FacingPrimitive& draw) { DrawWhole(ctx, draw); }
void G2FacingDrawPolygon(GlContext& ctx, const FacingPrimitive& draw) { DrawWhole(ctx, draw); }

constexpr std::array<FacingDraw, GL_POLYGON + 1> G2FacingDrawTable = {
    G2FacingDrawPoints,    G2FacingDrawLines,         G2FacingDrawLineLoop,    G2FacingDrawLineStrip,
    G2FacingDrawTriangles, G2FacingDrawTriangleStrip, G2FacingDrawTriangleFan, G2FacingDrawQuads,
    G2FacingDrawQuadStrip, G2FacingDrawPolygon,
};

void SendEyeVector(GlContext& ctx, float rescale) {
  const auto [x, y, z] = kEyeDirection;
  WriteVectorConstant(ctx, tcl_slot::kEyeVector, std::array{x, y, z, rescale});
}

// A node of one primitive of triangles sets the fast lighting and the factor that reverses the normals before the
// words that frame its draws, which then carry the runs' word.
uint32_t LeadOneTrianglePrimitive(GlContext& ctx, const GeometryNode& node, uint32_t lightControl) {
  if (!IsTriangleMode(node.Primitive(0).mode)) return lightControl;
  const uint32_t word = TrianglesWord(ctx, lightControl);
  {
    PacketWriter out = ReservePackets(ctx, PacketWords(1));
    BeforeFastLightingChange(out, lightControl, word);
  }
  SendEyeVector(ctx, -1.0f);
  return word;
}

void DrawTwoSided(GlContext& ctx, ListVideoBuffer& buffer, const GeometryNode& node, uint32_t first, uint32_t count,
                  bool onePrimitive) {
  G2BuildFacingData(ctx, buffer);
  const FacingKind kind = static_cast<FacingKind>(buffer.layerMode);
  std::optional<TriangleFacingData> record;
  if (buffer.primitiveArray) record = Read(buffer.primitiveArray, node.primitiveCount, kind);

  const uint32_t saved = G2(ctx).shadow.tcl.lightControl[0];
  const uint32_t framing = (saved & ~stream_lighting::kCleared) | stream_lighting::kSet;
  FacingFrame frame{framing, framing};
  // One primitive of triangles began with the runs' word and the reversing factor; another goes without them.
  const bool reversing = !onePrimitive || IsTriangleMode(node.Primitive(first).mode);
  if (onePrimitive && reversing) {
    frame.word = (TrianglesWord(ctx, saved) & ~stream_lighting::kCleared) | stream_lighting::kSet;
    frame.fastLighting = true;
  }
  if (!onePrimitive) SendEyeVector(ctx, -1.0f);
  const Viewer viewer = ViewerOf(ctx);
  const ArrayStreams base = G2(ctx).listStreams;
  for (uint32_t i = first; i < first + count; ++i) {
    const NodePrimitive primitive = node.Primitive(i);
    G2SetListStipple(ctx, primitive.mode);
    const uint32_t firstTriangle = record && record->triangles != 0 ? record->firstTriangles[i] : 0;
    const FacingPrimitive draw{&base, primitive, record ? &*record : nullptr, firstTriangle, &viewer, &frame};
    G2FacingDrawTable[primitive.mode](ctx, draw);
  }
  // The saved words follow, behind a write of kTclSelect where they turn the fast-lighting bit back.
  {
    PacketWriter out = ReservePackets(ctx, PacketWords(1));
    BeforeFastLightingChange(out, frame.word, saved);
  }
  // The factor goes back too, for the lit paths that read it.
  if (reversing) SendEyeVector(ctx, ctx.transform->Modelview().rescaleFactor);
}

void DrawOnePrimitive(GlContext& ctx, ListVideoBuffer& buffer, const GeometryNode& node, uint32_t first,
                      uint32_t count) {
  DrawTwoSided(ctx, buffer, node, first, count, true);
}
void DrawPrimitives(GlContext& ctx, ListVideoBuffer& buffer, const GeometryNode& node, uint32_t first, uint32_t count) {
  DrawTwoSided(ctx, buffer, node, first, count, false);
}

constexpr ListNodeReplay kOnePrimitive{DrawOnePrimitive, LeadOneTrianglePrimitive, true};
constexpr ListNodeReplay kPrimitives{DrawPrimitives, nullptr, true};

}  // namespace

// Also the materials of the two sides must be the same: the engine lights both with the front one.
bool G2TwoSidedReplayFits(const GlContext& ctx) {
  const ColorEnables& colorEnables = *ctx.colorEnables;
  const TransformEnables& transformEnables = *ctx.transformEnables;
  const TextureEnables& textureEnables = *ctx.textureEnables;
  const LightingState& lighting = *ctx.lighting;
  const FaceMaterials& faceMaterials = *ctx.faceMaterials;
  if (!ctx.lightingEnables->Has(LightingEnable::kLighting) || !lighting.TwoSidedLighting) return false;
  if (ctx.rasterEnables->Has(RasterEnable::kCullFace) || transformEnables.Has(TransformEnable::kNormalize) ||
      transformEnables.Has(TransformEnable::kRescaleNormal)) {
    return false;
  }
  for (uint32_t unit = 0; unit < kTextureUnitSlots; ++unit) {
    if (!textureEnables.TexCoordUnitEnables[unit].Any(UnitEnable::kAnyGen)) continue;
    for (const TexGenCoord& coord : ctx.textureUnits->units[unit].texGen) {
      if (coord.genMode == GL_SPHERE_MAP || coord.genMode == GL_NORMAL_MAP || coord.genMode == GL_REFLECTION_MAP) {
        return false;
      }
    }
  }
  if (colorEnables.Has(ColorEnable::kColorMaterial) && faceMaterials.ColorMaterialFace != GL_FRONT_AND_BACK)
    return false;
  return faceMaterials.materials[0] == faceMaterials.materials[1];
}

void G2ReplayForm0TwoSided(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  G2ReplayNodeFromStreams(ctx, &LayerListSlots::DrawListBlockKind1, false, kOnePrimitive, node, first, count);
}
void G2ReplayForm1TwoSided(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  G2ReplayNodeFromStreams(ctx, &LayerListSlots::DrawListBlockKind3, false, kOnePrimitive, node, first, count);
}
void G2ReplayForm2TwoSided(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  G2ReplayNodeFromStreams(ctx, &LayerListSlots::DrawListBlockKind2, true, kPrimitives, node, first, count);
}
void G2ReplayForm3TwoSided(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  G2ReplayNodeFromStreams(ctx, &LayerListSlots::DrawListBlockKind4, true, kPrimitives, node, first, count);
}

}  // namespace zrv::gl
