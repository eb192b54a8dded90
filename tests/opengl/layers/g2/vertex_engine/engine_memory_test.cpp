// Where compiled programs and constants go in the engine's memory, the packets that put them there, and the values
// that the front end hands over.
#include <numeric>

#include "opengl/base/vector.h"
#include "opengl/shading/vshader/parameter_word.h"
#include "opengl/state/shader_state.h"
#include "tests/opengl/layers/g2/vertex_engine/engine_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAreArray;

// Checks how programs and constants are placed in the engine's two-bank memory, how the packet
// writers split an upload where a bank ends, and how values set later reach a compiled record. The
// placement tests use made-up records and one memory record that carries the next free slots from
// each placement to the next. Packets are written only after a placement, since they take their
// addresses from what it stored in the record. The value tests build a real shader, lend it the
// engine's slots, translate it, and then read the images and lists of the cached record.
std::unique_ptr<G2CompiledVertexShader, CompiledDeleter> Record(uint32_t instructions, uint32_t constants) {
  std::unique_ptr<G2CompiledVertexShader, CompiledDeleter> record(G2NewCompiledVertexShader());
  // An empty program still gets storage for one instruction, while instructionCount keeps the
  // number asked for.
  EXPECT_TRUE(record->instructions.Resize(std::max(instructions, 1u)));
  // The first word of each instruction is its own index, so a test can tell from an uploaded word
  // which instruction landed there.
  for (uint32_t i = 0; i < instructions; ++i) record->instructions[i] = {i, {i + 1000, i + 2000, i + 3000}};
  record->instructionCount = instructions;
  EXPECT_TRUE(record->constantBuffer.Allocate(constants));
  // The index goes into x for the same reason: constant 96 is recognised in a packet by the float
  // 96.
  for (uint32_t i = 0; i < constants; ++i) record->constantBuffer[i] = {float(i), 0, 0, 1};
  record->constantVectorCount = constants;
  return record;
}

TEST(EngineMemory, ShadersFollowEachOtherUntilTheMemoryStartsAgain) {
  G2VsMemoryRecord memory{.positionAnalysis = true};
  const auto first = Record(40, 10);
  // The answer is false as long as the program fits after the earlier ones, and true when
  // placement had to start the memory again.
  EXPECT_FALSE(G2PlaceVertexShader(memory, *first));
  EXPECT_EQ(first->programStart, 0u);
  EXPECT_EQ(first->programEnd, 39u);
  EXPECT_EQ(first->constantBase, 0u);
  // The next free slot is an absolute one: the first code bank begins at 0x80, and 40 instructions
  // later is 0xA8.
  EXPECT_EQ(memory.nextProgram, 0xA8u);
  EXPECT_EQ(memory.nextConstant, 10u);

  const auto second = Record(30, 90);
  EXPECT_FALSE(G2PlaceVertexShader(memory, *second));
  // programStart counts instructions from the start of the code memory, not slots, so the second
  // program starts at 40 and not at 0xA8. It runs to 69, past the 64 slots of the first bank.
  EXPECT_EQ(second->programStart, 40u);
  EXPECT_EQ(second->constantBase, 10u);
  // Both have run on into the second banks, where nothing more may start.
  EXPECT_EQ(memory.nextProgram, 0x180u);
  // 10 + 90 constants pass the 96 slots of the first constant bank, so the next free slot becomes
  // the start of the second bank.
  EXPECT_EQ(memory.nextConstant, 0x100u);

  const auto third = Record(1, 0);
  // Even one instruction without constants cannot be placed now. The memory starts again at slot
  // 0x80, which leaves 0x81 as the next free one.
  EXPECT_TRUE(G2PlaceVertexShader(memory, *third));
  EXPECT_EQ(third->programStart, 0u);
  EXPECT_EQ(memory.nextProgram, 0x81u);
  // Starting again resets the slot counters but must keep the other state in the memory record.
  EXPECT_TRUE(memory.positionAnalysis);
}

