// Each kind of program that a board compiles, loaded and drawn with, with each host allocation failing once: the
// compilers of the source texts, the shader commands' builders and, on the fourth generation, the link of a vertex
// program with a pixel program.
#include <GL/glext.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "tests/failures/opengl/gl_scenarios.h"
#include "tests/pictures/il_tokens.h"

namespace zrv::test {
namespace {

constexpr uint32_t kColour = 0x0020A060;  // Of each vertex, as the monitor shows it.

enum class Kind { kVertexProgram, kFragmentProgram, kIlProgram, kVertexShader, kFragmentShader, kLinkedPair };

const char* NameOf(Kind kind) {
  switch (kind) {
    case Kind::kVertexProgram: return "VertexProgram";
    case Kind::kFragmentProgram: return "FragmentProgram";
    case Kind::kIlProgram: return "IlProgram";
    case Kind::kVertexShader: return "VertexShader";
    case Kind::kFragmentShader: return "FragmentShader";
    case Kind::kLinkedPair: return "LinkedPair";
  }
  return "Program";
}

constexpr char kVertexProgram[] =
    "!!ARBvp1.0\n"
    "TEMP p;\n"
    "DP4 p.x, state.matrix.mvp.row[0], vertex.position;\n"
    "DP4 p.y, state.matrix.mvp.row[1], vertex.position;\n"
    "DP4 p.z, state.matrix.mvp.row[2], vertex.position;\n"
    "DP4 p.w, state.matrix.mvp.row[3], vertex.position;\n"
    "MOV result.position, p;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";
constexpr char kFragmentProgram[] =
    "!!ARBfp1.0\n"
    "TEMP c;\n"
    "MUL c, fragment.color, 1.0;\n"
    "MOV result.color, c;\n"
    "END\n";

template <typename F>
F Command(const char* name) {
  const F command = reinterpret_cast<F>(wglGetProcAddress(name));
  EXPECT_NE(command, nullptr) << name;
  return command;
}

struct ProgramCase {
  sim::Generation generation;
  Kind kind;
  // Of a sweep split into parts (see SweepPlan).
  uint32_t part = 0;
  uint32_t parts = 1;
};

// The window's context, current; each run makes a program of the case's kind, draws a quad with it and deletes it.
class ProgramDraw : public ProgramWindow {
 public:
  ProgramDraw(sim::Machine& machine, Kind kind) : ProgramWindow(machine, {40, 30, 16, 16}), kind_(kind) {
    context_ = wglCreateContext(dc());
    EXPECT_TRUE(context_ != nullptr && wglMakeCurrent(dc(), context_));
    if (kind == Kind::kVertexShader) {
      genVertexShaders_ = Command<PFNGLGENVERTEXSHADERSEXTPROC>("glGenVertexShadersEXT");
      bindVertexShader_ = Command<PFNGLBINDVERTEXSHADEREXTPROC>("glBindVertexShaderEXT");
      deleteVertexShader_ = Command<PFNGLDELETEVERTEXSHADEREXTPROC>("glDeleteVertexShaderEXT");
      beginVertexShader_ = Command<PFNGLBEGINVERTEXSHADEREXTPROC>("glBeginVertexShaderEXT");
      endVertexShader_ = Command<PFNGLENDVERTEXSHADEREXTPROC>("glEndVertexShaderEXT");
      shaderOp1_ = Command<PFNGLSHADEROP1EXTPROC>("glShaderOp1EXT");
      bindParameter_ = Command<PFNGLBINDPARAMETEREXTPROC>("glBindParameterEXT");
    } else if (kind == Kind::kFragmentShader) {
      genFragmentShaders_ = Command<PFNGLGENFRAGMENTSHADERSZRVPROC>("glGenFragmentShadersZRV");
      bindFragmentShader_ = Command<PFNGLBINDFRAGMENTSHADERZRVPROC>("glBindFragmentShaderZRV");
      deleteFragmentShader_ = Command<PFNGLDELETEFRAGMENTSHADERZRVPROC>("glDeleteFragmentShaderZRV");
      beginFragmentShader_ = Command<PFNGLBEGINFRAGMENTSHADERZRVPROC>("glBeginFragmentShaderZRV");
      endFragmentShader_ = Command<PFNGLENDFRAGMENTSHADERZRVPROC>("glEndFragmentShaderZRV");
      colorOp1_ = Command<PFNGLCOLORFRAGMENTOP1ZRVPROC>("glColorFragmentOp1ZRV");
      alphaOp1_ = Command<PFNGLALPHAFRAGMENTOP1ZRVPROC>("glAlphaFragmentOp1ZRV");
    } else {
      programString_ = Command<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
      bindProgram_ = Command<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
      genPrograms_ = Command<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
      deletePrograms_ = Command<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB");
    }
  }

