// The passes of the optimiser. Each but the analysis writes the whole list anew, and keeps the counts up to date.
#pragma once

#include "opengl/dlist/store/record.h"
#include "opengl/state/list_state.h"

namespace zrv::gl {

struct GlContext;

// Less geometry than this is not worth a test.
inline constexpr size_t kCullMinVertices = 200;
// A guarded section gets a new box when the last one holds more than this.
inline constexpr size_t kCullChunkVertices = 576;

// A group is what lies between a glBegin and its glEnd.
struct ListAnalysis {
  OptimizerPasses passes;  // those that are enabled and may find something to do
  size_t groupCount = 0;
  size_t endCount = 0;  // of the groups that are closed with nothing in them that might close them earlier
  size_t nodeCount = 0;
  size_t totalVertices = 0;  // never too few
};

// Also sets the list's vetchReplayWord.
ListAnalysis DlAnalyseList(const GlContext& ctx, DisplayList& list);

// Moves a colour or a material that holds for a whole group in front of it.
void DlHoistGroupAttributes(GlContext& ctx, DisplayList& list, ListAnalysis& analysis);
// Turns the groups whose vertices all have the same attributes into nodes.
void DlCompactGeometry(GlContext& ctx, DisplayList& list, ListAnalysis& analysis);

// Makes one primitive of small neighbouring ones.
void DlJoinNodes(GlContext& ctx, DisplayList& list, ListAnalysis& analysis);
// Gives lines and triangles indices through which the chip can reuse a vertex that it has just transformed.
void DlIndexNodes(GlContext& ctx, DisplayList& list, ListAnalysis& analysis);
// Makes one node of several primitives from neighbouring nodes of one layout.
void DlMergeNodeRuns(GlContext& ctx, DisplayList& list, ListAnalysis& analysis);

// Gives nodes of very many primitives a tree of boxes.
void DlBuildCullTrees(GlContext& ctx, DisplayList& list, ListAnalysis& analysis);
// Lets execution jump over the list's one stretch of geometry.
void DlInsertCullBranch(GlContext& ctx, DisplayList& list, ListAnalysis& analysis);
// Puts a box before, and a reset behind, each long run of geometry.
void DlInsertCullBoxes(GlContext& ctx, DisplayList& list, ListAnalysis& analysis);

}  // namespace zrv::gl
