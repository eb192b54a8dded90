// Curvetta for software vertices, and the command that sets it up.
#include <algorithm>

#include "common/numeric.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/transform/lighting.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/current_state.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_size_bits.h"
#include "opengl/swrast/curvetta/curvetta.h"
#include "opengl/swrast/curvetta/vector3.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/finish_vertex.h"
#include "opengl/swrast/vertex/vertex_math.h"

namespace zrv::gl {
namespace {

constexpr float kEdgePointFactor = 0.3333f;  // not quite a third
constexpr float kSixth = 0.16666667f;
constexpr size_t kTriangleCorners = 3;

// The control points of a Bezier triangle, row by row from the apex (corner 1) down to the base (corner 0 to corner 2).
template <size_t kDegree>
using ControlNet = std::array<Vector3, (kDegree + 1) * (kDegree + 2) / 2>;

// De Casteljau's reduction, in place: each point is overwritten after its last use.
template <size_t kDegree>
Vector3 Evaluate(ControlNet<kDegree> net, const Barycentric& at) {
  // The net is passed by value, so the caller's copy stays whole for the next point. At degree 3
  // the passes leave six points, then three, then one, which is the point on the surface.
  for (size_t rows = kDegree; rows > 0; --rows) {
    for (size_t row = 0, point = 0; row < rows; ++row) {
      for (size_t column = 0; column <= row; ++column, ++point) {
        // The sources are the neighbour below on the left, the point itself and the neighbour
        // below on the right, so w0 pulls towards corner 0, w1 towards the apex and w2 towards
        // corner 2. Point 1 in row 1, for instance, mixes points 3, 1 and 4. Both nets have to be
        // listed in this order.
        net[point] = at.Mix(net[point + row + 1], net[point], net[point + row + 2]);
      }
    }
  }
  return net[0];
}

struct Corner {
  explicit Corner(const SwVertex& vertex) : position(Vector3::Of(vertex.obj)), normal(Vector3::Of(vertex.normal)) {}

  // A third of the way along the edge, in this corner's tangent plane.
  Vector3 Toward(const Corner& other) const {
    // Taking out the part of the edge that runs along the normal leaves a step in the tangent
    // plane, provided the normal has unit length. With an edge of (3, 0, 0) and a normal of (0.6,
    // 0, 0.8) the dot product is 1.8, the projected edge is (1.92, 0, -1.44), and the control
    // point lies about (0.64, 0, -0.48) from the corner.
    const Vector3 edge = other.position - position;
    return position + kEdgePointFactor * (edge - Dot(edge, normal) * normal);
  }

