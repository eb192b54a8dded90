#include "opengl/layers/g2/draw/vertex_buffer.h"

#include <algorithm>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/repeated.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/material_staging.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texgen_vertex.h"
#include "opengl/layers/common/vertex_copy.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/draw/array_entries.h"
#include "opengl/layers/g2/draw/color_entries.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/draw/staged_batch.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_state.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/layers/g2/validate/paths.h"
#include "opengl/layers/g2/validate/slots.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/path_state.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/transform_enables.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/immediate.h"
#include "opengl/swrast/vertex/transform_math.h"

namespace zrv::gl {
namespace {

using namespace g2;

// Outlined polygons make up to two line ends a staged vertex, so their batches are smaller.
constexpr uint32_t kOutlineCapacity = 24;
// Where the first vertex of a line loop waits once the loop has outgrown its first batch.
constexpr uint32_t kLoopStartSlot = kStagingSlots - 1;
// The most vertices one batch can put out: two ends for each edge of its triangles or quads, or a closed loop.
constexpr uint32_t kMostSent = 2 * G2_VERTEX_BUFFER_CAPACITY + 2;

constexpr uint32_t kColorWords = PacketWords(4);
constexpr uint32_t kMaterialWords = PacketWords(3) * 3 + PacketWords(4) + PacketWords(2);

// The words that one vertex takes, by what the batch carries.
struct VertexPackets {
  bool secondaryColor = false;
  bool fog = false;
  bool material = false;
  uint32_t inputWords = 0;  // of the program's staged inputs

  uint32_t Words() const {
    return kColorWords + PacketWords(3) + kFetchedUnits * PacketWords(4) + PacketWords(4) +
           (secondaryColor ? kColorWords : 0) + (fog ? PacketWords(1) : 0) + (material ? kMaterialWords : 0) +
           inputWords;
  }
};

// The list of staged vertices that one primitive sends, in order.
struct SentOrder {
  std::array<uint32_t, kMostSent> slots{};
  uint32_t count = 0;

