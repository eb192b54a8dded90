/*
 * Keeps the registers and programs of the engine's transform in step with the context: lighting,
 * fog and culling hooks, the upload of vertex programs, and the code that evaluates curved
 * patches. The patch part shares one record, G3(ctx).paths.curvetta. G3UpdateCurvettaState and
 * G3SetCurvettaStreams record the modes and streams and mark it changed; G3ReserveProgramConstants
 * then derives sizes, checks them against the budget and has G3BuildCurvettaProgram write the
 * instructions. A reservation made before the streams are set is refused, because a stream count
 * of zero fails its check.
 */
#include "opengl/layers/g3/validate/tcl_hooks.h"

#include <algorithm>
#include <span>

#include "opengl/base/allocation.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_regs.h"
#include "opengl/layers/g3/immediate/pass_through.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/derived_lighting.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/light_sources.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/curvetta/curvetta.h"

namespace zrv::gl {
namespace {

using namespace g3;

// Where lighting takes each material colour from, by colour-material parameter and face.
struct ColorMaterialRow {
  GLenum mode;
  std::array<uint32_t, 3> fields;  // front, back, both
};
// The back face's bit is the front's shifted left by eight, and the third column is the two
// combined: for ambient, 0x0004 | 0x0400 = 0x0404. The last row joins the ambient and diffuse rows
// in the same way: 0x0004 | 0x0010 = 0x0014.
constexpr std::array<ColorMaterialRow, 5> kColorMaterialFields{{
    {GL_AMBIENT, {0x0004, 0x0400, 0x0404}},
    {GL_DIFFUSE, {0x0010, 0x1000, 0x1010}},
    {GL_SPECULAR, {0x0040, 0x4000, 0x4040}},
    {GL_EMISSION, {0x0001, 0x0100, 0x0101}},
    {GL_AMBIENT_AND_DIFFUSE, {0x0014, 0x1400, 0x1414}},
}};

// Whatever is neither front nor back counts as both, so the index stays within the three columns.
uint32_t FaceIndex(GLenum face) { return face == GL_FRONT ? 0 : face == GL_BACK ? 1 : 2; }

// A mode that the table does not list gives 0, which leaves each material colour at its setting
// for no tracking.
uint32_t ColorMaterialFields(const GlContext& ctx) {
  const FaceMaterials& faceMaterials = *ctx.faceMaterials;
  for (const ColorMaterialRow& row : kColorMaterialFields) {
    if (row.mode == faceMaterials.ColorMaterialMode) return row.fields[FaceIndex(faceMaterials.ColorMaterialFace)];
  }
  return 0;
}

bool SecondaryColorUsed(const GlContext& ctx) {
  return ctx.colorEnables->Has(ColorEnable::kColorSum) ||
         ctx.fragmentInputEnables->flags.Any(
             {FragmentInputEnable::kFragmentShaderInForce, FragmentInputEnable::kCombinerSecondaryColor});
}

// The patch code's budget: the engine's program and constant memory that one program may use.
constexpr uint32_t kProgramBudget = 256;
constexpr uint32_t kMaxStreams = 5;
// Three corners of k streams plus one more input make 3k + 1, so 16 inputs allow exactly the five
// streams of kMaxStreams: 3 * 5 + 1 = 16. Raising one limit without the other gains nothing.
constexpr uint32_t kMaxInputs = 16;

struct PatchLayout {
  // Has to match what G3BuildCurvettaProgram writes. In the plain case that is one opening
  // instruction, three for each stream and three more for the normal: 3k + 4, or 3k - 2 + 6. With
  // both curves it is 1 + 12 + 8 + 15 + 3(k - 2) + 3 = 3k + 33, or 3k - 2 + 35.
  uint32_t extra;  // beyond 3k - 2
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

// Gives the table that turns a vertex number into the offset of its first constant: with three
// constants a vertex it holds 0, 3, 6 and so on. rampIndex and constantsPerVertex must be set
// first. Tables stay cached until G3FreeCurvettaRamps; after a failed allocation the cache entry
// stays null, so a later call tries again.
const float* RampFor(CurvettaProgram& program, uint32_t vertices) {
  float*& ramp = program.cachedRamps[program.rampIndex];
  if (ramp != nullptr) return ramp;
  ramp = static_cast<float*>(IcdCalloc(vertices, sizeof(float)));
  if (ramp == nullptr) return nullptr;
  for (uint32_t i = 0; i < vertices; ++i) ramp[i] = static_cast<float>(i * program.constantsPerVertex);
  return ramp;
}

// Writes the instructions one after the other.
class PatchCodeWriter {
 public:
  explicit PatchCodeWriter(std::span<VertexEngineInstruction> out) : out_(out) {}
  void operator()(uint32_t control, uint32_t a, uint32_t b, uint32_t c) {
    // Instructions beyond the span are counted but dropped, so a size that is too small cuts the
    // program short instead of writing past the memory.
    if (next_ < out_.size()) out_[next_] = {control, {a, b, c}};
    ++next_;
  }

