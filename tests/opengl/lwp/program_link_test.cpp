// The program link through LwpEmitStateSet: the compiled code of both programs reaches video memory with the register
// block that describes it, a program that cannot be compiled fails the emit and leaves nothing cached, and the
// services the compiler uses write where the link record's layout says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>

#include "opengl/il/tokens.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/link/program_link.h"
#include "tests/opengl/lwp/lwp_client.h"
#include "tests/opengl/lwp/microcode/builders.h"
#include "tests/support/microcode_reader.h"

namespace zrv::test {
namespace {

using namespace gl;
using Words = std::vector<uint32_t>;

uint32_t Reg(IlRegisterType type, uint32_t number) { return IlRegisterWord(type, number); }

// Declares input 0 and moves it to the position. IL_END must stay the last word, because a test
// cuts it off with pop_back to get a program without an end.
const Words kVertexProgram{kIlStreamMark,    kIlGeneratedVertexVersion, IlOpcodeWord(IL_DCLV, 0),
                           Reg(kIlInput, 0), IlOpcodeWord(IL_MOV),      Reg(kIlPosition, 0),
                           Reg(kIlInput, 0), IlOpcodeWord(IL_END)};
// Tests splice words in at begin() + 2, just behind the two header words, and at end() - 1, just
// before IL_END, so both ends of this layout matter.
const Words kPixelProgram{kIlStreamMark,         kIlPixelVersion,     IlOpcodeWord(IL_MOV),
                          Reg(kIlPixelColor, 0), Reg(kIlConstant, 0), IlOpcodeWord(IL_END)};

// Emit searches for this word and needs twelve more behind it: eight register block addresses,
// then an address and a length for each of the two programs.
constexpr uint32_t kIndirectHeader = 0xC00B2500;

// Runs each test on a context over a fake client. Tests do not destroy the state sets they create;
// TearDown relies on the context's destruction to release them and then expects no live
// allocation.
class ProgramLink : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  void TearDown() override {
    EXPECT_EQ(LwpDestroyContext(context), LWP_OK);
    EXPECT_EQ(client.LiveAllocations(), 0u);
  }

  // Kept apart from SetUp so that a test can destroy the context, change client.settings and open
  // a new one. The old context has to be destroyed first, or its allocations would still be live
  // in TearDown.
  void Open() {
    context = LwpCreateContext(nullptr, client.record(), LWP_CLIENT_VERSION);
    ASSERT_NE(context, nullptr);
  }

  // The size is passed in bytes, four for each word.
  uint32_t Add(const Words& program) { return LwpAddProgram(context, program.data(), 4 * program.size()); }

  LwpStateSet* NewSet(const Words& vertex, const Words& pixel) {
    LwpStateSet* set = LwpCreateStateSet(context, 2);
    LwpWriteStateWord(*set, kLwpVertexProgramWord, Add(vertex));
    LwpWriteStateWord(*set, kLwpPixelProgramWord, Add(pixel));
    LwpWriteStateWord(*set, 1057 + 3, 12);  // stream 0: three floats a vertex
    return set;
  }

  // The payload that a block at this indirect address holds in video memory.
  std::vector<uint32_t> Uploaded(uint32_t address, uint32_t dwords) {
    // The low five address bits are not part of the location and are masked off. The rest maps
    // back to the upload by the fake card's spacing: kCardBase + 0x3000 belongs to handle 3.
    const uint32_t handle = ((address & ~0x1Fu) - LwpTestClient::kCardBase) / 0x1000;
    const VideoUpload& upload = client.uploads().at(handle);
    const auto cpu = reinterpret_cast<uintptr_t>(upload.memory.data());
    // Rounds up to the next 32-byte boundary strictly above the start, so memory that is already
    // aligned still skips 32 bytes: 0x1000 and 0x1010 both give 0x1020.
    const auto* aligned = reinterpret_cast<const uint32_t*>((cpu + 32) & ~uintptr_t{31});
    return {aligned, aligned + dwords};
  }