  ~ProgramDraw() {
    wglMakeCurrent(nullptr, nullptr);
    if (context_ != nullptr) wglDeleteContext(context_);
  }

  bool Run() {
    switch (kind_) {
      case Kind::kVertexProgram: return WithPrograms(true, std::nullopt);
      case Kind::kFragmentProgram: return WithPrograms(false, kFragmentProgram);
      case Kind::kIlProgram: return WithPrograms(false, IlText());
      case Kind::kLinkedPair: return WithPrograms(true, kFragmentProgram);
      case Kind::kVertexShader: return WithVertexShader();
      case Kind::kFragmentShader: return WithFragmentShader();
    }
    return false;
  }

 private:
  // Copies the primary colour to the output, in the tokens that the boards' IL readers take.
  static std::string IlText() {
    IlTokens tokens;
    tokens.Op(IlTokens::kMov).Reg(IlTokens::kColorOut).Reg(IlTokens::kPrimary);
    return tokens.Text();
  }

  bool WithPrograms(bool vertex, std::optional<std::string_view> fragment) {
    GLuint programs[2] = {};
    genPrograms_(2, programs);
    if (vertex) Load(GL_VERTEX_PROGRAM_ARB, programs[0], kVertexProgram);
    if (fragment) Load(GL_FRAGMENT_PROGRAM_ARB, programs[1], *fragment);
    const bool clean = DrawAndJudge();
    if (vertex) glDisable(GL_VERTEX_PROGRAM_ARB);
    if (fragment) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    deletePrograms_(2, programs);
    return TakeErrors("clearing up") && clean;
  }

  bool WithVertexShader() {
    const GLuint shader = genVertexShaders_(1);
    bindVertexShader_(shader);
    beginVertexShader_();
    shaderOp1_(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, bindParameter_(GL_CURRENT_VERTEX_EXT));
    shaderOp1_(GL_OP_MOV_EXT, GL_OUTPUT_COLOR0_EXT, bindParameter_(GL_CURRENT_COLOR));
    endVertexShader_();
    glEnable(GL_VERTEX_SHADER_EXT);
    const bool clean = DrawAndJudge();
    glDisable(GL_VERTEX_SHADER_EXT);
    deleteVertexShader_(shader);
    if (clean) return TakeErrors("clearing up");
    // A bind that ran out of memory made no shader of the name, and deleting a name without one is refused.
    while (glGetError() != GL_NO_ERROR) {
    }
    return false;
  }

  bool WithFragmentShader() {
    const GLuint shader = genFragmentShaders_(1);
    bindFragmentShader_(shader);
    beginFragmentShader_();
    colorOp1_(GL_MOV_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
    alphaOp1_(GL_MOV_ZRV, GL_REG_0_ZRV, GL_NONE, GL_PRIMARY_COLOR_ARB, GL_NONE, GL_NONE);
    endFragmentShader_();
    glEnable(GL_FRAGMENT_SHADER_ZRV);
    const bool clean = DrawAndJudge();
    glDisable(GL_FRAGMENT_SHADER_ZRV);
    bindFragmentShader_(0);
    deleteFragmentShader_(shader);
    return TakeErrors("clearing up") && clean;
  }

  // An IL program's tokens hold zero bytes, so a text goes by its size.
  void Load(GLenum target, GLuint program, std::string_view text) {
    bindProgram_(target, program);
    programString_(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data());
    glEnable(target);
  }

  // One quad over the window in the vertex colour. After running out of memory GL's state is undefined, so only a
  // draw that says nothing is judged by its picture.
  bool DrawAndJudge() {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    glColor3ub(0x20, 0xA0, 0x60);
    for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) glVertex2f(x, y);
    glEnd();
    glFinish();
    const bool clean = TakeErrors("the draw");
    const bool swapped = SwapBuffers(dc());
    if (clean && swapped) {
      const uint32_t pixel = PixelAt(area().width / 2);
      EXPECT_EQ(pixel, kColour) << std::hex << pixel;
    }
    return clean && swapped;
  }

