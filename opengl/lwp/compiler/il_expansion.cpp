#include "opengl/lwp/compiler/il_expansion.h"

#include "opengl/lwp/compiler/compile_queries.h"
#include "opengl/lwp/compiler/il_modifiers.h"
#include "opengl/lwp/compiler/operand_fields.h"
#include "opengl/lwp/compiler/record_operands.h"

namespace zrv::gl {

// The sub-scripts that calls choose among, by the selector of the call.
const uint32_t* IlSubScript(uint32_t step, uint32_t selector);

namespace {

constexpr std::array<float, 4> Splat(float value) { return {value, value, value, value}; }

// Component stack entries by the order W, X, Y, Z that the push steps use.
constexpr std::array<uint32_t, 4> kPushed{3, 0, 1, 2};

constexpr bool IsStop(uint32_t step) {
  if (step == kStepStop || step > kStepLiteralZero) return true;
  if (step >= 22 && step <= 27) return true;
  return step == 41 || step == 49 || step == 50 || step == 62 || step == 74 || step == 94 || step == 95 || step == 96;
}

constexpr bool TakesArgument(uint32_t step) { return step == kStepCondition || step == kStepIf || step == kStepNew; }

// The operands an instruction is complete with: its result, then the sources it reads.
uint32_t OperandTotal(const IrInstruction& instruction) {
  if (instruction.kind == IrClass::kNop) return 0;
  return instruction.ResultCount() + instruction.OperandSourceCount();
}

// The steps of a cube sampler's fixup that follow its cube instruction, run on the face coordinates it made.
constexpr uint32_t kCubeFaceTail[] = {kStepBegin,
                                      kStepNew,
                                      RECIP,
                                      64 + 1,
                                      64 + 2,
                                      63,
                                      kStepTemporary,
                                      16,
                                      kStepTemporary,
                                      kStepNew,
                                      CNDGT_V,
                                      65,
                                      66,
                                      63,
                                      kStepTemporary,
                                      16,
                                      kStepTemporary,
                                      16,
                                      kStepTemporary,
                                      kStepNegate,
                                      16,
                                      kStepTemporary,
                                      kStepNew,
                                      MULADD_V,
                                      64,
                                      65,
                                      kStepTemporary,
                                      16,
                                      kStepTemporary,
                                      kStepTemporary,
                                      kStepLiteralHalf,
                                      kStepNew,
                                      MOV_V,
                                      kStepTemporary,
                                      63,
                                      66,
                                      65,
                                      64,
                                      kStepTemporary,
                                      kStepReturn};

class Machine {
 public:
  Machine(IrProgram& program, IlFlow& flow, const IlExpansionInput& input, int32_t& temporaries,
          const LwpStateSet* state)
      : program_(program),
        flow_(flow),
        input_(input),
        temporaries_(temporaries),
        state_(state),
        source0_(input.sources[0]) {}

  bool Run(const uint32_t* script) {
    struct Frame {
      const uint32_t* script;
      uint32_t position;
    };
    std::array<Frame, 4> calls{};
    uint32_t depth = 0;
    uint32_t position = 0;
    for (;;) {
      const uint32_t step = script[position];
      const uint32_t* callee = nullptr;
      bool stop = IsStop(step);
      if (!stop) {
        if (step == kStepReturn) {
          if (depth == 0) {
            stop = true;
          } else {
            --depth;
            script = calls[depth].script;
            position = calls[depth].position;
          }
        } else if (step == kStepIfClear || step == kStepElse) {
          const bool flag = conditionDepth_ != 0 && conditions_[conditionDepth_ - 1];
          if (step == kStepIfClear ? !flag : flag) {
            const uint32_t wanted = step == kStepIfClear ? kStepElse : kStepEndCondition;
            for (uint32_t next = position + 1; script[next] != wanted && !IsStop(script[next]);) {
              next += TakesArgument(script[next]) ? 2 : 1;
              position = next - 1;
            }
          }
        } else {
          callee = Execute(script, position);
        }
      }
      if (!ok_) return false;
      if (current_ != nullptr && operand_ == OperandTotal(*current_)) Place();
      if (!ok_) return false;
      if (stop) return true;
      if (callee != nullptr) {
        if (depth == calls.size()) return false;
        calls[depth++] = {script, position};  // the step after the call runs after the return
        script = callee;
        position = 0;
        continue;
      }
      ++position;
    }
  }

