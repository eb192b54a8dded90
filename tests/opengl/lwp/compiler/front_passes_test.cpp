// The passes between translation and SSA form: constant loads, exports and fog, the reads of partial writes,
// temporaries read before their definition, split constant and literal reads, and GPR assignment.
#include <gtest/gtest.h>

#include <vector>

#include "opengl/lwp/compiler/front_passes.h"
#include "opengl/lwp/compiler/il_modifiers.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/library/state_set.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

// Links words to state and state to front, so a test changes the state a pass sees by writing into
// words. The base SetUp runs first.
class FrontPassesTest : public IrTest {
 protected:
  void SetUp() override {
    IrTest::SetUp();
    state.words = words.data();
    front.state = &state;
  }
  // Word 128 carries the switch; the other two words get the same values either way, so two calls
  // differ just in whether fog is on.
  void Fog(bool on) {
    words[128] = on;
    words[137] = 1;
    words[133] = 0;
  }
  std::vector<IrInstruction*> Exports() {
    std::vector<IrInstruction*> exports;
    // Looks at the exit block alone, so an export placed in another block would be missing from
    // the result.
    for (IrInstruction* instruction : Instructions(program->exit)) {
      if (instruction->IsExport()) exports.push_back(instruction);
    }
    return exports;
  }
  // An instruction as translated, without the fixture's own partial-write source.
  IrInstruction* Write(IrBlock* block, uint32_t opcode, Operand destination, std::vector<Operand> sources,
                       std::array<bool, 4> writes) {
    IrInstruction* instruction = Emit(block, opcode, destination, sources);
    // Overrides the destination mask that Emit left, component by component.
    for (uint32_t c = 0; c < 4; ++c) instruction->component[0][c] = writes[c] ? kWritten : kMasked;
    return instruction;
  }

  // Starts as all zeros. The vector must not be resized after SetUp, because state.words points
  // into its storage.
  std::vector<uint32_t> words = std::vector<uint32_t>(LWP_STATE_WORD_COUNT);
  LwpStateSet state{};
  FrontState front;
};

TEST_F(FrontPassesTest, LoadsEveryConstantThatNothingDefines) {
  IrBlock* block = Block();
  // Neither C4 nor A0 has a defining instruction, so both need a load.
  Emit(block, ADD_V, {kFileR, 1}, {{kFileC, 4}, {kFileA, 0}});
  ASSERT_NE(FindOrCreateLiteral(*program, 1, {2.0f}), nullptr);
  ASSERT_TRUE(PreloadConstants(*program));
  ASSERT_TRUE(PreloadConstants(*program));  // defined now: nothing more
  std::vector<std::pair<uint32_t, int32_t>> loaded;
  for (IrInstruction* instruction : Instructions(program->entry)) {
    // Literal loads can carry the same opcode, so IsLoadLiteral keeps them out of the list.
    if (instruction->opcode == LOAD_CONST && !instruction->IsLoadLiteral()) {
      loaded.emplace_back(instruction->registerFile[0], instruction->registerNumber[0]);
    }
  }
  // One load for each register, in the order the instruction reads them, even though the pass ran
  // twice.
  EXPECT_EQ(loaded, (std::vector<std::pair<uint32_t, int32_t>>{{kFileC, 4}, {kFileA, 0}}));
  EXPECT_TRUE(program->registers.Find(kFileC, 4)->loaded);
}

