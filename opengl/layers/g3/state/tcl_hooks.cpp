/*
 * Updates the third generation's lighting, fog and cull state where the chip transforms vertices,
 * and writes the vertex engine code that tessellates curved triangle patches. The patch work
 * shares one CurvettaProgram in the context: G3UpdateCurvettaState records level and modes in it,
 * G3SetCurvettaStreams records the input layout, and both mark it changed.
 * G3ReserveProgramConstants then works out the sizes, finds the ramp of constant offsets, checks
 * the budgets and calls G3BuildCurvettaProgram to fill a fresh buffer with the code. The
 * instruction counts in kPatchLayouts must agree with what the patch_code steps write, so a change
 * to one needs a change to the other.
 */
#include "opengl/layers/g3/state/tcl_hooks.h"

#include <algorithm>
#include <array>
#include <span>

#include "opengl/base/allocation.h"
#include "opengl/base/call_if_set.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/engine_words.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/raster_hooks.h"
#include "opengl/layers/g3/texture/texture_hooks.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/patch_enables.h"
#include "opengl/state/proc_slots.h"
#include "opengl/swrast/curvetta/curvetta.h"

namespace zrv::gl {
namespace {

using namespace g3;

// Where lighting takes each material colour from, by colour-material parameter and face: two bits a colour, the front
// face's in the low byte and the back's in the high one, where 1 takes the colour from the vertex.
constexpr uint32_t kEmissionFromVertex = 1u << 0, kAmbientFromVertex = 1u << 2, kDiffuseFromVertex = 1u << 4,
                   kSpecularFromVertex = 1u << 6;
constexpr uint32_t kBackShift = 8;
struct ColorMaterialRow {
  GLenum mode;
  std::array<uint32_t, 3> fields;  // front, back, both
};
// GL_AMBIENT_AND_DIFFUSE, for example, has the colours 0x14, which give 0x14 for the front, 0x1400
// for the back and 0x1414 for both.
constexpr ColorMaterialRow FromVertex(GLenum mode, uint32_t colors) {
  return {mode, {colors, colors << kBackShift, colors | colors << kBackShift}};
}
constexpr std::array<ColorMaterialRow, 5> kColorMaterialFields{{
    FromVertex(GL_AMBIENT, kAmbientFromVertex),
    FromVertex(GL_DIFFUSE, kDiffuseFromVertex),
    FromVertex(GL_SPECULAR, kSpecularFromVertex),
    FromVertex(GL_EMISSION, kEmissionFromVertex),
    FromVertex(GL_AMBIENT_AND_DIFFUSE, kAmbientFromVertex | kDiffuseFromVertex),
}};

// The order matches ColorMaterialRow::fields. Whatever is neither front nor back counts as both
// faces.
uint32_t FaceIndex(GLenum face) { return face == GL_FRONT ? 0 : face == GL_BACK ? 1 : 2; }

uint32_t ColorMaterialFields(const GlContext& ctx) {
  const FaceMaterials& faceMaterials = *ctx.faceMaterials;
  for (const ColorMaterialRow& row : kColorMaterialFields) {
    if (row.mode == faceMaterials.ColorMaterialMode) return row.fields[FaceIndex(faceMaterials.ColorMaterialFace)];
  }
  // A mode without a row takes no colour from the vertex.
  return 0;
}

bool SecondaryColorUsed(const GlContext& ctx) {
  return ctx.colorEnables->Has(ColorEnable::kColorSum) ||
         ctx.fragmentInputEnables->flags.Any(
             {FragmentInputEnable::kFragmentShaderInForce, FragmentInputEnable::kCombinerSecondaryColor});
}

// The patch code's budget: the engine's program and constant memory that one program may use.
constexpr uint32_t kProgramBudget = 256;
// Each of a triangle's three corners brings every stream, and one more input carries the ramp
// value, so five streams need 3 * 5 + 1 = 16 inputs, exactly kMaxInputs.
constexpr uint32_t kMaxStreams = 5;
constexpr uint32_t kMaxInputs = 16;

// What a pair of point and normal modes costs. With k streams the code has 3k - 2 + extra
// instructions. For linear points and normals that is one address load, three blends a stream and
// three to normalise: 3k + 4, hence an extra of 6. With cubic points and quadratic normals it is 1
// + 12 for the edges + 8 for the position + 15 for the normal + 3 to normalise + 3(k - 2) for the
// rest: 3k + 33, hence 35. The counts assume that the position and normal streams are different
// and both below k.
struct PatchLayout {
  uint32_t extra;  // beyond 3k - 2
  // One constant holds three linear weights in x, y and z. Quadratic normals add a second for the
  // edge factors, while cubic points use three, with the weights in the w lanes and the factors
  // for normals and edges in the others.
  uint32_t constantsPerVertex;
  uint32_t attributeMask;
};
// By cubic points, then quadratic normals.
constexpr PatchLayout kPatchLayouts[2][2] = {{{6, 1, 1}, {30, 2, 7}}, {{23, 3, 3}, {35, 3, 7}}};

bool CubicPoints(const CurvettaProgram& program) { return curvetta_control::CubicPoints::Get(program.controlWord); }
bool QuadraticNormals(const CurvettaProgram& program) {
  return curvetta_control::QuadraticNormals::Get(program.controlWord);
}
uint32_t ControlLevel(const CurvettaProgram& program) { return curvetta_control::Level::Get(program.controlWord); }

// Returns the ramp for the current rampIndex, making it at first use. Entry i is the offset of
// vertex i's first constant: 0, 3, 6, 9 and so on at three constants a vertex. The entries are
// floats because the patch code reads them as a vertex input and converts them itself. The cache
// owns the memory; a failed allocation leaves the slot null, so a later call can try again.
const float* RampFor(CurvettaProgram& program, uint32_t vertices) {
  float*& ramp = program.cachedRamps[program.rampIndex];
  if (ramp != nullptr) return ramp;
  ramp = static_cast<float*>(IcdCalloc(vertices, sizeof(float)));
  if (ramp == nullptr) return nullptr;
  for (uint32_t i = 0; i < vertices; ++i) ramp[i] = static_cast<float>(i * program.constantsPerVertex);
  return ramp;
}

// The registers of the patch code.
namespace curvetta_code {
// The corners' edges: from corner 0 to 1, 1 to 2 and 2 to 0.
constexpr uint32_t kEdge0 = 4, kEdge1 = 5, kEdge2 = 6;
// Each corner's normal with the edge that arrives at it, and with the edge that leaves it.
constexpr uint32_t kNormalDots = 7;
constexpr uint32_t kEdgeDots = 8;
constexpr uint32_t kEdgeLengths = 9;  // The edges' squared lengths, then their reciprocals.
// One register serves all streams in turn, so a stream's result must be written out before the
// next stream's blend starts.
constexpr uint32_t kSum = 10;         // Where each stream's blend of the corners is summed.
// A register of the patch code's own, written with this destination type and read with this source type.
constexpr VeDestinationType kScratchDestination = static_cast<VeDestinationType>(4);
constexpr uint32_t kScratchSource = 3;
// The patch code writes the tessellated vertex's outputs with this destination type.
constexpr VeDestinationType kPatchOutput = static_cast<VeDestinationType>(5);
}  // namespace curvetta_code

// Writes the instructions one after the other.
class PatchCodeWriter {
 public:
  explicit PatchCodeWriter(std::span<VertexEngineInstruction> out) : out_(out) {}
  // Instructions past the end of the buffer are dropped, though still counted, so a wrong count in
  // kPatchLayouts cuts the program short instead of overrunning the allocation.
  void operator()(uint32_t control, uint32_t a, uint32_t b, uint32_t c) {
    if (next_ < out_.size()) out_[next_] = {control, {a, b, c}};
    ++next_;
  }