  void Discard() {
    if (current_ != nullptr) program_.memory.Delete(current_);
    current_ = nullptr;
  }

 private:
  // Executes the step at `position`, moving over its argument; a call returns the sub-script to run.
  const uint32_t* Execute(const uint32_t* script, uint32_t& position) {
    const uint32_t step = script[position];
    const uint32_t argument = TakesArgument(step) ? script[++position] : 0;
    if (OperandStep(step)) return nullptr;
    if (const uint32_t* callee = Call(step); callee != nullptr) return callee;
    InstructionStep(step, argument, position);
    return nullptr;
  }

  // The steps that fill the next operand of the current instruction; false for any other step.
  bool OperandStep(uint32_t step) {
    if (step >= kStepDestination && step < kStepDestination + 4) {
      Destination(step - kStepDestination);
    } else if (step >= kStepSource0 && step <= kStepSource2) {
      const uint32_t k = step - kStepSource0;
      Source(k / 4 == 0 ? source0_ : input_.sources[k / 4], k % 4);
    } else if (step >= kStepTemporary && step < kStepTemporary + kIlTemporaryCount) {
      Temporary(Temp(step - kStepTemporary));
    } else if (step >= kStepPushFourW && step < kStepPushFourW + 4) {
      for (uint32_t i = 0; i < 4; ++i) Push(kPushed[step - kStepPushFourW]);
    } else if (step >= kStepPushW && step < kStepPushW + 4) {
      Push(kPushed[step - kStepPushW]);
    } else {
      return false;
    }
    return true;
  }

  // The sub-script that a call step runs, chosen by the instruction word where the call depends on it.
  const uint32_t* Call(uint32_t step) const {
    const uint32_t word = input_.word;
    switch (step) {
      case kStepBorderCheck:
      case kStepCubeCheck: return IlSubScript(step, 0);
      case kStepCompare: return IlSubScript(step, IlControlLow::Get(word));
      case kStepSetOnCompare: return IlSubScript(step, IlControlLow::Get(word));
      case kStepMatrix:
      case kStepAddressLoad: return IlSubScript(step, IlControl::Get(word));
      case kStepReflect: return IlSubScript(step, IlControlBit16::Get(word));
      case kStepSeries:
      case kStepEmpty:
      case 43: return IlSubScript(step, 0);
      default: return nullptr;
    }
  }

  // The steps that start, modify or finish instructions, load literals, and open or close control flow.
  void InstructionStep(uint32_t step, uint32_t argument, uint32_t& position) {
    switch (step) {
      case kStepNew: New(argument); break;
      case kStepSkipOperand: Advance(); break;
      case kStepClamp:
        if (current_ != nullptr) current_->SetClamp(true);
        break;
      case kStepNegate: negateNext_ ^= true; break;
      case kStepLiteralZero: Literal(Splat(0.0f)); break;
      case kStepLiteralHalf: Literal(Splat(0.5f)); break;
      case kStepLiteralPi: Literal(Splat(3.1415927f)); break;
      case kStepLiteralTwoPi: Literal(Splat(6.2831855f)); break;
      case kStepLiteralInverseTwoPi: Literal(Splat(0.15915494f)); break;
      case kStepLiteralOne: Literal(Splat(1.0f)); break;
      case kStepLiteralLn10: Literal(Splat(2.3025851f)); break;
      case kStepLiteralLog2e: Literal(Splat(1.4426950f)); break;
      case kStepLiteral65535: Literal(Splat(65535.0f)); break;
      case kStepSeriesLow: Literal({1.5500992e-6f, 2.1701389e-5f, 0.0026041667f, 0.00026041668f}, true); break;
      case kStepSeriesHigh: Literal({0.020833334f, 0.125f, 1.0f, 0.5f}, true); break;
      case kStepBias:
        if (Bias()) ++position;
        break;
      case kStepCondition: Condition(argument); break;
      case kStepEndCondition:
        if (conditionDepth_ != 0) --conditionDepth_;
        break;
      case kStepLoop: Loop(); break;
      case kStepEndLoop: EndLoop(); break;
      case kStepBreak:
      case kStepContinue: Leave(step == kStepBreak); break;
      case kStepIf: If(argument == kIfInverted); break;
      case kStepElseBranch: Else(); break;
      case kStepEndIf: EndIf(); break;
      case kStepSampler:
        if (current_ != nullptr) current_->textureWords[kFetchSamplerWord] = IlControl::Get(input_.word);
        break;
      case kStepRegisterLod:
        if (current_ != nullptr) current_->textureWords[kFetchRegisterLodWord] = 1;
        break;
      case kStepBorderFixup: BorderFixup(); break;
      case kStepCubeFixup: CubeFixup(); break;
      default: break;  // steps without an effect
    }
  }

