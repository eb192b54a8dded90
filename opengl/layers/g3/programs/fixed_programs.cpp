#include "opengl/layers/g3/programs/fixed_programs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/device/curvetta_weights.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/engine_words.h"
#include "opengl/layers/g3/programs/instruction_builders.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/programs/program_upload.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/state/tcl_hooks.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/validate/validate.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/shading/fixed/optimize.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/state/curvetta_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/fixed_function_key.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/material_record.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/path_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/shader_settings.h"
#include "opengl/state/texture_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/unit_enable.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g3;
using KeyWords = std::array<uint32_t, sizeof(FixedFunctionStateKey) / sizeof(uint32_t)>;

constexpr uint32_t kConstantAddress = 512;
constexpr uint32_t kWordsPerVector = 4;

// The host-transformed layout of the software pipeline's vertices.
RegisterShadow& Shadow(GlContext& ctx) { return G3(ctx).registerShadow; }
VertexProgramProcs& Procs(GlContext& ctx) { return ctx.fixedFunction->procs; }

uint32_t ComponentField(uint32_t word, uint32_t unit) {
  return word >> output_bits::kComponentBits * unit & LowBits(output_bits::kComponentBits);
}

void SetFailed(GlContext& ctx, bool failed) {
  ctx.fixedFunction->ffProgramFailed = failed;
  G3(ctx).paths->fixedFunctionProgramFailed = failed;
}

bool CurvettaWanted(const GlContext& ctx) {
  const PathRecords& paths = *G3(ctx).paths;
  return paths.curvettaActive && paths.curvettaDrawEligible;
}

// What the patch code was built for: it changes with the tessellation and the vertex layout.
uint32_t CurvettaSerial(const CurvettaProgram& program) {
  return program.controlWord | program.streams << 8 | program.positionStream << 16 | program.normalStream << 24;
}

// The temporaries that the patch code takes beside the program's, by its constants per tessellated vertex.
uint32_t CurvettaTemporaries(const CurvettaProgram& program) {
  return program.constantsPerVertex >= 3 ? 7 : program.constantsPerVertex == 2 ? 3 : 1;
}

void InstallUploadPair(GlContext& ctx, bool curvetta) {
  VertexProgramProcs& procs = Procs(ctx);
  procs.VpUploadCode = curvetta ? G3UploadCurvettaVertexProgram : G3UploadVertexProgram;
  procs.UploadVertexProgramConstants =
      curvetta ? G3UploadCurvettaVertexProgramConstants : G3UploadVertexProgramConstants;
  G3(ctx).paths->curvettaUploadActive = curvetta;
}

// Code goes up only when the engine holds another program; constants every time, derived again, since validation
// has just derived what they come from.
void Upload(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  ctx.dirty->StateSerial = 0;
  if (ProgCurrentFixedFunctionProgram(ctx) != &entry) {
    ProgSetCurrentFixedFunctionProgram(ctx, &entry);
    Procs(ctx).VpUploadCode(ctx, entry);
  }
  Procs(ctx).UploadVertexProgramConstants(ctx, entry);
}

void BindWithoutCurvetta(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  if (G3(ctx).paths->curvettaUploadActive) {
    ProgSetCurrentFixedFunctionProgram(ctx, nullptr);
    InstallUploadPair(ctx, false);
  }
  Upload(ctx, entry);
}

void BindWithCurvetta(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  VertexProgramBuilder& builder = *entry.program;
  PathRecords& paths = *G3(ctx).paths;
  const bool current = ProgCurrentFixedFunctionProgram(ctx) == &entry && builder.resident &&
                       builder.uploadStamp == CurvettaSerial(paths.curvetta) && !builder.residentCode.empty();
  if (current) {
    // The engine holds the program without the patch code when the other pair loaded it last.
    if (!paths.curvettaUploadActive) ProgSetCurrentFixedFunctionProgram(ctx, nullptr);
    InstallUploadPair(ctx, true);
  } else {
    builder.residentCode = {};
    builder.resident = false;
    const G3CurvettaReservation reservation =
        G3ReserveProgramConstants(ctx, builder.instructionCount, entry.constantCount);
    ProgSetCurrentFixedFunctionProgram(ctx, nullptr);
    const bool reserved =
        reservation.instructions != nullptr && builder.residentCode.Allocate(reservation.extraInstructions);
    if (reserved) {
      std::copy_n(reservation.instructions, reservation.extraInstructions, builder.residentCode.data());
      builder.uploadStamp = CurvettaSerial(paths.curvetta);
      builder.resident = true;
    }
    IcdFree(reservation.instructions);
    InstallUploadPair(ctx, reserved);
  }
  Upload(ctx, entry);
}

