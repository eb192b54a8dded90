// The state of one parse, and the parts of the grammar that its files have in common.
//
// Only the first error counts. From then on every token is the end of the text, so each rule runs out by itself and
// none has to check the one before it.
#pragma once

#include <optional>

#include "common/bounded_list.h"
#include "common/flags.h"
#include "opengl/shading/fragment/code.h"
#include "opengl/shading/fragment/tokens.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {

struct GlContext;
struct UnitCounts;

namespace fp {

template <typename T>
class GrowingList {
 public:
  [[nodiscard]] bool Append(const T& item) {
    if (size_ == items_.size() && !items_.Resize(2 * size_ + kFirstCapacity)) return false;
    items_[size_++] = item;
    return true;
  }

  uint32_t size() const { return static_cast<uint32_t>(size_); }
  T* begin() const { return items_.data(); }
  T* end() const { return begin() + size_; }
  T& operator[](size_t index) const { return items_[index]; }

 private:
  static constexpr size_t kFirstCapacity = 32;

  OwnedArray<T> items_;
  size_t size_ = 0;
};

// A temporary, attribute, parameter or result, before it has a slot.
struct Register {
  FragmentProgramBinding binding;
  bool declared;  // those that instructions spell out get their slots after these
};
using RegisterId = uint32_t;  // an index into FragmentProgramParser::registers

// An alias is a copy of its target under another name.
struct FragmentProgramVariable {
  std::string_view name;
  RegisterId first = 0;
  uint32_t arraySize = 0;  // 0 unless it is an array
};

struct Source {
  RegisterId id = 0;
  FpSwizzle swizzle{kX, kY, kZ, kW};
  bool negate = false;
};

struct Instruction {
  FpOpcode opcode = FP_OP_END;
  std::optional<RegisterId> destination;
  uint32_t writeMask = 0;
  BoundedList<Source, 3> sources;
  uint32_t textureUnit = 0;
  FpTarget target = FpTarget::kNone;
};

struct ParseError {
  size_t offset;
  int32_t line;
  const char* message;
};

struct FragmentProgramParser {
  bool At(TokenKind kind) const { return token.kind == kind; }
  bool At(Property property) const { return token.property() == property; }
  bool HasOption(Option option) const { return HasBit(options, ToUnderlying(option)); }

  template <typename KindOrProperty>
  bool Accept(KindOrProperty what);
  void Expect(TokenKind kind);

  // An integer below `limit`; 0 after an error.
  uint32_t Number(uint32_t limit, const char* message);
  uint32_t Index(uint32_t limit, const char* message);          // the same in brackets
  uint32_t OptionalIndex(uint32_t limit, const char* message);  // 0 without brackets

  RegisterId AddRegister(const FragmentProgramBinding& binding, bool declared);
  void FailForMemory();

  const UnitCounts& unitCounts;
  const ProgramLimits& limits;
  Lexer lexer;
  Token token{};
  std::optional<ParseError> error{};

  uint32_t options = 0;  // a bit for each Option
  GrowingList<Register> registers{};
  GrowingList<FragmentProgramVariable> variables{};
  BoundedList<Vec4, kFpParameterSlots> constants{};
  BoundedList<Instruction, kFpInstructionSlots> instructions{};
  int32_t aluCount = 0;
  int32_t textureCount = 0;
};

void ProgFpNextToken(FragmentProgramParser& parser);

// Blames the current token.
void ProgFpSyntaxError(FragmentProgramParser& parser, const char* message);

// The variable that the current word names, or null.
const FragmentProgramVariable* ProgFpFindVariable(const FragmentProgramParser& parser);

// Each starts at the first word of its binding.
FragmentProgramBinding ParseAttributeBinding(FragmentProgramParser& parser);
FragmentProgramBinding ParseResultBinding(FragmentProgramParser& parser);
FragmentProgramBinding ParseSingleParameter(FragmentProgramParser& parser);

// What follows the name in a PARAM declaration. Answers the size of the array, or 0.
uint32_t ProgFpParseParamDecl(FragmentProgramParser& parser);

// Starts at the mnemonic.
Instruction ParseInstruction(FragmentProgramParser& parser);

// Assigns the slots, checks the limits and, when all is well, fills `parsed`.
bool ProgCheckFragmentProgramResources(FragmentProgramParser& parser, ParsedFragmentProgram& parsed);

template <typename KindOrProperty>
bool FragmentProgramParser::Accept(KindOrProperty what) {
  if (!At(what)) return false;
  ProgFpNextToken(*this);
  return true;
}

}  // namespace fp
}  // namespace zrv::gl
