#include "opengl/layers/g3/draw/staging.h"

#include <utility>

#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/captured_primitive.h"
#include "opengl/layers/g3/draw/fog.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/primitive_class.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/swrast/vertex/immediate.h"

namespace zrv::gl {
namespace {

using namespace g3;
using namespace g3::vertex_input;
using enum StagedGroup;

constexpr uint32_t kUnitsOfClass[kTextureClasses] = {0, 1, 2, 8};
constexpr uint32_t kWeightRegisters = 4;

constexpr bool IsLit(StagedGroup group) {
  return group == kLit || group == kLitColorMaterial || group == kLitStreams || group == kLitColorMaterialStreams;
}
constexpr bool HasColor(StagedGroup group) { return group != kLit && group != kLitStreams; }
constexpr bool HasSecondary(StagedGroup group) { return group == kUnlitSecondary || group == kUnlitSecondaryStreams; }
constexpr bool HasStreams(StagedGroup group) { return static_cast<uint32_t>(group) >= 4; }
constexpr bool HasNormal(StagedGroup group) { return group != kUnlit && group != kUnlitStreams; }

// Words of one vertex, without a material snapshot.
constexpr uint32_t VertexWords(uint32_t textureClass, StagedGroup group) {
  uint32_t words = PacketWords(4) + kUnitsOfClass[textureClass] * PacketWords(4);
  if (HasNormal(group)) words += PacketWords(3);
  if (HasColor(group)) words += PacketWords(4);
  if (HasSecondary(group)) words += PacketWords(3);
  if (HasStreams(group)) {
    words += kWeightRegisters * PacketWords(1) + PacketWords(4) + PacketWords(1);
    if (group != kUnlitStreams) words += PacketWords(3);
  }
  return words;
}
constexpr uint32_t kShininessWords = 2 * PacketWords(1);
constexpr uint32_t kFaceMaterialWords = 4 * PacketWords(4);

Vec3 Xyz(const Vec4& v) { return {v[kX], v[kY], v[kZ]}; }
Vec3 Rgb(const Color& c) { return {c[kRed], c[kGreen], c[kBlue]}; }

void PutMaterial(PacketWriter& out, const StagedMaterial& material, uint32_t slot, uint32_t first) {
  out.Write(Register{first}, material.emission[slot]);
  out.Write(Register{first + material_input::kColorWords}, material.ambient[slot]);
  out.Write(Register{first + 2 * material_input::kColorWords}, material.diffuse[slot]);
  out.Write(Register{first + 3 * material_input::kColorWords}, material.specular[slot]);
}

// The material of a vertex staged while it changed: the shininess of both faces, and the front's colours, then the
// back's where both faces are lit.
void PutMaterialSnapshot(PacketWriter& out, const VertexStaging& staging, uint32_t i, bool twoSided) {
  out.Write(material_input::kFrontShininess, staging.materials[kFrontFace].shininess[i]);
  out.Write(material_input::kBackShininess, staging.materials[twoSided ? kBackFace : kFrontFace].shininess[i]);
  PutMaterial(out, staging.materials[kFrontFace], i, material_input::kFirst);
  if (twoSided) PutMaterial(out, staging.materials[kBackFace], i, material_input::kFirst + material_input::kFaceWords);
}

// A batch: the type packet, each staged vertex's packets in the row's order, and the end packet, in one room check.
template <uint32_t kTextureClass, StagedGroup kGroup>
void EmitStagedBatch(GlContext& ctx) {
  const G2VertexBuffer& buffer = *ctx.staging;
  VertexStaging& staging = *Hw(ctx).staging;
  const bool snapshot = IsLit(kGroup) && staging.materialSnapshot;
  const bool twoSided = snapshot && ctx.lighting->TwoSidedLighting;
  const uint32_t vertexWords = VertexWords(kTextureClass, kGroup) +
                               (snapshot ? kShininessWords + kFaceMaterialWords : 0) +
                               (twoSided ? kFaceMaterialWords : 0);
  // The batch is read through the buffer's streams: while patches are on, they hold the patch that was tessellated.
  const VertexStreams& streams = buffer.streams;
  const auto stream = [&](uint32_t which, uint32_t i) -> const Vec4& { return streams.vectors[which][i]; };
  const uint32_t n = buffer.vertexCount;
  const Register fog = G3FogCoordRegister(ctx);
  ReservePackets(ctx, n * vertexWords + 2 * PacketWords(1));
  PacketWriter out = StreamWriter(ctx);
  out.Write(kPrimitiveType, kPrimitiveCodes[buffer.primitiveMode]);
  for (uint32_t k = 0; k < n; ++k) {
    const auto i = static_cast<uint32_t>(streams.indexList[k]);
    if constexpr (HasStreams(kGroup)) {
      for (uint32_t w = 0; w < kWeightRegisters; ++w) out.Write(Weight(w), stream(STREAM_WEIGHTS, i)[w]);
    }
    if constexpr (kGroup == kUnlitSecondaryStreams) {
      out.Write(kNormal, Xyz(stream(STREAM_NORMAL, i)));
      out.Write(kStreamNormal, Xyz(stream(STREAM_NORMAL1, i)));
      out.Write(kStreamPosition, stream(STREAM_POSITION1, i));
    } else if constexpr (HasStreams(kGroup)) {
      out.Write(kStreamPosition, stream(STREAM_POSITION1, i));
      if constexpr (kGroup != kUnlitStreams) out.Write(kStreamNormal, Xyz(stream(STREAM_NORMAL1, i)));
    }
    if constexpr (HasNormal(kGroup) && kGroup != kUnlitSecondaryStreams)
      out.Write(kNormal, Xyz(stream(STREAM_NORMAL, i)));
    if constexpr (HasColor(kGroup)) out.Write(kColor, stream(STREAM_COLOR, i));
    if constexpr (HasSecondary(kGroup)) out.Write(kSecondaryColor, Rgb(stream(STREAM_SECONDARY_COLOR, i)));
    if (snapshot) PutMaterialSnapshot(out, staging, i, twoSided);
    for (uint32_t unit = 0; unit < kUnitsOfClass[kTextureClass]; ++unit) {
      out.Write(TexCoord(unit), stream(STREAM_TEXCOORD0 + unit, i));
    }
    if constexpr (HasStreams(kGroup)) out.Write(fog, streams.fogCoords[i]);
    out.Write(kPosition4, stream(STREAM_POSITION, i));
  }
  out.Write(kPrimitiveEnd, kEndPrimitive);
  // The snapshot lasts for the batch in which the material changed.
  if (snapshot) {
    staging.materialSnapshot = false;
    ctx.staging->copyVertexProc = staging.savedCopyProc;
  }
}

template <uint32_t kTextureClass, StagedGroup kGroup>
constexpr ModeProcs Row() {
  ModeProcs row;
  row.fill(EmitStagedBatch<kTextureClass, kGroup>);
  return row;
}

template <StagedGroup kGroup>
constexpr void FillRows(std::array<ModeProcs, 33>& rows) {
  rows[StagedRow(0, kGroup)] = Row<0, kGroup>();
  rows[StagedRow(1, kGroup)] = Row<1, kGroup>();
  rows[StagedRow(2, kGroup)] = Row<2, kGroup>();
  rows[StagedRow(3, kGroup)] = Row<3, kGroup>();
}

// Every staging array of one vertex; with a material snapshot also its material, the back one only when two-sided.
void CopyStagedVertex(GlContext& ctx, uint32_t from, uint32_t to) {
  G2VertexBuffer& buffer = *ctx.staging;
  VertexStaging& staging = *Hw(ctx).staging;
  buffer.positions[to] = buffer.positions[from];
  staging.colors[to] = staging.colors[from];
  staging.secondaryColors[to] = staging.secondaryColors[from];
  staging.normals[to] = staging.normals[from];
  for (auto& unit : staging.coordinates) unit[to] = unit[from];
  staging.weights[to] = staging.weights[from];
  staging.streamPositions[to] = staging.streamPositions[from];
  staging.streamNormals[to] = staging.streamNormals[from];
  staging.fog[to] = staging.fog[from];
  if (!staging.materialSnapshot) return;
  for (const Face face : {kFrontFace, kBackFace}) {
    if (face == kBackFace && !ctx.lighting->TwoSidedLighting) break;
    StagedMaterial& material = staging.materials[face];
    material.emission[to] = material.emission[from];
    material.ambient[to] = material.ambient[from];
    material.diffuse[to] = material.diffuse[from];
    material.specular[to] = material.specular[from];
    material.shininess[to] = material.shininess[from];
  }
}

// After a full batch: what the primitive needs to go on stays staged.
void WrapDiscard(GlContext& ctx) { ctx.staging->vertexCount = 0; }

void WrapLineStrip(GlContext& ctx) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  G2VertexBuffer& buffer = *ctx.staging;
  if (immediate.loopClosePending == 1) {
    CopyStagedVertex(ctx, 0, buffer.vertexCapacity);
    ++immediate.loopClosePending;
  }
  CopyStagedVertex(ctx, buffer.vertexCount - 1, 0);
  buffer.vertexCount = 1;
}

void WrapStrip(GlContext& ctx) {
  G2VertexBuffer& buffer = *ctx.staging;
  CopyStagedVertex(ctx, buffer.vertexCount - 2, 0);
  CopyStagedVertex(ctx, buffer.vertexCount - 1, 1);
  buffer.vertexCount = 2;
}

void WrapFan(GlContext& ctx) {
  G2VertexBuffer& buffer = *ctx.staging;
  CopyStagedVertex(ctx, buffer.vertexCount - 1, 1);
  buffer.vertexCount = 2;
}

// Before a full batch: a loop, and a polygon drawn as lines, go on as strips and are closed at glEnd.
void PrepareLineLoopBatch(GlContext& ctx) {
  ctx.staging->primitiveMode = GL_LINE_STRIP;
  G3(ctx).immediate->loopClosePending = 1;
}

void PreparePolygonBatch(GlContext& ctx) {
  if (ctx.polygon->mode[kFrontFace] == GL_LINE) return PrepareLineLoopBatch(ctx);
  ctx.staging->primitiveMode = GL_TRIANGLE_FAN;
}

void NoPreparation(GlContext&) {}

// Outlines under the line stipple, which the processor draws for every mode but the polygon.
bool OutlineStippled(const GlContext& ctx) { return G3OutlineNeedsProcessor(ctx, GL_TRIANGLES); }

struct ModeHandling {
  ContextProc wrap;
  ContextProc prepare;
};
constexpr std::array<ModeHandling, kPrimitiveModes> kG3StagingWrapTable{{
    {WrapDiscard, NoPreparation},           // GL_POINTS
    {WrapDiscard, NoPreparation},           // GL_LINES
    {WrapLineStrip, PrepareLineLoopBatch},  // GL_LINE_LOOP
    {WrapLineStrip, NoPreparation},         // GL_LINE_STRIP
    {WrapDiscard, NoPreparation},           // GL_TRIANGLES
    {WrapStrip, NoPreparation},             // GL_TRIANGLE_STRIP
    {WrapFan, NoPreparation},               // GL_TRIANGLE_FAN
    {WrapDiscard, NoPreparation},           // GL_QUADS
    {WrapStrip, NoPreparation},             // GL_QUAD_STRIP
    {WrapFan, PreparePolygonBatch},         // GL_POLYGON
}};

// The chosen row, and while capturing the row that draws what it measured.
void DrawStagedBatch(GlContext& ctx) {
  const G3ImmediateState& immediate = *G3(ctx).immediate;
  const GLenum mode = ctx.staging->primitiveMode;
  (*immediate.renderRow)[mode](ctx);
  if (immediate.captureDrawRow != nullptr) (*immediate.captureDrawRow)[mode](ctx);
}

// A full buffer: the mode's preparation, then the chosen row; the shared vertex entries then call the wrap.
template <GLenum kMode>
void DrawFullBatch(GlContext& ctx) {
  // The engine starts the pattern again at each draw: a stippled polygon's outline that outlives a batch is the
  // processor's, from the vertices staged so far on.
  if (kMode == GL_POLYGON && OutlineStippled(ctx) && G3MoveStagedPrimitiveToSoftware(ctx)) return;
  kG3StagingWrapTable[kMode].prepare(ctx);
  DrawStagedBatch(ctx);
}

// The wrap of the mode that the batch was drawn as, which the preparation may have changed.
template <GLenum kMode>
void WrapAfterBatch(GlContext& ctx) {
  // A primitive handed to the processor leaves nothing staged to go on from.
  if (!G3(ctx).immediate->stagedPrimitiveOpen) return;
  kG3StagingWrapTable[ctx.staging->primitiveMode].wrap(ctx);
}

constexpr ModeProcs kFullBatchRow = ForEachMode([]<GLenum kMode> { return &DrawFullBatch<kMode>; });
constexpr ModeProcs kNothingAfter = ForEachMode([]<GLenum> { return &NoPreparation; });
constexpr WrapProcTable kWrapRow = ForEachMode([]<GLenum kMode> {
  return std::array<ContextProc, 2>{&WrapAfterBatch<kMode>, &WrapAfterBatch<kMode>};
});

// The values that the vertex in `slot` was staged with, over those in force for what a staging row does not keep.
CurrentAttributes StagedValues(const GlContext& ctx, uint32_t slot, const CurrentAttributes& latest) {
  const VertexStaging& staging = *Hw(ctx).staging;
  CurrentAttributes values = latest;
  values.color = staging.colors[slot];
  values.secondaryColor = staging.secondaryColors[slot];
  values.normals[0] = Xyz(staging.normals[slot]);
  for (uint32_t unit = 0; unit < kTextureCoordSlots && unit < kCoordinateArrays; ++unit) {
    values.texCoords[unit] = staging.coordinates[unit][slot];
  }
  for (uint32_t i = 0; i < values.weights.size() && i < 4; ++i) values.weights[i] = staging.weights[slot][i];
  values.streamPositions[1] = staging.streamPositions[slot];
  values.normals[1] = Xyz(staging.streamNormals[slot]);
  values.fogCoord = staging.fog[slot];
  return values;
}

void GiveStagedVertex(GlContext& ctx, const CurrentAttributes& values, const Vec4& position) {
  *ctx.current = values;
  ctx.vertexProcs->ColorProc(ctx);
  ctx.vertexProcs->SecondaryColorProc(ctx);
  ctx.immediate->glVertex4fv(position.data());
}

}  // namespace

