// The IL programs that the fourth-generation layer writes for vertex programs and shaders and for fragment programs,
// compiled and linked by the library and run on the card's shader machine: on seeded random inputs each gives what
// the IL evaluator gives for the same program, with the compiler's scheduler on and off.
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <random>

#include "opengl/base/unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/il/tokens.h"
#include "opengl/layers/g4/programs/fragment_program.h"
#include "opengl/layers/g4/programs/vertex_shader.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/link/program_link.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/program_state.h"
#include "opengl/state/shader_state.h"
#include "platform/adapter/engine/g4/shader_machine.h"
#include "tests/opengl/lwp/lwp_client.h"
#include "tests/opengl/shading/programs/program_fixture.h"
#include "tests/support/il_evaluator.h"

namespace zrv::test {
namespace {

using Words = std::vector<uint32_t>;
using Vector = sim::g4::ShaderMachine::Vector;

// Each case runs this many random inputs for each of the two scheduler settings, so a case makes
// 2000 runs in all.
constexpr uint32_t kTrials = 1000;
constexpr uint32_t kPositionExport = 62;
constexpr uint32_t kColourExport = 0;
// First half of the key under which the evaluator looks up a vertex input; the second half is the
// input's number, the same number that picks the stream on the machine.
constexpr uint32_t kInputType = 5;
constexpr uint32_t kStreams = 16;

// A NaN in the evaluator's result accepts anything, and an infinity accepts itself or any value of
// magnitude 1e30 or more, of either sign. Otherwise the tolerance is absolute up to magnitude 1
// and relative above it: a wanted 0.5 allows 0.0002, a wanted 100 allows 0.02. A NaN from the
// machine fails against a finite or infinite want, because its comparisons are false.
bool Agrees(float got, float want) {
  if (std::isnan(want)) return true;
  if (std::isinf(want)) return got == want || std::fabs(got) >= 1e30f;
  return std::fabs(got - want) <= 2e-4f * std::fmax(1.0f, std::fabs(want));
}

bool Agrees(const Vector& got, const Vector& want) {
  for (uint32_t i = 0; i < 4; ++i) {
    if (!Agrees(got[i], want[i])) return false;
  }
  return true;
}

std::string Show(const Vector& v) {
  return "(" + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + " " +
         std::to_string(v[3]) + ")";
}

// Applied to the evaluator's results where the card's colour exports are limited to [0, 1]. NaN
// passes through, so that Agrees still treats that component as free: {-0.5, 0.25, 3, NaN} becomes
// {0, 0.25, 1, NaN}.
Vector Clamped(Vector v) {
  for (float& x : v) x = std::isnan(x) ? x : std::clamp(x, 0.0f, 1.0f);
  return v;
}

// The stand-in texture answers its unit and the coordinates, the same on both roads.
Vector Texel(uint32_t unit, const Vector& at) { return {float(unit), at[0], at[1], at[2]}; }

// A library context of its own for each setting of the scheduler.
class Library {
 public:
  explicit Library(bool scheduled) {
    // The answer has to be in place before the context is created, because creation is when the
    // library asks for its settings.
    client_.settings = {{"LWPScheduleInstructions", scheduled ? 1 : 0}};
    context_ = LwpCreateContext(nullptr, client_.record(), LWP_CLIENT_VERSION);
  }
  // The destructor body runs before the members are destroyed, so client_ is still there to take
  // back the context's memory.
  ~Library() { LwpDestroyContext(context_); }

  // Holds copies of the code and literals, so it stays usable after the link record is freed and
  // after the Library is gone.
  struct Linked {
    Words vertex, pixel;
    std::array<Vector, 32> literals{};
  };

