/*
 * Turns operand modifiers into short runs of instructions around the one being translated, working
 * in compiler temporaries. For a source, one Lowering object passes through the steps in a fixed
 * order: a step reads the current register, writes a temporary and calls Finish, so the next step
 * reads that result. For a destination the operand is pointed at a temporary first, and the
 * appended instructions carry the result on to the named register. Constants go through
 * SetSourceLiteral, which searches the existing literal registers before making one. After the
 * first failure Emit returns null and no further instructions are added.
 */
#include "opengl/lwp/compiler/il_modifiers.h"

namespace zrv::gl {
namespace {

constexpr std::array<float, 4> Splat(float value) { return {value, value, value, value}; }

// The source select that an IL selector reads: x, y, z, w, the constants, and y and x again.
constexpr std::array<uint32_t, 8> kSelectOf{0, 1, 2, 3, kSelectZero, kSelectOne, 1, 0};

// Builds the instructions of one operand. `current` is the register the operand reads at the moment: its own until
// a step redirects it to that step's temporary.
class Lowering {
 public:
  Lowering(IrProgram& program, IrList<IrInstruction>& list, IlOperand& operand, int32_t& temporaries)
      : program_(program), list_(list), operand_(operand), temporaries_(temporaries) {}

  // Stays false once cleared: Literal, the one place that could set it back, assigns to it only
  // while it is true.
  bool ok = true;

  // The counter must start at 1 or more. At 5 this returns -5 and leaves 6; a result of 0 would
  // look to LowerDestinationModifiers like a temporary not yet taken.
  int32_t NewTemporary() { return -temporaries_++; }
  bool Redirected() const { return redirected_; }
  int32_t Current() const { return current_; }

  // An instruction of `opcode` writing the components of `writes` of temporary `t`, appended to the list.
  IrInstruction* Emit(uint32_t opcode, int32_t t, uint32_t sources, std::array<bool, 4> writes = {1, 1, 1, 1}) {
    // Callers test for null before touching the instruction. What was appended before the failure
    // stays in the list.
    if (!ok) return nullptr;
    IrInstruction* instruction = CreateInstruction(program_.memory, program_.counters, opcode);
    if (instruction == nullptr) {
      ok = false;
      return nullptr;
    }
    instruction->SetRegisterNumber(0, t);
    instruction->SetRegisterFile(0, kFileR);
    for (uint32_t c = 0; c < 4; ++c) instruction->SetDestinationComponent(0, c, writes[c] ? kWritten : kMasked);
    instruction->sourceCount = sources;
    list_.ListAppend(instruction);
    return instruction;
  }

  // Source `s` reads the current register: the operand's own with its selects (or `selects` when given), a
  // temporary unswizzled.
  void Read(IrInstruction* instruction, uint32_t s, const std::array<uint32_t, 4>* selects = nullptr) {
    if (instruction == nullptr) return;
    // Earlier steps have already applied the selects, so `selects` is ignored here; LowerDivide,
    // which needs one component of the temporary, sets it itself.
    if (redirected_) {
      instruction->SetRegisterNumber(s, current_);
      instruction->SetRegisterFile(s, kFileR);
      for (uint32_t c = 0; c < 4; ++c) instruction->component[s][c] = c;
      return;
    }
    const IrFile file = IlRegisterFile(operand_.RegisterType());
    if (file == kFileNone) ok = false;
    instruction->SetRegisterNumber(s, operand_.RegisterNumber());
    instruction->SetRegisterFile(s, file);
    for (uint32_t c = 0; c < 4; ++c) {
      instruction->component[s][c] = selects != nullptr ? (*selects)[c] : kSelectOf[operand_.Select(c)];
    }
    if (operand_.HasIndex()) instruction->SetIndexMode(s, IlIndexModeOf(operand_.index));
    readOwn_ = true;
  }
  void ReadTemporary(IrInstruction* instruction, uint32_t s, int32_t t) {
    if (instruction == nullptr) return;
    instruction->SetRegisterNumber(s, t);
    instruction->SetRegisterFile(s, kFileR);
    for (uint32_t c = 0; c < 4; ++c) instruction->component[s][c] = c;
  }
  void Literal(IrInstruction* instruction, uint32_t s, float value) {
    // The value fills all four components, so a literal register holding it in any one component
    // will do; the selects then repeat that component.
    if (instruction != nullptr && ok) ok = SetSourceLiteral(instruction, program_, s, 4, Splat(value));
  }

  // A step done: its temporary is what the operand reads from now on, and the selects it read are spent.
  void Finish(int32_t t) {
    // Left in place, a swizzle such as yxzw would be applied again when the temporary is read,
    // swapping x and y back.
    if (readOwn_) operand_.ResetSelects();
    readOwn_ = false;
    redirected_ = true;
    current_ = t;
  }
  // The temporary of an earlier step, or a new one.
  int32_t SameOrNewTemporary() { return redirected_ ? current_ : NewTemporary(); }

