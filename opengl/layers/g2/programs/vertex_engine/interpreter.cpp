/*
 * Emulates the vertex engine's instructions in software. Shading a vertex takes the hardware lock,
 * finds the compiled form, fills scratch registers with the inputs, runs the instructions in order
 * and hands the output registers back to the vertex. Each instruction reads three operands through
 * their source words, applies its operation and stores the result under a write mask. Register
 * indices are checked on the way, so a read outside a file gives zeros and a write outside one is
 * dropped. A vertex that cannot be shaded gets a clip position that no view volume contains.
 */
#include "opengl/layers/g2/programs/vertex_engine/interpreter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g2/programs/vertex_engine/software_inputs.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {
namespace {

using Vector = VsVector;

// Outside all six planes at once.
constexpr Vec4 kNowhere{0.0f, 0.0f, 0.0f, -1.0f};

void Store(uint32_t mask, const Vector& result, float* target, uint32_t lanes) {
  for (uint32_t lane = 0; lane < lanes; ++lane) {
    if (mask >> lane & 1) target[lane] = result[lane];
  }
}

// The register that a relative word names: the offset comes from vertex data, so a read outside the file gives zeros.
uint32_t RegisterIndex(const G2VsRegisterFiles& files, uint32_t word, size_t fileSize) {
  const uint32_t index = VeSrcIndex::Get(word);
  if (!VeSrcRelative::Get(word)) return index;
  // Computed in double, so that a large or negative offset does not wrap. With index 10, an
  // address of 2.7 gives 12 and one of -2.7 gives 8. A NaN fails the comparisons and yields
  // UINT32_MAX, which the caller's bounds check rejects.
  const double at = index + std::trunc(double{files.address[VeRelativeComponent::Get(word)]});
  return at >= 0 && at < static_cast<double>(fileSize) ? static_cast<uint32_t>(at) : UINT32_MAX;
}

}  // namespace

VsVector G2VsFetchOperand(const G2VsRegisterFiles& files, uint32_t word) {
  const Vector* source = nullptr;
  switch (VeSrcType::Get(word)) {
    case kVeSrcTemporary:
      if (const uint32_t index = VeSrcIndex::Get(word); index < files.temporaries.size()) {
        source = &files.temporaries[index];
      }
      break;
    // An array of variants lies in consecutive inputs, as one of invariants does in constants.
    case kVeSrcInput:
      if (const uint32_t index = RegisterIndex(files, word, files.inputs.size()); index < files.inputs.size()) {
        source = &files.inputs[index];
      }
      break;
    case kVeSrcConstant:
      if (const uint32_t index = RegisterIndex(files, word, files.constants.size()); index < files.constants.size()) {
        source = &files.constants[index];
      }
      break;
    case G2_DST_ADDRESS: source = &files.address; break;
    default: return {};
  }
  // A register out of range reads as zeros, yet a lane that selects one still gives 1.0.
  const Vector value = source ? *source : Vector{};
  Vector operand{};
  const uint32_t negate = VeNegateMask::Get(word);
  for (uint32_t lane = 0; lane < 4; ++lane) {
    const uint32_t select = VeSelect(word, lane);
    if (select > kVeSelectOne) continue;  // reads +0.0 whatever its negation
    const float picked = select < 4 ? value[select] : select == kVeSelectZero ? 0.0f : 1.0f;
    operand[lane] = negate >> lane & 1 ? -picked : picked;
  }
  return operand;
}

void G2VsRunProgram(std::span<const VertexEngineInstruction> program, G2VsRegisterFiles& files) {
  // Lives across the loop: an instruction without an operation stores what the previous one
  // computed, or zeros if it comes first.
  Vector result{};
  for (const VertexEngineInstruction& instruction : program) {
    // All three operands are copied out before anything is stored, so an instruction may overwrite
    // a register that it reads.
    const Vector a = G2VsFetchOperand(files, instruction.sources[0]);
    const Vector b = G2VsFetchOperand(files, instruction.sources[1]);
    const Vector c = G2VsFetchOperand(files, instruction.sources[2]);
    // An opcode that the engine lacks leaves the result as it was and still stores it.
    const uint32_t opcode = instruction.Opcode();
    if (const VsOperation operation = opcode < kVsOpcodes ? kVsOperations[opcode] : nullptr) {
      operation(result, a, b, c);
    }

    const uint32_t index = VeDstIndex::Get(instruction.control);
    const uint32_t mask = VeWriteMask::Get(instruction.control);
    switch (VeDstType::Get(instruction.control)) {
      case G2_DST_TEMPORARY:
        if (index < files.temporaries.size()) Store(mask, result, files.temporaries[index].data(), 4);
        break;
      case G2_DST_ADDRESS: Store(mask, result, files.address.data(), 4); break;
      case G2_DST_POSITION: Store(mask, result, files.position.data(), 4); break;
      case G2_DST_COLOR:
        if (index < files.colours.size()) Store(mask, result, files.colours[index].data(), 4);
        break;
      case G2_DST_TEXCOORD:
        if (index < files.texCoords.size()) Store(mask, result, files.texCoords[index].data(), 4);
        break;
      // A single float takes lane x, and only if bit 0 of the mask is set.
      case G2_DST_FOG: Store(mask, result, &files.fog, 1); break;
      case G2_DST_POINT_SIZE: Store(mask, result, &files.pointSize, 1); break;
      default: break;
    }
  }
}

void G2VsShadeVertex(GlContext& ctx, SwVertex& vertex) {
  // Held until the outputs are stored, because the compiled record is read throughout the run.
  const HardwareLock lock(ctx.SharesObjects);
  const VertexShaderRecord& shader = CurrentVertexShader(ctx);
  G2CompiledVertexShader* compiled = lock ? G2CurrentCompiled(ctx, shader) : nullptr;
  G2VsRunScratch scratch;
  if (!compiled || !scratch.Prepare(*compiled)) {
    // Only failed scratch memory raises an error here; without the lock or a compiled form the
    // vertex is just put out of view.
    if (compiled) IcdSetGlError(GL_OUT_OF_MEMORY);
    vertex.clip = kNowhere;
    return;
  }
  G2VsLoadInputs(ctx, shader, vertex, scratch.inputs);
  G2VsRegisterFiles files{.inputs = scratch.inputs,
                          .temporaries = scratch.temporaries,
                          .constants = {compiled->constantBuffer.data(), compiled->constantBuffer.size()}};
  // The instruction array may have spare room at its end, so the count bounds the run.
  G2VsRunProgram({compiled->instructions.data(), compiled->instructionCount}, files);
  G2VsStoreOutputs(*compiled, files, vertex);
}

}  // namespace zrv::gl
