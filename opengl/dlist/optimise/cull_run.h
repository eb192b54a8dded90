// Running the culling records and the culled nodes: leaving out what lies beyond the view volume or a clip plane.
#pragma once

#include "opengl/dlist/store/record.h"

namespace zrv::gl {

struct GlContext;

void DlExecuteCullBox(GlContext& ctx, const ListRecord& record);
void DlExecuteCullReset(GlContext& ctx, const ListRecord& record);

// These two answer the record to go on with.
const ListRecord* DlExecuteCullBranch(GlContext& ctx, const ListRecord& record);
const ListRecord* DlExecuteCullJoin(GlContext& ctx, const ListRecord& record);

void DlExecuteCulledForm4(GlContext& ctx, const ListRecord& record);
void DlExecuteCulledForm5(GlContext& ctx, const ListRecord& record);
void DlExecuteCulledSmallForm4(GlContext& ctx, const ListRecord& record);
void DlExecuteCulledSmallForm5(GlContext& ctx, const ListRecord& record);

}  // namespace zrv::gl