 private:
  std::span<VertexEngineInstruction> out_;
  size_t next_ = 0;
};

// The patch code's operands and instructions, and the steps that write it.
namespace patch_code {

using namespace ve_word;
using namespace curvetta_code;

// Fills an operand slot that the instruction does not use; it has nothing to do with the Z lane.
constexpr uint32_t Z = kUnused;
constexpr uint32_t Temp(uint32_t index, uint32_t lanes = kXyz0) { return Operand(kVeSrcTemporary, index, lanes); }
constexpr uint32_t Scratch(uint32_t lanes) { return Operand(kScratchSource, 0, lanes); }
constexpr uint32_t Negated(uint32_t operand) { return operand | VeNegateMask::Encode(kWriteAll); }
// The lanes are merged in by OR and replace nothing. The operand's own selection must therefore be
// zero bits or a subset of the new one, or the result is a mixture of both.
constexpr uint32_t WithLanes(uint32_t operand, uint32_t lanes) { return operand | Swizzle::Encode(lanes); }
constexpr uint32_t WriteOutput(uint32_t stream) { return Operation(VE_MULTIPLY_ADD, kPatchOutput, stream, kWriteAll); }
constexpr uint32_t ToTemp(VeOpcode opcode, uint32_t index, uint32_t mask) {
  return Operation(opcode, kVeDstTemporary, index, mask);
}
// There is a single scratch register and its w is not written, so a reader has to select from x, y
// and z alone.
constexpr uint32_t ToScratch(VeOpcode opcode) { return Operation(opcode, kScratchDestination, 0, kWriteXyz); }

// The corners' inputs, a stream's corner j at input stream + j k, and the patch vertex's weights, in the ramp's
// constants at the address register.
struct Operands {
  // Reads the layout, modes and rampBase from the program, all of which must be settled before
  // this is built.
  explicit Operands(const CurvettaProgram& program)
      : k(program.streams),
        a(program.normalStream),
        b(program.positionStream),
        cubic(CubicPoints(program)),
        quadratic(QuadraticNormals(program)),
        rampBase(program.rampBase),
        pos{Corner(b, 0), Corner(b, 1), Corner(b, 2)},
        nrm{Corner(a, 0), Corner(a, 1), Corner(a, 2)} {
    if (cubic) {
      // With cubic points each corner's weight sits in the w lane of its own constant, which
      // leaves x, y and z free for the per-corner factors in d, e and h. With linear points all
      // three weights share the first constant.
      w = {Ramp(0, Splat(kLaneW)), Ramp(1, Splat(kLaneW)), Ramp(2, Splat(kLaneW))};
      d = Ramp(0, Splat(kLaneX));
      e = Ramp(1, Splat(kLaneX));
      if (quadratic) h = Ramp(2, Splat(kLaneX));
    } else {
      w = {Ramp(0, Splat(kLaneX)), Ramp(0, Splat(kLaneY)), Ramp(0, Splat(kLaneZ))};
      if (quadratic) h = Ramp(1, Splat(kLaneX));
    }
  }

