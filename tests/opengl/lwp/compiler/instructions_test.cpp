/*
 * Checks the instruction records that the compiler's creation functions hand out, one record at a
 * time and without translating a program. CreateInstruction picks a class from the opcode, while
 * exports, phis, literal loads and register-bound loads come from functions of their own. The
 * tests read the counts, flags and component codes of a new record, then change some through its
 * setters and read them again. Records take their serial numbers from the program's counters and
 * are given back through the same memory that made them.
 */
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

using InstructionRecords = IrTest;

TEST_F(InstructionRecords, TheFactoryMakesTheClassOfEachOpcode) {
  struct Case {
    uint32_t opcode;
    IrClass kind;
    uint32_t destinations, sources, results;
    bool pseudo, pairs;
  };
  // Three-source instructions, fetches and LOAD_ZERO_ONE cannot share a slot. The address moves
  // have no destination operand and still count one result, so the two counts must not be taken
  // for one another.
  const Case cases[] = {
      {ADD_V, IrClass::kAlu2, 1, 2, 1, false, true},
      {DOT4_V, IrClass::kAlu2, 1, 2, 1, false, true},
      {MULADD_V, IrClass::kAlu3, 1, 3, 1, false, false},
      {CNDGE_V, IrClass::kAlu3, 1, 3, 1, false, false},
      {FLOOR_V, IrClass::kAlu1, 1, 1, 1, false, true},
      {RECIP, IrClass::kAlu1, 1, 1, 1, false, true},
      {PRED_SET_POP, IrClass::kAlu1, 1, 1, 1, false, true},
      {EXPORT_V, IrClass::kAlu1, 1, 1, 1, false, true},
      {ADD, IrClass::kAlu2, 1, 2, 1, false, true},
      {SETNE, IrClass::kAlu2, 1, 2, 1, false, true},
      {MOV_V, IrClass::kMove, 1, 1, 1, false, true},
      {MOV, IrClass::kMove, 1, 1, 1, false, true},
      {NOP_V, IrClass::kNop, 0, 0, 0, false, true},
      {LDB, IrClass::kAlu0, 1, 0, 1, false, true},
      {MOVA, IrClass::kMoveAddress, 0, 1, 1, false, true},
      {MOVA_FLOOR, IrClass::kMoveAddress, 0, 1, 1, false, true},
      {FETCHVERTEX, IrClass::kVertexFetch, 1, 1, 1, false, false},
      {FETCHTEXTUREMAP, IrClass::kTextureFetch, 1, 1, 1, false, false},
      {SETFILTER4WEIGHTS, IrClass::kTextureFetch, 1, 1, 1, false, false},
      {LOAD_ZERO_ONE, IrClass::kLoadZeroOne, 1, 0, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(OpcodeName(c.opcode));
    IrInstruction* instruction = CreateInstruction(Mem(), program->counters, c.opcode);
    ASSERT_NE(instruction, nullptr);
    EXPECT_EQ(instruction->kind, c.kind);
    EXPECT_EQ(instruction->DestinationCount(), c.destinations);
    EXPECT_EQ(instruction->SourceCount(), c.sources);
    EXPECT_EQ(instruction->ResultCount(), c.results);
    EXPECT_EQ(instruction->IsPseudo(), c.pseudo);
    EXPECT_EQ(instruction->PairsInSlot(), c.pairs);
    EXPECT_EQ(instruction->IsVector(), IsVectorOpcode(c.opcode));
    EXPECT_EQ(instruction->IsScalar(), IsScalarOpcode(c.opcode));
    // The fetch opcodes are expected to lie in one unbroken range, so a new opcode placed between
    // these two would have to be a fetch.
    EXPECT_EQ(instruction->IsFetch(), c.opcode >= FETCHVERTEX && c.opcode <= SETFILTER4WEIGHTS);
    EXPECT_EQ(instruction->predicateMode, 0u);
    EXPECT_TRUE(instruction->SyncBit());
    EXPECT_FALSE(instruction->coIssued);
    Mem().Delete(instruction);
  }
}

TEST_F(InstructionRecords, OpcodesThatOnlyTheirConstructorsMakeGiveNone) {
  // The casts give the list a single element type. Exports and phis are refused here because
  // CreateExport and CreatePhi make them.
  for (uint32_t opcode :
       {0u, 5u, 17u, uint32_t(MOVA_V), uint32_t(RECIP_FF), uint32_t(RECIPSQRT_FF), uint32_t(EXPORT), uint32_t(LAST_OP),
        uint32_t(LOAD_CONST), uint32_t(LOAD_TEMP), uint32_t(LOAD_STATE), 111u, uint32_t(PHI), 500u}) {
    EXPECT_EQ(CreateInstruction(Mem(), program->counters, opcode), nullptr) << opcode;
  }
  // Null also stands for a failed allocation: ADD_V is an opcode that the factory otherwise
  // accepts.
  memory.failAfter = 0;
  EXPECT_EQ(CreateInstruction(Mem(), program->counters, ADD_V), nullptr) << "out of memory";
  memory.failAfter = -1;
}

TEST_F(InstructionRecords, ScalarSourcesSelectWThenX) {
  IrInstruction* scalar = CreateInstruction(Mem(), program->counters, ADD);
  IrInstruction* vector = CreateInstruction(Mem(), program->counters, ADD_V);
  using Row = std::array<uint32_t, 4>;
  // Row 0 belongs to the destination. The first source of a scalar instruction reads w in all
  // places and the later ones read x, while a vector instruction starts with x, y, z, w.
  EXPECT_EQ(scalar->component[1], (Row{3, 3, 3, 3}));
  EXPECT_EQ(scalar->component[2], (Row{0, 0, 0, 0}));
  EXPECT_EQ(scalar->component[4], (Row{0, 0, 0, 0}));
  EXPECT_EQ(vector->component[1], (Row{0, 1, 2, 3}));
  EXPECT_EQ(vector->component[2], (Row{0, 1, 2, 3}));
  // Instruction serials go up by one from record to record; the general serial is only required to
  // grow.
  EXPECT_EQ(vector->instructionSerial, scalar->instructionSerial + 1);
  EXPECT_GT(vector->serial, scalar->serial);
  Mem().Delete(scalar);
  Mem().Delete(vector);
}

TEST_F(InstructionRecords, ConstantSelectsAreKeptOnlyWhereTheClassTakesThem) {
  IrInstruction* alu = CreateInstruction(Mem(), program->counters, ADD_V);
  IrInstruction* fetch = CreateInstruction(Mem(), program->counters, FETCHTEXTUREMAP);
  IrInstruction* exported = CreateExport(Mem(), program->counters, Reg(kFileEP, 0));
  for (IrInstruction* instruction : {alu, fetch, exported}) {
    // Place 2 starts with select 2. The arithmetic and fetch records ignore the constant and keep
    // that 2, and the export stores it. An ordinary select such as 3 is accepted.
    instruction->SetSourceComponent(1, 2, kSelectZero);
    instruction->SetSourceComponent(1, 0, 3);
  }
  EXPECT_EQ(alu->component[1][2], 2u);
  EXPECT_EQ(fetch->component[1][2], 2u);
  EXPECT_EQ(exported->component[1][2], kSelectZero);
  EXPECT_EQ(alu->component[1][0], 3u);
  // A destination does not take a constant select either, so the component stays written; kMasked
  // is a valid code and replaces it.
  alu->SetDestinationComponent(0, 1, kSelectOne);
  EXPECT_EQ(alu->component[0][1], kWritten);
  alu->SetDestinationComponent(0, 1, kMasked);
  EXPECT_TRUE(alu->HasMaskedComponent(0));
  for (IrInstruction* instruction : {alu, fetch, exported}) Mem().Delete(instruction);
}

TEST_F(InstructionRecords, LoadZeroOneCombinesItsTwoCodes) {
  IrInstruction* load = CreateInstruction(Mem(), program->counters, LOAD_ZERO_ONE);
  // A new record starts with its components masked, and the one that is not set below, w, has to
  // stay so.
  EXPECT_EQ(load->GetComponent(0, 0), int32_t(kMasked));
  load->SetDestinationComponent(0, 0, kWritten);
  load->SetDestinationComponent(0, 1, kForcedZero);
  load->SetDestinationComponent(0, 2, kForcedOne);
  EXPECT_EQ(load->GetComponent(0, 0), int32_t(kWritten));
  EXPECT_EQ(load->GetComponent(0, 1), int32_t(kForcedZero));
  EXPECT_EQ(load->GetComponent(0, 2), int32_t(kForcedOne));
  EXPECT_EQ(load->GetComponent(0, 3), int32_t(kMasked));
  Mem().Delete(load);

  // Bound to a register, it forces what the register does not supply: 0 in x, y, z and 1 in w.
  struct Case {
    IrFile file;
    std::array<int32_t, 4> codes;
  };
  // Code 2 forces 0, code 3 forces 1 and code 1 forces nothing. A kFilePVI register supplies x, so
  // just y, z and w are forced, to 0, 0 and 1; for kFilePSC nothing is.
  const Case cases[] = {{kFileR, {2, 2, 2, 3}}, {kFilePVI, {1, 2, 2, 3}}, {kFilePSC, {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    IrRegister* reg = Reg(c.file, 0);
    IrInstruction* bound = CreateRegisterZeroOne(Mem(), program->counters, reg);
    EXPECT_EQ(bound->opcode, LOAD_ZERO_ONE);
    EXPECT_EQ(bound->registerObject[0], reg);
    EXPECT_TRUE(reg->fixedDefinition);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(bound->GetComponent(0, i), c.codes[i]) << FileLetter(c.file) << i;
    Mem().Delete(bound);
  }
}

TEST_F(InstructionRecords, ExportsPairAndPhisCountTheirLinks) {
  IrInstruction* exported = CreateExport(Mem(), program->counters, Reg(kFileEP, 0));
  EXPECT_TRUE(exported->PairsInSlot());

  IrInstruction* fog = CreateFogColorExport(Mem(), program->counters, Reg(kFileEC, 0));
  // The destination file is kFileCL0 although the register passed in belongs to kFileEC.
  EXPECT_EQ(fog->registerFile[0], kFileCL0);
  EXPECT_EQ(fog->SourceCount(), 2u);
  EXPECT_EQ(fog->ResultCount(), 2u);
  EXPECT_FALSE(fog->PairsInSlot());

  IrInstruction* phi = CreatePhi(Mem(), program->counters, Reg(kFileR, 0));
  EXPECT_TRUE(phi->IsPhi());
  EXPECT_TRUE(phi->IsPseudo());
  EXPECT_EQ(phi->registerNumber[0], 2);
  EXPECT_EQ(phi->SourceCount(), 0u);
  // Link 1 is set twice, and the second call replaces the first. Link 2 stays empty, so the count
  // is 2, the number of filled links, and not 3, the highest one.
  phi->SetOperandLink(1, exported);
  phi->SetOperandLink(1, fog);
  phi->SetOperandLink(3, exported);
  EXPECT_EQ(phi->SourceCount(), 2u);
  EXPECT_TRUE(phi->HasFirstSourceLink());
  EXPECT_EQ(phi->GetOperandLink(1), fog);

  IrInstruction* literal = CreateLoadLiteral(Mem(), program->counters);
  // Setting one component marks just that one as present, which tells a literal 0 from a component
  // that was not set.
  literal->SetLiteral(2, 0.25f);
  EXPECT_TRUE(literal->IsLoadConst());
  EXPECT_TRUE(literal->IsLoadLiteral());
  EXPECT_EQ(literal->registerFile[0], kFileK);
  EXPECT_EQ(literal->literal[2], 0.25f);
  EXPECT_EQ(literal->literalPresent, (std::array<uint8_t, 4>{0, 0, 1, 0}));
  for (IrInstruction* instruction : {exported, fog, phi, literal}) Mem().Delete(instruction);
}

}  // namespace
}  // namespace zrv::gl
