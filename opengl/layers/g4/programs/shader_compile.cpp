// The compile of a recorded vertex shader into an IL stream: input, constant and temporary registers, the
// translation of each instruction, and the debug file.
#include <algorithm>
#include <cstdio>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/layers/g4/programs/il_listing.h"
#include "opengl/layers/g4/programs/shader_operands.h"
#include "opengl/layers/g4/programs/vertex_shader.h"
#include "opengl/shading/vshader/parameter_groups.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/dirty_bit_a.h"

namespace zrv::gl {
namespace {

// Turns a recorded vertex shader into a stream of IL words, together with the register numbers and
// constant lists that go with it. The entry point at the end builds the interpreter's form first,
// then runs a compile object that hands out inputs and constants, writes the header and translates
// the instructions in order, giving out temporaries as they come into use. The steps share the
// usedByCompiled mark on the symbols and the registers kept in their layerData, so their order
// matters. How the run ended comes back as an Outcome, which the entry point turns into success, a
// fall back to the interpreter, a GL error or a failure.
constexpr const char* kDebugFile = "ilvshader.txt";

// A matrix takes a register for each row. The rows must be neighbours, because the insert and
// extract translations reach a row by adding its number to the first register's.
uint32_t RegisterCount(const VsSymbol& symbol) { return symbol.dataType == GL_MATRIX_EXT ? 4 : 1; }

// A binding without a flag of its own gives an empty set, so it adds nothing to the input mask.
Flags<VsInput> UsageOf(uint32_t bindingKey) {
  switch (bindingKey) {
    case VS_BIND_COLOR: return VsInput::kColor;
    case VS_BIND_SECONDARY_COLOR: return VsInput::kSecondaryColor;
    case VS_BIND_TEXCOORD: return VsInput::kTexCoords;
    case VS_BIND_NORMAL: return VsInput::kNormal;
    case VS_BIND_FOG_COORD: return VsInput::kFogCoord;
    case VS_BIND_WEIGHT: return VsInput::kWeights;
    default: return {};
  }
}

// A register file of flags, first fit, growing at the end.
template <typename Entry>
class RegisterFile {
 public:
  // Holds references to the caller's array and keeps no state of its own, so a fresh one can be
  // made for each assignment. Taking registers does not mark them: the caller does that
  // afterwards.
  RegisterFile(OwnedArray<Entry>& entries, uint32_t growth) : entries_(entries), growth_(growth) {}

  // `count` side by side: from the lowest free one when they fit there, else after the last one in use.
  std::optional<uint32_t> Take(uint32_t count, auto isFree) {
    // Registers past the end of the array count as free, since the array is grown to hold them.
    const auto free = [&](uint32_t first) {
      for (uint32_t i = first; i < first + count; ++i) {
        if (i < entries_.size() && !isFree(entries_[i])) return false;
      }
      return true;
    };
    uint32_t lowest = 0;
    while (lowest < entries_.size() && !isFree(entries_[lowest])) ++lowest;
    uint32_t first = lowest;
    // Only the lowest gap is tried. With 0, 1 and 3 in use out of 8, a matrix finds register 2
    // free but 3 taken; the search then walks back from 8 to 4, and registers 4 to 7 fit without
    // growth.
    if (!free(first)) {
      first = static_cast<uint32_t>(entries_.size());
      while (first > 0 && isFree(entries_[first - 1])) --first;
    }
    while (first + count > entries_.size()) {
      // Growing may move the array, so a reference to an entry taken before this call must not be
      // used after it.
      if (!entries_.Resize(entries_.size() + growth_)) return std::nullopt;
    }
    return first;
  }

  Entry& operator[](uint32_t index) { return entries_[index]; }

 private:
  OwnedArray<Entry>& entries_;
  uint32_t growth_;
};

// A shader that GL accepts but the card cannot run (too many inputs or constants, or an indexed operation) is not
// native: the processor runs it.
enum class Outcome { kDone, kRefused, kNotNative, kOutOfMemory };

constexpr uint32_t kNativeConstants = 256;  // The vertex bank.

// One run of the translation for one record. The object holds the running totals and masks, while
// the registers go straight into the compiled form and the symbols; the caller copies the totals
// into the record only when the run succeeds.
class ShaderCompile {
 public:
  ShaderCompile(VertexShaderRecord& record, G4CompiledVertexShader& compiled)
      : record_(record),
        compiled_(compiled),
        symbols_(record.symbols),
        writer_({compiled.words, compiled.wordCount, G4CompiledVertexShader::kWordGrowth}) {}