  // Reads the input with its fourth lane as zero, for positions and normals used as
  // three-component vectors; Lane reads all four. With k = 3 and the positions in stream 0, the
  // corners are inputs 0, 3 and 6.
  uint32_t Corner(uint32_t stream, uint32_t j) const { return Operand(kVeSrcInput, stream + j * k, kXyz0); }
  uint32_t Lane(uint32_t stream, uint32_t j) const { return Operand(kVeSrcInput, stream + j * k, kXyzw); }
  // The address register is added to the index when the code runs. With rampBase 100, vertex 4 of
  // a three-constant layout has address 12, so offset 2 reads constant 114.
  uint32_t Ramp(uint32_t offset, uint32_t lanes) const {
    return Operand(kVeSrcConstant, rampBase + offset, lanes) | VeSrcRelative::kMask;
  }

  // Must stay declared ahead of pos and nrm: members are initialised in declaration order, and the
  // initialisers of those two call Corner, which reads k.
  uint32_t k;
  uint32_t a;  // the normals' stream
  uint32_t b;  // the positions'
  bool cubic;
  bool quadratic;
  uint32_t rampBase;
  std::array<uint32_t, 3> pos;
  std::array<uint32_t, 3> nrm;
  std::array<uint32_t, 3> w{};
  uint32_t d = 0;
  uint32_t e = 0;
  uint32_t h = 0;
};

constexpr uint32_t kSumOperand = Temp(kSum), kEdge0Operand = Temp(kEdge0), kEdge1Operand = Temp(kEdge1),
                   kEdge2Operand = Temp(kEdge2), kEdgeDotsOperand = Temp(kEdgeDots);

// The triangle's edges, and each corner's normal with the edges that arrive at it and leave it.
void WriteEdges(PatchCodeWriter& put, const Operands& o) {
  const auto& [pos0, pos1, pos2] = o.pos;
  const auto& [nrm0, nrm1, nrm2] = o.nrm;
  // Each edge takes a copy and then a subtraction, so that no instruction names two corner inputs.
  // The other steps keep to the same pattern.
  put(ToTemp(VE_ADD, kEdge0, kWriteXyz), pos1, Z, Z);
  put(ToTemp(VE_ADD, kEdge0, kWriteXyz), kEdge0Operand, Negated(pos0), Z);
  put(ToTemp(VE_ADD, kEdge1, kWriteXyz), pos2, Z, Z);
  put(ToTemp(VE_ADD, kEdge1, kWriteXyz), kEdge1Operand, Negated(pos1), Z);
  put(ToTemp(VE_ADD, kEdge2, kWriteXyz), pos0, Z, Z);
  put(ToTemp(VE_ADD, kEdge2, kWriteXyz), kEdge2Operand, Negated(pos2), Z);
  // The arriving dots pair corner 0 with edge 2, corner 1 with edge 0 and corner 2 with edge 1;
  // the leaving dots below pair each corner with the edge of its own number. Each lane thus
  // belongs to one corner, which both the cubic position and the quadratic normal rely on.
  put(ToTemp(VE_DOT_PRODUCT, kNormalDots, kWriteX), nrm0, kEdge2Operand, Z);
  put(ToTemp(VE_DOT_PRODUCT, kNormalDots, kWriteY), nrm1, kEdge0Operand, Z);
  put(ToTemp(VE_DOT_PRODUCT, kNormalDots, kWriteZ), nrm2, kEdge1Operand, Z);
  put(ToTemp(VE_DOT_PRODUCT, kEdgeDots, kWriteX), nrm0, kEdge0Operand, Z);
  put(ToTemp(VE_DOT_PRODUCT, kEdgeDots, kWriteY), nrm1, kEdge1Operand, Z);
  put(ToTemp(VE_DOT_PRODUCT, kEdgeDots, kWriteZ), nrm2, kEdge2Operand, Z);
}

// The position on the cubic patch: the corners' blend, pushed out along their normals.
void WriteCubicPosition(PatchCodeWriter& put, const Operands& o) {
  const auto& [pos0, pos1, pos2] = o.pos;
  const auto& [nrm0, nrm1, nrm2] = o.nrm;
  const auto& [w0, w1, w2] = o.w;
  // After these two instructions, lane j of the scratch register is d.j times corner j's arriving
  // dot plus e.j times its leaving dot: how far to push along that corner's normal.
  put(ToScratch(VE_MULTIPLY), WithLanes(o.d, kXyz0), Temp(kNormalDots), Z);
  put(ToScratch(VE_MULTIPLY_ADD), WithLanes(o.e, kXyz0), kEdgeDotsOperand, Scratch(kXyz0));
  put(ToTemp(VE_MULTIPLY, kSum, kWriteAll), pos0, w0, Z);
  put(ToTemp(VE_MULTIPLY_ADD, kSum, kWriteXyz), pos1, w1, kSumOperand);
  put(ToTemp(VE_MULTIPLY_ADD, kSum, kWriteXyz), pos2, w2, kSumOperand);
  put(ToTemp(VE_MULTIPLY_ADD, kSum, kWriteXyz), nrm0, Scratch(Splat(kLaneX)), kSumOperand);
  put(ToTemp(VE_MULTIPLY_ADD, kSum, kWriteXyz), nrm1, Scratch(Splat(kLaneY)), kSumOperand);
  // The last normal is added on the way to the output, and w is forced to one because the sum
  // holds only a three-component position.
  put(WriteOutput(o.b), nrm2, Scratch(Splat(kLaneZ)), Temp(kSum, Lanes(kLaneX, kLaneY, kLaneZ, kVeSelectOne)));
}

// The quadratic normal: the corners' blend, bent along the edges by how far the corners' normals part from them.
void WriteQuadraticNormal(PatchCodeWriter& put, const Operands& o) {
  const auto& [nrm0, nrm1, nrm2] = o.nrm;
  const auto& [w0, w1, w2] = o.w;
  put(ToTemp(VE_DOT_PRODUCT, kEdgeLengths, kWriteX), kEdge0Operand, kEdge0Operand, Z);
  put(ToTemp(VE_DOT_PRODUCT, kEdgeLengths, kWriteY), kEdge1Operand, kEdge1Operand, Z);
  put(ToTemp(VE_DOT_PRODUCT, kEdgeLengths, kWriteZ), kEdge2Operand, kEdge2Operand, Z);
  // The reciprocals overwrite the squared lengths one lane at a time, since each instruction takes
  // a single splatted lane.
  put(ToTemp(ME_RECIP_DX, kEdgeLengths, kWriteX), Temp(kEdgeLengths, Splat(kLaneX)), Z, Z);
  put(ToTemp(ME_RECIP_DX, kEdgeLengths, kWriteY), Temp(kEdgeLengths, Splat(kLaneY)), Z, Z);
  put(ToTemp(ME_RECIP_DX, kEdgeLengths, kWriteZ), Temp(kEdgeLengths, Splat(kLaneZ)), Z, Z);
  // Rotating the arriving dots to y, z, x lines them up by edge, so lane x becomes (n0 + n1) .
  // edge 0. With edge 0 = (2, 0, 0), n0 = (0, 0, 1) and n1 = (0.6, 0, 0.8) that is 1.2; divided by
  // the squared length 4 it is 0.3, which h.x then scales before the edge is added to the normal.
  put(ToScratch(VE_ADD), Temp(kNormalDots, Lanes(kLaneY, kLaneZ, kLaneX, kVeSelectZero)), kEdgeDotsOperand, Z);
  put(ToScratch(VE_MULTIPLY), Scratch(kXyz0), Temp(kEdgeLengths), Z);
  put(ToScratch(VE_MULTIPLY), Scratch(kXyz0), WithLanes(o.h, kXyz0), Z);
  put(ToTemp(VE_MULTIPLY, kSum, kWriteAll), nrm0, w0, Z);
  // With linear points w1 already selects Y and w2 already selects Z, so merging the lanes in
  // leaves them as they are.
  put(ToTemp(VE_MULTIPLY_ADD, kSum, kWriteXyz), nrm1, WithLanes(w1, Splat(kLaneY)), kSumOperand);
  put(ToTemp(VE_MULTIPLY_ADD, kSum, kWriteXyz), nrm2, WithLanes(w2, Splat(kLaneZ)), kSumOperand);
  put(ToTemp(VE_MULTIPLY_ADD, kSum, kWriteXyz), kEdge0Operand, Scratch(Splat(kLaneX)), kSumOperand);
  put(ToTemp(VE_MULTIPLY_ADD, kSum, kWriteXyz), kEdge1Operand, Scratch(Splat(kLaneY)), kSumOperand);
  put(ToTemp(VE_MULTIPLY_ADD, kSum, kWriteAll), kEdge2Operand, Scratch(Splat(kLaneZ)), kSumOperand);
}

// Any other stream, the normals' included where they are not quadratic: the corners' blend by the weights.
void WriteBlendedStream(PatchCodeWriter& put, const Operands& o, uint32_t i) {
  const auto& [w0, w1, w2] = o.w;
  put(ToTemp(VE_MULTIPLY, kSum, kWriteAll), o.Lane(i, 0), w0, Z);
  put(ToTemp(VE_MULTIPLY_ADD, kSum, kWriteAll), o.Lane(i, 1), w1, Temp(kSum, kXyzw));
  // Normals stay in the sum register, because WriteNormalised has yet to scale them; any other
  // stream goes straight to its output.
  put(i == o.a ? ToTemp(VE_MULTIPLY_ADD, kSum, kWriteAll) : WriteOutput(i), o.Lane(i, 2), w2, Temp(kSum, kXyzw));
}

// Scales the normal left in the sum register to unit length and writes it out. The squared length
// and its reciprocal root are kept in the register's own w, which does no harm because kSumOperand
// reads w as zero. A sum of (0, 3, 4) gives 25, then 0.2, then (0, 0.6, 0.8).
void WriteNormalised(PatchCodeWriter& put, const Operands& o) {
  put(ToTemp(VE_DOT_PRODUCT, kSum, kWriteW), kSumOperand, kSumOperand, Z);
  put(ToTemp(ME_RECIP_SQRT_FF, kSum, kWriteW), Temp(kSum, Splat(kLaneW)), Z, Z);
  put(WriteOutput(o.a), kSumOperand, Temp(kSum, Splat(kLaneW)), Z);
}

}  // namespace patch_code

}  // namespace

void G3UpdateCullStateTcl(GlContext& ctx) { G3UpdateCullState(ctx); }

void G3UpdateFogStateTcl(GlContext& ctx) { G3UpdateFogState(ctx); }

void G3UpdateLightingStateTcl(GlContext& ctx) {
  G3UpdateColorMaterialSelect(ctx);
  ProgClassifyLights(ctx);
  G3UpdateLightingState(ctx);
}

void G3UpdateColorMaterialSelect(GlContext& ctx) {
  using namespace color_material_select;
  // A reference into the shadow, so the edits below change the shadow itself and the register
  // write at the end sends the same value. The high half is kept as it was.
  uint32_t& select = G3(ctx).registerShadow[color_material_select::kRegister];
  select &= ~kLowHalf;
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    // With lighting on and colour material off, the low half stays zero and every colour comes
    // from the material.
    if (ctx.colorEnables->Has(ColorEnable::kColorMaterial)) select |= ColorMaterialFields(ctx);
  } else {
    // Without lighting the vertex supplies all the colours, except that the front ambient
    // selection is cleared again while a secondary colour is in use.
    select |= kAllFromVertex;
    if (SecondaryColorUsed(ctx)) select &= ~kFrontAmbient;
  }
  WriteRegisters(ctx, kRegister, select);
}

