// The expansions of the recorded operations into native ones.
#include <cstring>

#include "opengl/layers/g2/programs/vertex_engine/source_words.h"
#include "opengl/layers/g2/programs/vertex_engine/translate.h"

namespace zrv::gl {
namespace {

// Lane orders of the cross product.
constexpr std::array<uint32_t, 4> kZxy0{2, 0, 1, kVeSelectZero};
constexpr std::array<uint32_t, 4> kYzx0{1, 2, 0, kVeSelectZero};
// The orders ending in one serve the second step of the cross product, those ending in zero the
// first. Lane w of the result is then 1 * 1 - 0 * 0 = 1.0.
constexpr std::array<uint32_t, 4> kYzx1{1, 2, 0, kVeSelectOne};
constexpr std::array<uint32_t, 4> kZxy1{2, 0, 1, kVeSelectOne};

// The instructions of one expansion, written from the program's current length on.
class Expansion {
 public:
  Expansion(G2Translation& t, const VsRecordedInstruction& in) : t_(t), in_(in) {}

  // Makes room for n instructions; past the engine's limit the shader is left to the interpreter.
  bool Reserve(uint32_t n) {
    // The limit only rules out the engine: translation goes on, since the interpreter still needs
    // the whole program. False means that memory ran out.
    G2CompiledVertexShader& compiled = t_.compiled;
    const uint32_t needed = compiled.instructionCount + n;
    if (needed > kG2NativeLimit) t_.shader.hardwareCapable = false;
    if (needed <= compiled.instructions.size()) return true;
    const size_t capacity = compiled.instructions.size() + kG2InstructionGrowth;
    // Grows by a fixed step, so that short expansions do not each resize the array, or straight to
    // the needed length if that is larger.
    return compiled.instructions.Resize(std::max<size_t>(capacity, needed));
  }

  uint32_t A(uint32_t row = 0) const { return Source(0, row); }
  uint32_t B(uint32_t row = 0) const { return Source(1, row); }
  uint32_t C(uint32_t row = 0) const { return Source(2, row); }
  // Encodes operand n anew at each call. For a matrix, row picks one of its four registers; other
  // operands leave it at 0.
  uint32_t Source(uint32_t n, uint32_t row = 0) const {
    uint32_t word = 0;
    G2EncodeVsSource(t_, in_.sources[n], word, row);
    return word;
  }
  GLenum TypeOf(uint32_t n) const { return ProgGetOperandDataType(t_.shader.symbols, in_.sources[n]); }
  GLenum ResultType() const { return ProgGetOperandDataType(t_.shader.symbols, in_.result); }

  // Two operands that the engine cannot fetch in one instruction: two registers of the input file, or of the constants.
  bool Conflict(uint32_t m, uint32_t n) const {
    const VsSource& a = in_.sources[m];
    const VsSource& b = in_.sources[n];
    // One symbol read twice is no conflict, which is why conflicts are not transitive: if a and c
    // are the same invariant and b is another, a conflicts with b and b with c, but a not with c.
    // The three-operand expansion relies on this.
    if (!a.IsSymbol() || !b.IsSymbol() || a.index == b.index) return false;
    const auto file = [&](const VsSource& s) {
      // Invariants and local constants share the constant file, so one of each conflicts, while a
      // variant and an invariant do not. Any other storage gives 0 and never conflicts.
      const GLenum storage = t_.shader.symbols[s.index].storage;
      return storage == GL_VARIANT_EXT ? 1 : storage == GL_INVARIANT_EXT || storage == GL_LOCAL_CONSTANT_EXT ? 2 : 0;
    };
    return file(a) != 0 && file(a) == file(b);
  }

  // Gives UINT32_MAX when no register can be had, which callers must test before they build a word
  // from it.
  uint32_t Temporary() { return G2AllocateVsTemporary(t_); }
  // A second scratch temporary, other than `first`.
  uint32_t SecondTemporary(uint32_t first) {
    // The first register is marked as in use only while the second is sought, so that the
    // allocator passes over it, and then gets its earlier mark back.
    G2VsRegisterSlot& slot = t_.compiled.temporaryMap[first];
    const bool wasInUse = slot.inUse;
    slot.inUse = true;
    const uint32_t second = Temporary();
    // Looked up again instead of going through slot, which would dangle if the allocation had
    // moved the map.
    t_.compiled.temporaryMap[first].inUse = wasInUse;
    return second;
  }