  // The input count has to be known before the header is written, and the constants must have
  // registers before an instruction names them. Any outcome but kDone ends the run at once and
  // leaves a partial stream, which the caller drops by zeroing its word count.
  Outcome Run() {
    if (record_.instructionCount == 0) return Outcome::kRefused;
    const auto writes = [&](std::initializer_list<GLenum> outputs) {
      return std::ranges::any_of(record_.Instructions(), [&](const VsRecordedInstruction& instruction) {
        return std::ranges::any_of(outputs, [&](GLenum output) { return instruction.result.IsOutput(output); });
      });
    };
    // These flags are worked out before Reset, which decides from them whether to keep temporaries
    // back.
    writesFog_ = writes({GL_OUTPUT_FOG_EXT});
    compiled_.writesBackColors = writes({PROG_OUTPUT_BACK_COLOR0, PROG_OUTPUT_BACK_COLOR1});
    compiled_.writesPointSize = writes({PROG_OUTPUT_POINT_SIZE});
    if (!Reset()) return Outcome::kOutOfMemory;
    if (Outcome outcome = AssignInputs(); outcome != Outcome::kDone) return outcome;
    if (Outcome outcome = AssignConstants(); outcome != Outcome::kDone) return outcome;
    if (Outcome outcome = AssignFogConstant(); outcome != Outcome::kDone) return outcome;
    WriteHeader();
    const auto instructions = record_.Instructions();
    for (uint32_t i = 0; i < instructions.size(); ++i) {
      if (Outcome outcome = Translate(i); outcome != Outcome::kDone) return outcome;
    }
    // Comes after the last instruction, because the shader may write its fog coordinate several
    // times or a long way before the end, and only the final value counts.
    if (writesFog_) WriteFogFunction();
    writer_.Word(kIlEnd);
    if (writer_.Failed()) return Outcome::kOutOfMemory;
    // The size is given in words of the stream, with the header and the end mark included, not in
    // recorded instructions.
    counts_.instructions = compiled_.wordCount;
    counts_.locals = peakLocals_;
    return Outcome::kDone;
  }

  const VsCounts& Counts() const { return counts_; }
  // The units whose coordinates the stream writes.
  const std::array<uint8_t, kG4ShaderTexCoordUnits>& TexCoordOutputs() const { return texCoordOutputs_; }
  Flags<VsInput> InputMask() const { return inputMask_; }
  uint32_t TexCoordInputs() const { return texCoordInputs_; }

 private:
  bool Reset() {
    compiled_.wordCount = 0;
    compiled_.inputBindings.fill({});
    // Register 0 is kept for the vertex position even when the shader never reads it; other inputs
    // start at 1.
    compiled_.inputs[0].used = true;
    compiled_.constantRegisters = 0;
    compiled_.temporariesUsed = 0;
    compiled_.unboundConstantCount = compiled_.boundInvariantCount = 0;
    compiled_.boundInvariantGroups = compiled_.stateGroups = {};
    compiled_.refusedByLink = false;
    std::ranges::fill(compiled_.constantsUsed.Span(), uint8_t{0});
    std::ranges::fill(compiled_.temporaries.Span(), G4CompiledVertexShader::TemporaryRegister{});
    compiled_.fogConstant.reset();
    const bool clamps = std::ranges::any_of(record_.Instructions(), [](const VsRecordedInstruction& instruction) {
      return instruction.opcode == GL_OP_CLAMP_EXT;
    });
    const bool discards = compiled_.writesBackColors || compiled_.writesPointSize || clamps;
    // The reserved temporaries are kept back all together or not at all. They hold the fog
    // coordinate and its scratch values, the outputs that the card does not take, and the first
    // half of a clamp.
    reservedTemporaries_ = writesFog_ || discards ? kG4ReservedTemporaries : 0;
    for (uint32_t number = 0; number < reservedTemporaries_; ++number) {
      // Four components in use make the register look full, so that no scalar is packed into it.
      compiled_.temporaries[number] = {.used = true, .components = 4};
    }
    compiled_.temporariesUsed = reservedTemporaries_;
    for (VsSymbol& symbol : symbols_.All()) {
      symbol.usedByCompiled = false;
      // The register block is allocated once and kept for later compiles; its old contents do no
      // harm, because a symbol gets new registers before the translators read them.
      if (!symbol.layerData) symbol.layerData = IcdCalloc(1, sizeof(G4SymbolRegisters));
      if (!symbol.layerData) return false;
    }
    return true;
  }