bool G3MoveStagedPrimitiveToSoftware(GlContext& ctx) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  if (!immediate.stagedPrimitiveOpen || ctx.validation->BeginMode != BeginState::kInsidePrimitive ||
      ctx.path->SoftwareTransformActive) {
    return false;
  }
  G2VertexBuffer& buffer = *ctx.staging;
  const CurrentAttributes latest = *ctx.current;
  const GLenum mode = immediate.stagedMode;
  const uint32_t count = buffer.vertexCount;
  const bool loopGoesOn = immediate.loopClosePending == 2;
  buffer.vertexCount = 0;
  immediate.loopClosePending = 0;
  immediate.stagedPrimitiveOpen = false;
  ctx.validation->BeginMode = BeginState::kOutside;

  // The pipeline's next glBegin offers the primitive after this one to the card again. Its validation and entries
  // leave the staging arrays as they are, so the vertices are read from them once it has the primitive open.
  SwReopenPrimitive(ctx, mode);
  if (loopGoesOn) {
    // The loop's first vertex, drawn in an earlier batch, is there only to close it.
    ctx.vertexBuffer->passFlags |= kBatchContinued;
    const uint32_t first = buffer.vertexCapacity;
    GiveStagedVertex(ctx, StagedValues(ctx, first, latest), buffer.positions[first]);
  }
  for (uint32_t slot = 0; slot < count; ++slot) {
    GiveStagedVertex(ctx, StagedValues(ctx, slot, latest), buffer.positions[slot]);
  }
  *ctx.current = latest;
  ctx.vertexProcs->ColorProc(ctx);
  ctx.vertexProcs->SecondaryColorProc(ctx);
  return true;
}

