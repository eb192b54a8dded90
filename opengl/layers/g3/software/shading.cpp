/*
 * Runs a compiled vertex shader on the processor, one vertex at a time, by interpreting the
 * engine's instruction words. Gathering comes first: it copies the shader's input register values
 * into a block owned by the vertex, so that later changes to them do not reach it. Shading then
 * builds the inputs in layers, each over the last: the shader's register values, the vertex's
 * copy, then the bound attributes and materials. Each instruction fetches its operands, applies a
 * table operation and stores the result under a write mask. Only a program that runs to its end
 * has its outputs copied back into the vertex.
 */
#include "opengl/layers/g3/software/shading.h"

#include <array>
#include <cmath>
#include <cstring>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/engine_operations.h"
#include "opengl/layers/g3/programs/compiled_vertex_shader.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/shading/fixed/engine_instruction.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {
namespace {

// The engine's output registers; a shader's outputs are numbered below this.
constexpr uint32_t kOutputRegisters = 32;
// The position, not the width, of a two-bit field in an operand word: bits 29 and 30 number the
// lane of the address register that a relative constant adds.
constexpr uint32_t kAddressComponentBits = 29;

// The clip position of a vertex that could not be shaded. With w at -1 the test -w <= x <= w
// becomes 1 <= 0 <= -1, which fails, and so do those of y and z, so the vertex lies outside the
// view volume.
constexpr Vec4 kNowhere{0.0f, 0.0f, 0.0f, -1.0f};

// This generation's math unit reads only the w lane of each operand. The shared procedures take one operand whose
// lanes they read as their own; for each math opcode, the operand whose w goes into each of those lanes.
constexpr uint32_t kMathOpcodes = 16;
// Row 4, for example, gives {operands[1].w, operands[0].w, operands[2].w, operands[2].w}, so the
// first two operands change places; row 5 repeats operand 0 in x and y and operand 2 in z and w. A
// row must agree with the lanes that the shared procedure of its opcode reads.
constexpr std::array<std::array<uint8_t, 4>, kMathOpcodes> kMathLanes{{
    {0, 0, 0, 0},  // none
    {0, 0, 0, 0},  // exponent parts
    {0, 0, 0, 0},  // logarithm parts
    {2, 2, 2, 2},  // e to the power
    {1, 0, 2, 2},  // lighting: N.L, N.H and the exponent
    {0, 0, 2, 2},  // power
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 1, 0, 0},  // product
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
}};

VsVector MathOperand(uint32_t opcode, const std::array<VsVector, 3>& operands) {
  // The remainder keeps the row inside the table whatever the opcode's unit bits hold.
  const auto& lanes = kMathLanes[VeUnitOpcode::Get(opcode) % kMathOpcodes];
  return {operands[lanes[0]][kW], operands[lanes[1]][kW], operands[lanes[2]][kW], operands[lanes[3]][kW]};
}

// Null stands for an index past the end of the file; the fetch turns it into an operand of zeros.
const Vec4* Entry(const Vec4* file, uint32_t count, uint32_t index) { return index < count ? &file[index] : nullptr; }

// Each vertex carries the values of the input registers, four floats a register.
bool SizeVariantBlock(SwVertex& vertex, uint32_t registers) {
  const auto bytes = static_cast<int32_t>(registers * sizeof(Vec4));
  if (vertex.variants && vertex.variantBytes == bytes) return true;
  // The new block is allocated before the old one is freed, and nothing is carried over, so the
  // caller must fill it. If the allocation fails, the vertex is left with no block and counts of
  // zero, which shading takes as having no values of its own.
  IcdFree(std::exchange(vertex.variants, static_cast<float*>(IcdCalloc(registers, sizeof(Vec4)))));
  vertex.variantCount = vertex.variants ? static_cast<int32_t>(registers) : 0;
  vertex.variantBytes = vertex.variants ? bytes : 0;
  return vertex.variants != nullptr;
}

