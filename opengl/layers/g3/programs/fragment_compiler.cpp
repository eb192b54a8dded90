// Translation of ARB fragment programs, instruction by instruction, into the nodes of a pixel shader.
#include "opengl/layers/g3/programs/fragment_compiler.h"

#include <algorithm>
#include <bit>

#include "opengl/layers/g3/programs/macro_ops.h"

namespace zrv::gl {

namespace {

constexpr FpSwizzle kIdentity{0, 1, 2, 3};
constexpr FpSwizzle kReplicateW{3, 3, 3, 3};
constexpr FpSwizzle kReplicateX{0, 0, 0, 0};
constexpr FpSwizzle kReplicateZ{2, 2, 2, 2};
namespace write_mask = component_mask;
// Scratch grows down from here while program temporaries grow up from 12; Fits compares their sum
// with the limit so that the two do not meet.
constexpr uint32_t kScratchTop = 27;
constexpr uint32_t kFogScratch = kG3FirstProgramTemporary;  // program temporary 0, dead when fog is applied
constexpr uint32_t kMaxNodes = kPixelTexSlots + 2;

constexpr uint32_t Constant(uint32_t n) { return kPixelConstantBit + n; }

struct Node {
  uint32_t texStart = 0, aluStart = 0;
  uint32_t texCount = 0, aluCount = 0;
};

// Constants lie at 32 and above and can reach past 63. They have no bit here, because a shift by
// 64 or more is undefined; the masks thus track only registers below 64.
uint64_t RegisterBit(uint32_t reg) { return reg < 64 ? uint64_t{1} << reg : 0; }

// Expects the plain opcode: a saturating form would fall to the default and its constants would go
// unmarked.
uint32_t DriverConstantsOf(FpOpcode plain) {
  switch (plain) {
    case FP_OP_COS:
    case FP_OP_SIN: return 1u << kG3SeriesConstant | 1u << kG3SeriesTailConstant | 1u << kG3PeriodConstant;
    case FP_OP_LIT: return 1u << kG3SeriesConstant;
    case FP_OP_SCS: return 1u << kG3SeriesConstant | 1u << kG3SeriesTailConstant;
    default: return 0;
  }
}

// Places the program in one pass. A node runs its samples first and its ALU code after them, so
// the slots `d_` and `c_` advance independently, and `written_` and `aluTouched_` decide when a
// sample must open a new node. The counters start from the member initialisers and Run does not
// reset them, so one object serves one program.
class Translator {
 public:
  Translator(const G3FragmentProgramLimits& limits, const G3FragmentTarget& target, const ParsedFragmentProgram& code,
             PixelShaderRecord& record, G3FragmentRouting& routing)
      : limits_(limits), target_(target), code_(code), record_(record), routing_(routing) {}

  bool Run(FragmentProgramNativeCounts& native) {
    SetUp();
    const size_t count = std::min(code_.instructions.size(), code_.colorOutputs.size());
    // Each instruction needs its output target. With fewer targets than instructions nothing is
    // translated, and Fits then reports failure.
    overflow_ = count < code_.instructions.size();
    for (size_t i = 0; i < count && !overflow_; ++i) {
      const FragmentProgramInstruction& instruction = code_.instructions[i];
      if (instruction.opcode == FP_OP_END) break;
      const uint32_t outputTarget = code_.colorOutputs[i];
      // Kept for the moves made after the fact, in MoveSampled and Epilogue, which have no
      // instruction of their own to take a target from.
      lastTarget_ = outputTarget;
      if (IsTextureInstruction(instruction.opcode)) {
        TranslateTexture(instruction);
      } else {
        TranslateAlu(instruction, outputTarget);
      }
    }
    if (!overflow_) Epilogue();
    // Tested after the epilogue, since the colour, depth and fog code takes ALU slots too.
    if (!Fits()) {
      NoteNeeds(native);
      return false;
    }
    G3FragmentNodes nodes;
    nodes.count = j_;
    for (uint32_t k = 0; k < j_; ++k) {
      nodes.aluCount[k] = nodes_[k].aluCount;
      nodes.texCount[k] = nodes_[k].texCount;
    }
    G3FinishFragmentProgram(target_, code_, nodes, record_, native);
    return true;
  }

