/*
 * Turns a vertex IL stream into readable lines: a Reader hands out one word at a time, the opcode
 * word picks a table row, and the row says how many operands to take next. Each operand is
 * formatted into its own fixed buffer through Text, and the line is printed once they are all
 * ready. The two public operand formatters take words that were already read; the Reader wrappers
 * around them decide how many words an operand uses. One word too many or too few there would make
 * operands read as opcodes.
 */
#include "opengl/layers/g4/programs/il_listing.h"

#include <algorithm>
#include <string_view>

#include "opengl/il/tokens.h"
#include "opengl/shading/fixed/builder.h"

namespace zrv::gl {
namespace {

struct ListedOpcode {
  IlOpcode opcode;
  // Has to match as well as the opcode, since one opcode may have several rows: the five IL_MATRIX
  // rows differ only here.
  uint32_t control;
  const char* name;
  // At most 3, because PrintInstruction has room for a destination and three sources.
  uint32_t sources;  // after the destination
};

// Only these are listed with their operands; any other opcode is "????" and its words are read as opcodes.
constexpr ListedOpcode kListed[] = {
    {IL_ADD, 0, "ADD", 2},
    {IL_COMPARE, kIlCmpEq0, "CMPEQ0", 3},
    {IL_COMPARE, kIlCmpGe0, "CMPGE0", 3},
    {IL_DP3, 0, "DP3", 2},
    {IL_DP4, 0, "DP4", 2},
    {IL_DST, 0, "DST", 2},
    {IL_EXP, 0, "EXP", 1},
    {IL_EXPP, 0, "EXPP", 1},
    {IL_FLOOR, 0, "FLOOR", 1},
    {IL_FRC, 0, "FRC", 1},
    {IL_LIT, 0, "LIT", 1},
    {IL_LOG, 0, "LOG", 1},
    {IL_LOGP, 0, "LOGP", 1},
    {IL_MAD, 0, "MAD", 3},
    {IL_MAX, 0, "MAX", 2},
    {IL_MIN, 0, "MIN", 2},
    {IL_MATRIX, kIlM4x4, "M4x4", 2},
    {IL_MATRIX, kIlM4x3, "M4x3", 2},
    {IL_MATRIX, kIlM3x4, "M3x4", 2},
    {IL_MATRIX, kIlM3x3, "M3x3", 2},
    {IL_MATRIX, kIlM3x2, "M3x2", 2},
    {IL_MOV, 0, "MOV", 1},
    {IL_MUL, 0, "MUL", 2},
    {IL_NOP, 0, "NOP", 0},
    {IL_POW, 0, "POW", 2},
    {IL_RCP, 0, "RCP", 1},
    {IL_RSQ, 0, "RSQ", 1},
    {IL_SET, kIlSetGe, "SGE", 2},
    {IL_SET, kIlSetLt, "SLT", 2},
};

constexpr size_t kCommentTextLimit = 1000;
constexpr std::string_view kSelectorNames = "xyzw01";
constexpr std::string_view kComponentNames = "xyzw";
// Indexed by the result scale field: 2 prints "+X4", 5 prints "+D4", while 0 and 7 print nothing.
constexpr const char* kScaleSuffixes[] = {"", "+X2", "+X4", "+X8", "+D2", "+D4", "+D8", ""};
constexpr const char* kDivideSuffixes[] = {"",
                                           "(divcomp_y)",
                                           "(divcomp_z)",
                                           "(divcomp_w)",
                                           "(divcomp_unknown)",
                                           "(divcomp_unknown)",
                                           "(divcomp_unknown)",
                                           "(divcomp_unknown)"};

const ListedOpcode* FindListed(uint32_t word) {
  const IlOpcode opcode = IlOpcodeField::Get(word);
  const uint32_t control = IlControl::Get(word);
  const auto* found = std::ranges::find_if(
      kListed, [&](const ListedOpcode& listed) { return listed.opcode == opcode && listed.control == control; });
  return found == std::end(kListed) ? nullptr : found;
}

// Appends to a text that never overflows; a text too long for the buffer is cut.
class Text {
 public:
  explicit Text(IlOperandText& text) : text_(text) { text_[0] = '\0'; }

  template <typename... Arguments>
  void Add(const char* format, Arguments... arguments) {
    // snprintf answers the length it wanted, not what fitted, so the sum is capped at 127, the
    // place of the terminating zero. With 120 characters used, a piece of 20 keeps 7, and later
    // pieces add nothing.
    const int written = std::snprintf(text_.data() + used_, text_.size() - used_, format, arguments...);
    if (written > 0) used_ = std::min(used_ + static_cast<size_t>(written), text_.size() - 1);
  }