  // Every vertex input k is four floats on stream k, fetched one by one.
  std::optional<Linked> Link(const Words& vertex, const Words& pixel) {
    // The state set exists just for this link: it names the two programs by id and describes the
    // streams. The program references taken here are not released one by one; they go with the
    // context.
    LwpStateSet* set = LwpCreateStateSet(context_, 2);
    LwpWriteStateWord(*set, kLwpVertexProgramWord, LwpAddProgram(context_, vertex.data(), 4 * vertex.size()));
    LwpWriteStateWord(*set, kLwpPixelProgramWord, LwpAddProgram(context_, pixel.data(), 4 * pixel.size()));
    for (uint32_t k = 0; k < kStreams; ++k) {
      // Each stream has ten state words starting at 1057, of which two are written: stream 2 sets
      // words 1080 and 1081.
      LwpWriteStateWord(*set, 1057 + 10 * k + 3, 16);
      LwpWriteStateWord(*set, 1057 + 10 * k + 4, 3);
    }
    LwpLinkRecord* record = context_->device->link(*context_->device, *set);
    // The record stands apart from the set, so the set can go before the result is looked at.
    // Doing it ahead of the null check frees it on a failed link too.
    LwpDestroyStateSet(context_, set);
    if (record == nullptr) return std::nullopt;
    Linked linked;
    // A code block begins with its length in words, followed by the code. A block {3, a, b, c}
    // therefore yields the three words a, b, c.
    for (auto [block, code] : {std::pair{kLwpVertexCodeBlock, &linked.vertex}, {kLwpPixelCodeBlock, &linked.pixel}}) {
      const uint32_t* words = record->blocks[block];
      code->assign(words + 1, words + 1 + words[0]);
    }
    // The literal block also has one leading word to skip. After it come 32 vectors of four
    // floats, so component 1 of vector 2 is word 9; the bits are reinterpreted, not converted.
    const uint32_t* literals = record->blocks[kLwpLiteralBlock] + 1;
    for (uint32_t v = 0; v < 32; ++v) {
      for (uint32_t c = 0; c < 4; ++c) linked.literals[v][c] = std::bit_cast<float>(literals[4 * v + c]);
    }
    LwpFreeLinkRecord(LwpMemory::Of(context_->device->client), record);
    return linked;
  }

 private:
  LwpTestClient client_;
  LwpContext* context_ = nullptr;
};

// Runs a vertex program on the machine, its inputs on the streams of the same numbers.
bool RunVertex(sim::g4::ShaderMachine& machine, const Words& code, const std::map<uint32_t, Vector>& inputs) {
  // The callback holds a reference to inputs, so the map must outlive any run of this machine. A
  // stream without an input, or a dword past the fourth, is answered with nothing rather than
  // zero; the fragment test passes an empty map because its vertex program reads constants alone.
  machine.fetchWord = [&inputs](uint32_t constant, uint32_t dword) -> std::optional<uint32_t> {
    const auto input = inputs.find(constant);
    if (input == inputs.end() || dword >= 4) return std::nullopt;
    return std::bit_cast<uint32_t>(input->second[dword]);
  };
  return machine.Run(std::as_bytes(std::span(code)));
}

// Obtains the IL that the layer writes for a program, then compares two runs of it: the IL
// evaluator on the IL itself, and the shader machine on the microcode that the library links from
// it.
class LayerPrograms : public ProgramTest {
 protected:
  // Every compile of a vertex shader rewrites its debug file in the working folder, which tests running side by side
  // must not share.
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the changes made to its context lie
    // in between.
    ProgramTest::SetUp();
    // The process id keeps test processes that run at the same time in different folders.
    folder_ = std::filesystem::path(testing::TempDir()) / ("layer_programs_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    ctx().programs->fragmentLimits = {94, 96, 16, 32, 32, 32, 10, 10, 0, 0, 32, 32, 63, 31, 4, 64, 32, 4};
    ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits = 16;
    ctx().coordUnitCounts->MaxTextureCoordUnits = 8;
  }
  void TearDown() override {
    // The starting unit counts come from a default-constructed UnitCounts, so SetUp has no need to
    // save them.
    const UnitCounts first;
    ctx().textureUnitCounts->MaxTextureImageUnits = ctx().textureUnitCounts->MaxActiveTextureUnits =
        first.MaxTextureImageUnits;
    ctx().coordUnitCounts->MaxTextureCoordUnits = first.MaxTextureCoordUnits;
    // The process leaves the folder before deleting it; otherwise its working folder would vanish
    // under it and the next test would have no valid path to remember.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
    ProgramTest::TearDown();
  }