 private:
  std::span<VertexEngineInstruction> out_;
  size_t next_ = 0;
};

}  // namespace

void G3UpdateCullStateTcl(GlContext& ctx) { CallIfSet(G3(ctx).paths.peers.updateCullState, ctx); }

void G3UpdateFogStateTcl(GlContext& ctx) { CallIfSet(G3(ctx).paths.peers.updateFogState, ctx); }

// The material selection and the classification of lights are brought up to date before the peer
// runs, so the peer can rely on both.
void G3UpdateLightingStateTcl(GlContext& ctx) {
  G3UpdateColorMaterialSelect(ctx);
  ProgClassifyLights(ctx);
  CallIfSet(G3(ctx).paths.peers.updateLightingState, ctx);
}

void G3UpdateColorMaterialSelect(GlContext& ctx) {
  using namespace color_material_select;
  // A reference into the shadow, so the edits below change the stored copy, and the register is
  // then written from that same value.
  uint32_t& select = G3(ctx).registerShadow[color_material_select::kRegister];
  // Only the low half is rebuilt; the upper bits belong to other state and are kept. With lighting
  // on and colour material off, the low half stays zero.
  select &= ~kLowHalf;
  if (ctx.lightingEnables->Has(LightingEnable::kLighting)) {
    if (ctx.colorEnables->Has(ColorEnable::kColorMaterial)) select |= ColorMaterialFields(ctx);
  } else {
    select |= kAllFromVertex;
    // With lighting off all the fields come from the vertex, except that a secondary colour in use
    // takes the front ambient field out.
    if (SecondaryColorUsed(ctx)) select &= ~kFrontAmbient;
  }
  WriteRegisters(ctx, kRegister, select);
}

void G3CopyDirectionalLightVectors(GlContext& ctx) {
  FixedFunctionState& state = *ctx.fixedFunction;
  if (!state.objectSpaceLighting) return;
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    // Skips lights that are off or positional. With LightEnables at binary 101, only lights 0 and
    // 2 are considered. The derived record has to be current, since it is copied and not computed
    // here.
    if (((ctx.lightingEnables->LightEnables >> i) & 1) == 0 || ctx.lightSources->lights[i].IsPositional()) continue;
    const LightDerivedRecord& derived = ctx.derivedLighting->lights[i];
    state.lights[i].place = derived.directionObject;
    state.lights[i].axis = derived.halfVectorObject;
  }
}

void G3UpdateCurvettaState(GlContext& ctx) {
  if (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kPnTriangles)) return;
  // Has to come first: it prepares the curvetta state whose modes and level are read below.
  SwSetupCurvetta(ctx);
  const CurvettaState& curvetta = *ctx.curvetta;
  CurvettaProgram& program = G3(ctx).paths.curvetta;
  // The lowest bit of the normal mode is dropped so that it cannot disturb the point mode's: point
  // mode 1 with normal mode 3 gives 1 | 2 = 3.
  const uint32_t modes =
      static_cast<uint32_t>(curvetta.pointModeValue) | (static_cast<uint32_t>(curvetta.normalModeValue) & ~1u);
  program.controlWord =
      curvetta_control::Level::Encode(static_cast<uint32_t>(curvetta.level)) | curvetta_control::Modes::Encode(modes);
  program.changed = true;
  ctx.dirty->DirtyCurvettaParts = {};
}