constexpr std::array<ModeProcs, 1 + kTextureClasses* kStagedGroups> kG3RenderProcTable = [] {
  std::array<ModeProcs, 33> rows{};
  rows[0].fill(G3MeasureCapturedPrimitive);
  FillRows<kUnlit>(rows);
  FillRows<kUnlitSecondary>(rows);
  FillRows<kLit>(rows);
  FillRows<kLitColorMaterial>(rows);
  FillRows<kUnlitStreams>(rows);
  FillRows<kUnlitSecondaryStreams>(rows);
  FillRows<kLitStreams>(rows);
  FillRows<kLitColorMaterialStreams>(rows);
  return rows;
}();

void G3InitVertexStaging(GlContext& ctx) {
  HwInitVertexStaging(ctx);
  // A vertex whose coordinates go beyond the first unit's is staged with every unit's: the rows that send more than
  // one unit read the first two or all eight, and a captured batch those of the units that it draws with.
  VertexStaging& staging = *Hw(ctx).staging;
  for (uint32_t unit = 0; unit < kUnitsOfClass[kTextureClasses - 1]; ++unit) staging.coordinateUnits[unit] = unit;
  staging.coordinateUnitCount = kUnitsOfClass[kTextureClasses - 1];
  G2VertexBuffer& buffer = *ctx.staging;
  buffer.vertexCapacity = kStagingCapacity;
  buffer.vertexCount = 0;
  buffer.descriptors = {};
  buffer.renderRowProcs = &kFullBatchRow;
  buffer.followUpProcs = &kNothingAfter;
  buffer.wrapProcs = &kWrapRow;
  G3ImmediateState& immediate = *G3(ctx).immediate;
  immediate.loopClosePending = 0;
  if (immediate.renderRow == nullptr) immediate.renderRow = &kG3RenderProcTable[StagedRow(0, kUnlit)];
}

