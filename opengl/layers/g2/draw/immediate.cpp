/*
 * Carries glBegin, glEnd and the vertex commands between them into the command stream as register
 * packets. G2Begin settles validation, records the opening attribute values and writes the opening
 * packet; the Direct sinks then append packets through WriteDirect, storing attribute values in
 * the context as well; G2End writes the closing packet. The state's openPrimitive and immediate
 * members tie these steps together: the texture coordinate sink collects flags there, and
 * G2ClosePreamble uses them to rewrite words ahead of the opening packet.
 */
#include "opengl/layers/g2/draw/immediate.h"

#include <algorithm>
#include <span>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/conversion.h"
#include "opengl/core/vertex/entry_families.h"
#include "opengl/core/vertex/selectors.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/draw/color_entries.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/draw/wrap.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/validate/paths.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/validation_state.h"
#include "opengl/swrast/vertex/immediate.h"

namespace zrv::gl {
namespace {

using namespace g2;

// Room that glBegin makes for the first vertices, so that a short primitive is seldom carried.
constexpr uint32_t kBeginRoomWords = 4096 / kWordBytes;

// The no-op that stands before the opening packet while the path has a preamble, and the unit switches it becomes.
constexpr uint32_t kPreambleWords = 12;
// Twelve words, the no-op's own header included, are the room of six unit switches of a header and
// a value each, so the switches replace it exactly.
constexpr uint32_t kPreambleHeader = NopHeader(kPreambleWords);
constexpr uint32_t kUnitProjective = texture_lod::LookupKind::Encode(texture_lod::kProjective);
// The upper half of the coordinate flags marks units given with q, the lower half units given
// without: unit 2 sets bit 18 with four components and bit 2 otherwise.
constexpr uint32_t kQUnitsShift = 16;
constexpr uint32_t kQMask = 0xFFFF0000;
constexpr uint32_t kPreambleUnits = 6;
constexpr Register UnitSwitch(uint32_t unit) { return kUnitRegisters[unit].LevelOfDetail(); }

// One packet through a pointer of the entry's own, stored back once: through the context's pointer, which the packet's
// words might alias, the compiler would read that pointer again after every word.
template <PacketData... Data>
[[gnu::always_inline]] inline void WriteDirect(GlContext& ctx, Register first, const Data&... data) {
  CommandCursor& cursor = *ctx.cursor;
  uint32_t* at = cursor.CommandWritePointer;
  PacketWriter(at).Write(first, data...);
  // The packet is written before the room is tested, which relies on the space kept behind the
  // limit. The pointer must be stored first, as G2AfterDirectPacket works from the context's copy.
  cursor.CommandWritePointer = at;
  if (at >= cursor.CommandBufferLimit) [[unlikely]]
    G2AfterDirectPacket(ctx);
}

struct DirectVertex {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    static_assert(kCount >= 2 && kCount <= 4);
    GlContext& ctx = CurrentContext();
    const Vec4 p = PlainVector<kCount>(v);
    if constexpr (kCount == 2) WriteDirect(ctx, kPosition2, p[kX], p[kY]);
    if constexpr (kCount == 3) WriteDirect(ctx, kPosition, p[kX], p[kY], p[kZ]);
    if constexpr (kCount == 4) WriteDirect(ctx, kPosition4, p);
  }
};

struct DirectNormal {
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    static_assert(kCount == 3);
    GlContext& ctx = CurrentContext();
    const Vec3 normal = NormalVector(v);
    // Stored and unlinked from its packet before the write, because WriteDirect may wrap the
    // primitive and leave the old packet behind.
    ctx.current->normals[0] = normal;
    G2(ctx).attributePackets.normal = nullptr;
    WriteDirect(ctx, kNormal, normal);
  }
  // The array elements of normals name their stream; the engine takes the first one's.
  template <size_t kCount, typename T>
  static void Take(GLenum target, const T* v) {
    GlContext& ctx = CurrentContext();
    // A later stream's normal is only remembered, and a target that does not decode stores and
    // writes nothing.
    const auto stream = DecodeVertexStream(target, ctx.vertexUnitCounts->MaxVertexStreams);
    if (stream == 0u) return Take<kCount>(v);
    if (stream) ctx.current->normals[*stream] = NormalVector(v);
  }
};