// For directional lights, place holds the direction and axis the half vector, both in object
// space. Disabled and positional lights keep what their slots held. The derived lighting must be
// up to date before this runs.
void G3CopyDirectionalLightVectors(GlContext& ctx) {
  FixedFunctionState& state = *ctx.fixedFunction;
  if (!state.objectSpaceLighting) return;
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    if (((ctx.lightingEnables->LightEnables >> i) & 1) == 0 || ctx.lightSources->lights[i].IsPositional()) continue;
    const LightDerivedRecord& derived = ctx.derivedLighting->lights[i];
    state.lights[i].place = derived.directionObject;
    state.lights[i].axis = derived.halfVectorObject;
  }
}

void G3UpdateCurvettaState(GlContext& ctx) {
  if (!ctx.patchEnables->Has(PatchEnable::kPnTriangles)) return;
  // Runs first because the level and modes read below are taken from the state it sets up.
  SwSetupCurvetta(ctx);
  const CurvettaState& curvetta = *ctx.curvetta;
  CurvettaProgram& program = G3(ctx).paths->curvetta;
  // Bit 0 is left to the point mode: a normal mode value of 3 adds only 2.
  const uint32_t modes =
      static_cast<uint32_t>(curvetta.pointModeValue) | (static_cast<uint32_t>(curvetta.normalModeValue) & ~1u);
  program.controlWord =
      curvetta_control::Level::Encode(static_cast<uint32_t>(curvetta.level)) | curvetta_control::Modes::Encode(modes);
  program.changed = true;
  ctx.dirty->DirtyCurvettaParts = {};
}

