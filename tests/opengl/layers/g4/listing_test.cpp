// The text listing of vertex streams.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "opengl/layers/g4/programs/il_listing.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::HasSubstr;

constexpr const char* kBanner =
    "****************************************************\n"
    "*              Oak IL vertex shader               *\n"
    "****************************************************\n";
// The rule closes the instructions; the stream's words follow it in hexadecimal.
constexpr const char* kRule = "..................................................\n\n";

// Captures what the lister prints to a FILE in a memory stream. The buffer and its size are
// dependable after fclose, which flushes, and the buffer belongs to the caller, so it is copied
// and then freed.
std::string List(const std::vector<uint32_t>& stream) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* file = open_memstream(&text, &size);
  G4PrintIlProgram(stream, file);
  std::fclose(file);
  std::string listed(text, size);
  std::free(text);
  return listed;
}

// The pieces one after the other, appended into room made for all of them: a chain of `+` on temporary strings
// misleads the optimiser's bounds check.
std::string Joined(std::initializer_list<std::string_view> pieces) {
  size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

std::string Hex(const std::vector<uint32_t>& words) {
  std::string text;
  char line[16];
  // The comma expression formats into `line` and then yields it for the append. Eight digits, a
  // line feed and the terminator need 10 of the 16 bytes.
  for (uint32_t word : words) text += (std::snprintf(line, sizeof line, "%08x\n", word), line);
  return text;
}

// Operands are padded even when empty, so the blanks at a line's end are part of the expected
// text. Callers pad the name to five characters and write the operands' commas themselves.
std::string Line(uint32_t number, const char* name, const char* destination, const char* a = "", const char* b = "",
                 const char* c = "") {
  char line[256];
  std::snprintf(line, sizeof line, "%5u    %s %-9s %-27s %-27s %-27s\n", number, name, destination, a, b, c);
  return line;
}

TEST(IlListing, AnEmptyStreamListsItsVersionAndItsWords) {
  // The version's minor number is in the low byte and its major number in the next, so 0x101 reads
  // 1.1. The final 32 ends the stream and is missing from the words listed.
  EXPECT_EQ(List({1, 0x101, 32}), Joined({kBanner, "\nvs.1.1\n", kRule, "00000001\n00000101\n"}));
}

TEST(IlListing, InstructionsListTheirOperandsAndTheStreamItsWords) {
  // An opcode is the low half of its word, with a control field above it: 0x30014 is opcode 0x14
  // with control 3. The source modifier 0x3A10 reads from its lowest digit as x, y, 0xA = 8 + 2
  // for a negated z, then w.
  const std::vector<uint32_t> stream{
      1,          0x101,                                           // vertex 1.1
      0x30014,    0x50003,                                         // DCLV_3 IVM[3]
      27,         0x00480000, 0x41,       0x50003,    0x00040002,  // DP4 oPos.xw, IVM[3], TRM[2]
      13,         2,          0x6c6c6568, 0x0000006f,              // a comment of two words
      62,         0x00440001, 0x15,       0x00410003, 0x3A10,      // MOV TRM[1].xyz, CSM[3] with z negated
      0x0002004C, 0x000B0000, 0x00040000, 0x00010001,              // SGE oFog, TRM[0], CSM[1]
      0x0000004C, 32,
  };
  // The comment prints as bare text and takes no number, so MOV follows DP4 as 2 after 1. Opcode
  // 0x4C is SGE with control 2 but has no listed form with control 0.
  const std::string expected =
      Joined({kBanner, "\nvs.1.1\n", "    0    DCLV_3 IVM[3],  \n",
              Line(1, "DP4  ", "oPos.xw,", "IVM[3].(xyzw),", "TRM[2].(xyzw)"), "hello\n",
              Line(2, "MOV  ", "TRM[1].xyz,", "CSM[3].xy-zw"),
              Line(3, "SGE  ", "oFog,", "TRM[0].(xyzw),", "CSM[1].(xyzw)"), Line(4, "???? ", ""), kRule});
  const std::string listed = List(stream);
  // Instructions and words are compared apart, so a failure shows which half differs.
  EXPECT_EQ(listed.substr(0, expected.size()), expected);
  EXPECT_EQ(listed.substr(expected.size()),
            Hex({1,          0x101,  0x30014,    0x50003,    27,         0x00480000, 0x41,       0x50003,
                 0x00040002, 13,     2,          0x6c6c6568, 0x6f,       62,         0x00440001, 0x15,
                 0x00410003, 0x3A10, 0x0002004C, 0x000B0000, 0x00040000, 0x00010001, 0x4C}));
}

TEST(IlListing, AnOpcodeWithoutAListedFormTakesNoOperands) {
  // ROUND is not listed, so its operand words are read as opcodes; 0x00040000 is one with a control field.
  const std::string listed = List({1, 0x101, 74, 0x00040000, 0x00040001, 66, 32});
  EXPECT_THAT(listed, HasSubstr(Line(0, "???? ", "") + Line(1, "???? ", "") + Line(2, "???? ", "") +
                                Line(3, "NOP  ", "") + kRule));
}

// An operand word of an unlisted opcode that reads as a comment of 65535 words swallows END: the listing stops at the
// stream's last word instead of reading on past it.
TEST(IlListing, AMisreadCommentEndsWithTheStream) {
  // The comment claims 0xFFFF words where two are left. 0x4D4F52 holds R, O and M from its lowest
  // byte up, and the final 32 appears neither as text nor among the words.
  const std::vector<uint32_t> stream{1, 0x101, 74, 0x00040000, 13, 0xFFFF, 0x4D4F52, 32};
  const std::string listed = List(stream);
  EXPECT_THAT(listed, HasSubstr(Line(0, "???? ", "") + Line(1, "???? ", "") + "ROM\n"));
  EXPECT_THAT(listed, HasSubstr(kRule + Hex({1, 0x101, 74, 0x00040000, 13, 0xFFFF, 0x4D4F52})));
}

// `source` chooses the formatter. `last` drops the trailing comma and, like `relative`, matters to
// sources alone.
struct OperandCase {
  uint32_t registerWord, modifier, relative;
  bool source, last;
  const char* text;
};

class IlOperandText : public ::testing::TestWithParam<OperandCase> {};

TEST_P(IlOperandText, ReadsAsWritten) {
  const OperandCase& c = GetParam();
  // Qualified because the fixture has the same name and would be found first.
  gl::IlOperandText text;
  if (c.source) {
    G4FormatIlSource(c.registerWord, c.modifier, c.relative, text, c.last);
  } else {
    G4FormatIlDestination(c.registerWord, c.modifier, text);
  }
  EXPECT_STREQ(text.data(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Operands, IlOperandText,
                         ::testing::Values(OperandCase{0x00050003, 0, 0, false, false, "IVM[3],"},
                                           OperandCase{0x000C0005, 0, 0, false, false, "oT5,"},
                                           OperandCase{0x00440007, 0x41, 0, false, false, "TRM[7].xw,"},
                                           OperandCase{0x00460000, 0x155, 0, false, false, "oPts+clamp,"},
                                           OperandCase{0x00540000, 0x0B15, 0, false, false, "oD0.xyz+D4+clamp,"},
                                           OperandCase{0x00430001, 0x61, 0, false, false, "a1.x0w,"},
                                           OperandCase{0x000D0000, 0, 0, false, false, "??,"},
                                           OperandCase{0x00010004, 0, 0, true, true, "CSM[4].(xyzw)"},
                                           OperandCase{0x00410004, 0x0000D354, 0, true, false, "CSM[4].01w-1,"},
                                           OperandCase{0x00C10002, 0x000F3210, 0x00040001, true, true,
                                                       "CSM[a1.z+[2]].xyzw(invert)(bias)(x2)(sign)"},
                                           OperandCase{0x00810002, 0, 0x10000, true, true, "CSM[al.x+[2]].(xyzw)"},
                                           OperandCase{0x00440000, 0x00603210, 0, true, true, "TRM[0].xyzw(divcomp_w)"},
                                           OperandCase{0x00440000, 0x00806710, 0, true, true,
                                                       "TRM[0].xy(divcomp_unknown)"},
                                           OperandCase{0x000C0001, 0, 0, true, true, "??[1].(xyzw)"}));

}  // namespace
}  // namespace zrv::test