// The two control indices and the two-clock forms of a program that has just been generated.
void FinishProgram(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  VertexProgramBuilder& builder = *entry.program;
  if (ctx.shaderSettings->vertexShaderPostOptimize) {
    ProgOptimizeFixedFunctionProgram(entry);
  } else {
    entry.positionDoneInstruction = G3LastPositionWrite(builder.Code());
  }
  entry.lastInputInstruction = G3LastInputRead(builder.Code());
  G3UseTwoClockForms(builder.instructions.Span().first(builder.instructionCount));
}

// Moves transform and lighting to the processor: validation finds the failure and picks the software path.
void FallBack(GlContext& ctx) {
  SetFailed(ctx, true);
  ctx.validation->StateChangePending = true;
  ctx.dirty->DirtyB |= DIRTY_FULL;
  G3ValidateState(ctx);
  G3BindPassThroughVertexProgram(ctx);
}

FixedFunctionCacheEntry* GenerateProgram(GlContext& ctx, const FixedFunctionStateKey& key) {
  // The outputs are handed out by the words of the state that the program is generated for.
  CallIfSet(ctx.layerValidation->ResetHardwareState, ctx);
  ProgComputeFixedFunctionNeeds(ctx);
  GeneratedProgram program = ProgGenerateFixedFunctionProgram(ctx, VP_TARGET_VERTEX_ENGINE);
  // Without memory there is no builder, and the failure is not cached.
  if (!program.builder) return nullptr;
  const uint32_t inputs = static_cast<uint32_t>(std::popcount(Shadow(ctx)[vertex_format::kReg0861]));
  FixedFunctionCacheEntry* entry =
      ProgAddFixedFunctionProgram(key, std::move(program), inputs, ctx.fixedFunction->ffProgramFailed);
  if (entry == nullptr) {
    SetFailed(ctx, true);
    return nullptr;
  }
  if (!entry->softwareFallback) FinishProgram(ctx, *entry);
  return entry;
}

// Rectangle textures are addressed in texels: their matrices scale s and t while the constants are loaded.
class RectangleScales {
 public:
  explicit RectangleScales(GlContext& ctx) : ctx_(ctx) {
    if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)) return;
    const uint32_t units = std::min(ctx.textureUnitCounts->MaxTextureUnits, ctx.coordUnitCounts->MaxTextureCoordUnits);
    for (uint32_t unit = 0; unit < std::min<uint32_t>(units, kTextureCoordSlots); ++unit) {
      const Flags<UnitEnable> enables = ctx.textureEnables->TexImageUnitEnables[unit];
      const TextureObject* texture = ctx.unitTextures->unitTexture[unit];
      if (!enables.Has(UnitEnable::kTextureRectangle) ||
          enables.Any({UnitEnable::kTexture3D, UnitEnable::kTextureCubeMap}) || texture == nullptr) {
        continue;
      }
      MatrixElements& m = ctx.transform->TextureMatrix(unit).matrix.m;
      saved_[unit] = m;
      scaled_ |= 1u << unit;
      for (uint32_t column = 0; column < 4; ++column) {
        m[4 * column] *= texture->rectScaleS;
        m[4 * column + 1] *= texture->rectScaleT;
      }
    }
  }
  RectangleScales(const RectangleScales&) = delete;
  bool Any() const { return scaled_ != 0; }
  ~RectangleScales() {
    for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) {
      if (scaled_ >> unit & 1) ctx_.transform->TextureMatrix(unit).matrix.m = saved_[unit];
    }
  }

 private:
  GlContext& ctx_;
  uint32_t scaled_ = 0;
  std::array<MatrixElements, kTextureCoordSlots> saved_{};
};