 private:
  static bool IsTextureInstruction(FpOpcode opcode) { return opcode == FP_OP_KIL || SamplesTexture(opcode); }

  Node& Current() { return nodes_[j_ - 1]; }

  // Everything Register depends on, the two slots and `paramBase`, has to be settled here before
  // the first instruction is translated. The prologue comes last because it already places ALU
  // code.
  void SetUp() {
    record_.rsEmulationKind = record_.emulationKind = record_.compileStamp = 0;
    record_.resident = 0;
    record_.changed = 1;
    record_.driverConstFlags = 0;

    const FragmentProgramUsage& usage = code_.usage;
    routing_ = {};
    routing_.readsSecondaryColor = usage.readsSecondaryColor;
    const uint32_t sets = std::min(target_.texCoordSetCount, kG3CoordinateSets);
    // Fog takes the first set that the program leaves free, and the position the next one. With a
    // mask of 0b101 and both in use, sets 0 and 2 stay with the program, fog gets 1 and the
    // position 3. Without a free set the slot keeps kG3NoCoordinateSet, and Fits turns the program
    // down.
    for (uint32_t u = 0; u < sets; ++u) {
      if (usage.texCoordMask >> u & 1) {
        routing_.route[u] = kG3RouteInterpolated;
      } else if (usage.usesFog && routing_.fogSlot == kG3NoCoordinateSet) {
        routing_.route[u] = kG3RouteInterpolated;
        routing_.fogSlot = u;
      } else if (usage.readsPosition && routing_.positionSlot == kG3NoCoordinateSet) {
        routing_.route[u] = kG3RouteInterpolated;
        routing_.positionSlot = u;
      }
    }

    uint32_t rectangleUnits = 0;
    for (const FragmentProgramInstruction& instruction : code_.instructions) {
      if (instruction.opcode == FP_OP_END) break;
      const FpOpcode plain = PlainForm(instruction.opcode);
      record_.driverConstFlags |= DriverConstantsOf(plain);
      if (SamplesTexture(plain) && instruction.TextureTarget() == FpTarget::kRectangle &&
          instruction.TextureUnit() < kFpTextureUnitSlots) {
        rectangleUnits |= 1u << instruction.TextureUnit();
      }
    }
    record_.driverConstFlags |= rectangleUnits << kG3FirstRectangleFlag;
    if (usage.readsPosition)
      record_.driverConstFlags |= 1u << kG3ViewportScaleConstant | 1u << kG3ViewportOffsetConstant;
    if (code_.fogMode == GL_EXP || code_.fogMode == GL_EXP2) record_.driverConstFlags |= 1u << kG3FogConstant;
    if (code_.fogMode == GL_LINEAR) record_.driverConstFlags |= 1u << kG3FogConstant | 1u << kG3SeriesConstant;

    const uint32_t rectangles = std::popcount(rectangleUnits);
    const uint32_t low = record_.driverConstFlags & ((1u << kG3DriverConstants) - 1);
    // Parameters start right after the last driver constant in use. LIT alone sets bit 0, so they
    // start at 1; exponential fog alone sets bit 3, so they start at 4. Rectangle scales sit from
    // 6 up, packed by unit: two rectangle units put the parameters at 8, whatever the low bits
    // say.
    record_.paramBase = rectangles != 0 ? kG3FirstRectangleConstant + rectangles : std::bit_width(low);

    j_ = 1;
    nodes_[0] = {};
    if (usage.readsPosition) PositionPrologue();
  }