// Only ever raises the changed mark, so a change noted elsewhere and not yet acted on is not lost.
void G3SetCurvettaStreams(GlContext& ctx, uint32_t streams, uint32_t positionStream, uint32_t normalStream) {
  CurvettaProgram& program = G3(ctx).paths->curvetta;
  if (program.streams != streams || program.positionStream != positionStream || program.normalStream != normalStream) {
    program.changed = true;
  }
  program.streams = streams;
  program.positionStream = positionStream;
  program.normalStream = normalStream;
}

// Decides whether the patch code fits beside a program of programLength instructions whose
// constants end at constantBase, and if so builds it. An empty result means no patch code. A
// length of zero returns before anything in the program is touched, its active mark included.
G3CurvettaReservation G3ReserveProgramConstants(GlContext& ctx, uint32_t programLength, uint32_t constantBase) {
  CurvettaProgram& program = G3(ctx).paths->curvetta;
  if (programLength == 0) return {};
  program.programLength = programLength;
  program.constantBase = constantBase;
  const uint32_t k = program.streams;
  const uint32_t vertices = static_cast<uint32_t>(CurvettaVertexCount(static_cast<int32_t>(ControlLevel(program))));
  if (program.changed) {
    const PatchLayout& layout = kPatchLayouts[CubicPoints(program)][QuadraticNormals(program)];
    program.extraInstructions = 3 * k - 2 + layout.extra;
    program.constantsPerVertex = layout.constantsPerVertex;
    program.attributeMask = layout.attributeMask;
    // Three slots a level, one for each possible count of constants: level 2 with two constants a
    // vertex is slot 7. The level also fixes the vertex count, so a cached ramp has the right
    // length for its slot.
    program.rampIndex = 3 * ControlLevel(program) + program.constantsPerVertex - 1;
    program.currentRamp = RampFor(program, vertices);
    // A ramp that could not be had is tried for again at the next reservation.
    program.changed = program.currentRamp == nullptr;
  }
  // Cleared ahead of the checks so that each refusal below leaves the patch code inactive.
  program.active = false;
  const uint32_t rampCount = vertices * program.constantsPerVertex;
  // With three streams, cubic points and quadratic normals, the patch code takes 42 instructions,
  // so the program itself may have at most 214. At 45 vertices and three constants each, the ramp
  // takes 135 constants, so constantBase may be at most 121.
  if (k == 0 || k > kMaxStreams || programLength + program.extraInstructions > kProgramBudget ||
      3 * k + 1 > kMaxInputs || constantBase + rampCount > kProgramBudget || program.currentRamp == nullptr) {
    return {};
  }
  // The buffer goes to the caller in the result; no pointer to it is kept in the program.
  auto* code =
      static_cast<VertexEngineInstruction*>(IcdCalloc(program.extraInstructions, sizeof(VertexEngineInstruction)));
  if (code == nullptr) return {};
  // Must be set before the build, which puts rampBase into every constant operand.
  program.rampBase = constantBase;
  program.rampCount = rampCount;
  program.streamCount = 3 * k + 1;
  program.active = true;
  G3BuildCurvettaProgram(ctx, {code, program.extraInstructions});
  return {program.extraInstructions, code};
}

