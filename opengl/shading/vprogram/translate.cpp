/*
 * Turns a serialized vertex program into the operations of a vertex shader, so that both kinds of
 * program run on the same machinery. ProgTranslateVertexProgram creates a shader record, lets a
 * Translator fill it through a VsRecorder, and commits it only if no error came up. The Translator
 * first gives every attribute, parameter and temporary a symbol, then lays relatively addressed
 * arrays out side by side, and then walks the instructions. Each instruction loads its sources
 * through scratch symbols, runs its operation and writes the result, by way of another scratch if
 * it is masked.
 */
#include "opengl/shading/vprogram/translate.h"

#include <algorithm>
#include <bitset>

#include "opengl/context/context.h"
#include "opengl/shading/vshader/record.h"
#include "opengl/shading/vshader/values.h"
#include "opengl/state/generic_state.h"

namespace zrv::gl {
namespace {

using vp::Opcode;

constexpr VsSymbolType kVectorLocal{GL_VECTOR_EXT, GL_LOCAL_EXT};
constexpr VsSymbolType kScalarLocal{GL_SCALAR_EXT, GL_LOCAL_EXT};
constexpr VsSymbolType kVectorInvariant{GL_VECTOR_EXT, GL_INVARIANT_EXT};
constexpr VsSymbolType kVectorVariant{GL_VECTOR_EXT, GL_VARIANT_EXT};

constexpr VsSelectors kNegatedSelectors{GL_NEGATIVE_X_EXT, GL_NEGATIVE_Y_EXT, GL_NEGATIVE_Z_EXT, GL_NEGATIVE_W_EXT};

using Sources = std::array<GLuint, 3>;
using SymbolsBySlot = std::array<GLuint, kMaxProgramItems>;

// The shader operation that does an instruction's work.
constexpr GLenum OperationOf(Opcode opcode) {
  // Opcodes that share an operation differ in how EmitOperation prepares their operands: kAbs is
  // the maximum of a value and its negation, kDph a four-component product with the first w forced
  // to one, and kArl a floor of one component.
  switch (opcode) {
    case Opcode::kMov: return GL_OP_MOV_EXT;
    case Opcode::kLit: return PROG_OP_LIGHTING;
    case Opcode::kRcp: return GL_OP_RECIP_EXT;
    case Opcode::kRsq: return GL_OP_RECIP_SQRT_EXT;
    case Opcode::kEx2: return GL_OP_EXP_BASE_2_EXT;
    case Opcode::kExp: return PROG_OP_EXP_PARTIAL;
    case Opcode::kLg2: return GL_OP_LOG_BASE_2_EXT;
    case Opcode::kLog: return PROG_OP_LOG_PARTIAL;
    case Opcode::kFrc: return GL_OP_FRAC_EXT;
    case Opcode::kFlr:
    case Opcode::kArl: return GL_OP_FLOOR_EXT;
    case Opcode::kMul: return GL_OP_MUL_EXT;
    case Opcode::kAdd: return GL_OP_ADD_EXT;
    case Opcode::kDp3: return GL_OP_DOT3_EXT;
    case Opcode::kDp4:
    case Opcode::kDph: return GL_OP_DOT4_EXT;
    case Opcode::kDst: return PROG_OP_DISTANCE;
    case Opcode::kMin: return GL_OP_MIN_EXT;
    case Opcode::kAbs:
    case Opcode::kMax: return GL_OP_MAX_EXT;
    case Opcode::kSlt: return GL_OP_SET_LT_EXT;
    case Opcode::kSge: return GL_OP_SET_GE_EXT;
    case Opcode::kXpd: return GL_OP_CROSS_PRODUCT_EXT;
    case Opcode::kPow: return GL_OP_POWER_EXT;
    case Opcode::kSub: return GL_OP_SUB_EXT;
    case Opcode::kMad: return GL_OP_MADD_EXT;
    case Opcode::kSwz: return PROG_OP_SWIZZLE;
  }
  return GL_NONE;
}

GLenum OutputCodeOf(vp::OutputBindingWord word) {
  // The face matters for the two colours only.
  const bool back = vp::output::ColorBack::Get(word);
  switch (vp::output::Class::Get(word)) {
    case vp::OutputClass::kPosition: return GL_OUTPUT_VERTEX_EXT;
    case vp::OutputClass::kFogCoord: return GL_OUTPUT_FOG_EXT;
    case vp::OutputClass::kPointSize: return PROG_OUTPUT_POINT_SIZE;
    case vp::OutputClass::kColor: return back ? PROG_OUTPUT_BACK_COLOR0 : GL_OUTPUT_COLOR0_EXT;
    case vp::OutputClass::kSecondaryColor: return back ? PROG_OUTPUT_BACK_COLOR1 : GL_OUTPUT_COLOR1_EXT;
    // The codes of the texture coordinates are consecutive, so unit 2 is the base code plus 2.
    case vp::OutputClass::kTexCoord: return GL_OUTPUT_TEXTURE_COORD0_EXT + vp::output::Unit::Get(word);
  }
  return GL_NONE;
}

VsSelectors SelectorsOfSource(vp::SourceOperandWord word) {
  // One sign covers the whole operand, so a negated .yzxx becomes -y, -z, -x, -x.
  const VsSelectors& choices = vp::source::Negate::Get(word) ? kNegatedSelectors : kIdentitySelectors;
  VsSelectors selectors;
  for (size_t axis : {kX, kY, kZ, kW}) selectors[axis] = choices[vp::source::Component(word, axis)];
  return selectors;
}

VsSelectors SelectorsOfExtendedSwizzle(vp::ExtendedSwizzleWord word) {
  // In the order of vp::Selector.
  constexpr GLenum kChoices[] = {GL_X_EXT,          GL_Y_EXT,          GL_Z_EXT,           GL_W_EXT,
                                 GL_NEGATIVE_X_EXT, GL_NEGATIVE_Y_EXT, GL_NEGATIVE_Z_EXT,  GL_NEGATIVE_W_EXT,
                                 GL_ONE_EXT,        GL_ZERO_EXT,       GL_NEGATIVE_ONE_EXT};
  VsSelectors selectors;
  for (size_t axis : {kX, kY, kZ, kW})
    selectors[axis] = kChoices[static_cast<uint8_t>(word >> vp::SelectorShift(axis))];
  // Each selector fills one byte of the word, and the cast above cuts off its neighbours. Unlike
  // in an ordinary source, every component has its own sign and can be a constant 0, 1 or -1.
  return selectors;
}

bool IsRelative(vp::SourceOperandWord word) { return vp::Kind::Get(word) == vp::WordKind::kRelativeSource; }

// A view into the serialized words, good only as long as the program itself.
struct Instruction {
  vp::InstructionWord word;
  Opcode opcode;
  std::span<const uint32_t> operands;

