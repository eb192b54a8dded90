// One recorded vertex-shader instruction as vertex-engine code. The engine has no move and no immediate values, and
// one instruction reads at most one input and one constant register, so some operands go through a scratch temporary.
#include <algorithm>
#include <array>

#include "opengl/layers/g3/programs/engine_limits.h"
#include "opengl/layers/g3/programs/vertex_compile_state.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kAllNegated = VeNegateMask::kMask;
constexpr uint32_t kInvalid = ~0u;

// The engine's select code and negation for a recorded component, or kInvalid.
struct Select {
  // Values 0 to 3 pick x to w, and two further codes give the constants 0 and 1. kInvalid stands
  // for a component that has no select: G3EncodeVsSource stops at it, and Swizzle fails on it.
  uint32_t code;
  bool negate;
};
// The subtraction relies on the four component enums of each sign being consecutive:
// GL_NEGATIVE_Y_EXT gives code 1 with negate set. Minus one has no code of its own, so it is the
// constant 1 with the negate bit.
constexpr Select SelectOf(GLenum component) {
  if (component >= GL_X_EXT && component <= GL_W_EXT) return {component - GL_X_EXT, false};
  if (component >= GL_NEGATIVE_X_EXT && component <= GL_NEGATIVE_W_EXT) return {component - GL_NEGATIVE_X_EXT, true};
  if (component == GL_ZERO_EXT) return {kVeSelectZero, false};
  if (component == GL_ONE_EXT) return {kVeSelectOne, false};
  if (component == GL_NEGATIVE_ONE_EXT) return {kVeSelectOne, true};
  return {kInvalid, false};
}

// Sets the four selects; "0" and "1" are the constants, letters the components.
constexpr uint32_t WithSelects(uint32_t word, const char (&selects)[5]) {
  // The parameter is a reference to five characters, four lanes and the terminator, so a literal
  // of another length does not compile.
  for (uint32_t lane = 0; lane < 4; ++lane) {
    const char c = selects[lane];
    // The letters x, y and z become 0, 1 and 2 by their distance from 'x'; w lies before x in the
    // character set and needs a case of its own.
    word = VeWithSelect(word, lane, c == '0' ? kVeSelectZero : c == '1' ? kVeSelectOne : c == 'w' ? 3u : c - 'x');
  }
  return word;
}
constexpr uint32_t WithAllSelects(uint32_t word, uint32_t select) {
  for (uint32_t lane = 0; lane < 4; ++lane) word = VeWithSelect(word, lane, select);
  return word;
}
// Flips the four negate bits instead of setting them, so a word that is already negated in a lane
// becomes positive there.
constexpr uint32_t Negated(uint32_t word) { return word ^ kAllNegated; }
constexpr uint32_t NegateOf(uint32_t word, uint32_t lane) { return VeNegateMask::Get(word) >> lane & 1; }

// Copies the select and negation of lane `from` into lane `to`.
constexpr uint32_t WithLaneFrom(uint32_t word, uint32_t to, uint32_t from) {
  // Lane `from` itself is left as it was, so calls that spread one lane over the others can be
  // chained, as Extract does.
  word = VeWithSelect(word, to, VeSelect(word, from));
  // The old negate bit of `to` is cleared before the new one is put in, since an OR alone could
  // never turn a negation off. The shift binds tighter than the OR, so only the single bit from
  // NegateOf is moved.
  const uint32_t negate = (VeNegateMask::Get(word) & ~(1u << to)) | NegateOf(word, from) << to;
  return VeNegateMask::With(word, negate);
}

// Reads a temporary straight and without negation. Callers put other selects or a negation on top
// of the word.
constexpr uint32_t TemporaryWord(uint32_t index) {
  return WithSelects(VeSrcType::Encode(kVeSrcTemporary) | VeSrcIndex::Encode(index), "xyzw");
}

// Lives for one recorded instruction. Run picks a method by opcode, the method encodes its
// operands with Source and G3EncodeVsDestination, and Emit stores the engine instructions behind
// those that the compiled shader already has. instructionCount is read but not advanced here; the
// count goes back to the caller.
class Translation {
 public:
  Translation(VsCompile& compile, const VsRecordedInstruction& in)
      : compile_(compile), compiled_(compile.compiled), in_(in) {}