  static G4SymbolRegisters& RegistersOf(VsSymbol& symbol) { return *static_cast<G4SymbolRegisters*>(symbol.layerData); }

  // Visits a symbol once for each operand that names it, in the order of the instructions. The
  // visitors use the usedByCompiled mark to pass over repeats.
  template <typename Visit>
  void ForEachSourceSymbol(Visit visit) {
    for (const VsRecordedInstruction& instruction : record_.Instructions()) {
      for (const VsSource& source : instruction.sources) {
        if (source.IsSymbol()) visit(source.index);
      }
    }
  }

  // Gives registers to the variants that the instructions read, in order of first use. A variant
  // that is declared but never read takes none.
  Outcome AssignInputs() {
    uint32_t next = 1;
    bool notNative = false;
    ForEachSourceSymbol([&](uint32_t index) {
      VsSymbol& symbol = symbols_[index];
      // The storage is tested first, so a constant or a local is not marked here; a mark set now
      // would make the later steps pass it over.
      if (symbol.storage != GL_VARIANT_EXT || std::exchange(symbol.usedByCompiled, true)) return;
      ++counts_.variants;
      G4SymbolRegisters& registers = RegistersOf(symbol);
      if (symbol.IsBoundTo(VS_BIND_VERTEX)) {
        registers.number = 0;
        compiled_.inputBindings[0] = {VS_BIND_VERTEX, 0};
        return;
      }
      if (next >= kG4VertexInputRegisters) {
        symbol.usedByCompiled = false;  // It has no register for the setters to write.
        // The walk goes on after the registers run out, so the remaining variants are still
        // counted and unmarked in the same way.
        notNative = true;
        return;
      }
      registers.number = next++;
      compiled_.inputs[registers.number].used = true;
      if (!symbol.valueLocked) {
        // A variant not bound to GL state is fed by its own symbol, so the binding records the
        // symbol's id in place of a state key.
        compiled_.inputBindings[registers.number] = {kG4UnboundVariantInput, 0, symbol.id};
        return;
      }
      compiled_.inputBindings[registers.number] = {symbol.bindingKey, symbol.bindingIndex};
      inputMask_ |= UsageOf(symbol.bindingKey);
      // A bit for each coordinate set read: a binding to set 2 adds 1 << 2, which is 4.
      if (symbol.IsBoundTo(VS_BIND_TEXCOORD)) texCoordInputs_ |= 1u << symbol.bindingIndex;
    });
    compiled_.inputCount = next;
    return notNative ? Outcome::kNotNative : Outcome::kDone;
  }

  // Constants are never released during a compile, so the registers in use stay packed from 0 and
  // the next one taken equals constantRegisters.
  Outcome AssignConstant(VsSymbol& symbol) {
    if (ComponentCountOf(symbol.dataType) == 0) return Outcome::kRefused;
    RegisterFile<uint8_t> file(compiled_.constantsUsed, G4CompiledVertexShader::kRegisterGrowth);
    const std::optional<uint32_t> first = file.Take(RegisterCount(symbol), [](uint8_t used) { return !used; });
    if (!first) return Outcome::kOutOfMemory;
    // The whole symbol must fit in the bank. A matrix that would start at 254 needs registers up
    // to 257, so 254 + 4 = 258 exceeds 256 and the shader goes to the processor.
    if (*first + RegisterCount(symbol) > kNativeConstants) return Outcome::kNotNative;
    G4SymbolRegisters& registers = RegistersOf(symbol);
    registers = {.number = *first};
    for (uint32_t row = 0; row < RegisterCount(symbol); ++row) {
      file[*first + row] = 1;
      registers.rows[row] = *first + row;
    }
    compiled_.constantRegisters += RegisterCount(symbol);
    ++(symbol.storage == GL_INVARIANT_EXT ? counts_.invariants : counts_.localConstants);
    return Outcome::kDone;
  }