  // The sources come first among the operands. The extended swizzle of a kSwz is read separately,
  // from the last one.
  std::span<const vp::SourceOperandWord> SourceWords() const { return operands.first(vp::SourceCount(opcode)); }
};

template <typename Visit>
void ForEachInstruction(const SerializedVertexProgram& program, Visit visit) {
  std::span<const uint32_t> words = program.From(vp::kInstructions);
  for (uint32_t i = 0; i < program.Count(vp::kInstructions); ++i) {
    const Opcode opcode = vp::instruction::Operation::Get(words[0]);
    visit(Instruction{words[0], opcode, words.subspan(1, vp::OperandWordCount(opcode))});
    // Instructions vary in length, so the next one is found only through the opcode of this one:
    // with two operand words it starts three words on. The operand counts must therefore match
    // what the serializer wrote.
    words = words.subspan(1 + vp::OperandWordCount(opcode));
  }
}

// Serves a single translation. It keeps references to the context, the program and the record,
// which must outlive it.
class Translator {
 public:
  Translator(GlContext& ctx, const SerializedVertexProgram& program, VertexProgramRecord& record,
             VertexShaderRecord& shader)
      : ctx_(ctx), program_(program), record_(record), out_(ctx, shader) {}

  GLenum Translate() {
    // The scratch symbols must exist before the attributes, because MaterialAttribute already
    // emits code that uses one.
    MakeLocals();
    for (uint32_t word : program_.Items(vp::kAttributes)) attributes_[vp::Slot::Get(word)] = AttributeSymbol(word);
    for (uint32_t word : program_.Items(vp::kParameters)) parameters_[vp::Slot::Get(word)] = ParameterSymbol(word);
    // Arrays are gathered after every parameter has its symbol and before any instruction looks
    // one up, since gathering works on the slots of `parameters_` in place.
    if (Error() == GL_NO_ERROR) GatherIndexedArrays();
    if (Error() != GL_NO_ERROR) return Error();

    ForEachInstruction(program_, [this](const Instruction& instruction) { EmitInstruction(instruction); });
    record_.positionInvariant = std::ranges::any_of(program_.Items(vp::kOptions), [](vp::OptionWord word) {
      return vp::option::Number::Get(word) == vp::Option::kPositionInvariant;
    });
    // The position is computed behind the program's own instructions, from the slots that the
    // option reserved.
    if (record_.positionInvariant) ProgEmitPositionInvariant();
    return Error();
  }

