// One walk over a list, to find out which passes are worth running.
#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/dlist/optimise/group.h"
#include "opengl/dlist/optimise/passes.h"
#include "opengl/state/list_state.h"

namespace zrv::gl {
namespace {

// The bits of a list's vetchReplayWord.
constexpr uint32_t kVetchReplayable = 0x08888888;

// No less than the two vertices that ForEachBoundingPoint answers for a rectangle, because
// MostBoxes reckons the room for boxes from this total.
constexpr size_t kRectangleWeight = 2;

// Follows whether all of the geometry lies in one stretch that has nothing else in it but attributes.
enum class Stretch { kAhead, kInGroup, kBetweenGroups, kBehind, kUnsuitable };

// A transform, glBegin, a vertex, glEnd and another transform lead through kAhead, kInGroup,
// kInGroup, kBetweenGroups and kBehind. Once kUnsuitable is reached, it is kept.
Stretch Advance(Stretch state, RecordClass kind) {
  using enum Stretch;
  if (state == kUnsuitable || IsNodeAttribute(kind)) return state;
  switch (kind) {
    // Behind the stretch an empty group does no harm; a vertex in it finds kBehind and answers
    // kUnsuitable.
    case RecordClass::kBegin: return state == kBehind ? kBehind : kInGroup;
    case RecordClass::kEnd: return state == kInGroup ? kBetweenGroups : state;
    case RecordClass::kVertex: return state == kInGroup ? kInGroup : kUnsuitable;
    case RecordClass::kRectangle: return state == kBehind ? kUnsuitable : kBetweenGroups;
    case RecordClass::kVertex4:
    case RecordClass::kEvaluator: return kUnsuitable;
    default: return state == kInGroup ? kUnsuitable : state == kAhead ? kAhead : kBehind;
  }
}

class Analyser {
 public:
  explicit Analyser(const OptimizerSettings& settings) : allowed_(settings.optPassMask) {}

  void Add(RecordIterator record) {
    const RecordClass kind = ClassOf(*record);
    stretch_ = Advance(stretch_, kind);
    // Cases that return keep the list replayable; those that break go on to the line that clears
    // kVetchReplayable.
    switch (kind) {
      case RecordClass::kBegin: return OpenGroup(record);
      case RecordClass::kEnd: return CloseGroup();
      case RecordClass::kVertex4: ForbidBoxes(); [[fallthrough]];
      case RecordClass::kVertex: return AddVertex();
      case RecordClass::kNormal:
      case RecordClass::kColor:
      case RecordClass::kTexCoord:
      case RecordClass::kMaterial: return;
      case RecordClass::kEvaluator: ForbidBoxes(); [[fallthrough]];
      // If a group is open here, the called list may end it, so a later glEnd goes uncounted. Then
      // endCount falls short of groupCount, and DlCompactGeometry leaves the list alone.
      case RecordClass::kCall: inGroup_ = false; [[fallthrough]];
      case RecordClass::kTransform: run_ = 0; break;
      case RecordClass::kRectangle: AddRectangle(); break;
      default: break;
    }
    vetchWord_ &= ~kVetchReplayable;
  }

  ListAnalysis Finish() {
    if (analysis_.totalVertices >= kCullMinVertices) ChooseCulling();
    // Masked last, so that a kVertex4 or kEvaluator record anywhere in the list rules out the cull
    // tree that an earlier glBegin asked for.
    analysis_.passes = wanted_ & allowed_;
    return analysis_;
  }

  uint32_t VetchReplayWord() const { return vetchWord_ & kVetchReplayable ? vetchWord_ : 0; }

 private:
  void OpenGroup(RecordIterator begin) {
    const auto mode = begin->As<GLenum>();
    wanted_ |= {DL_OPT_COMPACT, DL_OPT_JOIN, DL_OPT_MERGE, DL_OPT_CULL_TREE, DL_OPT_VIDEO_BUFFERS};
    if (mode == GL_LINES || mode == GL_TRIANGLES) wanted_ |= DL_OPT_INDEX;
    if (!wanted_.Has(DL_OPT_HOIST) && HoistableClassOf(begin)) wanted_ |= DL_OPT_HOIST;

    if (mode == GL_POINTS) {
      vetchWord_ &= ~kVetchReplayable;
    } else if (mode <= GL_POLYGON) {
      // Modes 1 to 3, GL_LINES to GL_LINE_STRIP, draw lines; modes 4 to 9, GL_TRIANGLES to
      // GL_POLYGON, draw faces.
      vetchWord_ |= mode < GL_TRIANGLES ? kVetchReplayDrawsLines : kVetchReplayDrawsFaces;
    } else {
      stretch_ = Stretch::kUnsuitable;  // A jump would hide the error.
    }
    ++analysis_.groupCount;
    inGroup_ = true;
  }

  // A glEnd outside a group may close a primitive that another list, or the caller, has opened.
  void CloseGroup() {
    if (!std::exchange(inGroup_, false)) return;
    ++analysis_.endCount;
    // The run is not reset here: groups of 30 and 40 vertices with no transform between them make
    // a run of 70. Vertices of a group that is never closed do not reach longestRun_.
    longestRun_ = std::max(longestRun_, run_);
  }

  void AddVertex() {
    ++analysis_.totalVertices;
    if (inGroup_) ++run_;
  }

  void AddRectangle() {
    analysis_.totalVertices += kRectangleWeight;
    run_ += kRectangleWeight;
    // No glEnd follows a rectangle, so the run is measured here.
    longestRun_ = std::max(longestRun_, run_);
  }

  void ForbidBoxes() { allowed_.Clear({DL_OPT_CULL_TREE, DL_OPT_CULL_BOXES}); }

  void ChooseCulling() {
    // A list that ends in kAhead has no geometry to guard, and one that ends in kInGroup has left
    // a group open.
    const bool branches = (stretch_ == Stretch::kBetweenGroups || stretch_ == Stretch::kBehind) &&
                          analysis_.groupCount == analysis_.endCount;
    if (branches) wanted_ |= {DL_OPT_CULL_TREE, DL_OPT_CULL_BRANCH};
    if (longestRun_ < kCullMinVertices) return;
    wanted_ |= DL_OPT_CULL_TREE;
    // The box of a single group would say less than its branch.
    if (!branches || analysis_.groupCount > 1) wanted_ |= DL_OPT_CULL_BOXES;
  }

  ListAnalysis analysis_;
  OptimizerPasses allowed_;
  OptimizerPasses wanted_;
  Stretch stretch_ = Stretch::kAhead;
  bool inGroup_ = false;
  size_t run_ = 0;  // vertices under the same matrices
  size_t longestRun_ = 0;
  uint32_t vetchWord_ = kVetchReplayable;
};

}  // namespace

// Has to see the list before DlCompactGeometry does: a node takes the default case of Add, so its
// vertices would not be counted. The replay word goes straight into the list, the rest to the
// caller.
ListAnalysis DlAnalyseList(const GlContext& ctx, DisplayList& list) {
  const OptimizerSettings& settings = ctx.lists->optimizer;
  Analyser analyser(settings);
  for (RecordIterator record = list.begin(); record != list.end(); ++record) analyser.Add(record);
  list.vetchReplayWord = settings.offersVetchReplay ? analyser.VetchReplayWord() : 0;
  return analyser.Finish();
}

}  // namespace zrv::gl