  // The interpolated position becomes window x, y, z and 1/w.
  void PositionPrologue() {
    const uint32_t p = kG3FirstCoordinateRegister + routing_.positionSlot;
    const uint32_t r = kMacroScratch;
    // The position is rewritten in place: (2, 4, 1, 2) gives r = 0.5, then xyz = (1, 2, 0.5) and w
    // = 0.5. The viewport's scale and offset apply to the divided values, so the MAD has to follow
    // the MUL. Later ALU code reads the window position from the same register.
    Emit({FP_OP_RCP, r, write_mask::kAll, {MacroOperand{p, false, kReplicateW}}});
    Emit({FP_OP_MUL, p, write_mask::kXyz, {MacroOperand{p}, MacroOperand{r}}});
    Emit({FP_OP_MOV, p, write_mask::kW, {MacroOperand{r}}});
    Emit({FP_OP_MAD,
          p,
          write_mask::kXyz,
          {MacroOperand{p}, MacroOperand{Constant(kG3ViewportScaleConstant)},
           MacroOperand{Constant(kG3ViewportOffsetConstant)}}});
    positionPending_ = true;
  }

  // One operation may expand to several slots; the encoder answers the next free one.
  void Emit(const MacroOp& op) { c_ = G3EncodeMacroOp(limits_, record_, op, c_); }
  // Leaves `c_` alone: the slots must have been opened by InsertSlots, with as many as the
  // operation expands to.
  void EmitAt(const MacroOp& op, uint32_t slot) { G3EncodeMacroOp(limits_, record_, op, slot); }

  // Opens room for `count` slots at `at`, moving the slots from there to c up. False when they would not fit.
  bool InsertSlots(uint32_t at, uint32_t count) {
    if (c_ + count >= limits_.nativeAluInstructions || c_ + count > kPixelAluSlots) {
      // Raising `c_` to the limit is how failure reaches Fits; callers just return without setting
      // `overflow_`.
      c_ = std::max(c_ + count, limits_.nativeAluInstructions);
      return false;
    }
    // A slot is spread over four arrays, which must move together. The ranges overlap upward,
    // hence the backward copy: opening one slot at 0 with `c_` at 3 moves slots 0-2 to 1-3. Node
    // starts are not adjusted here; that is left to the caller.
    for (auto* words : {&record_.rgbAddr, &record_.alphaAddr, &record_.rgbInst, &record_.alphaInst}) {
      std::copy_backward(words->begin() + at, words->begin() + c_, words->begin() + c_ + count);
    }
    c_ += count;
    return true;
  }

  uint32_t Register(const FragmentProgramOperand& operand) const {
    switch (operand.kind) {
      case FP_REG_TEMP: return kG3FirstProgramTemporary + operand.index;
      case FP_REG_PARAM: return Constant(record_.paramBase + operand.index);
      case FP_REG_ATTRIB: break;
      default: return kG3ColorRegister;
    }
    // An attribute index outside the table falls back to the colour register instead of reading
    // past the end.
    if (operand.index < 0 || static_cast<size_t>(operand.index) >= code_.attributes.size()) return kG3ColorRegister;
    const FragmentProgramBinding& binding = code_.attributes[operand.index];
    switch (binding.item) {
      case FP_ITEM_COLOR: return binding.index == 1 ? 1 : 0;
      case FP_ITEM_FOGCOORD: return kG3FirstCoordinateRegister + routing_.fogSlot;
      case FP_ITEM_POSITION: return kG3FirstCoordinateRegister + routing_.positionSlot;
      default: return kG3FirstCoordinateRegister + binding.index;
    }
  }

  uint32_t Destination(const FragmentProgramInstruction& instruction) const {
    if (instruction.destinationKind == FP_REG_RESULT) {
      return instruction.destinationIndex == kFpDepthResult ? kG3DepthRegister : kG3ColorRegister;
    }
    return kG3FirstProgramTemporary + instruction.destinationIndex;
  }

  bool IsPositionAttribute(const FragmentProgramOperand& operand) const {
    return operand.kind == FP_REG_ATTRIB && operand.index >= 0 &&
           static_cast<size_t>(operand.index) < code_.attributes.size() &&
           code_.attributes[operand.index].item == FP_ITEM_POSITION;
  }

