// Evaluating the enabled Bezier maps, and sending what they give as one vertex.
#pragma once

#include <array>

#include "opengl/base/limits.h"
#include "opengl/state/eval_state.h"

namespace zrv::gl {

struct GlContext;

// The Bernstein polynomials of one order at one parameter, kept for the next map that wants the same.
class BezierBasis {
 public:
  using Weights = std::array<float, kMaxEvalOrder>;

  void MoveTo(int32_t order, float t);
  const Weights& values() const { return values_; }
  const Weights& slopes() const { return slopes_; }  // without the factor order - 1, which changes no direction

 private:
  void Raise(int32_t order);

  int32_t order_ = 0;
  float t_ = 0.0f;
  Weights values_;
  Weights slopes_;
};

// Only what the enabled maps give is set.
struct EvaluatedPoint {
  Color color;
  Vec4 normal;
  Vec4 texCoord;
  Vec4 position;
};

// Lives for one command, which must not change the current values: its end puts back those that the maps replaced.
// All goes to the immediate table, so a list that is compiled and executed records the command and not its results.
class Evaluator {
 public:
  static Evaluator ForCurves(GlContext& ctx);
  static Evaluator ForSurfaces(GlContext& ctx);
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;
  ~Evaluator();

  EvaluatedPoint At(float u, float v = 0.0f);
  void Send(const EvaluatedPoint& point) const;

 private:
  Evaluator(GlContext& ctx, const EvalMaps& maps, uint32_t enables, bool autoNormal);

  Vec4 Evaluate(const EvalMapRecord& map, float u, float v);
  Vec4 SurfaceNormal(const Vec4& position) const;
  bool GivesNormal() const { return normal_ || autoNormal_; }

  GlContext& ctx_;
  // The maps in force, or null.
  const EvalMapRecord* color_;
  const EvalMapRecord* normal_;
  const EvalMapRecord* texCoord_;
  const EvalMapRecord* vertex_;
  bool autoNormal_;
  BezierBasis uBasis_;
  BezierBasis vBasis_;
  Color savedColor_;
  Vec3 savedNormal_;
  Vec4 savedTexCoord_;
};

}  // namespace zrv::gl
