/*
 * Evaluates the enabled Bezier maps at a parameter and sends the result as immediate-mode
 * attributes and a vertex. An Evaluator picks its maps and saves the current attributes when it is
 * built, At computes a point, Send issues it, and the destructor restores what was replaced. The
 * two BezierBasis members are shared by all maps, so the order of evaluation inside At matters.
 */
#include "opengl/core/query/evaluator.h"

#include <bit>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/current_reads.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/eval_state.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/vertex_enables.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

// Of the maps from `first` to `last`, the enabled one with the most components.
const EvalMapRecord* HighestEnabled(const EvalMaps& maps, uint32_t enables, EvalMap first, EvalMap last) {
  // Keeps the bits first to last. For a range of 3 to 6 with bits 3 and 5 set, candidates is
  // 0b101000, whose bit width of 6 gives index 5.
  const uint32_t candidates = enables & LowBits(last + 1) & ~LowBits(first);
  return candidates != 0 ? &maps[std::bit_width(candidates) - 1] : nullptr;
}

// Reads the points straight through, in the u, v, component order in which CoreCopyMapPoints packs
// them. Components that the map lacks stay 0.
Vec4 WeightedSum(const EvalMapRecord& map, const BezierBasis::Weights& u, const BezierBasis::Weights& v) {
  Vec4 sum{};
  const float* value = map.Points().data();
  for (int32_t i = 0; i < map.uorder; ++i) {
    for (int32_t j = 0; j < map.vorder; ++j) {
      const float weight = u[i] * v[j];
      for (int32_t c = 0; c < map.components; ++c) sum[c] += weight * *value++;
    }
  }
  return sum;
}

// The direction in which a homogeneous position moves after the division by w.
Vec4 ProjectedTangent(const Vec4& position, Vec4 tangent) {
  // This is the derivative of x / w without its positive divisor w * w. With position x = 2, w = 2
  // and tangent x = 1, w = 1 it gives 2 * 1 - 1 * 2 = 0, since x / w stays 1.
  for (const Axis axis : {kX, kY, kZ}) tangent[axis] = position[kW] * tangent[axis] - tangent[kW] * position[axis];
  return tangent;
}

Vec4 Cross(const Vec4& a, const Vec4& b) {
  return {a[kY] * b[kZ] - a[kZ] * b[kY], a[kZ] * b[kX] - a[kX] * b[kZ], a[kX] * b[kY] - a[kY] * b[kX], 0.0f};
}

}  // namespace

void BezierBasis::MoveTo(int32_t order, float t) {
  // order_ starts at 0, which no stored map has, so the first call always computes.
  if (order == order_ && t == t_) return;
  order_ = order;
  t_ = t;
  values_[0] = 1.0f;
  slopes_[0] = 0.0f;
  if (order == 1) return;

  // Stops one order short, because the slopes need that lower basis. For order 3 at t = 0.5 it
  // leaves 0.5, 0.5; the slopes become -0.5, 0, 0.5, and the last Raise gives 0.25, 0.5, 0.25.
  for (int32_t lower = 2; lower < order; ++lower) Raise(lower);
  // The slopes are the differences of the basis of one order less.
  for (int32_t m = 0; m < order; ++m)
    slopes_[m] = (m > 0 ? values_[m - 1] : 0.0f) - (m < order - 1 ? values_[m] : 0.0f);
  Raise(order);
}

// From the basis of order - 1.
void BezierBasis::Raise(int32_t order) {
  // Works from the top down, so that values_[m - 1] is still the old one when it is read.
  values_[order - 1] = t_ * values_[order - 2];
  for (int32_t m = order - 2; m > 0; --m) values_[m] = (1.0f - t_) * values_[m] + t_ * values_[m - 1];
  values_[0] *= 1.0f - t_;
}

Evaluator Evaluator::ForCurves(GlContext& ctx) { return {ctx, ctx.eval->map1, ctx.vertexEnables->Map1Enables, false}; }

Evaluator Evaluator::ForSurfaces(GlContext& ctx) {
  return {ctx, ctx.eval->map2, ctx.vertexEnables->Map2Enables, ctx.vertexEnables->Has(VertexEnable::kAutoNormal)};
}