  int32_t Run();

 private:
  GLenum TypeOf(const VsOperand& operand) const { return ProgGetOperandDataType(compile_.shader.symbols, operand); }

  // The operand word of source n, and its data type.
  uint32_t Source(uint32_t n, uint32_t row = 0) { return G3EncodeVsSource(in_.sources[n], row); }

  uint32_t G3EncodeVsSource(const VsSource& source, uint32_t row);
  uint32_t G3EncodeVsDestination(VeOpcode opcode, uint32_t row = 0);
  static uint32_t TemporaryDestination(VeOpcode opcode, uint32_t index, uint32_t mask = kAllComponents) {
    return OpcodeWord(opcode) | VeDstType::Encode(kVeDstTemporary) | VeDstIndex::Encode(index) |
           VeWriteMask::Encode(mask);
  }
  // The opcode constant carries the math-unit bit besides the operation number, so the VE_ and ME_
  // opcodes can both be passed without telling them apart.
  static uint32_t OpcodeWord(VeOpcode opcode) {
    return VeUnitOpcode::Encode(opcode) | VeMathUnit::Encode(VeMathUnit::Get(opcode));
  }

  void Emit(uint32_t control, uint32_t a, uint32_t b, uint32_t c);
  // Repeats the one operand in all three slots, so the slots that the operation does not need name
  // no second input or constant register.
  void Emit(uint32_t control, uint32_t a) { Emit(control, a, a, a); }
  // The engine has no move: it adds zeros, read from the same register.
  void Move(uint32_t control, uint32_t from, bool clearNegates = false) {
    // Only the selects change: type, index and relative addressing stay those of `from`. The move
    // therefore stays within the limit of one input and one constant register, whatever it reads.
    uint32_t zero = WithAllSelects(from, kVeSelectZero);
    // Without this the zeros carry the negation of `from` and are read as minus zero. The negation
    // of the value being moved is not touched.
    if (clearNegates) zero = VeNegateMask::With(zero, 0);
    Emit(control, from, zero, zero);
  }
  // The copy applies the selects and negation of `from`, so the returned word reads the temporary
  // straight. It emits an instruction at once, so it must be called before the Emit that uses its
  // result.
  uint32_t CopyToTemporary(uint32_t from) {
    const uint32_t t = G3AllocateVsTemporary(compile_);
    Move(TemporaryDestination(VE_ADD, t), from);
    return TemporaryWord(t);
  }
  // Two scratch temporaries that differ.
  std::array<uint32_t, 2> TwoTemporaries() {
    const uint32_t first = G3AllocateVsTemporary(compile_);
    VertexShaderRegisterEntry& entry = compiled_.temporaries[first];
    // A scratch temporary is not marked by being allocated, so the first one is marked here while
    // the second is looked for; otherwise both calls could give the same index.
    const bool wasInUse = std::exchange(entry.inUse, true);
    const uint32_t second = G3AllocateVsTemporary(compile_);
    // The entry is found again by its index, because a reference taken before the second
    // allocation would dangle if that allocation made the table grow. The old mark is put back,
    // which leaves both temporaries scratch.
    compiled_.temporaries[first].inUse = wasInUse;
    return {first, second};
  }

  bool Conflict(uint32_t a, uint32_t b) const;

  void Binary(VeOpcode opcode, bool negateSecond = false);
  void MultiplyAdd();
  void Clamp();
  void CrossProduct();
  void MultiplyMatrix();
  void Round();
  void Dot3();
  void Floor();
  void Power();
  bool Index();
  bool Swizzle();
  bool Insert();
  bool Extract();

  VsCompile& compile_;
  CompiledVertexShader& compiled_;
  const VsRecordedInstruction& in_;
  // Engine instructions emitted so far for this recorded instruction. Added to instructionCount it
  // gives the next free place in the code table.
  uint32_t written_ = 0;
};