  // The layer's result, copied out of the compiled form. Inputs are numbered from 0 up to the
  // count, and the comparison fills exactly those.
  struct VertexIl {
    Words words;
    std::map<uint32_t, Vector> constants;
    uint32_t inputs = 0;
  };

  // The IL that the layer compiles the current vertex program or shader into, with the constants it stages.
  std::optional<VertexIl> CompileVertexShader() {
    VertexShaderRecord& record = CurrentVertexShader(ctx());
    CompiledVertexForm*& slot = record.compiledSlots[ctx().vertexShader->vsContextSlot];
    // The slot is emptied and its form held aside, so that the allocation and the free below deal
    // with the layer's own form. Because slot is a reference, the assignment after the free puts
    // the held form back into the record.
    CompiledVertexForm* const software = std::exchange(slot, nullptr);
    const VsCounts counts = record.counts;
    std::optional<VertexIl> il;
    if (G4AllocCompiledVertexShaders(ctx(), record) && G4CompileVertexShader(ctx(), record)) {
      G4CompiledVertexShader& compiled = *G4CompiledFormOf(ctx(), record);
      if (compiled.compiled) {
        // Staging has to come before the copy, which reads the constants from compiled.staging.
        G4StageVertexShaderConstants(record, compiled);
        // The storage can be longer than the program, so just the first wordCount words are taken.
        // They are copied because the compiled form is freed a few lines below.
        const auto words = compiled.words.Span().first(compiled.wordCount);
        il = VertexIl{{words.begin(), words.end()}, {}, compiled.inputCount};
        for (uint32_t i = 0; i < compiled.staging.size(); ++i) il->constants[i] = compiled.staging[i];
      }
    }
    // Reached on success and on failure alike, so the record gets its earlier form and counts back
    // even when nothing was compiled.
    G4FreeCompiledVertexShaders(ctx(), record, false);
    slot = software;
    record.counts = counts;
    return il;
  }

  // The IL stream of the bound fragment program, with its literal constants.
  std::optional<std::pair<Words, std::map<uint32_t, Vector>>> BuildFragmentProgram(const std::string& statements) {
    // The statements go through the real parser as a complete program. A text the parser refuses
    // is reported here with its error string; a stream the layer declines to build just returns
    // nothing, and the caller's assertion reports that.
    const std::string text = "!!ARBfp1.0\n" + statements + "\nEND";
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
    if (TakeError() != GL_NO_ERROR) {
      ADD_FAILURE() << statements << ": " << ErrorString();
      return std::nullopt;
    }
    const ParsedFragmentProgram& program = *ProgBoundFragmentProgram(ctx()).parsed;
    OwnedArray<uint32_t> array;
    uint32_t count = 0;
    if (!G4BuildFragmentProgramStream(ctx(), program, 16, {array, count})) return std::nullopt;
    std::map<uint32_t, Vector> constants;
    // Literals are gathered by constant slot, so the caller can load the same values into the
    // evaluator and the machine.
    G4ForEachFragmentProgramLiteral(program, [&](uint32_t slot, const Vec4& value) { constants[slot] = value; });
    const auto words = array.Span().first(count);
    return std::pair{Words(words.begin(), words.end()), constants};
  }