 private:
  // Failures noticed here come before those that the recorder has noted.
  GLenum Error() const { return error_ != GL_NO_ERROR ? error_ : out_.Error(); }

  void MakeLocals() {
    for (size_t i = 0; i < swizzleScratch_.size(); ++i) {
      swizzleScratch_[i] = out_.Symbol(kVectorLocal);
      scalarScratch_[i] = out_.Symbol(kScalarLocal);
      indexScratch_[i] = out_.Symbol(kVectorLocal);
    }
    maskScratch_ = out_.Symbol(kVectorLocal);
    addressSymbol_ = out_.Symbol(kScalarLocal);
    for (GLuint& scratch : absScratch_) scratch = out_.Symbol(kVectorLocal);
    for (uint32_t i = 0; i < program_.Count(vp::kTemporaries); ++i) temporaries_[i] = out_.Symbol(kVectorLocal);
  }

  GLuint VertexInput(uint32_t key, uint32_t unit = 0) {
    const GLuint id = ProgBindBuiltinParameter(ctx_, VertexInputBuiltin(key, unit));
    if (id == 0) error_ = GL_OUT_OF_MEMORY;
    return id;
  }

  GLuint GenericAttribute(uint32_t index) {
    // The map belongs to the context, so the variant made for an index is reused by every later
    // program that reads it. The reference stores a new symbol straight into the map; a failed one
    // stays 0 and is tried again next time.
    GLuint& variant = ctx_.genericAttributes->VertexAttribVariantMap[index];
    if (variant == 0) {
      variant = out_.Symbol(kVectorVariant);
      // The w of a new attribute starts at 1, so that one the application never sets still has a
      // usable w.
      if (variant != 0) GlobalSymbols(ctx_).Find(variant)->value[kW] = 1.0f;
    }
    return variant;
  }

  GLuint MaterialAttribute(parameter_word::MaterialProperty property, bool back) {
    if (property != parameter_word::MaterialProperty::kShininess) {
      // The property is added to the binding of the ambient colour, so both lists must run in the
      // same order. Shininess has its own bindings and is kept out.
      return VertexInput((back ? VS_BIND_BACK_AMBIENT : VS_BIND_FRONT_AMBIENT) + ToUnderlying(property));
    }
    // A shader sees the exponent as a scalar, and a program as (s, 0, 0, 1).
    const GLuint vector = out_.Symbol(kVectorLocal);
    // The mask scratch is free here, because no instruction has been emitted yet. An exponent of
    // 32 ends up as (32, 0, 0, 1).
    out_.Op(GL_OP_MOV_EXT, maskScratch_, VertexInput(back ? VS_BIND_BACK_SHININESS : VS_BIND_FRONT_SHININESS));
    out_.Swizzle(vector, maskScratch_, {GL_X_EXT, GL_ZERO_EXT, GL_ZERO_EXT, GL_ONE_EXT});
    return vector;
  }