// The inputs that the shader reads of the vertex and of the material, over the values of its own variants.
void LoadBoundInputs(const GlContext& ctx, const CompiledVertexShader& compiled, const VertexShaderRecord& shader,
                     const SwVertex& vertex, std::span<Vec4> inputs) {
  // Inputs that the program does not use leave their register alone, and a register number past
  // the end is ignored. Where two inputs name the same register, the later call wins.
  const auto put = [&](bool used, uint32_t reg, const Vec4& value) {
    if (used && reg < inputs.size()) inputs[reg] = value;
  };
  const PerFace<MaterialRecord>& material = ctx.faceMaterials->materials;
  put(compiled.usesPosition, compiled.positionInputRegister, vertex.obj);
  put(compiled.usesNormal, compiled.normalInputRegister, vertex.normal);
  for (uint32_t unit = 0; unit < kVsTexCoordSlots; ++unit) {
    put(compiled.usesTexCoord[unit], compiled.texCoordInputRegister[unit], vertex.texCoord[unit]);
  }
  // The colour-class slots: the colour, the front ambient (or, for a shader that reads it, the secondary colour),
  // diffuse and specular, then the back's emission, ambient, diffuse and specular.
  const bool secondary = shader.inputMask.Has(VsInput::kSecondaryColor);
  Vec4 second = material[kFrontFace].ambient;
  if (secondary && compiled.colorSlotInputRegister[1] < inputs.size()) {
    // Only three components come from the vertex; the fourth keeps what the register already
    // holds. This must therefore run after the inputs have their variant values, and before the
    // loop below writes the slot back.
    second = inputs[compiled.colorSlotInputRegister[1]];
    std::copy_n(vertex.frontSecondary.begin(), 3, second.begin());
  }
  const std::array<Vec4, kVsColorSlots> colors{vertex.frontColor,
                                               second,
                                               material[kFrontFace].diffuse,
                                               material[kFrontFace].specular,
                                               material[kBackFace].emission,
                                               material[kBackFace].ambient,
                                               material[kBackFace].diffuse,
                                               material[kBackFace].specular};
  for (uint32_t slot = 0; slot < kVsColorSlots; ++slot) {
    put(compiled.usesColorSlot[slot], compiled.colorSlotInputRegister[slot], colors[slot]);
  }
  // The fog coordinate and the two shininess values share one register, y, z and w.
  if (const uint32_t reg = compiled.packedScalarInputRegister; reg < inputs.size()) {
    // Single lanes are written here because a whole-register put would wipe x and the lanes of
    // scalars that the shader does not use.
    if (compiled.usesFogCoord) inputs[reg][kY] = vertex.fogCoord;
    if (compiled.usesFrontShininess) inputs[reg][kZ] = material[kFrontFace].shininess;
    if (compiled.usesBackShininess) inputs[reg][kW] = material[kBackFace].shininess;
  }
  const auto& w = vertex.weights;
  put(compiled.usesWeight, compiled.weightInputRegister, {w[0], w[1], w[2], w[3]});
}

// Attributes that the program does not write keep the values the vertex came with.
void StoreOutputs(const CompiledVertexShader& compiled, const G3VsRegisters& registers, SwVertex& vertex) {
  const auto output = [&](uint32_t index) -> const Vec4& {
    // Static, since the lambda returns a reference that must outlive the call.
    static constexpr Vec4 kNone{};
    return index < registers.outputCount ? registers.outputs[index] : kNone;
  };
  if (compiled.writesPosition) vertex.clip = output(compiled.positionOutput);
  if (compiled.writesColor0) vertex.frontColor = output(compiled.color0Output);
  if (compiled.writesColor1) vertex.frontSecondary = output(compiled.color1Output);
  if (compiled.writesBackColor0) vertex.backColor = output(compiled.backColor0Output);
  if (compiled.writesBackColor1) vertex.backSecondary = output(compiled.backColor1Output);
  for (uint32_t unit = 0; unit < kVsTexCoordSlots; ++unit) {
    if (compiled.texCoordWriteMask[unit] != 0) vertex.texCoord[unit] = output(compiled.texCoordOutput[unit]);
  }
  // Fog has no output of its own: it travels in w of the secondary colour's register.
  if (compiled.writesFog) vertex.fogFactor = output(compiled.color1Output)[kW];
  if (compiled.writesPointSize) vertex.pointSize = output(compiled.pointSizeOutput)[kX];
}