 private:
  IrProgram& program_;
  IrList<IrInstruction>& list_;
  IlOperand& operand_;
  int32_t& temporaries_;
  bool redirected_ = false;
  bool readOwn_ = false;
  // Meaningful only while redirected_ is true.
  int32_t current_ = 0;
};

std::array<bool, 4> Components(auto test) {
  std::array<bool, 4> chosen{};
  for (uint32_t c = 0; c < 4; ++c) chosen[c] = test(c);
  return chosen;
}
bool Any(const std::array<bool, 4>& chosen) { return chosen[0] || chosen[1] || chosen[2] || chosen[3]; }

// Selects of the constants 0 and 1 become writes of those literals over a copy of the selected components.
void LowerConstantSelects(Lowering& lower, const IlOperand& operand) {
  const auto zeros = Components([&](uint32_t c) { return operand.Select(c) == kIlSelectZero; });
  const auto ones = Components([&](uint32_t c) { return operand.Select(c) == kIlSelectOne; });
  if (!Any(zeros) && !Any(ones)) return;
  const int32_t t = lower.NewTemporary();
  std::array<uint32_t, 4> selects{};
  // A forced component just reads itself, since the literal moves below overwrite it. Selects of
  // y, 0, 1, w copy y, y, z, w, then set the second component to 0 and the third to 1.
  for (uint32_t c = 0; c < 4; ++c) selects[c] = zeros[c] || ones[c] ? c : kSelectOf[operand.Select(c)];
  lower.Read(lower.Emit(MOV_V, t, 1), 1, &selects);
  if (Any(zeros)) lower.Literal(lower.Emit(MOV_V, t, 1, zeros), 1, 0.0f);
  if (Any(ones)) lower.Literal(lower.Emit(MOV_V, t, 1, ones), 1, 1.0f);
  lower.Finish(t);
}

// 1 - x.
void LowerComplement(Lowering& lower) {
  // An earlier step's temporary can be overwritten in place, because this single instruction reads
  // it before writing. For x = 0.25 the sum is -0.25 + 1 = 0.75.
  const int32_t t = lower.SameOrNewTemporary();
  IrInstruction* add = lower.Emit(ADD_V, t, 2);
  lower.Read(add, 1);
  if (add != nullptr) add->ToggleNegate(1);
  lower.Literal(add, 2, 1.0f);
  lower.Finish(t);
}

// x - 0.5.
void LowerBias(Lowering& lower) {
  const int32_t t = lower.SameOrNewTemporary();
  IrInstruction* add = lower.Emit(ADD_V, t, 2);
  lower.Read(add, 1);
  lower.Literal(add, 2, 0.5f);
  // The sign sits on the source, so the literal stays 0.5 and can share a register with other uses
  // of that value.
  if (add != nullptr) add->ToggleNegate(2);
  lower.Finish(t);
}

// 2x.
void LowerDouble(Lowering& lower) {
  const int32_t t = lower.SameOrNewTemporary();
  IrInstruction* mul = lower.Emit(MUL_V, t, 2);
  lower.Read(mul, 1);
  lower.Literal(mul, 2, 2.0f);
  lower.Finish(t);
}

// Above 0 gives 1, then below 0 gives -1; 0 stays.
void LowerSign(Lowering& lower) {
  const int32_t t = lower.NewTemporary();
  IrInstruction* positive = lower.Emit(CNDGT_V, t, 3);
  lower.Read(positive, 1);
  lower.Literal(positive, 2, 1.0f);
  lower.Read(positive, 3);
  // An input of -3 passes the first instruction unchanged and becomes -1 here; 0.2 has already
  // become 1 and is kept; 0 passes through both.
  IrInstruction* negative = lower.Emit(CNDGE_V, t, 3);
  lower.ReadTemporary(negative, 1, t);
  lower.ReadTemporary(negative, 2, t);
  lower.Literal(negative, 3, 1.0f);
  if (negative != nullptr) negative->ToggleNegate(3);
  lower.Finish(t);
}

// Every component divided by component `by`: a reciprocal of it, then a multiply.
void LowerDivide(Lowering& lower, uint32_t by) {
  // Has to be a fresh temporary: the reciprocal is written before the multiply reads the dividend,
  // which would be lost if both shared a register. Dividing (2, 4, 6, 2) by w puts 0.5 in every
  // component and then gives (1, 2, 3, 1).
  const int32_t t = lower.NewTemporary();
  const std::array<uint32_t, 4> divisor{by, by, by, by};
  IrInstruction* recip = lower.Emit(RECIP, t, 1);
  if (lower.Redirected()) {
    lower.ReadTemporary(recip, 1, lower.Current());
    if (recip != nullptr) recip->component[1] = divisor;
  } else {
    lower.Read(recip, 1, &divisor);
  }
  IrInstruction* mul = lower.Emit(MUL_V, t, 2);
  lower.Read(mul, 1);
  lower.ReadTemporary(mul, 2, t);
  lower.Finish(t);
}

// Negation of some components only: a copy, then a negated move of those components. The absolute value, taken
// before the negation, moves onto both instructions.
void LowerPartialNegate(Lowering& lower, IlOperand& operand) {
  const int32_t t = lower.SameOrNewTemporary();
  const auto negated = Components([&](uint32_t c) { return operand.Negates(c); });
  IrInstruction* copy = lower.Emit(MOV_V, t, 1);
  lower.Read(copy, 1);
  // With x and z negated, (1, 2, 3, 4) is first copied whole, then only x and z are rewritten,
  // giving (-1, 2, -3, 4).
  IrInstruction* negate = lower.Emit(MOV_V, t, 1, negated);
  lower.Read(negate, 1);
  if (negate != nullptr) negate->ToggleNegate(1);
  if (operand.TakesAbsolute()) {
    if (copy != nullptr) copy->ToggleAbsolute(1);
    if (negate != nullptr) negate->ToggleAbsolute(1);
  }
  // Left on the operand, the negate flags would flip components again when the temporary is read,
  // and the absolute value would erase the signs just set.
  operand.ClearNegates();
  operand.ClearAbsolute();
  lower.Finish(t);
}

// A constant's absolute value is a flag of the slot's first constant, which the scalar half cannot claim for
// itself: the vector half paired with it owns that flag. A scalar operation reads the magnitude from a copy.
bool ScalarNeedsAbsoluteCopy(const Lowering& lower, const IlOperand& operand, bool scalarReader) {
  // Once redirected, the operand reads a temporary in file R, and the constant's flag no longer
  // matters.
  return scalarReader && !lower.Redirected() && operand.TakesAbsolute() &&
         IlRegisterFile(operand.RegisterType()) == kFileC;
}
void LowerAbsoluteCopy(Lowering& lower, IlOperand& operand) {
  const int32_t t = lower.NewTemporary();
  IrInstruction* copy = lower.Emit(MOV_V, t, 1);
  lower.Read(copy, 1);
  if (copy != nullptr) copy->ToggleAbsolute(1);
  // A whole negation stays on the operand and applies to the copied magnitude, giving -|c|.
  operand.ClearAbsolute();
  lower.Finish(t);
}

}  // namespace

bool LowerSourceModifiers(IrProgram& program, IrList<IrInstruction>& before, IlOperand& operand, int32_t& temporaries,
                          bool scalarReader) {
  Lowering lower(program, before, operand, temporaries);
  LowerConstantSelects(lower, operand);
  if (operand.Complements()) LowerComplement(lower);
  if (operand.Biases()) LowerBias(lower);
  if (operand.Doubles()) LowerDouble(lower);
  if (operand.TakesSign()) LowerSign(lower);
  if (const uint32_t by = operand.DivideComponent(); by != 0) LowerDivide(lower, by);
  if (operand.NegatesAny() && !operand.NegatesAll()) LowerPartialNegate(lower, operand);
  if (ScalarNeedsAbsoluteCopy(lower, operand, scalarReader)) LowerAbsoluteCopy(lower, operand);
  // The operand is renamed only after the last step, because Read needs its original number and
  // type until the first Finish.
  if (lower.Redirected()) operand.Redirect(kIlTemporary, lower.Current());
  return lower.ok;
}

bool LowerDestinationModifiers(IrProgram& program, IrList<IrInstruction>& after, IlOperand& operand,
                               int32_t& temporaries) {
  Lowering lower(program, after, operand, temporaries);
  // Saved before temporary() renames the operand, as the finishing instruction must still write
  // this register.
  const int32_t number = operand.RegisterNumber();
  const uint32_t type = operand.RegisterType();
  const auto zeros = Components([&](uint32_t c) { return operand.WriteMode(c) == kIlWriteZero; });
  const auto ones = Components([&](uint32_t c) { return operand.WriteMode(c) == kIlWriteOne; });
  IrInstruction* finishing = nullptr;
  int32_t b = 0;
  // Takes the temporary on first use only. A destination without a scale or forced components
  // therefore keeps its register, mask and clamp, and nothing is appended.
  auto temporary = [&] {
    if (b == 0) {
      b = lower.NewTemporary();
      operand.Redirect(kIlTemporary, b);
    }
    return b;
  };

  if (const float factor = operand.Scale(); factor != 1.0f) {
    finishing = lower.Emit(MUL_V, temporary(), 2);
    lower.ReadTemporary(finishing, 1, b);
    lower.Literal(finishing, 2, factor);
  }
  if (Any(zeros)) {
    finishing = lower.Emit(MOV_V, temporary(), 1, zeros);
    lower.Literal(finishing, 1, 0.0f);
  }
  if (Any(ones)) {
    finishing = lower.Emit(MOV_V, temporary(), 1, ones);
    lower.Literal(finishing, 1, 1.0f);
  }
  // The forced moves write only some components, so neither can be the final write. A scale alone
  // can: its multiply is retargeted below. A scale of 2 with write modes written, 0, 1, skipped
  // gives b * 2, b.y = 0, b.z = 1 and then a move of x, y and z.
  if (Any(zeros) || Any(ones)) {
    finishing = lower.Emit(MOV_V, b, 1);
    lower.ReadTemporary(finishing, 1, b);
  }
  if (finishing != nullptr && lower.ok) {
    const IrFile file = IlRegisterFile(type);
    if (file == kFileNone) return false;
    finishing->SetRegisterNumber(0, number);
    finishing->SetRegisterFile(0, file);
    // The clamp belongs on the last write: applied before the scale, it would let a doubled value
    // leave the range again.
    if (operand.Clamps()) finishing->SetClamp(true);
    for (uint32_t c = 0; c < 4; ++c) {
      finishing->SetDestinationComponent(0, c, operand.WriteMode(c) != kIlSkip ? kWritten : kMasked);
    }
    operand.ClearClamp();
    operand.WriteAll();
  }
  return lower.ok;
}

bool SetSourceLiteral(IrInstruction* instruction, IrProgram& program, uint32_t operand, uint32_t count,
                      const std::array<float, 4>& values) {
  IrRegister* literal = FindOrCreateLiteral(program, count, values);
  if (literal == nullptr) return false;
  // Selects are collected before anything is bound, so the early return below leaves the source
  // unchanged. Four times 1.0 against a register holding 0.5, 1, 2, 4 selects component 1 four
  // times.
  std::array<uint32_t, 4> select{};
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t j = 0;
    while (j < 4 && !(literal->literalPresent[j] && literal->literalValue[j] == values[i])) ++j;
    // Happens for a NaN, which compares unequal even to its own copy in the register.
    if (j == 4) return true;
    select[i] = j;
  }
  instruction->BindRegister(operand, literal);
  for (uint32_t i = 0; i < count; ++i) instruction->component[operand][i] = select[i];
  return true;
}