  void Add(uint32_t slot) { slots[count++] = slot; }
  void AddEdge(uint32_t from, uint32_t to) { Add(from), Add(to); }
};

StagedBatch& Batch(GlContext& ctx) { return *G2(ctx).staged; }
uint32_t StagedCount(const GlContext& ctx) { return ctx.staging->vertexCount; }

VertexPackets PacketsOf(GlContext& ctx) {
  const VertexProgramEnables& vertexProgramEnables = *ctx.vertexProgramEnables;
  const bool program = vertexProgramEnables.Has(VertexProgramEnable::kVertexShading);
  // The lit engine makes the secondary colour itself; the register also holds the front ambient colour.
  const bool secondary =
      program || (!ctx.lightingEnables->Has(LightingEnable::kLighting) && G2SecondaryColorReachesFragments(ctx));
  const StagedBatch& batch = Batch(ctx);
  uint32_t inputWords = 0;
  for (uint32_t i = 0; i < batch.inputCount; ++i) inputWords += 1 + batch.inputs[i].lanes;
  return {.secondaryColor = secondary,
          .fog = batch.fogFactors && !program,
          .material = Hw(ctx).staging->materialSnapshot,
          .inputWords = inputWords};
}

void WriteStagedInputs(const StagedBatch& batch, PacketWriter& out, uint32_t slot) {
  for (uint32_t i = 0; i < batch.inputCount; ++i) {
    const StagedInput& input = batch.inputs[i];
    out.Put(input.header);
    for (uint32_t lane = 0; lane < input.lanes; ++lane) out.Put(input.values[slot][lane]);
  }
}

void WriteVertex(GlContext& ctx, PacketWriter& out, const VertexPackets& packets, uint32_t slot) {
  const VertexStaging& staging = *Hw(ctx).staging;
  if (packets.material) {
    const StagedMaterial& front = staging.materials[kFrontFace];
    const FaceMaterialRegisters& registers = kMaterialRegisters[kFrontFace];
    const auto rgb = [](const Color& c) { return Vec3{c[kX], c[kY], c[kZ]}; };
    out.Write(registers.emission, rgb(front.emission[slot]));
    out.Write(registers.ambient, rgb(front.ambient[slot]));
    out.Write(registers.diffuse, front.diffuse[slot]);
    out.Write(registers.specular, rgb(front.specular[slot]));
    // The two faces' shininess registers follow each other.
    out.Write(registers.shininess, front.shininess[slot], staging.materials[kBackFace].shininess[slot]);
  }
  out.Write(kColor, staging.colors[slot]);
  if (packets.secondaryColor) out.Write(kSecondaryColor, staging.secondaryColors[slot]);
  const Vec4& normal = staging.normals[slot];
  out.Write(kNormal, Vec3{normal[kX], normal[kY], normal[kZ]});
  for (uint32_t unit = 0; unit < kFetchedUnits; ++unit)
    out.Write(TexCoordRegister(unit), staging.coordinates[unit][slot]);
  if (packets.fog) out.Write(kFogFactor, staging.fog[slot]);
  WriteStagedInputs(Batch(ctx), out, slot);
  out.Write(kPosition4, ctx.staging->positions[slot]);
}

// One primitive of the engine, of the staged vertices in `order`.
void Send(GlContext& ctx, GLenum mode, const SentOrder& order) {
  if (order.count == 0) return;
  const VertexPackets packets = PacketsOf(ctx);
  // A unit whose coordinates have a q other than 1 divides by it, as the direct path's preamble has it do.
  uint32_t projective = 0;
  const VertexStaging& staging = *Hw(ctx).staging;
  for (uint32_t unit = 0; unit < kFetchedUnits; ++unit) {
    for (uint32_t i = 0; i < order.count; ++i) {
      if (staging.coordinates[unit][order.slots[i]][kW] != 1.0f) projective |= 1u << unit;
    }
  }
  G2WriteProjectiveUnits(ctx, projective);
  const uint32_t words = 2 * PacketWords(1) + order.count * packets.Words();
  PacketWriter out = ReservePackets(ctx, words);
  out.Write(kTclPrimitive, G2PrimitiveBeginWord(ctx, mode));
  for (uint32_t i = 0; i < order.count; ++i) WriteVertex(ctx, out, packets, order.slots[i]);
  out.Write(kPrimitiveEnd, 0u);
  G2(ctx).dummyTriangle = true;
}

SentOrder InStagedOrder(const GlContext& ctx) {
  SentOrder order;
  for (uint32_t slot = 0; slot < StagedCount(ctx); ++slot) order.Add(slot);
  return order;
}

// The vertices that the batch before has sent already: those it carried over, and a fan's or polygon's first.
uint32_t AlreadySent(const GlContext& ctx) {
  const GLenum mode = ctx.staging->primitiveMode;
  if (!G2(ctx).staged->continuesPrimitive || mode == GL_LINE_LOOP) return 0;
  const PrimitiveShape& shape = PrimitiveCheckTable[mode];
  return shape.overlap + shape.anchored;
}

// The primitives as given: lines, points, and polygons while they are filled.
void SendAsGiven(GlContext& ctx) {
  const GLenum mode = ctx.staging->primitiveMode;
  if (mode != GL_LINE_LOOP) return Send(ctx, mode, InStagedOrder(ctx));
  // A loop goes out as strips; the last batch returns to the loop's first vertex.
  SentOrder order = InStagedOrder(ctx);
  if (Batch(ctx).endsPrimitive) order.Add(Batch(ctx).continuesPrimitive ? kLoopStartSlot : 0);
  Send(ctx, GL_LINE_STRIP, order);
}

// Of separate triangles, quads and a polygon, an edge is drawn only from a vertex whose edge flag is set. The edges
// of strips and fans are all drawn, each once.
SentOrder EdgesOf(GlContext& ctx) {
  const StagedBatch& batch = Batch(ctx);
  const uint32_t count = StagedCount(ctx);
  SentOrder edges;
  const auto flagged = [&](uint32_t from, uint32_t to) {
    if (batch.edgeFlags[from]) edges.AddEdge(from, to);
  };
  const auto closeEach = [&](uint32_t corners) {
    for (uint32_t first = 0; first + corners <= count; first += corners) {
      for (uint32_t k = 0; k < corners; ++k) flagged(first + k, first + (k + 1) % corners);
    }
  };
  const bool fresh = !batch.continuesPrimitive;
  switch (ctx.staging->primitiveMode) {
    case GL_TRIANGLES: closeEach(3); break;
    case GL_QUADS: closeEach(4); break;
    case GL_TRIANGLE_STRIP:
      if (fresh) edges.AddEdge(0, 1);
      for (uint32_t last = 2; last < count; ++last) edges.AddEdge(last - 2, last), edges.AddEdge(last - 1, last);
      break;
    case GL_TRIANGLE_FAN:
      if (fresh) edges.AddEdge(0, 1);
      for (uint32_t last = 2; last < count; ++last) edges.AddEdge(last - 1, last), edges.AddEdge(last, 0);
      break;
    case GL_QUAD_STRIP:
      if (fresh) edges.AddEdge(0, 1);
      for (uint32_t pair = 2; pair + 1 < count; pair += 2) {
        edges.AddEdge(pair - 2, pair), edges.AddEdge(pair - 1, pair + 1), edges.AddEdge(pair, pair + 1);
      }
      break;
    default:
      // A continued polygon holds its first vertex, whose edge to the carried one is no edge of the polygon.
      for (uint32_t from = fresh ? 0 : 1; from + 1 < count; ++from) flagged(from, from + 1);
      if (batch.endsPrimitive) flagged(count - 1, 0);
      break;
  }
  return edges;
}

void SendOutline(GlContext& ctx) {
  if (ctx.staging->primitiveMode < GL_TRIANGLES) return SendAsGiven(ctx);
  Send(ctx, GL_LINES, EdgesOf(ctx));
}

void SendCorners(GlContext& ctx) {
  const GLenum mode = ctx.staging->primitiveMode;
  if (mode < GL_TRIANGLES) return SendAsGiven(ctx);
  const bool flagsCount = mode == GL_TRIANGLES || mode == GL_QUADS || mode == GL_POLYGON;
  SentOrder corners;
  for (uint32_t slot = AlreadySent(ctx); slot < StagedCount(ctx); ++slot) {
    if (!flagsCount || Batch(ctx).edgeFlags[slot]) corners.Add(slot);
  }
  Send(ctx, GL_POINTS, corners);
}

void NothingFollows(GlContext&) {}

constexpr ModeProcs kFillRow = Repeated<kPrimitiveModes>(&SendAsGiven);
constexpr ModeProcs kOutlineRow = Repeated<kPrimitiveModes>(&SendOutline);
constexpr ModeProcs kCornerRow = Repeated<kPrimitiveModes>(&SendCorners);
constexpr ModeProcs kFollowUpRow = Repeated<kPrimitiveModes>(&NothingFollows);

const ModeProcs& ChooseRow(const GlContext& ctx) {
  switch (ctx.polygon->mode[kFrontFace]) {
    case GL_LINE: return kOutlineRow;
    case GL_POINT: return kCornerRow;
    default: return kFillRow;
  }
}

// The wraps: the next batch begins with the vertices that the primitive still needs.

void CopySlot(GlContext& ctx, uint32_t to, uint32_t from) {
  VertexStaging& s = *Hw(ctx).staging;
  for (Staged<Vec4>* array : {&ctx.staging->positions, &s.colors, &s.secondaryColors, &s.normals, &s.coordinates[0],
                              &s.coordinates[1], &s.coordinates[2]}) {
    (*array)[to] = (*array)[from];
  }
  for (StagedMaterial& face : s.materials) {
    for (Staged<Color>* array : {&face.emission, &face.ambient, &face.diffuse, &face.specular}) {
      (*array)[to] = (*array)[from];
    }
    face.shininess[to] = face.shininess[from];
  }
  s.fog[to] = s.fog[from];
  StagedBatch& batch = Batch(ctx);
  batch.edgeFlags[to] = batch.edgeFlags[from];
  for (uint32_t i = 0; i < batch.inputCount; ++i) batch.inputs[i].values[to] = batch.inputs[i].values[from];
}

void Wrap(GlContext& ctx) {
  const GLenum mode = ctx.staging->primitiveMode;
  const PrimitiveShape& shape = PrimitiveCheckTable[mode];
  const bool firstWrap = !std::exchange(Batch(ctx).continuesPrimitive, true);
  if (mode == GL_LINE_LOOP && firstWrap) CopySlot(ctx, kLoopStartSlot, 0);

  const uint32_t head = shape.anchored && mode != GL_LINE_LOOP;
  const uint32_t tail = ctx.staging->vertexCount - shape.overlap;
  for (uint32_t i = 0; i < shape.overlap; ++i) CopySlot(ctx, head + i, tail + i);
  ctx.staging->vertexCount = head + shape.overlap;
}

constinit const WrapProcTable kWrapTable = Repeated<kPrimitiveModes>(std::array{&Wrap, &Wrap});

constexpr std::array kGenEnables{UnitEnable::kGenS, UnitEnable::kGenT, UnitEnable::kGenR, UnitEnable::kGenQ};

// The coordinates that the engine does not make: those that a plane, the normal or the eye generates, and those
// that the texture matrix of a unit above the first moves. The engine applies the first unit's matrix itself, after
// the coordinates written here.
void MakeCoordinates(GlContext& ctx, uint32_t slot, const Vec4& position) {
  VertexStaging& staging = *Hw(ctx).staging;
  for (uint32_t unit = 0; unit < kFetchedUnits; ++unit) {
    if (ctx.unitTextures->unitTexture[unit] == nullptr) continue;
    Vec4& coordinates = staging.coordinates[unit][slot];
    const Flags<UnitEnable>& enables = ctx.textureEnables->TexCoordUnitEnables[unit];
    for (const Axis axis : {kX, kY, kZ, kW}) {
      if (!enables.Has(kGenEnables[axis])) continue;
      const TexGenVertexProc generate = HwVertexGeneratorOf(ctx.textureUnits->units[unit].texGen[axis].genMode);
      generate(ctx, unit, TexGenVertex{position, staging.normals[slot]}, 1u << axis, coordinates);
    }
    const MatrixStackEntry& matrix = ctx.transform->TextureMatrix(unit);
    if (unit != 0 && matrix.matrix.type != MATRIX_TYPE_IDENTITY)
      coordinates = TransformPoint<4>(matrix.matrix.m, coordinates);
  }
}

// The copy procedure of the path: the attributes, the coordinates that the engine does not make, then the edge flag
// that outlines and corners read.
void StageVertex(GlContext& ctx, const CurrentAttributes& current, Vec4& position) {
  StagedBatch& batch = Batch(ctx);
  CallIfSet(batch.stageAttributes, ctx, current, position);
  const uint32_t slot = ctx.staging->vertexCount;
  if (G2(ctx).softwareTexGen) MakeCoordinates(ctx, slot, position);
  batch.edgeFlags[slot] = current.edgeFlag != 0;
  for (uint32_t i = 0; i < batch.inputCount; ++i) batch.inputs[i].values[slot] = batch.inputs[i].current;
}

bool FogFromCoordinates(const GlContext& ctx) {
  return ctx.fogEnables->Has(FogEnable::kFog) && ctx.fog->coordinateSource == GL_FOG_COORDINATE_EXT;
}

void SelectBatchProcs(GlContext& ctx) {
  StagedBatch& batch = Batch(ctx);
  VertexStaging& staging = *Hw(ctx).staging;
  for (uint32_t unit = 0; unit < kFetchedUnits; ++unit) staging.coordinateUnits[unit] = unit;
  staging.coordinateUnitCount = kFetchedUnits;
  batch.fogFactors = FogFromCoordinates(ctx);
  batch.stageAttributes =
      batch.fogFactors
          ? HwCopyVertexWithFog(BlendGroup::kNone)
          : HwVertexCopyProc(
                {.color = true, .normal = true, .coordinates = CoordinateClass::kListedUnits, .secondaryColor = true});
  G2VertexBuffer& buffer = *ctx.staging;
  if (!staging.materialSnapshot) buffer.copyVertexProc = StageVertex;
  buffer.renderRowProcs = &ChooseRow(ctx);
  buffer.followUpProcs = &kFollowUpRow;
  buffer.wrapProcs = &kWrapTable;
  buffer.wrapVariant = 0;
  buffer.vertexCapacity = batch.capacity;
}

bool PolygonsUnfilled(const GlContext& ctx) { return ctx.polygon->mode != PerFace<GLenum>{GL_FILL, GL_FILL}; }

}  // namespace

bool G2CanOutlinePolygons(const GlContext& ctx) {
  const PerFace<GLenum>& modes = ctx.polygon->mode;
  const RasterEnables& rasterEnables = *ctx.rasterEnables;
  const VertexProgramEnables& vertexProgramEnables = *ctx.vertexProgramEnables;
  if (modes[kFrontFace] != modes[kBackFace] || rasterEnables.Has(RasterEnable::kCullFace)) return false;
  if (ctx.lighting->shadeModel != GL_SMOOTH || rasterEnables.Has(RasterEnable::kLineStipple)) return false;
  if (rasterEnables.Has(RasterEnable::kPolygonOffsetLine) || rasterEnables.Has(RasterEnable::kPolygonOffsetPoint))
    return false;
  // An edge or corner that two polygons of a strip or fan share is drawn once here, where each polygon draws its own:
  // that looks the same only while a second fragment at a pixel leaves what the first wrote.
  const FragmentEnables& fragmentEnables = *ctx.fragmentEnables;
  if (fragmentEnables.Has(FragmentEnable::kBlend) || fragmentEnables.Has(FragmentEnable::kColorLogicOp) ||
      fragmentEnables.Has(FragmentEnable::kStencilTest))
    return false;
  // The engine clips the edges one by one, and so draws no edge or corner where a user plane cuts the polygon.
  if (ctx.transformEnables->ClipPlaneEnables != 0) return false;
  const bool twoSided = vertexProgramEnables.Has(VertexProgramEnable::kVertexShading)
                            ? vertexProgramEnables.Has(VertexProgramEnable::kVertexProgramTwoSide)
                            : ctx.lightingEnables->Has(LightingEnable::kLighting) && ctx.lighting->TwoSidedLighting;
  return !twoSided;
}

void G2SelectVertexFogProc(GlContext& ctx) {
  const bool staged = G2(ctx).vertexBufferPath;
  switch (ctx.fog->mode) {
    case GL_LINEAR:
      ctx.layerVertices->ComputeVertexFog = staged ? G2ComputeVertexFogLinear : G2EmitVertexFogLinear;
      break;
    case GL_EXP2: ctx.layerVertices->ComputeVertexFog = staged ? G2ComputeVertexFogExp2 : G2EmitVertexFogExp2; break;
    default: ctx.layerVertices->ComputeVertexFog = staged ? G2ComputeVertexFog : G2EmitVertexFog; break;
  }
}

void G2InstallVertexBufferDispatch(GlContext& ctx) {
  G2State& state = G2(ctx);
  G2InstallTclStateHooks(ctx);
  ctx.path->SoftwareTransformActive = false;
  ctx.path->SoftwareRasterPath = false;
  state.immediatePath = false;
  state.vertexBufferPath = true;
  ctx.validation->ValidateProc = G2ValidateState;
  ctx.pickers->PickVertexProcs = SwPickFinishProcs;  // The raster position is still computed on the processor.
  SelectBatchProcs(ctx);
  G2SelectVertexFogProc(ctx);

  DispatchTable& table = *ctx.immediate;
  table.glBegin = table.plainBeginEntry = G2BeginVertexBuffer;
  table.glEnd = G2EndVertexBuffer;
  CoreInstallBufferedVertexEntries(table);
  CoreInstallStagedNormalEntries(table);
  CoreInstallStagedEntries(table);
  CoreInstallStagedColorEntries(table, StagedColors::kPlain);
  HwInstallCurrentColorSetters(table);
  HwInstallCurrentSecondaryColorSetters(table);
  table.glMaterialfv = HwMaterialfv;
  table.glMaterialf = HwMaterialf;
  table.glMaterialiv = HwMaterialiv;
  table.glMateriali = HwMateriali;
  G2InstallArrayDrawEntries(table);
  // The direct entries kept the current values in their packets.
  G2SyncCurrentAttributes(ctx);
  if (!ctx.validation->ListCompileMode) IcdSetDispatchTable(ctx, table);
  table.dispatchChangeWord = 0;
}

void G2SelectVertexBufferPath(GlContext& ctx) {
  G2State& state = G2(ctx);
  const bool unfilled = PolygonsUnfilled(ctx);
  const bool wanted = unfilled || state.softwareTexGen;
  state.staged->capacity = unfilled ? kOutlineCapacity : G2_VERTEX_BUFFER_CAPACITY;
  if (wanted == state.vertexBufferPath) {
    if (wanted) SelectBatchProcs(ctx);
    G2SelectVertexFogProc(ctx);
    return;
  }
  ctx.immediate->dispatchChangeWord |= kDispatchReinstall;
  if (wanted) {
    ctx.layerValidation->InstallImmediateDispatch = G2InstallVertexBufferDispatch;
  } else {
    state.vertexBufferPath = false;
    state.staged->capacity = G2_VERTEX_BUFFER_CAPACITY;
    ctx.staging->vertexCapacity = G2_VERTEX_BUFFER_CAPACITY;
    ctx.layerValidation->InstallImmediateDispatch = G2InstallTclImmediateDispatch;
    // The shader's own attribute entries go in again with its routing.
    if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading))
      CoreMarkVertexShader(ctx, VertexShaderPart::kAll);
  }
  ctx.layerValidation->InstallImmediateDispatch(ctx);  // Leaving writes the current attributes for the direct entries.
  G2SelectVertexFogProc(ctx);
}