namespace {

// Opens the primitive in the staging arrays, or hands it to the processor's pipeline where the card cannot draw it.
void OpenStagedPrimitive(GlContext& ctx, GLenum mode) {
  if (mode > GL_POLYGON) return IcdSetGlError(GL_INVALID_ENUM);
  // The pipeline's next glBegin offers the primitive after this one to the card again.
  if (G3PrimitiveNeedsProcessor(ctx, mode)) return SwReopenPrimitive(ctx, mode);
  G3ContextState& state = G3(ctx);
  if (state.emulationUnit != kNoEmulationUnit && ctx.layerVertices->SetPrimitiveModeState) {
    ctx.layerVertices->SetPrimitiveModeState(ctx, mode);
  }
  G2VertexBuffer& buffer = *ctx.staging;
  buffer.primitiveMode = mode;
  buffer.vertexCount = 0;
  buffer.descriptors = {};
  state.immediate->loopClosePending = 0;
  state.immediate->stagedPrimitiveOpen = true;
  state.immediate->stagedMode = mode;
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
}

}  // namespace

void G3VertexBufferBegin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  BeginState& begin = ctx.validation->BeginMode;
  if (begin == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (begin == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    begin = BeginState::kOutside;
    return ctx.immediate->glBegin(mode);
  }
  OpenStagedPrimitive(ctx, mode);
}

