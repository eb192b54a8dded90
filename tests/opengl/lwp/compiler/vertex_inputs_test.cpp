// A declared vertex input becomes the fetches that bring its stream's element into the register as a whole vector.
#include <gtest/gtest.h>

#include <vector>

#include "opengl/lwp/compiler/il_program.h"
#include "opengl/lwp/compiler/vertex_inputs.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/library/state_set.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

using Codes = std::array<uint32_t, 4>;

// The state set the compiler reads is a plain vector of words owned by the fixture. A test writes
// a stream's record into it, declares an input, and then reads back the fetches found in the
// program's entry.
class VertexInputsTest : public IrTest {
 protected:
  void SetUp() override {
    IrTest::SetUp();
    // The state set only points at the vector, so the vector must keep its storage for the whole
    // test; the tests write its words in place and do not resize it.
    state.words = words.data();
  }
  // Stream records lie ten words apart: stream 5 has its format in word 1111 and its count in word
  // 1112.
  void Stream(uint32_t stream, uint32_t format, uint32_t count) {
    words[1061 + 10 * stream] = format;
    words[1062 + 10 * stream] = count;
  }
  // Keeps the order of the instructions in the entry, which lets the tests compare the fetches
  // with an expected sequence.
  std::vector<IrInstruction*> Fetches() {
    std::vector<IrInstruction*> fetches;
    for (IrInstruction* instruction : Instructions(program->entry)) {
      if (instruction->opcode == FETCHVERTEX) fetches.push_back(instruction);
    }
    return fetches;
  }

  std::vector<uint32_t> words = std::vector<uint32_t>(LWP_STATE_WORD_COUNT);
  LwpStateSet state{};
};

TEST_F(VertexInputsTest, PlacesEachElementFormatAsAWholeVector) {
  struct Case {
    uint32_t format, count;
    std::vector<Codes> codes;
  };
  // Codes 4 to 7 pick the fetched components, 1 leaves a component to another part, and 2 and 3
  // fill what the stream does not bring. Format 4 swaps the first and third component. Format 17
  // follows its count: 2 gives the same parts as format 1, and 4 the same as format 3.
  const std::vector<Case> cases{
      {0, 1, {{4, 2, 2, 3}}},
      {17, 1, {{4, 2, 2, 3}}},
      {4, 4, {{6, 5, 4, 7}}},
      {5, 4, {{4, 5, 6, 7}}},
      {19, 4, {{4, 5, 6, 7}}},
      {9, 2, {{4, 5, 2, 3}}},
      {16, 3, {{4, 5, 6, 3}}},
      {18, 2, {{4, 5, 2, 3}}},
      {20, 4, {{4, 5, 6, 7}}},
      {21, 4, {{4, 5, 6, 7}}},
      {1, 2, {{4, 1, 1, 1}, {1, 4, 2, 3}}},
      {17, 2, {{4, 1, 1, 1}, {1, 4, 2, 3}}},
      {2, 3, {{4, 1, 1, 1}, {1, 4, 1, 1}, {1, 1, 4, 3}}},
      {3, 4, {{4, 1, 1, 1}, {1, 4, 1, 1}, {1, 1, 4, 1}, {1, 1, 1, 4}}},
      {17, 4, {{4, 1, 1, 1}, {1, 4, 1, 1}, {1, 1, 4, 1}, {1, 1, 1, 4}}},
      {17, 0, {}},
      {23, 4, {}},
      {200, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " count " << c.count);
    Open(true);
    Stream(5, c.format, c.count);
    // A count of 0 or an unlisted format such as 23 still declares the register; it only gets no
    // fetches.
    ASSERT_TRUE(DeclareVertexInput(*program, state, 5, 3, kIlInput));
    std::vector<Codes> codes;
    uint32_t element = 0;
    IrRegister* declared = program->registers.Find(kFileV, 3);
    for (IrInstruction* fetch : Fetches()) {
      codes.push_back(fetch->component[0]);
      EXPECT_EQ(fetch->elementIndex, element++);
      EXPECT_EQ(fetch->vertexStream, 5u);
      EXPECT_EQ(fetch->registerObject[0], declared);
      EXPECT_EQ(fetch->registerFile[1], uint32_t{kFilePVI});
    }
    EXPECT_EQ(codes, c.codes);
    // Split parts together write every component once.
    if (codes.size() > 1) {
      for (uint32_t component = 0; component < 4; ++component) {
        uint32_t writers = 0;
        // For {4, 1, 1, 1} and {1, 4, 2, 3} the first part writes x and the second y, z and w, so
        // each sum is 1.
        for (const Codes& part : codes) writers += part[component] != 1;
        EXPECT_EQ(writers, 1u) << component;
      }
    }
    // These checks also cover the cases without fetches, for which the loop above runs zero times
    // and proves nothing.
    ASSERT_NE(declared, nullptr);
    EXPECT_TRUE(declared->loaded && declared->fixedDefinition);
    EXPECT_EQ(declared->DefinitionCount(), c.codes.size());
    EXPECT_TRUE(program->registers.Find(kFilePVI, 0)->fixedDefinition);
  }
}

TEST_F(VertexInputsTest, SharesTheStreamsRegistersBetweenDeclarations) {
  Stream(2, 3, 4);
  ASSERT_TRUE(DeclareVertexInput(*program, state, 2, 0, kIlInput));
  ASSERT_TRUE(DeclareVertexInput(*program, state, 2, 1, kIlInput));
  uint32_t pvi = 0, streamConstants = 0;
  for (IrRegister* reg : program->registers.registers) {
    pvi += reg->file == kFilePVI;
    streamConstants += reg->file == kFileC && reg->registerNumber == 2;
  }
  EXPECT_EQ(pvi, 1u);
  EXPECT_EQ(streamConstants, 1u);
  // Format 3 with count 4 splits into four fetches, so two declarations make eight, each using the
  // one shared register once.
  EXPECT_EQ(program->registers.Find(kFilePVI, 0)->UseCount(), 8u);
  EXPECT_EQ(Fetches().size(), 8u);
}

TEST_F(VertexInputsTest, RefusesWhatCannotBeFetched) {
  Stream(3, 17, 5);
  EXPECT_FALSE(DeclareVertexInput(*program, state, 3, 0, kIlInput));  // more parts than components
  Stream(3, 5, 4);
  // The same stream that suits an ordinary input is refused for an edge flag, so the usage decides
  // here.
  EXPECT_FALSE(DeclareVertexInput(*program, state, 3, 0, kIlEdgeFlag));
  Stream(27, 5, 4);
  EXPECT_TRUE(DeclareVertexInput(*program, state, 27, 0, kIlInput));  // the last record in the state set
  EXPECT_FALSE(DeclareVertexInput(*program, state, 28, 0, kIlInput));
  EXPECT_FALSE(DeclareVertexInput(*program, state, 4095, 0, kIlInput));
  // Stream 27 was accepted just above, so this refusal can only come from the failing allocation.
  memory.failAfter = 0;
  EXPECT_FALSE(DeclareVertexInput(*program, state, 27, 1, kIlInput));
  memory.failAfter = -1;
}

}  // namespace
}  // namespace zrv::gl
