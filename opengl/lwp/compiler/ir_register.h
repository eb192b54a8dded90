// The registers of one compilation: one object for every register that a program names or the compiler makes up, with
// the instructions that define and use it, and the table that finds a register by file and number.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/compiler/interpolator_map.h"
#include "opengl/lwp/compiler/ir_instruction.h"
#include "opengl/lwp/compiler/ir_memory.h"
#include "opengl/lwp/compiler/ir_opcode.h"

namespace zrv::gl {

struct IrProgram;

// The temporaries index per-block flag tables of this size; number 0 is never given.
inline constexpr uint32_t kMaxTemporaries = 512;
// The literal vectors that a program pair shares, the vertex program from 1 up and the pixel program from 31 down.
inline constexpr int32_t kLiteralBankSize = 32;

enum class IrRegisterClass : uint8_t {
  kConstant,        // C, B, I, F
  kLiteral,         // K
  kTemporary,       // R, V
  kOutput,          // EF, EZ, EM
  kPositionOutput,  // EP, ES
  kColorOutput,     // EC
  kInterpolated,    // INT, TEX, CL0, CL1, FOG, SNT
  kAddress,         // A
  kPvi,             // PVI
  kPsc,             // PSC
};

// One definition on a register's rename stack.
struct RenameCell {
  IrInstruction* definition;
  IrBlock* tag;
  RenameCell* next;
};

struct IrRegister {
  IrRegisterClass kind;
  int32_t hardwareNumber = -1;
  int32_t registerNumber;  // compiler temporaries are negative
  uint32_t serial;
  int32_t previousHardwareNumber = -1;
  bool loaded = false;           // a load-const or load-temp is bound to it
  bool fixedDefinition = false;  // a load-zero-one or a vertex fetch defines it
  IrFile file;
  IrArray<IrInstruction*> uses;
  IrArray<IrInstruction*> definitions;
  RenameCell* renameStack = nullptr;
  std::array<uint8_t, 4> literalPresent{};
  std::array<float, 4> literalValue{};
  int32_t copyNumber = -1;                     // temporaries: the temporary number; interpolated: the slot
  IrRegister* copyRegister = nullptr;          // outputs and interpolated: the temporary that stands for it
  IrInstruction* exportInstruction = nullptr;  // colour output

  uint32_t UseCount() const { return uses.count; }
  uint32_t DefinitionCount() const { return definitions.count; }

  void Destroy(const IrMemory& memory);
  void Renumber(int32_t& counter);
  bool IsInterpolated() const { return kind == IrRegisterClass::kInterpolated; }
  bool IsPreloaded() const;
  bool IsLiteral() const { return kind == IrRegisterClass::kLiteral; }
  bool IsTemporary() const { return kind == IrRegisterClass::kTemporary; }
  bool IsPviOrPsc() const { return kind == IrRegisterClass::kPvi || kind == IrRegisterClass::kPsc; }
  bool IsOutput() const;
  int32_t CopyNumber() const { return IsTemporary() ? copyNumber : -1; }
  // Decides the register that a new writer of this one writes: outputs and interpolated registers are written through
  // a temporary that an export at the end of the program sends on. Null when memory runs out.
  IrRegister* RouteWrite(IrInstruction* writer, IrProgram& program);
  IrRegister* RouteFurtherWrite(IrInstruction* writer, IrProgram& program);
  // Interpolated registers: the load that feeds the register at entry. False when memory runs out.
  [[nodiscard]] bool CreateEntryLoad(IrProgram& program);
  void SetLoadDestination(IrInstruction* instruction) const;
  void SetLiteralComponent(uint32_t c, float value);
  bool SuppliesComponent(uint32_t c) const;
};

// Appends unless an entry with the same node serial is there; false only when memory runs out.
[[nodiscard]] bool AddDefinition(const IrMemory& memory, IrRegister* reg, IrInstruction* instruction);
[[nodiscard]] bool AddUse(const IrMemory& memory, IrRegister* reg, IrInstruction* instruction);
void ReplaceUse(IrRegister* reg, IrInstruction* old, IrInstruction* replacement);

// The numbers that registers are given, counted afresh for every compilation.
struct IrRegisterCounters {
  uint32_t registerSerial = 0;
  int32_t temporary = 1;
  int32_t compilerTemporary = -100;
  uint32_t interpolants = 0;
  uint32_t positionExports = 0;
  int32_t outputMemory = 0;  // EM numbering
};

struct IrRegisterTable {
  bool vertex = true;
  int32_t literalCounter = 0;
  IrArray<IrRegister*> registers;
  IrRegisterCounters counters;

  void InitRegisterTable(bool vertexProgram);
  // Null for files that have no register (EI and none), past the limits of temporaries or interpolator slots, and
  // when memory runs out.
  IrRegister* FindOrCreateRegister(const IrMemory& memory, IrFile file, int32_t number, InterpolatorMap& map);
  IrRegister* CreateRegister(const IrMemory& memory, IrFile file, int32_t number, InterpolatorMap& map);
  IrRegister* Find(IrFile file, int32_t number, uint32_t* position = nullptr) const;
  [[nodiscard]] bool CollectPreloaded(const IrMemory& memory, IrArray<IrRegister*>& into) const;
  // The next literal vector of this program, or -1 when the bank has none left.
  int32_t NextLiteralNumber();
  void DestroyRegisters(const IrMemory& memory);
  void ReleaseTable(const IrMemory& memory) { registers.Release(memory); }
};

}  // namespace zrv::gl