  // The elements of an array are given their registers together, at the first use of any of them.
  Outcome AssignConstants() {
    Outcome outcome = Outcome::kDone;
    ForEachSourceSymbol([&](uint32_t index) {
      const VsSymbol& named = symbols_[index];
      if (named.storage != GL_INVARIANT_EXT && named.storage != GL_LOCAL_CONSTANT_EXT) return;
      if (named.usedByCompiled || outcome != Outcome::kDone) return;
      // If symbols 5 to 7 form an array and an instruction first names 6, the walk starts at 5 and
      // gives all three their registers. Elements that no instruction names are marked too, and so
      // end up in the lists of constants. A symbol outside any group is handled as a group of one.
      const uint32_t start = GroupStartOf(symbols_, index);
      const uint32_t count = std::max(symbols_[start].groupRemaining, 1u);
      for (uint32_t i = start; i < start + count && outcome == Outcome::kDone; ++i) {
        VsSymbol& element = symbols_[i];
        if (std::exchange(element.usedByCompiled, true)) continue;
        outcome = AssignConstant(element);
      }
    });
    return outcome;
  }

  // The fog function's constants take the register after the shader's own.
  Outcome AssignFogConstant() {
    if (!writesFog_) return Outcome::kDone;
    if (compiled_.constantRegisters >= kNativeConstants) return Outcome::kNotNative;
    // The register is not marked in constantsUsed, so this must run after the last shader constant
    // is placed. Counting it in constantRegisters makes room for it in the staging array.
    compiled_.fogConstant = compiled_.constantRegisters++;
    return Outcome::kDone;
  }

  // The card blends by the fog share, which the fixed functions' programs compute: the shader's coordinate c becomes
  // clamp(GL_LINEAR ? scale + factor |c| : e^(factor d)), d being c squared under GL_EXP2 and |c| otherwise. The
  // constants' last two components choose, so that one program serves every mode.
  void WriteFogFunction() {
    // Reads the coordinate from the temporary to which the shader's fog writes were redirected.
    // For linear fog from 10 to 50, scale is 1.25 and factor -0.025, so a coordinate of 30 gives
    // 1.25 - 0.75 = 0.5.
    constexpr uint32_t kCoordinate = kG4FogCoordinateTemporary, kScratch = kG4FogScratchTemporary;
    const uint32_t constant = *compiled_.fogConstant;
    constexpr uint32_t kXxxx = IlReplicated(kIlSelectX), kYyyy = IlReplicated(kIlSelectY),
                       kZzzz = IlReplicated(kIlSelectZ), kWwww = IlReplicated(kIlSelectW),
                       kZeros = IlReplicated(kIlSelectZero), kOnes = IlReplicated(kIlSelectOne);
    const auto write = [&](IlOpcode opcode, IlRegisterType type, uint32_t number, uint32_t component,
                           std::initializer_list<std::pair<uint32_t, uint32_t>> sources) {
      writer_.Opcode(opcode);
      writer_.Operand(type, number, IlWriteField(component));
      for (const auto& [registerWord, swizzle] : sources) writer_.Operand(registerWord, swizzle);
    };
    const uint32_t c = IlRegisterWord(kIlTemporary, kCoordinate), t = IlRegisterWord(kIlTemporary, kScratch);
    const uint32_t k = IlRegisterWord(kIlConstant, constant);
    write(IL_ABS, kIlTemporary, kScratch, kX, {{c, kXxxx}});                          // |c|
    write(IL_MUL, kIlTemporary, kScratch, kY, {{t, kXxxx}, {t, kXxxx}});              // c squared
    // IL_LRP blends its last two sources by the first, so a z of 1 in the constant picks c squared
    // and 0 picks |c|.
    write(IL_LRP, kIlTemporary, kScratch, kZ, {{k, kZzzz}, {t, kYyyy}, {t, kXxxx}});  // d
    // Both modes share this sum. The exponential ones therefore need a scale of 0, or the result
    // would be multiplied by e^scale.
    write(IL_MAD, kIlTemporary, kScratch, kW, {{t, kZzzz}, {k, kYyyy}, {k, kXxxx}});  // scale + factor d
    // The x component can be reused here, because d already holds what was needed of |c|.
    write(IL_MIN, kIlTemporary, kScratch, kX, {{t, kWwww}, {t, kZeros}});             // never past e^0
    write(IL_EXPE, kIlTemporary, kScratch, kX, {{t, kXxxx}});                         // e^(factor d)
    write(IL_LRP, kIlTemporary, kScratch, kY, {{k, kWwww}, {t, kWwww}, {t, kXxxx}});  // by the mode
    write(IL_MAX, kIlTemporary, kScratch, kY, {{t, kYyyy}, {t, kZeros}});
    write(IL_MIN, kIlFog, 0, kX, {{t, kYyyy}, {t, kOnes}});
  }