// Linear fog is scale + factor x d, clamped; the others are e to the factor times d, or d squared.
void UpdateFogValues(GlContext& ctx) {
  FixedFunctionState& state = *ctx.fixedFunction;
  const FogState& fog = *ctx.fog;
  switch (fog.mode) {
    case GL_LINEAR: {
      // Fog that starts where it ends has no ramp: everything is fogged.
      const float range = fog.end - fog.start;
      const float inverse = range == 0.0f ? 0.0f : 1.0f / range;
      state.fogScale = fog.end * inverse;
      state.fogFactor = -inverse;
      break;
    }
    case GL_EXP2: state.fogFactor = -fog.density * fog.density; break;
    default: state.fogFactor = -fog.density; break;
  }
}

// The values still hold when this context loaded them last, with its state as it stands. The material is compared
// as well: colour material and materials given inside a primitive change it without marking the state.
bool ConstantsStillHold(const GlContext& ctx, const FixedFunctionCacheEntry& entry) {
  return entry.valuesSerial != 0 && entry.valuesSerial == ctx.dirty->StateSerial &&
         std::memcmp(G3(ctx).constantsMaterials.get(), &ctx.faceMaterials->materials,
                     sizeof ctx.faceMaterials->materials) == 0;
}

void LoadConstants(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  const RectangleScales scales(ctx);
  UpdateFogValues(ctx);
  ProgLoadFixedFunctionConstants(ctx, entry);
  // A rectangle's scales come from its texture object, which another context may resize: those are loaded each time.
  entry.valuesSerial = scales.Any() ? 0 : CoreTakeStateSerial(ctx);
  *G3(ctx).constantsMaterials = ctx.faceMaterials->materials;
}

void WriteConstants(GlContext& ctx, uint32_t first, std::span<const Vec4> constants) {
  using namespace vertex_program;
  const auto words = static_cast<uint32_t>(kWordsPerVector * constants.size());
  PacketWriter out = ReservePackets(ctx, PacketWords(1) + PacketWords(words));
  out.Write(vertex_constants::kIndex, kConstantAddress + first);
  out.Put(PortHeader(vertex_constants::kData, words));
  ctx.procs->CopyMemoryBlock(out.Skip(words), constants.data(), constants.size_bytes());
}

void FlushVertexState(GlContext& ctx) {
  ReservePackets(ctx, SingleRegisterWords(1)).Write(vertex_program::kReg08A1, uint32_t{0});
}

}  // namespace

uint32_t G3LastPositionWrite(std::span<const VertexEngineInstruction> code) {
  for (uint32_t i = static_cast<uint32_t>(code.size()); i-- > 0;) {
    const uint32_t type = VeDstType::Get(code[i].control);
    if ((type == kVeDstOutput || type == kVeDstReplicatedOutput) && VeDstIndex::Get(code[i].control) == 0) return i;
  }
  return 0;
}

uint32_t G3LastInputRead(std::span<const VertexEngineInstruction> code) {
  uint32_t last = 0;
  for (uint32_t i = 0; i < code.size(); ++i) {
    if (std::ranges::any_of(code[i].sources, [](uint32_t word) { return VeSrcType::Get(word) == kVeSrcInput; })) {
      last = i;
    }
  }
  return last;
}

void G3UseTwoClockForms(std::span<VertexEngineInstruction> code) {
  for (VertexEngineInstruction& instruction : code) {
    // The whole opcode byte: a math-unit operation that shares the low bits has no two-clock form.
    const VeOpcode opcode = instruction.Opcode();
    if (opcode != VE_MULTIPLY_ADD && opcode != VE_MULTIPLYX2_ADD) continue;
    const auto& [a, b, c] = instruction.sources;
    const bool temporaries =
        std::ranges::all_of(instruction.sources, [](uint32_t word) { return VeSrcType::Get(word) == kVeSrcTemporary; });
    const uint32_t ia = VeSrcIndex::Get(a), ib = VeSrcIndex::Get(b), ic = VeSrcIndex::Get(c);
    if (!temporaries || ia == ib || ia == ic || ib == ic) continue;
    VeOpcodeByte::Set(instruction.control, opcode == VE_MULTIPLY_ADD ? MACRO_2CLK_MADD : MACRO_2CLK_M2X_ADD);
  }
}