// Builds the word from the recorded selectors first and then adds the register. `row` matters for
// a matrix only. A selector that has no engine code ends the work early with the lanes done so
// far, and a source without a symbol or without registers yields selects and negations alone.
uint32_t Translation::G3EncodeVsSource(const VsSource& source, uint32_t row) {
  uint32_t word = 0;
  for (uint32_t lane = 0; lane < 4; ++lane) {
    const Select select = SelectOf(source.selectors[lane]);
    if (select.code == kInvalid) return word;
    word = VeWithSelect(word, lane, select.code) | VeNegateMask::Encode(uint32_t{select.negate} << lane);
  }
  if (!source.IsSymbol()) return word;

  const VsSymbol& symbol = compile_.SymbolOf(source);
  const VsSymbolRegisters* registers = G3SymbolRegisters(symbol);
  if (!registers) return word;
  const uint32_t type = symbol.storage == GL_VARIANT_EXT ? kVeSrcInput
                        : symbol.storage == GL_LOCAL_EXT ? kVeSrcTemporary
                                                         : kVeSrcConstant;
  // The mask keeps the row within the four registers of a matrix.
  const uint32_t index = symbol.dataType == GL_MATRIX_EXT ? registers->rows[row & 3] : registers->registerIndex;
  word = VeSrcType::With(VeSrcIndex::With(word, index), type);
  if (symbol.dataType == GL_SCALAR_EXT) {
    // A scalar lives in one component of its register, so every lane reads that one and the
    // recorded selectors and negation are dropped: a scalar in component 2 reads as zzzz.
    word = VeNegateMask::With(WithAllSelects(word, registers->component), 0);
    // A program sees the fog coordinate as (f, 0, 0, 1). Lane 0 keeps the component that holds f,
    // and the other three become constants.
    if (compile_.IsOriginProgram() && symbol.IsBoundTo(VS_BIND_FOG_COORD)) {
      word = VeWithSelect(VeWithSelect(VeWithSelect(word, 1, kVeSelectZero), 2, kVeSelectZero), 3, kVeSelectOne);
    }
  }
  return word;
}

// An output for which the compile reserved no register gets an empty write mask, so the
// instruction is still encoded but writes nothing. The `row` argument picks a register only where
// the result is a local matrix.
uint32_t Translation::G3EncodeVsDestination(VeOpcode opcode, uint32_t row) {
  const VsResult& result = in_.result;
  uint32_t word = OpcodeWord(opcode);
  uint32_t mask = result.writeMask & kAllComponents;
  uint32_t type = kVeDstTemporary;
  uint32_t index = 0;
  if (result.kind == VS_OPERAND_OUTPUT) {
    type = kVeDstOutput;
    switch (result.index) {
      case GL_OUTPUT_VERTEX_EXT: index = compiled_.positionOutput; break;
      case GL_OUTPUT_COLOR0_EXT: index = compiled_.color0Output; break;
      case GL_OUTPUT_COLOR1_EXT:
        index = compiled_.color1Output;
        // The w of this register carries the fog value, so a write of the secondary colour must
        // leave it alone.
        if (compiled_.fogInColor1W) mask &= ~(1u << kW);
        break;
      case GL_OUTPUT_FOG_EXT:
        index = compiled_.color1Output;
        type = kVeDstReplicatedOutput;
        mask = compiled_.fogInColor1W ? 1u << kW : 0;
        break;
      case PROG_OUTPUT_POINT_SIZE:
        index = compiled_.writesPointSize ? compiled_.pointSizeOutput : 0;
        // The shift is done first: of the recorded mask only the x bit is kept, because a point
        // size is a single value.
        mask = compiled_.writesPointSize ? mask & 1u << kX : 0;
        break;
      case PROG_OUTPUT_BACK_COLOR0:
        index = compiled_.writesBackColor0 ? compiled_.backColor0Output : 0;
        if (!compiled_.writesBackColor0) mask = 0;
        break;
      case PROG_OUTPUT_BACK_COLOR1:
        index = compiled_.writesBackColor1 ? compiled_.backColor1Output : 0;
        if (!compiled_.writesBackColor1) mask = 0;
        break;
      // The remainder keeps the index inside the array of coordinate outputs for any result index
      // that has no case above.
      default: index = compiled_.texCoordOutput[(result.index - GL_OUTPUT_TEXTURE_COORD0_EXT) % kVsTexCoordSlots];
    }
  } else if (result.IsSymbol() && compile_.SymbolOf(result).storage == GL_LOCAL_EXT) {
    const VsSymbol& symbol = compile_.SymbolOf(result);
    // The registers are taken without a null test, so a local must have been given its registers
    // before an instruction that writes it is translated.
    const VsSymbolRegisters& registers = *G3SymbolRegisters(symbol);
    type = kVeDstTemporary;
    index = symbol.dataType == GL_MATRIX_EXT ? registers.rows[row & 3] : registers.registerIndex;
    // The write goes to the lane where the scalar is kept, whatever lane was recorded: mask 0001
    // with component 2 becomes 0100. An empty mask stays empty.
    if (symbol.dataType == GL_SCALAR_EXT) mask = mask != 0 ? 1u << registers.component : 0;
  }
  return word | VeDstType::Encode(type) | VeDstIndex::Encode(index) | VeWriteMask::Encode(mask);
}

