// A vertex program as the parser leaves it, and the same as one array of words.
#pragma once

#include <span>

#include "common/bounded_list.h"
#include "opengl/base/allocation.h"
#include "opengl/shading/vprogram/words.h"

namespace zrv::gl {

struct ParsedInstruction {
  vp::InstructionWord word = 0;
  BoundedList<uint32_t, 3> operands;
};

// An item's slot or number is its place in its list.
struct ParsedVertexProgram {
  template <typename Item>
  using List = BoundedList<Item, kMaxProgramItems>;

  uint32_t temporaryCount = 0;
  List<ParameterBindingWord> parameters;
  List<vp::ParameterArrayWord> parameterArrays;  // the bindings of more than one slot
  List<vp::AttributeBindingWord> attributes;
  List<vp::OutputBindingWord> outputs;
  List<ParsedInstruction> instructions;
  List<Vec4> constants;
  List<vp::OptionWord> options;
};

// A header for each section, and then the sections' words; the constants start at a multiple of four.
class SerializedVertexProgram {
 public:
  explicit SerializedVertexProgram(std::span<const uint32_t> words) : words_(words) {}

  uint32_t Count(vp::Section section) const { return vp::section::Count::Get(words_[section]); }
  // From the section's first word to the end of the program.
  std::span<const uint32_t> From(vp::Section section) const {
    return words_.subspan(vp::section::Start::Get(words_[section]));
  }
  // For the sections whose items are one word each.
  std::span<const uint32_t> Items(vp::Section section) const { return From(section).first(Count(section)); }
  Vec4 Constant(uint32_t number) const;

 private:
  std::span<const uint32_t> words_;
};

// Empty when memory runs out.
OwnedArray<uint32_t> ProgSerializeVertexProgram(const ParsedVertexProgram& program);

}  // namespace zrv::gl