 private:
  IlOperandText& text_;
  size_t used_ = 0;
};

// Outputs that exist once, such as oPos, are printed without the register number.
void AddDestinationRegister(Text& text, uint32_t registerWord) {
  const uint32_t number = IlRegisterNumber::Get(registerWord);
  switch (IlRegisterTypeField::Get(registerWord)) {
    case kIlConstant: return text.Add("CSM[%u]", number);
    case kIlAddress: return text.Add("a%u", number);
    case kIlTemporary: return text.Add("TRM[%u]", number);
    case kIlInput: return text.Add("IVM[%u]", number);
    case kIlPointSize: return text.Add("oPts");
    case kIlPosition: return text.Add("oPos");
    case kIlFog: return text.Add("oFog");
    case kIlTexCoord: return text.Add("oT%u", number);
    case kIlColor0: return text.Add("oD0");
    case kIlColor1: return text.Add("oD1");
    default: return text.Add("??");
  }
}

const char* SourceRegisterName(uint32_t registerWord) {
  switch (IlRegisterTypeField::Get(registerWord)) {
    case kIlConstant: return "CSM";
    case kIlAddress: return "a";
    case kIlTemporary: return "TRM";
    case kIlInput: return "IVM";
    default: return "??";
  }
}

// Reads the stream word by word; past its end every word reads as END.
class Reader {
 public:
  explicit Reader(std::span<const uint32_t> stream) : stream_(stream) {}

  bool AtEnd() const { return next_ >= stream_.size(); }
  // A stream cut off inside an operand still ends the listing: the missing words read as END, and
  // so does the next opcode.
  uint32_t Next() { return AtEnd() ? kIlEnd : stream_[next_++]; }
  void Skip(size_t words) { next_ = std::min(stream_.size(), next_ + words); }