TEST_F(FrontPassesTest, AddsTheDefaultFogOnlyWhenFogIsOnAndTheProgramWritesNone) {
  struct Case {
    bool fog, writesFog;
    size_t exports;
  };
  for (const Case& c : {Case{true, false, 1}, Case{false, false, 0}, Case{true, true, 1}}) {
    // Each case starts from a new program, so exports cannot add up across cases.
    Open(true);
    Fog(c.fog);
    if (c.writesFog) {
      ASSERT_TRUE(Reg(kFileFOG, 0)->RouteWrite(Emit(Block(), MOV_V, {kFileR, 1}, {}), *program));
    }
    // Has to come before AddDefaultFog, so that a fog write of the program itself is finished
    // first and no default is put beside it.
    FinishVertexExports(*program, front);
    ASSERT_TRUE(AddDefaultFog(*program, front));
    // In the first case the one export is the added default; in the third it is the program's own.
    EXPECT_EQ(Exports().size(), c.exports);
    EXPECT_EQ(front.fogWritten, c.fog || c.writesFog);
    if (c.fog && !c.writesFog) {
      IrInstruction* exported = Exports()[0];
      const IrRegister* fog = program->registers.Find(kFileFOG, 0);
      EXPECT_EQ(exported->exportedRegister, fog);
      EXPECT_EQ(exported->registerNumber[0], fog->hardwareNumber);
      ASSERT_EQ(exported->registerFile[1], uint32_t{kFileK});
      Vec value{};
      // Reads the literal through the selectors, because its components may be stored in another
      // order or shared. A literal starting 0, 1 with selectors 0, 0, 0, 1 also yields (0, 0, 0,
      // 1).
      for (uint32_t i = 0; i < 4; ++i) value[i] = exported->registerObject[1]->literalValue[exported->component[1][i]];
      EXPECT_EQ(value, (Vec{0, 0, 0, 1}));
    }
    // Drops the flags and instruction pointers gathered for this program before the next Open
    // replaces it.
    front = {.state = &state};
  }
}

TEST_F(FrontPassesTest, GivesAPixelProgramWithoutColourAnExportOfR0) {
  Open(false);
  // The program is empty, so the pass must create the export and also the read of R0 that feeds
  // it.
  ASSERT_TRUE(EnsureColorExport(*program, front));
  ASSERT_EQ(Exports().size(), 1u);
  IrInstruction* exported = Exports()[0];
  EXPECT_EQ(front.colorExport, exported);
  EXPECT_EQ(exported->exportedRegister, program->registers.Find(kFileEC, 0));
  EXPECT_EQ(exported->registerFile[1], uint32_t{kFileR});
  EXPECT_EQ(exported->registerNumber[1], 0);
  EXPECT_EQ(program->registers.Find(kFileR, 0)->UseCount(), 1u);

  // With fog on, the colour export carries the fog factor instead.
  Fog(true);
  ASSERT_TRUE(ApplyFog(*program, front));
  // Still one export: the fog variant takes the place of the plain one and is not added beside it.
  ASSERT_EQ(Exports().size(), 1u);
  IrInstruction* fogged = Exports()[0];
  EXPECT_EQ(fogged->kind, IrClass::kFogColorExport);
  EXPECT_EQ(front.colorExport, fogged);
  EXPECT_EQ(fogged->registerObject[1], program->registers.Find(kFileR, 0));
  EXPECT_EQ(fogged->registerFile[2], uint32_t{kFileFOG});
  // All four selectors are 0, so the factor comes from the first component of the fog register.
  EXPECT_EQ(fogged->component[2], (std::array<uint32_t, 4>{0, 0, 0, 0}));
  // The use list of R0 and the export pointer of EC0 must both name the new instruction, or they
  // would still lead to the replaced one.
  EXPECT_EQ(program->registers.Find(kFileR, 0)->uses[0], fogged);
  EXPECT_EQ(program->registers.Find(kFileEC, 0)->exportInstruction, fogged);
}

TEST_F(FrontPassesTest, KeepsTheColourExportOfAProgramThatWritesColour) {
  Open(false);
  IrInstruction* write = Emit(Block(), MOV_V, {kFileR, 5}, {{kFileC, 0}});
  IrRegister* color = Reg(kFileEC, 0);
  // Routing the write already creates an export, which EnsureColorExport has to adopt rather than
  // add a second.
  ASSERT_NE(color->RouteWrite(write, *program), nullptr);
  ASSERT_TRUE(EnsureColorExport(*program, front));
  EXPECT_EQ(front.colorExport, color->exportInstruction);
  EXPECT_EQ(Exports().size(), 1u);
  Fog(false);
  ASSERT_TRUE(ApplyFog(*program, front));
  EXPECT_EQ(Exports()[0]->kind, IrClass::kExport);
}