// Writes the address load, then the edges if a mode needs them, then each stream in order. The
// span should hold exactly extraInstructions entries.
void G3BuildCurvettaProgram(const GlContext& ctx, std::span<VertexEngineInstruction> out) {
  using namespace patch_code;
  const Operands o(G3(ctx).paths->curvetta);
  PatchCodeWriter put(out);
  // Loads the address register from the one input after the corners' 3k, which carries the ramp
  // value. It has to come first, since every weight is read relative to that register.
  put(Operation(VE_FLT2FIX_DX_RND, kVeDstAddress, 0, kWriteX), o.Lane(3 * o.k, 0), Z, Z);
  if (o.cubic || o.quadratic) WriteEdges(put, o);
  for (uint32_t i = 0; i < o.k; ++i) {
    if (i == o.b && o.cubic) {
      WriteCubicPosition(put, o);
    } else if (i == o.a && o.quadratic) {
      WriteQuadraticNormal(put, o);
    } else {
      WriteBlendedStream(put, o, i);
    }
    // Has to follow the normal stream at once, because the next stream's blend overwrites the sum
    // register.
    if (i == o.a) WriteNormalised(put, o);
  }
}

void G3ResetCurvettaProgramState(GlContext& ctx) {
  CurvettaProgram& program = G3(ctx).paths->curvetta;
  // Must come before the assignment below, which would otherwise wipe the only pointers to the
  // ramps and leak them.
  G3FreeCurvettaRamps(ctx);
  program = {};
  program.constantsPerVertex = 3;
}

void G3FreeCurvettaRamps(GlContext& ctx) {
  CurvettaProgram& program = G3(ctx).paths->curvetta;
  for (float*& ramp : program.cachedRamps) {
    IcdFree(ramp);
    // Cleared so that a second call does not free the same ramp twice.
    ramp = nullptr;
  }
  // This points at one of the cached ramps just freed, so it must not outlive them.
  program.currentRamp = nullptr;
  program.active = false;
}

}  // namespace zrv::gl