// The coordinates of a unit that the card fetches for. One of four components marks the unit's q for the preamble.
struct DirectTexCoord {
  template <size_t kCount>
  static void Write(GlContext& ctx, uint32_t unit, const Vec4& st) {
    G2State& state = G2(ctx);
    ctx.current->texCoords[unit] = st;
    if (unit == 0) state.attributePackets.texCoord0 = nullptr;
    state.immediate.coordinateFlags |= (kCount == 4 ? 1u << kQUnitsShift : 1u) << unit;
    const Register first = TexCoordRegister(unit);
    // A one-component call still sends two words, with t as PlainVector filled it in.
    if constexpr (kCount <= 2) WriteDirect(ctx, first, st[kX], st[kY]);
    if constexpr (kCount == 3) WriteDirect(ctx, first, st[kX], st[kY], st[kZ]);
    if constexpr (kCount == 4) WriteDirect(ctx, first, st);
  }
  template <size_t kCount, typename T>
  static void Take(const T* v) {
    Write<kCount>(CurrentContext(), 0, PlainVector<kCount>(v));
  }
  // The other units' coordinates stay in the context.
  template <size_t kCount, typename T>
  static void Take(GLenum target, const T* v) {
    GlContext& ctx = CurrentContext();
    const auto unit = DecodeTextureUnit(target, ctx.coordUnitCounts->MaxTextureCoordUnits);
    if (!unit) return;
    if (*unit < kFetchedUnits) return Write<kCount>(ctx, *unit, PlainVector<kCount>(v));
    ctx.current->texCoords[*unit] = PlainVector<kCount>(v);
  }
};

void Refuse(GLenum error) { IcdSetGlError(error); }

}  // namespace

// The caller has already taken the room, so nothing here tests or flushes. The packets take 5 + 4
// + 5 = 14 words, headers included.
void G2WriteAttributePackets(uint32_t* at, const Color& color, const Vec3& normal, const Vec4& texCoord) {
  PacketWriter out(at);
  out.Write(kColor, color);
  out.Write(kNormal, normal);
  out.Write(kTexCoord0, texCoord);
}

// Ambient and diffuse go out as one packet because their registers follow each other, and so do
// the two shininess values, starting at the front face's register. Emission and specular send
// three components and drop the fourth.
void G2WriteMaterialPackets(uint32_t* at, const PerFace<MaterialRecord>& materials) {
  PacketWriter out(at);
  const auto rgb = [](const Color& color) { return std::array{color[0], color[1], color[2]}; };
  for (const Face face : {kFrontFace, kBackFace}) {
    const MaterialRecord& material = materials[face];
    const FaceMaterialRegisters& registers = kMaterialRegisters[face];
    out.Write(registers.emission, rgb(material.emission));
    out.Write(registers.ambient, material.ambient, material.diffuse);
    out.Write(registers.specular, rgb(material.specular));
  }
  out.Write(kMaterialRegisters[kFrontFace].shininess, materials[kFrontFace].shininess, materials[kBackFace].shininess);
}

void G2EmitCurrentAttributes(GlContext& ctx) {
  if (ctx.rasterPathSettings->forceSoftware) return;
  // The newest values may still lie in packets of the stream, so they are fetched before being
  // written out again.
  G2SyncCurrentAttributes(ctx);
  PacketWriter out = ReservePackets(ctx, kAttributePacketWords);
  G2WriteAttributePackets(out.Skip(kAttributePacketWords), ctx.current->color, ctx.current->normals[0],
                          ctx.current->texCoords[0]);
  PacketWriter units = ReservePackets(ctx, (kFetchedUnits - 1) * PacketWords(4));
  for (uint32_t unit = 1; unit < kFetchedUnits; ++unit)
    units.Write(TexCoordRegister(unit), ctx.current->texCoords[unit]);
}

// The field is the inverse of the argument: drawing clears PointQuads, and the end of the points
// sets it. The shadow changes with the register, so a later write of rasterB keeps the state.
void G2WritePointSprites(GlContext& ctx, bool drawing) {
  uint32_t& rasterB = G2(ctx).shadow.rasterB;
  raster_b::PointQuads::Set(rasterB, !drawing);
  StreamWriter(ctx).Write(raster_b::kRegister, rasterB);
}