  Vector3 position;
  Vector3 normal;
};

ControlNet<3> PositionNet(const Corner& c0, const Corner& c1, const Corner& c2) {
  // The digits count the pull of corners 0, 1 and 2, so b210 lies near corner 0 on the way to
  // corner 1. An edge point depends on the two corners of its edge alone, which keeps neighbouring
  // patches together where they share positions and normals.
  const Vector3 b210 = c0.Toward(c1), b120 = c1.Toward(c0), b021 = c1.Toward(c2);
  const Vector3 b012 = c2.Toward(c1), b201 = c0.Toward(c2), b102 = c2.Toward(c0);
  // This is one and a half times the mean of the edge points less half the mean of the corners.
  // The weights add up to 6/4 - 3/6 = 1, so the point moves along with the triangle.
  const Vector3 b111 =
      0.25f * (b210 + b120 + b021 + b012 + b201 + b102) - kSixth * (c0.position + c1.position + c2.position);
  return {c1.position, b120, b021, b210, b111, b012, c0.position, b201, b102, c2.position};
}

// The mean of the two normals, mirrored in the plane that halves the edge.
Vector3 MidEdgeNormal(const Corner& a, const Corner& b) {
  // Swapping a and b only turns the sign of the edge direction, which enters twice, so both
  // triangles at an edge get the same normal. Two normals of (0.6, 0, 0.8) on an edge along x add
  // up to (1.2, 0, 1.6) and come out as (-0.6, 0, 0.8). Corners in the same place give a direction
  // of zero and thus the plain mean.
  const Vector3 sum = a.normal + b.normal;
  const Vector3 along = Normalized(b.position - a.position);
  return Normalized(sum - 2.0f * Dot(sum, along) * along);
}

ControlNet<2> NormalNet(const Corner& c0, const Corner& c1, const Corner& c2) {
  // The order is that of PositionNet with one row less: the apex, the middles of its two edges,
  // then corner 0, the middle of the base and corner 2.
  return {c1.normal, MidEdgeNormal(c0, c1), MidEdgeNormal(c1, c2), c0.normal, MidEdgeNormal(c2, c0), c2.normal};
}

// These values are mixed linearly whatever the point and normal modes are, since the control nets
// serve only position and normal.
void MixAttributes(const GlContext& ctx, SwVertex& result, const Barycentric& at, const SwVertex& v0,
                   const SwVertex& v1, const SwVertex& v2) {
  const auto mix = [&](auto field) { result.*field = at.Mix(v0.*field, v1.*field, v2.*field); };
  for (auto color :
       {&SwVertex::frontColor, &SwVertex::backColor, &SwVertex::frontSecondary, &SwVertex::backSecondary}) {
    mix(color);
  }
  // The loop above has just mixed this alpha from the corners, so the zero has to come after it.
  result.frontSecondary[kAlpha] = result.backSecondary[kAlpha] = 0.0f;
  mix(&SwVertex::fogFactor);
  mix(&SwVertex::fogCoord);
  // TransformPatchVertex tests the same enable before it takes the blending path. Without it these
  // fields keep whatever the output vertex held.
  if (ctx.vertexEnables->Has(VertexEnable::kVertexBlend)) {
    for (auto field : {&SwVertex::weights, &SwVertex::streamObj, &SwVertex::streamNormal}) mix(field);
  }

  // The first unit is also what feedback reports.
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    // A higher unit without a texture is passed over, and its coordinates in the output vertex
    // stay stale.
    if (unit > 0 && !ctx.unitTextures->unitTexture[unit]) continue;
    result.texCoord[unit] = at.Mix(v0.texCoord[unit], v1.texCoord[unit], v2.texCoord[unit]);
  }
}

// Each row of the grid, from the apex down, is a strip with the winding of the input triangle.
void WriteIndices(uint32_t segments, uint32_t* indices) {
  const auto emit = [&](uint32_t i, uint32_t j, uint32_t k) {
    indices = std::ranges::copy(std::array{i, j, k}, indices).out;
  };
  // Row r of the grid has r + 1 points, so upper simply runs on from one row to the next. The rows
  // add up to segments * segments triangles of three indices each.
  for (uint32_t row = 0, upper = 0; row < segments; ++row) {
    for (uint32_t column = 0; column <= row; ++column, ++upper) {
      const uint32_t lower = upper + row + 1;
      // With two segments the points are 0, then 1 and 2, then 3, 4 and 5, and the triangles are
      // (1, 0, 2), (3, 1, 4), (4, 1, 2) and (4, 2, 5). With one segment only (1, 0, 2) remains,
      // which is corners 0, 1 and 2 of the input.
      emit(lower, upper, lower + 1);
      // The last point of the upper row has no neighbour to its right, so no inverted triangle
      // hangs from it.
      if (column < row) emit(lower + 1, upper, upper + 1);
    }
  }
}

void TransformPatchVertex(GlContext& ctx, SwVertex& vertex) {
  const bool blended = ctx.vertexEnables->Has(VertexEnable::kVertexBlend);
  vertex.clip = blended ? ClipPosition<4, true>(ctx, vertex) : ClipPosition<4, false>(ctx, vertex);
  // A plain assignment wipes the flags, so it has to come before the clip codes are worked out.
  // The edge flag is the current one, not that of a corner.
  vertex.flags = ctx.current->edgeFlag | VertexSizeBits(4) | SW_VTX_CLIP;
  (ctx.transformEnables->ClipPlaneEnables != 0 ? SwComputeUserClipCodes : SwComputeClipCodes)(ctx, vertex);
}

// Under colour material the material follows the colour of each new vertex, as it follows that of each given one;
// the material of the current colour comes back at the end.
class TrackedMaterial {
 public:
  // Whether colour is tracked is settled once, so that the destructor undoes the work under the
  // same condition under which Light did it.
  explicit TrackedMaterial(GlContext& ctx) : ctx_(ctx), active_(SwPatchesTrackColor(ctx)), saved_(ctx.current->color) {}
  TrackedMaterial(const TrackedMaterial&) = delete;
  TrackedMaterial& operator=(const TrackedMaterial&) = delete;
  ~TrackedMaterial() {
    if (!active_) return;
    // The colour has to be back before Track, which hands on only the context and the face.
    ctx_.current->color = saved_;
    Track();
  }

