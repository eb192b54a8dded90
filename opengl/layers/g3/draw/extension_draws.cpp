#include "opengl/layers/g3/draw/extension_draws.h"

#include <array>
#include <cstdint>
#include <span>

#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/entries.h"
#include "opengl/core/vertex/wire_triangles.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/begin_end.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/path_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/program_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/window_mapping.h"

namespace zrv::gl {
namespace {

using namespace g3;
using namespace g3::vertex_input;

// Room that the element draw makes before it opens its primitive.
constexpr size_t kElementDrawRoomWords = 1024 / kWordBytes;
// A wire triangle's packets at most: its three positions and three edge flags, with the packets they break.
constexpr size_t kWireTriangleWords = 18;

// A mesh keeps three floats for every element of every attribute, whatever the arrays' declared layouts.
const GLfloat* MeshElement(const void* elements, size_t index) {
  return static_cast<const GLfloat*>(elements) + index * 3;
}
Vec3 Vec3At(const GLfloat* v) { return {v[0], v[1], v[2]}; }

// The core's forms, for a context whose vertices the processor transforms.
const DispatchTable& CoreMeshDraws() {
  static const DispatchTable table = [] {
    DispatchTable core{};
    InstallMeshDrawEntries(core);
    return core;
  }();
  return table;
}

// Validation as glBegin has it. False when the draw is to go elsewhere or is refused.
bool ReadyToDraw(GlContext& ctx) {
  BeginState& begin = ctx.validation->BeginMode;
  if (begin == BeginState::kInsidePrimitive) {
    IcdSetGlError(GL_INVALID_OPERATION);
    return false;
  }
  if (begin == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    begin = BeginState::kOutside;
  }
  G3ContextState& state = G3(ctx);
  if (state.emulationUnit != kNoEmulationUnit && ctx.layerVertices->SetPrimitiveModeState) {
    ctx.layerVertices->SetPrimitiveModeState(ctx, GL_TRIANGLES);
  }
  return true;
}

// Continues the last element draw's primitive of triangles when nothing was written since it ended.
void OpenElementPrimitive(GlContext& ctx, GLenum mode) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  uint32_t*& write = ctx.cursor->CommandWritePointer;
  const bool sameBuffer = immediate.mergeSubmission == ctx.commands->LastSubmitTimestamp;
  if (mode == GL_TRIANGLES && immediate.mode == GL_TRIANGLES && sameBuffer && immediate.mergeEnd != nullptr &&
      write == immediate.mergeEnd + PacketWords(1)) {
    immediate.openPrimitive = immediate.mergePrimitive;
    write -= PacketWords(1);
    return;
  }
  immediate.mode = mode;
  G3OpenPrimitive(ctx, mode);
  immediate.mergePrimitive = immediate.openPrimitive;
}

void CloseElementPrimitive(GlContext& ctx) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  if (immediate.mode == GL_LINE_LOOP && immediate.loopFirstVertexSaved) {
    HwEmitSavedFirstVertex(ctx);
    immediate.loopFirstVertexSaved = false;
    Hw(ctx).savedFirstVertex = {};
  }
  ctx.validation->BeginMode = BeginState::kOutside;
  const bool open = immediate.openPrimitive != nullptr;
  immediate.openPrimitive = nullptr;
  immediate.mergeEnd = nullptr;
  // A primitive that a full buffer could not carry has ended already.
  if (!open) return;
  immediate.mergeEnd = ctx.cursor->CommandWritePointer;
  immediate.mergeSubmission = ctx.commands->LastSubmitTimestamp;
  StreamWriter(ctx).Write(kPrimitiveEnd, kEndPrimitive);
  if (ctx.cursor->CommandWritePointer >= ctx.cursor->CommandBufferLimit) KifFlushCommandBuffer(ctx);
}

// One packet of whole vertices: normal and position, or position alone.
void PutVertexPacket(GlContext& ctx, const void* positions, const void* normals, std::span<const GLuint> p,
                     const GLuint* q) {
  const uint32_t perVertex = normals != nullptr ? 6 : 3;
  PacketWriter out = StreamWriter(ctx);
  out.Put(CommandHeader(normals != nullptr ? kDrawNormalPositions : kDrawPositions,
                        perVertex * static_cast<uint32_t>(p.size())));
  for (size_t i = 0; i < p.size(); ++i) {
    if (normals != nullptr) out.Put(Vec3At(MeshElement(normals, q[i])));
    out.Put(Vec3At(MeshElement(positions, p[i])));
  }
}

}  // namespace