  void StartNode() {
    // A node without ALU code gets a move that writes no channel, so that it does not close with
    // an ALU count of zero. Epilogue does the same for the last node.
    if (c_ == Current().aluStart) Emit({FP_OP_MOV, kG3ColorRegister, 0, {MacroOperand{kG3ColorRegister}}});
    CloseNode();
    if (j_ >= kMaxNodes) {
      overflow_ = true;
      return;
    }
    ++j_;
    Current() = {d_, c_, 0, 0};
    // Dependencies matter only within a node: earlier nodes have finished before this one samples.
    // Scratch is likewise reused from 27 in each node, so only the largest use of any node counts.
    written_ = aluTouched_ = 0;
    positionPending_ = false;
    scratchNeed_ = std::max(scratchNeed_, nodeScratch_);
    nodeScratch_ = 0;
  }

  void CloseNode() {
    Current().texCount = d_ - Current().texStart;
    Current().aluCount = c_ - Current().aluStart;
  }

  uint32_t TakeScratch() { return kScratchTop - nodeScratch_++; }

  // The coordinate of a texture instruction as a register that the texture word can name.
  uint32_t Coordinate(const FragmentProgramInstruction& instruction) {
    const FragmentProgramOperand& operand = instruction.sources[0];
    const bool kill = PlainForm(instruction.opcode) == FP_OP_KIL;
    const bool rectangle = !kill && instruction.TextureTarget() == FpTarget::kRectangle;
    const bool identity = operand.swizzle == kIdentity;
    // A plain temporary or interpolated register can be named directly. A parameter, a negation, a
    // swizzle or a rectangle's scale needs ALU code, which must run before this node's samples and
    // so goes to the end of the node before. TranslateTexture has already split the node if the
    // source was written in it, so the value there is current.
    if (operand.kind != FP_REG_PARAM && !operand.negate && identity && !rectangle) return Register(operand);

    const uint32_t p = TakeScratch();
    const bool native = identity || G3ClassifySwizzle(instruction.opcode, operand.swizzle) != 0;
    // A swizzle the hardware lacks takes four slots, and a rectangle's scale one more. With a
    // native swizzle the scale's multiply carries the swizzle too, so one slot is enough.
    const uint32_t count = native ? 1 : rectangle ? 5 : 4;
    const MacroOperand source{Register(operand), operand.negate, operand.swizzle};
    const MacroOperand scale{Constant(kG3FirstRectangleConstant + RectanglesBelow(instruction.TextureUnit()))};

    uint32_t at;
    if (j_ == 1) {
      // No earlier node: a leading node holds just this, and what was placed so far becomes the second.
      if (!InsertSlots(0, count)) return p;
      nodes_[0] = {0, 0, 0, count};
      j_ = 2;
      // StartNode is not used, because the code already placed is still the same node, only
      // renumbered; its dependency masks and pending position stay valid.
      Current() = {0, count, 0, 0};
      at = 0;
    } else {
      at = Current().aluStart;
      if (!InsertSlots(at, count)) return p;
      // The new slots belong to the preceding node, so its count grows and the current node's
      // start moves up by the same amount.
      nodes_[j_ - 2].aluCount += count;
      Current().aluStart += count;
    }
    if (!native) {
      EmitAt({FP_OP_SWZ, p, write_mask::kAll, {source}}, at);
      if (rectangle) EmitAt({FP_OP_MUL, p, write_mask::kXy, {MacroOperand{p}, scale}}, at + 4);
    } else if (rectangle) {
      EmitAt({FP_OP_MUL, p, write_mask::kAll, {source, scale}}, at);
    } else {
      EmitAt({FP_OP_MOV, p, write_mask::kAll, {source}}, at);
    }
    return p;
  }

  uint32_t RectanglesBelow(uint32_t unit) const {
    const uint32_t units = record_.driverConstFlags >> kG3FirstRectangleFlag;
    // Scales are packed in unit order: with rectangles on units 1 and 4, unit 4 has one below it
    // and uses constant 7. The clamp to 31 keeps the shift defined.
    return std::popcount(units & ((1u << std::min(unit, 31u)) - 1));
  }