void Translation::Emit(uint32_t control, uint32_t a, uint32_t b, uint32_t c) {
  const uint32_t position = compiled_.instructionCount + written_;
  // Going past the engine's limit does not stop the translation; it only keeps the shader off the
  // hardware, and the code goes on growing for the processor's use.
  if (position + 1 > G3_VS_MAX_INSTRUCTIONS) compile_.shader.hardwareCapable = false;
  OwnedArray<VertexEngineInstruction>& code = compiled_.code;
  // The table grows by a fixed step when the next place lies beyond its end. If that fails the
  // instruction is dropped and not counted, so outOfMemory and not Run's result tells of the loss.
  if (position + 1 > code.size() && !code.Resize(code.size() + kVsTableGrowth)) {
    compile_.outOfMemory = true;
    return;
  }
  code[position] = {control, {a, b, c}};
  ++written_;
}

// Two different variants, or two different constants, cannot be read by one instruction.
bool Translation::Conflict(uint32_t a, uint32_t b) const {
  const VsSource& first = in_.sources[a];
  const VsSource& second = in_.sources[b];
  // Operands without a symbol never conflict, and the same symbol read twice is one register.
  if (!first.IsSymbol() || !second.IsSymbol() || first.index == second.index) return false;
  // Sorts symbols into three files: locals are 0 and never conflict, variants are 1, and
  // everything else counts as a constant, 2. A variant beside a constant is therefore allowed,
  // while two different constants are not.
  const auto file = [&](const VsSource& source) {
    const GLenum storage = compile_.SymbolOf(source).storage;
    return storage == GL_VARIANT_EXT ? 1 : storage == GL_LOCAL_EXT ? 0 : 2;
  };
  return file(first) == file(second) && file(first) != 0;
}

void Translation::Binary(VeOpcode opcode, bool negateSecond) {
  // Copying one of the two operands is enough, as the other then is the only input or constant
  // register that the instruction reads.
  const uint32_t first = Conflict(0, 1) ? CopyToTemporary(Source(0)) : Source(0);
  // A subtraction is an addition with the second operand negated. The second operand fills the
  // last slot too, here and in the other two-operand emissions.
  const uint32_t second = negateSecond ? Negated(Source(1)) : Source(1);
  Emit(G3EncodeVsDestination(opcode), first, second, second);
}

void Translation::MultiplyAdd() {
  // The names count the operands from one: c12 says that the factors conflict, c13 and c23 that a
  // factor conflicts with the addend. The branches below pick the cheapest way to part them.
  const bool c12 = Conflict(0, 1), c13 = Conflict(0, 2), c23 = Conflict(1, 2);
  const uint32_t d = G3EncodeVsDestination(VE_MULTIPLY_ADD);
  // Three different registers of one file: the first is copied, multiplied by the second within
  // the same temporary, and the third is added. Each of the three instructions then reads one of
  // the registers.
  if (c12 && c13 && c23) {
    const uint32_t t = CopyToTemporary(Source(0));
    Emit(TemporaryDestination(VE_MULTIPLY, VeSrcIndex::Get(t)), t, Source(1), Source(1));
    Emit(G3EncodeVsDestination(VE_ADD), t, Source(2), Source(2));
  } else if (c12 && c23) {
    // Only the middle operand clashes, as in c0 * c1 + c0, so copying that one settles both
    // conflicts. The argument is evaluated before Emit runs, which puts the copy ahead of the
    // instruction that reads it.
    Emit(d, Source(0), CopyToTemporary(Source(1)), Source(2));
  } else if (c12) {
    // Also covers a first operand that conflicts with both others, since the copy takes it out of
    // both conflicts.
    Emit(d, CopyToTemporary(Source(0)), Source(1), Source(2));
  } else if (c13 || c23) {
    // The factors can be read together here, so they are multiplied first and the addend gets an
    // instruction of its own. That costs two instructions, like a copy, but settles c13 and c23 at
    // once.
    const uint32_t t = G3AllocateVsTemporary(compile_);
    Emit(TemporaryDestination(VE_MULTIPLY, t), Source(0), Source(1), Source(1));
    Emit(G3EncodeVsDestination(VE_ADD), TemporaryWord(t), Source(2), Source(2));
  } else {
    Emit(d, Source(0), Source(1), Source(2));
  }
}