  // The sampler of a texture instruction, and what its declaration says of it.
  uint32_t Sampler() const { return IlControl::Get(input_.word); }
  uint32_t Declared() const { return Sampler() < flow_.samplers.size() ? flow_.samplers[Sampler()] : 0; }

  // A sampler that clamps to a border colour that is neither all white nor all black gets the colour blended in by
  // the fraction of the footprint that falls outside the texture; alpha is left alone.
  void BorderFixup() {
    if (state_ == nullptr) return;
    std::array<float, 4> color{};
    if (!LwpBorderWrapQuery(*state_, Sampler()) || !LwpBorderColorQuery(*state_, Sampler(), color)) return;
    auto all = [&](float v) { return color[0] == v && color[1] == v && color[2] == v; };
    if (all(1.0f) || all(0.0f)) return;
    New(GETBORDERCOLORFRACTION);
    if (!ok_) return;
    current_->textureWords[kFetchSamplerWord] = Sampler();
    Temporary(Temp(0));
    Source(source0_, 0);
    Place();
    if (!ok_) return;
    New(MULADD_V);
    if (!ok_) return;
    Push(3);
    Destination(0);
    Temporary(Temp(0));
    Literal(color);
    Destination(0);
    Place();
  }

  // A cube sampler reads the face coordinates that the cube instruction makes of source 0, scaled into 0-1.
  void CubeFixup() {
    bool cube = Declared() == 4;
    if (Declared() == 0 && state_ != nullptr) cube = LwpIsCubeTexture(*state_, Sampler());
    if (!cube) return;
    New(CUBE_V);
    if (!ok_) return;
    Temporary(Temp(0));
    Source(source0_, 0);
    Place();
    if (!ok_) return;
    source0_ = {};
    source0_.Redirect(kIlTemporary, Temp(0));
    ok_ = ok_ && Run(kCubeFaceTail);
  }

  int32_t Temp(uint32_t t) {
    if (temps_[t] == 0) temps_[t] = -temporaries_++;
    return temps_[t];
  }

  void New(uint32_t opcode) {
    if (operand_ != 0) return;
    Discard();
    current_ = CreateInstruction(program_.memory, program_.counters, opcode);
    if (current_ == nullptr) {
      ok_ = false;
      return;
    }
    // Moves and fetches read the one source they are given.
    if (current_->kind != IrClass::kNop && current_->OperandSourceCount() == 0) current_->sourceCount = 1;
    stack_.Clear();
  }

  void Push(uint32_t component) {
    if (!stack_.Push(component)) ok_ = false;
  }

  void Advance() {
    if (current_ == nullptr) return;
    ++operand_;
    negateNext_ = false;
  }

  // The operand about to be filled, with the negation asked for before it.
  bool Fill(int32_t number, uint32_t file) {
    if (current_ == nullptr || operand_ >= kOperandCount) return false;
    if (file == kFileNone) {
      ok_ = false;
      return false;
    }
    current_->SetRegisterNumber(operand_, number);
    current_->SetRegisterFile(operand_, file);
    if (negateNext_ && operand_ != 0) current_->ToggleNegate(operand_);
    return true;
  }

  void Destination(uint32_t plus) {
    const IlOperand& d = input_.destination;
    if (!Fill(d.RegisterNumber() + int32_t(plus), IlRegisterFile(d.RegisterType()))) return;
    if (operand_ == 0) {
      LwpApplyWriteMask(&stack_, &d, current_);
    } else {
      LwpApplySourceSelect(&stack_, nullptr, operand_, current_);
    }
    Advance();
  }

  void Source(const IlOperand& s, uint32_t plus) {
    if (!Fill(s.RegisterNumber() + int32_t(plus), IlRegisterFile(s.RegisterType()))) return;
    if (operand_ == 0) {
      LwpApplyWriteMask(&stack_, nullptr, current_);
    } else {
      LwpApplySourceSelect(&stack_, &s, operand_, current_);
      if (s.HasIndex()) current_->SetIndexMode(operand_, IlIndexModeOf(s.index));
    }
    Advance();
  }

