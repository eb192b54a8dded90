// Several processes, each with its own copy of the driver, on one adapter.
#include <GL/gl.h>
#include <gmock/gmock.h>

#include <array>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "opengl/state/shared_section.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/g3/vertex_engine.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using Processes = WglTest;

// A window with a context of its own. No two painters, and no two frames of one, have a colour in common.
class Painter {
 public:
  explicit Painter(int number) : number_(number), window_(AreaOf(number)) {
    if (window_.SetFormat()) context_ = wglCreateContext(window_.dc());
    EXPECT_TRUE(wglMakeCurrent(window_.dc(), context_));
  }

  ~Painter() {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context_);
  }

  static WindowArea AreaOf(int number) { return {64 * number, 30, 32, 16}; }
  static uint32_t Background(int number, int frame) { return (number + 1) << 20 | frame; }
  static uint32_t Foreground(int number, int frame) { return (number + 1) << 12 | frame; }
  // Tells the painters' triangles apart when the card decodes them.
  static float DepthOf(int number) { return number / 8.0f; }

  // A triangle over the lower left half. The window keeps changing its width, so buffers come and go as well.
  void DrawFrame(int frame) {
    WindowArea area = AreaOf(number_);
    area.width += frame / 2 % 3 * 8;
    window_.Move(area);
    glViewport(0, 0, area.width, area.height);

    const auto back = Channels(Background(number_, frame));
    glClearColor(back[0] / 255.0f, back[1] / 255.0f, back[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3ubv(Channels(Foreground(number_, frame)).data());
    glBegin(GL_TRIANGLES);
    glVertex3f(-1, -1, DepthOf(number_));
    glVertex3f(1, -1, DepthOf(number_));
    glVertex3f(-1, 1, DepthOf(number_));
    glEnd();

    std::array<GLubyte, 4> corner{};
    glReadPixels(area.width - 1, area.height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner.data());
    EXPECT_THAT(corner, ::testing::ElementsAre(back[0], back[1], back[2], ::testing::_)) << "frame " << frame;
    EXPECT_TRUE(SwapBuffers(window_.dc()));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  }

 private:
  static std::array<GLubyte, 3> Channels(uint32_t rgb) { return {GLubyte(rgb >> 16), GLubyte(rgb >> 8), GLubyte(rgb)}; }

  int number_;
  TestWindow window_;
  HGLRC context_ = nullptr;
};

class TwoThreadsInEachOfTwoProcesses : public WglTest {
 protected:
  static constexpr int kPainters = 4;
  static constexpr int kFrames = 24;
  static constexpr int kLastFrame = kFrames - 1;

  TwoThreadsInEachOfTwoProcesses() { config.mode = {640, 480, 32, 60}; }

  // Answers what the monitor shows once all have drawn their last frame.
  sim::Image PaintAtOnce() {
    sim::Process& other = machine().CreateProcess();
    std::latch ready(kPainters), painted(kPainters), seen(1);
    std::vector<std::jthread> threads;
    for (int number = 0; number < kPainters; ++number) {
      threads.push_back((number % 2 == 0 ? process() : other).Spawn([&, number] {
        Painter painter(number);
        ready.arrive_and_wait();
        for (int frame = 0; frame < kFrames; ++frame) painter.DrawFrame(frame);
        glFinish();
        painted.count_down();
        seen.wait();
      }));
    }
    painted.wait();
    const sim::Image screen = Screen();
    seen.count_down();
    return screen;
  }

  static uint32_t UpperRight(const sim::Image& screen, const WindowArea& area) {
    return screen.At(area.x + area.width - 1, area.y);
  }
  static uint32_t LowerLeft(const sim::Image& screen, const WindowArea& area) {
    return screen.At(area.x, area.y + area.height - 1);
  }
};

TEST_F(TwoThreadsInEachOfTwoProcesses, DrawAndSwapAtOnceInSoftware) {
  Set(gl::setting::kForceSoftware, 1);
  Boot();
  const sim::Image screen = PaintAtOnce();
  for (int number = 0; number < kPainters; ++number) {
    EXPECT_EQ(UpperRight(screen, Painter::AreaOf(number)), Painter::Background(number, kLastFrame));
    EXPECT_EQ(LowerLeft(screen, Painter::AreaOf(number)), Painter::Foreground(number, kLastFrame));
  }
}

class TwoThreadsInEachOfTwoProcessesOnEachBoard : public TwoThreadsInEachOfTwoProcesses,
                                                  public ::testing::WithParamInterface<sim::Generation> {};

// The decoded depth tells the painters apart where the processor transforms: on the first generation.
TEST_P(TwoThreadsInEachOfTwoProcessesOnEachBoard, DrawAndSwapAtOnceOnTheCard) {
  config.adapter.generation = GetParam();
  Boot();
  std::map<float, size_t> trianglesAtDepth;
  machine().adapter().drawEngine().Watch(
      [&](const sim::Draw& draw) { trianglesAtDepth[draw.vertices.at(0).position[2]] += draw.Primitives().size(); });
  const sim::Image screen = PaintAtOnce();
  machine().adapter().drawEngine().Watch(nullptr);

  for (int number = 0; number < kPainters; ++number) {
    EXPECT_EQ(UpperRight(screen, Painter::AreaOf(number)), Painter::Background(number, kLastFrame));
    if (GetParam() == sim::Generation::kG1) {
      EXPECT_EQ(trianglesAtDepth[Painter::DepthOf(number)], size_t{kFrames});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, TwoThreadsInEachOfTwoProcessesOnEachBoard,
                         ::testing::Values(sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3,
                                           sim::Generation::kG4),
                         [](const auto& info) { return "G" + std::to_string(static_cast<int>(info.param)); });

// Bound textures have pinned video memory, and with it a record in the section that all processes share.
void DrawTextured() {
  const std::array<uint32_t, 16 * 16> texels{};
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glEnable(GL_TEXTURE_2D);
  glRecti(-1, -1, 1, 1);
  glFlush();
}

std::set<uint32_t> ProcessesWithSharedRecords() {
  const HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1, "ZRVSHM");
  auto* view = static_cast<std::byte*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  std::set<uint32_t> owners;
  for (int32_t offset = reinterpret_cast<gl::SharedMemoryHeader*>(view)->firstRecord; offset != gl::kNoOffset;) {
    const auto& record = *reinterpret_cast<gl::VideoMemoryRecord*>(view + offset);
    owners.insert(record.ownerProcess);
    offset = record.next;
  }
  UnmapViewOfFile(view);
  CloseHandle(section);
  return owners;
}

TEST_F(Processes, OneThatDiesWithAContextCurrentLeavesNoRecordsAndTheOthersWorking) {
  Start();
  DrawTextured();
  sim::Process& doomed = machine().CreateProcess();
  doomed.Run([&] {
    // A program that crashes destroys nothing.
    alignas(Painter) std::byte storage[sizeof(Painter)];
    std::construct_at(reinterpret_cast<Painter*>(storage), 2);
    DrawTextured();
    EXPECT_THAT(ProcessesWithSharedRecords(), ::testing::SizeIs(2)) << "those of the living must stay";
    doomed.Crash();
  });
  doomed.Kill();

  Painter survivor(3);
  survivor.DrawFrame(0);
  survivor.DrawFrame(1);
  EXPECT_THAT(ProcessesWithSharedRecords(), ::testing::ElementsAre(GetCurrentProcessId()));
}

TEST_F(Processes, OneThatDiesWhileChangingTheSharedRecordsHoldsUpNoOther) {
  Start();
  sim::Process& doomed = machine().CreateProcess();
  doomed.Run([&] {
    alignas(Painter) std::byte storage[sizeof(Painter)];
    std::construct_at(reinterpret_cast<Painter*>(storage), 2);
    DrawTextured();
    // Where every process takes it around its changes to the section.
    const HANDLE guard = CreateMutexA(nullptr, FALSE, "ZRVSHM_MUTEX");
    ASSERT_EQ(WaitForSingleObject(guard, 0), WAIT_OBJECT_0);
    doomed.Crash();
  });
  doomed.Kill();

  Painter survivor(3);
  DrawTextured();
  survivor.DrawFrame(0);
  EXPECT_THAT(ProcessesWithSharedRecords(), ::testing::ElementsAre(GetCurrentProcessId()));
}

// Every command buffer opens with the whole of its context's state, since another client's buffers may have run on the
// engine since the last: the draw after another process's finds the engine as the draw before it did.
TEST_F(Processes, AnotherClientsBufferBetweenTwoOfOursLeavesOursItsState) {
  config.adapter.generation = sim::Generation::kG3;
  Start();
  // The vertex engine runs the program that it holds at each draw on the draw's first vertex: its outputs show the
  // program and the constants that the buffer left it with.
  const sim::g3::VertexEngine vertexEngine(machine().adapter().chip());
  std::vector<sim::Draw> draws;
  std::vector<sim::g3::VertexOutputs> shaded;
  machine().adapter().drawEngine().Watch([&](const sim::Draw& draw) {
    draws.push_back(draw);
    sim::g3::VertexOutputs outputs;
    EXPECT_EQ(vertexEngine.Run(draw.inputs.at(0), outputs), "");
    shaded.push_back(outputs);
  });
  const auto drawTriangle = [] {
    glBegin(GL_TRIANGLES);
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glFlush();
  };
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, std::array{0.5f, 0.7f, 0.9f, 1.0f}.data());
  glRotatef(10, 0, 0, 1);
  drawTriangle();
  drawTriangle();
  machine().CreateProcess().Run([&] {
    Painter other(2);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, std::array{0.9f, 0.2f, 0.1f, 1.0f}.data());
    glRotatef(-30, 0, 0, 1);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glFrontFace(GL_CW);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.5f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2, 3);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    drawTriangle();
  });
  drawTriangle();
  machine().adapter().drawEngine().Watch(nullptr);
  ASSERT_EQ(draws.size(), 4u);

  // What changes from one submission to the next whatever the state, such as the ring's timestamps, is left out; so are
  // the polygon offset's factors, which count only while the offset is enabled, and its enables are compared.
  constexpr uint32_t kOffsetFactors[] = {0x10A9, 0x10AA, 0x10AB, 0x10AC};
  const sim::Draw &before = draws[1], &theirs = draws[2], &after = draws[3];
  std::set<uint32_t> changedByThem;
  for (const auto& [reg, value] : theirs.registers) {
    const bool ofEverySubmission = draws[0].registers.at(reg) != before.registers.at(reg);
    if (!ofEverySubmission && before.registers.at(reg) != value) changedByThem.insert(reg);
  }
  for (const uint32_t reg : kOffsetFactors) changedByThem.erase(reg);
  EXPECT_GT(changedByThem.size(), 5u) << "the other client's state should differ";
  for (const uint32_t reg : changedByThem) {
    EXPECT_EQ(after.registers.at(reg), before.registers.at(reg)) << std::hex << reg;
  }
  // Their lit, rotated triangle ran another program's constants; ours finds its own again.
  const auto outputsOf = [&](size_t draw) {
    return std::vector(shaded[draw].registers.begin(), shaded[draw].registers.end());
  };
  EXPECT_NE(outputsOf(2), outputsOf(1));
  EXPECT_EQ(outputsOf(3), outputsOf(1));
}

}  // namespace
}  // namespace zrv::test