// Automatic normals put the normal map aside, and need a vertex map to be derived from.
// autoNormal_ reads vertex_, which must therefore be initialised first.
Evaluator::Evaluator(GlContext& ctx, const EvalMaps& maps, uint32_t enables, bool autoNormal)
    : ctx_(ctx),
      color_(HighestEnabled(maps, enables, kColorMap, kColorMap)),
      normal_(autoNormal ? nullptr : HighestEnabled(maps, enables, kNormalMap, kNormalMap)),
      texCoord_(HighestEnabled(maps, enables, kTexCoord1Map, kTexCoord4Map)),
      vertex_(HighestEnabled(maps, enables, kVertex3Map, kVertex4Map)),
      autoNormal_(autoNormal && vertex_) {
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  CoreReadEvaluatedAttributes(ctx, savedColor_, savedNormal_, savedTexCoord_);
}

// Through the entries, because a layer may keep the current values in the card.
Evaluator::~Evaluator() {
  const DispatchTable& table = *ctx_.immediate;
  if (color_) table.glColor4fv(savedColor_.data());
  if (GivesNormal()) table.glNormal3fv(savedNormal_.data());
  // The long form may cost a layer its fast path.
  const bool twoCoordinates = savedTexCoord_[kZ] == 0.0f && savedTexCoord_[kW] == 1.0f;
  // The two-coordinate form sets the others to 0 and 1, so it restores the same four values.
  if (texCoord_) (twoCoordinates ? table.glTexCoord2fv : table.glTexCoord4fv)(savedTexCoord_.data());
}

EvaluatedPoint Evaluator::At(float u, float v) {
  EvaluatedPoint point{};
  if (color_) point.color = Evaluate(*color_, u, v);
  if (normal_) point.normal = Evaluate(*normal_, u, v);
  if (texCoord_) point.texCoord = Evaluate(*texCoord_, u, v);
  // Must stay the last evaluation, since SurfaceNormal uses the bases it leaves behind.
  if (vertex_) point.position = Evaluate(*vertex_, u, v);
  if (autoNormal_) point.normal = SurfaceNormal(point.position);
  return point;
}

// Any entry may replace the others, so each is looked up just before its call.
void Evaluator::Send(const EvaluatedPoint& point) const {
  using T = DispatchTable;
  static constexpr std::array kTexCoordEntries{&T::glTexCoord1fv, &T::glTexCoord2fv, &T::glTexCoord3fv,
                                               &T::glTexCoord4fv};
  const DispatchTable& table = *ctx_.immediate;
  if (color_) table.glColor4fv(point.color.data());
  if (GivesNormal()) table.glNormal3fv(point.normal.data());
  if (texCoord_) (table.*kTexCoordEntries[texCoord_->components - 1])(point.texCoord.data());
  // The vertex goes last, because it takes up the attributes sent before it.
  if (vertex_) (vertex_->components == 4 ? table.glVertex4fv : table.glVertex3fv)(point.position.data());
}

Vec4 Evaluator::Evaluate(const EvalMapRecord& map, float u, float v) {
  // Maps the domain to 0..1: u = 2.5 in a domain of 0 to 10 gives 0.25. The ends of a defined map
  // differ, so the divisor is not zero.
  uBasis_.MoveTo(map.uorder, (u - map.uStart) / (map.uEnd - map.uStart));
  vBasis_.MoveTo(map.vorder, (v - map.vStart) / (map.vEnd - map.vStart));
  return WeightedSum(map, uBasis_.values(), vBasis_.values());
}

// The bases are still those that gave the position.
Vec4 Evaluator::SurfaceNormal(const Vec4& position) const {
  const Vec4 alongU = WeightedSum(*vertex_, uBasis_.slopes(), vBasis_.values());
  const Vec4 alongV = WeightedSum(*vertex_, uBasis_.values(), vBasis_.slopes());
  // A four-component tangent must first be projected. The factor missing from the slopes only
  // scales the result, which is normalised below.
  Vec4 normal = vertex_->components == 4 ? Cross(ProjectedTangent(position, alongU), ProjectedTangent(position, alongV))
                                         : Cross(alongU, alongV);
  ctx_.vertexProcs->NormalizeVector3(normal.data(), normal.data());
  return normal;
}

}  // namespace zrv::gl
