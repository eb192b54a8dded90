// glEvalCoord, glEvalPoint and glEvalMesh.
#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/query/entries.h"
#include "opengl/core/query/evaluator.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/eval_state.h"

namespace zrv::gl {
namespace {

// Wide, so that a loop can step past a last index of INT_MAX.
using GridIndex = int64_t;

// One direction of the evaluation grid. Steps must not be zero, as At divides by it. From 0 to 1
// in 4 steps, step 3 gives 0.75; a step outside the grid is extrapolated, so 5 gives 1.25.
struct GridAxis {
  // The last step lands exactly on the end, so that neighbouring patches meet.
  float At(GridIndex step) const {
    return step == steps ? end : start + (end - start) / static_cast<float>(steps) * static_cast<float>(step);
  }

  int32_t steps;
  float start;
  float end;
};

GridAxis CurveAxis(const EvalGridState& grid) { return {grid.grid1Steps, grid.grid1Start, grid.grid1End}; }
GridAxis UAxis(const EvalGridState& grid) { return {grid.grid2USteps, grid.grid2UStart, grid.grid2UEnd}; }
GridAxis VAxis(const EvalGridState& grid) { return {grid.grid2VSteps, grid.grid2VStart, grid.grid2VEnd}; }

void CoreEvalCoord1(GlContext& ctx, float u) {
  Evaluator evaluator = Evaluator::ForCurves(ctx);
  evaluator.Send(evaluator.At(u));
}

void CoreEvalCoord2(GlContext& ctx, float u, float v) {
  Evaluator evaluator = Evaluator::ForSurfaces(ctx);
  evaluator.Send(evaluator.At(u, v));
}

struct EvalCoord {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    // Goes through the context's proc slots, as the points do, so whatever is installed there
    // handles both. Doubles are narrowed to float here.
    GlContext& ctx = CurrentContext();
    if constexpr (kCount == 1) {
      ctx.commandProcs->EvalCoord1Proc(ctx, static_cast<float>(v[0]));
    } else {
      ctx.commandProcs->EvalCoord2Proc(ctx, static_cast<float>(v[0]), static_cast<float>(v[1]));
    }
  }
};

void CoreEvalPoint1(GLint i) {
  GlContext& ctx = CurrentContext();
  ctx.commandProcs->EvalCoord1Proc(ctx, CurveAxis(ctx.eval->grid).At(i));
}

void CoreEvalPoint2(GLint i, GLint j) {
  GlContext& ctx = CurrentContext();
  ctx.commandProcs->EvalCoord2Proc(ctx, UAxis(ctx.eval->grid).At(i), VAxis(ctx.eval->grid).At(j));
}

void DrawPrimitive(GlContext& ctx, GLenum mode, auto sendVertices) {
  ctx.immediate->plainBeginEntry(mode);
  sendVertices();
  ctx.immediate->glEnd();
}

// Evaluates directly, without the EvalCoord1Proc slot. If first is beyond last, an empty primitive
// is still begun and ended.
void CoreEvalMesh1(GLenum mode, GLint first, GLint last) {
  GlContext& ctx = CurrentContext();
  if (!CorePrepareSoftwareState(ctx)) return;
  if (mode != GL_POINT && mode != GL_LINE) return IcdSetGlError(GL_INVALID_ENUM);

  Evaluator evaluator = Evaluator::ForCurves(ctx);
  const GridAxis axis = CurveAxis(ctx.eval->grid);
  DrawPrimitive(ctx, mode == GL_POINT ? GL_POINTS : GL_LINE_STRIP, [&] {
    for (GridIndex i = first; i <= last; ++i) evaluator.Send(evaluator.At(axis.At(i)));
  });
}

// Walks a surface column by column. The right side of one strip is the left of the next, and is evaluated only once.
class SurfaceMesh {
 public:
  SurfaceMesh(GlContext& ctx, GLint i1, GLint i2, GLint j1, GLint j2)
      : ctx_(ctx), evaluator_(Evaluator::ForSurfaces(ctx)), i1_(i1), i2_(i2), j1_(j1), j2_(j2) {}

  void DrawPoints() {
    DrawPrimitive(ctx_, GL_POINTS, [&] {
      for (GridIndex i = i1_; i <= i2_; ++i) {
        for (GridIndex j = j1_; j <= j2_; ++j) evaluator_.Send(At(i, j));
      }
    });
  }

