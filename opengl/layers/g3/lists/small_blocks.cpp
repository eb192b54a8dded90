// Replaying small geometry nodes: what every replay starts with, and the recorded packets that the engine runs in
// place from the node's video buffer.
#include "opengl/context/context.h"
#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/optimise/replay.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/layers/g3/draw/primitive_class.h"
#include "opengl/layers/g3/draw/stream_packets.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/lists/list_blocks.h"
#include "opengl/layers/g3/lists/list_replay.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/path_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

// Sixteen bytes are four words: a begin and an end packet, each with a header and one value.
constexpr uint32_t kPrimitiveWords = kG3CapturedPrimitiveBytes / kWordBytes;

// One stretch of recorded packets under both of its addresses, the engine's and the processor's.
// The pointer refers into the node's video buffer and owns nothing.
struct RecordedRange {
  uint32_t engineAddress;
  const uint32_t* words;
  uint64_t wordCount;
};

// Primitive i of a node begins behind the vertices of the primitives before it and their begin and end packets.
RecordedRange RangeOf(const ListVideoBuffer& buffer, const GeometryNode& node, uint32_t first, uint32_t count) {
  // With 32 bytes a vertex, vertexWords is 8. If primitive 0 has three vertices and primitive 1
  // has four, replaying primitive 1 alone starts at word 8 * 3 + 4 * 1 = 28, byte 112, and runs (3
  // + 4 - 3) * 8 + 4 = 36 words. The count must not be zero, since the last primitive is found at
  // first + count - 1.
  const uint64_t vertexWords = buffer.bytesPerVertex / kWordBytes;
  const NodePrimitive start = node.Primitive(first);
  const NodePrimitive last = node.Primitive(first + count - 1);
  const uint64_t offset = vertexWords * start.firstVertex + kPrimitiveWords * first;
  const auto* words = reinterpret_cast<const uint32_t*>(buffer.block.cpuAddress) + offset;
  return {buffer.block.gpuAddress + static_cast<uint32_t>(kWordBytes * offset), words,
          (uint64_t{last.firstVertex} + last.vertexCount - start.firstVertex) * vertexWords + kPrimitiveWords * count};
}

void Run(GlContext& ctx, const RecordedRange& range) {
  G3EmitIndirectPackets(ctx, range.engineAddress, range.wordCount, range.words);
}

// After a replay through streams, the engine's stream list is the immediate layout's again.
void RestoreImmediateLayout(GlContext& ctx) {
  // Entry 1 is raised when a replay switches back from streams; while it is clear, nothing is
  // sent. Once the immediate list is out, entry 0 is raised, because a later draw through streams
  // must then send its own list again.
  G3ContextState& state = G3(ctx);
  if (!state.streamLayoutChanged[1]) return;
  state.streamLayoutChanged[1] = false;
  G3EmitStreamControl(ctx);
  state.streamLayoutChanged[0] = true;
}

// kSlot names the slot that this instance is installed in, so that a pending validation can call
// whatever stands there afterwards. kGeneric replays the node through the immediate entries.
template <DrawNodeProc LayerListSlots::*kSlot, DrawNodeProc kGeneric>
void ReplaySmallNode(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  const ListVideoBuffer* buffer = DlNodeVideoBuffer(ctx, node);
  // These cases take the generic replay before any validation state is changed for the recorded
  // side. The recorded packets carry the node's own vertices for the engine to transform, so they
  // do not serve while software does that work.
  if (!buffer || !buffer->block.chunk || ctx.path->SoftwareTransformActive ||
      G3NodeHasProcessorOutline(ctx, node, first, count)) {
    return kGeneric(ctx, node, first, count);
  }
  // The empty range is tested first, because both G3BeginBlockReplay and RangeOf read primitives
  // of the range.
  if (count == 0 || G3BeginBlockReplay(ctx, kSlot, node, first, count, false)) return;
  RestoreImmediateLayout(ctx);
  if (ctx.layerVertices->SyncCurrentAttributes) ctx.layerVertices->SyncCurrentAttributes(ctx);
  // With one mode throughout, the validation made for the first primitive holds for all of them.
  // Their packets lie end to end, so the whole range goes out as one run.
  if (node.mode != GeometryNode::kMixedModes) {
    G3SetBlockPrimitiveMode(ctx, static_cast<GLenum>(node.mode));
    Run(ctx, RangeOf(*buffer, node, first, count));
  } else {
    // Each primitive that needs another emulation than the one before is validated for it first.
    for (uint32_t i = first; i < first + count; ++i) {
      const GLenum mode = node.Primitive(i).mode;
      // Validation comes before the mode is set and the packets run. For the first primitive it
      // normally finds the class already in force and returns at once.
      G3RevalidateForEmulation(ctx, mode);
      G3SetBlockPrimitiveMode(ctx, mode);
      Run(ctx, RangeOf(*buffer, node, i, 1));
    }
  }
  G3AdoptNodeValues(ctx, node, false);  // The recording has set the engine's values.
}

}  // namespace

// The four entries differ only in their slot and fallback. Each must name its own slot, or a
// replay that meets a pending validation would continue in the procedure of another kind.
void G3DrawListBlockKind5(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerListSlots::DrawListBlockKind5, KifReplayBlockForm1>(ctx, node, first, count);
}
void G3DrawListBlockKind6(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerListSlots::DrawListBlockKind6, KifReplayBlockForm2>(ctx, node, first, count);
}
// Indexed nodes need no separate path: RangeOf locates recorded packets by primitive and vertex
// counts and never reads indices.
void G3DrawListBlockKind7(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerListSlots::DrawListBlockKind7, KifReplayBlockForm3>(ctx, node, first, count);
}
void G3DrawListBlockKind8(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerListSlots::DrawListBlockKind8, KifReplayBlockForm4>(ctx, node, first, count);
}

// The recorder and kinds 5 to 8 belong together, as the replays compute their offsets from the
// packet sizes that the recorder is given. Kinds 1 to 4 draw through vertex streams instead.
void G3InstallListBlockProcs(LayerListSlots& slots) {
  slots.DrawListBlock = G3DrawListBlock;
  slots.DrawListBlockKind1 = G3DrawListBlockKind1;
  slots.DrawListBlockKind2 = G3DrawListBlockKind2;
  slots.DrawListBlockKind3 = G3DrawListBlockKind3;
  slots.DrawListBlockKind4 = G3DrawListBlockKind4;
  slots.DrawListBlockKind5 = G3DrawListBlockKind5;
  slots.DrawListBlockKind6 = G3DrawListBlockKind6;
  slots.DrawListBlockKind7 = G3DrawListBlockKind7;
  slots.DrawListBlockKind8 = G3DrawListBlockKind8;
}

}  // namespace zrv::gl