// Marks the program changed only when a value differs, so repeating the same layout does not make
// the next reservation derive its sizes again.
void G3SetCurvettaStreams(GlContext& ctx, uint32_t streams, uint32_t positionStream, uint32_t normalStream) {
  CurvettaProgram& program = G3(ctx).paths.curvetta;
  if (program.streams != streams || program.positionStream != positionStream || program.normalStream != normalStream) {
    program.changed = true;
  }
  program.streams = streams;
  program.positionStream = positionStream;
  program.normalStream = normalStream;
}

// Decides whether the patch code fits behind a program of programLength instructions, with its
// constants from constantBase on. An empty result means that it does not fit or that memory ran
// out. On success the code array passes to the caller; the record keeps no pointer to it.
G3CurvettaReservation G3ReserveProgramConstants(GlContext& ctx, uint32_t programLength, uint32_t constantBase) {
  CurvettaProgram& program = G3(ctx).paths.curvetta;
  if (programLength == 0) return {};
  program.programLength = programLength;
  program.constantBase = constantBase;
  const uint32_t k = program.streams;
  const uint32_t vertices = static_cast<uint32_t>(CurvettaVertexCount(static_cast<int32_t>(ControlLevel(program))));
  if (program.changed) {
    const PatchLayout& layout = kPatchLayouts[CubicPoints(program)][QuadraticNormals(program)];
    // With no streams the unsigned subtraction wraps and the addition brings it back, and the
    // check for k == 0 below refuses that case anyway.
    program.extraInstructions = 3 * k - 2 + layout.extra;
    program.constantsPerVertex = layout.constantsPerVertex;
    program.attributeMask = layout.attributeMask;
    // Gives each pair of level and constants per vertex its own place, as the latter runs from 1
    // to 3: level 2 with three constants gives 3 * 2 + 3 - 1 = 8.
    program.rampIndex = 3 * ControlLevel(program) + program.constantsPerVertex - 1;
    program.currentRamp = RampFor(program, vertices);
    // A ramp that could not be had is tried for again at the next reservation.
    program.changed = program.currentRamp == nullptr;
  }
  program.active = false;
  const uint32_t rampCount = vertices * program.constantsPerVertex;
  // Instructions and constants are each held to 256. Three streams with both curves add 3 * 3 - 2
  // + 35 = 42 instructions, so a program of 214 still fits and one of 215 does not.
  if (k == 0 || k > kMaxStreams || programLength + program.extraInstructions > kProgramBudget ||
      3 * k + 1 > kMaxInputs || constantBase + rampCount > kProgramBudget || program.currentRamp == nullptr) {
    return {};
  }
  auto* code =
      static_cast<VertexEngineInstruction*>(IcdCalloc(program.extraInstructions, sizeof(VertexEngineInstruction)));
  if (code == nullptr) return {};
  // The builder reads rampBase from the record, so it must be stored before the call below.
  program.rampBase = constantBase;
  program.rampCount = rampCount;
  program.streamCount = 3 * k + 1;
  program.active = true;
  G3BuildCurvettaProgram(ctx, {code, program.extraInstructions});
  return {program.extraInstructions, code};
}

