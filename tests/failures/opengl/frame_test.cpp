// A frame with a texture, a display list and the programs that the board runs, with each call of a service failing
// once; and the same frame with video memory taken.
#include <GL/glext.h>

#include <array>
#include <cstring>

#include "tests/failures/opengl/gl_scenarios.h"

namespace zrv::test {
namespace {

constexpr uint32_t kTexel = 0x00C08040;   // As the monitor shows it.
constexpr uint32_t kColour = 0x0020A060;  // Of each vertex.
constexpr uint32_t kBackground = 0x000000FF;

constexpr char kVertexProgram[] =
    "!!ARBvp1.0\n"
    "DP4 result.position.x, state.matrix.mvp.row[0], vertex.position;\n"
    "DP4 result.position.y, state.matrix.mvp.row[1], vertex.position;\n"
    "DP4 result.position.z, state.matrix.mvp.row[2], vertex.position;\n"
    "DP4 result.position.w, state.matrix.mvp.row[3], vertex.position;\n"
    "MOV result.texcoord[0], vertex.texcoord[0];\n"
    "MOV result.color, vertex.color;\n"
    "END\n";
constexpr char kFragmentProgram[] =
    "!!ARBfp1.0\n"
    "MOV result.color, fragment.color;\n"
    "END\n";

// The window's context, current, and the frame's work as the program does it.
class Frame : public ProgramWindow {
 public:
  explicit Frame(sim::Machine& machine, const WindowArea& area = {}) : ProgramWindow(machine, area) {
    context_ = wglCreateContext(dc());
    EXPECT_TRUE(context_ != nullptr && wglMakeCurrent(dc(), context_));
    const auto generation = machine.config().adapter.generation;
    if (generation >= sim::Generation::kG2) {
      programString_ = reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(wglGetProcAddress("glProgramStringARB"));
      bindProgram_ = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(wglGetProcAddress("glBindProgramARB"));
      genPrograms_ = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(wglGetProcAddress("glGenProgramsARB"));
      deletePrograms_ = reinterpret_cast<PFNGLDELETEPROGRAMSARBPROC>(wglGetProcAddress("glDeleteProgramsARB"));
      EXPECT_NE(programString_, nullptr);
    }
    fragmentPrograms_ = generation >= sim::Generation::kG3;
  }

  ~Frame() {
    wglMakeCurrent(nullptr, nullptr);
    if (context_ != nullptr) wglDeleteContext(context_);
  }

  bool Run() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::array<uint32_t, 16 * 16> texels;
    texels.fill(0xFF4080C0);  // R, G, B, A in memory.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    std::array<GLuint, 2> programs{};
    if (genPrograms_ != nullptr) {
      genPrograms_(2, programs.data());
      Load(GL_VERTEX_PROGRAM_ARB, programs[0], kVertexProgram);
      if (fragmentPrograms_) {
        Load(GL_FRAGMENT_PROGRAM_ARB, programs[1], kFragmentProgram);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
      }
    }

    // The left half is coloured by the fragment program where there is one, the right half is textured.
    const GLuint list = glGenLists(1);
    if (list != 0) {
      glNewList(list, GL_COMPILE);
      if (fragmentPrograms_) glEnable(GL_FRAGMENT_PROGRAM_ARB);
      Quad(-1, 0, false);
      if (fragmentPrograms_) glDisable(GL_FRAGMENT_PROGRAM_ARB);
      Quad(0, 1, true);
      glEndList();
    }

    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (list != 0) glCallList(list);
    glFinish();
    const bool clean = TakeErrors("the frame");
    EXPECT_TRUE(list != 0 || !clean) << "no list, and no error";
    const bool swapped = SwapBuffers(dc());

    if (list != 0) glDeleteLists(list, 1);
    glDeleteTextures(1, &texture);
    if (deletePrograms_ != nullptr) {
      glDisable(GL_VERTEX_PROGRAM_ARB);
      if (fragmentPrograms_) glDisable(GL_FRAGMENT_PROGRAM_ARB);
      deletePrograms_(2, programs.data());
    }
    TakeErrors("clearing up");
    if (!swapped) return false;