void G3SelectFixedFunctionVertexProgram(GlContext& ctx) {
  SetFailed(ctx, false);
  if (ctx.fixedFunction->passThroughMode || ctx.path->SoftwareTransformActive) {
    return G3BindPassThroughVertexProgram(ctx);
  }
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return;
  // The processor's copy program may have taken the engine since a fixed-function program was loaded.
  if (uint64_t& copy = G3(ctx).immediate->passThroughProgram; copy != kG3NoPassThroughProgram) {
    ProgSetCurrentFixedFunctionProgram(ctx, nullptr);
    copy = kG3NoPassThroughProgram;
  }

  // What validation found needs the eye's space, the program computes there.
  ctx.fixedFunction->eyeSpace = G3(ctx).paths->eyeSpaceNeeded;
  // The generator leaves out the transform of an identity composite: the key must say which one it had.
  ProgBuildTransformKey(ctx);
  const FixedFunctionStateKey& key = *ctx.fixedFunctionKey;
  const FixedFunctionCacheLock lock;
  FixedFunctionCacheEntry* entry = ProgFindFixedFunctionProgram(ctx, key);
  if (entry == nullptr) entry = GenerateProgram(ctx, key);
  if (entry == nullptr || entry->softwareFallback) return FallBack(ctx);
  CurvettaWanted(ctx) ? BindWithCurvetta(ctx, *entry) : BindWithoutCurvetta(ctx, *entry);
}

void G3ValidateAndSelectFixedFunctionProgram(GlContext& ctx) {
  const bool full = ctx.validation->StateChangePending;
  bool& programAlone = G3(ctx).paths->fragmentProgramAlone;
  programAlone = false;
  G3ValidateState(ctx);
  // A fragment program bound in another's place with the same needs leaves the key, and so the program and its
  // constants, as the last pass loaded them.
  if (std::exchange(programAlone, false)) return;
  // Also after a switch to the engine, which selects before the pass has built the key again.
  if (!full || ctx.path->SoftwareTransformActive || ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading))
    return;
  G3SelectFixedFunctionVertexProgram(ctx);
}

void G3UploadVertexProgram(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  const VertexProgramBuilder* builder = entry.program.get();
  if (builder == nullptr || builder->instructionCount == 0) return;
  G3VpUploadCode(ctx, {.code = builder->Code(),
                       .firstField = entry.positionDoneInstruction,
                       .lowField = entry.lastInputInstruction,
                       .byteField = entry.constantCount});
  G3EmitVertexEngineControl(ctx, entry.layerValue, entry.outputCount, entry.temporariesUsed);
}

void G3UploadVertexProgramConstants(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  FlushVertexState(ctx);
  if (entry.fixedMatrixOnly) {
    const MatrixElements& m = ctx.transform->Modelview(0).combined.m;
    std::array<Vec4, 4> rows;
    for (uint32_t k = 0; k < 4; ++k) rows[k] = {m[k], m[4 + k], m[8 + k], m[12 + k]};
    return WriteConstants(ctx, 0, rows);
  }
  if (entry.constantCount == 0 || entry.constantValues.empty()) return;
  // Every buffer sends them, since another client may have loaded its own; they are derived again only when the state
  // that they come from may have changed.
  if (!ConstantsStillHold(ctx, entry)) LoadConstants(ctx, entry);
  WriteConstants(ctx, 0, entry.constantValues.Span().first(entry.constantCount));
}

void G3UploadCurvettaVertexProgram(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  using namespace vertex_program;
  const VertexProgramBuilder* builder = entry.program.get();
  if (builder == nullptr || builder->instructionCount == 0 || builder->residentCode.empty()) return;
  const CurvettaProgram& curvetta = G3(ctx).paths->curvetta;
  const auto prefix = static_cast<uint32_t>(builder->residentCode.size());
  const uint32_t n = builder->instructionCount;

  // Room first: a flush sends the shadow as it stands.
  PacketWriter out = ReservePackets(ctx, kWordsPerVector * (prefix + n) + 12);
  RegisterShadow& shadow = Shadow(ctx);
  std::span<uint32_t, 3> control(&shadow[kControl], 3);
  control[0] &= ~(LowField::kMask | FirstField::kMask | LastInstruction::kMask);
  control[0] |= FirstField::Encode(prefix + entry.positionDoneInstruction) | LastInstruction::Encode(prefix + n - 1);
  control[1] &= ~(LowByte::kMask | ThirdByte::kMask);
  control[1] |= ThirdByte::Encode(entry.constantCount + curvetta.rampCount);
  LowField::Set(control[2], prefix + entry.lastInputInstruction);

  out.Write(kReg08A1, uint32_t{0});
  out.Put(RegistersHeader(kControl, 3));
  out.PutWords(control);
  out.Write(vertex_constants::kIndex, uint32_t{0});
  out.Put(PortHeader(vertex_constants::kData, kWordsPerVector * prefix));
  ctx.procs->CopyMemoryBlock(out.Skip(kWordsPerVector * prefix), builder->residentCode.data(),
                             builder->residentCode.Span().size_bytes());
  out.Write(vertex_constants::kIndex, prefix);
  out.Put(PortHeader(vertex_constants::kData, kWordsPerVector * n));
  ctx.procs->CopyMemoryBlock(out.Skip(kWordsPerVector * n), builder->Code().data(), builder->Code().size_bytes());
  G3EmitVertexEngineControl(ctx, curvetta.streamCount, entry.outputCount,
                            entry.temporariesUsed + CurvettaTemporaries(curvetta));
}

