// Vertex programs and shaders compiled into IL streams, run on the reference evaluator against the software
// interpreter of the same shader.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "opengl/context/context.h"
#include "opengl/layers/g4/programs/vertex_shader.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/shader_state.h"
#include "tests/opengl/shading/programs/program_fixture.h"
#include "tests/support/il_evaluator.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;

constexpr IlEvaluator::Register kTexCoordOut{12, 0};
constexpr uint32_t kNativeVertexConstants = 256;

class IlVertexShader : public ProgramTest {
 protected:
  // Every compile rewrites its debug file in the working folder, which tests running side by side must not share.
  void SetUp() override {
    ProgramTest::SetUp();
    folder_ = std::filesystem::path(testing::TempDir()) / ("il_vertex_shader_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
    ProgramTest::TearDown();
  }
  std::filesystem::path folder_, previous_;

  IlVertexShader() { glBindProgramARB(kVertex, 1); }

  struct Compiled {
    bool valid = false;
    std::vector<uint32_t> words;
    std::vector<Vec4> staging;
    std::vector<uint32_t> bindings;  // of each input register
    VsCounts counts;
    bool native = false;
    std::array<uint8_t, kG4ShaderTexCoordUnits> writtenUnits{};
    std::optional<uint32_t> fogConstant;
  };

  // Compiles the current shader into a form of this layer's, which takes the place of the interpreter's meanwhile.
  Compiled Compile() {
    VertexShaderRecord& record = CurrentVertexShader(ctx());
    CompiledVertexForm*& slot = record.compiledSlots[ctx().vertexShader->vsContextSlot];
    CompiledVertexForm* const software = std::exchange(slot, nullptr);
    const VsCounts counts = record.counts;
    Compiled result;
    EXPECT_TRUE(G4AllocCompiledVertexShaders(ctx(), record));
    EXPECT_TRUE(G4CompileVertexShader(ctx(), record));
    G4CompiledVertexShader& compiled = *G4CompiledFormOf(ctx(), record);
    result.valid = compiled.compiled;
    result.counts = record.counts;
    result.native = record.hardwareCapable;
    result.writtenUnits = compiled.unitFlags;
    result.fogConstant = compiled.fogConstant;
    if (result.valid) {
      G4StageVertexShaderConstants(record, compiled);
      const auto words = compiled.words.Span().first(compiled.wordCount);
      result.words.assign(words.begin(), words.end());
      result.staging.assign(compiled.staging.begin(), compiled.staging.end());
      for (uint32_t i = 0; i < compiled.inputCount; ++i) result.bindings.push_back(compiled.inputBindings[i].code);
    }
    G4FreeCompiledVertexShaders(ctx(), record, false);
    slot = software;
    record.counts = counts;
    return result;
  }

  static IlEvaluator::Result Run(const Compiled& compiled, const Vec4& position) {
    IlEvaluator evaluator;
    for (uint32_t i = 0; i < compiled.staging.size(); ++i) evaluator.constants[i] = compiled.staging[i];
    for (uint32_t i = 0; i < compiled.bindings.size(); ++i) {
      EXPECT_EQ(compiled.bindings[i], i == 0 ? VS_BIND_VERTEX : kG4UnboundVariantInput);
      evaluator.inputs[{5, i}] = i == 0 ? position : Vec4{0, 0, 0, 1};
    }
    return evaluator.Run(compiled.words);
  }
};

TEST_F(IlVertexShader, EveryInstructionComputesWhatTheInterpreterDoes) {
  SetEnv(0, {1.5f, -2, 3, -0.25f});
  SetEnv(1, {4, -2, -1, 2});
  const std::string prelude = "PARAM a = program.env[0]; PARAM b = program.env[1]; TEMP t, u;";
  for (const char* statements : {
           "MOV out, -a.wzyx;",
           "LIT out, {0.5, 2, 0, 3};",
           "LIT out, -a;",
           "RCP out, a.w;",
           "RSQ out, a.w;",
           "EX2 out, a.z;",
           "EXP out, 2.5;",
           "LG2 out, b.x;",
           "LOG out, 10;",
           "FRC out, a;",
           "FLR out, a;",
           "ABS out, a;",
           "MUL out, a, b;",
           "ADD out, a, b.x;",
           "SUB out, a.x, b.y;",
           "DP3 out, a, b;",
           "DP4 out, a, b;",
           "DPH out, a, b;",
           "DST out, a, b;",
           "MIN out, a, b;",
           "MAX out, a, b;",
           "SLT out, a, b;",
           "SGE out, a, b;",
           "MOV t, a; XPD t.xyz, t, b; MOV out, t;",
           "POW out, a.z, b.w;",
           "MAD out, -a, b.x, a.wzyx;",
           "SWZ out, a.yxzw, -x, 0, +1, -1;",
           "MOV out, a; MOV out.wx, b;",
           "MOV t, a; MOV t, t.yzwx; ADD t.y, t.x, t.z; MOV out, t;",
           "MOV t, a; MUL u, t, b; ADD t, u, t; MOV u.xz, b; MAD out, u, t, vertex.position;",
           "ADD t.x, a.x, b.x; ADD t.y, a.y, b.z; MUL u, t.x, t.y; MOV out, u;",
           "PARAM m[] = { {1,2,3,4}, {0,1,0,0}, {0,0,1,0}, {1} }; DP4 t.x, m[0], a; DP4 t.y, m[3], b;"
           " MOV t.zw, m[1]; MOV out, t;",
       }) {
    SCOPED_TRACE(statements);
    const Vec4 position{0.5f, -0.25f, 0.125f, 1};  // inside the view volume, for feedback
    Use(Computing(prelude + statements));
    const Vec4 interpreted = Shade(position).texCoord;
    const Compiled compiled = Compile();
    ASSERT_TRUE(compiled.valid);
    const IlEvaluator::Result result = Run(compiled, position);
    ASSERT_TRUE(result.outputs.contains(kTexCoordOut));
    EXPECT_THAT(result.outputs.at(kTexCoordOut), Is(interpreted));
    EXPECT_THAT(result.outputs.at({8, 0}), Is(position));
    EXPECT_EQ(compiled.counts.instructions, compiled.words.size());
  }
}

TEST_F(IlVertexShader, AMoveOfThePositionIsTheSmallestStream) {
  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  glBeginVertexShaderEXT();
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  glEndVertexShaderEXT();
  glEnable(GL_VERTEX_SHADER_EXT);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  const Compiled compiled = Compile();
  EXPECT_THAT(compiled.words, ElementsAre(1, 0x101, 0x14, 0x50000, 0x3E, 0x80000, 0x50000, 0x20));
  EXPECT_EQ(compiled.counts.instructions, 8u);
  EXPECT_EQ(compiled.counts.variants, 1u);

  // Also in the debug file, before its listing.
  std::ifstream file("ilvshader.txt");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str().substr(0, 72),
            "00000001\n00000101\n00000014\n00050000\n0000003e\n00080000\n00050000\n00000020\n");
  EXPECT_NE(text.str().find("    1    MOV   oPos,     IVM[0].(xyzw)"), std::string::npos);
}

