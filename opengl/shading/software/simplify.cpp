#include "opengl/shading/software/simplify.h"

#include <algorithm>
#include <optional>
#include "opengl/base/vector.h"
#include "opengl/shading/vshader/table.h"

namespace zrv::gl {
namespace {

using Instruction = VsRecordedInstruction;

constexpr uint32_t kMaskX = 1u << kX;
constexpr uint32_t kMaskY = 1u << kY;
constexpr uint32_t kMaskZ = 1u << kZ;
constexpr uint32_t kMaskW = 1u << kW;
constexpr uint32_t kMaskXyz = kMaskX | kMaskY | kMaskZ;

bool IsScalarOperation(GLenum opcode) { return opcode >= GL_OP_EXP_BASE_2_EXT && opcode <= GL_OP_RECIP_SQRT_EXT; }

// Each component of a cross product takes the other two.
uint32_t CrossProductInputs(uint32_t writeMask) {
  const uint32_t written = writeMask & kMaskXyz;
  if (written == 0) return 0;
  return std::has_single_bit(written) ? kMaskXyz & ~written : kMaskXyz;
}

// The components of a vector source, after its swizzle, that go into the result.
uint32_t SwizzledComponentsUsed(const Instruction& instruction, size_t source) {
  if (IsScalarOperation(instruction.opcode)) return kAllComponents;
  switch (instruction.opcode) {
    case GL_OP_INDEX_EXT:
    case GL_OP_DOT4_EXT:
    case GL_OP_MULTIPLY_MATRIX_EXT:
    case PROG_OP_INSERT_COMPONENT: return kAllComponents;
    case GL_OP_DOT3_EXT: return kMaskXyz;
    case GL_OP_CROSS_PRODUCT_EXT: return CrossProductInputs(instruction.result.writeMask);
    case PROG_OP_EXTRACT_COMPONENT: return 1u << instruction.Component();
    case PROG_OP_LIGHTING: return kMaskX | kMaskY | kMaskW;
    case PROG_OP_DISTANCE: return kMaskY | (source == 0 ? kMaskZ : kMaskW);
    case PROG_OP_EXP_PARTIAL:
    case PROG_OP_LOG_PARTIAL: return kMaskX;
    default: return instruction.result.writeMask;
  }
}

uint32_t ComponentsSelected(const VsSelectors& selectors, uint32_t used) {
  uint32_t components = 0;
  for (size_t i = 0; i < selectors.size(); ++i) {
    if (HasBit(used, i) && selectors[i] <= GL_NEGATIVE_W_EXT) components |= 1u << (selectors[i] - GL_X_EXT) % 4;
  }
  return components;
}

class Simplifier {
 public:
  Simplifier(GlContext& ctx, VertexShaderRecord& record) : ctx_(ctx), record_(record) {}

  // Going backwards, a chain that only fed a dead instruction goes in the same pass.
  void RemoveDeadInstructions() {
    for (size_t i = Code().size(); i-- > 0;) {
      if (!IsLiveAfter(i, Code()[i].result, Written(Code()[i]))) Remove(i);
    }
  }

  // Wherever `merge(producer, consumer)` offers one instruction for two, uses it.
  void MergePairs(std::optional<Instruction> (Simplifier::*merge)(const Instruction&, const Instruction&),
                  GLenum opcode) {
    for (size_t i = 0; i < Code().size();) {
      const std::optional<size_t> consumer = Code()[i].opcode == opcode ? OnlyConsumerOf(i) : std::nullopt;
      const std::optional<Instruction> merged = consumer ? (this->*merge)(Code()[i], Code()[*consumer]) : std::nullopt;
      if (!merged || !ReplacePair(i, *consumer, *merged)) ++i;
    }
  }

  std::optional<Instruction> MultiplyAdd(const Instruction& multiply, const Instruction& add) {
    if (add.opcode != GL_OP_ADD_EXT || add.sources[0].IsSame(add.sources[1])) return std::nullopt;
    // A scalar product of vectors is that of their first components, which a vector sum would not repeat.
    if (IsScalar(multiply.result) && !(IsScalar(multiply.sources[0]) && IsScalar(multiply.sources[1])))
      return std::nullopt;
    const VsSource& addend = add.sources[add.sources[0].IsSame(multiply.result) ? 1 : 0];
    return Instruction{GL_OP_MADD_EXT, add.result, {multiply.sources[0], multiply.sources[1], addend}};
  }

  std::optional<Instruction> CombinedTransform(const Instruction& first, const Instruction& second) {
    if (!Applies(first, GL_MODELVIEW_MATRIX) || !Applies(second, GL_PROJECTION_MATRIX)) return std::nullopt;
    if (record_.mvpSymbol == 0)
      record_.mvpSymbol = ProgImportSymbol(record_.symbols, GlobalSymbols(ctx_).All().first(1));
    if (record_.mvpSymbol == 0) return std::nullopt;
    Instruction combined = first;
    combined.result = second.result;
    combined.sources[0].index = record_.mvpSymbol;
    return combined;
  }