 private:
  std::span<const uint32_t> stream_;
  size_t next_ = 0;
};

void FormatDestination(Reader& reader, IlOperandText& text) {
  const uint32_t registerWord = reader.Next();
  // The register word comes first because its flag tells whether a modifier word follows it in the
  // stream.
  G4FormatIlDestination(registerWord, IlHasModifier::Get(registerWord) ? reader.Next() : 0, text);
}

void FormatSource(Reader& reader, IlOperandText& text, bool isLast) {
  const uint32_t registerWord = reader.Next();
  // The optional words stand in this order, modifier before relative, and each is consumed only
  // when its flag is set.
  const uint32_t modifier = IlHasModifier::Get(registerWord) ? reader.Next() : kIlIdentitySwizzle;
  const uint32_t relative = IlHasRelative::Get(registerWord) ? reader.Next() : 0;
  G4FormatIlSource(registerWord, modifier, relative, text, isLast);
}

void PrintComment(Reader& reader, std::FILE* file) {
  const uint32_t words = IlRegisterNumber::Get(reader.Next());
  std::array<char, kCommentTextLimit + 1> comment{};
  size_t length = 0;
  // Runs over all the words even when the text is full, so that the reader ends up at the next
  // opcode. The limit keeps 250 words of text, and the extra zeroed byte terminates it.
  for (uint32_t i = 0; i < words; ++i) {
    const uint32_t word = reader.Next();
    // The lowest byte is the first character: 0x00434241 gives "ABC", and its zero byte ends the
    // printed text.
    for (uint32_t byte = 0; byte < 4 && length < kCommentTextLimit; ++byte) comment[length++] = char(word >> 8 * byte);
  }
  std::fprintf(file, "%s\n", comment.data());
}

void PrintInstruction(Reader& reader, uint32_t number, uint32_t opcodeWord, std::FILE* file) {
  std::array<IlOperandText, 4> texts{};  // the destination, then the sources
  if (IlOpcodeField::Get(opcodeWord) == IL_DCLV) {
    FormatDestination(reader, texts[0]);
    // Just large enough: "DCLV_", up to ten digits and the terminating zero.
    char name[16];
    std::snprintf(name, sizeof name, "DCLV_%u", IlControl::Get(opcodeWord));
    std::fprintf(file, "%5u    %s %-9s\n", number, name, texts[0].data());
    return;
  }

  const ListedOpcode* listed = FindListed(opcodeWord);
  // NOP is a lone word. Reading a destination for it would swallow the next instruction.
  const bool hasOperands = listed && listed->opcode != IL_NOP;
  if (hasOperands) {
    FormatDestination(reader, texts[0]);
    for (uint32_t source = 0; source < listed->sources; ++source) {
      FormatSource(reader, texts[1 + source], source + 1 == listed->sources);
    }
  }
  const std::string_view name = listed ? listed->name : "????";
  char padded[16];
  // Names of three and four letters both fill 5 columns, so their operands line up; "CMPEQ0" fills
  // 7.
  std::snprintf(padded, sizeof padded, "%-*s", name.size() == 3 ? 5 : int(name.size()) + 1, name.data());
  std::fprintf(file, "%5u    %s %-9s %-27s %-27s %-27s\n", number, padded, texts[0].data(), texts[1].data(),
               texts[2].data(), texts[3].data());
}

}  // namespace

void G4FormatIlDestination(uint32_t registerWord, uint32_t modifier, IlOperandText& out) {
  Text text(out);
  AddDestinationRegister(text, registerWord);
  if (IlHasModifier::Get(registerWord)) {
    // A full mask is left out, so a plain register and one that writes all components look the
    // same.
    if (IlWriteMaskByte::Get(modifier) != kIlWriteAll) {
      text.Add(".");
      for (uint32_t component = 0; component < 4; ++component) {
        const uint32_t control = IlWriteControl(modifier, component);
        if (control & kIlWrite) text.Add("%c", kComponentNames[component]);
        // A control of exactly 2 shows as a 0 in the mask.
        if (control == 2) text.Add("0");
      }
    }
    text.Add("%s", kScaleSuffixes[IlResultScaleField::Get(modifier)]);
    if (IlClamp::Get(modifier)) text.Add("+clamp");
  }
  text.Add(",");
}

void G4FormatIlSource(uint32_t registerWord, uint32_t modifier, uint32_t relative, IlOperandText& out, bool isLast) {
  Text text(out);
  text.Add("%s", SourceRegisterName(registerWord));
  const uint32_t number = IlRegisterNumber::Get(registerWord);
  if (!IlHasRelative::Get(registerWord)) {
    text.Add("[%u]", number);
  } else {
    // The bracket opened here is closed by the second one below: constant 5 relative to a0.x,
    // without a modifier, prints as "CSM[a0.x+[5]].(xyzw)".
    if (IlRelativeLoop::Get(relative)) {
      text.Add("[al.x+");
    } else {
      text.Add("[a%u.%c+", IlRelativeRegister::Get(relative), kComponentNames[IlRelativeComponent::Get(relative)]);
    }
    text.Add("[%u]]", number);
  }

  if (!IlHasModifier::Get(registerWord)) {
    text.Add(".(xyzw)");
  } else {
    text.Add(".");
    for (uint32_t component = 0; component < 4; ++component) {
      const uint32_t field = IlComponentField(modifier, component);
      if (field & kIlNegateBit) text.Add("-");
      const uint32_t selector = field & kIlSelectorMask;
      // A selector past the six names prints nothing, though its minus sign stays.
      if (selector < kSelectorNames.size()) text.Add("%c", kSelectorNames[selector]);
    }
    if (IlInvert::Get(modifier)) text.Add("(invert)");
    if (IlBias::Get(modifier)) text.Add("(bias)");
    if (IlTimes2::Get(modifier)) text.Add("(x2)");
    if (IlSign::Get(modifier)) text.Add("(sign)");
    text.Add("%s", kDivideSuffixes[IlDivideField::Get(modifier)]);
  }
  if (!isLast) text.Add(",");
}

uint32_t G4PrintIlProgram(std::span<const uint32_t> stream, std::FILE* file) {
  std::fprintf(file, "****************************************************\n");
  std::fprintf(file, "*              Oak IL vertex shader               *\n");
  std::fprintf(file, "****************************************************\n");
  // With fewer than two words the version is taken from 0, and the skip below stops at the end, so
  // nothing is listed.
  const uint32_t version = stream.size() > 1 ? stream[1] : 0;
  std::fprintf(file, "\nvs.%d.%d\n", int(IlMajorVersion::Get(version)), int(IlMinorVersion::Get(version)));

  Reader reader(stream);
  reader.Skip(2);
  uint32_t number = 0;
  for (uint32_t word = reader.Next(); word != kIlEnd; word = reader.Next()) {
    if (word == IL_COMMENT) {
      PrintComment(reader, file);
      // Comments take no number, so the result counts instructions only.
      continue;
    }
    PrintInstruction(reader, number++, word, file);
  }

  std::fprintf(file, "..................................................\n\n");
  for (uint32_t word : stream) {
    if (word == kIlEnd) break;
    std::fprintf(file, "%08x\n", word);
  }
  return number;
}

uint32_t G4PrintVertexProgram(const VertexProgramBuilder& builder, std::FILE* file) {
  // The array may be larger than the stream. The count must not exceed its size, as first()
  // requires.
  return G4PrintIlProgram(builder.ilTokens.Span().first(builder.ilTokenCount), file);
}

}  // namespace zrv::gl