// Where the bounds cross, the lower one wins: the upper bound is applied first.
void Translation::Clamp() {
  const uint32_t t = G3AllocateVsTemporary(compile_);
  const uint32_t tWord = TemporaryWord(t);
  // Source 2 is the upper bound and source 1 the lower. A conflict with the lower bound needs no
  // test, as the value has reached the temporary before that bound is read. For value 5, lower 3
  // and upper 2 the minimum gives 2 and the maximum then 3.
  if (Conflict(0, 2)) {
    Move(TemporaryDestination(VE_ADD, t), Source(0));
    Emit(TemporaryDestination(VE_MINIMUM, t), tWord, Source(2), Source(2));
  } else {
    Emit(TemporaryDestination(VE_MINIMUM, t), Source(0), Source(2), Source(2));
  }
  Emit(G3EncodeVsDestination(VE_MAXIMUM), tWord, Source(1), Source(1));
}

void Translation::CrossProduct() {
  uint32_t first = Source(0);
  uint32_t u = 0;
  if (Conflict(0, 1)) {
    // The copied operand and the product are both read by the last instruction, so they need
    // temporaries that differ.
    const auto [t, product] = TwoTemporaries();
    Move(TemporaryDestination(VE_ADD, t), first);
    first = TemporaryWord(t);
    u = product;
  } else {
    u = G3AllocateVsTemporary(compile_);
  }
  const uint32_t second = Source(1);
  // Holds the subtracted half, u = a.zxy * b.yzx, so that u.x is a.z * b.y. The last lane is 0 *
  // 0.
  Emit(TemporaryDestination(VE_MULTIPLY, u), WithSelects(first, "zxy0"), WithSelects(second, "yzx0"),
       WithSelects(second, "yzx0"));
  // Gives a.yzx * b.zxy - u, whose x is a.y * b.z - a.z * b.y. The last lane is 1 * 1 - 0, so w
  // comes out as 1. For (1, 0, 0) and (0, 1, 0) the z lane is 1 * 1 - 0 = 1.
  Emit(G3EncodeVsDestination(VE_MULTIPLY_ADD), WithSelects(first, "yzx1"), WithSelects(second, "zxy1"),
       Negated(TemporaryWord(u)));
}

void Translation::MultiplyMatrix() {
  uint32_t vector = Source(1);
  // The rows are written one after another, so a result that is also the vector would lose its x
  // after row 0 while rows 1 to 3 still read it.
  if (Conflict(0, 1) || in_.result.IsSame(in_.sources[1])) vector = CopyToTemporary(vector);
  for (uint32_t row = 0; row < 4; ++row) {
    uint32_t control = G3EncodeVsDestination(VE_DOT_PRODUCT);
    // Row n writes component n only, and only if the recorded mask has it. A masked row is still
    // emitted, with an empty mask, so there are four dot products in every case.
    VeWriteMask::Set(control, VeWriteMask::Get(control) & 1u << row);
    Emit(control, Source(0, row), vector, vector);
  }
}