TEST(EngineMemory, AProgramAcrossTheBanksTakesTwoPackets) {
  G2VsMemoryRecord memory;
  const auto record = Record(70, 100);
  G2PlaceVertexShader(memory, *record);
  EXPECT_EQ(memory.nextProgram, 0x180u);

  // Each instruction takes four words, and each of the two packets has three header words: 4 * 70
  // + 6 = 286.
  std::vector<uint32_t> words(4 * 70 + 6);
  ASSERT_EQ(G2WriteProgramPackets(*record, words), words.size());
  // The low bits of the second header word are the first slot, here 0x80. The high half of the
  // third is the number of payload words less one, 255 for the 64 instructions that fit in the
  // bank.
  EXPECT_THAT(std::span(words).first(3), ElementsAreArray({0x880u, 0x10080u, (4 * 64 - 1) << 16 | 0x8881u}));
  EXPECT_EQ(words[3 + 4 * 63], 63u);  // the opcode word of the last instruction in the first bank
  // The second packet follows directly on the 3 + 4 * 64 words of the first, with its own header
  // and the six instructions that are left, 64 to 69.
  const std::span<uint32_t> second = std::span(words).subspan(3 + 4 * 64);
  EXPECT_THAT(second.first(3), ElementsAreArray({0x880u, 0x10180u, (4 * 6 - 1) << 16 | 0x8881u}));
  EXPECT_EQ(second[3], 64u);

  std::vector<uint32_t> constants(4 * 100 + 6);
  ASSERT_EQ(G2WriteConstantPackets(*record, constants), constants.size());
  EXPECT_EQ(constants[1], 0x10000u);
  // Constants split at 96 rather than 64, so the packets carry 96 and 4 vectors.
  EXPECT_EQ(constants[2], (4 * 96 - 1) << 16 | 0x8881u);
  EXPECT_THAT(std::span(constants).subspan(3 + 4 * 96, 3),
              ElementsAreArray({0x880u, 0x10100u, (4 * 4 - 1) << 16 | 0x8881u}));
  // Index 6 + 4 * 96 skips both headers and the first 96 vectors, and so reaches the x of constant
  // 96.
  EXPECT_EQ(std::bit_cast<float>(constants[6 + 4 * 96]), 96.0f);

  std::vector<uint32_t> tooSmall(10);
  // A buffer that is too small gets nothing written, not even the first packet, and the answer is
  // still the number of words needed, so a caller can compare it with the size it offered.
  EXPECT_EQ(G2WriteProgramPackets(*record, tooSmall), 4 * 70 + 6u);
  EXPECT_THAT(tooSmall, testing::Each(0u));
}

TEST(EngineMemory, AProgramInOneBankTakesOnePacket) {
  // With 20 slots taken, 44 instructions end exactly at the bank's 64th slot. This is the largest
  // program that still goes in one packet from here.
  G2VsMemoryRecord memory{0x80 + 20, 0};
  const auto record = Record(44, 0);
  G2PlaceVertexShader(memory, *record);
  std::vector<uint32_t> words(4 * 44 + 3);
  ASSERT_EQ(G2WriteProgramPackets(*record, words), words.size());
  EXPECT_THAT(std::span(words).first(3), ElementsAreArray({0x880u, 0x10094u, (4 * 44 - 1) << 16 | 0x8881u}));
  // Without constants there is no header either, so the length is zero.
  EXPECT_EQ(G2WriteConstantPackets(*record, words), 0u);
}

class EngineValues : public VertexEngineTest {};