TEST_F(IlVertexShader, OperandsTakeTheirModifiersAndRegisters) {
  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  glBeginVertexShaderEXT();
  const GLuint first = glGenSymbolsEXT(GL_VECTOR_EXT, GL_VARIANT_EXT, GL_FULL_RANGE_EXT, 1);
  const GLuint second = glGenSymbolsEXT(GL_VECTOR_EXT, GL_VARIANT_EXT, GL_FULL_RANGE_EXT, 1);
  const GLuint scalar = glGenSymbolsEXT(GL_SCALAR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
  const GLuint other = glGenSymbolsEXT(GL_SCALAR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
  glShaderOp1EXT(GL_OP_NEGATE_EXT, GL_OUTPUT_VERTEX_EXT, first);                       // input 1
  glWriteMaskEXT(GL_OUTPUT_COLOR0_EXT, second, GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);  // input 2
  glSwizzleEXT(GL_OUTPUT_COLOR1_EXT, first, GL_X_EXT, GL_NEGATIVE_ONE_EXT, GL_Z_EXT, GL_W_EXT);
  glShaderOp2EXT(GL_OP_DOT4_EXT, scalar, first, second);
  glShaderOp2EXT(GL_OP_DOT3_EXT, other, first, second);
  glShaderOp2EXT(GL_OP_MUL_EXT, GL_OUTPUT_FOG_EXT, scalar, other);
  glShaderOp2EXT(GL_OP_DOT4_EXT, scalar, first, second);  // into the freed temporary
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_TEXTURE_COORD0_EXT + 2, scalar);
  glEndVertexShaderEXT();
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});

  const Compiled compiled = Compile();
  ASSERT_TRUE(compiled.valid);
  constexpr size_t kBodyWords = 38;  // Then the fog function, which writes the fog register, and END.
  ASSERT_GT(compiled.words.size(), 8 + kBodyWords);
  const std::vector<uint32_t> body(compiled.words.begin() + 8, compiled.words.begin() + 8 + kBodyWords);
  EXPECT_THAT(body, ElementsAre(
                        // The negation toggles every component.
                        62, 0x80000, 0x450001, 0xBA98,
                        // The mask has its word whatever it holds.
                        62, 0x540000, 0x11, 0x50002,
                        // Negative one is one, negated.
                        62, 0x150000, 0x450001, 0x32D0,
                        // Two scalars share a temporary, x and y, after the two that the fog function keeps.
                        26 + 1, 0x440002, 0x01, 0x50001, 0x50002, 26, 0x440002, 0x04, 0x50001, 0x50002,
                        // The fog coordinate is written in x of the first of those; a scalar reads its component
                        // in all four.
                        64, 0x440000, 0x01, 0x440002, 0x0000, 0x440002, 0x1111,
                        // Both are free again, so the next scalar takes x.
                        27, 0x440002, 0x01, 0x50001, 0x50002, 62, 0xC0002, 0x440002, 0x0000));
  const std::vector<uint32_t> last(compiled.words.end() - 8, compiled.words.end());
  EXPECT_THAT(last, ElementsAre(59, 0x4B0000, 0x01, 0x440001, 0x1111, 0x440001, 0x5555, 32));
  EXPECT_EQ(compiled.counts.locals, 2u);
  EXPECT_EQ(compiled.counts.variants, 2u);
  // Which units' coordinates the stream writes: what the pixel program samples.
  EXPECT_THAT(compiled.writtenUnits, ElementsAre(0, 0, 1, 0, 0, 0, 0, 0));
}