  void WriteHeader() {
    writer_.Word(kIlStreamMark);
    writer_.Word(kIlGeneratedVertexVersion);
    // Declares the registers from 0 up to the input count without gaps, so register 0 is declared
    // even for a shader that does not read the position.
    for (uint32_t number = 0; number < compiled_.inputCount; ++number) {
      for (uint32_t word : IlInputDeclaration(number)) writer_.Word(word);
    }
  }

  // Gives a local its registers when an instruction first names it, or names it again after a
  // release. Other kinds of symbol, and locals that still hold registers, pass through unchanged.
  Outcome AssignTemporary(uint32_t index) {
    VsSymbol& symbol = symbols_[index];
    if (symbol.storage != GL_LOCAL_EXT || symbol.usedByCompiled) return Outcome::kDone;
    if (ComponentCountOf(symbol.dataType) == 0) return Outcome::kRefused;
    using Temporary = G4CompiledVertexShader::TemporaryRegister;
    RegisterFile<Temporary> file(compiled_.temporaries, G4CompiledVertexShader::kRegisterGrowth);
    G4SymbolRegisters& registers = RegistersOf(symbol);

    std::optional<uint32_t> shared;
    if (symbol.dataType == GL_SCALAR_EXT) {
      for (uint32_t i = 0; i < compiled_.temporaries.size() && !shared; ++i) {
        const Temporary& temporary = compiled_.temporaries[i];
        // Scalars are packed up to four to a register: the first takes x, the next y, and a fifth
        // needs another register. A vector or matrix row counts four components and is never
        // shared.
        if (temporary.used && temporary.components > 0 && temporary.components < 4) shared = i;
      }
    }
    const std::optional<uint32_t> first =
        shared ? shared : file.Take(RegisterCount(symbol), [](const Temporary& t) { return !t.used; });
    if (!first) return Outcome::kOutOfMemory;

    registers = {.number = *first};
    if (symbol.dataType == GL_SCALAR_EXT) {
      Temporary& temporary = file[*first];
      registers.component = temporary.components;
      temporary.used = true;
      // Components are handed out upwards only. If the scalar in x is dead while y is live, the
      // next one still takes z; x comes back when the whole register is released.
      temporary.symbols[temporary.components++] = index;
    } else {
      for (uint32_t row = 0; row < RegisterCount(symbol); ++row) {
        file[*first + row] = {.used = true, .components = 4, .symbols = {index, index, index, index}};
        registers.rows[row] = *first + row;
      }
    }
    // A high-water mark: releasing registers does not lower it, since the stream has already named
    // them.
    compiled_.temporariesUsed = std::max(compiled_.temporariesUsed, *first + RegisterCount(symbol));
    symbol.usedByCompiled = true;
    // Counts symbols, not registers: four scalars in one register are four locals, and a matrix is
    // one.
    peakLocals_ = std::max(peakLocals_, ++liveLocals_);
    return Outcome::kDone;
  }

  // The components of the symbol that the instruction writes.
  uint32_t WrittenComponents(const VsRecordedInstruction& instruction, uint32_t index) const {
    if (!instruction.result.IsSymbol() || instruction.result.index != index) return 0;
    switch (symbols_[index].dataType) {
      case GL_SCALAR_EXT: return kAllComponents;
      case GL_VECTOR_EXT:
        // An insertion replaces one component, so component 2 gives the mask 4. The minimum keeps
        // the shift in range for a bad component number, which the translator refuses when it gets
        // there.
        if (instruction.opcode == PROG_OP_INSERT_COMPONENT)
          return 1u << std::min<uint32_t>(instruction.Component(), kW);
        return instruction.result.writeMask;
      default: return 0;  // a matrix is written a row at a time
    }
  }