  void Temporary(int32_t number) {
    if (!Fill(number, kFileR)) return;
    if (operand_ == 0) {
      LwpApplyWriteMask(&stack_, nullptr, current_);
    } else {
      LwpApplySourceSelect(&stack_, nullptr, operand_, current_);
    }
    Advance();
  }

  // A literal vector; the series constants take their components from the stack as a source does.
  void Literal(const std::array<float, 4>& values, bool selected = false) {
    if (current_ == nullptr || operand_ == 0 || operand_ >= kOperandCount) return;
    if (negateNext_) current_->ToggleNegate(operand_);
    if (!SetSourceLiteral(current_, program_, operand_, 4, values)) {
      ok_ = false;
      return;
    }
    if (selected && !stack_.Empty()) {
      const std::array<uint32_t, 4> own = current_->component[operand_];
      std::array<uint32_t, 4> choice{0, 1, 2, 3};
      for (uint32_t c = 4; c-- > 0 && !stack_.Empty();) choice[c] = stack_.Pop();
      stack_.Clear();
      for (uint32_t c = 0; c < 4; ++c) current_->component[operand_][c] = own[choice[c]];
    }
    Advance();
  }

  // Source 0 moved by -0.5, -1, +0.5 or +1 into a temporary that the next operand reads; false for no bias.
  bool Bias() {
    static constexpr std::array<float, 5> kBias{0.0f, -0.5f, -1.0f, 0.5f, 1.0f};
    const uint32_t selector = IlControlUpper::Get(input_.word);
    if (selector == 0 || selector >= kBias.size() || current_ == nullptr) return false;
    const IlOperand& s0 = input_.sources[0];
    const IrFile file = IlRegisterFile(s0.RegisterType());
    IrInstruction* add = CreateInstruction(program_.memory, program_.counters, ADD_V);
    if (add == nullptr || file == kFileNone) {
      if (add != nullptr) program_.memory.Delete(add);
      ok_ = false;
      return false;
    }
    const int32_t t = -temporaries_++;
    add->SetRegisterNumber(0, t);
    add->SetRegisterFile(0, kFileR);
    add->SetRegisterNumber(1, s0.RegisterNumber());
    add->SetRegisterFile(1, file);
    const float bias = kBias[selector];
    if (bias < 0.0f) add->ToggleNegate(2);
    if (!SetSourceLiteral(add, program_, 2, 4, Splat(bias < 0.0f ? -bias : bias))) {
      program_.memory.Delete(add);
      ok_ = false;
      return false;
    }
    if (!Append(add)) {
      ok_ = false;
      return false;
    }
    Temporary(t);
    return true;
  }

  void Condition(uint32_t word) {
    if (conditionDepth_ == conditions_.size()) {
      ok_ = false;
      return;
    }
    bool flag = true;
    if (word == 62) {
      const uint32_t sampler = IlControl::Get(input_.word);
      flag = sampler < flow_.samplers.size() && flow_.samplers[sampler] == 5;
    } else if (word != 49 && word != 50 && state_ != nullptr) {
      float value = 0.0f;
      (void)LwpStateWordQuery(*state_, word, value);
    }
    conditions_[conditionDepth_++] = flag;
  }

  // A failed recording may leave the instruction among its registers' definitions and uses, so it stays in the
  // block for the program to release.
  bool Append(IrInstruction* instruction) {
    const bool recorded = RecordOperands(program_, instruction);
    BlockAppend(flow_.block, instruction);
    return recorded;
  }

  void Place() {
    IrInstruction* instruction = current_;
    current_ = nullptr;
    operand_ = 0;
    negateNext_ = false;
    stack_.Clear();
    if (!Append(instruction)) ok_ = false;
  }

  // Puts `block` after `after` in the block list with the edge from `after`.
  bool Follow(IrBlock* after, IrBlock* block, bool edge = true) {
    if (block == nullptr) return false;
    program_.blocks.ListInsertAfter(after, block);
    return !edge || AddEdge(program_.memory, after, block);
  }
  bool NewBlockAfter(IrBlock* after) {
    IrBlock* block = CreateBlock(program_);
    if (!Follow(after, block)) return false;
    flow_.block = block;
    return true;
  }