  // Instruction i of the expansion, writing the recorded result.
  void ToResult(uint32_t i, VeOpcode opcode, std::array<uint32_t, 3> sources, uint32_t row = 0,
                uint32_t keepMask = kAllComponents) {
    VertexEngineInstruction& instruction = At(i);
    G2EncodeVsDestination(t_, in_.result, instruction, opcode, true, row);
    // The kept lanes can only narrow the recorded write mask. With a recorded mask of x and y
    // (0b0011), keeping 0b0010 writes y alone, and keeping 0b0100 writes nothing though the
    // instruction still takes its place.
    instruction.control = VeWriteMask::With(instruction.control, VeWriteMask::Get(instruction.control) & keepMask);
    instruction.sources = sources;
  }
  void ToTemporary(uint32_t i, VeOpcode opcode, uint32_t temporary, std::array<uint32_t, 3> sources,
                   uint32_t mask = kAllComponents) {
    At(i) = {VeOpcodeByte::Encode(opcode) | VeDstType::Encode(G2_DST_TEMPORARY) | VeDstIndex::Encode(temporary) |
                 VeWriteMask::Encode(mask),
             sources};
  }
  void ToAddress(uint32_t i, uint32_t source) {
    // Only lane x of the address register is loaded. The source fills all three words, so that no
    // other register is fetched.
    At(i) = {VeOpcodeByte::Encode(VE_FLT2FIX_DX) | VeDstType::Encode(G2_DST_ADDRESS) | VeWriteMask::Encode(kG2LaneX),
             {source, source, source}};
  }
  // A copy of operand n into a temporary.
  void Copy(uint32_t i, uint32_t temporary, uint32_t n) {
    // The copy is word + 0.0 + nothing else: the zeros are read through the same register, so a
    // copy cannot itself conflict. Swizzle and negation are applied here, and the temporary is
    // then read plainly.
    const uint32_t word = Source(n);
    ToTemporary(i, VE_ADD, temporary, {word, G2ZeroCopy(word), G2ZeroCopy(word)});
  }

  const VsRecordedInstruction& Recorded() const { return in_; }
  G2Translation& Translation() const { return t_; }

 private:
  // Counts from the program's current length, which the expansion does not advance. The element is
  // looked up at each call, so it stays right after Reserve has resized the array.
  VertexEngineInstruction& At(uint32_t i) const { return t_.compiled.instructions[t_.compiled.instructionCount + i]; }

