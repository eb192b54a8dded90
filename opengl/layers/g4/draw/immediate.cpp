#include "opengl/layers/g4/draw/immediate.h"

#include <algorithm>
#include <cstring>

#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/clip_planes.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g4/draw/streams.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/validate/validate.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/path_state.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/immediate.h"

namespace zrv::gl {
namespace {

using namespace g4;

constexpr uint32_t kFirstBatchVertices = 16;  // What a primitive is given room for when it begins.

G4DrawState& DrawState(GlContext& ctx) { return G4(ctx).draw; }
LayerDataBuffer& DataBuffer(GlContext& ctx) { return *G4(ctx).data->current; }

uint32_t VertexWords(const GlContext& ctx) { return G4(ctx).vertexDwords; }

// Where the primitive's vertices are fetched from: each attribute at its place within the vertex.
void SetImmediateStreams(GlContext& ctx, uint32_t address) {
  const G4DrawState& draw = G4(ctx).draw;
  const uint32_t strideBytes = VertexWords(ctx) * kWordBytes;
  uint32_t offset = 0;
  uint32_t stream = 0;
  for (const G4AttributeEntry& entry : draw.layout.Entries()) {
    G4SetStream(ctx, stream++,
                {.address = address,
                 .offsetBytes = offset * kWordBytes,
                 .strideBytes = strideBytes,
                 .components = entry.components});
    offset += entry.components;
  }
  G4FinishStreams(ctx, stream);
}

// Opens a batch of the primitive in the data buffer. The streams are committed with room for the draw packet, so
// that nothing flushes between them and the packet; without room the primitive is dropped.
void StartBatch(GlContext& ctx) {
  G4DrawState& draw = DrawState(ctx);
  const uint32_t vertexWords = VertexWords(ctx);
  draw.primitiveStart = draw.dataLimit = nullptr;
  const bool committed = G4CommitWithStreams(ctx, kDrawPacketWords, kFirstBatchVertices * vertexWords,
                                             [&](uint32_t address) { SetImmediateStreams(ctx, address); });
  if (!committed) return;
  LayerDataBuffer& data = DataBuffer(ctx);
  draw.primitiveStart = data.write;
  draw.dataLimit = data.end - vertexWords;
}

// Flushes the command buffer inside the primitive and opens its next batch in the fresh one. False when the batch
// found no room and the primitive is dropped.
bool ContinueInFreshBuffer(GlContext& ctx) {
  ValidationState& validation = *ctx.validation;
  validation.BeginMode = BeginState::kOutside;
  KifFlushCommandBuffer(ctx);
  validation.BeginMode = BeginState::kInsidePrimitive;
  StartBatch(ctx);
  return DrawState(ctx).primitiveStart != nullptr;
}

void WriteBatchPacket(GlContext& ctx) {
  G4DrawState& draw = DrawState(ctx);
  if (draw.immediateVertexCount != 0) G4WriteStreamDraw(ctx, draw.immediatePrimitive, draw.immediateVertexCount);
}

uint32_t* Put(uint32_t* out, const uint32_t* words, uint32_t count) {
  std::memcpy(out, words, count * kWordBytes);
  return out + count;
}

// How the rest of a primitive goes on in the next batch: the vertices carried, the vertices that this batch leaves
// out of its count, and whether the first vertex goes with them. A strip's or fan's triangle that this batch draws
// is not drawn again by the next.
struct Continuation {
  int32_t carried;
  uint32_t leftOut;
  bool savesFirst;
};

Continuation ContinuationOf(GLenum mode, uint32_t n) {
  switch (mode) {
    case GL_POINTS: return {-1, 0, false};
    case GL_LINES: return {static_cast<int32_t>(n & 1), n & 1, false};
    case GL_LINE_LOOP: return {1, 0, true};
    case GL_LINE_STRIP: return {1, 0, false};
    case GL_TRIANGLES: return {static_cast<int32_t>(n % 3), n % 3, false};
    // An odd strip's last triangle would change its winding in the next batch: it is left to that batch.
    case GL_TRIANGLE_STRIP: return n % 2 == 1 ? Continuation{3, 1, false} : Continuation{2, 0, false};
    case GL_TRIANGLE_FAN:
    case GL_POLYGON: return {1, 0, true};
    case GL_QUADS: return {static_cast<int32_t>(n & 3), n & 3, false};
    default: return {static_cast<int32_t>((n & 1) + 2), n & 1, false};  // GL_QUAD_STRIP
  }
}

// The whole primitive so far goes into the fresh buffer, which draws it from its own streams.
void CarryAll(GlContext& ctx) {
  G4DrawState& draw = DrawState(ctx);
  const uint32_t words = draw.immediateVertexCount * VertexWords(ctx);
  if (!draw.carryBuffer.Reserve(words)) {
    draw.primitiveStart = nullptr;
    return;
  }
  std::memcpy(draw.carryBuffer.data(), draw.primitiveStart, words * kWordBytes);
  if (!ContinueInFreshBuffer(ctx)) return;
  DataBuffer(ctx).write = Put(draw.primitiveStart, draw.carryBuffer.data(), words);
}

template <uint32_t kWords>
uint32_t* CopyWords(uint32_t* out, const float* value) {
  std::memcpy(out, value, kWords * kWordBytes);
  return out + kWords;
}

// Every vertex carries each of these, so each is copied by its size, as moves of a known width.
uint32_t* CopyCurrentValue(uint32_t* out, const G4CopySource& source) {
  switch (source.words) {
    case 1: return CopyWords<1>(out, source.value);
    case 2: return CopyWords<2>(out, source.value);
    case 3: return CopyWords<3>(out, source.value);
    default: return CopyWords<4>(out, source.value);
  }
}

template <size_t kCount, typename T>
void TakePosition(const T* v) {
  GlContext& ctx = CurrentContext();
  G4DrawState& draw = DrawState(ctx);
  if (draw.primitiveStart == nullptr) return;  // Outside a primitive, or one that has no room.
  LayerDataBuffer& data = DataBuffer(ctx);
  uint32_t* out = data.write;
  const Vec4 position = PlainVector<kCount>(v);
  std::memcpy(out, position.data(), sizeof position);
  out += 4;
  for (const G4CopySource& source : std::span(draw.copies).first(draw.copyCount)) out = CopyCurrentValue(out, source);
  data.write = out;
  ++draw.immediateVertexCount;
  if (out > draw.dataLimit) [[unlikely]] {
    G4WrapImmediatePrimitive(ctx);
  }
}

struct ImmediatePosition {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    TakePosition<kCount>(v);
  }
};

// The values that a vertex of the data buffer carries, back in the current attributes; the material's parts stay as
// they are.
void TakeVertexValues(GlContext& ctx, const uint32_t* vertex, Vec4& position) {
  const G4DrawState& draw = DrawState(ctx);
  for (const G4AttributeEntry& entry : draw.layout.Entries()) {
    const uint32_t* words = vertex;
    vertex += entry.components;
    switch (entry.kind) {
      case G4Attribute::kPosition: std::memcpy(position.data(), words, sizeof position); continue;
      case G4Attribute::kMaterial:
      case G4Attribute::kShininess:
      case G4Attribute::kShininessOf:
      case G4Attribute::kVariant: continue;
      default: break;
    }
    auto* value = const_cast<float*>(G4CurrentValueOf(ctx, entry));
    if (value == nullptr) continue;
    std::memcpy(value, words, entry.components * kWordBytes);
    if (entry.kind == G4Attribute::kColor) ctx.current->color = ctx.current->vertexColor;
  }
}

void ReplayVertices(GlContext& ctx, const uint32_t* words, uint32_t count) {
  const uint32_t vertexWords = VertexWords(ctx);
  for (uint32_t i = 0; i < count; ++i, words += vertexWords) {
    Vec4 position{0, 0, 0, 1};
    TakeVertexValues(ctx, words, position);
    ctx.vertexProcs->ColorProc(ctx);
    ctx.vertexProcs->SecondaryColorProc(ctx);
    ctx.immediate->glVertex4fv(position.data());
  }
}

}  // namespace