  // Whether a later instruction reads the symbol before later ones have written all of it.
  bool IsLiveAfter(uint32_t instruction, uint32_t index) const {
    uint32_t written = 0;
    for (const VsRecordedInstruction& later : record_.Instructions().subspan(instruction + 1)) {
      // Sources are looked at before the result, since an instruction that reads and overwrites
      // the same symbol still needs the old value.
      for (const VsSource& source : later.sources) {
        if (source.IsSymbol() && source.index == index) return true;
      }
      written |= WrittenComponents(later, index);
      if ((written & kAllComponents) == kAllComponents) return false;
    }
    return false;
  }

  void ReleaseDeadTemporaries(uint32_t instruction) {
    for (G4CompiledVertexShader::TemporaryRegister& temporary :
         compiled_.temporaries.Span().subspan(reservedTemporaries_)) {
      if (!temporary.used) continue;
      const auto occupants = std::span(temporary.symbols).first(temporary.components);
      // A shared register stays while any one of its scalars is live, because registers are freed
      // whole.
      if (std::ranges::any_of(occupants, [&](uint32_t index) { return IsLiveAfter(instruction, index); })) continue;
      for (uint32_t index : occupants) {
        // A vector is listed four times in its register, and a matrix four times in each of four.
        // The exchange lets the count drop once for the symbol, however often it is met.
        if (std::exchange(symbols_[index].usedByCompiled, false)) --liveLocals_;
      }
      temporary = {};
    }
  }

  void NoteTexCoordOutput(const VsResult& result) {
    if (result.kind != VS_OPERAND_OUTPUT) return;
    // The subtraction is unsigned, so an output numbered below the first coordinate set wraps to a
    // huge value and fails the range test. The position, three below it, becomes 4294967293.
    const uint32_t unit = result.index - GL_OUTPUT_TEXTURE_COORD0_EXT;
    if (unit < kG4ShaderTexCoordUnits) texCoordOutputs_[unit] = 1;
  }

  Outcome Translate(uint32_t i) {
    const VsRecordedInstruction& instruction = record_.Instructions()[i];
    const uint32_t code = instruction.opcode - kG4FirstShaderOp;
    if (code >= kG4ShaderOps) return Outcome::kRefused;
    // Must come before the translator call: the table refuses this operation too, and the shader
    // would then end in a GL error instead of running on the processor.
    if (instruction.opcode == GL_OP_INDEX_EXT) return Outcome::kNotNative;
    if (instruction.result.IsSymbol()) {
      // The translators read register numbers from the symbols, so the result and the sources need
      // theirs first.
      if (Outcome outcome = AssignTemporary(instruction.result.index); outcome != Outcome::kDone) return outcome;
    }
    for (const VsSource& source : instruction.sources) {
      if (!source.IsSymbol()) continue;
      if (Outcome outcome = AssignTemporary(source.index); outcome != Outcome::kDone) return outcome;
    }
    if (G4ShaderOpTranslators[code](writer_, symbols_, instruction) < 0) return Outcome::kRefused;
    NoteTexCoordOutput(instruction.result);
    if (writer_.Failed()) return Outcome::kOutOfMemory;
    // Released only after the instruction is written, so a result newly given a register never
    // lands on that of a source read for the last time here.
    ReleaseDeadTemporaries(i);
    return Outcome::kDone;
  }