void G3UploadCurvettaVertexProgramConstants(GlContext& ctx, FixedFunctionCacheEntry& entry) {
  G3UploadVertexProgramConstants(ctx, entry);
  const CurvettaProgram& curvetta = G3(ctx).paths->curvetta;
  // The patch code weighs the corners by the rows of the tessellation's weight table: one to three constants for
  // each vertex of a patch, as the point and normal modes need.
  const CurvettaState& tessellation = *ctx.curvetta;
  if (tessellation.weightTable == nullptr || curvetta.rampCount == 0) return;
  const size_t rowFloats = kCurvettaRowKinds[tessellation.pointModeValue + tessellation.normalModeValue].floats;
  const auto held = static_cast<uint32_t>(static_cast<size_t>(tessellation.vertexCount) * rowFloats / kWordsPerVector);
  const auto* weights = reinterpret_cast<const Vec4*>(tessellation.weightTable);
  WriteConstants(ctx, curvetta.rampBase, {weights, std::min(curvetta.rampCount, held)});
}

void G3AssignVertexInputSlots(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  const VertexOutputWords& words = state.paths->outputs;
  // Vertices that the processor transformed, and shaders, bring formats of their own.
  if (!ctx.path->SoftwareTransformActive && !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
    RegisterShadow& shadow = state.registerShadow;
    shadow[vertex_format::kReg0861] = words.outputMask;
    shadow[vertex_format::kOutputA] = words.colorWord;
    shadow[vertex_format::kOutputB] = words.textureComponents;
  }

  // The engine numbers a vertex's inputs by the set bits of the input word, lowest first.
  VpInputMap inputs;
  int32_t next = 0;
  for (uint32_t bit = 0; bit < 32; ++bit) {
    if ((words.outputMask >> bit & 1) == 0) continue;
    const int32_t input = next++;
    if (bit == input_bits::kPosition) inputs.positions[0] = input;
    if (bit == input_bits::kNormal) inputs.normals[0] = input;
    if (bit == input_bits::kColor) inputs.colors[0] = input;
    if (bit == input_bits::kSecondaryColor) inputs.colors[1] = input;
    // A blended vertex brings its weights, and with a second vertex stream that stream's position and normal.
    if (bit == input_bits::kWeights) inputs.weights = input;
    if (bit == input_bits::kSecondPosition) inputs.positions[1] = input;
    if (bit == input_bits::kSecondNormal) inputs.normals[1] = input;
    if (bit == input_bits::kFogCoord) {
      inputs.fogCoord = input;
      inputs.fogCoordComponent = kX;
    }
    if (bit >= input_bits::kFirstUnit && bit < input_bits::kFirstUnit + kTextureCoordSlots) {
      inputs.texCoords[bit - input_bits::kFirstUnit] = input;
    }
    // A lit vertex brings its front material too, which a program lights from while it changes inside a primitive.
    if (ctx.lightingEnables->Has(LightingEnable::kLighting)) {
      if (bit == input_bits::kFrontAmbient) inputs.colors[kG3FrontAmbientInput] = input;
      if (bit == input_bits::kFrontDiffuse) inputs.colors[kG3FrontDiffuseInput] = input;
      if (bit == input_bits::kFrontSpecular) inputs.colors[kG3FrontSpecularInput] = input;
    }
  }
  ctx.fixedFunction->inputLayouts.fill(inputs);
  // The patch code reads the three corners' inputs one vertex after another, and weighs the position and normal.
  const bool patchable = inputs.positions[0] != kVpAbsent && inputs.normals[0] != kVpAbsent;
  G3SetCurvettaStreams(ctx, patchable ? static_cast<uint32_t>(next) : 0,
                       patchable ? static_cast<uint32_t>(inputs.positions[0]) : 0,
                       patchable ? static_cast<uint32_t>(inputs.normals[0]) : 0);
}