void G4LeaveHardwarePrimitive(GlContext& ctx) {
  G4DrawState& draw = DrawState(ctx);
  if (!IsInsidePrimitive(ctx) || ctx.path->SoftwareTransformActive || draw.primitiveStart == nullptr) return;
  // A program reads the material from its own state; the generated one from each vertex, unless it is a patch's.
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return;
  if (!ctx.patchEnables->Has(PatchEnable::kPnTriangles)) return;
  const uint32_t vertexWords = VertexWords(ctx);
  const uint32_t count = draw.immediateVertexCount;
  // A loop that a full buffer made a strip keeps its first vertex aside, for glEnd to close it with.
  const bool loopGoesOn = draw.pendingFirstVertex && draw.immediatePrimitive == GL_LINE_STRIP;
  const uint32_t kept = (loopGoesOn ? 1 : 0) + count;
  if (!draw.carryBuffer.Reserve(std::max(kept, 1u) * vertexWords)) return;
  uint32_t* out = draw.carryBuffer.data();
  if (loopGoesOn) out = Put(out, draw.firstVertexCopy.data(), vertexWords);
  if (count != 0) Put(out, draw.primitiveStart, count * vertexWords);
  const GLenum mode = loopGoesOn ? GL_LINE_LOOP : draw.immediatePrimitive;
  const CurrentAttributes latest = *ctx.current;

  // The batch is written no draw packet: the pipeline draws its vertices.
  DataBuffer(ctx).write = draw.primitiveStart;
  draw.primitiveStart = draw.dataLimit = nullptr;
  draw.immediateVertexCount = 0;
  draw.pendingFirstVertex = false;
  ctx.validation->BeginMode = BeginState::kOutside;

  // The pipeline's next glBegin offers the primitive after this one to the card again.
  SwReopenPrimitive(ctx, mode);
  if (loopGoesOn) {
    // The loop's first vertex, drawn in an earlier buffer, is there only to close it.
    ctx.vertexBuffer->passFlags |= kBatchContinued;
  }
  ReplayVertices(ctx, draw.carryBuffer.data(), kept);
  *ctx.current = latest;
  ctx.vertexProcs->ColorProc(ctx);
  ctx.vertexProcs->SecondaryColorProc(ctx);
}