  Kind kind_;
  HGLRC context_ = nullptr;
  PFNGLPROGRAMSTRINGARBPROC programString_ = nullptr;
  PFNGLBINDPROGRAMARBPROC bindProgram_ = nullptr;
  PFNGLGENPROGRAMSARBPROC genPrograms_ = nullptr;
  PFNGLDELETEPROGRAMSARBPROC deletePrograms_ = nullptr;
  PFNGLGENVERTEXSHADERSEXTPROC genVertexShaders_ = nullptr;
  PFNGLBINDVERTEXSHADEREXTPROC bindVertexShader_ = nullptr;
  PFNGLDELETEVERTEXSHADEREXTPROC deleteVertexShader_ = nullptr;
  PFNGLBEGINVERTEXSHADEREXTPROC beginVertexShader_ = nullptr;
  PFNGLENDVERTEXSHADEREXTPROC endVertexShader_ = nullptr;
  PFNGLSHADEROP1EXTPROC shaderOp1_ = nullptr;
  PFNGLBINDPARAMETEREXTPROC bindParameter_ = nullptr;
  PFNGLGENFRAGMENTSHADERSZRVPROC genFragmentShaders_ = nullptr;
  PFNGLBINDFRAGMENTSHADERZRVPROC bindFragmentShader_ = nullptr;
  PFNGLDELETEFRAGMENTSHADERZRVPROC deleteFragmentShader_ = nullptr;
  PFNGLBEGINFRAGMENTSHADERZRVPROC beginFragmentShader_ = nullptr;
  PFNGLENDFRAGMENTSHADERZRVPROC endFragmentShader_ = nullptr;
  PFNGLCOLORFRAGMENTOP1ZRVPROC colorOp1_ = nullptr;
  PFNGLALPHAFRAGMENTOP1ZRVPROC alphaOp1_ = nullptr;
};

template <Kind kKind>
class DrawWith : public ProgramDraw {
 public:
  explicit DrawWith(sim::Machine& machine) : ProgramDraw(machine, kKind) {}
};

class Programs : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Programs, CompileOrRunOutOfMemoryAndTheNextDrawDraws) {
  const sim::MachineConfig config = DesktopOf(GetParam().generation);
  const SweepPlan plan{sim::Service::kUserAllocation, GetParam().part, GetParam().parts};
  switch (GetParam().kind) {
    case Kind::kVertexProgram: SweepFailures<DrawWith<Kind::kVertexProgram>>(config, plan); break;
    case Kind::kFragmentProgram: SweepFailures<DrawWith<Kind::kFragmentProgram>>(config, plan); break;
    case Kind::kIlProgram: SweepFailures<DrawWith<Kind::kIlProgram>>(config, plan); break;
    case Kind::kVertexShader: SweepFailures<DrawWith<Kind::kVertexShader>>(config, plan); break;
    case Kind::kFragmentShader: SweepFailures<DrawWith<Kind::kFragmentShader>>(config, plan); break;
    case Kind::kLinkedPair: SweepFailures<DrawWith<Kind::kLinkedPair>>(config, plan); break;
  }
}

// Programs and both kinds of shader from the second generation on, fragment programs and IL programs from the third,
// and the library's link on the fourth. The fourth generation's layer builds its fixed-function programs on
// the first draw as well, some six hundred allocations, so its sweeps come in four parts.
std::vector<ProgramCase> ProgramCases() {
  std::vector<ProgramCase> whole;
  for (sim::Generation generation : {sim::Generation::kG2, sim::Generation::kG3, sim::Generation::kG4}) {
    for (Kind kind : {Kind::kVertexProgram, Kind::kVertexShader, Kind::kFragmentShader}) {
      whole.push_back({generation, kind});
    }
    if (generation >= sim::Generation::kG3) whole.push_back({generation, Kind::kFragmentProgram});
  }
  // The third generation assembles the tokens itself; the fourth hands them to the library that compiles its own.
  whole.push_back({sim::Generation::kG3, Kind::kIlProgram});
  whole.push_back({sim::Generation::kG4, Kind::kIlProgram});
  whole.push_back({sim::Generation::kG4, Kind::kLinkedPair});
  std::vector<ProgramCase> cases;
  for (const ProgramCase& each : whole) {
    const uint32_t parts = each.generation == sim::Generation::kG4 ? 4 : 1;
    for (uint32_t part = 0; part < parts; ++part) cases.push_back({each.generation, each.kind, part, parts});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(, Programs, ::testing::ValuesIn(ProgramCases()), [](const auto& info) {
  std::string name = "G" + std::to_string(static_cast<int>(info.param.generation)) + NameOf(info.param.kind);
  if (info.param.parts > 1) name += "_part" + std::to_string(info.param.part + 1);
  return name;
});

}  // namespace
}  // namespace zrv::test