// With a preamble, the no-op fills words 0 to 11, the header of the begin packet is word 12 and
// its value word 13. openPrimitive points at that value and G2ClosePreamble counts back from it,
// so the order and sizes of both must be changed together.
void G2OpenPrimitive(GlContext& ctx, GLenum mode) {
  G2State& state = G2(ctx);
  PacketWriter out = StreamWriter(ctx);
  if (state.immediate.preamble) {
    out.Put(kPreambleHeader);
    std::fill_n(out.Skip(kPreambleWords - 1), kPreambleWords - 1, 0u);
  }
  out.Write(kTclPrimitive, G2PrimitiveBeginWord(ctx, mode));
  state.openPrimitive = out.Position() - 1;
}

// Runs once the primitive's coordinates are known, while openPrimitive still points at its begin
// word. The no-op stays as it is when a fragment program shades, or when both this primitive's q
// mask and the remembered one are empty.
void G2ClosePreamble(GlContext& ctx) {
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  const uint32_t qMask = primitive.coordinateFlags & kQMask;
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading) || !primitive.preamble ||
      state.openPrimitive == nullptr || (qMask == 0 && primitive.previousMask == 0)) {
    return;
  }
  // Back over the begin packet's header and the twelve words: a begin word at 13 gives 0.
  uint32_t* position = state.openPrimitive - (kPreambleWords + 1);
  PacketWriter out(position);
  for (uint32_t unit = 0; unit < kPreambleUnits; ++unit) {
    const bool projective = HasBit(primitive.coordinateFlags, kQUnitsShift + unit);
    // Units without q are written too, which turns back a unit that an earlier primitive made
    // projective. The shadow itself is not changed.
    out.Write(UnitSwitch(unit), state.shadow.units[unit].levelOfDetail | (projective ? kUnitProjective : 0));
  }
  // An empty mask does not replace the old one, so the switches go on being written for later
  // primitives without q.
  if (qMask != 0) primitive.previousMask = qMask;
  primitive.coordinateFlags = primitive.coordinateFlagsReset;
}

// Writes the same switches for projective units known beforehand, at the write position instead of
// patched in. Bit 0 stands for unit 0: a mask of 0x5 becomes 0x50000, and units 0 and 2 turn
// projective.
void G2WriteProjectiveUnits(GlContext& ctx, uint32_t projectiveUnits) {
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  const uint32_t qMask = (projectiveUnits << kQUnitsShift) & kQMask;
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading) || !primitive.preamble ||
      (qMask == 0 && primitive.previousMask == 0))
    return;
  PacketWriter out = ReservePackets(ctx, kPreambleUnits * PacketWords(1));
  for (uint32_t unit = 0; unit < kPreambleUnits; ++unit) {
    const bool projective = HasBit(qMask, kQUnitsShift + unit);
    out.Write(UnitSwitch(unit), state.shadow.units[unit].levelOfDetail | (projective ? kUnitProjective : 0));
  }
  if (qMask != 0) primitive.previousMask = qMask;
}

// A copy is needed because glMaterial may change the materials between glBegin and glEnd. Without
// lighting the old copy stays, and lit records that it does not belong to this primitive.
void G2KeepOpeningMaterials(GlContext& ctx) {
  ImmediatePrimitive& primitive = G2(ctx).immediate;
  primitive.lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  if (primitive.lit) *primitive.materials = ctx.faceMaterials->materials;
}