TEST_F(FrontPassesTest, PartialWritesReadTheirOwnDestination) {
  IrBlock* block = Block();
  // Writes two of four components. The pass adds the destination as source 3 with selectors 0 to
  // 3, so the untouched components have a defined origin.
  IrInstruction* partial = Write(block, ADD_V, {kFileR, 1}, {{kFileC, 0}, {kFileC, 1}}, {true, true, false, false});
  IrInstruction* whole = Write(block, MOV_V, {kFileR, 2}, {{kFileR, 1}}, {true, true, true, true});
  ASSERT_TRUE(AddPartialWriteSources(*program));
  EXPECT_EQ(partial->SourceCount(), 3u);
  EXPECT_EQ(partial->registerObject[3], partial->registerObject[0]);
  EXPECT_EQ(partial->component[3], (std::array<uint32_t, 4>{0, 1, 2, 3}));
  EXPECT_EQ(whole->SourceCount(), 1u);
  const IrRegister* r1 = program->registers.Find(kFileR, 1);
  // One read comes from the partial write itself, the other from the move that follows it.
  EXPECT_EQ(r1->UseCount(), 2u);
}

TEST_F(FrontPassesTest, MarksTemporariesReadBeforeTheirBlockDefinesThem) {
  IrBlock* first = Block();
  IrBlock* second = Block();
  // R1 is written before its read in the same block and stays local. R3 is read with no
  // definition, and R2 is read in the second block but written in the first, so both are global.
  // R4 is never read.
  Emit(first, MOV_V, {kFileR, 1}, {{kFileC, 0}});
  Emit(first, ADD_V, {kFileR, 2}, {{kFileR, 1}, {kFileR, 3}});
  Emit(second, MOV_V, {kFileR, 4}, {{kFileR, 2}});
  ASSERT_TRUE(zrv::gl::MarkGlobalTemporaries(*program));
  std::vector<int32_t> global;
  for (int32_t n : {1, 2, 3, 4}) {
    if (program->globalTemporaries[Reg(kFileR, n)->copyNumber]) global.push_back(n);
  }
  EXPECT_EQ(global, (std::vector<int32_t>{2, 3}));
}

TEST_F(FrontPassesTest, MovesTheFewerOfConstantAndLiteralReads) {
  IrBlock* block = Block();
  IrRegister* k1 = FindOrCreateLiteral(*program, 1, {1.0f});
  IrRegister* k2 = FindOrCreateLiteral(*program, 1, {2.0f});
  // Replaces a placeholder R9 source by a literal. Binding sets the operand, while AddUse enters
  // the instruction in the literal's use list, which the checks at the end read.
  auto literalRead = [&](IrInstruction* instruction, uint32_t s, IrRegister* k) {
    instruction->BindRegister(s, k);
    ASSERT_TRUE(AddUse(Mem(), k, instruction));
  };
  // One constant against two literals: the constant is the cheaper one to move. The next
  // instruction has two constants and one literal, so there the literal moves.
  IrInstruction* oneConstant = Emit(block, MULADD_V, {kFileR, 1}, {{kFileC, 0}, {kFileR, 9}, {kFileR, 9}});
  literalRead(oneConstant, 2, k1);
  literalRead(oneConstant, 3, k2);
  IrInstruction* twoConstants = Emit(block, MULADD_V, {kFileR, 2}, {{kFileC, 0}, {kFileC, 1}, {kFileR, 9}});
  literalRead(twoConstants, 3, k1);
  IrInstruction* plain = Emit(block, ADD_V, {kFileR, 3}, {{kFileC, 0}, {kFileC, 1}});
  int32_t temporaries = 7;
  ASSERT_TRUE(SeparateConstantAndLiteralReads(*program, temporaries));

  const std::vector<IrInstruction*> list = Instructions(block);
  // Three original instructions and two moves, each move directly before the instruction it
  // serves. The plain ADD reads no literal and gets none.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0]->opcode, MOV_V);
  EXPECT_EQ(list[0]->registerFile[1], uint32_t{kFileC});
  EXPECT_EQ(list[1], oneConstant);
  EXPECT_EQ(oneConstant->registerFile[1], uint32_t{kFileR});
  // The counter stands at 7 and the new temporary takes the negated number. Both moves write it,
  // since each value is read by the very next instruction.
  EXPECT_EQ(oneConstant->registerNumber[1], -7);
  EXPECT_EQ(oneConstant->registerFile[2], uint32_t{kFileK});
  EXPECT_EQ(list[2]->opcode, MOV_V);
  EXPECT_EQ(list[2]->registerFile[1], uint32_t{kFileK});
  EXPECT_EQ(list[2]->registerObject[1], k1);
  EXPECT_EQ(twoConstants->registerNumber[3], -7);
  EXPECT_EQ(twoConstants->registerFile[1], uint32_t{kFileC});
  EXPECT_EQ(list[4], plain);
  EXPECT_EQ(temporaries, 8);  // one temporary for the whole compilation
  EXPECT_EQ(k1->uses[k1->UseCount() - 1], list[2]);
  // The move has taken over the first use of C0 from the instruction that read it before.
  EXPECT_EQ(program->registers.Find(kFileC, 0)->uses[0], list[0]);
  static_cast<void>(k2);
}

