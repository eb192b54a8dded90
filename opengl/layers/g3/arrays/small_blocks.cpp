// Replaying small geometry nodes: what every replay starts with, and the recorded packets that the engine runs in
// place from the node's video buffer.
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/dlist/optimise/replay.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/layers/g2/list_nodes.h"
#include "opengl/layers/g3/arrays/list_blocks.h"
#include "opengl/layers/g3/arrays/primitive_class.h"
#include "opengl/layers/g3/arrays/stream_packets.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/state/dirty_bits.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kPrimitiveWords = kG3CapturedPrimitiveBytes / kWordBytes;

uint32_t EmulationOf(const GlContext& ctx, GLenum mode) {
  return static_cast<uint32_t>(G3PrimitiveClassOf(ctx, mode, PointEmulation::kAttenuated));
}

// Validation follows the side that a replay draws on (streams or recorded packets) and the emulation that its first
// primitive needs. True when the call has been dealt with: validation was pending and the slot has drawn the node
// since, or the call came between glBegin and glEnd and was refused.
bool BeginBlockReplay(GlContext& ctx, DrawNodeProc LayerProcSlots::*slot, const GeometryNode& node, uint32_t first,
                      uint32_t count, bool streamed) {
  ArrayStreams& streams = G3(ctx).arrayStreams;
  if (streams.streamDrawMode != streamed) G3(ctx).streamLayoutChanged[streamed ? 0 : 1] = true;
  if (RefusedInsidePrimitive(ctx)) return true;
  const uint32_t emulation = EmulationOf(ctx, node.Primitive(first).mode);
  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    streams.streamDrawMode = streamed;
    streams.emulationClass = emulation;
    CoreValidateIfPending(ctx);
    ctx.procs->ColorProc(ctx);
    (ctx.layer->*slot)(ctx, node, first, count);  // Validation may have put another procedure there.
    return true;
  }
  if (streams.streamDrawMode != streamed || streams.emulationClass != emulation) {
    streams.streamDrawMode = streamed;
    streams.emulationClass = emulation;
    CoreMarkDirty(ctx, DirtyBitA::kGeneral);
    CoreValidateIfPending(ctx);
  }
  return false;
}

struct RecordedRange {
  uint32_t engineAddress;
  const uint32_t* words;
  uint64_t wordCount;
};

// Primitive i of a node begins behind the vertices of the primitives before it and their begin and end packets.
RecordedRange RangeOf(const ListVideoBuffer& buffer, const GeometryNode& node, uint32_t first, uint32_t count) {
  const uint64_t vertexWords = buffer.bytesPerVertex / kWordBytes;
  const NodePrimitive start = node.Primitive(first);
  const NodePrimitive last = node.Primitive(first + count - 1);
  const uint64_t offset = vertexWords * start.firstVertex + kPrimitiveWords * first;
  const auto* words = reinterpret_cast<const uint32_t*>(buffer.block.cpuAddress) + offset;
  return {buffer.block.gpuAddress + static_cast<uint32_t>(kWordBytes * offset), words,
          (uint64_t{last.firstVertex} + last.vertexCount - start.firstVertex) * vertexWords + kPrimitiveWords * count};
}

// While a primitive-emulation unit is in use, the engine is told each primitive's mode before it draws.
void SetPrimitiveMode(GlContext& ctx, GLenum mode) {
  if (G3(ctx).emulationUnit != kNoEmulationUnit && ctx.layer->SetPrimitiveModeState) {
    ctx.layer->SetPrimitiveModeState(ctx, mode);
  }
}

void Run(GlContext& ctx, const RecordedRange& range) {
  G3EmitIndirectPackets(ctx, range.engineAddress, range.wordCount, range.words);
}

template <DrawNodeProc LayerProcSlots::*kSlot>
void ReplaySmallNode(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  const ListVideoBuffer* buffer = DlNodeVideoBuffer(ctx, node);
  if (!buffer || !buffer->block.chunk || ctx.path->SoftwareTransformActive) {
    return KifReplayBlock(ctx, node, first, count);
  }
  if (count == 0 || BeginBlockReplay(ctx, kSlot, node, first, count, false)) return;
  if (ctx.layer->SyncCurrentAttributes) ctx.layer->SyncCurrentAttributes(ctx);
  if (node.mode != GeometryNode::kMixedModes) {
    SetPrimitiveMode(ctx, static_cast<GLenum>(node.mode));
    Run(ctx, RangeOf(*buffer, node, first, count));
  } else {
    // Each primitive that needs another emulation than the one before is validated for it first.
    for (uint32_t i = first; i < first + count; ++i) {
      const GLenum mode = node.Primitive(i).mode;
      const uint32_t emulation = EmulationOf(ctx, mode);
      ArrayStreams& streams = G3(ctx).arrayStreams;
      if (emulation != streams.emulationClass) {
        streams.emulationClass = emulation;
        CoreMarkDirty(ctx, DirtyBitA::kGeneral);
        CoreValidateIfPending(ctx);
      }
      SetPrimitiveMode(ctx, mode);
      Run(ctx, RangeOf(*buffer, node, i, 1));
    }
  }
  G2AdoptNodeValues(ctx, node, false);  // The recording has set the engine's values.
}

}  // namespace

void G3DrawListBlockKind5(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerProcSlots::DrawListBlockKind5>(ctx, node, first, count);
}
void G3DrawListBlockKind6(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerProcSlots::DrawListBlockKind6>(ctx, node, first, count);
}
void G3DrawListBlockKind7(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerProcSlots::DrawListBlockKind7>(ctx, node, first, count);
}
void G3DrawListBlockKind8(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerProcSlots::DrawListBlockKind8>(ctx, node, first, count);
}

void G3InstallListBlockProcs(LayerProcSlots& slots) {
  slots.DrawListBlock = G3DrawListBlock;
  slots.DrawListBlockKind5 = G3DrawListBlockKind5;
  slots.DrawListBlockKind6 = G3DrawListBlockKind6;
  slots.DrawListBlockKind7 = G3DrawListBlockKind7;
  slots.DrawListBlockKind8 = G3DrawListBlockKind8;
}

}  // namespace zrv::gl