void G4TakeCurrentShininess(GlContext& ctx) {
  const MaterialRecord& front = ctx.faceMaterials->materials[kFrontFace];
  const MaterialRecord& back = ctx.faceMaterials->materials[kBackFace];
  G4(ctx).draw.shininessInput = {0, 0, front.shininess, back.shininess};
}

void G4PrepareImmediateCopy(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  G4DrawState& draw = state.draw;
  const MaterialRecord& front = ctx.faceMaterials->materials[kFrontFace];
  const MaterialRecord& back = ctx.faceMaterials->materials[kBackFace];
  G4TakeCurrentShininess(ctx);
  draw.copyCount = 0;
  for (const G4AttributeEntry& entry : draw.layout.Entries()) {
    if (entry.kind == G4Attribute::kPosition) continue;
    if (entry.kind == G4Attribute::kShininess) {
      // Read at each vertex, so that a shininess given inside the primitive reaches the vertices after it.
      draw.copies[draw.copyCount++] = {draw.shininessInput.data(), 2};
      draw.copies[draw.copyCount++] = {&front.shininess, 1};
      draw.copies[draw.copyCount++] = {&back.shininess, 1};
      continue;
    }
    draw.copies[draw.copyCount++] = {G4CurrentValueOf(ctx, entry), entry.components};
  }
  state.vertexDwords = draw.layout.Words();
}

void G4Begin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  ValidationState& validation = *ctx.validation;
  if (validation.BeginMode == BeginState::kNeedsValidation) {
    validation.ValidateProc(ctx);
    validation.BeginMode = BeginState::kOutside;
    return ctx.immediate->glBegin(mode);
  }
  if (validation.BeginMode == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (mode > GL_POLYGON) return IcdSetGlError(GL_INVALID_ENUM);
  // The pipeline's next glBegin offers the primitive after this one to the card again.
  G4DrawState& draw = DrawState(ctx);
  if (G4LeavesPrimitiveToProcessor(ctx, mode) || (G4HidesEdgesInside(ctx, mode) && !draw.drawingArrayElements)) {
    return SwReopenPrimitive(ctx, mode);
  }
  draw.immediatePrimitive = mode;
  draw.immediateVertexCount = 0;
  draw.pendingFirstVertex = false;
  validation.BeginMode = BeginState::kInsidePrimitive;
  StartBatch(ctx);
  if (draw.primitiveStart != nullptr || !G4CommitFailedToLink(ctx)) return;
  // The software pipeline takes the primitive from its start.
  validation.BeginMode = BeginState::kNeedsValidation;
  ctx.immediate->glBegin(mode);
}