IrRegister* FindOrCreateLiteral(IrProgram& program, uint32_t count, const std::array<float, 4>& values) {
  const IrMemory& memory = program.memory;
  IrArray<IrRegister*> preloaded;
  if (!program.registers.CollectPreloaded(memory, preloaded)) {
    preloaded.Release(memory);
    return nullptr;
  }
  IrRegister* found = nullptr;
  for (IrRegister* reg : preloaded) {
    bool holds = true;
    for (uint32_t i = 0; i < count && holds; ++i) {
      holds = false;
      // A value may sit in any component, since SetSourceLiteral picks it by select: a register
      // holding (1, 2, 3, 4) also serves a request for (4, 4, 1, 1).
      for (uint32_t c = 0; c < 4; ++c) holds = holds || (reg->literalPresent[c] && reg->literalValue[c] == values[i]);
    }
    if (holds) {
      found = reg;
      break;
    }
  }
  preloaded.Release(memory);
  if (found != nullptr) return found;

  const int32_t number = program.registers.NextLiteralNumber();
  if (number < 0) return nullptr;
  IrInstruction* load = CreateLoadLiteral(memory, program.counters);
  if (load == nullptr) return nullptr;
  IrRegister* literal = program.registers.FindOrCreateRegister(memory, kFileK, number, program.interpolators);
  if (literal == nullptr || !AddDefinition(memory, literal, load)) {
    // No block holds the load yet, so it is deleted here.
    memory.Delete(load);
    return nullptr;
  }
  load->SetRegisterNumber(0, number);
  load->SetRegisterFile(0, kFileK);
  for (uint32_t i = 0; i < count; ++i) {
    load->SetLiteral(i, values[i]);
    // The search above compares these register-side copies, so later requests can find the values
    // only if they are recorded here too.
    literal->SetLiteralComponent(i, values[i]);
  }
  load->Mark();
  load->SetRegisterObject(0, literal);
  // Comes after the failure checks, so the entry block receives only a load that is fully set up.
  program.entry->AppendEntryInstruction(load);
  return literal;
}

}  // namespace zrv::gl