  // Lights the vertex with its own colour as material, before anything needs its lit colours.
  void Light(SwVertex& vertex) {
    if (!active_) return;
    ctx_.current->color = vertex.frontColor;
    Track();
    SwFinishVertex(ctx_, vertex, ctx_.needs->LightingNeeds);
  }

 private:
  void Track() {
    const GLenum faces = ctx_.faceMaterials->ColorMaterialFace;
    // GL_FRONT_AND_BACK is neither of the two values and so passes both tests.
    if (faces != GL_BACK) ctx_.vertexProcs->ColorMaterialUpdate(ctx_, kFrontFace);
    if (faces != GL_FRONT) ctx_.vertexProcs->ColorMaterialUpdate(ctx_, kBackFace);
  }

  GlContext& ctx_;
  const bool active_;
  const Color saved_;
};

// The weights of the corners at each point of the grid, in the order in which the tessellator writes the points.
template <typename Visit>
void ForEachGridPoint(int32_t level, Visit visit) {
  // The level counts the points added along an edge, so level 0 has one segment and visits just
  // the three corners.
  const int32_t segments = level + 1;
  const auto share = [segments](int32_t steps) { return static_cast<float>(steps) / static_cast<float>(segments); };
  for (int32_t row = 0; row <= segments; ++row) {
    for (int32_t column = 0; column <= row; ++column) {
      // The three step counts always add up to segments. At level 1 the weights are (0, 1, 0),
      // then (0.5, 0.5, 0) and (0, 0.5, 0.5), then (1, 0, 0), (0.5, 0, 0.5) and (0, 0, 1).
      // WriteIndices relies on this numbering.
      visit(Barycentric{share(row - column), share(segments - row), share(column)});
    }
  }
}

MaterialRecord MixMaterial(const Barycentric& at, const MaterialRecord& m0, const MaterialRecord& m1,
                           const MaterialRecord& m2) {
  // A member that is not mixed below keeps the value of corner 0.
  MaterialRecord mixed = m0;
  for (auto color :
       {&MaterialRecord::ambient, &MaterialRecord::diffuse, &MaterialRecord::specular, &MaterialRecord::emission}) {
    mixed.*color = at.Mix(m0.*color, m1.*color, m2.*color);
  }
  mixed.shininess = at.Mix(m0.shininess, m1.shininess, m2.shininess);
  return mixed;
}

// Lights each new vertex with a material mixed from those of the corners; the material in force comes back at the
// end.
class MixedMaterial {
 public:
  // The corner records are only pointed to, so they must outlive this object. With a null pointer
  // both Apply and the destructor do nothing.
  MixedMaterial(GlContext& ctx, const PatchCornerMaterials* corners)
      : ctx_(ctx), corners_(corners), saved_(ctx.faceMaterials->materials) {}
  MixedMaterial(const MixedMaterial&) = delete;
  MixedMaterial& operator=(const MixedMaterial&) = delete;
  ~MixedMaterial() {
    if (corners_ == nullptr) return;
    ctx_.faceMaterials->materials = saved_;
    Update();
  }