// The span should hold extraInstructions entries, and that count assumes that the normal stream is
// below k and is not the position stream.
void G3BuildCurvettaProgram(const GlContext& ctx, std::span<VertexEngineInstruction> out) {
  const CurvettaProgram& program = G3(ctx).paths.curvetta;
  const uint32_t k = program.streams;
  const uint32_t a = program.normalStream;
  const uint32_t b = program.positionStream;
  const uint32_t r = program.rampBase << 5;
  const bool cubic = CubicPoints(program);
  const bool quadratic = QuadraticNormals(program);

  constexpr uint32_t Z = 0x0124800F;
  // Inputs are ordered by corner and then by stream, and the number sits above the low five bits.
  // With three streams, stream 1 of corner 2 is input 1 + 2 * 3 = 7. The corners end at 3k - 1,
  // and the opening instruction reads the extra input, 3k.
  const auto corner = [&](uint32_t stream, uint32_t j) { return ((stream + j * k) << 5) | 0x01110001; };
  const auto lane = [&](uint32_t stream, uint32_t j) { return ((stream + j * k) << 5) | 0x00D10001; };
  const uint32_t pos0 = corner(b, 0), pos1 = corner(b, 1), pos2 = corner(b, 2);
  const uint32_t nrm0 = corner(a, 0), nrm1 = corner(a, 1), nrm2 = corner(a, 2);
  uint32_t w0, w1, w2, d = 0, e = 0, h = 0;
  if (cubic) {
    w0 = r | 0x00DB6012;
    // Adding 32 moves on by one constant, as the number starts at bit 5. The offsets reach up to
    // constantsPerVertex: three constants here, two for quadratic normals alone, one for neither.
    w1 = (r + 32) | 0x00DB6012;
    w2 = (r + 64) | 0x00DB6012;
    d = r + 18;
    e = r + 50;
    if (quadratic) h = r + 82;
  } else {
    w0 = r + 18;
    w1 = r | 0x00492012;
    w2 = r | 0x00924012;
    if (quadratic) h = r + 50;
  }
  const auto writeOutput = [](uint32_t stream) { return (stream << 13) | 0x00700504 | 0x00800000; };

  PatchCodeWriter put(out);
  put(0x0010010E, (3 * k << 5) | 0x00D10001, Z, Z);
  // These twelve instructions prepare values that both curved branches below use, so they are
  // written once, and are left out when neither applies.
  if (cubic || quadratic) {
    put(0x00708003, pos1, Z, Z);
    put(0x00708003, 0x01110080, pos0 | 0x1E000000, Z);
    put(0x0070A003, pos2, Z, Z);
    put(0x0070A003, 0x011100A0, pos1 | 0x1E000000, Z);
    put(0x0070C003, pos0, Z, Z);
    put(0x0070C003, 0x011100C0, pos2 | 0x1E000000, Z);
    put(0x0010E001, nrm0, 0x011100C0, Z);
    put(0x0020E001, nrm1, 0x01110080, Z);
    put(0x0040E001, nrm2, 0x011100A0, Z);
    put(0x00110001, nrm0, 0x01110080, Z);
    put(0x00210001, nrm1, 0x011100A0, Z);
    put(0x00410001, nrm2, 0x011100C0, Z);
  }
  for (uint32_t i = 0; i < k; ++i) {
    if (i == b && cubic) {
      put(0x00700402, d | 0x01110000, 0x011100E0, Z);
      put(0x00700404, e | 0x01110000, 0x01110100, 0x01110003);
      put(0x00F14002, pos0, w0, Z);
      put(0x00714004, pos1, w1, 0x01110140);
      put(0x00714004, pos2, w2, 0x01110140);
      put(0x00714004, nrm0, 0x00000003, 0x01110140);
      put(0x00714004, nrm1, 0x00492003, 0x01110140);
      put(writeOutput(b), nrm2, 0x00924003, 0x01510140);
    } else if (i == a && quadratic) {
      put(0x00112001, 0x01110080, 0x01110080, Z);
      put(0x00212001, 0x011100A0, 0x011100A0, Z);
      put(0x00412001, 0x011100C0, 0x011100C0, Z);
      put(0x00112046, 0x00000120, Z, Z);
      put(0x00212046, 0x00492120, Z, Z);
      put(0x00412046, 0x00924120, Z, Z);
      put(0x00700403, 0x010220E0, 0x01110100, Z);
      put(0x00700402, 0x01110003, 0x01110120, Z);
      put(0x00700402, 0x01110003, h | 0x01110000, Z);
      put(0x00F14002, nrm0, w0, Z);
      put(0x00714004, nrm1, w1 | 0x00492000, 0x01110140);
      put(0x00714004, nrm2, w2 | 0x00924000, 0x01110140);
      put(0x00714004, 0x01110080, 0x00000003, 0x01110140);
      put(0x00714004, 0x011100A0, 0x00492003, 0x01110140);
      put(0x00F14004, 0x011100C0, 0x00924003, 0x01110140);
    } else {
      put(0x00F14002, lane(i, 0), w0, Z);
      put(0x00F14004, lane(i, 1), w1, 0x00D10140);
      // The normal's result does not go straight to its output: the three instructions after the
      // branches work on it first, and the last of them writes it.
      put(i == a ? 0x00F14004 : writeOutput(i), lane(i, 2), w2, 0x00D10140);
    }
    if (i == a) {
      put(0x00814001, 0x01110140, 0x01110140, Z);
      put(0x00814049, 0x00DB6140, Z, Z);
      put(writeOutput(a), 0x01110140, 0x00DB6140, Z);
    }
  }
}