  // The compiled vertex program gives the IL's position, and each other output as some export.
  void ExpectTheVertexIl(const VertexIl& il, bool positiveInputs) {
    // Linking takes a pair of programs, so the vertex program is joined with a minimal pixel
    // program that copies constant 0 to the colour. That program is linked but not run.
    const Words pixel{kIlStreamMark,         kIlPixelVersion,     IlOpcodeWord(IL_MOV),
                      Reg(kIlPixelColor, 0), Reg(kIlConstant, 0), IlOpcodeWord(IL_END)};
    for (bool scheduled : {true, false}) {
      SCOPED_TRACE(scheduled ? "scheduled" : "unscheduled");
      Library library(scheduled);
      const std::optional<Library::Linked> linked = library.Link(il.words, pixel);
      ASSERT_TRUE(linked) << "the program links";
      // Seeding inside the loop gives both scheduler settings the same sequence of vertices, so a
      // failure in just one of them points at the scheduling.
      std::mt19937 random(11);
      std::uniform_real_distribution<float> any(-2.0f, 2.0f), positive(0.125f, 2.0f);
      for (uint32_t trial = 0; trial < kTrials; ++trial) {
        IlEvaluator evaluator;
        sim::g4::ShaderMachine machine;
        machine.literals = linked->literals;
        for (const auto& [slot, value] : il.constants) evaluator.constants[slot] = machine.constants[slot] = value;
        std::map<uint32_t, Vector> inputs;
        for (uint32_t input = 0; input < il.inputs; ++input) {
          Vector v;
          for (float& x : v) x = positiveInputs ? positive(random) : any(random);
          // Every ninth trial zeroes one component of each input, cycling through the four: trial
          // 0 clears x, 9 clears y, 18 clears z and 27 clears w. This also applies to the positive
          // cases, so roots and logarithms meet zero as well.
          if (trial % 9 == 0) v[trial % 4] = 0;
          // One vector goes to both sides: to the evaluator under its input key and to the machine
          // under its stream number.
          inputs[input] = evaluator.inputs[{kInputType, input}] = v;
        }
        const IlEvaluator::Result want = evaluator.Run(il.words);
        ASSERT_TRUE(RunVertex(machine, linked->vertex, inputs)) << machine.fault;
        for (const auto& [place, value] : want.outputs) {
          const bool colour = place.first == kIlColor0 || place.first == kIlColor1;
          const Vector expected = colour ? Clamped(value) : value;
          // The position has a fixed export number and is compared directly, with a message that
          // shows both vectors.
          if (place.first == kIlPosition) {
            ASSERT_TRUE(Agrees(machine.exports[kPositionExport], expected))
                << "the position " << Show(machine.exports[kPositionExport]) << ", the IL " << Show(expected)
                << ", trial " << trial;
            continue;
          }
          // The linker decides which export carries each other output, so the value is searched
          // for among the exports apart from the position. A match shows that the value left the
          // machine, not under which number.
          bool found = false;
          for (const auto& [reg, got] : machine.exports)
            found = found || (reg != kPositionExport && Agrees(got, expected));
          // Lists each export with its number for the failure message, since a failed search has
          // no single wrong value to show.
          std::string seen;
          for (const auto& [reg, got] : machine.exports) seen += " " + std::to_string(reg) + ":" + Show(got);
          ASSERT_TRUE(found) << "output " << place.first << "/" << place.second << " " << Show(expected) << ", trial "
                             << trial << "; the exports:" << seen;
        }
      }
    }
  }