void G2Begin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (mode > GL_POLYGON) return Refuse(GL_INVALID_ENUM);
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) return Refuse(GL_INVALID_OPERATION);
  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    // Validation may install other entries, so the call starts over through the table instead of
    // going on here.
    CoreValidateIfPending(ctx);
    return ctx.immediate->glBegin(mode);
  }
  // The pipeline's next glBegin offers the primitive after this one to the engine again.
  if (G2LeavesPrimitiveToProcessor(ctx, mode)) return SwReopenPrimitive(ctx, mode);
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  primitive.mode = mode;
  primitive.firstVertexSaved = primitive.firstVertexResent = false;
  // Done before the opening packet, so a flush here cannot split the primitive.
  if (ctx.cursor->FreeDwords() < kBeginRoomWords) KifFlushCommandBuffer(ctx);
  // The values that vertices carried into another stream are given again.
  G2SyncCurrentAttributes(ctx);
  // These are the values in force before the first vertex; commands inside the primitive overwrite
  // the current ones.
  primitive.color = ctx.current->color;
  primitive.normal = ctx.current->normals[0];
  primitive.texCoord = ctx.current->texCoords[0];
  std::copy_n(&ctx.current->texCoords[1], kFetchedUnits - 1, primitive.laterUnitTexCoords.begin());
  G2KeepOpeningMaterials(ctx);
  if (mode == GL_POINTS && primitive.pointsFlag) G2WritePointSprites(ctx, true);
  // The stipple starts again at each line of GL_LINES and runs on along a strip or a loop, as the array draws set it.
  if (mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP) {
    G2SetLineStippleMode(ctx, mode == GL_LINES       ? StippledLineKind::kLines
                              : mode == GL_LINE_LOOP ? StippledLineKind::kLoop
                                                     : StippledLineKind::kStrip);
  }
  G2OpenPrimitive(ctx, mode);
  // Set last: from here on G2AfterDirectPacket answers a full stream with the wrap hook, if there
  // is one, rather than a flush.
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
}

void G2End() {
  GlContext& ctx = CurrentContext();
  if (ctx.validation->BeginMode != BeginState::kInsidePrimitive) return Refuse(GL_INVALID_OPERATION);
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  // A loop that a wrap made a strip is closed by its first vertex, which brought its own attributes and, lit, the
  // materials of glBegin: the current ones are written again behind it.
  if (primitive.mode == GL_LINE_LOOP && primitive.firstVertexSaved) {
    G2SyncCurrentAttributes(ctx);
    const std::span<const uint32_t> first = state.savedFirstVertex;
    constexpr size_t kRestoredWords =
        kAttributePacketWords + (kFetchedUnits - 1) * PacketWords(4) + kMaterialPacketWords;
    // A wrap instead of a flush, since the primitive is still open. The writer is made afterwards
    // because the wrap may move the write position.
    if (ctx.cursor->FreeDwords() < first.size() + kRestoredWords) G2WrapImmediatePrimitive(ctx);
    PacketWriter out = StreamWriter(ctx);
    out.PutWords(first);
    G2WriteAttributePackets(out.Skip(kAttributePacketWords), ctx.current->color, ctx.current->normals[0],
                            ctx.current->texCoords[0]);
    for (uint32_t unit = 1; unit < kFetchedUnits; ++unit)
      out.Write(TexCoordRegister(unit), ctx.current->texCoords[unit]);
    if (primitive.lit) G2WriteMaterialPackets(out.Skip(kMaterialPacketWords), ctx.faceMaterials->materials);
  }
  primitive.firstVertexSaved = false;
  ctx.validation->BeginMode = BeginState::kOutside;
  // The preamble can be patched only while openPrimitive is set, so the pointer is cleared after
  // this call and not before.
  G2ClosePreamble(ctx);
  state.openPrimitive = nullptr;
  // The room behind the limit holds the closing packets, whatever the last vertex left.
  StreamWriter(ctx).Write(kPrimitiveEnd, 0u);
  if (primitive.mode == GL_POINTS && primitive.pointsFlag) G2WritePointSprites(ctx, false);
  state.dummyTriangle = true;
  // The room is tested only now that the primitive is closed, so a plain flush is enough.
  if (ctx.cursor->CommandWritePointer >= ctx.cursor->CommandBufferLimit) KifFlushCommandBuffer(ctx);
}

void G2InstallImmediateEntries(DispatchTable& table) {
  table.glBegin = G2Begin;
  table.glEnd = G2End;
  InstallVertexFamily<DirectVertex>(table);
  // Both normal families share one sink: its Take without a target serves glNormal, the one with a
  // target the stream form. The texture coordinate families are split the same way.
  InstallNormalFamily<DirectNormal>(table);
  InstallNormalStreamFamily<DirectNormal>(table);
  InstallTexCoordFamily<DirectTexCoord>(table);
  InstallMultiTexCoordFamily<DirectTexCoord>(table);
  G2InstallDirectColorEntries(table);
  G2InstallDirectSecondaryColorEntries(table);
}

}  // namespace zrv::gl