void G3SharedStagingBegin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  BeginState& begin = ctx.validation->BeginMode;
  if (begin == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (begin == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    // The shared vertex entries copy the current colour as the colour procedure leaves it, which validation may have
    // chosen anew.
    ctx.vertexProcs->ColorProc(ctx);
    begin = BeginState::kOutside;
    return ctx.immediate->glBegin(mode);
  }
  OpenStagedPrimitive(ctx, mode);
}

void G3VertexBufferEnd() {
  GlContext& ctx = CurrentContext();
  BeginState& begin = ctx.validation->BeginMode;
  if (begin != BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  G2VertexBuffer& buffer = *ctx.staging;
  G3ImmediateState& immediate = *G3(ctx).immediate;
  begin = BeginState::kOutside;
  immediate.stagedPrimitiveOpen = false;
  // The first vertex that a loop drawn in batches kept closes it.
  const bool closes = immediate.loopClosePending != 0;
  immediate.loopClosePending = 0;
  buffer.vertexCount = HwWholePrimitives(buffer.primitiveMode, buffer.vertexCount);
  if (buffer.vertexCount == 0) return;
  if (closes) CopyStagedVertex(ctx, buffer.vertexCapacity, buffer.vertexCount++);
  DrawStagedBatch(ctx);
  buffer.vertexCount = 0;
}

// The attribute commands keep the current values, which each staged vertex copies.
void G3InstallStagingEntries(DispatchTable& table) {
  CoreInstallCurrentEntries(table);
  table.glBegin = G3VertexBufferBegin;
  table.glEnd = G3VertexBufferEnd;
  CoreInstallBufferedVertexEntries(table);
}

}  // namespace zrv::gl