TEST_F(EngineValues, ValuesLandInTheConstantImageAndTheInputMap) {
  const std::vector<float> matrix{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const GLuint invariant = Symbol(GL_INVARIANT_EXT, GL_MATRIX_EXT);
  glSetInvariantEXT(invariant, GL_FLOAT, matrix.data());
  const GLuint scalar = Symbol(GL_VARIANT_EXT, GL_SCALAR_EXT);
  const GLuint vector = Symbol(GL_VARIANT_EXT);
  Define([&] {
    glShaderOp2EXT(GL_OP_MULTIPLY_MATRIX_EXT, kResult, invariant, vector);
    glShaderOp2EXT(GL_OP_ADD_EXT, GL_OUTPUT_COLOR0_EXT, scalar, vector);
  });
  OwnedVertexShader shader = CopyCurrentShader();
  // The slots must be lent before the translation, which stores its result in them. Declared after
  // the shader, they are also destroyed before it, so the saved slots go back into a record that
  // still exists.
  const EngineSlots slots(ctx(), *shader);
  ASSERT_TRUE(G2TranslateVertexShader(ctx(), *shader));
  G2CompiledVertexShader& compiled = *slots.Cache().current;
  VsSymbolList& symbols = shader->symbols;

  // A matrix goes in by rows.
  G2LoadConstantImage(*shader, compiled);
  const G2VsRegisterRecord& rows = *RegistersOf(*symbols.Find(invariant));
  // GL hands matrices over by columns, so row 1 collects elements 1, 5, 9 and 13 of the list: 2,
  // 6, 10 and 14.
  EXPECT_THAT(compiled.constantBuffer[rows.Register(1)], ElementsAreArray({2.0f, 6.0f, 10.0f, 14.0f}));
  VsSymbol& changed = *symbols.Find(invariant);
  std::vector<float> kept(changed.value, changed.value + 16);
  std::iota(changed.value, changed.value + 16, 100.0f);
  // The store alone must update the image, as no full load follows. With values 100 to 115, row 3
  // is elements 3, 7, 11 and 15.
  G2StoreInvariantValue16(ctx(), *shader, changed);
  EXPECT_THAT(compiled.constantBuffer[rows.Register(3)], ElementsAreArray({103.0f, 107.0f, 111.0f, 115.0f}));
  std::ranges::copy(kept, changed.value);

  // On the software path a variant's value goes into its component of the input map.
  const VsSymbol& s = *symbols.Find(scalar);
  const G2VsRegisterRecord& place = *RegistersOf(s);
  EXPECT_EQ(place.Register(), 12u);
  EXPECT_EQ(place.headers[0], 0x904u);
  s.value[0] = 7;
  // The scalar shares its register's four components with other possible values, so the store has
  // to use the component that routing chose.
  G2StoreVariantValue1(ctx(), *shader, s);
  EXPECT_EQ(compiled.inputMap[12].value[place.component], 7.0f);
  EXPECT_EQ(RegistersOf(*symbols.Find(vector))->headers[0], 0x308C8u);
}

TEST_F(EngineValues, BackColoursOfAProgramFollowTheTwoSidedState) {
  for (const bool twoSided : {false, true}) {
    // The state is set before the translation because the compiled code depends on it. The list
    // index is the state itself: 0 for one-sided, 1 for two-sided.
    if (twoSided) glEnable(GL_VERTEX_PROGRAM_TWO_SIDE_ARB);
    OwnedVertexShader shader = ProgInitVertexShaderRecord(ctx());
    shader->ownedByProgram = true;
    VsRecorder recorder(ctx(), *shader);
    recorder.Op(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    const GLuint colour = recorder.Constant({1, 0.5f, 0.25f, 1});
    recorder.Op(GL_OP_MOV_EXT, GL_OUTPUT_COLOR0_EXT, colour);
    recorder.WriteMask(PROG_OUTPUT_BACK_COLOR0, colour, 0x7);
    ASSERT_EQ(recorder.Error(), GLenum{GL_NO_ERROR});
    const EngineSlots slots(ctx(), *shader);
    ASSERT_TRUE(G2TranslateVertexShader(ctx(), *shader));
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
    const G2CompiledShaderCache& cache = slots.Cache();
    // Only the list for the present state may be filled; the other stays null until a translation
    // under that state.
    EXPECT_EQ(cache.lists[twoSided], cache.current);
    EXPECT_EQ(cache.lists[!twoSided], nullptr);
    EXPECT_TRUE(cache.current->writesBackColour);
    // Instruction 0 moves the position, 1 writes the front colour and 2 the back colour, in the
    // order recorded.
    const VertexEngineInstruction& back = cache.current->instructions[2];
    const VertexEngineInstruction& front = cache.current->instructions[1];
    EXPECT_EQ(VeDstIndex::Get(back.control), twoSided ? 2u : 0u);
    // With two-sided colour off, the back colour's instruction stays in place but its mask is
    // cleared, so it writes nothing and cannot overwrite the front colour at index 0.
    EXPECT_EQ(VeWriteMask::Get(back.control), twoSided ? 0x7u : 0u);
    EXPECT_EQ(VeWriteMask::Get(front.control), 0xFu);
    EXPECT_EQ(VeDstIndex::Get(front.control), 0u);
  }
}

TEST_F(EngineValues, ARecompileReplacesTheCachedRecord) {
  Define([] { Move(kResult, Constant({1})); });
  OwnedVertexShader shader = CopyCurrentShader();
  const EngineSlots slots(ctx(), *shader);
  ASSERT_TRUE(G2TranslateVertexShader(ctx(), *shader));
  EXPECT_EQ(slots.Cache().cachedCount, 1u);
  // Marking only sets the flag on the current record. It is the next allocation that empties the
  // cache and the lists, and the translation after it that fills them again.
  G2VsMarkDirty(ctx(), *shader);
  EXPECT_TRUE(slots.Cache().current->needsRecompile);
  ASSERT_TRUE(G2VsAllocCompiled(ctx(), *shader));
  EXPECT_EQ(slots.Cache().cachedCount, 0u);
  EXPECT_EQ(slots.Cache().lists[0], nullptr);
  ASSERT_TRUE(G2TranslateVertexShader(ctx(), *shader));
  EXPECT_EQ(slots.Cache().lists[0], slots.Cache().current);
  EXPECT_FALSE(slots.Cache().current->needsRecompile);
}

TEST_F(EngineValues, AProgramsStateParametersAreFetchedIntoTheImage) {
  using namespace parameter_word;
  const float modelview[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(modelview);
  DrawPoint();  // brings the combined matrix up to date
  const struct {
    bool transpose;
    // Row 1 of the matrix is elements 1, 5, 9 and 13 of the column-ordered list. Transposed, it is
    // the second column, 5 to 8.
    Vec4 expected;
  } kCases[] = {{false, {2, 6, 10, 14}}, {true, {5, 6, 7, 8}}};
  for (const auto& c : kCases) {
    OwnedVertexShader shader = ProgInitVertexShaderRecord(ctx());
    shader->ownedByProgram = true;
    VsRecorder recorder(ctx(), *shader);
    recorder.Op(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    const ParameterBindingWord word = TagField::Encode(kTag) | SourceField::Encode(Source::kMatrix) |
                                      MatrixKindField::Encode(MatrixKind::kModelviewProjection) |
                                      MatrixRowField::Encode(1) | MatrixTransposeField::Encode(c.transpose);
    recorder.Op(GL_OP_MOV_EXT, kResult, recorder.StateParameter(word));
    ASSERT_EQ(recorder.Error(), GLenum{GL_NO_ERROR});
    const EngineProgram program = Compile(std::move(shader));
    ASSERT_EQ(program.error, GLenum{GL_NO_ERROR});
    // The state is read here and copied into the image, so this has to come after the compile that
    // gave the parameter its constant register.
    G2RefreshBoundConstants(ctx(), *program.shader, *program.compiled);
    EXPECT_THAT(program.compiled->constantBuffer[0], ElementsAreArray(c.expected));
    EXPECT_TRUE(program.compiled->stateDependencies.Any(Flags<DirtyBitA>::FromWord(0x80)));
  }
}

// Contexts that share the table compile a shader each into their own entry.
TEST_F(EngineValues, AContextsNewRecordLeavesTheOtherContextsRecordsAlone) {
  Define([] { Move(kResult, Constant({1})); });
  OwnedVertexShader shader = CopyCurrentShader();
  // The second slot must exist before EngineSlots is built, because that allocates as many engine
  // slots as the shader has at that moment.
  ASSERT_TRUE(shader->compiledSlots.Resize(2));
  const EngineSlots slots(ctx(), *shader);
  ctx().vertexShader->vsContextSlot = 1;
  ASSERT_TRUE(G2VsAllocCompiled(ctx(), *shader));
  ASSERT_TRUE(G2TranslateVertexShader(ctx(), *shader));
  G2CompiledVertexShader* other = G2CurrentCompiled(ctx(), *shader);
  ASSERT_NE(other, nullptr);
  // Two instructions: the move of the position and the move of the constant.
  ASSERT_EQ(other->instructionCount, 2u);

  ctx().vertexShader->vsContextSlot = 0;
  // Allocating for slot 0 must leave slot 1's entry with the same record and the same code.
  ASSERT_TRUE(G2VsAllocCompiled(ctx(), *shader));
  ctx().vertexShader->vsContextSlot = 1;
  EXPECT_EQ(G2CurrentCompiled(ctx(), *shader), other);
  EXPECT_EQ(other->instructionCount, 2u);
  ctx().vertexShader->vsContextSlot = 0;
}

}  // namespace
}  // namespace zrv::test
