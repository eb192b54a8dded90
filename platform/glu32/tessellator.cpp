// The polygon tessellator: contours in, triangles or outlines out, through the program's callbacks.
//
// It makes no new vertices, so it refuses contours whose edges cross or touch (GLU_TESS_NEED_COMBINE_CALLBACK),
// and it merges no vertices that are near but not equal, whatever the tolerance.
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <utility>

#include "platform/glu32/triangulation.h"

using namespace glu;

// Gathers contours between the begin and end calls, has Tessellate turn them into triangles or
// outlines, and sends those to the program's callbacks. The `state` field tracks how far the calls
// have come: a begin call that was left out is reported and then made good, while an end call with
// nothing to end is only reported. Geometry is worked out in gluTessEndPolygon alone, so the
// vertex, begin, end and edge flag callbacks all run inside that call. Callbacks, properties and
// the normal last from polygon to polygon, while the contours and the polygon's data belong to one
// polygon.
struct GLUtesselator {
  enum class State { kIdle, kInPolygon, kInContour };

  // Each callback has a form that also takes the polygon's data, which is used where both are set.
  template <typename Plain, typename WithData>
  struct Callback {
    Plain* plain = nullptr;
    WithData* withData = nullptr;

    template <typename... Arguments>
    void operator()(void* polygonData, Arguments... arguments) const {
      // The polygon's data comes first here but goes last to the program. With neither form set
      // the call does nothing, so errors pass silently when no error callback is set.
      if (withData != nullptr) {
        withData(arguments..., polygonData);
      } else if (plain != nullptr) {
        plain(arguments...);
      }
    }
    bool IsSet() const { return plain != nullptr || withData != nullptr; }
  };

  // In kInContour `contours` is never empty, which gluTessVertex relies on when it takes the last
  // one.
  State state = State::kIdle;
  Callback<void(GLenum), void(GLenum, void*)> begin;
  Callback<void(void*), void(void*, void*)> vertex;
  Callback<void(), void(void*)> end;
  Callback<void(GLenum), void(GLenum, void*)> error;
  Callback<void(GLboolean), void(GLboolean, void*)> edgeFlag;
  Callback<void(GLdouble[3], void* [4], GLfloat[4], void**), void(GLdouble[3], void* [4], GLfloat[4], void**, void*)>
      combine;

  GLenum windingRule = GLU_TESS_WINDING_ODD;
  bool boundaryOnly = false;
  double tolerance = 0;
  // All zeros makes Tessellate work the normal out from the contours. Otherwise only its direction
  // counts, since it is scaled to unit length there.
  std::array<double, 3> normal{};

  // Not cleared when a polygon ends, so an error between polygons still carries the last polygon's
  // pointer.
  void* polygonData = nullptr;
  std::vector<Contour> contours;

  void Report(GLenum code) const { error(polygonData, code); }
};

namespace {

using State = GLUtesselator::State;

template <typename Callback>
void Set(Callback& callback, bool withData, void (*function)()) {
  if (withData) {
    // The function is later called through the slot's own type, so the program must pass one with
    // the signature that belongs to the enumerant. A null pointer empties this slot only; the
    // other form, if set, is then used.
    callback.withData = reinterpret_cast<decltype(callback.withData)>(function);
  } else {
    callback.plain = reinterpret_cast<decltype(callback.plain)>(function);
  }
}

void BeginPolygon(GLUtesselator* tess, void* polygonData) {
  tess->contours.clear();
  tess->polygonData = polygonData;
  tess->state = State::kInPolygon;
}

void BeginContour(GLUtesselator* tess) {
  // Appended before the state changes, so that a failed allocation cannot leave kInContour with no
  // contour to add to.
  tess->contours.emplace_back();
  tess->state = State::kInContour;
}

// With edge flags the triangles come alone, so that each edge's flag can be told; the flag is sent when it changes.
void EmitTriangles(const GLUtesselator* tess, void* data, const std::vector<Triangle>& triangles) {
  // Without this an empty result would still send a begin and end pair.
  if (triangles.empty()) return;
  const bool flags = tess->edgeFlag.IsSet();
  tess->begin(data, GLenum{GL_TRIANGLES});
  // Empty at first, and so unequal to either value: the first corner always sends its flag. With
  // boundaries {true, true, false} and then {true, true, true}, flags go out before corners 0 and
  // 2 of the first triangle and corner 0 of the second.
  std::optional<bool> flag;
  for (const Triangle& triangle : triangles) {
    for (int corner = 0; corner < 3; ++corner) {
      if (flags && flag != triangle.boundary[corner]) {
        flag = triangle.boundary[corner];
        tess->edgeFlag(data, GLboolean{*flag});
      }
      tess->vertex(data, triangle.corners[corner]->data);
    }
  }
  tess->end(data);
}

void EmitOutlines(const GLUtesselator* tess, void* data, const std::vector<std::vector<const TessVertex*>>& outlines) {
  for (const auto& outline : outlines) {
    // A line loop closes itself, so the first vertex is not sent again at the end.
    tess->begin(data, GLenum{GL_LINE_LOOP});
    for (const TessVertex* vertex : outline) tess->vertex(data, vertex->data);
    tess->end(data);
  }
}

}  // namespace