  bool Active() const { return corners_ != nullptr; }

  void Apply(const Barycentric& at) {
    if (corners_ == nullptr) return;
    const PatchCornerMaterials& c = *corners_;
    for (const Face face : {kFrontFace, kBackFace}) {
      ctx_.faceMaterials->materials[face] = MixMaterial(at, c[0][face], c[1][face], c[2][face]);
    }
    Update();
  }

 private:
  void Update() {
    constexpr Flags<MaterialChange> kEvery = MaterialChange::kAll;
    CoreUpdateMaterialProducts(ctx_, kEvery, kEvery);
  }

  GlContext& ctx_;
  const PatchCornerMaterials* corners_;
  const PerFace<MaterialRecord> saved_;
};

// The mode is written only after the value has proved to be one of the two, so a refused call
// leaves the setting as it was.
bool StoreMode(GLenum& mode, float value, GLenum curved, GLenum linear) {
  const auto named = SaturatingCast<GLenum>(value);
  if (named != curved && named != linear) return false;
  mode = named;
  return true;
}

void SwSetPNTrianglesParam(GLenum name, GLfloat value) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;

  CurvettaSettings& settings = *ctx.pnTriangles;
  Flags<CurvettaPart>& changed = ctx.dirty->DirtyCurvettaParts;
  if (name == GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV) {
    // The range is negated as a whole so that NaN, for which both comparisons are false, is
    // refused too. A fraction passes: 2.7 is accepted, and the casts to int32_t where the level is
    // used make it 2.
    if (!(value >= 0.0f && value <= static_cast<float>(ctx.limits->maxCurvettaLevel))) {
      return IcdSetGlError(GL_INVALID_VALUE);
    }
    settings.level = value;
    // SwSetupCurvetta looks at these bits to decide whether it must take the settings anew.
    changed |= CurvettaPart::kLevel;
  } else if (name == GL_PN_TRIANGLES_POINT_MODE_ZRV &&
             StoreMode(settings.pointMode, value, GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV,
                       GL_PN_TRIANGLES_POINT_MODE_LINEAR_ZRV)) {
    changed |= CurvettaPart::kPointMode;
  } else if (name == GL_PN_TRIANGLES_NORMAL_MODE_ZRV &&
             StoreMode(settings.normalMode, value, GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV,
                       GL_PN_TRIANGLES_NORMAL_MODE_LINEAR_ZRV)) {
    changed |= CurvettaPart::kNormalMode;
  } else {
    // A known mode name whose value StoreMode refused ends up here as well. Like the other early
    // returns, this one leaves the context unmarked.
    return IcdSetGlError(GL_INVALID_ENUM);
  }
  CoreMarkDirty(ctx, DirtyBitA::kCurvetta);
}

void SwPNTrianglesiZRV(GLenum name, GLint value) { SwSetPNTrianglesParam(name, static_cast<float>(value)); }

}  // namespace