 private:
  std::span<Instruction> Code() const { return record_.Instructions(); }
  GLenum TypeOf(const VsOperand& operand) const { return ProgGetOperandDataType(record_.symbols, operand); }
  bool IsScalar(const VsOperand& operand) const { return TypeOf(operand) == GL_SCALAR_EXT; }

  bool Applies(const Instruction& instruction, GLenum matrix) const {
    const VsSource& source = instruction.sources[0];
    return instruction.opcode == GL_OP_MULTIPLY_MATRIX_EXT && record_.symbols[source.index].IsBoundTo(matrix);
  }

  // Several operations leave components alone that their write mask does not tell of.
  uint32_t Written(const Instruction& instruction) const {
    const uint32_t mask = instruction.result.writeMask;
    if (IsScalar(instruction.result) || IsScalarOperation(instruction.opcode)) return mask & kMaskX;
    if (instruction.opcode == PROG_OP_INSERT_COMPONENT) return 1u << instruction.Component();
    return instruction.opcode == GL_OP_DOT3_EXT && !record_.ownedByProgram ? mask & kMaskXyz : mask;
  }

  uint32_t Read(const Instruction& instruction, const VsOperand& operand) const {
    return operand.IsSymbol() ? ProgGetComponentsRead(record_.symbols, instruction, operand.index) : 0;
  }

  bool Touches(const Instruction& instruction, const VsOperand& operand) const {
    return instruction.result.IsSame(operand) || Read(instruction, operand) != 0;
  }

  // Whether any of these components, as they are after the instruction, is read later or leaves the shader.
  bool IsLiveAfter(size_t index, const VsOperand& operand, uint32_t components) const {
    for (const Instruction& later : Code().subspan(index + 1)) {
      if (components == 0) break;
      if (Read(later, operand) & components) return true;
      if (later.result.IsSame(operand)) components &= ~Written(later);
    }
    return components != 0 && !operand.IsSymbol();
  }

  // The next instruction to touch the producer's result, if it reads that and no other one needs it.
  std::optional<size_t> OnlyConsumerOf(size_t producer) const {
    const VsResult& value = Code()[producer].result;
    size_t next = producer + 1;
    while (next < Code().size() && !Touches(Code()[next], value)) ++next;
    if (next == Code().size() || Read(Code()[next], value) == 0) return std::nullopt;

    const Instruction& consumer = Code()[next];
    const uint32_t remaining = Written(Code()[producer]) & ~(consumer.result.IsSame(value) ? Written(consumer) : 0);
    if (IsLiveAfter(next, value, remaining)) return std::nullopt;
    return next;
  }

  // The merged instruction stands where the consumer stood if the producer can be put off, or else where the producer
  // stood if the consumer can be brought forward.
  bool ReplacePair(size_t producer, size_t consumer, const Instruction& merged) {
    const auto between = Code().subspan(producer + 1, consumer - producer - 1);
    const auto feeds = [&](size_t reader) {
      return std::ranges::any_of(between, [&](const Instruction& other) { return Read(Code()[reader], other.result); });
    };
    const auto usesResult = [&](const Instruction& other) { return Touches(other, merged.result); };

    const bool putOff = !feeds(producer);
    if (!putOff && (feeds(consumer) || std::ranges::any_of(between, usesResult))) return false;
    Code()[putOff ? consumer : producer] = merged;
    Remove(putOff ? producer : consumer);
    return true;
  }

  void Remove(size_t index) {
    const auto tail = Code().subspan(index);
    std::shift_left(tail.begin(), tail.end(), 1);
    --record_.instructionCount;
  }

  GlContext& ctx_;
  VertexShaderRecord& record_;
};

}  // namespace

uint32_t ProgGetComponentsRead(const VsSymbolList& symbols, const VsRecordedInstruction& instruction, uint32_t symbol) {
  // An index may lead to any element of the array.
  if (const VsSource& named = instruction.sources[1]; instruction.opcode == GL_OP_INDEX_EXT && named.IsSymbol()) {
    if (GroupStartOf(symbols, named.index) == GroupStartOf(symbols, symbol)) return kAllComponents;
  }
  uint32_t components = 0;
  for (size_t i = 0; i < instruction.sources.size(); ++i) {
    const VsSource& source = instruction.sources[i];
    if (!source.IsSymbol() || source.index != symbol) continue;
    if (ProgGetOperandDataType(symbols, source) != GL_VECTOR_EXT) return kAllComponents;
    components |= ComponentsSelected(source.selectors, SwizzledComponentsUsed(instruction, i));
  }
  return components;
}

void ProgSimplifyVertexShader(GlContext& ctx, VertexShaderRecord& record) {
  Simplifier simplifier(ctx, record);
  simplifier.RemoveDeadInstructions();
  simplifier.MergePairs(&Simplifier::MultiplyAdd, GL_OP_MUL_EXT);
  simplifier.MergePairs(&Simplifier::CombinedTransform, GL_OP_MULTIPLY_MATRIX_EXT);
}

}  // namespace zrv::gl