// Gives null when memory runs out, as no exception should pass through the C interface.
GLUtesselator* gluNewTess() { return new (std::nothrow) GLUtesselator; }

void gluDeleteTess(GLUtesselator* tess) { delete tess; }

void gluTessCallback(GLUtesselator* tess, GLenum which, void (*callback)()) {
  switch (which) {
    case GLU_TESS_BEGIN: return Set(tess->begin, false, callback);
    case GLU_TESS_BEGIN_DATA: return Set(tess->begin, true, callback);
    case GLU_TESS_VERTEX: return Set(tess->vertex, false, callback);
    case GLU_TESS_VERTEX_DATA: return Set(tess->vertex, true, callback);
    case GLU_TESS_END: return Set(tess->end, false, callback);
    case GLU_TESS_END_DATA: return Set(tess->end, true, callback);
    case GLU_TESS_ERROR: return Set(tess->error, false, callback);
    case GLU_TESS_ERROR_DATA: return Set(tess->error, true, callback);
    case GLU_TESS_EDGE_FLAG: return Set(tess->edgeFlag, false, callback);
    case GLU_TESS_EDGE_FLAG_DATA: return Set(tess->edgeFlag, true, callback);
    case GLU_TESS_COMBINE: return Set(tess->combine, false, callback);
    case GLU_TESS_COMBINE_DATA: return Set(tess->combine, true, callback);
    default: tess->Report(GLU_INVALID_ENUM);
  }
}

void gluTessProperty(GLUtesselator* tess, GLenum which, GLdouble value) {
  switch (which) {
    case GLU_TESS_WINDING_RULE: {
      constexpr GLenum kRules[] = {GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_POSITIVE,
                                   GLU_TESS_WINDING_NEGATIVE, GLU_TESS_WINDING_ABS_GEQ_TWO};
      // The rule arrives as a double and is compared as one, so 100130.5 or a NaN matches nothing.
      // The table's own entry is stored, which spares a conversion from an unchecked double.
      const auto* rule = std::ranges::find_if(kRules, [&](GLenum each) { return each == value; });
      if (rule == std::end(kRules)) return tess->Report(GLU_INVALID_VALUE);
      tess->windingRule = *rule;
      return;
    }
    case GLU_TESS_BOUNDARY_ONLY: tess->boundaryOnly = value != 0; return;
    case GLU_TESS_TOLERANCE:
      // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
      if (!(value >= 0 && value <= 1)) return tess->Report(GLU_INVALID_VALUE);
      tess->tolerance = value;
      return;
    default: tess->Report(GLU_INVALID_ENUM);
  }
}

void gluGetTessProperty(GLUtesselator* tess, GLenum which, GLdouble* value) {
  switch (which) {
    case GLU_TESS_WINDING_RULE: *value = tess->windingRule; return;
    case GLU_TESS_BOUNDARY_ONLY: *value = tess->boundaryOnly; return;
    case GLU_TESS_TOLERANCE: *value = tess->tolerance; return;
    // The caller gets a defined value even for an unknown property.
    default: *value = 0; tess->Report(GLU_INVALID_ENUM);
  }
}

void gluTessNormal(GLUtesselator* tess, GLdouble x, GLdouble y, GLdouble z) { tess->normal = {x, y, z}; }

// A polygon left open is dropped.
void gluTessBeginPolygon(GLUtesselator* tess, void* polygonData) {
  // Reported before BeginPolygon replaces the data, so the callback receives the pointer of the
  // polygon being dropped.
  if (tess->state != State::kIdle) tess->Report(GLU_TESS_MISSING_END_POLYGON);
  BeginPolygon(tess, polygonData);
}