  GLuint AttributeSymbol(vp::AttributeBindingWord word) {
    using enum vp::AttributeClass;
    const uint32_t index = vp::attribute::Index::Get(word);
    switch (vp::attribute::Class::Get(word)) {
      case kPosition: return VertexInput(VS_BIND_VERTEX);
      case kColor: return VertexInput(VS_BIND_COLOR);
      case kSecondaryColor: return VertexInput(VS_BIND_SECONDARY_COLOR);
      case kNormal: return VertexInput(VS_BIND_NORMAL);
      case kFogCoord: return VertexInput(VS_BIND_FOG_COORD);
      case kWeight: return VertexInput(VS_BIND_WEIGHT);
      case kTexCoord: return VertexInput(VS_BIND_TEXCOORD, index);
      // Generic attribute 0 is the vertex position itself, so it gets no variant of its own.
      case kGeneric: return index == 0 ? VertexInput(VS_BIND_VERTEX) : GenericAttribute(index);
      case kMaterial:
        return MaterialAttribute(vp::attribute::Material::Get(word), vp::attribute::MaterialBack::Get(word));
    }
    return 0;
  }

  GLuint MappedInvariant(SymbolIdMap& map, uint32_t index) {
    // A parameter index keeps one symbol for as long as its map does. Local parameters are mapped
    // in the program's record and environment parameters in the context, which is why programs
    // share the latter.
    if (const GLuint known = ProgGetMappedSymbol(map, index)) return known;
    const GLuint id = out_.Symbol(kVectorInvariant);
    if (!ProgSetMappedSymbol(map, index, id)) error_ = GL_OUT_OF_MEMORY;
    return id;
  }

  GLuint ParameterSymbol(ParameterBindingWord word) {
    using parameter_word::Source;
    const uint32_t index = parameter_word::IndexField::Get(word);
    switch (parameter_word::SourceField::Get(word)) {
      case Source::kLocal: return MappedInvariant(record_.localParameterMap, index);
      case Source::kEnv: return MappedInvariant(ctx_.programs->envParameterMap, index);
      case Source::kConstant: return out_.Constant(program_.Constant(index));
      default: return out_.StateParameter(word);
    }
  }

  // An array of one element has no word.
  std::span<GLuint> ArrayAt(uint32_t firstSlot) {
    // A word that runs from slot 4 to slot 7 gives four elements. If no word starts at the slot,
    // the span holds that slot alone.
    uint32_t lastSlot = firstSlot;
    for (vp::ParameterArrayWord word : program_.Items(vp::kParameterArrays)) {
      if (vp::parameter_array::First::Get(word) == firstSlot) lastSlot = vp::parameter_array::Last::Get(word);
    }
    return std::span(parameters_).subspan(firstSlot, lastSlot - firstSlot + 1);
  }

  // Only the arrays that are addressed relatively need their elements side by side.
  void GatherIndexedArrays() {
    // Several instructions can address the same array, but it must be laid out just once.
    std::bitset<kMaxProgramItems> gathered;
    ForEachInstruction(program_, [&](const Instruction& instruction) {
      for (vp::SourceOperandWord word : instruction.SourceWords()) {
        if (!IsRelative(word)) continue;
        const uint32_t firstSlot = vp::source::Register::Get(word);
        // Only the fixed part of the address can be checked here; the value of the address
        // register is unknown until the shader runs.
        if (firstSlot + vp::source::Offset::Get(word) >= program_.Count(vp::kParameters)) error_ = GL_INVALID_OPERATION;
        if (!gathered[firstSlot]) out_.Array(ArrayAt(firstSlot));
        gathered[firstSlot] = true;
      }
    });
  }

  void EmitIndex(GLuint result, std::span<const GLuint> array, int32_t offset) {
    // The cast makes a negative offset huge, so it takes the second path together with one past
    // the end. In an array of four, offset 2 indexes from the third element, while -1 and 6 are
    // added to the address and index from the first.
    if (static_cast<size_t>(offset) < array.size()) {
      return out_.Op(GL_OP_INDEX_EXT, result, addressSymbol_, array[offset]);
    }
    // The neighbouring slots are no part of the array, so the offset goes into the address.
    const GLuint displacement = ScalarOf(out_.Constant({static_cast<float>(offset)}), 0);
    // The displacement occupies scalar scratch 0, so the sum goes into scratch 1.
    out_.Op(GL_OP_ADD_EXT, scalarScratch_[1], addressSymbol_, displacement);
    out_.Op(GL_OP_INDEX_EXT, result, scalarScratch_[1], array.front());
  }