  void TranslateTexture(const FragmentProgramInstruction& instruction) {
    const FpOpcode plain = PlainForm(instruction.opcode);
    const FragmentProgramOperand& coordinate = instruction.sources[0];
    const bool kill = plain == FP_OP_KIL;
    const uint32_t dest = kill ? 0 : Destination(instruction);
    if (!kill && instruction.destinationKind == FP_REG_RESULT && instruction.destinationIndex == kFpDepthResult) {
      depthWritten_ = true;
    }

    // The position is converted by the ALU code of the node that holds the prologue, which runs after that node's
    // samples; a coordinate move into a leading node leaves the prologue in the second.
    const bool positionFirst = positionPending_ && IsPositionAttribute(coordinate);
    // All samples of a node see the registers as they were when it began. After TEX R0, a TEX that
    // takes R0 as its coordinate therefore needs a new node.
    const bool coordinateWritten = coordinate.kind == FP_REG_TEMP && (written_ & RegisterBit(Register(coordinate)));
    // A write that the node's ALU code would see too early: the ALU code runs after all of the node's samples.
    const bool clobbers = !kill && (aluTouched_ & RegisterBit(dest));
    if (positionFirst || coordinateWritten || clobbers) StartNode();
    if (overflow_) return;

    // Must follow the split, since the code for the coordinate goes in front of whichever node is
    // current.
    const uint32_t source = Coordinate(instruction);
    if (d_ >= kPixelTexSlots) {
      overflow_ = true;
      return;
    }
    using namespace pixel_tex_inst;
    uint32_t& word = record_.texInst[d_];
    word &= ~kWrittenBits;
    word |= SrcAddr::Encode(source);
    if (kill) {
      word |= Opcode::Encode(Op::kKill);
      ++d_;
      return;
    }
    const Op op = plain == FP_OP_TXB ? Op::kBias : plain == FP_OP_TXP ? Op::kProjective : Op::kSample;
    const bool depth = dest == kG3DepthRegister;
    // A sample fills the whole register unsaturated. A partial write such as TEX R0.xy would
    // destroy R0.zw, so it goes through scratch and a masked move. Depth is exempt once z is
    // written, because Epilogue reads only z of that register.
    const bool direct = !Saturates(instruction.opcode) && (instruction.writeMask == write_mask::kAll ||
                                                           (depth && (instruction.writeMask & write_mask::kZ)));
    const uint32_t sampled = direct ? dest : TakeScratch();
    word |= DestAddr::Encode(sampled) | Unit::Encode(instruction.TextureUnit()) | Opcode::Encode(op);
    ++d_;
    if (direct) {
      if (dest == kG3ColorRegister) pendingColour_ = write_mask::kAll;
    } else if (!MoveSampled(instruction, dest, sampled, depth)) {
      return;
    }
    // Only temporaries are recorded, as no other written register can serve as a coordinate.
    if (instruction.destinationKind == FP_REG_TEMP) written_ |= RegisterBit(dest);
  }

  // A sample that its destination cannot take as it comes lands in scratch, and a move at the head of the node's ALU
  // code takes it on. False when the node has no room for the move.
  bool MoveSampled(const FragmentProgramInstruction& instruction, uint32_t dest, uint32_t sampled, bool depth) {
    // ALU code already in the node comes earlier in the program, yet the move may go ahead of it:
    // had that code touched the destination, TranslateTexture would have opened a new node.
    const uint32_t at = Current().aluStart;
    if (!InsertSlots(at, 1)) return false;
    const FpOpcode move = Saturates(instruction.opcode) ? SaturatingForm(FP_OP_MOV) : FP_OP_MOV;
    const uint32_t mask = depth ? write_mask::kZ : instruction.writeMask;
    EmitAt({move, dest, mask, {MacroOperand{sampled}}, lastTarget_}, at);
    // The move runs after every sample of the node, so a later sample into the same register needs a new node.
    aluTouched_ |= RegisterBit(dest);
    if (dest == kG3ColorRegister) pendingColour_ &= ~mask;
    return true;
  }