void G2BeginVertexBuffer(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (mode > GL_POLYGON) return IcdSetGlError(GL_INVALID_ENUM);
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    return ctx.immediate->glBegin(mode);
  }
  if (G2LeavesPrimitiveToProcessor(ctx, mode)) return SwReopenPrimitive(ctx, mode);
  G2VertexBuffer& buffer = *ctx.staging;
  buffer.primitiveMode = mode;
  buffer.descriptors = {};
  buffer.vertexCount = 0;
  StagedBatch& batch = Batch(ctx);
  batch.continuesPrimitive = batch.endsPrimitive = false;
  G2StageVariantInputs(ctx);
  if (mode == GL_POINTS && G2(ctx).immediate.pointsFlag) G2WritePointSprites(ctx, true);
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
}

void G2EndVertexBuffer() {
  GlContext& ctx = CurrentContext();
  if (ctx.validation->BeginMode != BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  G2VertexBuffer& buffer = *ctx.staging;
  const GLenum mode = buffer.primitiveMode;
  buffer.vertexCount = HwWholePrimitives(mode, buffer.vertexCount);
  if (buffer.vertexCount > 0) {
    Batch(ctx).endsPrimitive = true;
    (*buffer.renderRowProcs)[mode](ctx);
    (*buffer.followUpProcs)[mode](ctx);
  }
  buffer.vertexCount = 0;
  ctx.validation->BeginMode = BeginState::kOutside;
  Batch(ctx).inputCount = 0;  // a value given from now on goes to its register
  if (mode == GL_POINTS && G2(ctx).immediate.pointsFlag) G2WritePointSprites(ctx, false);

  // A material given inside the primitive was staged with each vertex from then on; the next one starts plain.
  VertexStaging& staging = *Hw(ctx).staging;
  if (std::exchange(staging.materialSnapshot, false)) buffer.copyVertexProc = staging.savedCopyProc;
  if (ctx.colorEnables->Has(ColorEnable::kColorMaterial)) ctx.vertexProcs->ColorProc(ctx);
  if (ctx.cursor->CommandWritePointer >= ctx.cursor->CommandBufferLimit) KifFlushCommandBuffer(ctx);
}

}  // namespace zrv::gl
