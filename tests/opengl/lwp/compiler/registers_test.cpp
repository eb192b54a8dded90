/*
 * Checks the register table of a program: how a file and number lead to one register, which
 * hardware number, temporary number or interpolator slot it gets, and when a request is refused.
 * The later tests follow a write to an output, which is redirected to a compiler temporary that an
 * export in the exit block reads, and the load of an interpolated input in the entry block.
 * Numbers are handed out in order of creation, so the order of the lookups in a test is part of
 * what it checks. The fixture's final count of outstanding allocations applies to everything made
 * here.
 */
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

using Registers = IrTest;

TEST_F(Registers, OneRegisterForEachFileAndNumber) {
  IrRegister* c5 = Reg(kFileC, 5);
  EXPECT_EQ(Reg(kFileC, 5), c5);
  IrRegister* r5 = Reg(kFileR, 5);
  EXPECT_NE(r5, c5);
  EXPECT_EQ(r5->file, kFileR);
  // The repeated lookup of C 5 added nothing, and the equal number in another file is a separate
  // register.
  EXPECT_EQ(program->registers.registers.count, 2u);
  uint32_t position = 99;
  EXPECT_EQ(program->registers.Find(kFileR, 5, &position), r5);
  // The position is the index in order of creation: C 5 took 0 and R 5 took 1. The 99 before the
  // call shows that Find wrote it.
  EXPECT_EQ(position, 1u);
}

TEST_F(Registers, EachFileTakesItsClassAndHardwareNumber) {
  // The expected hardware number and the answers of the class predicates. R and V draw on one
  // counter, so R 7 gets 2 and V 0 gets 3. EM goes by order of creation too: 8, 9 and 4 get 1, 2
  // and 3. TEX 3 and FOG 0 take interpolator slots 0 and 1, whereas C, B, I, F and K keep their
  // own number.
  struct Case {
    IrFile file;
    int32_t number;
    int32_t hardware;
    bool preloaded, literal, temporary, interpolated, previous;
  };
  // Created in this order: the first temporary takes temporary number 1 and hardware number 2.
  const Case cases[] = {
      {kFileR, 7, 2, false, false, true, false, false},   {kFileV, 0, 3, false, false, true, false, false},
      {kFileC, 9, 9, true, false, false, false, false},   {kFileB, 2, 2, true, false, false, false, false},
      {kFileI, 3, 3, true, false, false, false, false},   {kFileF, 4, 4, true, false, false, false, false},
      {kFileK, 6, 6, true, true, false, false, false},    {kFileA, 5, 0, true, false, false, false, false},
      {kFileEP, 1, 1, false, false, false, false, false}, {kFileES, 0, 0, false, false, false, false, false},
      {kFileEZ, 2, 2, false, false, false, false, false}, {kFileEC, 1, 1, false, false, false, false, false},
      {kFileEM, 8, 1, false, false, false, false, false}, {kFileEM, 9, 2, false, false, false, false, false},
      {kFileEM, 4, 3, false, false, false, false, false}, {kFileTEX, 3, 0, false, false, false, true, false},
      {kFileFOG, 0, 1, false, false, false, true, false}, {kFilePVI, 0, 0, false, false, false, false, true},
      {kFilePSC, 0, 0, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << FileLetter(c.file) << c.number);
    IrRegister* reg = Reg(c.file, c.number);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->hardwareNumber, c.hardware);
    EXPECT_EQ(reg->IsPreloaded(), c.preloaded);
    EXPECT_EQ(reg->IsLiteral(), c.literal);
    EXPECT_EQ(reg->IsTemporary(), c.temporary);
    EXPECT_EQ(reg->IsInterpolated(), c.interpolated);
    EXPECT_EQ(reg->IsPviOrPsc(), c.previous);
  }
  // These lookups find the registers made in the loop. Temporary numbers start at 1, and a
  // register that is no temporary answers -1.
  EXPECT_EQ(Reg(kFileR, 7)->CopyNumber(), 1);
  EXPECT_EQ(Reg(kFileV, 0)->CopyNumber(), 2);
  EXPECT_EQ(Reg(kFileC, 9)->CopyNumber(), -1);
  EXPECT_EQ(program->registers.counters.positionExports, 2u);
  EXPECT_EQ(program->registers.counters.interpolants, 2u);
  EXPECT_TRUE(Reg(kFilePVI, 0)->SuppliesComponent(0));
  EXPECT_FALSE(Reg(kFilePVI, 0)->SuppliesComponent(1));
  EXPECT_TRUE(Reg(kFilePSC, 0)->SuppliesComponent(3));
  IrArray<IrRegister*> preloaded;
  ASSERT_TRUE(program->registers.CollectPreloaded(Mem(), preloaded));
  // The six are C, B, I, F, K and A; the literal file K counts as preloaded as well.
  EXPECT_EQ(preloaded.count, 6u);
  // The array was filled from the counted memory, so it has to go back before TearDown compares
  // the count with zero.
  preloaded.Release(Mem());
}