  GLuint RegisterOfSource(vp::SourceOperandWord word, size_t position) {
    const uint32_t slot = vp::source::Register::Get(word);
    // A relative source must be caught before the file is looked at, and its loaded value goes to
    // the scratch of its own position, so that two such sources in one instruction don't overwrite
    // each other.
    if (IsRelative(word)) {
      EmitIndex(indexScratch_[position], ArrayAt(slot), vp::source::Offset::Get(word));
      return indexScratch_[position];
    }
    switch (vp::source::File::Get(word)) {
      case vp::RegisterFile::kAttribute: return attributes_[slot];
      case vp::RegisterFile::kTemporary: return temporaries_[slot];
      default: return parameters_[slot];
    }
  }

  GLuint Swizzled(GLuint source, const VsSelectors& selectors, GLuint scratch) {
    // Without any reordering the source is used directly and no operation is spent. Callers must
    // therefore go on with the returned symbol, not with `scratch`.
    if (selectors == kIdentitySelectors) return source;
    out_.Swizzle(scratch, source, selectors);
    return scratch;
  }

  // The caller chooses the scratch, and two scalars needed at the same time must have different
  // positions.
  GLuint ScalarOf(GLuint vector, size_t position) {
    out_.ExtractComponent(scalarScratch_[position], vector, kX);
    return scalarScratch_[position];
  }

  void EmitAbsolute(GLuint result, GLuint source) {
    // The larger of a value and its negation is its magnitude: (-3, 2) against (3, -2) gives (3,
    // 2).
    out_.Op(GL_OP_MAX_EXT, result, source, Swizzled(source, kNegatedSelectors, absScratch_[0]));
  }

  // Works on the x of one source or two, and fills the whole result.
  void EmitScalar(GLenum operation, GLuint result, GLuint first, GLuint second = 0) {
    const GLuint a = ScalarOf(first, 0);
    const GLuint b = second != 0 ? ScalarOf(second, 1) : 0;
    // The result takes the first scalar scratch that holds no operand: 1 with one source, 2 with
    // two. The final move then spreads the scalar over all components.
    const GLuint scalar = scalarScratch_[second != 0 ? 2 : 1];
    out_.Op(operation, scalar, a, b);
    out_.Op(GL_OP_MOV_EXT, result, scalar);
  }

  void EmitOperation(const Instruction& instruction, GLuint result, const Sources& sources) {
    const GLenum operation = OperationOf(instruction.opcode);
    const auto [a, b, c] = sources;
    switch (instruction.opcode) {
      case Opcode::kRcp:
      case Opcode::kEx2:
      case Opcode::kLg2:
      // Of these only kPow has a second source. For the others `b` is still the 0 from
      // EmitInstruction, which EmitScalar takes as absent.
      case Opcode::kPow: return EmitScalar(operation, result, a, b);
      // The root is taken of the magnitude, so -4 gives 0.5. The magnitude goes to scratch 1
      // because EmitAbsolute uses scratch 0 for the negation.
      case Opcode::kRsq: EmitAbsolute(absScratch_[1], a); return EmitScalar(operation, result, absScratch_[1]);
      case Opcode::kAbs: return EmitAbsolute(result, a);
      case Opcode::kDph:
        // With its w replaced by one, the first source gives a.x*b.x + a.y*b.y + a.z*b.z + b.w.
        return out_.Op(operation, result, Swizzled(a, {GL_X_EXT, GL_Y_EXT, GL_Z_EXT, GL_ONE_EXT}, absScratch_[0]), b);
      case Opcode::kSwz: {
        const VsSelectors selectors = SelectorsOfExtendedSwizzle(instruction.operands.back());
        return selectors == kIdentitySelectors ? out_.Op(GL_OP_MOV_EXT, result, a) : out_.Swizzle(result, a, selectors);
      }
      // The address symbol is a scalar, so just the x of the source is floored into it.
      case Opcode::kArl: return out_.Op(operation, result, ScalarOf(a, 0));
      default: return out_.Op(operation, result, a, b, c);
    }
  }