void gluTessBeginContour(GLUtesselator* tess) {
  if (tess->state == State::kIdle) {
    tess->Report(GLU_TESS_MISSING_BEGIN_POLYGON);
    BeginPolygon(tess, nullptr);
  } else if (tess->state == State::kInContour) {
    // The open contour is kept as it stands, and the new one follows it.
    tess->Report(GLU_TESS_MISSING_END_CONTOUR);
  }
  BeginContour(tess);
}

// The location is copied; the data goes back to the vertex callback as it came.
void gluTessVertex(GLUtesselator* tess, GLdouble location[3], void* data) {
  if (tess->state == State::kIdle) {
    tess->Report(GLU_TESS_MISSING_BEGIN_POLYGON);
    BeginPolygon(tess, nullptr);
  }
  // Not an `else`: from kIdle the step above leads to kInPolygon, so a vertex with no begin calls
  // at all reports both errors and is still stored.
  if (tess->state == State::kInPolygon) {
    tess->Report(GLU_TESS_MISSING_BEGIN_CONTOUR);
    BeginContour(tess);
  }
  TessVertex vertex{{location[0], location[1], location[2]}, data};
  bool tooLarge = false;
  for (double& coordinate : vertex.coords) {
    // The negated test also catches a NaN.
    tooLarge |= !(std::abs(coordinate) <= GLU_TESS_MAX_COORD);
    // std::clamp would let a NaN through, so it becomes 0; 2e150 becomes 1e150. The vertex is
    // kept, and one error covers all three coordinates.
    coordinate = std::isnan(coordinate) ? 0 : std::clamp(coordinate, -GLU_TESS_MAX_COORD, GLU_TESS_MAX_COORD);
  }
  if (tooLarge) tess->Report(GLU_TESS_COORD_TOO_LARGE);
  try {
    tess->contours.back().push_back(vertex);
  } catch (const std::bad_alloc&) {
    tess->Report(GLU_OUT_OF_MEMORY);
  }
}

void gluTessEndContour(GLUtesselator* tess) {
  if (tess->state == State::kInContour) {
    tess->state = State::kInPolygon;
  } else {
    // The state stays as it was. A contour with too few points is no error here; Tessellate leaves
    // it out.
    tess->Report(tess->state == State::kIdle ? GLU_TESS_MISSING_BEGIN_POLYGON : GLU_TESS_MISSING_BEGIN_CONTOUR);
  }
}

// The polygon is taken from the tessellator first, so that a callback may begin the next one.
void gluTessEndPolygon(GLUtesselator* tess) {
  if (tess->state == State::kIdle) return tess->Report(GLU_TESS_MISSING_BEGIN_POLYGON);
  if (tess->state == State::kInContour) tess->Report(GLU_TESS_MISSING_END_CONTOUR);
  tess->state = State::kIdle;
  // Must outlive `result`, whose triangles and outlines point at the vertices in here.
  const std::vector<Contour> contours = std::exchange(tess->contours, {});
  // Copied because a callback that begins another polygon overwrites the field.
  void* const data = tess->polygonData;
  try {
    const Tessellation result = Tessellate(contours, tess->normal, tess->windingRule, tess->boundaryOnly);
    if (result.edgesCross) {
      tess->Report(GLU_TESS_NEED_COMBINE_CALLBACK);
    } else {
      // At most one of the two lists holds anything, depending on `boundaryOnly`.
      EmitOutlines(tess, data, result.outlines);
      EmitTriangles(tess, data, result.triangles);
    }
  } catch (const std::bad_alloc&) {
    tess->Report(GLU_OUT_OF_MEMORY);
  }
}

// The older calls: one polygon whose contours follow one another. Which kind each is, the tessellator finds itself.
void gluBeginPolygon(GLUtesselator* tess) {
  gluTessBeginPolygon(tess, nullptr);
  gluTessBeginContour(tess);
}

void gluNextContour(GLUtesselator* tess, GLenum) {
  gluTessEndContour(tess);
  gluTessBeginContour(tess);
}

void gluEndPolygon(GLUtesselator* tess) {
  // The last contour was opened by gluBeginPolygon or gluNextContour, and leaving it open would be
  // reported as a missing end.
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
}