TEST_F(Registers, FilesWithoutARegisterAreRefused) {
  EXPECT_EQ(Reg(kFileEI, 0), nullptr);
  EXPECT_EQ(Reg(kFileNone, 0), nullptr);
  // A refused request leaves no entry in the table.
  EXPECT_EQ(program->registers.registers.count, 0u);
}

TEST_F(Registers, TemporariesStopAtTheFlagTables) {
  // Temporary number 0 is not handed out, so one register fewer than the size of the tables fits.
  // The tables are indexed by that number, and one more register would index past their end.
  for (int32_t n = 0; n < int32_t(kMaxTemporaries) - 1; ++n) ASSERT_NE(Reg(kFileR, n), nullptr) << n;
  EXPECT_EQ(Reg(kFileR, 1000), nullptr);
  // A full table still finds the registers it holds; R 510 was the 511th created and has number
  // 511.
  EXPECT_EQ(Reg(kFileR, 0)->CopyNumber(), 1);
  EXPECT_EQ(Reg(kFileR, 510)->CopyNumber(), 511);
}

TEST_F(Registers, LiteralVectorsComeFromOppositeEndsOfTheBank) {
  EXPECT_EQ(program->registers.NextLiteralNumber(), 1);
  EXPECT_EQ(program->registers.NextLiteralNumber(), 2);
  // A new program starts a new count, so the two numbers taken above do not shorten this bank. A
  // vertex program counts up from 1, the other kind down from 31, and neither hands out 0.
  Open(false);
  EXPECT_EQ(program->registers.NextLiteralNumber(), 31);
  EXPECT_EQ(program->registers.NextLiteralNumber(), 30);
  EXPECT_EQ(program->registers.NextLiteralNumber(), 29);
  // Three are gone (31, 30, 29), and the 28 taken here complete the bank of 31; the next request
  // gets -1.
  for (int32_t n = 28; n >= 1; --n) EXPECT_EQ(program->registers.NextLiteralNumber(), n);
  EXPECT_EQ(program->registers.NextLiteralNumber(), -1) << "the bank holds 31 literal vectors";
  Open(true);
  for (int32_t n = 1; n <= 31; ++n) EXPECT_EQ(program->registers.NextLiteralNumber(), n);
  EXPECT_EQ(program->registers.NextLiteralNumber(), -1);
}

TEST_F(Registers, InterpolatorSlotsFollowTheLinkedVertexProgram) {
  Reg(kFileTEX, 0);
  Reg(kFileCL0, 0);
  Reg(kFileTEX, 3);
  // A copy, because Open destroys the program that owns the map. The slots follow the order of
  // creation: TEX 0 has 0, CL0 has 1 and TEX 3 has 2.
  InterpolatorMap vertexOutputs = program->interpolators;
  EXPECT_EQ(vertexOutputs.nextFreeSlot, 3u);

  InterpolatorMap linked;
  linked.linked = true;
  // What the vertex program assigned becomes the table that the second program looks its inputs up
  // in.
  linked.linkedFile = vertexOutputs.assignedFile;
  linked.linkedNumber = vertexOutputs.assignedNumber;
  Open(false, &linked);
  // Asked for first, yet it gets slot 2: with a linked program the slot comes from the match and
  // not from the order of requests.
  EXPECT_EQ(Reg(kFileTEX, 3)->hardwareNumber, 2);
  EXPECT_EQ(Reg(kFileTEX, 3)->copyNumber, 2);
  EXPECT_EQ(Reg(kFileCL0, 0)->hardwareNumber, 1);
  EXPECT_EQ(Reg(kFileTEX, 1), nullptr) << "the vertex program has no such output";
  // Slot 0 stays unused because the second program never asks for TEX 0; the refused TEX 1 marks
  // nothing either.
  EXPECT_EQ(program->interpolators.slotUsed, (std::array<uint8_t, 16>{0, 1, 1}));
}