  G2Translation& t_;
  const VsRecordedInstruction& in_;
};

// Runs `write` once the expansion's `count` instructions have room.
template <typename Write>
int Expand(G2Translation& t, const VsRecordedInstruction& in, uint32_t count, Write write) {
  // Room is made before anything is written, so a failure leaves the program as it was. The
  // callback must fill each of the count instructions, and the count is returned as the length of
  // the expansion.
  Expansion e(t, in);
  if (!e.Reserve(count)) return kG2OutOfMemory;
  write(e);
  return static_cast<int>(count);
}

// An operation of two operands, and the copy that a conflict needs.
template <VeOpcode kOpcode>
int Binary(G2Translation& t, const VsRecordedInstruction& in) {
  // The probe only answers questions and finds registers before room is made. For two different
  // variants the expansion becomes a copy of a into a temporary, then the operation on the
  // temporary and b. The third word repeats b, so that it names no further register.
  Expansion probe(t, in);
  if (!probe.Conflict(0, 1)) {
    return Expand(t, in, 1, [](Expansion& e) { e.ToResult(0, kOpcode, {e.A(), e.B(), e.B()}); });
  }
  const uint32_t temporary = probe.Temporary();
  if (temporary == UINT32_MAX) return kG2OutOfMemory;
  return Expand(t, in, 2, [&](Expansion& e) {
    e.Copy(0, temporary, 0);
    e.ToResult(1, kOpcode, {G2TemporaryWord(temporary), e.B(), e.B()});
  });
}

// An operation of one operand that reads it in all three words.
template <VeOpcode kOpcode>
int Unary(G2Translation& t, const VsRecordedInstruction& in) {
  // A single operand cannot conflict with itself, so one instruction is enough.
  return Expand(t, in, 1, [](Expansion& e) { e.ToResult(0, kOpcode, {e.A(), e.A(), e.A()}); });
}

// The operand, and two zero copies of it that the operation adds or does not read.
template <VeOpcode kOpcode>
int WithZeroCopies(G2Translation& t, const VsRecordedInstruction& in) {
  return Expand(t, in, 1, [](Expansion& e) {
    const uint32_t a = e.A();
    e.ToResult(0, kOpcode, {a, G2ZeroCopy(a), G2ZeroCopy(a)});
  });
}
// A move is the addition a + 0.0.
constexpr auto G2TranslateVsOpMov = WithZeroCopies<VE_ADD>;
constexpr auto G2TranslateVsOpLighting = WithZeroCopies<ME_LIGHT_COEFF_DX>;
constexpr auto G2TranslateVsOpDot4 = Binary<VE_DOT_PRODUCT>;
constexpr auto G2TranslateVsOpMul = Binary<VE_MULTIPLY>;
constexpr auto G2TranslateVsOpAdd = Binary<VE_ADD>;
constexpr auto G2TranslateVsOpMax = Binary<VE_MAXIMUM>;
constexpr auto G2TranslateVsOpMin = Binary<VE_MINIMUM>;
constexpr auto G2TranslateVsOpSetGe = Binary<VE_SET_GE>;
constexpr auto G2TranslateVsOpSetLt = Binary<VE_SET_LT>;
constexpr auto G2TranslateVsOpDistance = Binary<VE_DISTANCE_VECTOR>;
constexpr auto G2TranslateVsOpFrac = Unary<VE_FRACTION>;
constexpr auto G2TranslateVsOpExpBase2 = Unary<ME_EXP_BASE2_FULL_DX>;
constexpr auto G2TranslateVsOpLogBase2 = Unary<ME_LOG_BASE2_FULL_DX>;
constexpr auto G2TranslateVsOpRecip = Unary<ME_RECIP_FF>;
constexpr auto G2TranslateVsOpRecipSqrt = Unary<ME_RECIP_SQRT_FF>;

int G2TranslateVsOpIndex(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  const GLenum type = probe.ResultType();
  if (type != GL_SCALAR_EXT && type != GL_VECTOR_EXT && type != GL_MATRIX_EXT) return kG2Malformed;
  const auto relative = [](uint32_t word) { return VeSrcRelative::With(word, true); };
  // The engine indexes only constants, the interpreter also variants; the locals of an array lie in no order.
  const uint32_t file = VeSrcType::Get(probe.B());
  // Tested on the encoded word, so it is the register file that decides and not the symbol's
  // storage.
  if (file == kVeSrcTemporary) return kG2Malformed;
  // Indexed inputs are still translated, but the shader then runs only on the interpreter.
  if (file != kVeSrcConstant) t.shader.hardwareCapable = false;
  if (type != GL_MATRIX_EXT) {
    return Expand(t, in, 2, [&](Expansion& e) {
      e.ToAddress(0, e.A());
      // The relative bit is set before the zero copies are made, so all three words name the same
      // indexed register.
      const uint32_t b = relative(e.B());
      e.ToResult(1, VE_ADD, {b, G2ZeroCopy(b), G2ZeroCopy(b)});
    });
  }
  const uint32_t temporary = probe.Temporary();
  if (temporary == UINT32_MAX) return kG2OutOfMemory;
  // A matrix takes four registers: the element's first row lies 4 floor(x) on.
  return Expand(t, in, 9, [&](Expansion& e) {
    // Reads 1.0 in all lanes of the operand's register. With negation cleared, the dot product of
    // this word with itself is 1 + 1 + 1 + 1 = 4, which gives the factor without a constant
    // register.
    const uint32_t four = G2SelectAll(e.A(), kVeSelectOne);
    const uint32_t scratch = G2TemporaryWord(temporary);
    const uint32_t scratchX = G2SelectAll(scratch, 0);
    const uint32_t scratchY = G2SelectAll(scratch, 1);
    // For x = 2.75 the steps give a fraction of 0.75, then 2.0 in lane x, 4.0 in lane y, their
    // product 8.0, and an address of 8. The floor has to come before the multiplication: 4 * 2.75
    // = 11 would point into the middle of an element.
    e.ToTemporary(0, VE_FRACTION, temporary, {e.A(), e.A(), e.A()}, kG2LaneX);
    e.ToTemporary(1, VE_ADD, temporary, {e.A(), G2Negated(scratchX), G2Negated(scratchX)}, kG2LaneX);
    e.ToTemporary(2, VE_DOT_PRODUCT, temporary,
                  {VeNegateMask::With(four, 0), VeNegateMask::With(four, 0), VeNegateMask::With(four, 0)}, kG2LaneY);
    e.ToTemporary(3, VE_MULTIPLY, temporary, {scratchX, scratchY, scratchY}, kG2LaneX);
    e.ToAddress(4, scratchX);
    // The row is added to the base register and the address comes on top, so an address of 8 reads
    // registers 8 to 11 of the array.
    for (uint32_t row = 0; row < 4; ++row) {
      const uint32_t b = relative(e.B(row));
      e.ToResult(5 + row, VE_ADD, {b, G2ZeroCopy(b), G2ZeroCopy(b)}, row);
    }
  });
}

int G2TranslateVsOpNegate(G2Translation& t, const VsRecordedInstruction& in) {
  return Expand(t, in, 1, [](Expansion& e) {
    const uint32_t a = e.A();
    // The zeros are made positive whatever sign the operand's word carries, so that negating 0.0
    // gives -0.0 + 0.0 = 0.0.
    const uint32_t zero = VeNegateMask::With(G2ZeroCopy(a), 0);
    e.ToResult(0, VE_ADD, {G2Negated(a), zero, zero});
  });
}

int G2TranslateVsOpDot3(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  // A vector result of a vertex shader keeps its old w. A shader owned by a vertex program writes
  // the dot product to all lanes that its mask names.
  const bool vectorResult = probe.ResultType() == GL_VECTOR_EXT && !t.shader.ownedByProgram;
  const uint32_t keep = vectorResult ? kG2LanesXyz : kAllComponents;
  // The four-lane dot product serves for three lanes once w reads as zero: (1, 2, 3, 9) and (4, 5,
  // 6, 9) give 4 + 10 + 18 + 0 = 32. Both operands are treated so, since an infinite w times zero
  // would be NaN.
  const auto xyz0 = [](uint32_t word) { return VeWithSelect(word, 3, kVeSelectZero); };
  if (!probe.Conflict(0, 1)) {
    return Expand(t, in, 1, [&](Expansion& e) {
      e.ToResult(0, VE_DOT_PRODUCT, {xyz0(e.A()), xyz0(e.B()), xyz0(e.B())}, 0, keep);
    });
  }
  const uint32_t temporary = probe.Temporary();
  if (temporary == UINT32_MAX) return kG2OutOfMemory;
  return Expand(t, in, 2, [&](Expansion& e) {
    e.Copy(0, temporary, 0);
    e.ToResult(1, VE_DOT_PRODUCT, {xyz0(G2TemporaryWord(temporary)), xyz0(e.B()), xyz0(e.B())}, 0, keep);
  });
}

int G2TranslateVsOpSub(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  if (!probe.Conflict(0, 1)) {
    return Expand(t, in, 1, [](Expansion& e) {
      // Subtraction is a + (-b). The negation sits in the source word and costs no instruction.
      const uint32_t minusB = G2Negated(e.B());
      e.ToResult(0, VE_ADD, {e.A(), minusB, minusB});
    });
  }
  const uint32_t temporary = probe.Temporary();
  if (temporary == UINT32_MAX) return kG2OutOfMemory;
  return Expand(t, in, 2, [&](Expansion& e) {
    e.Copy(0, temporary, 0);
    const uint32_t minusB = G2Negated(e.B());
    e.ToResult(1, VE_ADD, {G2TemporaryWord(temporary), minusB, minusB});
  });
}

int G2TranslateVsOpMadd(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  // All three pairs count, because one multiply-add reads all three operands. Each case below
  // picks the shortest sequence in which no instruction reads two registers of one file.
  const bool ab = probe.Conflict(0, 1), ac = probe.Conflict(0, 2), bc = probe.Conflict(1, 2);
  if (!ab && !ac && !bc) {
    return Expand(t, in, 1, [](Expansion& e) { e.ToResult(0, VE_MULTIPLY_ADD, {e.A(), e.B(), e.C()}); });
  }
  const uint32_t temporary = probe.Temporary();
  if (temporary == UINT32_MAX) return kG2OutOfMemory;
  const uint32_t scratch = G2TemporaryWord(temporary);
  // Three different registers of one file: copying one would leave the other two in conflict, so
  // the multiplication and the addition are split. The temporary is first the copy of a and then
  // the product.
  if (ab && ac && bc) {
    return Expand(t, in, 3, [&](Expansion& e) {
      e.Copy(0, temporary, 0);
      e.ToTemporary(1, VE_MULTIPLY, temporary, {scratch, e.B(), e.B()});
      e.ToResult(2, VE_ADD, {scratch, e.C(), e.C()});
    });
  }
  // Here a and c do not conflict, so b is the one to move: its copy settles both conflicts at
  // once.
  if (ab && bc) {
    return Expand(t, in, 2, [&](Expansion& e) {
      e.Copy(0, temporary, 1);
      e.ToResult(1, VE_MULTIPLY_ADD, {e.A(), scratch, e.C()});
    });
  }
  // Either a conflicts with b alone, or with b and c where those are one symbol. Moving a settles
  // both.
  if (ab) {
    return Expand(t, in, 2, [&](Expansion& e) {
      e.Copy(0, temporary, 0);
      e.ToResult(1, VE_MULTIPLY_ADD, {scratch, e.B(), e.C()});
    });
  }
  // What remains are conflicts with c only. The product of a and b can be formed directly, and c
  // then meets only the temporary.
  return Expand(t, in, 2, [&](Expansion& e) {
    e.ToTemporary(0, VE_MULTIPLY, temporary, {e.A(), e.B(), e.B()});
    e.ToResult(1, VE_ADD, {scratch, e.C(), e.C()});
  });
}

int G2TranslateVsOpClamp(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  const uint32_t temporary = probe.Temporary();
  if (temporary == UINT32_MAX) return kG2OutOfMemory;
  const uint32_t scratch = G2TemporaryWord(temporary);
  // Only a and b are read together; c meets just the temporary, so its file does not matter.
  if (!probe.Conflict(0, 1)) {
    return Expand(t, in, 2, [&](Expansion& e) {
      // The lower bound is applied first, so the upper one wins if they cross: with b = 2 and c =
      // 1 the result is 1.
      e.ToTemporary(0, VE_MAXIMUM, temporary, {e.A(), e.B(), e.B()});
      e.ToResult(1, VE_MINIMUM, {scratch, e.C(), e.C()});
    });
  }
  return Expand(t, in, 3, [&](Expansion& e) {
    e.Copy(0, temporary, 0);
    e.ToTemporary(1, VE_MAXIMUM, temporary, {scratch, e.B(), e.B()});
    e.ToResult(2, VE_MINIMUM, {scratch, e.C(), e.C()});
  });
}

int G2TranslateVsOpFloor(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  const uint32_t temporary = probe.Temporary();
  if (temporary == UINT32_MAX) return kG2OutOfMemory;
  return Expand(t, in, 2, [&](Expansion& e) {
    e.ToTemporary(0, VE_FRACTION, temporary, {e.A(), e.A(), e.A()});
    // The floor is x - fraction(x), and the fraction in a temporary can be read beside x from any
    // file.
    const uint32_t minusFraction = G2Negated(G2TemporaryWord(temporary));
    e.ToResult(1, VE_ADD, {e.A(), minusFraction, minusFraction});
  });
}

int G2TranslateVsOpRound(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  const uint32_t first = probe.Temporary();
  if (first == UINT32_MAX) return kG2OutOfMemory;
  // The sum must outlive the taking of its fraction, since the last instruction reads both, so one
  // register would not do.
  const uint32_t second = probe.SecondTemporary(first);
  if (second == UINT32_MAX) return kG2OutOfMemory;
  return Expand(t, in, 4, [&](Expansion& e) {
    // 2^-1, from the operand's own register read as -1.0 everywhere.
    const uint32_t minusOne = VeNegateMask::With(G2SelectAll(e.A(), kVeSelectOne), kG2AllNegated);
    const uint32_t sum = G2TemporaryWord(first);
    const uint32_t fraction = G2Negated(G2TemporaryWord(second));
    // Builds 0.5 without a constant register, adds the operand and takes the floor of the sum. For
    // 2.3 that is 2.8 - 0.8 = 2, and for 2.5 it is 3.0 - 0.0 = 3. Halves go upwards, so -2.5 gives
    // -2.
    e.ToTemporary(0, ME_EXP_BASE2_FULL_DX, first, {minusOne, minusOne, minusOne}, kG2LaneX);
    e.ToTemporary(1, VE_ADD, first, {G2SelectAll(sum, 0), e.A(), e.A()});
    e.ToTemporary(2, VE_FRACTION, second, {sum, sum, sum});
    e.ToResult(3, VE_ADD, {sum, fraction, fraction});
  });
}

int G2TranslateVsOpPower(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  const VsSource& a = in.sources[0];
  const VsSource& b = in.sources[1];
  // The power instruction takes the base from lane x and the exponent from lane z of one register.
  // When both operands are the same source, one word can supply them and no temporary is needed.
  if (!probe.Conflict(0, 1) && a.IsSame(b)) {
    return Expand(t, in, 1, [](Expansion& e) {
      const uint32_t x = VeSelect(e.A(), 0);
      // Starts from the exponent's word and puts the base's choice into lane x. The negation bit
      // of lane x comes from a in the same way, and the other three bits stay b's.
      uint32_t word = VeWithSelect(e.B(), 0, x);
      word = VeNegateMask::With(word, (VeNegateMask::Get(e.B()) & ~1u) | (VeNegateMask::Get(e.A()) & 1u));
      e.ToResult(0, ME_POWER_FUNC_FF, {word, word, word});
    });
  }
  const uint32_t temporary = probe.Temporary();
  if (temporary == UINT32_MAX) return kG2OutOfMemory;
  const uint32_t scratch = G2TemporaryWord(temporary);
  if (probe.Conflict(0, 1)) {
    return Expand(t, in, 3, [&](Expansion& e) {
      const uint32_t wa = e.A(), wb = e.B();
      // The operands cannot be read together, so each gets its own move. The masks keep the second
      // from overwriting the base in lane x.
      e.ToTemporary(0, VE_ADD, temporary, {wa, G2ZeroCopy(wa), G2ZeroCopy(wa)}, kG2LaneX);
      e.ToTemporary(1, VE_ADD, temporary, {wb, G2ZeroCopy(wb), G2ZeroCopy(wb)}, kG2LaneZ);
      e.ToResult(2, ME_POWER_FUNC_FF, {scratch, scratch, scratch});
    });
  }
  return Expand(t, in, 2, [&](Expansion& e) {
    uint32_t wa = e.A(), wb = e.B();
    // With a reduced to lane x and b to lane z, one addition gathers both: lane x is a + 0 and
    // lane z is 0 + b.
    for (const uint32_t lane : {1u, 2u, 3u}) wa = VeWithSelect(wa, lane, kVeSelectZero);
    for (const uint32_t lane : {0u, 1u, 3u}) wb = VeWithSelect(wb, lane, kVeSelectZero);
    e.ToTemporary(0, VE_ADD, temporary, {wa, wb, wb}, kG2LaneX | kG2LaneZ);
    e.ToResult(1, ME_POWER_FUNC_FF, {scratch, scratch, scratch});
  });
}

int G2TranslateVsOpCrossProduct(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  const uint32_t first = probe.Temporary();
  if (first == UINT32_MAX) return kG2OutOfMemory;
  if (!probe.Conflict(0, 1)) {
    return Expand(t, in, 2, [&](Expansion& e) {
      const uint32_t a = e.A(), b = e.B();
      // Forms the products to subtract, (az by, ax bz, ay bx), and the next instruction computes
      // (ay bz, az bx, ax by) minus them. For a = (1, 0, 0) and b = (0, 1, 0) the first gives
      // zeros and the second (0, 0, 1), with w 1.0.
      e.ToTemporary(0, VE_MULTIPLY, first, {G2Permute(a, kZxy0), G2Permute(b, kYzx0), G2Permute(b, kYzx0)});
      e.ToResult(1, VE_MULTIPLY_ADD, {G2Permute(a, kYzx1), G2Permute(b, kZxy1), G2Negated(G2TemporaryWord(first))});
    });
  }
  // The copy of a is read by both arithmetic steps, so the products need a register of their own.
  const uint32_t second = probe.SecondTemporary(first);
  if (second == UINT32_MAX) return kG2OutOfMemory;
  return Expand(t, in, 3, [&](Expansion& e) {
    const uint32_t a = G2TemporaryWord(first), b = e.B();
    e.Copy(0, first, 0);
    e.ToTemporary(1, VE_MULTIPLY, second, {G2Permute(a, kZxy0), G2Permute(b, kYzx0), G2Permute(b, kYzx0)});
    e.ToResult(2, VE_MULTIPLY_ADD, {G2Permute(a, kYzx1), G2Permute(b, kZxy1), G2Negated(G2TemporaryWord(second))});
  });
}

int G2TranslateVsOpMultiplyMatrix(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  // The vector is copied also when it is the result: the first row would overwrite its lane x
  // before the later rows have read it.
  const bool copy = in.result.IsSame(in.sources[1]) || probe.Conflict(0, 1);
  uint32_t temporary = 0;
  if (copy && (temporary = probe.Temporary()) == UINT32_MAX) return kG2OutOfMemory;
  const uint32_t first = copy ? 1 : 0;
  return Expand(t, in, 4 + first, [&](Expansion& e) {
    if (copy) e.Copy(0, temporary, 1);
    const uint32_t vector = copy ? G2TemporaryWord(temporary) : e.B();
    for (uint32_t row = 0; row < 4; ++row) {
      // Each row's dot product goes to one lane, row 0 to x and row 3 to w, and lanes outside the
      // recorded write mask stay untouched.
      e.ToResult(first + row, VE_DOT_PRODUCT, {e.A(row), vector, vector}, 0, 1u << row);
    }
  });
}

int G2TranslateVsSwizzle(G2Translation& t, const VsRecordedInstruction& in) {
  for (const GLenum selector : in.sources[0].selectors) {
    // The selectors from GL_X_EXT to GL_NEGATIVE_ONE_EXT have consecutive values, so two
    // comparisons cover them all.
    if (selector < GL_X_EXT || selector > GL_NEGATIVE_ONE_EXT) return kG2Malformed;
  }
  return Expand(t, in, 1, [](Expansion& e) {
    const uint32_t a = e.A();
    // Selectors may negate single lanes; the zeros that are added stay positive in all of them.
    const uint32_t zero = VeNegateMask::With(G2ZeroCopy(a), 0);
    e.ToResult(0, VE_ADD, {a, zero, zero});
  });
}

int G2TranslateVsWriteMask(G2Translation& t, const VsRecordedInstruction& in) {
  // The mask itself takes effect when the destination is encoded, so after this check a plain move
  // does the work.
  if (in.result.writeMask > kAllComponents) return kG2Malformed;
  return G2TranslateVsOpMov(t, in);
}

int G2TranslateVsInsertComponent(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  const uint32_t component = in.Component();
  const GLenum type = probe.ResultType();
  if (component > 3 || (type != GL_VECTOR_EXT && type != GL_MATRIX_EXT)) return kG2Malformed;
  return Expand(t, in, 1, [&](Expansion& e) {
    const uint32_t a = e.A();
    // For a matrix the component is the row register to write. For a vector it is only checked for
    // range here, and the lane comes from the destination's write mask.
    e.ToResult(0, VE_ADD, {a, G2ZeroCopy(a), G2ZeroCopy(a)}, type == GL_MATRIX_EXT ? component : 0);
  });
}

int G2TranslateVsExtractComponent(G2Translation& t, const VsRecordedInstruction& in) {
  Expansion probe(t, in);
  const uint32_t component = in.Component();
  const GLenum type = probe.TypeOf(0);
  // The component is unsigned, so one comparison bounds it. It picks a whole row of a matrix, but
  // one lane of a vector: component 2 of (1, 2, 3, 4) is read as (3, 3, 3, 3).
  if (component > 3 || (type != GL_VECTOR_EXT && type != GL_MATRIX_EXT)) return kG2Malformed;
  return Expand(t, in, 1, [&](Expansion& e) {
    // Every lane reads the chosen one, with the negation folded into it.
    const uint32_t a =
        type == GL_MATRIX_EXT ? e.A(component) : G2Permute(e.A(), {component, component, component, component});
    e.ToResult(0, VE_ADD, {a, G2ZeroCopy(a), G2ZeroCopy(a)});
  });
}

// The partial exponent and logarithm read lane w, which takes what lane x names.
template <VeOpcode kOpcode>
int Partial(G2Translation& t, const VsRecordedInstruction& in) {
  return Expand(t, in, 1, [](Expansion& e) {
    uint32_t a = VeWithSelect(e.A(), 3, VeSelect(e.A(), 0));
    const uint32_t negate = VeNegateMask::Get(a);
    // Lane w takes the sign of lane x along with its choice, and its own is dropped: a mask of
    // 0b0001 becomes 0b1001, and 0b1000 becomes 0.
    a = VeNegateMask::With(a, (negate & kG2LanesXyz) | (negate & kG2LaneX ? kG2LaneW : 0));
    e.ToResult(0, kOpcode, {a, a, a});
  });
}

constexpr auto G2TranslateVsOpExpPartial = Partial<ME_EXP_BASE2_DX>;
constexpr auto G2TranslateVsOpLogPartial = Partial<ME_LOG_BASE2_DX>;

}  // namespace

// An entry is identified by its position alone, so the order must match the numbering by which the
// table is read. Entries left out at the end would be null pointers, without a complaint from the
// language.
const std::array<G2VsTranslator, kG2TranslatorCount> VsTranslatorTable{
    G2TranslateVsOpIndex,    G2TranslateVsOpNegate,       G2TranslateVsOpDot3,           G2TranslateVsOpDot4,
    G2TranslateVsOpMul,      G2TranslateVsOpAdd,          G2TranslateVsOpMadd,           G2TranslateVsOpFrac,
    G2TranslateVsOpMax,      G2TranslateVsOpMin,          G2TranslateVsOpSetGe,          G2TranslateVsOpSetLt,
    G2TranslateVsOpClamp,    G2TranslateVsOpFloor,        G2TranslateVsOpRound,          G2TranslateVsOpExpBase2,
    G2TranslateVsOpLogBase2, G2TranslateVsOpPower,        G2TranslateVsOpRecip,          G2TranslateVsOpRecipSqrt,
    G2TranslateVsOpSub,      G2TranslateVsOpCrossProduct, G2TranslateVsOpMultiplyMatrix, G2TranslateVsOpMov,
    G2TranslateVsSwizzle,    G2TranslateVsWriteMask,      G2TranslateVsInsertComponent,  G2TranslateVsExtractComponent,
    G2TranslateVsOpLighting, G2TranslateVsOpDistance,     G2TranslateVsOpExpPartial,     G2TranslateVsOpLogPartial,
};

}  // namespace zrv::gl