void G4End() {
  GlContext& ctx = CurrentContext();
  ValidationState& validation = *ctx.validation;
  if (validation.BeginMode != BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  G4DrawState& draw = DrawState(ctx);
  validation.BeginMode = BeginState::kOutside;
  if (draw.primitiveStart == nullptr) return;
  LayerDataBuffer& data = DataBuffer(ctx);
  if (draw.pendingFirstVertex) {
    data.write = Put(data.write, draw.firstVertexCopy.data(), VertexWords(ctx));
    ++draw.immediateVertexCount;
    draw.pendingFirstVertex = false;
  }
  WriteBatchPacket(ctx);
  draw.primitiveStart = draw.dataLimit = nullptr;
}

void G4WrapImmediatePrimitive(GlContext& ctx) {
  G4DrawState& draw = DrawState(ctx);
  if (ctx.validation->BeginMode != BeginState::kInsidePrimitive) return KifFlushCommandBuffer(ctx);
  // The primitive filled the data buffer: the next one is a step larger, so that a long primitive flushes less often.
  HwGrowDataRequest(*G4(ctx).data, 0);
  const uint32_t n = draw.immediateVertexCount;
  const uint32_t vertexWords = VertexWords(ctx);
  const Continuation next = ContinuationOf(draw.immediatePrimitive, n);
  if (next.carried >= static_cast<int32_t>(n)) return CarryAll(ctx);
  if (next.carried < 1) {
    G4End();
    KifFlushCommandBuffer(ctx);
    return G4Begin(draw.immediatePrimitive);
  }

  const uint32_t carried = static_cast<uint32_t>(next.carried);
  if (!draw.carryBuffer.Reserve(carried * vertexWords) || !draw.firstVertexCopy.Reserve(vertexWords)) {
    draw.primitiveStart = nullptr;
    return;
  }
  const uint32_t* end = DataBuffer(ctx).write;
  std::memcpy(draw.carryBuffer.data(), end - carried * vertexWords, carried * vertexWords * kWordBytes);
  if (next.savesFirst && !draw.pendingFirstVertex) {
    std::memcpy(draw.firstVertexCopy.data(), draw.primitiveStart, vertexWords * kWordBytes);
    draw.pendingFirstVertex = true;
  }
  if (draw.immediatePrimitive == GL_LINE_LOOP) draw.immediatePrimitive = GL_LINE_STRIP;  // G4End closes it.
  draw.immediateVertexCount -= next.leftOut;
  WriteBatchPacket(ctx);

  if (!ContinueInFreshBuffer(ctx)) return;
  uint32_t* out = draw.primitiveStart;
  draw.immediateVertexCount = carried;
  const GLenum mode = draw.immediatePrimitive;
  if (mode == GL_TRIANGLE_FAN || mode == GL_POLYGON) {
    out = Put(out, draw.firstVertexCopy.data(), vertexWords);
    draw.pendingFirstVertex = false;
    ++draw.immediateVertexCount;
  }
  DataBuffer(ctx).write = Put(out, draw.carryBuffer.data(), carried * vertexWords);
}

void G4InstallVertexEntries(DispatchTable& table) { InstallVertexFamily<ImmediatePosition>(table); }

void G4UpdateClipPlanes(GlContext& ctx) {
  TransformState& transform = *ctx.transform;
  const uint32_t enabled = ctx.transformEnables->ClipPlaneEnables;
  HwMoveClipPlanesToClipSpace(ctx);
  LwpStateSet& set = *G4(ctx).stateSet;
  uint32_t& changed = ctx.dirty->DirtyClipPlanes;
  for (uint32_t plane = 0; plane < kMaxClipPlanes; ++plane) {
    if (((changed >> plane) & 1) == 0) continue;
    const uint32_t first = lwp_word::ClipPlane(plane);
    const bool on = ((enabled >> plane) & 1) != 0;
    G4SetStateWord(set, first, on ? 1 : 0);
    if (!on) continue;
    for (uint32_t i = 0; i < 4; ++i) G4SetStateFloat(set, first + 1 + i, transform.ClipSpaceClipPlanes[plane][i]);
  }
  changed = 0;
  ctx.vertexProcs->ClipCodeProcs.fill(enabled != 0 ? SwComputeUserClipCodes : SwComputeClipCodes);
}

}  // namespace zrv::gl