  void Loop() {
    if (flow_.loopDepth == flow_.loops.size()) {
      ok_ = false;
      return;
    }
    IrBlock* parent = flow_.loopDepth != 0 ? flow_.loops[flow_.loopDepth - 1] : nullptr;
    IrBlock* header = CreateLoop(program_, input_.sources[0].RegisterNumber(), parent);
    if (header == nullptr) {
      ok_ = false;
      return;
    }
    // Open before anything can fail, so that its footers are released with the other open ones.
    flow_.loops[flow_.loopDepth++] = header;
    if (!Follow(flow_.block, header) || !NewBlockAfter(header)) ok_ = false;
  }

  void EndLoop() {
    if (!ClosesInnermostLoop()) return;
    IrBlock* header = flow_.loops[--flow_.loopDepth];
    IrBlock* current = flow_.block;
    const bool edge = !current->IsBreak() && !current->IsContinue();
    if (!Follow(current, header->loopFooter, edge) || !Follow(header->loopFooter, header->postLoopFooter, false) ||
        !NewBlockAfter(header->postLoopFooter)) {
      ok_ = false;
    }
  }

  void Leave(bool isBreak) {
    if (flow_.loopDepth == 0) return;
    IrBlock* header = flow_.loops[flow_.loopDepth - 1];
    IrBlock* previous = flow_.block;
    IrBlock* block =
        isBreak ? CreateBreak(program_, header->postLoopFooter) : CreateContinue(program_, header->loopFooter);
    if (!Follow(previous, block) || !AddEdge(program_.memory, block, block->target)) {
      ok_ = false;
      return;
    }
    if (isBreak) {
      previous->MarkEndsInBreak();
    } else {
      previous->MarkEndsInContinue();
    }
    flow_.block = block;
  }

  // The relations of an if header, each with its opposite: equal, not equal, less, less or equal, greater or equal,
  // greater. Codes without a defined relation stay as they are.
  static uint32_t Opposite(uint32_t relation) {
    constexpr uint32_t kOpposites[] = {1, 0, 4, 5, 2, 3};
    return relation < std::size(kOpposites) ? kOpposites[relation] : relation;
  }

  void If(bool inverted) {
    if (flow_.ifDepth == flow_.ifs.size()) {
      ok_ = false;
      return;
    }
    const IlOperand& s0 = input_.sources[0];
    const IlOperand& s1 = input_.sources[1];
    IrBlock* parent = flow_.ifDepth != 0 ? flow_.ifs[flow_.ifDepth - 1].header : nullptr;
    const uint32_t relation = IlControlLow::Get(input_.word);
    IrBlock* header =
        CreateIf(program_, inverted ? Opposite(relation) : relation, s0.RegisterNumber(),
                 IlRegisterFile(s0.RegisterType()), s1.RegisterNumber(), IlRegisterFile(s1.RegisterType()), parent);
    if (header == nullptr) {
      ok_ = false;
      return;
    }
    flow_.ifs[flow_.ifDepth++] = {header, flow_.loopDepth, false, 0};
    if (!Follow(flow_.block, header) || !RecordOperands(program_, header->condition) || !NewBlockAfter(header)) {
      ok_ = false;
      return;
    }
    header->thenStart = flow_.block;
  }

  // An if and a loop close in the order they opened; a closer with nothing of its kind open fails the program.
  bool ClosesInnermostIf() {
    if (flow_.ifDepth == 0) {
      ok_ = false;
    } else {
      const IlFlow::OpenIf& open = flow_.ifs[flow_.ifDepth - 1];
      if (open.loopDepth != flow_.loopDepth || open.jump || open.call) ok_ = false;
    }
    return ok_;
  }
  bool ClosesInnermostLoop() {
    if (flow_.loopDepth == 0 || (flow_.ifDepth != 0 && flow_.ifs[flow_.ifDepth - 1].loopDepth == flow_.loopDepth)) {
      ok_ = false;
    }
    return ok_;
  }

  void Else() {
    if (!ClosesInnermostIf()) return;
    const IlFlow::OpenIf& open = flow_.ifs[flow_.ifDepth - 1];
    IrBlock* block = CreateBlock(program_);
    if (!Follow(flow_.block, block, false) || !AddEdge(program_.memory, open.header, block)) {
      ok_ = false;
      return;
    }
    open.header->elseStart = block;
    flow_.block = block;
  }

