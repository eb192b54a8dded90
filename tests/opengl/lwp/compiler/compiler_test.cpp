// Constructing the compiler runs every pass on the program: the result has its exports, its GPRs assigned and no
// register objects left; a compilation that runs out of memory yields no compiler and leaves nothing behind.
#include <gtest/gtest.h>

#include <vector>

#include "opengl/lwp/compiler/compile_queries.h"
#include "opengl/lwp/compiler/compiler.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/library/state_set.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

using Words = std::vector<uint32_t>;
uint32_t Temp(uint32_t number) { return IlRegisterWord(kIlTemporary, number); }
uint32_t Const(uint32_t number) { return IlRegisterWord(kIlConstant, number); }

// TearDown requires every allocation to be returned, so a test has to destroy each compiler it
// gets before it ends.
class CompilerTest : public ::testing::Test {
 protected:
  CompilerTest() { set.words = words.data(); }
  void TearDown() override { EXPECT_EQ(memory.outstanding, 0) << "the compiler left memory behind"; }

  IlCompiler* Compile(const Words& program) {
    IlReader reader = IlReader::OpenReader(program, memory.Memory());
    IlCompiler* compiler = ConstructCompiler(memory.Memory(), reader, nullptr, &set);
    // The reader works on the same counted memory and is closed whether or not construction
    // succeeded. The compiler returned is used after that, so it cannot rely on the reader still
    // being open.
    reader.CloseReader();
    return compiler;
  }

  CountingMemory memory;
  std::vector<uint32_t> words = std::vector<uint32_t>(LWP_STATE_WORD_COUNT);
  LwpStateSet set{};
};

// Temporary 1 receives constant 0 plus constant 1, temporary 2 the IL_LIT of temporary 1, and the
// position a copy of temporary 2. In each instruction the destination word comes before the
// sources.
const Words kVertexProgram{
    kIlStreamMark,
    kIlGeneratedVertexVersion,
    IlOpcodeWord(IL_ADD),
    Temp(1),
    Const(0),
    Const(1),
    IlOpcodeWord(IL_LIT),
    Temp(2),
    Temp(1),
    IlOpcodeWord(IL_MOV),
    IlRegisterWord(kIlPosition, 0),
    Temp(2),
    IlOpcodeWord(IL_END),
};

TEST_F(CompilerTest, AVertexProgramIsCompiledWithItsPositionExportAndGprs) {
  IlCompiler* compiler = Compile(kVertexProgram);
  ASSERT_NE(compiler, nullptr);
  EXPECT_TRUE(compiler->vertex);
  EXPECT_EQ(compiler->front.gprFree[0], 0);  // loaded before the program runs
  EXPECT_GE(compiler->front.highestGpr, 1u);
  uint32_t exports = 0;
  for (IrBlock* block : compiler->program->blocks) {
    for (IrInstruction* instruction : block->instructions) {
      // Once GPRs are assigned, an operand is identified by its file and number alone.
      for (IrRegister* reg : instruction->registerObject) EXPECT_EQ(reg, nullptr);
      if (instruction->IsExport()) ++exports;
      // Every written temporary now names a GPR in use.
      if (!instruction->IsMarker() && instruction->DestinationCount() != 0 && !instruction->IsPseudo() &&
          instruction->registerFile[0] == kFileR) {
        // GPR 0 is already taken, so the lowest number a written temporary can get is 1;
        // highestGpr is inclusive.
        EXPECT_GE(instruction->registerNumber[0], 1);
        EXPECT_LE(uint32_t(instruction->registerNumber[0]), compiler->front.highestGpr);
      }
    }
  }
  EXPECT_GE(exports, 1u);
  DestroyCompiler(compiler);
}

TEST_F(CompilerTest, APixelProgramWithoutColourGetsOneAndFailingMemoryYieldsNoCompiler) {
  const Words pixel{kIlStreamMark, kIlPixelVersion, IlOpcodeWord(IL_ADD), Temp(0),
                    Const(0),      Const(1),        IlOpcodeWord(IL_END)};
  IlCompiler* compiler = Compile(pixel);
  ASSERT_NE(compiler, nullptr);
  EXPECT_FALSE(compiler->vertex);
  // The program writes only temporary 0 and never a colour output, so this export was added by the
  // compiler.
  ASSERT_NE(compiler->front.colorExport, nullptr);
  EXPECT_EQ(compiler->front.colorExport->registerFile[0], kFileEC);
  DestroyCompiler(compiler);

  bool compiled = false;
  // The budget rises until a compilation first succeeds, so each smaller one fails at a different
  // allocation. Memory is checked every round, which ties a leak to its budget.
  for (int budget = 0; budget < 400 && !compiled; ++budget) {
    SCOPED_TRACE(budget);
    memory.failAfter = budget;
    compiler = Compile(kVertexProgram);
    memory.failAfter = -1;
    compiled = compiler != nullptr;
    // Runs after failed rounds too, so DestroyCompiler has to accept null.
    DestroyCompiler(compiler);
    EXPECT_EQ(memory.outstanding, 0);
  }
  // Without this, 400 failed compilations in a row would still pass.
  EXPECT_TRUE(compiled);
}

}  // namespace
}  // namespace zrv::gl