  GLuint DestinationOf(vp::InstructionWord word) const {
    const uint32_t slot = vp::instruction::Register::Get(word);
    if (vp::instruction::File::Get(word) == vp::RegisterFile::kTemporary) return temporaries_[slot];
    // For an output, the slot leads to its binding word, and the code made from that stands where
    // a symbol would.
    return OutputCodeOf(program_.Items(vp::kOutputs)[slot]);
  }

  void EmitInstruction(const Instruction& instruction) {
    Sources sources{};
    for (size_t i = 0; vp::SourceOperandWord word : instruction.SourceWords()) {
      // Each source has its own swizzle scratch, so all three can be live when the operation runs.
      // Unused entries stay 0.
      sources[i] = Swizzled(RegisterOfSource(word, i), SelectorsOfSource(word), swizzleScratch_[i]);
      ++i;
    }
    // The address register is the only target of kArl, so neither the destination nor the mask of
    // the word is looked at.
    if (instruction.opcode == Opcode::kArl) return EmitOperation(instruction, addressSymbol_, sources);

    const GLuint destination = DestinationOf(instruction.word);
    const uint32_t mask = vp::instruction::WriteMask::Get(instruction.word);
    if (mask == vp::instruction::WriteMask::kMax) return EmitOperation(instruction, destination, sources);
    // A partial mask must leave the other components as they were, so the full result goes to a
    // scratch and only the chosen components are copied over.
    EmitOperation(instruction, maskScratch_, sources);
    out_.WriteMask(destination, maskScratch_, mask);
  }

  // The option has bound the first attribute to the position, and the first parameters to the matrix.
  void ProgEmitPositionInvariant() {
    for (size_t row : {kX, kY, kZ, kW}) {
      out_.Op(GL_OP_DOT4_EXT, maskScratch_, attributes_[0], parameters_[row]);
      // The product of one row fills the whole scratch, and the mask passes a single component of
      // it: bit 0 for x up to bit 3 for w.
      out_.WriteMask(GL_OUTPUT_VERTEX_EXT, maskScratch_, 1u << row);
    }
  }

  GlContext& ctx_;
  const SerializedVertexProgram& program_;
  VertexProgramRecord& record_;
  VsRecorder out_;
  GLenum error_ = GL_NO_ERROR;

  SymbolsBySlot temporaries_{};
  SymbolsBySlot attributes_{};
  SymbolsBySlot parameters_{};

  // A shader operation takes plain operands, so whatever else an instruction does to one passes through these.
  Sources swizzleScratch_{};
  // Shared by index computation and scalar operations. That works because EmitInstruction has
  // loaded every source before the operation starts.
  Sources scalarScratch_{};
  Sources indexScratch_{};
  // The first holds a negated source or the adjusted source of kDph, the second the magnitude for
  // kRsq.
  std::array<GLuint, 2> absScratch_{};
  GLuint maskScratch_ = 0;
  GLuint addressSymbol_ = 0;
};

}  // namespace

// A failed translation never reaches the commit, and the unfinished shader is released with its
// owner. Symbols already entered in the parameter and attribute maps stay there.
GLenum ProgTranslateVertexProgram(GlContext& ctx, const SerializedVertexProgram& program, VertexProgramRecord& record) {
  OwnedVertexShader shader = ProgInitVertexShaderRecord(ctx);
  if (!shader) return GL_OUT_OF_MEMORY;
  shader->name = record.shaderName;
  shader->ownedByProgram = true;

  const GLenum error = Translator(ctx, program, record, *shader).Translate();
  return error != GL_NO_ERROR ? error : ProgCommitVertexShader(ctx, std::move(shader));
}

}  // namespace zrv::gl