void G3ResetCurvettaProgramState(GlContext& ctx) {
  CurvettaProgram& program = G3(ctx).paths.curvetta;
  // Must precede the assignment below, which would otherwise overwrite the only pointers to the
  // cached tables.
  G3FreeCurvettaRamps(ctx);
  program = {};
  program.constantsPerVertex = 3;
}

void G3FreeCurvettaRamps(GlContext& ctx) {
  CurvettaProgram& program = G3(ctx).paths.curvetta;
  for (float*& ramp : program.cachedRamps) {
    IcdFree(ramp);
    ramp = nullptr;
  }
  // Pointed at one of the tables just freed, so it is cleared with them, and the program stops
  // counting as active.
  program.currentRamp = nullptr;
  program.active = false;
}

// Updates the control words in the shadow, then sends them and the code in one reservation. An
// empty program returns first, leaving registers and shadow untouched.
void G3VpUploadCode(GlContext& ctx, const G3VertexProgramCode& program) {
  using namespace vertex_program;
  const auto n = static_cast<uint32_t>(program.code.size());
  if (n < 1) return;
  G3(ctx).immediate.passThroughProgram = kG3NoPassThroughProgram;  // whoever uploaded it says so afterwards
  // The control words of 0x8B4-0x8B6 lie together in the shadow and go out as one packet.
  RegisterShadow& shadow = G3(ctx).registerShadow;
  std::span<uint32_t, 3> control(&shadow[kControl], 3);
  control[0] &= ~(FirstField::kMask | LastInstruction::kMask | LowField::kMask);
  // The field holds the index of the last instruction, not the count: ten instructions give 9.
  control[0] |= FirstField::Encode(program.firstField) | LastInstruction::Encode(n - 1);
  LowField::Set(control[2], program.lowField);
  control[1] &= ~(LowByte::kMask | ThirdByte::kMask);
  control[1] |= ThirdByte::Encode(program.byteField);

  const uint32_t codeWords = 4 * n;
  // The reservation has to equal what is written below: two single registers, three control words
  // and four words an instruction, so ten instructions need 40 words of code besides the headers.
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(2) + PacketWords(3) + PacketWords(codeWords));
  out.Write(kReg08A1, uint32_t{0});
  out.Put(RegistersHeader(kControl, 3));
  out.PutWords(control);
  // Sets the index back to zero before the data goes through the port, so the code is loaded from
  // the start.
  out.Write(vertex_constants::kIndex, uint32_t{0});
  out.Put(PortHeader(vertex_constants::kData, codeWords));
  ctx.procs->CopyMemoryBlock(out.Skip(codeWords), program.code.data(), program.code.size_bytes());
}

}  // namespace zrv::gl