TEST_F(Registers, WritesToAnOutputGoThroughOneCopyAndOneExport) {
  IrBlock* block = Block();
  IrRegister* position = Reg(kFileEP, 0);
  IrInstruction* first = CreateInstruction(Mem(), program->counters, MOV_V);
  // The first write makes the temporary that stands in for the output, numbered -100 and so apart
  // from the program's own numbers, rebinds the destination of the instruction to it and puts one
  // export into the exit block.
  IrRegister* copy = position->RouteWrite(first, *program);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsTemporary());
  EXPECT_EQ(copy->registerNumber, -100);
  EXPECT_EQ(first->registerFile[0], kFileR);
  EXPECT_EQ(first->registerNumber[0], -100);
  IrInstruction* second = CreateInstruction(Mem(), program->counters, ADD_V);
  // A further write is sent to the same temporary and adds no second export, which the count of
  // one below confirms.
  EXPECT_EQ(position->RouteFurtherWrite(second, *program), copy);
  EXPECT_EQ(second->registerNumber[0], -100);
  BlockAppend(block, first);
  BlockAppend(block, second);

  std::vector<IrInstruction*> exits = Instructions(program->exit);
  ASSERT_EQ(exits.size(), 1u);
  IrInstruction* exported = exits[0];
  EXPECT_EQ(exported->opcode, EXPORT_V);
  EXPECT_EQ(exported->exportedRegister, position);
  EXPECT_EQ(exported->registerObject[1], copy);
  EXPECT_EQ(exported->registerNumber[1], -100);
  EXPECT_EQ(copy->UseCount(), 1u);
  // The export is the exception: redirected like other writes, it would write the temporary it
  // reads and the output would get nothing.
  EXPECT_EQ(position->RouteFurtherWrite(exported, *program), position) << "an export writes the output itself";

  // The next output gets the next compiler temporary; a colour output keeps its export.
  IrRegister* colour = Reg(kFileEC, 0);
  IrInstruction* third = CreateInstruction(Mem(), program->counters, MOV_V);
  // Compiler temporaries count upward from -100, so the second output gets -99.
  EXPECT_EQ(colour->RouteWrite(third, *program)->registerNumber, -99);
  EXPECT_EQ(colour->exportInstruction, Instructions(program->exit)[0]) << "output exports go first";
  BlockAppend(block, third);
}

TEST_F(Registers, InterpolatedOutputsExportLastAndLoadAtEntry) {
  IrRegister* fog = Reg(kFileFOG, 0);
  IrRegister* tex = Reg(kFileTEX, 2);
  IrRegister* position = Reg(kFileEP, 0);
  IrBlock* block = Block();
  // Fog is written first, yet its export must end up after that of the position, so the order of
  // the exports does not simply follow the writes.
  for (IrRegister* reg : {fog, position}) {
    IrInstruction* writer = CreateInstruction(Mem(), program->counters, MOV_V);
    ASSERT_NE(reg->RouteWrite(writer, *program), nullptr);
    BlockAppend(block, writer);
  }
  std::vector<IrInstruction*> exits = Instructions(program->exit);
  ASSERT_EQ(exits.size(), 2u);
  EXPECT_EQ(exits[0]->exportedRegister, position);
  EXPECT_EQ(exits[1]->exportedRegister, fog);
  EXPECT_EQ(exits[1]->registerNumber[0], 0) << "the fog slot";

  ASSERT_TRUE(tex->CreateEntryLoad(*program));
  // For a constant the call succeeds without adding a load, so the entry block holds just the one
  // for TEX 2.
  ASSERT_TRUE(Reg(kFileC, 0)->CreateEntryLoad(*program));
  std::vector<IrInstruction*> entries = Instructions(program->entry);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->opcode, LOAD_INTERP);
  EXPECT_EQ(entries[0]->registerObject[0], tex);
  EXPECT_EQ(tex->DefinitionCount(), 1u);
  IrInstruction* load = CreateLoadInterp(Mem(), program->counters, tex);
  // A wrong number is planted to show that SetLoadDestination replaces it with the slot. TEX 2 has
  // slot 1, since fog was created before it and took 0.
  load->registerNumber[0] = 77;
  tex->SetLoadDestination(load);
  EXPECT_EQ(load->registerNumber[0], 1);
  // This load was never put in a block, so destroying the program would not free it.
  Mem().Delete(load);
}

