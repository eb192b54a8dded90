// Instructions of the intermediate form: the node that every instruction and block is in its list, the instruction
// record, the classes an instruction can be and what each answers, and the factory for an opcode.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/compiler/ir_memory.h"
#include "opengl/lwp/compiler/ir_opcode.h"

namespace zrv::gl {

struct IrBlock;
struct IrRegister;

// One element of an IrList; the serial comes from one counter that all nodes share.
struct IrNode {
  IrNode();
  IrNode(const IrNode&) = delete;
  IrNode& operator=(const IrNode&) = delete;

  uint32_t serial;
  IrNode* prev = nullptr;
  IrNode* next = nullptr;

  void InsertBefore(IrNode* node);
  void InsertAfter(IrNode* node);
  // Joins the neighbours when both exist; always clears both links.
  void Unlink();
  void SetPrev(IrNode* node) { prev = node; }
  void SetNext(IrNode* node) { next = node; }
  bool SameSerial(const IrNode* node) const { return serial == node->serial; }
  uint32_t GetSerial() const { return serial; }
  IrNode* GetPrev() const { return prev; }
  IrNode* GetNext() const { return next; }
};

// What fixes an instruction's answers to the count and kind queries.
enum class IrClass : uint8_t {
  kAlu,              // the ALU base
  kAlu0,             // LDB
  kAlu1,             // one-source ALU opcodes
  kAlu2,             // two-source ALU opcodes
  kAlu3,             // MULADD_V and the three CND_V
  kMoveAddress,      // MOVA, MOVA_FLOOR
  kNop,              // NOP_V, NOP
  kMove,             // MOV_V, MOV
  kLoadZeroOne,      // LOAD_ZERO_ONE
  kRegisterZeroOne,  // LOAD_ZERO_ONE bound to a register
  kExport,           // EXPORT_V or EXPORT
  kFogColorExport,   // EXPORT_V of a colour and a fog factor
  kEntryMarker,      // ENTRY
  kExitMarker,       // EXIT
  kLoadConst,        // LOAD_CONST
  kLoadLiteral,      // LOAD_CONST of literal values
  kLoadTemp,         // LOAD_TEMP
  kLoadInterp,       // LOAD_INTERP
  kPhi,              // PHI
  kVertexFetch,      // FETCHVERTEX
  kTextureFetch,     // FETCHTEXTUREMAP to SETFILTER4WEIGHTS
  kCompare,          // IR_CMP, the condition of an if
};

// Component codes of the destination row and of the source selects.
inline constexpr uint32_t kWritten = 0;
inline constexpr uint32_t kMasked = 1;
inline constexpr uint32_t kForcedZero = 2;  // load-zero-one codes
inline constexpr uint32_t kForcedOne = 3;
inline constexpr uint32_t kSelectZero = 4;  // source selects after x, y, z, w
inline constexpr uint32_t kSelectOne = 5;

inline constexpr uint32_t kOperandCount = 5;  // the destination, then four sources
inline constexpr uint32_t kOperandLinkCount = 32;

struct IrInstruction : IrNode {
  IrInstruction(IrClass kind, uint32_t opcode, uint32_t serial);

  IrClass kind;
  uint32_t opcode;
  std::array<IrRegister*, kOperandCount> registerObject{};
  uint32_t predicateMode = 0;  // 0 always, 1 where the predicate is false, 2 where it is true
  uint32_t destinationCount = 0;
  uint32_t sourceCount = 0;
  std::array<int32_t, kOperandCount> registerNumber{-1, -1, -1, -1, -1};
  std::array<uint32_t, kOperandCount> registerFile{kFileR, kFileNone, kFileNone, kFileNone, kFileNone};
  std::array<std::array<uint32_t, 4>, kOperandCount> component{};
  std::array<uint8_t, kOperandCount> negate{};
  std::array<uint8_t, kOperandCount> absolute{};
  bool clamp = false;
  uint32_t instructionSerial;
  bool vector;
  bool scalar;
  bool coIssued = false;  // shares its ALU slot with the instruction after it
  bool syncBit = true;
  std::array<uint32_t, kOperandCount> indexMode{};
  bool mark = false;
  std::array<float, 4> literal{};
  std::array<uint8_t, 4> literalPresent{};
  IrBlock* block = nullptr;
  std::array<IrInstruction*, kOperandLinkCount> operandLink{};  // the instruction that produces each operand