uint32_t G3AssignVertexProgramOutputs(GlContext& ctx, VertexProgramBuilder& builder) {
  const RegisterShadow& shadow = Shadow(ctx);
  const uint32_t format = shadow[vertex_format::kOutputA];
  const uint32_t coordinates = shadow[vertex_format::kOutputB];
  VpOutputMap& outputs = builder.outputs = {};
  int32_t next = 0;
  const auto take = [&](bool present, int32_t& slot) {
    if (present) slot = next++;
  };
  take(HasBit(format, output_bits::kPosition), outputs.position);
  take(HasBit(format, output_bits::kPointSize), outputs.pointSize);
  take(HasBit(format, output_bits::kColor), outputs.colors[0]);
  take(HasBit(format, output_bits::kSecondaryColor), outputs.colors[1]);
  if (outputs.colors[1] != kVpAbsent && ctx.fogEnables->Has(FogEnable::kFixedFog)) outputs.fog = outputs.colors[1];
  take(HasBit(format, output_bits::kBackColor), outputs.colors[2]);
  take(HasBit(format, output_bits::kBackSecondaryColor), outputs.colors[3]);
  for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) {
    take(ComponentField(coordinates, unit) != 0, outputs.texCoords[unit]);
  }
  G3RouteInterpolators(ctx);
  return static_cast<uint32_t>(next);
}

uint32_t* G3EmitBlitVertexProgram(GlContext* ctx, uint32_t* out) {
  // Outputs 0 and 1 are inputs 0 and 1 times one: the position and the colour pass through.
  using namespace g3;
  using namespace ve_word;
  constexpr auto pass = [](uint32_t n) {
    return std::array<uint32_t, 4>{Operation(VE_MULTIPLY, kVeDstOutput, n, kWriteAll), Operand(kVeSrcInput, n, kXyzw),
                                   Operand(kVeSrcInput, n, kOnes), Operand(kVeSrcInput, n, kOnes)};
  };
  constexpr std::array<uint32_t, 4> kFirst = pass(0), kSecond = pass(1);
  constexpr uint32_t kInstructions = 2;
  static constexpr std::array<uint32_t, kBlitVertexProgramWords> kProgram{
      RegistersHeader(vertex_program::kReg08A1, 1),
      0,
      RegistersHeader(vertex_constants::kIndex, 1),
      0,
      PortHeader(vertex_constants::kData, 4 * kInstructions),
      kFirst[0],
      kFirst[1],
      kFirst[2],
      kFirst[3],
      kSecond[0],
      kSecond[1],
      kSecond[2],
      kSecond[3],
      RegistersHeader(vertex_program::kControl, 3),
      vertex_program::LastInstruction::Encode(kInstructions - 1),
      0,
      vertex_program::LowField::Encode(kInstructions - 1)};
  out = std::copy(kProgram.begin(), kProgram.end(), out);
  if (ctx != nullptr) G3VertexEngineOverwritten(*ctx);
  return out;
}

void G3VertexEngineOverwritten(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  // The next primitive is validated first: its program, streams and formats are sent again.
  ProgSetCurrentFixedFunctionProgram(ctx, nullptr);
  state.layerDirty |= G3_DIRTY_VERTEX_FORMAT;
  state.streamLayoutChanged = {true, true};
  state.vertexEngineControlPending = true;
  ValidationState& validation = *ctx.validation;
  DirtyState& dirty = *ctx.dirty;
  validation.StateChangePending = true;
  if (validation.BeginMode == BeginState::kOutside) validation.BeginMode = BeginState::kNeedsValidation;
  if (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) return;
  // The shader's variants are placed and loaded again.
  CoreMarkDirty(ctx, DirtyBitA::kVertexShader);
  dirty.DirtyVertexShaderParts = VertexShaderPart::kAll;
}

}  // namespace zrv::gl
