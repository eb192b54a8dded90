/*
 * Flattens a parsed program into one array of words and reads constants back out of it.
 * WriteProgram runs twice over the same program: with no destination it only measures, and then it
 * fills an array of that size. Both passes must therefore take the same steps. A header for each
 * section stands at the front and records the item count and where the items start.
 */
#include "opengl/shading/vprogram/parsed.h"

#include <bit>

namespace zrv::gl {
namespace {

constexpr size_t kConstantWords = std::tuple_size_v<Vec4>;

// Without a destination it only counts.
class WordWriter {
 public:
  explicit WordWriter(std::span<uint32_t> destination) : destination_(destination) {}

  size_t size() const { return next_; }

  // Goes to the index given by the section's value and leaves next_ alone, so sections can be
  // written in any order.
  void Header(vp::Section section, size_t count, size_t start) {
    Store(section, vp::Kind::Encode(vp::WordKind::kSectionHeader) | vp::section::Count::Encode(count) |
                       vp::section::Start::Encode(start));
  }

  template <typename List>
  void Section(vp::Section section, const List& items) {
    // The count is in items, not words: an instruction with two operands counts as one but fills
    // three words.
    Header(section, items.size(), next_);
    for (const auto& item : items) Write(item);
  }

  void Write(uint32_t word) { Store(next_++, word); }

  void Write(const ParsedInstruction& instruction) {
    Write(instruction.word);
    for (uint32_t operand : instruction.operands) Write(operand);
  }

  void Write(const Vec4& constant) {
    for (float component : constant) Write(std::bit_cast<uint32_t>(component));
  }

 private:
  void Store(size_t index, uint32_t word) {
    if (!destination_.empty()) destination_[index] = word;
  }

  std::span<uint32_t> destination_;
  // Skips the headers, so even an empty program has a size above zero and the second pass never
  // looks like a counting one.
  size_t next_ = vp::kSectionCount;
};

size_t WriteProgram(const ParsedVertexProgram& program, std::span<uint32_t> destination) {
  constexpr uint32_t kEndOfInstructions = 0;
  WordWriter out(destination);
  out.Header(vp::kTemporaries, program.temporaryCount, 0);
  out.Section(vp::kAttributes, program.attributes);
  out.Section(vp::kParameters, program.parameters);
  out.Section(vp::kOutputs, program.outputs);
  out.Section(vp::kParameterArrays, program.parameterArrays);
  out.Section(vp::kOptions, program.options);
  out.Section(vp::kInstructions, program.instructions);
  // Not included in the header's count.
  out.Write(kEndOfInstructions);
  while (out.size() % kConstantWords != 0) out.Write(vp::Kind::Encode(vp::WordKind::kPadding));
  // The padding has brought the position to a multiple of four: from 45, three words lead to 48.
  out.Section(vp::kConstants, program.constants);
  return out.size();
}

}  // namespace

// `number` must be below the section's count, as nothing here checks it.
Vec4 SerializedVertexProgram::Constant(uint32_t number) const {
  const std::span<const uint32_t> words = From(vp::kConstants).subspan(number * kConstantWords);
  return std::bit_cast<Vec4>(std::array{words[kX], words[kY], words[kZ], words[kW]});
}

OwnedArray<uint32_t> ProgSerializeVertexProgram(const ParsedVertexProgram& program) {
  OwnedArray<uint32_t> words;
  if (words.Allocate(WriteProgram(program, {}))) WriteProgram(program, words.Span());
  return words;
}

}  // namespace zrv::gl