  static uint32_t Reg(IlRegisterType type, uint32_t number) { return IlRegisterWord(type, number); }
  std::filesystem::path folder_, previous_;
};

TEST_F(LayerPrograms, VertexProgramsAgreeWithTheirIlOnRandomVertices) {
  // Supplies the vector that the cases read as e. Its mixed signs and sizes make a swapped
  // component or a lost sign show up in the result.
  SetEnv(0, {1.5f, -2, 3, -0.25f});
  const std::string prelude =
      "ATTRIB a = vertex.position; ATTRIB b = vertex.attrib[1]; PARAM e = program.env[0]; TEMP t, u;";
  const struct {
    const char* statements;
    bool positive = false;  // logarithms, roots and powers
  } cases[] = {
      {"MOV out, -a.wzyx;"},
      {"LIT out, a;"},
      {"RCP out, a.w;"},
      {"RSQ out, a.w;", true},
      {"EX2 out, a.z;"},
      {"EXP out, a.y;"},
      {"LG2 out, b.x;", true},
      {"LOG out, b.y;", true},
      {"FRC out, a;"},
      {"FLR out, a;"},
      {"ABS out, a;"},
      {"MUL out, a, b;"},
      {"ADD out, a, b.x;"},
      {"SUB out, a.x, b.y;"},
      {"DP3 out, a, b;"},
      {"DP4 out, a, e;"},
      {"DPH out, a, b;"},
      {"DST out, a, b;"},
      {"MIN out, a, b;"},
      {"MAX out, a, b;"},
      {"SLT out, a, b;"},
      {"SGE out, a, b;"},
      {"MOV t, a; XPD t.xyz, t, b; MOV out, t;"},
      {"POW out, a.z, b.w;", true},
      {"MAD out, -a, b.x, e.wzyx;"},
      {"SWZ out, a.yxzw, -x, 0, +1, -1;"},
      {"MOV out, a; MOV out.wx, b;"},
      {"MOV t, a; MOV t, t.yzwx; ADD t.y, t.x, t.z; MOV out, t;"},
      {"MOV t, a; MUL u, t, b; ADD t, u, t; MOV u.xz, b; MAD out, u, t, e;"},
      {"PARAM m[] = { {1,2,3,4}, {0,1,0,0}, {0,0,1,0}, {1} }; DP4 t.x, m[0], a; DP4 t.y, m[3], b;"
       " MOV t.zw, m[1]; MOV out, t;"},
      {"MOV result.color, a; MOV result.color.secondary, b; MOV out, e;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    // Each case replaces the current program before the layer compiles it, so no case depends on
    // the one before.
    Use(Computing(prelude + c.statements));
    const std::optional<VertexIl> il = CompileVertexShader();
    ASSERT_TRUE(il) << "the layer compiles it";
    ExpectTheVertexIl(*il, c.positive);
  }
}

TEST_F(LayerPrograms, VertexShadersAgreeWithTheirIlOnRandomVertices) {
  glBindVertexShaderEXT(glGenVertexShadersEXT(1));
  glBeginVertexShaderEXT();
  const GLuint position = glBindParameterEXT(GL_CURRENT_VERTEX_EXT);
  const GLuint variant = glGenSymbolsEXT(GL_VECTOR_EXT, GL_VARIANT_EXT, GL_FULL_RANGE_EXT, 1);
  const GLuint local = glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
  const GLuint scalar = glGenSymbolsEXT(GL_SCALAR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
  // With p the position and v the variant, local becomes p x v, scalar becomes local · local, and
  // local is then overwritten with local * scalar + p. That last step reads and writes the same
  // register, so the sources must be read before the result lands.
  glShaderOp2EXT(GL_OP_CROSS_PRODUCT_EXT, local, position, variant);
  glShaderOp2EXT(GL_OP_DOT3_EXT, scalar, local, local);
  glShaderOp3EXT(GL_OP_MADD_EXT, local, local, scalar, position);
  glShaderOp2EXT(GL_OP_MAX_EXT, GL_OUTPUT_COLOR0_EXT, local, variant);
  // Texture coordinate 0 becomes (local.w, -1, local.x, 1), mixing picked components with
  // constants.
  glSwizzleEXT(GL_OUTPUT_TEXTURE_COORD0_EXT, local, GL_W_EXT, GL_NEGATIVE_ONE_EXT, GL_X_EXT, GL_ONE_EXT);
  glShaderOp1EXT(GL_OP_FRAC_EXT, GL_OUTPUT_TEXTURE_COORD0_EXT + 1, local);
  glShaderOp2EXT(GL_OP_SET_GE_EXT, GL_OUTPUT_COLOR1_EXT, local, variant);
  // The position passes through unchanged, which leaves the arithmetic to be checked through the
  // colours and texture coordinates.
  glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, position);
  glEndVertexShaderEXT();
  glEnable(GL_VERTEX_SHADER_EXT);
  // GL keeps an error until it is read, so one check here covers the whole sequence of calls
  // above.
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  const std::optional<VertexIl> il = CompileVertexShader();
  ASSERT_TRUE(il) << "the layer compiles it";
  // The current vertex and the variant are the inputs; the two locals are working registers and do
  // not count.
  EXPECT_EQ(il->inputs, 2u);
  ExpectTheVertexIl(*il, false);
}

// Follows a fragment through both stages. The linked vertex code runs first and its exports become
// the pixel code's starting registers, so the linker's matching of the two programs is tested
// along with the arithmetic. The evaluator gets the same values directly by name.
TEST_F(LayerPrograms, FragmentProgramsAgreeWithTheirIlOnRandomFragments) {
  // The vertex program hands its constants 1-4 on as both colours and two texture coordinates.
  const Words vertex{kIlStreamMark,        kIlGeneratedVertexVersion, IlOpcodeWord(IL_MOV), Reg(kIlPosition, 0),
                     Reg(kIlConstant, 0),  IlOpcodeWord(IL_MOV),      Reg(kIlColor0, 0),    Reg(kIlConstant, 1),
                     IlOpcodeWord(IL_MOV), Reg(kIlColor1, 0),         Reg(kIlConstant, 2),  IlOpcodeWord(IL_MOV),
                     Reg(kIlTexCoord, 0),  Reg(kIlConstant, 3),       IlOpcodeWord(IL_MOV), Reg(kIlTexCoord, 1),
                     Reg(kIlConstant, 4),  IlOpcodeWord(IL_END)};
  const struct {
    const char* statements;
    // Keeps the texture coordinates within [0.125, 2) for powers, logarithms and roots, and for
    // TXP, which divides by the fourth coordinate.
    bool positive = false;
  } cases[] = {
      {"MAD result.color, fragment.color, {2, 2, 2, 2}, -fragment.texcoord[0];"},
      {"DPH result.color, fragment.texcoord[1], {1, 0, 1, 5};"},
      {"DP3 result.color, fragment.texcoord[1], -fragment.color.primary.zyxw;"},
      {"TEMP t; MOV t, fragment.texcoord[1]; XPD t.xyz, t, fragment.texcoord[0]; MOV result.color, t;"},
      {"LRP result.color, fragment.color, fragment.texcoord[1], fragment.color.secondary;"},
      {"CMP result.color, fragment.texcoord[0], {1, 1, 1, 1}, {0.25, 0.5, 0.75, 0};"},
      {"SWZ result.color, fragment.texcoord[0], -y, 1, 0, -w;"},
      {"MOV_SAT result.color, fragment.texcoord[0];"},
      {"MOV result.color, {9, 9, 9, 9}; MOV result.color.yw, fragment.texcoord[1];"},
      {"RCP result.color, fragment.texcoord[0].w;"},
      {"POW result.color, fragment.texcoord[1].y, fragment.texcoord[1].z;", true},
      {"SUB result.color, fragment.color, fragment.color.secondary;"},
      {"MIN result.color, fragment.texcoord[0], fragment.texcoord[1];"},
      {"SLT result.color, fragment.texcoord[0], fragment.texcoord[1];"},
      {"FLR result.color, -fragment.texcoord[0];"},
      {"FRC result.color, fragment.texcoord[1];"},
      {"ABS result.color, fragment.texcoord[0];"},
      {"EX2 result.color, fragment.texcoord[1].z;"},
      {"LG2 result.color, fragment.texcoord[0].w;", true},
      {"RSQ result.color, fragment.texcoord[0].x;", true},
      {"LIT result.color, fragment.texcoord[0];"},
      {"SCS result.color.xy, fragment.texcoord[0].x;"},
      {"TEMP t; SIN t, fragment.texcoord[1].y; COS result.color, t.x;"},
      {"TEMP t; TEX t, fragment.texcoord[0], texture[2], 2D; MUL result.color, t, fragment.color;"},
      {"TXP result.color, fragment.texcoord[1], texture[3], 2D;", true},
      {"KIL fragment.texcoord[0]; MOV result.color, fragment.color;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements);
    const auto built = BuildFragmentProgram(c.statements);
    ASSERT_TRUE(built) << "the layer writes it";
    const auto& [pixel, constants] = *built;
    for (bool scheduled : {true, false}) {
      SCOPED_TRACE(scheduled ? "scheduled" : "unscheduled");
      Library library(scheduled);
      const std::optional<Library::Linked> linked = library.Link(vertex, pixel);
      ASSERT_TRUE(linked) << "the pair links";
      std::mt19937 random(5);
      std::uniform_real_distribution<float> any(-2.0f, 2.0f), positive(0.125f, 2.0f), unit(0.0f, 1.0f);
      for (uint32_t trial = 0; trial < kTrials; ++trial) {
        // The vertex's values, interpolated over nothing: colours in [0, 1], as their exports clamp.
        std::array<Vector, 5> values{};
        values[0] = {0.25f, -0.5f, 0.5f, 1};
        for (uint32_t k = 1; k < 5; ++k) {
          // Values 1 and 2 are the colours and stay within [0, 1); values 3 and 4 are the texture
          // coordinates. Without that range the clamped colour exports would differ from what the
          // evaluator is given.
          for (float& x : values[k]) x = k < 3 ? unit(random) : c.positive ? positive(random) : any(random);
          // Here the zero falls on every seventh trial and the component cycles downwards: trial 0
          // clears x, 7 clears w, 14 clears z and 21 clears y.
          if (trial % 7 == 0) values[k][trial % 4] = 0;
        }
        sim::g4::ShaderMachine vertexMachine;
        vertexMachine.literals = linked->literals;
        for (uint32_t k = 0; k < 5; ++k) vertexMachine.constants[k] = values[k];
        ASSERT_TRUE(RunVertex(vertexMachine, linked->vertex, {})) << vertexMachine.fault;

        IlEvaluator evaluator;
        evaluator.inputs = {{{kIlColor0, 0}, values[1]},
                            {{kIlColor1, 0}, values[2]},
                            {{kIlTexCoord, 0}, values[3]},
                            {{kIlTexCoord, 1}, values[4]}};
        // Texture 2 read at (0.5, -1, 0.25, 1) gives (2, 0.5, -1, 0.25): the unit number followed
        // by the first three coordinates.
        evaluator.sample = [](uint32_t unit, const IlEvaluator::Vector& at, float) { return Texel(unit, at); };
        sim::g4::ShaderMachine machine;
        machine.literals = linked->literals;
        for (const auto& [slot, value] : constants) evaluator.constants[slot] = machine.constants[slot] = value;
        // A pixel program's first registers hold the interpolators in the order of the vertex program's exports.
        for (const auto& [reg, value] : vertexMachine.exports) {
          // The export number serves directly as the register number. The position is left out
          // because it is not interpolated, and numbers beyond the register file are ignored.
          if (reg != kPositionExport && reg < machine.registers.size()) machine.registers[reg] = value;
        }
        // The machine names a texture by its fetch constant, which here is the unit plus 16:
        // constant 18 is unit 2. Subtracting 16 lets both sides answer with the same texel.
        machine.sample = [](uint32_t constant, const Vector& at, const sim::g4::ShaderMachine::Gradient&,
                            std::optional<float>) { return Texel(constant - 16, at); };
        const IlEvaluator::Result want = evaluator.Run(pixel);
        ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->pixel)))) << machine.fault;
        // Both sides must agree on the kill before any colour is compared, and a killed fragment
        // has no colour to check. Most trials of the KIL case end here, as one negative coordinate
        // out of four is enough.
        ASSERT_EQ(machine.killed, want.killed) << "trial " << trial;
        if (want.killed) continue;
        // The colour is expected within [0, 1], so the evaluator's unclamped result is clamped
        // first. The lookup throws if the IL wrote no colour.
        const Vector expected = Clamped(want.outputs.at({kIlPixelColor, 0}));
        ASSERT_TRUE(Agrees(machine.exports[kColourExport], expected))
            << Show(machine.exports[kColourExport]) << ", the IL " << Show(expected) << ", trial " << trial;
      }
    }
  }
}

}  // namespace
}  // namespace zrv::test
