// Occlusion queries and the occlusion test on the third generation: the engine stores its two pixel counters in
// memory that the processor reads.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct OcclusionQuery;

void G3BeginOcclusionQuery(GlContext& ctx, OcclusionQuery& query);
void G3EndOcclusionQuery(GlContext& ctx, OcclusionQuery& query);
bool G3IsOcclusionQueryReady(GlContext& ctx, OcclusionQuery& query);
// Waits for the count, the sum of the two counters.
uint32_t G3GetOcclusionQueryState(GlContext& ctx, OcclusionQuery& query);
void G3DeleteOcclusionQuery(GlContext& ctx, OcclusionQuery& query);
// Around a clear: the query or the test leaves out what the counters count in between. `query` may be null.
void G3PauseOcclusionCount(GlContext& ctx, OcclusionQuery* query);
void G3ResumeOcclusionCount(GlContext& ctx, OcclusionQuery* query);
// Where a buffer starts while the test counts alone.
void G3StartOcclusionCountersAgain(GlContext& ctx);

void G3BeginOcclusionTest(GlContext& ctx);
// Called by the flush while the test is on, after the closing packet; it writes within the buffer's reserve.
void G3CollectOcclusionTest(GlContext& ctx);
void G3GetOcclusionTestResult(GlContext& ctx);
void G3FreeOcclusionTest(GlContext& ctx);

}  // namespace zrv::gl
