// What the emitter and the encoders need to know of one compiled instruction and of the program it belongs to. The
// compiler fills these records after scheduling and register assignment; they name its opcodes and register files and
// nothing else of it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "opengl/lwp/compiler/ir_opcode.h"

namespace zrv::gl::microcode {

constexpr bool IsConstantFile(IrFile file) { return file == kFileC || file == kFileK; }

enum class IndexMode : uint32_t { kDirect = 0, kLoopIndex = 1, kA0 = 2 };

enum class PredicateMode : uint32_t { kAlways = 0, kWhereFalse = 1, kWhereTrue = 2 };

// Destination component codes: 0 written, anything else left alone. The zero-and-one loader says per component which
// value it forces.
inline constexpr uint32_t kComponentWritten = 0;
inline constexpr uint32_t kComponentMasked = 1;
inline constexpr uint32_t kComponentZero = 2;
inline constexpr uint32_t kComponentOne = 3;

// Source component selects 0-3 are x, y, z, w.
inline constexpr std::array<uint32_t, 4> kIdentity{0, 1, 2, 3};

struct Operand {
  int32_t number = -1;  // A source's number and file are those of the instruction that produces it.
  IrFile file = kFileR;
  IndexMode indexMode = IndexMode::kDirect;
  std::array<uint32_t, 4> components = kIdentity;
  bool negate = false;
  bool absolute = false;
  bool linked = false;    // A source with no producer is not written.
  bool marked = false;    // The producer is a literal constant.
  uint32_t reserved = 0;  // Bit 0 is a texture fetch's register mode.
};

// Each kind has its own encoder; pseudo instructions and literal loads write no word.
enum class InstructionKind : uint8_t {
  kAlu,
  kMove,
  kExport,
  kFogColorExport,  // Colour from source 1, fog factor from source 2.
  kLoadZeroOne,
  kVertexFetch,
  kTextureFetch,
  kLoadLiteral,
  kPseudo,
};

struct Instruction {
  InstructionKind kind = InstructionKind::kAlu;
  uint32_t opcode = 0;    // An IrOpcode.
  bool scalar = false;    // The scalar half of a slot.
  bool coIssued = false;  // Shares its slot with the next instruction.
  bool sync = true;
  bool clamp = false;
  PredicateMode predicate = PredicateMode::kAlways;
  uint32_t sourceCount = 0;  // The fixed arity of an ALU instruction.
  Operand destination;
  std::array<Operand, 3> sources;
  // Vertex fetch: stream and element index. Texture fetch: sampler plus 16, and whether the level of detail comes from
  // a register.
  std::array<uint32_t, 2> ownWords{};
  std::array<uint32_t, 4> literal{};  // The bits of a literal load's four values.
};

constexpr bool IsFetch(const Instruction& i) {
  return i.kind == InstructionKind::kVertexFetch || i.kind == InstructionKind::kTextureFetch;
}
constexpr bool IsExport(const Instruction& i) {
  return i.kind == InstructionKind::kExport || i.kind == InstructionKind::kFogColorExport;
}
constexpr bool IsLoadLiteral(const Instruction& i) { return i.kind == InstructionKind::kLoadLiteral; }
constexpr bool IsPseudo(const Instruction& i) {
  return i.kind == InstructionKind::kPseudo || i.kind == InstructionKind::kLoadLiteral;
}
constexpr bool IsMarked(const Operand& source) { return source.marked; }
constexpr bool SyncBit(const Instruction& i) { return i.sync; }

constexpr uint32_t OperandSourceCount(const Instruction& i) {
  switch (i.kind) {
    case InstructionKind::kExport: return 1;
    case InstructionKind::kFogColorExport: return 2;
    case InstructionKind::kAlu:
    case InstructionKind::kMove:
    case InstructionKind::kVertexFetch:
    case InstructionKind::kTextureFetch: return i.sourceCount;
    default: return 0;
  }
}

// Whether the other half of the slot may hold another instruction.
constexpr bool PairsInSlot(const Instruction& i) {
  switch (i.kind) {
    case InstructionKind::kAlu: return OperandSourceCount(i) != 3;
    case InstructionKind::kMove:
    case InstructionKind::kExport: return true;
    default: return false;
  }
}

// A vertex stream as the link describes it to the vertex fetch.
struct VertexStream {
  uint32_t byteOffset;
  uint32_t byteStride;
  uint32_t dataType;
  bool isSigned;
  bool normalized;
  uint32_t components;
};

}  // namespace zrv::gl::microcode