TEST_F(FrontPassesTest, AssignsGprsAfterTheReservedSlots) {
  struct Case {
    bool vertex;
    uint32_t interpolators;
    int32_t first;
  };
  // A vertex program starts after one reserved slot, a pixel program after its interpolators:
  // three of them fill slots 0 to 2, so the first free one is 3.
  for (const Case& c : {Case{true, 0, 1}, Case{false, 3, 3}, Case{false, 0, 0}}) {
    Open(c.vertex);
    front = {.state = &state};
    for (uint32_t slot = 0; slot < c.interpolators; ++slot) ASSERT_NE(Reg(kFileTEX, int32_t(slot)), nullptr);
    IrBlock* block = Block();
    // R4 is written before R2 and still gets the lower slot, so slots follow the order of the code
    // and not the register numbers.
    IrInstruction* first = Emit(block, MOV_V, {kFileR, 4}, {{kFileC, 0}});
    IrInstruction* second = Emit(block, MOV_V, {kFileR, 2}, {{kFileR, 4}});
    ReserveGprs(*program, front);
    ASSERT_TRUE(AssignGprs(*program, front));
    EXPECT_EQ(first->registerNumber[0], c.first);
    EXPECT_EQ(second->registerNumber[0], c.first + 1);
    // This is the highest slot in use, not a count: slots 3 and 4 give 4.
    EXPECT_EQ(front.highestGpr, uint32_t(c.first + 1));
  }
}

// Sixty-four values written first and all read at the end need sixty-four slots besides the reserved one.
TEST_F(FrontPassesTest, RefusesMoreLiveTemporariesThanGprs) {
  IrBlock* block = Block();
  for (int32_t n = 1; n <= 64; ++n) Emit(block, MOV_V, {kFileR, n}, {{kFileC, 0}});
  for (int32_t n = 1; n <= 64; ++n) Emit(block, ADD_V, {kFileR, 100}, {{kFileR, n}, {kFileR, 100}});
  ReserveGprs(*program, front);
  EXPECT_FALSE(AssignGprs(*program, front));
}

// More temporaries than slots fit when few are live at once: a slot passes on once its value is no longer read, and
// never within one issue, nor to a value written while the old one is still to be read.
TEST_F(FrontPassesTest, TemporariesThatAreNoLongerReadGiveUpTheirSlots) {
  IrBlock* block = Block();
  std::vector<IrInstruction*> chain{Emit(block, MOV_V, {kFileR, 1}, {{kFileC, 0}})};
  for (int32_t n = 2; n <= 100; ++n) {
    // Each link reads the one before it, so few values are live at once although a hundred are
    // written.
    chain.push_back(Emit(block, ADD_V, {kFileR, n}, {{kFileR, n - 1}, {kFileC, 0}}));
  }
  // Reading R1 here keeps it live across the whole chain, so its slot must not be handed on.
  IrInstruction* kept = Emit(block, ADD_V, {kFileR, 200}, {{kFileR, 1}, {kFileR, 100}});
  ReserveGprs(*program, front);
  ASSERT_TRUE(AssignGprs(*program, front));
  EXPECT_LT(front.highestGpr, 64u);
  EXPECT_NE(kept->registerNumber[0], 0);
  for (size_t i = 1; i < chain.size(); ++i) {
    const int32_t written = chain[i]->registerNumber[0];
    EXPECT_NE(written, 0) << "the reserved slot";
    EXPECT_NE(written, chain[i - 1]->registerNumber[0]) << "the value read by the same instruction";
    if (i >= 2) {
      // Instruction i - 1 reads this value. For example, chain[5] must not take the slot of
      // chain[3], which chain[4] reads.
      EXPECT_NE(written, chain[i - 2]->registerNumber[0]) << "the value read in the issue before";
    }
    EXPECT_NE(written, chain[0]->registerNumber[0]) << "r1 is read again at the end";
  }
}

}  // namespace
}  // namespace zrv::gl