  void TranslateAlu(const FragmentProgramInstruction& instruction, uint32_t outputTarget) {
    const FpOpcode plain = PlainForm(instruction.opcode);
    const uint32_t dest = Destination(instruction);
    uint32_t mask = instruction.writeMask;
    if (dest == kG3DepthRegister) {
      depthWritten_ = true;
      if (ReplicatesScalar(plain)) mask |= write_mask::kW;  // A depth write of z also gives w.
    }

    const uint32_t operands = FpSourceCount(plain);
    MacroOp op{instruction.opcode, dest, mask, {}, outputTarget};
    uint32_t moved = 0;
    for (uint32_t n = 0; n < operands; ++n) {
      const FragmentProgramOperand& operand = instruction.sources[n];
      const uint32_t reg = Register(operand);
      if (operand.kind == FP_REG_TEMP) aluTouched_ |= RegisterBit(reg);
      op.sources[n] = {reg, operand.negate, operand.swizzle};
      const bool native = operand.swizzle == kIdentity || G3ClassifySwizzle(instruction.opcode, operand.swizzle) != 0;
      if (plain == FP_OP_SWZ || native) continue;
      // Starts again at 27 for each instruction, even where samples took the same scratch:
      // coordinates are consumed by the samples, and sampled results by moves at the head of the
      // ALU code, both before this point.
      const uint32_t scratch = kScratchTop - moved++;
      // The swizzle is copied without its sign; the negation stays on the operand that reads the
      // scratch.
      Emit({FP_OP_SWZ, scratch, write_mask::kAll, {MacroOperand{reg, false, operand.swizzle}}, outputTarget});
      op.sources[n] = {scratch, operand.negate, kIdentity};
    }
    aluTouched_ |= RegisterBit(dest);
    scratchNeed_ = std::max(scratchNeed_, moved);

    Emit(op);
    if (dest == kG3ColorRegister) pendingColour_ &= ~mask;
    if (instruction.destinationKind == FP_REG_TEMP) written_ |= RegisterBit(dest);
  }

  void Epilogue() {
    // StartNode folds in a node's scratch only when the next one opens, so the last node is
    // counted here.
    scratchNeed_ = std::max(scratchNeed_, nodeScratch_);
    const MacroOperand colour{kG3ColorRegister};
    // Copies the colour onto itself, so that channels which came straight from a sample are also
    // written by an ALU instruction with an output target.
    if (pendingColour_ != 0) Emit({FP_OP_MOV, kG3ColorRegister, pendingColour_, {colour}, lastTarget_});
    if (depthWritten_) {
      Emit({FP_OP_MOV, kG3DepthRegister, write_mask::kW, {MacroOperand{kG3DepthRegister, false, kReplicateZ}}});
    }
    ApplyFog();
    if (c_ == Current().aluStart) Emit({FP_OP_MOV, kG3ColorRegister, 0, {colour}});
    CloseNode();
  }