void G3DrawElementsQVL(GLenum mode, GLsizei count, const GLuint* p, const GLuint* q, const GLuint* r) {
  GlContext& ctx = CurrentContext();
  if (count == 0) return;
  if (count < 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (mode > GL_POLYGON) return IcdSetGlError(GL_INVALID_ENUM);
  const uint32_t enabled = ctx.arrays->EnabledArrays;
  const bool normals = HasBit(enabled, kNormalArray);
  const bool texCoords = HasBit(enabled, kTexCoordArray);
  // An index list of an array that is drawn from must be there.
  if (p == nullptr || !HasBit(enabled, kVertexArray) || (normals && q == nullptr) || (texCoords && r == nullptr)) {
    return IcdSetGlError(GL_INVALID_VALUE);
  }
  if (!ReadyToDraw(ctx)) return;
  if (ctx.path->SoftwareTransformActive) return CoreMeshDraws().glDrawElementsQVL(mode, count, p, q, r);

  const auto& records = ctx.arrays->ArrayRecords;
  const void* positions = records[kVertexArray].pointer;
  const void* normalData = normals ? records[kNormalArray].pointer : nullptr;
  const void* coordData = texCoords ? records[kTexCoordArray].pointer : nullptr;
  const auto n = static_cast<size_t>(count);

  if (ctx.cursor->FreeDwords() < kElementDrawRoomWords) KifFlushCommandBuffer(ctx);
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
  OpenElementPrimitive(ctx, mode);

  const size_t packetWords = (normals ? 6 : 3) * n;
  if (!texCoords && packetWords + 1 <= ctx.cursor->FreeDwords() && packetWords <= kMaxPacketDataWords) {
    PutVertexPacket(ctx, positions, normalData, {p, n}, q);
  } else {
    for (size_t i = 0; i < n; ++i) {
      PacketWriter out = StreamWriter(ctx);
      if (normals) out.Write(kNormal, Vec3At(MeshElement(normalData, q[i])));
      if (texCoords) {
        const GLfloat* st = MeshElement(coordData, r[i]);
        out.Write(TexCoord(0), st[0], st[1]);
      }
      out.Write(kPosition3, Vec3At(MeshElement(positions, p[i])));
      G3AfterImmediatePacket(ctx);
    }
  }
  CloseElementPrimitive(ctx);
}

namespace {

// Which triangles culling keeps: with culling, each vertex is put in the window once, and each triangle's face is read
// from there.
struct WireCulling {
  bool on = false;
  int wanted = 0;  // The sign of the area that is drawn, or 2 where no face is.
};

// False when there is no room for the window positions.
bool PlaceWireVertices(GlContext& ctx, G3ImmediateState& immediate, intptr_t m, const GLfloat* positions,
                       WireCulling& culling) {
  culling.on = ctx.rasterEnables->Has(RasterEnable::kCullFace);
  if (!culling.on) return true;
  if (!immediate.wireScratch.Reserve(static_cast<size_t>(m))) return false;
  const MatrixElements& e = ctx.transform->Modelview().combined.m;
  const bool affine = e[3] == 0 && e[7] == 0 && e[11] == 0 && e[15] == 1;
  const Vec3& scale = ctx.mapping->ViewportScale;
  const Vec3& centre = ctx.mapping->ViewportCentre;
  for (intptr_t k = 0; k < m; ++k) {
    const GLfloat* v = MeshElement(positions, static_cast<size_t>(k));
    const auto row = [&](int i) { return e[i] * v[0] + e[4 + i] * v[1] + e[8 + i] * v[2] + e[12 + i]; };
    const float w = affine ? 1.0f : row(3);
    immediate.wireScratch[static_cast<size_t>(k)] = {centre[kX] + scale[kX] * (row(0) / w),
                                                     centre[kY] + scale[kY] * (row(1) / w)};
  }
  const bool flipped = ctx.drawable != nullptr && ctx.drawable->yInverted;
  const bool ccw = (ctx.polygon->frontFace == GL_CCW) != flipped;
  const bool cullBack = ctx.polygon->cullFace == GL_BACK;
  culling.wanted = ctx.polygon->cullFace == GL_FRONT_AND_BACK ? 2 : (ccw ? cullBack : !cullBack);
  return true;
}

bool PassesCulling(const WireCulling& culling, const G3ImmediateState& immediate, const WireTriangle& t) {
  if (!culling.on) return true;
  const Vec2& a = immediate.wireScratch[static_cast<size_t>(t.corners[0])];
  const Vec2& b = immediate.wireScratch[static_cast<size_t>(t.corners[1])];
  const Vec2& c = immediate.wireScratch[static_cast<size_t>(t.corners[2])];
  const float area = (b[kY] - c[kY]) * (a[kX] - c[kX]) - (a[kY] - c[kY]) * (b[kX] - c[kX]);
  return culling.wanted == (area >= 0 ? 1 : 0);
}

// The packets of positions of the triangles, with the edge flag written between them where it changes.
class WirePositions {
 public:
  explicit WirePositions(GlContext& ctx) : ctx_(ctx) {}

  // Whether the buffer or the open packet lacks the room for another triangle.
  bool Full() const {
    const uint32_t* write = ctx_.cursor->CommandWritePointer;
    return ctx_.cursor->FreeDwords() < kWireTriangleWords ||
           (packet_ != nullptr && write - packet_ + 9 > static_cast<ptrdiff_t>(kMaxPacketDataWords));
  }

  void Put(const WireTriangle& triangle, const GLfloat* positions) {
    for (uint32_t k = 0; k < 3; ++k) {
      const int due = (triangle.flags >> k) & 1;
      if (due != edge_) {
        Close();
        StreamWriter(ctx_).Write(kEdgeFlag, static_cast<uint32_t>(due));
        edge_ = due;
      }
      if (packet_ == nullptr) packet_ = StreamWriter(ctx_).Skip(1);
      StreamWriter(ctx_).Put(Vec3At(MeshElement(positions, static_cast<size_t>(triangle.corners[k]))));
    }
  }

  void Close() {
    if (packet_ == nullptr) return;
    const auto words = static_cast<uint32_t>(ctx_.cursor->CommandWritePointer - packet_ - 1);
    *packet_ = CommandHeader(kDrawPositions, words);
    packet_ = nullptr;
  }

 private:
  GlContext& ctx_;
  uint32_t* packet_ = nullptr;  // The open packet; none at the start.
  int edge_ = -1;               // The edge flag in force; none at the start.
};

// The triangles that are shown and kept, as one primitive that is closed and opened again where a buffer fills.
void EmitWireTriangles(GlContext& ctx, G3ImmediateState& immediate, std::span<const WireTriangle> list,
                       const GLfloat* positions, const WireCulling& culling) {
  WirePositions packets(ctx);
  for (const WireTriangle& triangle : list) {
    if ((triangle.flags & WireTriangle::kHidden) != 0 || !PassesCulling(culling, immediate, triangle)) continue;
    if (packets.Full()) {
      packets.Close();
      StreamWriter(ctx).Write(kPrimitiveEnd, kEndPrimitive);
      immediate.openPrimitive = nullptr;
      if (ctx.cursor->FreeDwords() < kWireTriangleWords) KifFlushCommandBuffer(ctx);
      G3OpenPrimitive(ctx, GL_TRIANGLES);
    }
    packets.Put(triangle, positions);
  }
  packets.Close();
}

}  // namespace

void G3DrawWireTrianglesQVL(GLsizei count, const void* triangles, const void* vertexCount, const GLfloat* positions) {
  GlContext& ctx = CurrentContext();
  const intptr_t m = WireVertexCount(vertexCount);
  if (count == 0) return;
  if (const GLenum error = CheckWireTriangles(count, triangles, vertexCount, positions); error != GL_NO_ERROR) {
    return IcdSetGlError(error);
  }
  const std::span list(static_cast<const WireTriangle*>(triangles), static_cast<size_t>(count));
  if (!ReadyToDraw(ctx)) return;
  if (ctx.path->SoftwareTransformActive) {
    return CoreMeshDraws().glDrawWireTrianglesQVL(count, triangles, vertexCount, positions);
  }
  G3ImmediateState& immediate = *G3(ctx).immediate;
  immediate.openPrimitive = nullptr;
  immediate.mergeEnd = nullptr;
  immediate.mode = GL_TRIANGLES;
  WireCulling culling;
  if (!PlaceWireVertices(ctx, immediate, m, positions, culling)) return IcdSetGlError(GL_OUT_OF_MEMORY);

  if (ctx.cursor->FreeDwords() < 4) KifFlushCommandBuffer(ctx);
  const uint32_t saved = immediate.setupControl;
  immediate.setupControl = (saved & ~setup_control::kWireClear) | setup_control::kWireSet;
  StreamWriter(ctx).Write(polygon_mode::kRegister, immediate.setupControl);
  G3OpenPrimitive(ctx, GL_TRIANGLES);
  EmitWireTriangles(ctx, immediate, list, positions, culling);
  immediate.openPrimitive = nullptr;
  StreamWriter(ctx).Write(kPrimitiveEnd, kEndPrimitive);
  if (ctx.cursor->FreeDwords() < 2) KifFlushCommandBuffer(ctx);
  immediate.setupControl = saved;
  StreamWriter(ctx).Write(polygon_mode::kRegister, saved);
  if (ctx.cursor->CommandWritePointer >= ctx.cursor->CommandBufferLimit) KifFlushCommandBuffer(ctx);
}

void G3InstallExtensionDraws(DispatchTable& table) {
  table.glDrawElementsQVL = G3DrawElementsQVL;
  table.glDrawWireTrianglesQVL = G3DrawWireTrianglesQVL;
}

}  // namespace zrv::gl