  // Each strip is an L: down the left side from j + 1 to j, then across to the right. The top row
  // has only the crossing. That leaves the outermost right side, which the last strip draws, so no
  // edge is drawn twice.
  void DrawLines() {
    for (GridIndex i = i1_; i < i2_; ++i) {
      for (GridIndex j = j1_; j <= j2_; ++j) {
        DrawPrimitive(ctx_, GL_LINE_STRIP, [&] {
          if (j < j2_) SendLeft(i, j + 1);
          SendLeft(i, j);
          SendRight(i, j);
        });
      }
    }
    DrawPrimitive(ctx_, GL_LINE_STRIP, [&] {
      // The kept column now holds i2, unless i1 equals i2; then SendLeft evaluates the points
      // itself.
      for (GridIndex j = j2_; j >= j1_; --j) SendLeft(i2_, j);
    });
  }

  void DrawFilled() {
    for (GridIndex i = i1_; i < i2_; ++i) {
      DrawPrimitive(ctx_, GL_QUAD_STRIP, [&] {
        // Counting down sets the winding. A single cell is sent as (0,1), (1,1), (0,0), (1,0),
        // which runs clockwise in u and v; counting up would swap front and back faces.
        for (GridIndex j = j2_; j >= j1_; --j) {
          SendLeft(i, j);
          SendRight(i, j);
        }
      });
    }
  }

 private:
  // Bounds the memory of a mesh. With j1 at 5, rows 5 to 1028 are kept; those from 1029 on are
  // evaluated again for the next strip.
  static constexpr GridIndex kKeptRows = 1024;

  EvaluatedPoint At(GridIndex i, GridIndex j) {
    return evaluator_.At(UAxis(ctx_.eval->grid).At(i), VAxis(ctx_.eval->grid).At(j));
  }
  bool IsKept(GridIndex j) const { return j - j1_ < kKeptRows; }

  // The first column has no strip to its left, so column_ is still unset there and must not be
  // read.
  void SendLeft(GridIndex i, GridIndex j) { evaluator_.Send(i > i1_ && IsKept(j) ? column_[j - j1_] : At(i, j)); }

  // Takes the place of the point to its left, which must have been sent for the last time.
  void SendRight(GridIndex i, GridIndex j) {
    const EvaluatedPoint point = At(i + 1, j);
    if (IsKept(j)) column_[j - j1_] = point;
    evaluator_.Send(point);
  }

  GlContext& ctx_;
  Evaluator evaluator_;
  GridIndex i1_, i2_, j1_, j2_;
  std::array<EvaluatedPoint, kKeptRows> column_;
};

void CoreEvalMesh2(GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2) {
  GlContext& ctx = CurrentContext();
  if (!CorePrepareSoftwareState(ctx)) return;
  // The three modes are consecutive values, so the range admits exactly point, line and fill.
  if (mode < GL_POINT || mode > GL_FILL) return IcdSetGlError(GL_INVALID_ENUM);
  // Needed before the mesh is made: with i1 beyond i2, DrawLines would skip its cells but still
  // send the closing column.
  if (i1 > i2 || j1 > j2) return;

  SurfaceMesh mesh(ctx, i1, i2, j1, j2);
  switch (mode) {
    case GL_POINT: return mesh.DrawPoints();
    case GL_LINE: return mesh.DrawLines();
    default: return mesh.DrawFilled();
  }
}

}  // namespace

void InstallEvalEntries(DispatchTable& table) {
  InstallForms<EvalCoord>(table.glEvalCoord1f, table.glEvalCoord1fv);
  InstallForms<EvalCoord>(table.glEvalCoord1d, table.glEvalCoord1dv);
  InstallForms<EvalCoord>(table.glEvalCoord2f, table.glEvalCoord2fv);
  InstallForms<EvalCoord>(table.glEvalCoord2d, table.glEvalCoord2dv);
  table.glEvalPoint1 = CoreEvalPoint1;
  table.glEvalPoint2 = CoreEvalPoint2;
  table.glEvalMesh1 = CoreEvalMesh1;
  table.glEvalMesh2 = CoreEvalMesh2;
}

// Sets the procs that the coordinate and point commands call; the mesh commands do not use them.
void InstallEvalProcs(GlContext& ctx) {
  ctx.commandProcs->EvalCoord1Proc = CoreEvalCoord1;
  ctx.commandProcs->EvalCoord2Proc = CoreEvalCoord2;
}

}  // namespace zrv::gl