TEST_F(Registers, DefinitionAndUseListsHoldEachInstructionOnce) {
  IrRegister* reg = Reg(kFileR, 0);
  IrBlock* block = Block();
  std::vector<IrInstruction*> made;
  for (int i = 0; i < 9; ++i) {
    made.push_back(CreateInstruction(Mem(), program->counters, ADD_V));
    BlockAppend(block, made.back());
    ASSERT_TRUE(AddDefinition(Mem(), reg, made.back()));
    // Entering the same definition again succeeds and changes nothing, which leaves nine entries
    // and not eighteen.
    ASSERT_TRUE(AddDefinition(Mem(), reg, made.back()));
    ASSERT_TRUE(AddUse(Mem(), reg, made.back()));
  }
  EXPECT_EQ(reg->DefinitionCount(), 9u);
  EXPECT_EQ(reg->UseCount(), 9u);
  EXPECT_EQ(reg->definitions.capacity, 16u);
  // Replacement works in place and does not look for duplicates: made[0] now stands at index 0 and
  // at index 4.
  ReplaceUse(reg, made[4], made[0]);
  EXPECT_EQ(reg->uses[4], made[0]);
  EXPECT_EQ(reg->uses[0], made[0]);
}

TEST_F(Registers, TemporariesRenumberFromTheCounter) {
  IrRegister* temporary = Reg(kFileR, 0);
  IrRegister* constant = Reg(kFileC, 0);
  int32_t counter = 5;
  // A temporary takes the counter's value 5, moves the counter to 6 and keeps its old number 2 as
  // the previous one. The constant passes through the same call without a change and without using
  // up a number.
  temporary->Renumber(counter);
  constant->Renumber(counter);
  EXPECT_EQ(temporary->hardwareNumber, 5);
  EXPECT_EQ(temporary->previousHardwareNumber, 2);
  EXPECT_EQ(constant->hardwareNumber, 0);
  EXPECT_EQ(counter, 6);
}

TEST(RegisterFiles, CanonicalFileFoldsSharedExportKinds) {
  // INT, TEX and SNT fold into EI, FOG into EF, and CL0 and CL1 into EC; the other files listed
  // stand for themselves.
  const std::pair<IrFile, IrFile> cases[] = {
      {kFileEI, kFileEI},  {kFileINT, kFileEI}, {kFileTEX, kFileEI}, {kFileSNT, kFileEI}, {kFileEF, kFileEF},
      {kFileFOG, kFileEF}, {kFileEC, kFileEC},  {kFileCL0, kFileEC}, {kFileCL1, kFileEC}, {kFileR, kFileR},
      {kFileEP, kFileEP},  {kFileK, kFileK},    {kFilePSC, kFilePSC}};
  for (auto [file, canonical] : cases) EXPECT_EQ(CanonicalFile(file), canonical) << FileLetter(file);
  EXPECT_EQ(OpcodeName(PHI), "PHI");
  EXPECT_EQ(FileLetter(kFileR), "R");
  EXPECT_EQ(FileLetter(kFilePSC), "PSC");
  EXPECT_EQ(kIrNames[kIrOpcodeCount + kIrFileCount], "x");
}

}  // namespace
}  // namespace zrv::gl