// A valid shader that the card cannot run is left to the processor: no error, and it is not native.
TEST_F(IlVertexShader, IndexedReadsAndOverfullShadersAreNotNative) {
  Use(
      Program("ADDRESS a0; PARAM m[] = { {1,2,3,4}, {5,6,7,8} }; ARL a0.x, vertex.position.x;"
              "MOV result.position, m[a0.x + 1];"));
  Compiled compiled = Compile();
  EXPECT_FALSE(compiled.valid);
  EXPECT_FALSE(compiled.native);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});

  // More inputs than the table has, and more constants than the bank holds.
  glDisable(GL_VERTEX_PROGRAM_ARB);
  glEnable(GL_VERTEX_SHADER_EXT);
  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  glBeginVertexShaderEXT();
  const GLuint sum = glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
  glShaderOp1EXT(GL_OP_MOV_EXT, sum, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  for (uint32_t i = 0; i < kG4VertexInputRegisters; ++i) {
    glShaderOp2EXT(GL_OP_ADD_EXT, sum, sum, glGenSymbolsEXT(GL_VECTOR_EXT, GL_VARIANT_EXT, GL_FULL_RANGE_EXT, 1));
  }
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, sum);
  glEndVertexShaderEXT();
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  compiled = Compile();
  EXPECT_FALSE(compiled.native);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  glBeginVertexShaderEXT();
  const GLuint total = glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
  glShaderOp1EXT(GL_OP_MOV_EXT, total, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  for (uint32_t i = 0; i <= kNativeVertexConstants; ++i) {
    glShaderOp2EXT(GL_OP_ADD_EXT, total, total, glGenSymbolsEXT(GL_VECTOR_EXT, GL_INVARIANT_EXT, GL_FULL_RANGE_EXT, 1));
  }
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, total);
  glEndVertexShaderEXT();
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  compiled = Compile();
  EXPECT_FALSE(compiled.native);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

// The card has no outputs for these: the shader runs there while GL leaves them unused, and no error is recorded.
TEST_F(IlVertexShader, PointSizesAndBackColoursAreNoErrors) {
  for (const char* output : {"result.pointsize", "result.color.back.primary", "result.color.back.secondary"}) {
    SCOPED_TRACE(output);
    Use(Program(std::string("MOV ") + output + ", vertex.position;"));
    EXPECT_TRUE(Compile().valid);
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  }
}

// The card blends by a share, which the compile works out from the program's fog coordinate as GL does from the
// distance, by the fog state at the time the constants are loaded.
TEST_F(IlVertexShader, TheFogCoordinateBecomesTheShareOfEachMode) {
  SetEnv(0, {0, 0, 0, 0});
  Use(Program("MOV result.position, vertex.position; MOV result.fogcoord.x, program.env[0].x;"));
  glFogf(GL_FOG_START, 1.5f);
  glFogf(GL_FOG_END, 4.0f);
  glFogf(GL_FOG_DENSITY, 0.6f);
  struct Case {
    GLenum mode;
    float coordinate, share;
  };
  const auto exp = [](float x) { return std::exp(x); };
  for (const Case& c : {Case{GL_LINEAR, 2.0f, 0.8f}, Case{GL_LINEAR, -2.0f, 0.8f}, Case{GL_LINEAR, 0.5f, 1.0f},
                        Case{GL_LINEAR, 9.0f, 0.0f}, Case{GL_EXP, 2.0f, exp(-1.2f)}, Case{GL_EXP, -3.0f, exp(-1.8f)},
                        Case{GL_EXP2, 2.0f, exp(-1.44f)}, Case{GL_EXP2, -1.0f, exp(-0.36f)}}) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.coordinate);
    glFogi(GL_FOG_MODE, static_cast<GLint>(c.mode));
    SetEnv(0, {c.coordinate, 0, 0, 0});
    Compiled compiled = Compile();
    ASSERT_TRUE(compiled.valid);
    ASSERT_TRUE(compiled.fogConstant.has_value());
    compiled.staging.at(*compiled.fogConstant) = G4ShaderFogConstants(ctx());
    const IlEvaluator::Result result = Run(compiled, {0, 0, 0, 1});
    ASSERT_TRUE(result.outputs.contains({11, 0}));
    EXPECT_NEAR(result.outputs.at({11, 0})[0], c.share, 1e-5f);
  }
}

}  // namespace
}  // namespace zrv::test
