/*
 * Tracks a context's occlusion queries and adds up two counts of samples for each: the layer's,
 * reached through optional slots, and the software pipeline's, taken as the difference of a
 * running total. Names lead to query objects through a table made on first use, and activeQuery
 * holds the name of the one query that may run at a time, or zero. A query must be begun and ended
 * before it can be read. While one runs, the lists of names may be neither extended nor cut.
 */
#include "opengl/core/objects/occlusion_query.h"

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/entries.h"
#include "opengl/core/objects/name_table.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/object_state.h"
#include "opengl/state/pipeline_state.h"

namespace zrv::gl {
namespace {

// Queries are not shared, so the table's reference is the only one.
void CoreDeleteOcclusionQuery(GlContext& ctx, OcclusionQuery& query) {
  // The layer goes first, because its record hangs on the query that the next line frees.
  CallIfSet(ctx.layerQueries->DeleteOcclusionQuery, ctx, query);
  IcdDelete(&query);
}

constexpr NamedObjectKind kQueryKind{ForNamedObject<OcclusionQuery, CoreDeleteOcclusionQuery>};

NameTable* NeedQueryTable(GlContext& ctx) {
  // A reference to the pointer, so that a new table is kept for later calls. If creation fails it
  // stays null, and the next call tries again.
  NameTable*& table = ctx.objects->queries;
  return table ? table : table = CoreCreateNameTable(kQueryKind);
}

OcclusionQuery* FindQuery(const GlContext& ctx, GLuint id) {
  return ctx.objects->queries ? static_cast<OcclusionQuery*>(CoreFindName(*ctx.objects->queries, id)) : nullptr;
}

// Hands the query over to the table only once its name is bound. On any failure the local owner
// still holds it, and the caller gets null.
OcclusionQuery* CreateQuery(GlContext& ctx, GLuint id) {
  NameTable* table = NeedQueryTable(ctx);
  Owned<OcclusionQuery> query = MakeOwned<OcclusionQuery>();
  return table && query && CoreBindName(ctx, *table, id, query.get()) ? query.release() : nullptr;
}

// The checks of the two commands that take a list of names.
bool MayChangeNames(GlContext& ctx, GLsizei count, const GLuint* ids) {
  if (RefusedInsidePrimitive(ctx)) return false;
  if (count < 0) {
    IcdSetGlError(GL_INVALID_VALUE);
  } else if (ids && ctx.objects->activeQuery != 0) {
    IcdSetGlError(GL_INVALID_OPERATION);
  } else {
    // A null list records no error; the caller is merely told that there is nothing to do.
    return ids != nullptr;
  }
  return false;
}

void CoreGenOcclusionQueriesNV(GLsizei count, GLuint* ids) {
  GlContext& ctx = CurrentContext();
  if (MayChangeNames(ctx, count, ids) && NeedQueryTable(ctx)) CoreGenNames(*ctx.objects->queries, count, ids);
}

void CoreDeleteOcclusionQueriesNV(GLsizei count, const GLuint* ids) {
  GlContext& ctx = CurrentContext();
  if (MayChangeNames(ctx, count, ids) && ctx.objects->queries) CoreDeleteNames(ctx, *ctx.objects->queries, count, ids);
}

GLboolean CoreIsOcclusionQueryNV(GLuint id) {
  GlContext& ctx = CurrentContext();
  return !RefusedInsidePrimitive(ctx) && ctx.objects->queries && CoreIsNameUsed(*ctx.objects->queries, id);
}

void CoreBeginOcclusionQueryNV(GLuint id) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (id == 0 || ctx.objects->activeQuery != 0) return IcdSetGlError(GL_INVALID_OPERATION);
  OcclusionQuery* query = FindQuery(ctx, id);
  // The name need not come from glGenOcclusionQueriesNV: an unknown one gets its query here.
  if (!query) query = CreateQuery(ctx, id);
  if (!query) return IcdSetGlError(GL_OUT_OF_MEMORY);

  query->active = true;
  // Only the start is noted. The softwareCount of an earlier run stays until the end overwrites
  // it, which goes unseen because a running query cannot be read.
  query->softwareStart = ctx.pipeline->samplesPassed;
  CallIfSet(ctx.layerQueries->BeginOcclusionQuery, ctx, *query);
  ctx.objects->activeQuery = id;
  CoreMarkDirty(ctx, DirtyBitB::kDepth);  // the software pipeline counts what passes the depth test
}

void CoreEndOcclusionQueryNV() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // With no query running the name is zero, which begin never binds, so the lookup fails and the
  // error follows.
  OcclusionQuery* query = FindQuery(ctx, ctx.objects->activeQuery);
  if (!query) return IcdSetGlError(GL_INVALID_OPERATION);

  CallIfSet(ctx.layerQueries->EndOcclusionQuery, ctx, *query);
  // Unsigned, so a 32-bit total that wraps in between still gives the right count: from 4294967290
  // to 10 is 16.
  query->softwareCount = ctx.pipeline->samplesPassed - query->softwareStart;
  query->active = false;
  ctx.objects->activeQuery = 0;
  CoreMarkDirty(ctx, DirtyBitB::kDepth);
}

template <typename T>
void CoreGetOcclusionQuery(GLuint id, GLenum property, T* result) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  OcclusionQuery* query = FindQuery(ctx, id);
  if (!query || query->active) return IcdSetGlError(GL_INVALID_OPERATION);

  // The chip's count, if it drew any of the query, and the software pipeline's.
  const auto count = [&] {
    const uint32_t counted =
        ctx.layerQueries->GetOcclusionQueryState ? ctx.layerQueries->GetOcclusionQueryState(ctx, *query) : 0;
    *result = static_cast<T>(counted + query->softwareCount);
  };
  const auto available = [&] {
    *result = static_cast<T>(!ctx.layerQueries->IsOcclusionQueryReady ||
                             ctx.layerQueries->IsOcclusionQueryReady(ctx, *query));
  };
  switch (property) {
    case GL_PIXEL_COUNT_NV: return count();
    case GL_PIXEL_COUNT_AVAILABLE_NV: return available();
    default: return IcdSetGlError(GL_INVALID_ENUM);
  }
}

}  // namespace

void CorePauseOcclusionCount(GlContext& ctx) {
  // The layer gets a null query when the occlusion test counts without one.
  CallIfSet(ctx.layerQueries->PauseOcclusionCount, ctx, FindQuery(ctx, ctx.objects->activeQuery));
}

void CoreResumeOcclusionCount(GlContext& ctx) {
  CallIfSet(ctx.layerQueries->ResumeOcclusionCount, ctx, FindQuery(ctx, ctx.objects->activeQuery));
}

void InstallOcclusionQueryEntries(DispatchTable& table) {
  table.glGenOcclusionQueriesNV = CoreGenOcclusionQueriesNV;
  table.glDeleteOcclusionQueriesNV = CoreDeleteOcclusionQueriesNV;
  table.glIsOcclusionQueryNV = CoreIsOcclusionQueryNV;
  table.glBeginOcclusionQueryNV = CoreBeginOcclusionQueryNV;
  table.glEndOcclusionQueryNV = CoreEndOcclusionQueryNV;
  // The type of each slot picks the template's instance, GLint here and GLuint below.
  table.glGetOcclusionQueryivNV = CoreGetOcclusionQuery;
  table.glGetOcclusionQueryuivNV = CoreGetOcclusionQuery;
}

}  // namespace zrv::gl