// floor(s + 0.5), with 0.5 made as 2 to the power -1.
void Translation::Round() {
  // The sum and its fraction are both operands of the last instruction, so they cannot share a
  // temporary.
  const auto [t, u] = TwoTemporaries();
  // Minus one in every lane, made from the constant select on the source's own register, so no
  // further register is read.
  const uint32_t minusOne = Negated(WithAllSelects(VeNegateMask::With(Source(0), 0), kVeSelectOne));
  Emit(TemporaryDestination(ME_EXP_BASE2_FULL_DX, t, 1u << kX), minusOne);
  // The 0.5 stands in x alone and is spread over the lanes as it is added. With 2.7 this gives
  // 3.2, the fraction is 0.2, and the difference is 3; with -1.5 it gives -1, whose fraction is 0.
  Emit(TemporaryDestination(VE_ADD, t), WithSelects(TemporaryWord(t), "xxxx"), Source(0), Source(0));
  Emit(TemporaryDestination(VE_FRACTION, u), TemporaryWord(t));
  Emit(G3EncodeVsDestination(VE_ADD), TemporaryWord(t), Negated(TemporaryWord(u)), Negated(TemporaryWord(u)));
}

bool Translation::Index() {
  // The result's type decides how many registers an element of the indexed operand takes. Source 0
  // is the index and source 1 what is indexed.
  const GLenum type = TypeOf(in_.result);
  if (type != GL_SCALAR_EXT && type != GL_VECTOR_EXT && type != GL_MATRIX_EXT) return false;
  const uint32_t address = OpcodeWord(VE_FLT2FIX_DX) | VeDstType::Encode(kVeDstAddress) | VeWriteMask::Encode(1);
  // Marks a word as relative to the address register and picks its x, the component that `address`
  // writes.
  const auto relative = [](uint32_t word) { return VeRelativeComponent::With(word | VeSrcRelative::kMask, 0); };
  const uint32_t rows = type == GL_MATRIX_EXT ? 4 : 1;
  if (rows == 1) {
    Emit(address, Source(0));
  } else {
    // Each element is four registers: the address is four times the index, 4 made as the dot product of ones.
    const uint32_t t = G3AllocateVsTemporary(compile_);
    // All lanes read 1, so the dot product below is 1 + 1 + 1 + 1 = 4. Index 2 then gives address
    // 8, the first register of the third matrix.
    const uint32_t ones = WithAllSelects(VeNegateMask::With(Source(0), 0), kVeSelectOne);
    Emit(TemporaryDestination(VE_DOT_PRODUCT, t, 1u << kX), ones);
    const uint32_t tx = WithSelects(TemporaryWord(t), "xxxx");
    Emit(TemporaryDestination(VE_MULTIPLY, t, 1u << kX), tx, Source(0), Source(0));
    Emit(address, tx);
  }
  // Each row moves from its own base register plus the address. Move makes its zeros from the same
  // word, so they are relative too and name no other register.
  for (uint32_t row = 0; row < rows; ++row) Move(G3EncodeVsDestination(VE_ADD, row), relative(Source(1, row)));

  // Only the constant file is read with an address on the engine; an index into anything else
  // leaves the shader to the processor.
  if (VeSrcType::Get(Source(1)) != kVeSrcConstant) compile_.shader.hardwareCapable = false;
  return true;
}

// The recorded selects address the register's components directly, for a scalar too.
bool Translation::Swizzle() {
  uint32_t from = Source(0);
  // A program's fog coordinate is (f, 0, 0, 1), whose f lies in one lane of the register that carries it.
  std::array<uint32_t, 4> components = {0, 1, 2, 3};
  const VsSource& source = in_.sources[0];
  if (source.IsSymbol() && compile_.IsOriginProgram()) {
    const VsSymbol& symbol = compile_.SymbolOf(source);
    const VsSymbolRegisters* registers = G3SymbolRegisters(symbol);
    if (registers && symbol.dataType == GL_SCALAR_EXT && symbol.IsBoundTo(VS_BIND_FOG_COORD)) {
      components = {registers->component, kVeSelectZero, kVeSelectZero, kVeSelectOne};
    }
  }
  for (uint32_t lane = 0; lane < 4; ++lane) {
    const Select select = SelectOf(source.selectors[lane]);
    if (select.code == kInvalid) return false;
    // Codes 0 to 3 go through the table, and the constants lie beyond it and pass unchanged. With
    // the fog coordinate in lane 2, a recorded x reads lane 2, y and z read 0, and w reads 1.
    from = VeWithSelect(from, lane, select.code < components.size() ? components[select.code] : select.code);
    // The negation is set again for each lane, because Source drops it for a scalar.
    from = VeNegateMask::With(from, (VeNegateMask::Get(from) & ~(1u << lane)) | uint32_t{select.negate} << lane);
  }
  Move(G3EncodeVsDestination(VE_ADD), from, /*clearNegates=*/true);
  return true;
}

