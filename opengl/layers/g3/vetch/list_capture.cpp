// A display list called while a frame records becomes part of the recording: its colour, normal and coordinate
// records and its geometry blocks run with the command buffer aimed into the command array, and a glCallList word
// stands for them. The list's attributes as it leaves them are kept in front of its packets, where the card skips them,
// so that a matched call in replay can hand them to the current values without running the list.
#include "opengl/layers/g3/vetch/list_capture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/dlist/optimise/node.h"
#include "opengl/dlist/store/namespace.h"
#include "opengl/dlist/store/record.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/vetch_state.h"
#include "opengl/layers/g3/vetch/words.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

// Room made in the command array before a list is captured, and what is left before that is asked for.
constexpr uint32_t kListRoomWords = 0x40000;
constexpr uint32_t kListRoomCheckWords = 0xFFFFC / 4;

uint32_t NameSpaceEdition(const GlContext& ctx) {
  return ctx.lists->listNamespace->edition.load(std::memory_order_relaxed);
}

// The kept attributes: the colour, the normal, the first unit's coordinate, and the name space's edition, which a
// redefinition of any list changes.
struct ListSnapshot {
  std::array<float, 4> color;
  std::array<float, 3> normal;
  std::array<float, 4> texCoord;
  uint32_t edition;
};
constexpr uint32_t kSnapshotWords = sizeof(ListSnapshot) / 4;
static_assert(kSnapshotWords == 12);
// The snapshot rides in a no-op packet, which the engine skips.
constexpr uint32_t kSnapshotHeader = CommandHeader(Opcode::kNop, kSnapshotWords);

void WidenByNode(GlContext& ctx, const GeometryNode& node) {
  for (uint32_t v = 0; v < node.vertexCount; ++v) {
    const Vec3& p = node.Position(v);
    G3VetchWidenGroup(ctx, p[0], p[1], p[2]);
  }
}

// Runs one record into the redirected buffer; false for a record that the capture does not take.
bool RunRecord(GlContext& ctx, const ListRecord& record) {
  const auto floats = [&] { return reinterpret_cast<const GLfloat*>(record.Payload()); };
  const auto node = [&]() -> const GeometryNode& {
    const auto& n = record.As<GeometryNode>();
    WidenByNode(ctx, n);
    return n;
  };
  switch (record.Opcode()) {
    case DL_OP_COLOR3: ctx.immediate->glColor3fv(floats()); return true;
    case DL_OP_NORMAL3: ctx.immediate->glNormal3fv(floats()); return true;
    case DL_OP_TEX_COORD2: ctx.immediate->glTexCoord2fv(floats()); return true;
    case DL_OP_GEOMETRY_FORM0: {
      const GeometryNode& n = node();
      ctx.layerLists->DrawListBlockKind1(ctx, n, 0, n.primitiveCount);
      return true;
    }
    case DL_OP_GEOMETRY_FORM1: {
      const GeometryNode& n = node();
      ctx.layerLists->DrawListBlockKind3(ctx, n, 0, n.primitiveCount);
      return true;
    }
    case DL_OP_GEOMETRY_FORM2:
    case DL_OP_GEOMETRY_FORM4: {
      const GeometryNode& n = node();
      ctx.layerLists->DrawListBlockKind2(ctx, n, 0, n.primitiveCount);
      return true;
    }
    case DL_OP_GEOMETRY_FORM3:
    case DL_OP_GEOMETRY_FORM5: {
      const GeometryNode& n = node();
      ctx.layerLists->DrawListBlockKind4(ctx, n, 0, n.primitiveCount);
      return true;
    }
    case DL_OP_CULL_BOX:
    case DL_OP_CULL_RESET:
    case DL_OP_CULL_BRANCH:
    case DL_OP_CULL_JOIN: return true;
    default: return false;
  }
}

// The command buffer aimed at the free part of the command array. A flush while it is aimed there submits nothing: it
// finds the buffer marked as being submitted, starts it over and leaves the start mark behind, which ends the capture.
class RedirectedBuffer {
 public:
  RedirectedBuffer(GlContext& ctx, uint32_t* start, uint32_t* limit)
      : commands_(*ctx.commands),
        cursor_(*ctx.cursor),
        savedCursor_(cursor_),
        savedSubmitting_(commands_.submitting),
        patches_(*Hw(ctx).patches) {
    const std::span<const PatchEntry> entries = patches_.Entries();
    savedPatches_.assign(entries.begin(), entries.end());
    cursor_.CommandWritePointer = cursor_.CommandBufferStart = start;
    cursor_.CommandStateMark = limit;
    cursor_.CommandBufferLimit = limit;
    commands_.submitting = true;
  }
  ~RedirectedBuffer() {
    cursor_ = savedCursor_;
    commands_.submitting = savedSubmitting_;
    // The packets in the command array patch nothing; the buffer's own patches are kept whatever a flush reset.
    patches_.Reset();
    for (const PatchEntry& entry : savedPatches_) patches_.Add(entry.kind, entry.position);
  }
  RedirectedBuffer(const RedirectedBuffer&) = delete;
  RedirectedBuffer& operator=(const RedirectedBuffer&) = delete;