// The caller provides the room: level 2 has three segments and writes 10 vertices and, for 9
// triangles, 27 indices. The corners are read again for each point, so they must not lie in the
// output.
PatchSize SwTessellatePNTriangle(const GlContext& ctx, int32_t level, const SwVertex& v0, const SwVertex& v1,
                                 const SwVertex& v2, SwVertex* vertices, uint32_t* indices) {
  const Corner c0(v0), c1(v1), c2(v2);
  const ControlNet<3> positions = PositionNet(c0, c1, c2);
  const ControlNet<2> normals = NormalNet(c0, c1, c2);
  const bool cubic = ctx.pnTriangles->pointMode == GL_PN_TRIANGLES_POINT_MODE_CUBIC_ZRV;
  const bool quadratic = ctx.pnTriangles->normalMode == GL_PN_TRIANGLES_NORMAL_MODE_QUADRATIC_ZRV;

  // Each weight is a quotient of its own, so that a point of an edge owes nothing to the opposite corner.
  ForEachGridPoint(level, [&](const Barycentric& at) {
    SwVertex& vertex = *vertices++;
    // The nets work in three components, so the new w is 1 whatever w the corners had.
    vertex.obj = (cubic ? Evaluate<3>(positions, at) : at.Mix(c0.position, c1.position, c2.position)).With(1.0f);
    // A mix of unit normals is shorter than one: halfway between two at right angles the length is
    // about 0.71.
    vertex.normal =
        Normalized(quadratic ? Evaluate<2>(normals, at) : at.Mix(c0.normal, c1.normal, c2.normal)).With(0.0f);
    MixAttributes(ctx, vertex, at, v0, v1, v2);
    vertex.flags = 0;
    vertex.colorSet = kFrontFace;
  });
  WriteIndices(level + 1, indices);
  return {CurvettaVertexCount(level), CurvettaTriangleCount(level)};
}

void SwDrawPNTriangles(GlContext& ctx, SwVertex* vertices, const uint32_t* indices, PatchSize size,
                       const PatchCornerMaterials* corners) {
  // The order of these two matters because they end in reverse: the tracked colour goes back
  // first, and then the saved materials replace whatever that wrote. Both last until the triangles
  // below are drawn.
  MixedMaterial mixed(ctx, corners);
  TrackedMaterial material(ctx);
  SwVertex* vertex = vertices;
  // The level and the walk are those of SwTessellatePNTriangle, so the weights seen here belong to
  // the vertex they made.
  ForEachGridPoint(static_cast<int32_t>(ctx.pnTriangles->level), [&](const Barycentric& at) {
    // Should the grid have more points than the patch has vertices, the remaining visits do
    // nothing.
    if (vertex == vertices + size.vertices) return;
    TransformPatchVertex(ctx, *vertex);
    mixed.Apply(at);
    // Lit before the next vertex's material is put in place.
    if (mixed.Active() && !SwPatchesTrackColor(ctx)) SwFinishVertex(ctx, *vertex, ctx.needs->LightingNeeds);
    // With colour tracking on, the mixed material is already in place and the colour goes on top
    // of it, so the vertex is lit once with both.
    material.Light(*vertex);
    ++vertex;
  });

  for (int32_t triangle = 0; triangle < size.triangles; ++triangle, indices += kTriangleCorners) {
    SwVertex &a = vertices[indices[0]], &b = vertices[indices[1]], &c = vertices[indices[2]];
    // A reject bit common to all three corners drops the triangle before its vertices are
    // finished.
    if (a.flags & b.flags & c.flags & SW_PRIM_REJECT_MASK) continue;
    for (SwVertex* vertex : {&a, &b, &c}) SwFinishVertex(ctx, *vertex, ctx.needs->VertexNeeds);
    // The last index provokes, as in a plain triangle. At level 0 that is corner 2 of the input.
    ctx.pipeline->provokingVertex = &c;
    ctx.feedback->LineStippleContinues = false;
    SwSubmitTriangle(ctx, a, b, c);
  }
}

// TrackedMaterial and the drawing loop both ask this. The loop lights a vertex itself only when
// the answer is false, so with corner materials just one of them does the lighting.
bool SwPatchesTrackColor(const GlContext& ctx) {
  const ColorEnables& colorEnables = *ctx.colorEnables;
  return ctx.lightingEnables->Has(LightingEnable::kLighting) && colorEnables.Has(ColorEnable::kColorMaterial) &&
         !ctx.colorModeFormat->colorIndex;
}

void SwInstallCurvettaEntries(DispatchTable& table) {
  table.glPNTrianglesfZRV = SwSetPNTrianglesParam;
  table.glPNTrianglesiZRV = SwPNTrianglesiZRV;
}

}  // namespace zrv::gl