bool Translation::Insert() {
  const uint32_t n = in_.Component();
  const GLenum type = TypeOf(in_.result);
  if (n > 3 || (type != GL_VECTOR_EXT && type != GL_MATRIX_EXT)) return false;
  // A matrix takes the source as its row n. For a vector the row is ignored, and the recorded
  // write mask decides which lane changes.
  Move(G3EncodeVsDestination(VE_ADD, type == GL_MATRIX_EXT ? n : 0), Source(0));
  return true;
}

bool Translation::Extract() {
  const uint32_t n = in_.Component();
  const GLenum type = TypeOf(in_.sources[0]);
  if (n > 3 || (type != GL_VECTOR_EXT && type != GL_MATRIX_EXT)) return false;
  uint32_t from = Source(0, n);
  if (type == GL_VECTOR_EXT) {
    // Spreads lane n over the others, select and negation together: n = 1 turns xyzw into yyyy.
    // The result then finds the value in whichever lane its scalar is kept. A matrix needs none of
    // this, as row n is moved whole.
    for (uint32_t lane = 0; lane < 4; ++lane) from = lane == n ? from : WithLaneFrom(from, lane, n);
  }
  Move(G3EncodeVsDestination(VE_ADD), from);
  return true;
}

// The first three lanes' dot product; a vector result keeps its own w.
void Translation::Dot3() {
  const uint32_t s1 = Source(0);
  const uint32_t first = Conflict(0, 1) ? CopyToTemporary(s1) : s1;
  // A zero in w of both operands removes the fourth product from the four-lane dot product.
  const auto noW = [](uint32_t word) { return VeWithSelect(word, 3, kVeSelectZero); };
  uint32_t control = G3EncodeVsDestination(VE_DOT_PRODUCT);
  if (!compile_.IsOriginProgram() && TypeOf(in_.result) == GL_VECTOR_EXT) {
    VeWriteMask::Set(control, VeWriteMask::Get(control) & ~(1u << kW));
  }
  Emit(control, noW(first), noW(Source(1)), noW(Source(1)));
}

// x - frc(x).
void Translation::Floor() {
  const uint32_t s1 = Source(0);
  const uint32_t t = G3AllocateVsTemporary(compile_);
  Emit(TemporaryDestination(VE_FRACTION, t), s1);
  // With -1.25 the fraction is 0.75, and the difference is -2.
  Emit(G3EncodeVsDestination(VE_ADD), s1, Negated(TemporaryWord(t)), Negated(TemporaryWord(t)));
}

// The base goes through a temporary where the result would overwrite the exponent before it is read.
void Translation::Power() {
  const uint32_t s1 = Source(0);
  // The copy is made when base and exponent are different registers of the input file or of the
  // constant file, which one instruction cannot read together.
  if (Conflict(0, 1)) {
    const uint32_t t = G3AllocateVsTemporary(compile_);
    // Only w of the temporary is written, so w is the one lane of the base that the next
    // instruction may rely on.
    Move(TemporaryDestination(VE_ADD, t, 1u << kW), s1);
    Emit(G3EncodeVsDestination(ME_POWER_FUNC_FF), TemporaryWord(t), Source(1), Source(1));
  } else {
    Emit(G3EncodeVsDestination(ME_POWER_FUNC_FF), s1, Source(1), Source(1));
  }
}