  VertexShaderRecord& record_;
  G4CompiledVertexShader& compiled_;
  const VsSymbolList& symbols_;
  IlWriter writer_;
  VsCounts counts_;
  Flags<VsInput> inputMask_;
  uint32_t texCoordInputs_ = 0;
  std::array<uint8_t, kG4ShaderTexCoordUnits> texCoordOutputs_{};
  uint32_t liveLocals_ = 0;
  uint32_t peakLocals_ = 0;
  bool writesFog_ = false;
  uint32_t reservedTemporaries_ = 0;
};

// Replaces the file at each successful compile, in the process's current directory: the raw words
// in hexadecimal, then the readable listing. If it cannot be opened the compile carries on without
// it.
void WriteDebugFile(std::span<const uint32_t> words) {
  std::FILE* file = std::fopen(kDebugFile, "w");
  if (!file) return;
  for (uint32_t word : words) std::fprintf(file, "%08x\n", word);
  G4PrintIlProgram(words, file);
  std::fclose(file);
}

// The lists of constants in symbol order, and the staging array.
bool ListConstants(const VertexShaderRecord& record, G4CompiledVertexShader& compiled) {
  const VsSymbolList& symbols = record.symbols;
  // Both lists get room for as many entries as there are symbols, so the loop below needs no
  // checks however the constants divide.
  if (!compiled.unboundConstants.Reserve(symbols.count) || !compiled.boundInvariants.Reserve(symbols.count) ||
      !compiled.staging.Allocate(compiled.constantRegisters)) {
    return false;
  }
  // The fog register is filled from GL's fog state, though no symbol stands for it, so its state
  // group is added by hand.
  if (compiled.fogConstant) compiled.stateGroups |= DirtyBitA::kFog;
  for (uint32_t index = 1; index < symbols.count; ++index) {
    const VsSymbol& symbol = symbols[index];
    if (!symbol.usedByCompiled || (symbol.storage != GL_INVARIANT_EXT && symbol.storage != GL_LOCAL_CONSTANT_EXT)) {
      continue;
    }
    compiled.stateGroups |= ParameterStateGroups(symbol.stateBindingWord);
    // Invariants bound to GL state go into a list of their own, with the state that they depend
    // on, so they can be refreshed when it changes. Local constants and unbound invariants go into
    // the other.
    if (symbol.storage == GL_INVARIANT_EXT && symbol.valueLocked) {
      compiled.boundInvariants[compiled.boundInvariantCount++] = index;
      compiled.boundInvariantGroups |= symbol.bindingDirtyMask;
      compiled.stateGroups |= symbol.bindingDirtyMask;
    } else {
      compiled.unboundConstants[compiled.unboundConstantCount++] = index;
    }
  }
  return true;
}

}  // namespace

// Returns false only when something could not be allocated or built. A shader that is refused, or
// that only the processor can run, still returns true, so the caller must look at the compiled
// flag and hardwareCapable to tell these apart.
bool G4CompileVertexShader(GlContext& ctx, VertexShaderRecord& record) {
  G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx, record);
  if (!compiled) return false;
  // Cleared first, so that each early return leaves the form marked as not compiled.
  compiled->compiled = false;
  // The interpreter's pass marks the symbols its own way: the translation's marks, which the setters read, come last.
  if (!ProgBuildInterpreterForm(record, compiled->interpreter)) return false;
  const VsCounts interpreted = record.counts;
  ShaderCompile compile(record, *compiled);
  const Outcome outcome = compile.Run();
  // If the lists cannot be allocated the outcome is still kDone; it then matches neither case
  // below and ends in the final return of false.
  if (outcome == Outcome::kDone && ListConstants(record, *compiled)) {
    record.counts = compile.Counts();
    record.inputMask = compile.InputMask();
    record.texCoordInputUsed = compile.TexCoordInputs();
    compiled->constantsDirty = false;
    compiled->compiled = true;
    compiled->unitFlags = compile.TexCoordOutputs();
    record.hardwareCapable = true;
    WriteDebugFile(compiled->words.Span().first(compiled->wordCount));
    return true;
  }
  compiled->wordCount = 0;
  if (outcome == Outcome::kNotNative) {
    // The shader is valid, only not for the card: the processor runs it, with the interpreter's counts and marks.
    record.hardwareCapable = false;
    // The translation cleared or changed the marks on the symbols, so the interpreter's pass is
    // run again to put its own back.
    if (!ProgBuildInterpreterForm(record, compiled->interpreter)) return false;
    record.counts = interpreted;
    return true;
  }
  record.counts = {};
  record.inputMask = {};
  record.texCoordInputUsed = 0;
  if (outcome == Outcome::kRefused) {
    IcdSetGlError(GL_INVALID_OPERATION);
    return true;
  }
  return false;
}

}  // namespace zrv::gl