  // The fields of single classes.
  std::array<uint32_t, 4> forcedCode{kMasked, kMasked, kMasked, kMasked};  // load-zero-one
  IrRegister* exportedRegister = nullptr;                                  // exports
  bool forwarded = false;                                                  // PHI
  IrInstruction* forwardTarget = nullptr;                                  // PHI
  uint32_t vertexStream = 0, elementIndex = 0;                             // vertex fetch
  std::array<uint32_t, 2> textureWords{};                                  // texture fetch

  void UnlinkAndDestroy(const IrMemory& memory);

  uint32_t DestinationCount() const;
  uint32_t SourceCount() const;
  uint32_t OperandSourceCount() const;
  uint32_t ResultCount() const;
  bool IsScalar() const { return scalar; }
  bool IsVector() const { return vector; }
  bool IsFetch() const { return kind == IrClass::kVertexFetch || kind == IrClass::kTextureFetch; }
  bool IsExport() const { return kind == IrClass::kExport || kind == IrClass::kFogColorExport; }
  bool IsEntryMarker() const { return kind == IrClass::kEntryMarker; }
  bool IsExitMarker() const { return kind == IrClass::kExitMarker; }
  bool IsMarker() const { return IsEntryMarker() || IsExitMarker(); }
  bool IsPhi() const { return kind == IrClass::kPhi; }
  bool IsPseudo() const;
  bool IsLoadTemp() const { return kind == IrClass::kLoadTemp; }
  bool IsLoadConst() const { return kind == IrClass::kLoadConst || kind == IrClass::kLoadLiteral; }
  bool IsLoadLiteral() const { return kind == IrClass::kLoadLiteral; }
  bool HasMaskedComponent(uint32_t operand) const;
  bool HasFirstSourceLink() const { return operandLink[1] != nullptr; }
  bool PairsInSlot() const;

  int32_t GetComponent(uint32_t operand, uint32_t c) const;
  IrInstruction* GetOperandLink(uint32_t operand) const { return operandLink[operand]; }
  void SetPredicateMode(uint32_t mode) { predicateMode = mode; }
  void SetRegisterNumber(uint32_t operand, int32_t number) { registerNumber[operand] = number; }
  void SetRegisterFile(uint32_t operand, uint32_t file) { registerFile[operand] = file; }
  void BindRegister(uint32_t operand, IrRegister* reg);
  void SetIndexMode(uint32_t operand, uint32_t mode) { indexMode[operand] = mode; }
  void SetDestinationComponent(uint32_t operand, uint32_t c, uint32_t value);
  void SetSourceComponent(uint32_t operand, uint32_t c, uint32_t value);
  void SetClamp(bool flag) { clamp = flag; }
  void ToggleNegate(uint32_t operand) { negate[operand] ^= 1; }
  void ToggleAbsolute(uint32_t operand) { absolute[operand] ^= 1; }
  void SetRegisterObject(uint32_t operand, IrRegister* reg) { registerObject[operand] = reg; }
  void SetOperandLink(uint32_t operand, IrInstruction* producer);
  bool IsMarked() const { return mark; }
  void Mark() { mark = true; }
  void Unmark() { mark = false; }
  void SetLiteral(uint32_t c, float value);
  void SetCoIssued(bool flag) { coIssued = flag; }
  bool SyncBit() const { return syncBit; }
};

// The counters of one compilation that instructions and blocks are numbered from.
struct IrCounters {
  uint32_t instructionSerial = 0;
  uint32_t blockNumber = 0;
};

// Null for opcodes that only their own constructors make, and when memory runs out.
IrInstruction* CreateInstruction(const IrMemory& memory, IrCounters& counters, uint32_t opcode);
// The constructors of the classes that the factory does not make.
IrInstruction* CreateClassInstruction(const IrMemory& memory, IrCounters& counters, IrClass kind, uint32_t opcode);
IrInstruction* CreateExport(const IrMemory& memory, IrCounters& counters, IrRegister* output);
IrInstruction* CreateFogColorExport(const IrMemory& memory, IrCounters& counters, IrRegister* output);
IrInstruction* CreateRegisterZeroOne(const IrMemory& memory, IrCounters& counters, IrRegister* reg);
IrInstruction* CreateLoadConst(const IrMemory& memory, IrCounters& counters, IrRegister* reg);
IrInstruction* CreateLoadLiteral(const IrMemory& memory, IrCounters& counters);
IrInstruction* CreateLoadTemp(const IrMemory& memory, IrCounters& counters, IrRegister* reg);
IrInstruction* CreateLoadInterp(const IrMemory& memory, IrCounters& counters, IrRegister* reg);
IrInstruction* CreatePhi(const IrMemory& memory, IrCounters& counters, IrRegister* variable);
IrInstruction* CreateCompare(const IrMemory& memory, IrCounters& counters);

}  // namespace zrv::gl