  // The packets of a commit: the register blocks' and the code blocks' entries behind the indirect header.
  struct Committed {
    std::vector<uint32_t> control;  // register block 3
    std::vector<uint32_t> vertexCode;
    std::vector<uint32_t> pixelCode;
  };
  // Commits the set and follows the addresses in its packets back to the uploaded data. The header
  // is searched for because a first commit can put other packets ahead of it. If it is missing or
  // cut short, the expectations fail and the result is empty.
  Committed Emit(LwpStateSet* set) {
    EXPECT_EQ(LwpEmitStateSet(context, set), LWP_OK);
    const std::vector<uint32_t> packets = client.TakePackets();
    const auto header = std::find(packets.begin(), packets.end(), kIndirectHeader);
    EXPECT_NE(header, packets.end());
    if (header == packets.end() || packets.end() - header < 13) return {};
    // Index of the first word behind the header. Register block n has its address at + n, the
    // vertex code has address and length at + 8 and + 9, the pixel code at + 10 and + 11.
    const size_t at = header - packets.begin() + 1;
    return {Uploaded(packets[at + 3], kLwpRegisterBlockLengths[3]), Uploaded(packets[at + 8], packets[at + 9]),
            Uploaded(packets[at + 10], packets[at + 11])};
  }

  LwpTestClient client;
  LwpContext* context = nullptr;
};

// The control-flow entries up to the end of the program, with the ALU slots that each clause runs.
struct Walk {
  std::vector<CfFields> entries;
  std::vector<AluFields> alu;
};
// Reads entries of six bytes until the one that ends the program, and collects the ALU
// instructions of each clause along the way. Clause addresses count 12-byte slots from the start
// of the code.
Walk WalkCode(const std::vector<uint32_t>& code) {
  Walk walk;
  const std::span<const std::byte> bytes = std::as_bytes(std::span(code));
  for (uint32_t entry = 0; 6 * (entry + 1) <= bytes.size(); ++entry) {
    const CfFields cf = ReadCf(bytes, entry);
    walk.entries.push_back(cf);
    if (cf.opcode == 1 || cf.opcode == 2) {
      for (uint32_t n = 0; n < cf.count; ++n) {
        // The low bit of each serialize pair marks a fetch, which is left out. With serialize
        // 0b0110, instruction 0 reads 0 and is kept as ALU, while instruction 1 reads 1 and is
        // skipped.
        if ((cf.serialize >> 2 * n & 1) == 0) walk.alu.push_back(ReadAlu(bytes.subspan(12 * (cf.address + n), 12)));
      }
    }
    // Instruction slots follow the entries, so reading on would decode them as control flow.
    if (cf.opcode == 2) break;
  }
  return walk;
}

TEST_F(ProgramLink, TheCompiledProgramsAreUploadedOnceWithTheirControlWord) {
  LwpStateSet* set = NewSet(kVertexProgram, kPixelProgram);
  const Committed first = Emit(set);
  ASSERT_FALSE(first.vertexCode.empty());
  ASSERT_FALSE(first.pixelCode.empty());

  const Walk vertex = WalkCode(first.vertexCode);
  ASSERT_FALSE(vertex.entries.empty());
  EXPECT_EQ(vertex.entries.back().opcode, 2u) << "the vertex program ends";
  EXPECT_TRUE(std::ranges::any_of(vertex.entries, [](const CfFields& cf) {
    return cf.opcode == 12 && cf.bufferSelect == 1;
  })) << "the position buffer is allocated";
  EXPECT_TRUE(std::ranges::any_of(vertex.alu, [](const AluFields& alu) {
    return alu.exported && alu.vectorDest == 62;
  })) << "the position is exported";
  EXPECT_EQ(WalkCode(first.pixelCode).entries.back().opcode, 2u) << "the pixel program ends";

  // The next three checks fix the whole top byte: bit 31 set, 2 in bits 27 to 30 and 0 in bits 24
  // to 26 make 0x90.
  const uint32_t control = first.control[0];
  EXPECT_EQ(control >> 27 & 0xF, 2u);
  EXPECT_EQ(control >> 31, 1u);
  EXPECT_EQ(control >> 24 & 7, 0u);
  EXPECT_EQ(control >> 19 & 1, 0u);
  EXPECT_GE(control & 0x3F, 1u) << "the vertex program's input takes a GPR";

  const size_t uploads = client.UploadCount();
  const Committed second = Emit(set);
  EXPECT_EQ(client.UploadCount(), uploads) << "a second emit neither links nor uploads";
  EXPECT_EQ(second.vertexCode, first.vertexCode);
}

TEST_F(ProgramLink, AProgramThatCannotBeCompiledFailsTheEmitAndCachesNothing) {
  Words truncated = kVertexProgram;
  truncated.pop_back();  // no end
  const size_t live = client.LiveAllocations();
  LwpStateSet* bad = NewSet(truncated, kPixelProgram);
  // Counted after NewSet, since the set and its programs hold memory of their own. The comparison
  // with live further down proves that they do, so that an unchanged count after the failed emit
  // means something.
  const size_t withSet = client.LiveAllocations();
  EXPECT_NE(LwpEmitStateSet(context, bad), LWP_OK);
  // Takes the queued packets away, so that the later Emit searches only those of its own commit.
  client.TakePackets();
  EXPECT_EQ(client.UploadCount(), 0u);
  EXPECT_EQ(client.LiveAllocations(), withSet) << "nothing of the failed link is kept";
  EXPECT_GT(withSet, live);

  LwpStateSet* good = NewSet(kVertexProgram, kPixelProgram);
  EXPECT_FALSE(Emit(good).vertexCode.empty());
  EXPECT_NE(LwpEmitStateSet(context, bad), LWP_OK) << "the failure is not cached as a success";
}

TEST_F(ProgramLink, AnUnknownOpcodeFailsTheLink) {
  // Each word lands where the first opcode is expected, directly behind the version word.
  for (uint32_t word : {0u, IlOpcodeWord(IlOpcode(89)), 0xFFFFu}) {
    SCOPED_TRACE(word);
    Words program = kPixelProgram;
    program.insert(program.begin() + 2, word);
    EXPECT_NE(LwpEmitStateSet(context, NewSet(kVertexProgram, program)), LWP_OK);
    client.TakePackets();
  }
}

TEST_F(ProgramLink, JumpsToTheirTargetsLinkAndAJumpWithoutOneFails) {
  for (IlOpcode jump : {IL_JUMP, IL_JUMP_IF}) {
    for (bool target : {true, false}) {
      SCOPED_TRACE(testing::Message() << jump << (target ? "" : " without its target"));
      Words program = kPixelProgram;
      // Builds a jump over a second color write: the opcode, for IL_JUMP_IF a condition register,
      // the label 7, the skipped move and, if wanted, the target with the same label. Of the four
      // combinations, only the conditional jump without its target must fail.
      Words skipped{IlOpcodeWord(jump)};
      if (jump == IL_JUMP_IF) skipped.push_back(Reg(kIlConstant, 1));
      skipped.insert(skipped.end(), {7, IlOpcodeWord(IL_MOV), Reg(kIlPixelColor, 0), Reg(kIlConstant, 2)});
      if (target) skipped.insert(skipped.end(), {IlOpcodeWord(IL_TARGET), 7});
      program.insert(program.end() - 1, skipped.begin(), skipped.end());
      const LwpStatus status = LwpEmitStateSet(context, NewSet(kVertexProgram, program));
      client.TakePackets();
      // An unconditional jump without a target stops at the end of its block, as the reader takes it.
      EXPECT_EQ(status == LWP_OK, target || jump == IL_JUMP);
    }
  }
}

TEST_F(ProgramLink, TheTranslatorSettingTranslatesInsteadOfCompiling) {
  // The setting has to be in place when the context is created, so the one from SetUp is replaced.
  LwpDestroyContext(context);
  client.settings = {{"LWPUseTranslator", 1}};
  Open();
  const Committed committed = Emit(NewSet(kVertexProgram, kPixelProgram));
  // One fetch clause of three floats, the ALLOC and the move: two control-flow slots, three fetches, one move.
  EXPECT_EQ(committed.vertexCode.size(), 3u * (2 + 3 + 1));
  EXPECT_EQ(committed.control[0], 0x10010104u) << "the first record is made before anything is translated";
  // Same programs, but a stride of 16 instead of 12 on stream 0, so this set does not share the
  // first link. Its control word is 0x10012424, where the first record had 0x10010104.
  LwpStateSet* other = NewSet(kVertexProgram, kPixelProgram);
  LwpWriteStateWord(*other, 1057 + 3, 16);
  EXPECT_EQ(Emit(other).control[0], 0x00010024u | 0x10002400u);
}

// A program past the translator's 256 ALU instructions or 16 vertex fetches fails the emit: nothing is uploaded or
// kept, and the device's later records do not start from what the failed link's other program wrote.
TEST_F(ProgramLink, UnderTheTranslatorAnOverflowingProgramFailsTheEmitAndLeavesNoTrace) {
  LwpDestroyContext(context);
  client.settings = {{"LWPUseTranslator", 1}};
  Open();
  const Words secondary{kIlStreamMark,     kIlGeneratedVertexVersion, IlOpcodeWord(IL_MOV),
                        Reg(kIlColor1, 0), Reg(kIlConstant, 0),       IlOpcodeWord(IL_END)};
  // 257 additions, one more than fit. The vertex program paired with them is short, so it is the
  // pixel half that makes this link fail.
  Words longPixel{kIlStreamMark, kIlPixelVersion};
  for (int i = 0; i < 257; ++i) {
    longPixel.insert(longPixel.end(),
                     {IlOpcodeWord(IL_ADD), Reg(kIlTemporary, 0), Reg(kIlConstant, 0), Reg(kIlConstant, 1)});
  }
  longPixel.push_back(IlOpcodeWord(IL_END));
  Words manyFetches = secondary;  // six inputs of three floats: 18 fetches
  // Removes the end so that the additions can follow, each reading another input; the end is put
  // back after the loop.
  manyFetches.pop_back();
  for (uint32_t v = 0; v < 6; ++v) {
    manyFetches.insert(manyFetches.end(),
                       {IlOpcodeWord(IL_ADD), Reg(kIlTemporary, 0), Reg(kIlInput, v), Reg(kIlConstant, 0)});
  }
  manyFetches.push_back(IlOpcodeWord(IL_END));

  const std::vector<std::pair<Words, Words>> cases{{secondary, longPixel}, {manyFetches, kPixelProgram}};
  for (const auto& [vertex, pixel] : cases) {
    // Comparing addresses works because the loop binds by reference, so vertex is the element
    // inside cases and not a copy.
    SCOPED_TRACE(&vertex == &cases[0].first ? "256 ALU instructions" : "16 fetches");
    LwpStateSet* bad = NewSet(vertex, pixel);
    const size_t withSet = client.LiveAllocations();
    EXPECT_NE(LwpEmitStateSet(context, bad), LWP_OK);
    client.TakePackets();
    EXPECT_EQ(client.UploadCount(), 0u);
    EXPECT_EQ(client.LiveAllocations(), withSet) << "nothing of the failed link is kept";
    EXPECT_NE(LwpEmitStateSet(context, bad), LWP_OK) << "the failure is not cached as a success";
    client.TakePackets();
  }
  // 0x10010104 is the control word of a device's first translated record, as the test above shows.
  // Seeing it after four failed emits proves that none of them changed the state from which new
  // records start.
  EXPECT_EQ(Emit(NewSet(kVertexProgram, kPixelProgram)).control[0], 0x10010104u)
      << "no failed translation counts as the device's first";
}

// Scheduled, a vector and a scalar operation that do not depend on each other share one ALU slot; with the setting
// off each keeps a slot of its own.
TEST_F(ProgramLink, TheScheduleSettingLeavesEachInstructionInASlotOfItsOwn) {
  // The multiplication and the reciprocal read only constants, so they are independent and can be
  // paired. The addition reads both results and has to come later.
  const Words program{kIlStreamMark,        kIlGeneratedVertexVersion, IlOpcodeWord(IL_MUL), Reg(kIlTemporary, 0),
                      Reg(kIlConstant, 0),  Reg(kIlConstant, 1),       IlOpcodeWord(IL_RCP), Reg(kIlTemporary, 1),
                      Reg(kIlConstant, 2),  IlOpcodeWord(IL_ADD),      Reg(kIlPosition, 0),  Reg(kIlTemporary, 0),
                      Reg(kIlTemporary, 1), IlOpcodeWord(IL_END)};
  // Opens a fresh context for each value, because the setting is given at creation; TearDown
  // destroys the last one.
  const auto aluSlots = [&](uint32_t schedule) {
    LwpDestroyContext(context);
    client.settings = {{"LWPScheduleInstructions", schedule}};
    Open();
    return WalkCode(Emit(NewSet(program, kPixelProgram)).vertexCode).alu.size();
  };
  const size_t scheduled = aluSlots(1);
  const size_t unscheduled = aluSlots(0);
  EXPECT_GE(unscheduled, 3u);
  // Exactly one pair can be merged, so scheduling saves one slot: three instructions in three
  // slots become two slots.
  EXPECT_EQ(scheduled + 1, unscheduled);
}

TEST(LinkServices, LiteralsAndStreamRecordsFollowTheRecordLayout) {
  microcode::HostMemory host;
  LwpLinker* linker = LwpCreateLinker(host.memory);
  ASSERT_NE(linker, nullptr);
  LwpLinkRecord* record = LwpCreateLinkRecord(host.memory, *linker);
  ASSERT_NE(record, nullptr);
  // Word 0 of a block holds its length and the data starts at word 1, hence the 1 + in the indices
  // below.
  uint32_t* literals = record->blocks[kLwpLiteralBlock];
  EXPECT_EQ(literals[0], kLwpLiteralLength);
  // Seeds a word with its low bit set, to show that storing a literal clears that bit and leaves
  // the others: 0x1201 becomes 0x1200.
  literals[1 + 271] = 0x1201;
  // Literal 3, component 2 lands in data word 3 * 4 + 2 = 14. Data word 128, behind the 32
  // literals of four components, keeps one bit for each literal that is set, here 1 << 3.
  LwpSetLiteralConstant(*record, 3, 2, 0xABCD);
  EXPECT_EQ(literals[1 + 14], 0xABCDu);
  EXPECT_EQ(literals[1 + 128], 1u << 3);
  EXPECT_EQ(literals[1 + 271], 0x1200u);
  // Literal 32 would fall on data word 32 * 4 = 128, the mask itself, so the range check is what
  // keeps the mask intact.
  LwpSetLiteralConstant(*record, 32, 0, 1);  // past the block: nothing
  EXPECT_EQ(literals[1 + 128], 1u << 3);

  EXPECT_EQ(record->blocks[0][0], 20u);
  EXPECT_EQ(record->blocks[0][1 + 13], 0x20002000u);
  EXPECT_EQ(record->blocks[6][1 + 23], 0x10u);
  EXPECT_EQ(record->blocks[kLwpFirstFetchBlock + 31][0], kLwpFetchLength);
  // A new record has no code block yet; this pointer is null until a program has been linked.
  EXPECT_EQ(record->blocks[kLwpVertexCodeBlock], nullptr);
  LwpFreeLinkRecord(host.memory, record);

  std::vector<uint32_t> words(LWP_STATE_WORD_COUNT);
  // Every word holds its own index, so the values in the result name the words they were read
  // from.
  for (uint32_t w = 0; w < words.size(); ++w) words[w] = w;
  // Streams are ten words apart from 1057 on, so stream 2 starts at 1057 + 20 = 1077. The record
  // takes eight words from there, skips 1085 and takes 1086.
  EXPECT_THAT(LwpStreamRecord(words.data(), 2),
              ::testing::ElementsAre(1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084, 1086, 2));
  // The linker goes after the record that was created from it; with both released, the host must
  // hold nothing.
  LwpDestroyLinker(linker);
  EXPECT_TRUE(host.live.empty());
}

}  // namespace
}  // namespace zrv::test