    // After running out of memory GL's state is undefined, so only a frame that says nothing is judged by its picture.
    const std::vector<uint32_t> pixels = PixelsAt({area().width / 4, area().width * 3 / 4});
    const uint32_t left = pixels[0];
    const uint32_t right = pixels[1];
    if (clean) {
      EXPECT_EQ(left, kColour) << std::hex << left;
      EXPECT_EQ(right, kTexel) << std::hex << right;
    }
    return clean;
  }

 private:
  static void Quad(float left, float right, bool textured) {
    if (textured) glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor3ub(0x20, 0xA0, 0x60);
    for (const auto& [x, y] : {std::pair{left, -1.0f}, {right, -1.0f}, {right, 1.0f}, {left, 1.0f}}) {
      glTexCoord2f((x + 1) / 2, (y + 1) / 2);
      glVertex2f(x, y);
    }
    glEnd();
    if (textured) glDisable(GL_TEXTURE_2D);
  }

  void Load(GLenum target, GLuint program, const char* text) {
    bindProgram_(target, program);
    programString_(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)), text);
    glEnable(target);
  }

  HGLRC context_ = nullptr;
  PFNGLPROGRAMSTRINGARBPROC programString_ = nullptr;
  PFNGLBINDPROGRAMARBPROC bindProgram_ = nullptr;
  PFNGLGENPROGRAMSARBPROC genPrograms_ = nullptr;
  PFNGLDELETEPROGRAMSARBPROC deletePrograms_ = nullptr;
  bool fragmentPrograms_ = false;
};

// A window whose buffers are larger than what the desktop leaves of video memory: as wide as the desktop, and only as
// tall as that takes (at 96 rows they still fit). The processor's copy to the screen reads the clip region again for
// each row, so each row more would only repeat that one allocation, at the cost of an attempt that draws the frame.
class FrameInALargeWindow : public Frame {
 public:
  explicit FrameInALargeWindow(sim::Machine& machine) : Frame(machine, {0, 0, 1600, 100}) {}
};

class Frames : public ::testing::TestWithParam<GlCase> {};

TEST_P(Frames, RunOutOfMemoryOrDrawAndTheNextFrameDraws) {
  SweepFailures<Frame>(DesktopOf(GetParam().generation), {GetParam().service, GetParam().part, GetParam().parts});
}

// The desktop takes nearly all of the video memory of a two-channel board, and the window's buffers would need more
// than is left, so the processor draws the window. (The four-channel boards would need a desktop so large that a run
// takes minutes.)
class FramesInFullMemory : public ::testing::TestWithParam<GlCase> {};

TEST_P(FramesInFullMemory, RunOutOfMemoryOrDrawAndTheNextFrameDraws) {
  sim::MachineConfig config = DesktopOf(GetParam().generation);
  config.adapter.channelMegabytes = 4;
  config.mode = {1600, 1200, 32, 60};
  SweepFailures<FrameInALargeWindow>(config, {GetParam().service, GetParam().part, GetParam().parts});
}

std::vector<GlCase> TwoChannelBoards() {
  std::vector<GlCase> cases = EveryBoardAndService();
  std::erase_if(cases, [](const GlCase& each) { return each.generation >= sim::Generation::kG3; });
  return cases;
}

INSTANTIATE_TEST_SUITE_P(, FramesInFullMemory,
                         ::testing::ValuesIn(InParts(
                             TwoChannelBoards(), [](const GlCase& each) { return UserAllocationParts(each, 1, 4); })),
                         [](const auto& info) { return NameOf(info.param); });

INSTANTIATE_TEST_SUITE_P(, Frames,
                         ::testing::ValuesIn(InParts(EveryBoardAndService(),
                                                     [](const GlCase& each) {
                                                       return UserAllocationParts(each, 16, 1);
                                                     })),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
}  // namespace zrv::test
