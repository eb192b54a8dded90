/*
 * Creates IR instructions and answers questions about their operands. An opcode is mapped to a
 * class, the class picks a row of fixed traits, and the count queries read that row or fall back
 * to a field of the instruction. Creation goes through CreateClassInstruction, which sets the
 * defaults of the class; the specialised creators then bind registers on top. Operand 0 is the
 * destination or exported register and sources start at operand 1. The component setters filter
 * values by class, so code that writes the component arrays directly bypasses those rules.
 */
#include "opengl/lwp/compiler/ir_instruction.h"

#include <atomic>
#include <optional>

#include "opengl/lwp/compiler/ir_register.h"

namespace zrv::gl {
namespace {

// Shared by every node of the process and never reset, so a serial names one node for good; contexts on several
// threads link at once, so it is taken atomically.
std::atomic<uint32_t> nodeCounter{0};

// Fixed properties of a class, where -1 defers to another count. An export, for example, has 0
// destinations but 1 result: it defines no register for renaming, yet still produces a value.
struct ClassTraits {
  int8_t destinations;
  int8_t sources;  // -1: the source count field
  int8_t arity;    // -1: as SourceCount
  int8_t results;  // -1: as DestinationCount
  bool pseudo;
  bool pairs;
};

constexpr ClassTraits Traits(IrClass kind) {
  switch (kind) {
    case IrClass::kAlu: return {1, -1, -1, -1, false, true};
    case IrClass::kAlu0: return {1, -1, 0, -1, false, true};
    case IrClass::kAlu1: return {1, -1, 1, -1, false, true};
    case IrClass::kAlu2: return {1, -1, 2, -1, false, true};
    case IrClass::kAlu3: return {1, -1, 3, -1, false, false};
    case IrClass::kMoveAddress: return {0, 1, -1, 1, false, true};
    case IrClass::kNop: return {0, 0, -1, -1, false, true};
    case IrClass::kMove: return {1, -1, -1, -1, false, true};
    case IrClass::kLoadZeroOne:
    case IrClass::kRegisterZeroOne: return {1, -1, -1, -1, false, false};  // it fills both halves
    case IrClass::kExport: return {0, 1, -1, 1, false, true};
    case IrClass::kFogColorExport: return {0, 2, -1, 2, false, false};
    case IrClass::kEntryMarker:
    case IrClass::kExitMarker: return {0, 0, -1, -1, true, false};
    case IrClass::kLoadConst:
    case IrClass::kLoadLiteral:
    case IrClass::kLoadTemp:
    case IrClass::kLoadInterp: return {1, 0, -1, -1, true, false};
    case IrClass::kPhi: return {1, -1, -1, -1, true, false};
    case IrClass::kVertexFetch:
    case IrClass::kTextureFetch: return {1, -1, -1, -1, false, false};
    case IrClass::kCompare: return {0, 2, -1, -1, true, false};
  }
  // Reached only by a value outside the enumeration, which then reads as having no operands.
  // Leaving out a default case lets compilers warn when a new class has no row.
  return {};
}

// This relies on kAlu to kAlu3 standing next to each other in IrClass, with no other class between
// them.
bool IsAluClass(IrClass kind) { return kind >= IrClass::kAlu && kind <= IrClass::kAlu3; }
bool IsZeroOneClass(IrClass kind) { return kind == IrClass::kLoadZeroOne || kind == IrClass::kRegisterZeroOne; }

constexpr std::array<uint32_t, 4> kIdentity{0, 1, 2, 3};
constexpr std::array<uint32_t, 4> kVertexFetchCodes{4, 5, 6, 7};

}  // namespace

// Relaxed order is enough because only the uniqueness of the number matters; no other memory is
// published through it.
IrNode::IrNode() : serial(nodeCounter.fetch_add(1, std::memory_order_relaxed)) {}

// The node's own links are overwritten without a look at their old values, so it must not be in a
// list when it is inserted.
void IrNode::InsertBefore(IrNode* node) {
  prev = node->prev;
  next = node;
  if (prev != nullptr) prev->next = this;
  node->prev = this;
}

void IrNode::InsertAfter(IrNode* node) {
  next = node->next;
  prev = node;
  if (next != nullptr) next->prev = this;
  node->next = this;
}

void IrNode::Unlink() {
  // Nodes in a list have a neighbour on both sides, if only a sentinel. Clearing both links
  // afterwards makes a second call do nothing.
  if (prev != nullptr && next != nullptr) {
    prev->next = next;
    next->prev = prev;
  }
  prev = nullptr;
  next = nullptr;
}

IrInstruction::IrInstruction(IrClass kind, uint32_t opcode, uint32_t serial)
    : kind(kind),
      opcode(opcode),
      instructionSerial(serial),
      vector(IsVectorOpcode(opcode)),
      scalar(IsScalarOpcode(opcode)) {
  // The loop starts at 1 because operand 0 holds destination codes, which the class defaults set
  // where needed.
  for (uint32_t operand = 1; operand < kOperandCount; ++operand) {
    if (!scalar) {
      component[operand] = kIdentity;
    } else {
      // A scalar opcode reads one component, repeated in all four places: operand 1 starts as {3,
      // 3, 3, 3} and operand 2 as {0, 0, 0, 0}.
      uint32_t select = operand == 1 ? 3 : 0;
      component[operand] = {select, select, select, select};
    }
  }
}

void IrInstruction::UnlinkAndDestroy(const IrMemory& memory) {
  Unlink();
  memory.Delete(this);
}

uint32_t IrInstruction::DestinationCount() const {
  // The table alone decides; the destinationCount field, which a move sets, is not consulted here.
  int8_t fixed = Traits(kind).destinations;
  return fixed < 0 ? 0 : uint32_t(fixed);
}

uint32_t IrInstruction::SourceCount() const {
  int8_t fixed = Traits(kind).sources;
  return fixed < 0 ? sourceCount : uint32_t(fixed);
}

uint32_t IrInstruction::OperandSourceCount() const {
  // For kAlu0 to kAlu3 the class gives the answer even if the sourceCount field has been changed,
  // whereas SourceCount follows the field.
  int8_t fixed = Traits(kind).arity;
  return fixed < 0 ? SourceCount() : uint32_t(fixed);
}

uint32_t IrInstruction::ResultCount() const {
  int8_t fixed = Traits(kind).results;
  return fixed < 0 ? DestinationCount() : uint32_t(fixed);
}

bool IrInstruction::IsPseudo() const { return Traits(kind).pseudo; }

bool IrInstruction::PairsInSlot() const { return Traits(kind).pairs; }

bool IrInstruction::HasMaskedComponent(uint32_t operand) const {
  // Source operands hold component selectors instead of write codes, so the question applies to
  // the destination only.
  if (operand != 0) return false;
  for (uint32_t c = 0; c < 4; ++c) {
    if (component[0][c] == kMasked) return true;
  }
  return false;
}

int32_t IrInstruction::GetComponent(uint32_t operand, uint32_t c) const {
  // The zero-one classes keep two codes per component, and the answer merges them. Written or
  // masked needs both to agree, while a forced constant in either one wins. For example, a
  // component masked at creation and then forced to zero has the pair masked and forced zero, and
  // reads as kForcedZero. A pair that fits no rule gives -1.
  if (operand != 0 || !IsZeroOneClass(kind)) return int32_t(component[operand][c]);
  uint32_t a = component[0][c], b = forcedCode[c];
  if (a == kWritten && b == kWritten) return kWritten;
  if (a == kMasked && b == kMasked) return kMasked;
  if (a == kForcedOne || b == kForcedOne) return kForcedOne;
  if (a == kForcedZero || b == kForcedZero) return kForcedZero;
  return -1;
}

void IrInstruction::BindRegister(uint32_t operand, IrRegister* reg) {
  // Number and file are copied, so a later change to the register's own fields does not reach the
  // instruction until it is bound again.
  registerObject[operand] = reg;
  registerNumber[operand] = reg->registerNumber;
  registerFile[operand] = reg->file;
}

void IrInstruction::SetDestinationComponent(uint32_t operand, uint32_t c, uint32_t value) {
  if (IsZeroOneClass(kind)) {
    // A forced constant touches only the second code, so the component keeps its written or masked
    // state underneath. Any other value replaces both, which also removes an earlier forced
    // constant.
    if (value == kForcedZero || value == kForcedOne) {
      forcedCode[c] = value;
    } else {
      component[operand][c] = value;
      forcedCode[c] = value;
    }
    return;
  }
  // Constant selectors are dropped silently and the previous code stays in place.
  if (IsAluClass(kind) && (value == kSelectZero || value == kSelectOne)) return;
  component[operand][c] = value;
}

void IrInstruction::SetSourceComponent(uint32_t operand, uint32_t c, uint32_t value) {
  // These classes cannot select a constant as a source, so the old selector stays and the caller
  // gets no sign of it. Moves and exports do store one.
  bool ignoresConstants = IsAluClass(kind) || IsZeroOneClass(kind) || IsFetch();
  if (ignoresConstants && (value == kSelectZero || value == kSelectOne)) return;
  component[operand][c] = value;
}

void IrInstruction::SetOperandLink(uint32_t operand, IrInstruction* producer) {
  // A phi counts its sources as they are linked. Linking operands 1 and 2 gives a count of 2, and
  // replacing the producer of operand 1 leaves it at 2. Setting a link to null does not lower the
  // count.
  if (kind == IrClass::kPhi && operand != 0 && operandLink[operand] == nullptr && producer != nullptr) ++sourceCount;
  operandLink[operand] = producer;
}

void IrInstruction::SetLiteral(uint32_t c, float value) {
  literal[c] = value;
  // The separate flag distinguishes a literal of 0.0 from a component that was never set.
  literalPresent[c] = 1;
}

IrInstruction* CreateClassInstruction(const IrMemory& memory, IrCounters& counters, IrClass kind, uint32_t opcode) {
  IrInstruction* instruction = memory.New<IrInstruction>(kind, opcode, counters.instructionSerial);
  if (instruction == nullptr) return nullptr;
  // The serial advances only after the allocation succeeded, so a failure leaves no gap in the
  // numbering.
  ++counters.instructionSerial;
  switch (kind) {
    case IrClass::kAlu1: instruction->sourceCount = 1; break;
    case IrClass::kAlu2: instruction->sourceCount = 2; break;
    case IrClass::kAlu3: instruction->sourceCount = 3; break;
    case IrClass::kNop: instruction->component[0] = {kMasked, kMasked, kMasked, kMasked}; break;
    case IrClass::kMove:
      instruction->destinationCount = 1;
      instruction->sourceCount = 1;
      instruction->registerNumber[0] = instruction->registerNumber[1] = 0;
      instruction->registerFile[0] = instruction->registerFile[1] = kFileR;
      break;
    case IrClass::kLoadZeroOne:
    // Everything starts masked, and components are opened one at a time through
    // SetDestinationComponent.
    case IrClass::kRegisterZeroOne: instruction->component[0] = {kMasked, kMasked, kMasked, kMasked}; break;
    case IrClass::kVertexFetch:
      instruction->sourceCount = 1;
      instruction->component[0] = kVertexFetchCodes;
      break;
    case IrClass::kTextureFetch: instruction->sourceCount = 1; break;
    case IrClass::kFogColorExport: instruction->registerFile[0] = kFileCL0; break;
    case IrClass::kLoadConst: instruction->registerFile[0] = kFileC; break;
    case IrClass::kLoadLiteral: instruction->registerFile[0] = kFileK; break;
    default: break;
  }
  return instruction;
}

namespace {

// The class of an opcode that an instruction may be made of; none for the opcodes that only the encoder emits.
std::optional<IrClass> ClassOf(uint32_t opcode) {
  // The named cases must catch their opcodes before the default applies its ranges. An opcode that
  // lies between ADD_V and NOP without a case of its own becomes a two-source kAlu2, so a new one
  // with another number of sources needs a case here.
  switch (opcode) {
    case MOVA_V:
    case RECIP_FF:
    case RECIPSQRT_FF:
    case EXPORT:
    case LAST_OP:
    case LOAD_CONST:
    case LOAD_TEMP:
    case LOAD_STATE: return std::nullopt;
    case MULADD_V:
    case CNDE_V:
    case CNDGE_V:
    case CNDGT_V: return IrClass::kAlu3;
    case FLOOR_V:
    case FRACT_V:
    case MAX4_V:
    case TRUNC_V:
    case CUBE_V:
    case DST_V:
    case EXPORT_V:
    case EXP:
    case FLOOR:
    case FRACT:
    case LOG:
    case RECIP:
    case RECIPSQRT:
    case SQRT:
    case TRUNC:
    case MASKONE:
    case PRED_SETE:
    case PRED_SETNE:
    case PRED_SETGT:
    case PRED_SETGE:
    case PRED_SET_INV:
    case PRED_SET_POP:
    case PRED_SET_CLR:
    case PRED_SET_RST:
    case ADD_PREV:
    case MUL_PREV:
    case MUL_PREV2:
    case SUB_PREV: return IrClass::kAlu1;
    case MOV_V:
    case MOV: return IrClass::kMove;
    case NOP_V:
    case NOP: return IrClass::kNop;
    case LDB: return IrClass::kAlu0;
    // Address moves have a class apart from other moves because they count no destination
    // register, only a result.
    case MOVA:
    case MOVA_FLOOR: return IrClass::kMoveAddress;
    case FETCHVERTEX: return IrClass::kVertexFetch;
    case LOAD_ZERO_ONE: return IrClass::kLoadZeroOne;
    default:
      if (opcode >= FETCHTEXTUREMAP && opcode <= SETFILTER4WEIGHTS) return IrClass::kTextureFetch;
      if (opcode >= ADD_V && opcode <= NOP) return IrClass::kAlu2;
      return std::nullopt;
  }
}

}  // namespace

IrInstruction* CreateInstruction(const IrMemory& memory, IrCounters& counters, uint32_t opcode) {
  const std::optional<IrClass> kind = ClassOf(opcode);
  // Null means either that the opcode has no class or that memory ran out; the caller cannot tell
  // which.
  return kind ? CreateClassInstruction(memory, counters, *kind, opcode) : nullptr;
}

IrInstruction* CreateExport(const IrMemory& memory, IrCounters& counters, IrRegister* output) {
  IrInstruction* instruction = CreateClassInstruction(memory, counters, IrClass::kExport, EXPORT_V);
  if (instruction == nullptr) return nullptr;
  instruction->exportedRegister = output;
  instruction->registerObject[0] = output;
  // Exports name the output by its hardware number, not by the registerNumber that BindRegister
  // would copy, so it must be assigned before this call.
  instruction->registerNumber[0] = output->hardwareNumber;
  instruction->registerFile[0] = output->file;
  return instruction;
}

IrInstruction* CreateFogColorExport(const IrMemory& memory, IrCounters& counters, IrRegister* output) {
  // The class default has already set the register file to kFileCL0, so the output's own file is
  // not copied below.
  IrInstruction* instruction = CreateClassInstruction(memory, counters, IrClass::kFogColorExport, EXPORT_V);
  if (instruction == nullptr) return nullptr;
  instruction->exportedRegister = output;
  instruction->registerObject[0] = output;
  instruction->registerNumber[0] = output->hardwareNumber;
  return instruction;
}

IrInstruction* CreateRegisterZeroOne(const IrMemory& memory, IrCounters& counters, IrRegister* reg) {
  IrInstruction* instruction = CreateClassInstruction(memory, counters, IrClass::kRegisterZeroOne, LOAD_ZERO_ONE);
  if (instruction == nullptr) return nullptr;
  instruction->BindRegister(0, reg);
  reg->fixedDefinition = true;
  // Components the register does not supply get the defaults 0, 0, 0, 1, as OpenGL uses for
  // missing attribute components. If it supplies only components 0 and 1, those stay masked here,
  // component 2 is forced to zero and component 3 to one.
  for (uint32_t c = 0; c < 3; ++c) {
    if (!reg->SuppliesComponent(c)) instruction->SetDestinationComponent(0, c, kForcedZero);
  }
  if (!reg->SuppliesComponent(3)) instruction->SetDestinationComponent(0, 3, kForcedOne);
  return instruction;
}

IrInstruction* CreateLoadConst(const IrMemory& memory, IrCounters& counters, IrRegister* reg) {
  IrInstruction* instruction = CreateClassInstruction(memory, counters, IrClass::kLoadConst, LOAD_CONST);
  // A null register is accepted: the load is returned unbound, with only its file set to kFileC.
  if (instruction == nullptr || reg == nullptr) return instruction;
  instruction->BindRegister(0, reg);
  reg->loaded = true;
  return instruction;
}

IrInstruction* CreateLoadLiteral(const IrMemory& memory, IrCounters& counters) {
  // Literals share the opcode of constant loads, so only the class and the file kFileK tell them
  // apart. The values are added afterwards with SetLiteral.
  return CreateClassInstruction(memory, counters, IrClass::kLoadLiteral, LOAD_CONST);
}

IrInstruction* CreateLoadTemp(const IrMemory& memory, IrCounters& counters, IrRegister* reg) {
  IrInstruction* instruction = CreateClassInstruction(memory, counters, IrClass::kLoadTemp, LOAD_TEMP);
  if (instruction == nullptr) return nullptr;
  instruction->BindRegister(0, reg);
  reg->loaded = true;
  return instruction;
}

IrInstruction* CreateLoadInterp(const IrMemory& memory, IrCounters& counters, IrRegister* reg) {
  IrInstruction* instruction = CreateClassInstruction(memory, counters, IrClass::kLoadInterp, LOAD_INTERP);
  // Unlike the constant and temporary loads, this one does not mark the register as loaded.
  if (instruction != nullptr) instruction->BindRegister(0, reg);
  return instruction;
}

IrInstruction* CreatePhi(const IrMemory& memory, IrCounters& counters, IrRegister* variable) {
  IrInstruction* instruction = CreateClassInstruction(memory, counters, IrClass::kPhi, PHI);
  if (instruction == nullptr) return nullptr;
  // The phi refers to the variable by its hardware number, hence no BindRegister. Its sources are
  // added later through SetOperandLink, which keeps their count.
  instruction->registerObject[0] = variable;
  instruction->registerFile[0] = variable->file;
  instruction->registerNumber[0] = variable->hardwareNumber;
  return instruction;
}

IrInstruction* CreateCompare(const IrMemory& memory, IrCounters& counters) {
  // The instruction carries only the two operands that CreateIf fills in; the relational operator
  // is kept on the if header.
  return CreateClassInstruction(memory, counters, IrClass::kCompare, IR_CMP);
}

}  // namespace zrv::gl