// Writes one result under the instruction's mask: a mask of 0b0101 changes x and z and leaves y
// and w as they were. An unknown destination type or an index past the end drops the result.
void Store(G3VsRegisters& registers, uint32_t control, const Vec4& result) {
  const uint32_t index = VeDstIndex::Get(control);
  const uint32_t mask = VeWriteMask::Get(control);
  Vec4* target = nullptr;
  Vec4 value = result;
  switch (VeDstType::Get(control)) {
    case kVeDstTemporary: target = index < registers.temporaryCount ? &registers.temporaries[index] : nullptr; break;
    case kVeDstAddress: target = &registers.address; break;
    // The result's x goes to all four lanes first, and the mask then picks among the copies.
    case kVeDstReplicatedOutput: value.fill(result[kX]); [[fallthrough]];
    case kVeDstOutput: target = index < registers.outputCount ? &registers.outputs[index] : nullptr; break;
    default: return;
  }
  if (target == nullptr) return;
  for (uint32_t lane = 0; lane < 4; ++lane) {
    if (mask >> lane & 1) (*target)[lane] = value[lane];
  }
}

}  // namespace

Vec4 G3VsFetchOperand(const G3VsRegisters& registers, uint32_t word) {
  uint32_t index = VeSrcIndex::Get(word);
  const Vec4* source = nullptr;
  switch (VeSrcType::Get(word)) {
    case kVeSrcTemporary: source = Entry(registers.temporaries, registers.temporaryCount, index); break;
    case kVeSrcInput: source = Entry(registers.inputs, registers.inputCount, index); break;
    case kVeSrcConstant: {
      if (VeSrcRelative::Get(word)) {
        // The address register holds floats as the program stored them; the fraction is dropped
        // here, toward zero. Index 10 with an offset of -2.7 reads constant 8.
        const float offset = registers.address[(word >> kAddressComponentBits) & 3];
        // Done in double so that a negative or huge sum can be tested before it becomes an
        // unsigned index. The test is written as a negated range so that a NaN, which fails both
        // comparisons, also reads zeros.
        const double moved = static_cast<double>(index) + std::trunc(offset);
        // Outside the constants, whichever way the address register points, the operand reads zeros.
        if (!(moved >= 0 && moved < registers.constantCount)) break;
        index = static_cast<uint32_t>(moved);
      }
      source = Entry(registers.constants, registers.constantCount, index);
      break;
    }
    default: break;
  }
  const Vec4 value = source ? *source : Vec4{};
  const uint32_t negate = VeNegateMask::Get(word);
  Vec4 operand{};
  for (uint32_t lane = 0; lane < 4; ++lane) {
    const uint32_t select = VeSelect(word, lane);
    if (select > kVeSelectOne) continue;  // Reads +0.0 whatever its negation.
    const float picked = select < 4 ? value[select] : select == kVeSelectZero ? 0.0f : 1.0f;
    // The negate bit belongs to the lane of the operand, after the selection, not to the lane of
    // the source that was picked.
    operand[lane] = (negate >> lane & 1) != 0 ? -picked : picked;
  }
  return operand;
}