// Returns the number of engine instructions written, or -1 for an opcode or operands that have no
// translation. Every such refusal comes before the first Emit, so -1 leaves the code table as it
// was.
int32_t Translation::Run() {
  const uint32_t s1 = Source(0);
  switch (in_.opcode) {
    case GL_OP_INDEX_EXT:
      if (!Index()) return -1;
      break;
    case GL_OP_NEGATE_EXT: Move(G3EncodeVsDestination(VE_ADD), Negated(s1), /*clearNegates=*/true); break;
    case GL_OP_DOT3_EXT: Dot3(); break;
    case GL_OP_DOT4_EXT: Binary(VE_DOT_PRODUCT); break;
    case GL_OP_MUL_EXT: Binary(VE_MULTIPLY); break;
    case GL_OP_ADD_EXT: Binary(VE_ADD); break;
    case GL_OP_MADD_EXT: MultiplyAdd(); break;
    case GL_OP_FRAC_EXT: Emit(G3EncodeVsDestination(VE_FRACTION), s1); break;
    case GL_OP_MAX_EXT: Binary(VE_MAXIMUM); break;
    case GL_OP_MIN_EXT: Binary(VE_MINIMUM); break;
    case GL_OP_SET_GE_EXT: Binary(VE_SET_GE); break;
    case GL_OP_SET_LT_EXT: Binary(VE_SET_LT); break;
    case GL_OP_CLAMP_EXT: Clamp(); break;
    case GL_OP_FLOOR_EXT: Floor(); break;
    case GL_OP_ROUND_EXT: Round(); break;
    case GL_OP_EXP_BASE_2_EXT: Emit(G3EncodeVsDestination(ME_EXP_BASE2_FULL_DX), s1); break;
    case GL_OP_LOG_BASE_2_EXT: Emit(G3EncodeVsDestination(ME_LOG_BASE2_FULL_DX), s1); break;
    case GL_OP_POWER_EXT: Power(); break;
    case GL_OP_RECIP_EXT: Emit(G3EncodeVsDestination(ME_RECIP_FF), s1); break;
    case GL_OP_RECIP_SQRT_EXT: Emit(G3EncodeVsDestination(ME_RECIP_SQRT_FF), s1); break;
    case GL_OP_SUB_EXT: Binary(VE_ADD, /*negateSecond=*/true); break;
    case GL_OP_CROSS_PRODUCT_EXT: CrossProduct(); break;
    case GL_OP_MULTIPLY_MATRIX_EXT: MultiplyMatrix(); break;
    case GL_OP_MOV_EXT: Move(G3EncodeVsDestination(VE_ADD), s1); break;
    case PROG_OP_SWIZZLE:
      if (!Swizzle()) return -1;
      break;
    case PROG_OP_WRITE_MASK:
      // Refused here, because the destination encoding would silently cut a wider mask down to
      // four bits.
      if (in_.result.writeMask > kAllComponents) return -1;
      Move(G3EncodeVsDestination(VE_ADD), s1);
      break;
    case PROG_OP_INSERT_COMPONENT:
      if (!Insert()) return -1;
      break;
    case PROG_OP_EXTRACT_COMPONENT:
      if (!Extract()) return -1;
      break;
    case PROG_OP_LIGHTING:
      // The three operands differ in w alone: from (x, y, z, w) they are (x, y, z, y), (x, y, z,
      // x) and the source as it is.
      Emit(G3EncodeVsDestination(ME_LIGHT_COEFF_DX), WithLaneFrom(s1, 3, 1), WithLaneFrom(s1, 3, 0), s1);
      break;
    case PROG_OP_DISTANCE: Binary(VE_DISTANCE_VECTOR); break;
    // The source may be a vector, so its x is copied to w: (x, y, z, w) is read as (x, y, z, x).
    case PROG_OP_EXP_PARTIAL: Emit(G3EncodeVsDestination(ME_EXP_BASE2_DX), WithLaneFrom(s1, 3, 0)); break;
    case PROG_OP_LOG_PARTIAL: Emit(G3EncodeVsDestination(ME_LOG_BASE2_DX), WithLaneFrom(s1, 3, 0)); break;
    default: return -1;
  }
  return static_cast<int32_t>(written_);
}

}  // namespace

// Writes behind the shader's present code and leaves instructionCount for the caller to advance by
// the result. A shader that outgrows the engine or the memory is reported through hardwareCapable
// and outOfMemory, not through -1.
int32_t G3TranslateVsInstruction(VsCompile& compile, const VsRecordedInstruction& instruction) {
  return Translation(compile, instruction).Run();
}

}  // namespace zrv::gl
