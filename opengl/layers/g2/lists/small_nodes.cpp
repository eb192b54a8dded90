// Replaying geometry nodes: what every replay starts with, the way back to the immediate entries, and the small nodes,
// whose recorded packets the engine runs in place from their video buffers.
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/primitive_check.h"
#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/optimise/replay.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/g2/lists/nodes.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kRecordedPacketsWords = PacketWords(2);

struct RecordedRange {
  uint32_t gpuAddress;
  const uint32_t* words;
  uint64_t wordCount;
};

// Primitive i of a node begins behind the vertices of the primitives before it and their begin and end packets.
RecordedRange RangeOf(const ListVideoBuffer& buffer, const GeometryNode& node, uint32_t first, uint32_t count,
                      bool several) {
  const uint64_t vertexWords = buffer.bytesPerVertex / kWordBytes;
  constexpr uint64_t kPrimitiveWords = kG2CapturedPrimitiveBytes / kWordBytes;
  const auto* words = reinterpret_cast<const uint32_t*>(buffer.block.cpuAddress);
  if (!several) return {buffer.block.gpuAddress, words, vertexWords * node.vertexCount + kPrimitiveWords};

  const NodePrimitive start = node.Primitive(first);
  const NodePrimitive last = node.Primitive(first + count - 1);
  const uint64_t offset = vertexWords * start.firstVertex + kPrimitiveWords * first;
  return {buffer.block.gpuAddress + static_cast<uint32_t>(kWordBytes * offset), words + offset,
          (uint64_t{last.firstVertex} + last.vertexCount - start.firstVertex) * vertexWords + kPrimitiveWords * count};
}

// The longest run from `words` that ends in front of a packet and takes no more than the engine can: the recording
// holds register packets only, so the headers are found by walking from one to the next.
uint32_t RunBeforePacket(const uint32_t* words) {
  uint64_t end = 0;
  for (uint64_t next = 0; next <= kLongestRecordedRun;) {
    end = next;
    next += PacketWords(CommandPacketHeader::CountLessOne::Get(words[next]) + 1);
  }
  return static_cast<uint32_t>(end);
}

void EmitRecordedRange(GlContext& ctx, RecordedRange range) {
  const uint64_t packets = range.wordCount / kLongestRecordedRun + 1;
  ReservePackets(ctx, kRecordedPacketsWords * (packets + 2));
  PacketWriter out = StreamWriter(ctx);
  while (range.wordCount > kLongestRecordedRun) {
    const uint32_t run = RunBeforePacket(range.words);
    out.Write(kRecordedPackets, range.gpuAddress, run);
    range.gpuAddress += kWordBytes * run;
    range.words += run;
    range.wordCount -= run;
  }
  if (range.wordCount > 0) out.Write(kRecordedPackets, range.gpuAddress, static_cast<uint32_t>(range.wordCount));
}

template <DrawNodeProc LayerListSlots::*kSlot, bool kSeveral>
void ReplaySmallNode(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  if (G2BeginNodeReplay(ctx, kSlot, node, first, count)) return;
  const ListVideoBuffer* buffer = DlNodeVideoBuffer(ctx, node);
  if (ctx.path->SoftwareTransformActive || !buffer || !buffer->block.chunk || !G2(ctx).listReplayInstalled) {
    return G2ReplayNodeThroughEntries(ctx, node, first, count);
  }
  if (count == 0) return;
  ctx.layerVertices->SyncCurrentAttributes(ctx);
  EmitRecordedRange(ctx, RangeOf(*buffer, node, first, count, kSeveral));
  G2AdoptNodeValues(ctx, node, false);  // The recording has set the engine's values.
}

// Two-sided lighting draws each run of triangles with the side that faces the viewer; otherwise the plain replays.
void InstallEngineReplays(GlContext& ctx) {
  if (G2TwoSidedReplayFits(ctx)) {
    ctx.layerLists->DrawListBlockKind1 = G2ReplayForm0TwoSided;
    ctx.layerLists->DrawListBlockKind3 = G2ReplayForm1TwoSided;
    ctx.layerLists->DrawListBlockKind2 = G2ReplayForm2TwoSided;
    ctx.layerLists->DrawListBlockKind4 = G2ReplayForm3TwoSided;
  } else {
    ctx.layerLists->DrawListBlockKind1 = G2ReplayForm0;
    ctx.layerLists->DrawListBlockKind3 = G2ReplayForm1;
    ctx.layerLists->DrawListBlockKind2 = G2ReplayForm2;
    ctx.layerLists->DrawListBlockKind4 = G2ReplayForm3;
  }
  ctx.layerLists->DrawListBlockKind5 = G2ReplaySmallForm0;
  ctx.layerLists->DrawListBlockKind7 = G2ReplaySmallForm1;
  ctx.layerLists->DrawListBlockKind6 = G2ReplaySmallForm2;
  ctx.layerLists->DrawListBlockKind8 = G2ReplaySmallForm3;
  G2(ctx).listReplayInstalled = true;
}