// One value persists from instruction to instruction: an instruction without an operation writes it again.
bool G3VsRunProgram(const CompiledVertexShader& compiled, G3VsRegisters& registers) {
  VsVector result{};
  for (uint32_t i = 0; i < compiled.instructionCount && i < compiled.code.size(); ++i) {
    const VertexEngineInstruction& instruction = compiled.code[i];
    const uint32_t opcode = VeOpcodeByte::Get(instruction.control);
    const VsOperation operation = opcode < kVsOpcodes ? kVsOperations[opcode] : nullptr;
    // An opcode without a procedure ends the run; the caller then discards the outputs written so
    // far.
    if (operation == nullptr) return false;
    std::array<VsVector, 3> operands;
    // All three operands are copied before the store, so an instruction may overwrite a register
    // that it also reads.
    for (uint32_t k = 0; k < operands.size(); ++k) operands[k] = G3VsFetchOperand(registers, instruction.sources[k]);
    // Macro opcodes take their three operands whole, even when the math unit's bit is set.
    if (VeMathUnit::Get(opcode) && !VeMacro::Get(opcode)) {
      operation(result, MathOperand(opcode, operands), {}, {});
    } else {
      operation(result, operands[0], operands[1], operands[2]);
    }
    Store(registers, instruction.control, result);
  }
  return true;
}

void G3VsGatherVertexInputs(GlContext& ctx, SwVertex& vertex) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  const VertexShaderRecord& shader = CurrentVertexShader(ctx);
  const CompiledVertexShader* compiled = G3CurrentVariant(ctx, shader);
  // A shader without variants needs no block: its inputs come from the registers' own values and
  // the bound attributes.
  if (compiled == nullptr || shader.counts.variants == 0) return;
  const auto registers = static_cast<uint32_t>(compiled->inputRegisters.size());
  if (!SizeVariantBlock(vertex, registers)) return IcdSetGlError(GL_OUT_OF_MEMORY);
  auto* block = reinterpret_cast<Vec4*>(vertex.variants);
  for (uint32_t reg = 0; reg < registers; ++reg) block[reg] = compiled->inputRegisters[reg].value;
}

void G3VsShadeVertex(GlContext& ctx, SwVertex& vertex) {
  const HardwareLock lock(ctx.SharesObjects);
  const VertexShaderRecord& shader = CurrentVertexShader(ctx);
  // Failing to take the lock is handled like having no compiled variant. The lock is held until
  // the function returns, so it covers every read through this pointer.
  const CompiledVertexShader* compiled = lock ? G3CurrentVariant(ctx, shader) : nullptr;
  if (compiled == nullptr) {
    vertex.clip = kNowhere;
    return;
  }
  const auto inputCount = static_cast<uint32_t>(compiled->inputRegisters.size());
  const auto temporaryCount = static_cast<uint32_t>(compiled->temporaries.size());
  OwnedArray<Vec4> inputs, temporaries;
  if (!inputs.Allocate(inputCount) || !temporaries.Allocate(temporaryCount)) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    vertex.clip = kNowhere;
    return;
  }
  // The variants' values as the shader holds them, then as the vertex was given them.
  for (uint32_t reg = 0; reg < inputCount; ++reg) inputs[reg] = compiled->inputRegisters[reg].value;
  if (vertex.variants != nullptr) {
    // The block may have been sized for a different number of registers; only the part common to
    // both is copied, and the remaining registers keep the shader's values.
    const uint32_t carried = std::min(inputCount, static_cast<uint32_t>(vertex.variantCount));
    std::memcpy(inputs.data(), vertex.variants, carried * sizeof(Vec4));
  }
  LoadBoundInputs(ctx, *compiled, shader, vertex, inputs.Span());

  std::array<Vec4, kOutputRegisters> outputs{};
  // The constants are used in place, which works because no destination type writes them; inputs,
  // temporaries and outputs belong to this call alone.
  G3VsRegisters registers{.inputs = inputs.data(),
                          .inputCount = inputCount,
                          .temporaries = temporaries.data(),
                          .temporaryCount = temporaryCount,
                          .constants = compiled->constantShadow.data(),
                          .constantCount = static_cast<uint32_t>(compiled->constantShadow.size()),
                          .outputs = outputs.data(),
                          .outputCount = kOutputRegisters};
  if (G3VsRunProgram(*compiled, registers)) StoreOutputs(*compiled, registers, vertex);
}

}  // namespace zrv::gl