  // Constant 3 holds the fog colour and the factor's scale, constant 0's z the offset of linear fog.
  void ApplyFog() {
    const GLenum mode = code_.fogMode;
    if (mode != GL_EXP && mode != GL_EXP2 && mode != GL_LINEAR) return;
    const MacroOperand colour{kG3ColorRegister};
    const MacroOperand fogCoordinate{kG3FirstCoordinateRegister + routing_.fogSlot, false, kReplicateX};
    const MacroOperand scale{Constant(kG3FogConstant), false, kReplicateW};
    const MacroOperand factor{kFogScratch, false, kReplicateX};
    // The colour is clamped to 0..1 before it is blended, not after.
    Emit({SaturatingForm(FP_OP_MOV), kG3ColorRegister, write_mask::kAll, {colour}});
    if (mode == GL_LINEAR) {
      const MacroOperand offset{Constant(0), false, kReplicateZ};
      // The factor is scale * coordinate + offset, clamped: with scale -0.1 and offset 2, a
      // coordinate of 15 gives 0.5.
      Emit({SaturatingForm(FP_OP_MAD), kFogScratch, write_mask::kX, {scale, fogCoordinate, offset}});
    } else {
      Emit({FP_OP_MUL, kFogScratch, write_mask::kX, {scale, fogCoordinate}});
      if (mode == GL_EXP2) Emit({FP_OP_MUL, kFogScratch, write_mask::kX, {factor, factor}});
      // The factor is 2 to the minus product: a product of 2 gives 0.25, and with GL_EXP2, squared
      // to 4 first, 0.0625.
      Emit({SaturatingForm(FP_OP_EX2), kFogScratch, write_mask::kX, {MacroOperand{kFogScratch, true, kReplicateX}}});
    }
    // A factor of 1 keeps the program's colour and 0 gives the fog's. Alpha is left out of the
    // mask and is not fogged.
    Emit({FP_OP_LRP, kG3ColorRegister, write_mask::kXyz, {factor, colour, MacroOperand{Constant(kG3FogConstant)}}});
  }

  bool Fits() const {
    // InsertSlots reports failure through this comparison, so the two must use the same bound.
    if (overflow_ || c_ >= limits_.nativeAluInstructions) return false;
    if (j_ > limits_.nativeIndirections) return false;
    if (record_.paramBase + code_.parameters.size() > limits_.nativeParameters) return false;
    // With 16 registers, 14 temporaries fill 12-25 and leave two for scratch, 26 and 27.
    if (static_cast<uint32_t>(code_.temporaryCount) + scratchNeed_ > limits_.programTemporaries) return false;
    if (code_.usage.usesFog && routing_.fogSlot == kG3NoCoordinateSet) return false;
    if (code_.usage.readsPosition && routing_.positionSlot == kG3NoCoordinateSet) return false;
    return true;
  }

  // After an early stop the counters cover only what was reached, and InsertSlots may have raised
  // `c_` to the limit, so these figures can differ from the whole program's needs.
  void NoteNeeds(FragmentProgramNativeCounts& native) const {
    native.indirections = static_cast<int32_t>(j_);
    native.textureInstructions = static_cast<int32_t>(d_ + 1);
    native.aluInstructions = static_cast<int32_t>(c_ + 1);
    native.instructions = native.textureInstructions + native.aluInstructions;
    native.parameters = static_cast<int32_t>(record_.paramBase + code_.parameters.size());
    native.temporaries = code_.temporaryCount + static_cast<int32_t>(scratchNeed_) + 16;
    native.attributes = static_cast<int32_t>(code_.attributes.size());
    native.underNativeLimits = false;
  }

  const G3FragmentProgramLimits& limits_;
  const G3FragmentTarget& target_;
  const ParsedFragmentProgram& code_;
  PixelShaderRecord& record_;
  G3FragmentRouting& routing_;

  std::array<Node, kMaxNodes> nodes_{};
  uint32_t j_ = 1;            // nodes opened so far
  uint32_t d_ = 0;            // next texture slot
  uint32_t c_ = 0;            // next ALU slot
  uint64_t written_ = 0;      // registers written by the node's instructions
  uint64_t aluTouched_ = 0;   // registers read or written by the node's ALU instructions
  uint32_t nodeScratch_ = 0;  // coordinate and result scratch taken in this node, from 27 down
  uint32_t scratchNeed_ = 0;
  uint32_t pendingColour_ = 0;  // colour channels written only by samples
  uint32_t lastTarget_ = 0;
  bool depthWritten_ = false;
  bool positionPending_ = false;  // the current node's ALU code holds the position prologue
  bool overflow_ = false;
};

}  // namespace

bool G3TranslateFragmentProgram(const G3FragmentProgramLimits& limits, const G3FragmentTarget& target,
                                const ParsedFragmentProgram& code, PixelShaderRecord& record,
                                G3FragmentRouting& routing, FragmentProgramNativeCounts& native) {
  return Translator(limits, target, code, record, routing).Run(native);
}

}  // namespace zrv::gl