  void EndIf() {
    if (!ClosesInnermostIf()) return;
    const IlFlow::OpenIf open = flow_.ifs[--flow_.ifDepth];
    IrBlock* footer = open.header->ifFooter;
    if (!Follow(flow_.block, footer, false)) {
      ok_ = false;
      return;
    }
    // A branch that leaves through a break or continue does not reach the footer. Its end, found along the jump's
    // edge, is the footer after the loop that is still open around the if, which nothing follows yet.
    for (IrBlock* end : {ThenEnd(open.header), ElseEnd(open.header)}) {
      if (end == nullptr || end->kind == IrBlockKind::kPostLoopFooter) continue;
      if (!AddEdge(program_.memory, end, footer)) {
        ok_ = false;
        return;
      }
    }
    if (!NewBlockAfter(footer)) ok_ = false;
  }

  IrProgram& program_;
  IlFlow& flow_;
  const IlExpansionInput& input_;
  int32_t& temporaries_;
  const LwpStateSet* state_;
  IlOperand source0_;  // the cube fix-up redirects it to its temporary
  bool ok_ = true;
  IrInstruction* current_ = nullptr;
  uint32_t operand_ = 0;
  bool negateNext_ = false;
  IlComponentStack stack_;
  std::array<int32_t, kIlTemporaryCount> temps_{};
  std::array<bool, 8> conditions_{};
  uint32_t conditionDepth_ = 0;
};

}  // namespace

namespace {

// The consecutive registers that an operand names: a matrix's rows, a determinant's four, a transpose's four each way.
uint32_t RowsOf(uint32_t word, int32_t operand) {
  constexpr std::array<uint32_t, 5> kMatrixRows{4, 3, 4, 3, 2};  // by IlMatrixShape
  switch (IlOpcodeOf(word)) {
    case 22: return operand == 0 ? 4 : 1;
    case IL_MATRIX:
      return operand == 1 && IlControl::Get(word) < kMatrixRows.size() ? kMatrixRows[IlControl::Get(word)] : 1;
    case 86: return operand <= 0 ? 4 : 1;
    default: return 1;
  }
}

// Scripts may write their destination before they have read all of a source (an interpolation, the partial
// exponent and logarithm, the matrix products, the transpose): a source whose registers meet the destination's is read
// from a copy of all its rows, made before the script runs into consecutive temporaries of its own.
bool CopyAliasedSources(IrProgram& program, IlFlow& flow, IlExpansionInput& input, int32_t& temporaries) {
  const IlOpcodeInfo& info = OpcodeInfo(input.word);
  const IlOperand& d = input.destination;
  const IrFile file = IlRegisterFile(d.RegisterType());
  if (info.destinations == 0 || file == kFileNone || d.HasIndex()) return true;
  const int32_t written = d.RegisterNumber();
  const int32_t writtenEnd = written + int32_t(RowsOf(input.word, -1));
  for (uint32_t k = 0; k < info.sources && k < input.sources.size(); ++k) {
    IlOperand& source = input.sources[k];
    const int32_t read = source.RegisterNumber();
    const int32_t rows = int32_t(RowsOf(input.word, int32_t(k)));
    if (IlRegisterFile(source.RegisterType()) != file || source.HasIndex() || read + rows <= written ||
        writtenEnd <= read) {
      continue;
    }
    // Internal temporaries count down from -1; the copy's rows count up from its first.
    const int32_t first = -(temporaries + rows - 1);
    temporaries += rows;
    for (int32_t row = 0; row < rows; ++row) {
      IrInstruction* copy = CreateInstruction(program.memory, program.counters, MOV_V);
      if (copy == nullptr) return false;
      copy->SetRegisterNumber(0, first + row);
      copy->SetRegisterFile(0, kFileR);
      copy->SetRegisterNumber(1, read + row);
      copy->SetRegisterFile(1, file);
      const bool recorded = RecordOperands(program, copy);
      BlockAppend(flow.block, copy);
      if (!recorded) return false;
    }
    source.Redirect(kIlTemporary, first);
  }
  return true;
}

bool RunScript(IrProgram& program, IlFlow& flow, const IlExpansionInput& input, int32_t& temporaries,
               const LwpStateSet* state, const uint32_t* script) {
  Machine machine(program, flow, input, temporaries, state);
  const bool ok = machine.Run(script);
  machine.Discard();
  return ok;
}

// A conditional jump or call is taken where source 0 stands to 0 in the relation of its control field, as the
// operands of an if stand to each other. What a jump skips runs in the then-branch of the opposite relation, closed by
// its target, which must follow in the same block of the program, as an unconditional jump's does; a call's
// subroutine runs in the then-branch of the same relation, closed by its return.
bool OpenConditional(IrProgram& program, IlFlow& flow, const IlExpansionInput& given, int32_t& temporaries,
                     const LwpStateSet* state, IlOpcode opener) {
  IlExpansionInput input = given;
  const int32_t zero = -temporaries++;
  IrInstruction* load = CreateInstruction(program.memory, program.counters, MOV_V);
  if (load == nullptr) return false;
  load->SetRegisterNumber(0, zero);
  load->SetRegisterFile(0, kFileR);
  if (!SetSourceLiteral(load, program, 1, 4, {0.0f, 0.0f, 0.0f, 0.0f})) {
    program.memory.Delete(load);
    return false;
  }
  const bool recorded = RecordOperands(program, load);
  BlockAppend(flow.block, load);
  if (!recorded) return false;
  input.sources[1] = {};
  input.sources[1].Redirect(kIlTemporary, zero);
  input.word = IlOpcodeWord(opener, IlControl::Get(given.word));
  const uint32_t depth = flow.ifDepth;
  if (!RunScript(program, flow, input, temporaries, state, IlExpansionScript(opener))) return false;
  if (flow.ifDepth != depth + 1) return false;
  flow.ifs[depth].jump = opener == IL_IF_NOT;
  flow.ifs[depth].call = opener == IL_IF;
  flow.ifs[depth].label = given.label;
  return true;
}

bool CloseIf(IrProgram& program, IlFlow& flow, const IlExpansionInput& given, int32_t& temporaries,
             const LwpStateSet* state) {
  IlFlow::OpenIf& open = flow.ifs[flow.ifDepth - 1];
  open.jump = false;
  open.call = false;
  IlExpansionInput input = given;
  input.word = IlOpcodeWord(IlOpcode(33));
  return RunScript(program, flow, input, temporaries, state, IlExpansionScript(33));
}

// A target closes the conditional jump of its label when that is the innermost open block; any other target is one
// that an unconditional jump has already been taken to, or one that nothing jumps to.
bool CloseJump(IrProgram& program, IlFlow& flow, const IlExpansionInput& given, int32_t& temporaries,
               const LwpStateSet* state) {
  if (flow.ifDepth == 0) return true;
  IlFlow::OpenIf& open = flow.ifs[flow.ifDepth - 1];
  if (!open.jump || open.label != given.label) return true;
  return CloseIf(program, flow, given, temporaries, state);
}

}  // namespace

bool LwpExpandInstruction(IrProgram& program, IlFlow& flow, const IlExpansionInput& given, int32_t& temporaries,
                          const LwpStateSet* state) {
  if (IlOpcodeOf(given.word) == IL_JUMP_IF) return OpenConditional(program, flow, given, temporaries, state, IL_IF_NOT);
  if (IlOpcodeOf(given.word) == IL_CALL_IF) return OpenConditional(program, flow, given, temporaries, state, IL_IF);
  if (IlOpcodeOf(given.word) == IL_TARGET) return CloseJump(program, flow, given, temporaries, state);
  const uint32_t* script = IlExpansionScript(IlOpcodeOf(given.word));
  if (script == nullptr) return true;
  IlExpansionInput input = given;
  if (!CopyAliasedSources(program, flow, input, temporaries)) return false;
  return RunScript(program, flow, input, temporaries, state, script);
}

bool LwpCloseConditionalCall(IrProgram& program, IlFlow& flow, int32_t& temporaries, const LwpStateSet* state) {
  if (flow.ifDepth == 0 || !flow.ifs[flow.ifDepth - 1].call) return false;
  if (flow.ifs[flow.ifDepth - 1].loopDepth != flow.loopDepth) return false;
  return CloseIf(program, flow, IlExpansionInput{}, temporaries, state);
}

void LwpReleaseOpenFlow(IrProgram& program, IlFlow& flow) {
  for (; flow.ifDepth != 0; --flow.ifDepth) {
    IrBlock* header = flow.ifs[flow.ifDepth - 1].header;
    DestroyBlock(program.memory, header->ifFooter);
    header->ifFooter = nullptr;
  }
  for (; flow.loopDepth != 0; --flow.loopDepth) {
    IrBlock* header = flow.loops[flow.loopDepth - 1];
    DestroyBlock(program.memory, header->loopFooter);
    DestroyBlock(program.memory, header->postLoopFooter);
    header->loopFooter = header->postLoopFooter = nullptr;
  }
}

}  // namespace zrv::gl