  bool Overflowed() const { return cursor_.CommandStateMark == cursor_.CommandBufferStart; }
  uint32_t* Write() const { return cursor_.CommandWritePointer; }

 private:
  CommandBufferState& commands_;
  CommandCursor& cursor_;
  const CommandCursor savedCursor_;
  const bool savedSubmitting_;
  PatchList& patches_;
  std::vector<PatchEntry> savedPatches_;
};

// Runs the list's records into the words from `start` to `limit`. Answers the end of what they wrote, or null where
// a record was not taken or the words ran out.
uint32_t* RunListInto(GlContext& ctx, const DisplayList& list, uint32_t* start, uint32_t* limit) {
  const RedirectedBuffer buffer(ctx, start, limit);
  bool taken = true;
  for (const ListBlock* block = list.firstBlock; block != nullptr && taken; block = block->next) {
    for (const ListRecord *record = block->First(), *last = block->End(); record != last && taken;
         record = record->Next()) {
      taken = RunRecord(ctx, *record) && !buffer.Overflowed();
    }
  }
  if (!taken) return nullptr;
  // The values the list leaves are read back while the packets they stand in are still where they were written.
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  return buffer.Write();
}

// The values that the list leaves current, behind their header at `at`.
void WriteSnapshot(const GlContext& ctx, uint32_t* at) {
  const CurrentAttributes& current = *ctx.current;
  ListSnapshot snapshot{};
  std::copy_n(current.color.data(), 4, snapshot.color.begin());
  std::copy_n(current.normals[0].data(), 3, snapshot.normal.begin());
  std::copy_n(current.texCoords[0].data(), 4, snapshot.texCoord.begin());
  snapshot.edition = NameSpaceEdition(ctx);
  *at++ = kSnapshotHeader;
  std::memcpy(at, &snapshot, sizeof snapshot);
}

}  // namespace

uint32_t G3VetchListWord(const DisplayList& list) {
  return ((list.name ^ kG3VetchListKey) & kG3VetchListNameMask) | (list.vetchReplayWord & kG3VetchListFlagMask);
}

G3ListCapture G3VetchCaptureList(GlContext& ctx, const DisplayList& list) {
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& own = *G3(ctx).vetchState;
  const uint32_t word = G3VetchListWord(list);
  if (list.vetchReplayWord == 0 || IsVetchMarker(word) || G3VetchIsReserved(word)) return G3ListCapture::kAborted;

  const uint32_t free = vetch.copyLimit > vetch.copyWrite ? vetch.copyLimit - vetch.copyWrite : 0;
  if (free <= kListRoomCheckWords && !G3VetchReserve(ctx, kListRoomWords)) return G3ListCapture::kNoRoom;
  VetchRecording& recording = vetch.Current();
  const uint32_t reserveWords = ctx.commands->layerReserveBytes / 4 + 1;
  if (vetch.copyLimit < vetch.copyWrite + kSnapshotWords + 1 + reserveWords) return G3ListCapture::kAborted;

  const uint32_t snapshotAt = vetch.copyWrite;
  uint32_t* const start = recording.CopyWord(snapshotAt + 1 + kSnapshotWords);
  uint32_t* const limit = recording.CopyWord(vetch.copyLimit - reserveWords);
  // The list's vertices widen the group, so that a box test never leaves out a list that is in view.
  const VetchGroupRecord group =
      recording.groupsUsed < recording.groups.size() ? recording.groups[recording.groupsUsed] : VetchGroupRecord{};
  uint32_t* const end = RunListInto(ctx, list, start, limit);
  if (end == nullptr) {
    if (recording.groupsUsed < recording.groups.size()) recording.groups[recording.groupsUsed] = group;
    return G3ListCapture::kAborted;
  }
  WriteSnapshot(ctx, recording.CopyWord(snapshotAt));
  vetch.copyWrite = static_cast<uint32_t>(end - recording.CopyWord(0));
  // No primitive merges across the list.
  own.lastEnd = kG3VetchNone;
  own.lastMode = -1;
  G3VetchAppendWord(ctx, word);
  return G3ListCapture::kCaptured;
}

bool G3VetchMatchedList(GlContext& ctx, uint32_t listStart) {
  const VetchRecording& recording = Vetch(ctx).Current();
  const uint32_t* at = recording.CopyWord(listStart);
  if (*at != kSnapshotHeader) return false;
  ListSnapshot snapshot;
  std::memcpy(&snapshot, at + 1, sizeof snapshot);
  if (snapshot.edition != NameSpaceEdition(ctx)) return false;
  // The packets the card runs set its registers; the current values follow them.
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  CurrentAttributes& current = *ctx.current;
  std::copy_n(snapshot.color.begin(), 4, current.color.data());
  std::copy_n(snapshot.normal.begin(), 3, current.normals[0].data());
  std::copy_n(snapshot.texCoord.begin(), 4, current.texCoords[0].data());
  ctx.vertexProcs->ColorProc(ctx);
  return true;
}

}  // namespace zrv::gl