bool UnitZeroNeedsNormals(const GlContext& ctx) {
  if (!ctx.textureEnables->TexCoordUnitEnables[0].Any(UnitEnable::kAnyGen)) return false;
  for (const TexGenCoord& coord : ctx.textureUnits->units[0].texGen) {
    if (coord.genMode == GL_SPHERE_MAP || coord.genMode == GL_NORMAL_MAP || coord.genMode == GL_REFLECTION_MAP) {
      return true;
    }
  }
  return false;
}

// The attributes whose current value the engine reads from a stream while it draws a node: the normal when it
// lights or reflects, the colour when it lights with the colour as a material, and the coordinates of a textured
// first unit that generates none. A node brings its own attributes besides.
StreamChain ChainOf(const GlContext& ctx) {
  const LightingEnables& lightingEnables = *ctx.lightingEnables;
  const ColorEnables& colorEnables = *ctx.colorEnables;
  const TextureEnables& textureEnables = *ctx.textureEnables;
  const bool lit = lightingEnables.Has(LightingEnable::kLighting);
  StreamChain chain;
  const auto add = [&](uint32_t slot) { chain.slots[chain.count++] = slot; };
  if (lit || UnitZeroNeedsNormals(ctx)) add(kStreamNormal);
  if (lit && colorEnables.Has(ColorEnable::kColorMaterial)) add(kStreamColor);
  if (textureEnables.TexImageUnitEnables[0].Any(UnitEnable::kAnyTarget) &&
      !textureEnables.TexCoordUnitEnables[0].Any(UnitEnable::kAnyGen)) {
    add(kStreamTexCoord0);
  }
  return chain;
}

}  // namespace

bool G2BeginNodeReplay(GlContext& ctx, DrawNodeProc LayerListSlots::*slot, const GeometryNode& node, uint32_t first,
                       uint32_t count) {
  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    ctx.vertexProcs->ColorProc(ctx);
    (ctx.layerLists->*slot)(ctx, node, first, count);  // Validation may have put another procedure there.
    return true;
  }
  return RefusedInsidePrimitive(ctx);
}

// The immediate entries may hold the recorder's gates, which must not take the node's vertices for the frame's own:
// the recorder stops for the rest of the frame, and the next command re-selects the entries without them.
void G2ReplayNodeThroughEntries(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  if (VetchContextState& vetch = Vetch(ctx); vetch.active) {
    vetch.active = false;
    VetchMarkDirty(ctx);
  }
  KifReplayBlock(ctx, node, first, count);
}

void G2ReplaySmallForm0(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerListSlots::DrawListBlockKind5, false>(ctx, node, first, count);
}
void G2ReplaySmallForm1(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerListSlots::DrawListBlockKind7, false>(ctx, node, first, count);
}
void G2ReplaySmallForm2(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerListSlots::DrawListBlockKind6, true>(ctx, node, first, count);
}
void G2ReplaySmallForm3(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplaySmallNode<&LayerListSlots::DrawListBlockKind8, true>(ctx, node, first, count);
}

void G2InstallListReplay(GlContext& ctx) {
  ctx.layerLists->DrawListBlock = G2DrawListBlock;
  InstallEngineReplays(ctx);
}

void G2SelectRenderProcs(GlContext& ctx) {
  // The engine fills what a node holds: on the vertex-buffer path the nodes go through the immediate entries.
  G2(ctx).vertexBufferPath ? G2UseSoftwareListReplay(ctx) : InstallEngineReplays(ctx);
  G2(ctx).streamChain = ChainOf(ctx);
}

void G2UseSoftwareListReplay(GlContext& ctx) {
  DlInstallNodeReplayForwarders(*ctx.layerLists);
  G2(ctx).listReplayInstalled = false;
}

}  // namespace zrv::gl
